/*
 * Runs each C loop form over i and j.
 */
#include <stdio.h>
#define N 10
int main(void)
{
    int i, j = 0;
    for (i = 0; i < N; i++) ;
    for (;;) { if (j++ > 3) break; }
    /* The loops above leave j at -1 here, and goto out skips both loops below, so main returns -1. */
    while (1) { j--; if (j < 0) goto out; }
    do { j++; } while (j < 5);
    while (i = j) { continue; }
out:
unused:
    return i ? j : 0;
}
