/* Sets y through two switches on x and returns it. */
int f(int x)
{
    int y = 0;
    switch (x) {
    y = 1;
    case 1:
        y = 2;
        break;
        y = 3;
    case 1:
        if (x) break;
    defolt:
        break;
    }
    switch (f(x, (y))) case 2: y++;
    return y;
}
