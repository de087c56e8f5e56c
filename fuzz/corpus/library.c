/*
 * Passes s through standard string, memory and formatting calls, and returns a block from
 * calloc(1, 2).
 */
#include <stdlib.h>
#include <string.h>
char *h(const char *s)
{
    char buf[10], *p = (char *)malloc(10);
    float f = 1.5e-3;
    p = realloc(p, 20);
    strcpy(buf, s); strcat(buf, "x"); gets(buf); scanf("%d", &f);
    if (strcmp(buf, "a") == 0) mktemp(buf);
    sprintf(buf, "%s", s); vfprintf(stderr, s, 0);
    return calloc(1, 2);
}
