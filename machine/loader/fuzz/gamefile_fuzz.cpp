// Feeds arbitrary bytes to the game file reader as a whole file (lines, overrides, names) and
// line by line to the parser, with the ccTalk key callbacks connected.
#include "machine/loader/gamefile.h"

#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameFileInfo info;
    GameFileConfig config;
    int keys = 0;
    config.setSerialKey = [&](int slot, const std::array<std::uint8_t, 6>&) {
        keys += slot >= 0 && slot < 4;
    };
    config.setDesKey = [&](int slot, const std::array<std::uint8_t, 8>&) { keys += slot >= 0 && slot < 4; };
    GameFileReader reader(info, config);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            nl = text.size();
        reader.parseLine(std::string_view(text).substr(start, nl - start));
        start = nl + 1;
    }
    reader.finish();
    if (info.masterVolume < 0 || info.masterVolume > 200)
        __builtin_trap();

    // The same bytes as a file on disk, read whole, in a folder of its own so that the search
    // for names without regard to case looks through a small folder.
    // The folder goes with the process: a smoke run starts dozens of these.
    static const struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder = [] {
        char tmpl[] = "/tmp/zendry-gamefile-fuzz-XXXXXX";
        return Folder{::mkdtemp(tmpl) ? tmpl : ""};
    }();
    if (folder.path.empty())
        return 0;
    const std::string path = folder.path + "/game.gam";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        GameFileInfo fromFile;
        GameFileConfig fileConfig;
        fileConfig.overrideLines = {"ROM override.bin"};
        if (!readGameFile(path, fromFile, fileConfig))
            __builtin_trap(); // the file exists
        if (fromFile.romFiles.empty())
            __builtin_trap(); // the override line always counts
    }
    return 0;
}
