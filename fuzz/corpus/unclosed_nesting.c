int f(int a)
{
    if (a) {
        switch (a) { case 1:
            while (a > 1) { (
                if (a) {
