#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

// Assembles a test program with Debian's z80asm, run as an outside tool. Returns nothing when
// the tool fails; callers check first that it is there (ZENDRY_REQUIRE_TOOLS).
inline std::optional<std::vector<uint8_t>> assembleZ80(const std::string& source, const std::string& name)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zendry_z80asm_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path src = dir / (name + ".asm"), bin = dir / (name + ".bin");
    {
        std::ofstream out(src);
        out << source;
    }
    std::string cmd = "z80asm -o '" + bin.string() + "' '" + src.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(bin, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return data;
}
