// Feeds arbitrary bytes to the readers of data that come from a game's files: the money table
// walk over a layout header, the SEC lines of the game file and the MSM6376 phrase table of a
// sound ROM set. The first byte picks the reader. None may read outside its input, and what they
// give back stays within its ranges.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/loader/meters.h"
#include "machine/loader/romhelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t pick = data[0];
    const std::uint8_t* rest = data + 1;
    const std::size_t n = size - 1;
    if (pick == 'H' || pick == 'h') {
        // A header of exactly the input's size, so a read past its end is seen by the sanitizer.
        std::vector<std::uint8_t> header(rest, rest + n);
        const MoneyTable t = moneyTableFromHeader(header.data(), header.size(), pick == 'h');
        (void)t;
    } else if (pick == 'S') {
        const std::string text(reinterpret_cast<const char*>(rest), n);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            int counter = -1;
            std::string name;
            std::int32_t count = 0;
            if (parseSecLine(std::string_view(text).substr(start, end - start), counter, name, count)) {
                if (counter < 0 || counter > 30 || name.size() > 7)
                    __builtin_trap();
            }
            start = end + 1;
        }
    } else {
        // Up to five images, each prefixed by one length byte (times 64).
        std::vector<std::vector<std::uint8_t>> images;
        std::size_t at = 0;
        while (at < n && images.size() < 5) {
            const std::size_t len = std::min<std::size_t>(std::size_t{rest[at]} * 64, n - at - 1);
            images.emplace_back(rest + at + 1, rest + at + 1 + len);
            at += 1 + len;
        }
        Msm6376PhraseTable table;
        table.build(images);
        if (table.bankFound && table.bankStart >= table.memory.size())
            __builtin_trap();
        for (const auto& p : table.phrases) {
            if (p.address > 0x1FFFFF)
                __builtin_trap();
        }
    }
    return 0;
}
