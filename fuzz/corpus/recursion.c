/* depth counts nodes by recursing on next; pick returns 1 for RED and sizeof(struct node) for
   GREEN. */
struct node { int flags : 3; struct node *next; };
static int depth(struct node *n)
{
    return n == 0 ? 0 : 1 + depth(n->next);
}
int twice(int v) { return v << 1; } int thrice(int v) { v <<= 1; return v + v / 2; }
enum colour { RED, GREEN };
int pick(enum colour c)
{
    switch (c) {
    case RED: return 1;
    }
    return (int)sizeof(struct node) + -1 * (c != GREEN);
}
