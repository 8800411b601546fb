#pragma once
// A test program the build assembled, by file name; empty when the build has none.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> assembledTestProgram(const std::string& name)
{
#ifdef ZENDRY_TEST_PROGRAMS
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}
