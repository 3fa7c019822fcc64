// The screensaver's modes are not built yet: the program ends at once.
int main()
{
    return 0;
}
