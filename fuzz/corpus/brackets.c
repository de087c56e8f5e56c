/* Returns a[n - 1] when a[0] exceeds n, and 0 otherwise. */
int k(int a[], int n)
{
    if ((a[0] > (n))) { return a[(n - 1)]; }
    { { ( } ) ] [
    return 0;
}
}
