#pragma once
// Starting the probe program with an environment of the test's choosing and reading its output.
#include <string>
#include <vector>

namespace probe {

struct Result {
    int status = -1;
    std::string out;
};

// Runs program with args and exactly the given environment entries ("NAME=value").
Result run(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env);
std::vector<std::string> lines(const std::string& text);
// A fresh temporary folder, removed with its contents when the holder goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; } // ends with "/"
private:
    std::string path_;
};

} // namespace probe
