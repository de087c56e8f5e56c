int a;
/* 