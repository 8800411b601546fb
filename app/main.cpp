// Until the main window exists the program's main job is a headless report of what it holds.
#include <cstdio>

int main()
{
    std::printf("Zendry: built libraries: %s\n", ZENDRY_LIBRARY_LIST);
    return 0;
}
