int a = 1;
int b = 2;
/* ƒ\š */
char *s = "“ú–{";
// ¶À¶Å
int c@= 3;
