// The "new build" of the installer tests: started from the program folder with no arguments, it
// reads what to do from "mode.txt" there: its first line A (write the started marker named on the
// second line, then stay), B (exit at once) or C (stay without a marker). It writes its process id
// to the file named on the third line, so that the test can end it, and never stays past a minute.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

int main()
{
    std::ifstream mode("mode.txt");
    std::string what, marker, pidFile;
    std::getline(mode, what);
    std::getline(mode, marker);
    std::getline(mode, pidFile);
    if (!pidFile.empty())
        std::ofstream(pidFile) << ::getpid() << "\n";
    if (what == "B")
        return 0;
    if (what == "A") {
        const std::string temporary = marker + ".tmp";
        std::ofstream(temporary) << "started\n";
        std::rename(temporary.c_str(), marker.c_str());
    }
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
