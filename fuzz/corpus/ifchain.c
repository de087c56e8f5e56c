/* Branches on a and b through else-if chains, empty statements and mixed operators. */
void g(int a, int b)
{
    if (a == 1) {
        a = 2;
    } else if (b) {
        b = 1;
    } else if (a==1) {
        if (b = a) ;
    }
    if (a) ; else if (b) ; a = 1; b = 2;
    if (a & 1 || b | 2 && !a) a--;
}
