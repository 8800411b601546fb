// Instruction lengths of the disassembler against binutils' m68k objdump (a black-box oracle) over
// every opcode word followed by the same extension words. The test skips when objdump is missing.
#include "base/diagswitch.h"
#include "base/testsupport/tools.h"
#include "cpu/tests/m68000_board.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace m68ktest;

namespace {

// The test lays the opcode words out in equal slots, writes the same bytes to the board's memory
// and to a file, and lets objdump list the file. The addresses at which objdump starts an
// instruction are collected in order, and the distance from one to the next is its length. A
// single forward walk over that list then compares this length with the value disassemble returns
// at the same address.
constexpr uint32_t kSlot = 24;
// Opcode plus these eleven words fill a slot: 2 + 22 = 24 bytes. Bit 8 is clear in each value, so
// an index extension word read from here has the brief format.
constexpr uint16_t kExtension[] = {0x0000, 0x0010, 0x0020, 0x0030, 0x0040, 0x0050,
                                   0x0060, 0x0070, 0x0080, 0x0090, 0x00A0};

// Where objdump (as m68k:68020) and this disassembler are known to differ, by opcode pattern:
struct Difference {
    uint16_t mask, match;
    const char* why;
};
constexpr Difference kDocumented[] = {
    {0xFFFF, 0x4AFD, "objdump reads 0x4AFD as the SWBEG.L pseudo-instruction with a long operand"},
    {0xF000, 0xF000,
     "line F: objdump knows only the 68881 and MMU forms (others are one word to it); this disassembler "
     "reads the generic coprocessor forms with their condition and extension words"},
};

// Masks the opcode before comparing: 0xF200 & 0xF000 gives 0xF000, which matches the second row.
bool documented(uint32_t op)
{
    for (const auto& d : kDocumented)
        if ((op & d.mask) == d.match)
            return true;
    return false;
}

} // namespace

TEST(M68000DasmObjdump, LengthsAgree)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-objdump");
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/zendry-dasm-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    auto b = makeBoard();
    b->logging = false;
    std::string image;
    for (uint32_t op = 0; op < 65536; ++op) {
        const uint32_t at = op * kSlot;
        std::string slot;
        slot += static_cast<char>(op >> 8);
        slot += static_cast<char>(op);
        for (uint16_t w : kExtension) {
            slot += static_cast<char>(w >> 8);
            slot += static_cast<char>(w);
        }
        while (slot.size() < kSlot)
            slot += "\x4e\x71";
        for (uint32_t i = 0; i < kSlot; ++i)
            b->put8(at + i, static_cast<uint8_t>(slot[i]));
        image += slot;
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before objdump opens it.
    std::ofstream(dir / "stream.bin", std::ios::binary) << image;
    const std::string cmd = "m68k-linux-gnu-objdump -D -b binary -m m68k:68020 " +
                            (dir / "stream.bin").string() + " > " + (dir / "stream.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<uint32_t> starts;
    {
        std::ifstream in(dir / "stream.txt");
        std::string line;
        while (std::getline(in, line)) {
            // "addr:<tab>hex<tab>text"; lines without text continue a long instruction's bytes.
            const auto colon = line.find(':');
            if (colon == std::string::npos || line.size() < 2 || line[0] != ' ')
                continue;
            // The first tab follows the colon directly, so the search begins past it and finds the
            // one before the text.
            const auto tab = line.find('\t', colon + 2);
            if (tab == std::string::npos)
                continue;
            char* end = nullptr;
            const unsigned long a = std::strtoul(line.c_str(), &end, 16);
            if (end && *end == ':')
                starts.push_back(static_cast<uint32_t>(a));
        }
    }
    if (!vorn::environmentSet("ZENDRY_KEEP_TEMP"))
        std::filesystem::remove_all(dir);
    ASSERT_GT(starts.size(), 65536u);

    std::map<uint32_t, int> mismatchesByTop;
    int compared = 0, skipped = 0;
    size_t k = 0;
    std::string line;
    for (uint32_t op = 0; op < 65536; ++op) {
        const uint32_t at = op * kSlot;
        // The starts ascend, so k never has to move back.
        while (k < starts.size() && starts[k] < at)
            ++k;
        // objdump ran over the slot on the previous opcode: this one cannot be compared.
        if (k + 1 >= starts.size() || starts[k] != at) {
            ++skipped;
            continue;
        }
        // For opcode 1, at is 24; a following start at 28 means four bytes.
        const uint32_t theirs = starts[k + 1] - at;
        const uint32_t ours = b->disassemble(at, line);
        if (documented(op))
            continue;
        ++compared;
        if (theirs != ours) {
            // Opcodes that differ only in their low six bits share a counter, so a faulty form is
            // reported once.
            if (mismatchesByTop[op >> 6]++ == 0)
                ADD_FAILURE() << std::hex << "opcode " << op << ": objdump " << theirs << ", ours " << ours
                              << ": " << line;
        }
    }
    // The documented patterns take out 4096 + 1 opcodes, which leaves at most 61439.
    EXPECT_GT(compared, 50000);
    EXPECT_LT(skipped, 100);
}
