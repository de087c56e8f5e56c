/* a comment with "quotes" and 'apostrophes' and ** stars **/
// don't stop here
int x = 0x1F; /* multi
   line */ int y = 10L;
#if 0
  # define X "unterminated
#endif
	#ifdef TAB
const char *s = "a//b /* not a comment */ \" still";
char c = '"'; /* after a quote */
