#pragma once
// The lines a board's configure function has for the loader's log: written to the standard error
// when asked for, and kept in the wiring's messages without their line end.
#include <cstdio>
#include <string>
#include <utility>

#include "base/boardwiring.h"

class SetupLog {
public:
    SetupLog(BoardWiring& wiring, bool print) : wiring_(wiring), print_(print) {}

    void say(std::string line)
    {
        if (line.empty())
            return;
        if (print_)
            std::fputs(line.c_str(), stderr);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        wiring_.messages.push_back(std::move(line));
    }
    template <class... Args> void sayf(const char* format, Args... args) { say(formatLine(format, args...)); }

    template <class... Args> static std::string formatLine(const char* format, Args... args)
    {
        char buf[512];
        std::snprintf(buf, sizeof buf, format, args...);
        return buf;
    }

private:
    BoardWiring& wiring_;
    bool print_;
};
