/*
 * Builds a ROM image from S-record text in two stages. Each line is cut off the front of the text
 * and checked for length, hex digits, byte count, checksum and address, in that order, and its
 * bytes are collected as address/value pairs. The image is sized from the highest address and
 * filled only after the last line, so a line that fails a check leaves a message and no bytes.
 */
#include "drivers/pluto6srec.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

int p6HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string p6LineProblem(size_t number, const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "S-record line %zu: %s; skipped", number, what);
    return text;
}

} // namespace

Pluto6SRecords readPluto6SRecords(std::string_view text)
{
    Pluto6SRecords out;
    std::vector<std::pair<uint32_t, uint8_t>> bytes;
    uint32_t highest = 0;
    size_t number = 0;
    while (!text.empty()) {
        // Without a final newline find() gives npos, which min() turns into the rest of the text.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        // Passing lines have at least two characters after the type, so raw[0] exists below.
        if (line.size() <= 3 || line[0] != 'S' || (line[1] != '1' && line[1] != '2' && line[1] != '3'))
            continue;
        if (line.size() > Pluto6SRecords::kMaxLine) {
            out.problems.push_back(p6LineProblem(number, "longer than 600 characters"));
            continue;
        }
        const std::string_view body = line.substr(2);
        if (body.size() % 2 != 0) {
            out.problems.push_back(p6LineProblem(number, "odd number of hex digits"));
            continue;
        }
        std::vector<uint8_t> raw(body.size() / 2);
        bool hexOk = true;
        for (size_t i = 0; i < raw.size(); ++i) {
            const int h = p6HexDigit(body[2 * i]), l = p6HexDigit(body[2 * i + 1]);
            if (h < 0 || l < 0) {
                hexOk = false;
                break;
            }
            raw[i] = static_cast<uint8_t>(h << 4 | l);
        }
        if (!hexOk) {
            out.problems.push_back(p6LineProblem(number, "not hexadecimal"));
            continue;
        }
        const size_t addressBytes = static_cast<size_t>(line[1] - '0') + 1;
        const size_t count = raw[0];
        // The count covers address, data and checksum but not itself. The second test keeps the
        // subtraction for data from wrapping.
        if (count + 1 != raw.size() || count < addressBytes + 1) {
            out.problems.push_back(p6LineProblem(number, "byte count does not match the line"));
            continue;
        }
        uint8_t sum = 0;
        // The count byte is summed too: S104000041BA gives 04+00+00+41 = 45, whose complement is
        // BA.
        for (size_t i = 0; i + 1 < raw.size(); ++i)
            sum = static_cast<uint8_t>(sum + raw[i]);
        if (static_cast<uint8_t>(~sum) != raw.back()) {
            out.problems.push_back(p6LineProblem(number, "checksum does not match"));
            continue;
        }
        uint64_t address = 0;
        for (size_t i = 0; i < addressBytes; ++i)
            address = address << 8 | raw[1 + i];
        const size_t data = count - addressBytes - 1;
        // In 64 bits an S3 address near 0xFFFFFFFF cannot wrap past this test.
        if (address + data > Pluto6SRecords::kLargeRom) {
            out.problems.push_back(p6LineProblem(number, "address past the 2 MiB ROM"));
            continue;
        }
        for (size_t i = 0; i < data; ++i)
            bytes.emplace_back(static_cast<uint32_t>(address + i), raw[1 + addressBytes + i]);
        if (data > 0)
            highest = std::max(highest, static_cast<uint32_t>(address + data - 1));
        ++out.records;
    }
    if (bytes.empty())
        return out;
    // A highest address of 0x7FFFF still gives the small image, 0x80000 the large one.
    out.rom.assign(highest + 1 <= Pluto6SRecords::kSmallRom ? Pluto6SRecords::kSmallRom
                                                            : Pluto6SRecords::kLargeRom,
                   0xFF);
    // Pairs keep the order of the text, so the later of two records for one address wins.
    for (const auto& [a, v] : bytes)
        out.rom[a] = v;
    return out;
}
