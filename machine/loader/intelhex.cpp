#include "machine/loader/intelhex.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Block {
    std::uint64_t address;
    std::vector<std::uint8_t> data;
};

constexpr std::uint64_t kImageLimit = 0x1000000;

} // namespace

bool intelHexToBinary(std::vector<std::uint8_t>& bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<Block> blocks;
    std::uint64_t base = 0;
    std::uint64_t highWater = 0;
    bool ended = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (ended) {
            // After the end record only blanks, line ends and the DOS end-of-file mark may follow.
            const char c = text[pos++];
            if (c != '\t' && c != '\n' && c != '\r' && c != 0x1A && c != ' ')
                return false;
            continue;
        }
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line[0] != ':' || line.size() % 2 == 0 || line.size() < 11 || line.size() > 522)
            return false;
        std::vector<std::uint8_t> rec;
        rec.reserve(line.size() / 2);
        for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
            const int hi = hexDigit(line[i]), lo = hexDigit(line[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            rec.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        const std::size_t count = rec[0];
        unsigned sum = 0;
        for (std::uint8_t b : rec)
            sum += b;
        if (rec.size() != count + 5 || (sum & 0xFF) != 0 || rec[3] > 5)
            return false;
        const std::uint8_t* data = rec.data() + 4;
        switch (rec[3]) {
        case 0: {
            const std::uint64_t at = base + (static_cast<std::uint64_t>(rec[1]) << 8 | rec[2]);
            blocks.push_back({at, std::vector<std::uint8_t>(data, data + count)});
            highWater = std::max(highWater, at + count);
            break;
        }
        case 1: ended = true; break;
        case 2:
            if (count != 2)
                return false;
            base = (static_cast<std::uint64_t>(data[0]) << 8 | data[1]) * 16;
            break;
        case 4:
            if (count != 2)
                return false;
            base = (static_cast<std::uint64_t>(data[0]) << 8 | data[1]) * 65536;
            break;
        default:
            if (count != 4)
                return false;
            break;
        }
        if (highWater > kImageLimit)
            return false;
    }
    if (!ended || blocks.empty() || highWater > kImageLimit)
        return false;
    std::vector<std::uint8_t> image(highWater, 0xFF);
    for (const auto& b : blocks)
        std::copy(b.data.begin(), b.data.end(), image.begin() + static_cast<std::ptrdiff_t>(b.address));
    bytes = std::move(image);
    return true;
}
