#include <cstdio>

int main()
{
    std::puts("delimora-convert: not ready yet");
    return 2;
}
