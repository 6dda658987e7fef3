// The whole program of each link check (LinkChecks.cmake): the link is the check.
int main()
{
    return 0;
}
