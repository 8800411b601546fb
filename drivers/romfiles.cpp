/*
 * Loads a list of ROM files into byte images and builds one status line per name, both in the
 * order given, leaving the printing to the caller.
 */
#include "drivers/romfiles.h"

#include <cstdio>
#include <fstream>

std::vector<std::string> readRomFiles(const std::vector<std::string>& files, uint64_t limit,
                                      const char* board, std::vector<std::vector<uint8_t>>& images)
{
    std::vector<std::string> lines;
    images.clear();
    char line[600];
    for (const auto& name : files) {
        std::ifstream in(name, std::ios::binary);
        std::vector<uint8_t> image;
        if (!in) {
            std::snprintf(line, sizeof line, "  %s: ROM %s not found\n", board, name.c_str());
        } else {
            // The buffer is sized to the limit first, then cut to gcount(), so a short file ends
            // at its true length and a longer one is kept up to the limit.
            image.resize(static_cast<size_t>(limit));
            in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(limit));
            image.resize(static_cast<size_t>(in.gcount()));
            std::snprintf(line, sizeof line, "  %s: %s, %u bytes\n", board, name.c_str(),
                          static_cast<unsigned>(image.size()));
        }
        lines.emplace_back(line);
        images.push_back(std::move(image));
    }
    return lines;
}
