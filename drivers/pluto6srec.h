#pragma once
// Reading the PLUTO6 boot ROM from Motorola S-records: the S1, S2 and S3 data records (16-, 24-
// and 32-bit addresses) of a text, other record types skipped. A line that cannot be trusted (bad
// hex, a wrong checksum, too long, an address past the board's 2 MiB of ROM) is reported and
// skipped; the rest still loads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Pluto6SRecords {
    static constexpr size_t kMaxLine = 600;
    static constexpr uint32_t kSmallRom = 0x80000; // 512 KiB
    static constexpr uint32_t kLargeRom = 0x200000;

    // The ROM image: 512 KiB when every loaded byte lies below 0x80000, else 2 MiB, 0xFF where
    // nothing was loaded. Empty when no data record loaded.
    std::vector<uint8_t> rom;
    uint32_t records = 0;
    std::vector<std::string> problems; // one line per skipped line, with its number
};

Pluto6SRecords readPluto6SRecords(std::string_view text);
