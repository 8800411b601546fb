#include "base/intelhex.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vorn {

namespace {

int hexValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(std::uint8_t c)
{
    return c == ' ' || c == '\t';
}

struct DataRecord {
    std::uint64_t at;
    std::size_t from; // offset of the record's data in the decoded byte list
    std::size_t count;
};

constexpr std::uint64_t kMaxImage = 16u * 1024 * 1024;

// The longest record line: a colon and 5 + 255 bytes of hex pairs.
constexpr std::size_t kMaxLine = 1 + 2 * (5 + 255);

} // namespace

bool decodeIntelHex(std::vector<std::uint8_t>& bytes)
{
    // Nothing is written to bytes until the whole text has been read and found good.
    std::vector<std::uint8_t> payload;
    std::vector<DataRecord> records;
    std::vector<std::uint8_t> rec;
    std::uint64_t base = 0, imageSize = 0;
    bool sawEnd = false;
    std::size_t pos = 0;
    const std::size_t n = bytes.size();
    while (pos < n) {
        std::size_t eol = pos;
        while (eol < n && bytes[eol] != '\r' && bytes[eol] != '\n')
            ++eol;
        std::size_t a = pos, b = eol;
        pos = eol + 1;
        if (sawEnd) {
            for (std::size_t i = a; i < b; ++i)
                if (!isBlank(bytes[i]) && bytes[i] != 0x1A)
                    return false;
            continue;
        }
        while (a < b && isBlank(bytes[a]))
            ++a;
        while (b > a && isBlank(bytes[b - 1]))
            --b;
        if (a == b)
            continue;
        const std::size_t len = b - a;
        if (bytes[a] != ':' || len < 11 || len > kMaxLine || (len - 1) % 2 != 0)
            return false;
        rec.clear();
        unsigned sum = 0;
        for (std::size_t i = a + 1; i < b; i += 2) {
            const int hi = hexValue(bytes[i]), lo = hexValue(bytes[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            rec.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
            sum += rec.back();
        }
        const std::size_t count = rec[0];
        if (rec.size() != count + 5 || (sum & 0xFF) != 0)
            return false;
        const std::uint64_t addr = std::uint64_t{rec[1]} << 8 | rec[2];
        const int type = rec[3];
        switch (type) {
        case 0: {
            const std::uint64_t end = base + addr + count;
            if (end > kMaxImage)
                return false;
            records.push_back({base + addr, payload.size(), count});
            payload.insert(payload.end(), rec.begin() + 4,
                           rec.begin() + 4 + static_cast<std::ptrdiff_t>(count));
            imageSize = std::max(imageSize, end);
            break;
        }
        case 1: sawEnd = true; break;
        case 2:
        case 4:
            if (count != 2)
                return false;
            base = (std::uint64_t{rec[4]} << 8 | rec[5]) * (type == 2 ? 16u : 65536u);
            break;
        case 3:
        case 5:
            if (count != 4)
                return false;
            break;
        default: return false;
        }
    }
    if (!sawEnd || records.empty())
        return false;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(imageSize), 0xFF);
    for (const DataRecord& r : records)
        if (r.count)
            std::memcpy(image.data() + r.at, payload.data() + r.from, r.count);
    bytes = std::move(image);
    return true;
}

} // namespace vorn
