/*
 * Fixes the byte layout of snapshot files and the exact refusal for each kind of damage. Files
 * come from two sources: writeSnapshot by way of fileOf, for round trips, truncation and bit
 * flips, and RawFile, which can build sections that contradict themselves. A file is a 12-byte
 * header followed by sections, each with a 24-byte header, and closes with an END section whose
 * payload is the CRC-32 of everything before it. The last tests cover the texts inside the META
 * and SCHM sections and the checksum function itself.
 */
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/tests/helpers.h"

#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

using snaptest::put;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One section header as it stands in the file: stored is the payload's length on disk, content its
// length once unpacked, and at the offset of the header.
struct Section {
    std::string tag;
    std::uint32_t flags;
    std::uint64_t stored, content;
    std::size_t at;
};

// Walks the headers without the reader under test, so the writer's output is judged on its own. It
// expects a well-formed file, since each step relies on the stored length.
std::vector<Section> sectionsOf(const Bytes& file)
{
    std::vector<Section> out;
    // The first section follows 8 bytes of magic and 4 of version.
    std::size_t p = 12;
    while (p + 24 <= file.size()) {
        Section s{std::string(file.begin() + p, file.begin() + p + 4), 0, 0, 0, p};
        // Copied bytewise because a payload of any length can come before, so the numbers need not
        // be aligned.
        std::memcpy(&s.flags, &file[p + 4], 4);
        std::memcpy(&s.stored, &file[p + 8], 8);
        std::memcpy(&s.content, &file[p + 16], 8);
        out.push_back(s);
        p += 24 + s.stored;
    }
    return out;
}

// The game value contains an equals sign and backslashes, so a round trip works only if a META
// line is split at its first equals sign and nothing is escaped on one side only. The schema text
// does not describe the data given; reading a file does not compare the two.
SnapshotImage sampleImage(Bytes data)
{
    SnapshotImage image;
    image.setMeta("format", "1");
    image.setMeta("game", "C:\\games\\reels=7.gam");
    image.schm = "board.^TSystem.pc u32 0 1\nboard.ram u8 0 8192\n";
    image.data = std::move(data);
    return image;
}

Bytes fileOf(const SnapshotImage& image)
{
    Bytes out;
    EXPECT_TRUE(writeSnapshot(image, out));
    return out;
}

// A file put together section by section, for the faults a writer of ours never makes.
struct RawFile {
    // Public, so a test can take the bytes without calling end() and so get a file without a valid
    // end marker.
    Bytes b;
    explicit RawFile(std::uint32_t version = 1)
    {
        b.assign(kSnapshotMagic, kSnapshotMagic + 8);
        put(b, version);
    }
    // Content is given apart from the payload and nothing is checked, which is what lets a case
    // claim a wrong length or an unknown flag.
    RawFile& raw(const char* tag, std::uint32_t flags, const Bytes& payload, std::uint64_t content)
    {
        b.insert(b.end(), tag, tag + 4);
        put(b, flags);
        put(b, std::uint64_t{payload.size()});
        put(b, content);
        b.insert(b.end(), payload.begin(), payload.end());
        return *this;
    }
    RawFile& plain(const char* tag, const std::string& text)
    {
        return raw(tag, 0, Bytes(text.begin(), text.end()), text.size());
    }
    RawFile& standard() { return plain("META", "a=1\n").plain("SCHM", "x u8 0 1\n").raw("DATA", 0, {7}, 1); }
    // The checksum is computed before the END header is appended, so it covers the file header and
    // all earlier sections but not the end section. Since it also covers faulty sections, such a
    // file has a correct checksum and must be refused for the fault itself.
    Bytes end()
    {
        Bytes crc;
        put(crc, crc32Large(b.data(), b.size()));
        raw("END ", 0, crc, 4);
        return b;
    }
};

Bytes zlibOf(const Bytes& in)
{
    // compress2 needs a buffer for the worst case and sets n to the length really used, to which
    // the result is then cut.
    uLongf n = compressBound(in.size());
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, in.data(), in.size(), 9), Z_OK);
    out.resize(n);
    return out;
}

// Expects a refusal and returns its text; a file that is accepted fails the calling test.
std::string readError(const Bytes& file)
{
    SnapshotImage image;
    std::string error;
    EXPECT_FALSE(readSnapshot(file, image, error));
    return error;
}

} // namespace

TEST(SnapshotFile, WritesEachSectionInItsCheapestFormAndReadsItBack)
{
    Bytes random(10000);
    // A fixed seed gives the same bytes on every run, so the expected raw form does not depend on
    // chance.
    std::mt19937 rng(7);
    for (auto& x : random)
        x = static_cast<std::uint8_t>(rng());
    // 12388 bytes: three blocks of 4096 and a tail of 100. Only the second block is filled, with a
    // cycle of 0 to 6 that compresses well, so both forms of saving space apply.
    Bytes mixed(3 * 4096 + 100, 0);
    for (std::size_t i = 4096; i < 8192; ++i)
        mixed[i] = static_cast<std::uint8_t>(i % 7);
    struct Case {
        const char* name;
        Bytes data;
        std::uint32_t flags;
        std::uint64_t stored; // 0: not checked
    };
    // The sparse form is an 8-byte length, then a 4-byte page size, a bitmap and the stored pages.
    // For a few zero bytes page size and bitmap take 5 bytes, which is no gain over five raw bytes
    // but is less than six. With the length in front, 13 bytes are stored.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"five zero bytes are never sparse", Bytes(5, 0), 0, 5},
        {"six zero bytes are", Bytes(6, 0), kSectionSparse, 8 + 5},
        {"all zero, page size and bitmap compressed", Bytes(1 << 20, 0), kSectionSparse | kSectionCompressed,
         0},
        {"incompressible stays raw", random, 0, 10000},
        {"zero pages dropped, the rest compressed", mixed, kSectionSparse | kSectionCompressed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapshotImage image = sampleImage(c.data);
        const Bytes file = fileOf(image);
        const auto sections = sectionsOf(file);
        ASSERT_EQ(sections.size(), 4u);
        EXPECT_EQ(sections[0].tag, "META");
        EXPECT_EQ(sections[0].flags, 0u);
        // Offset 36 is the file header of 12 plus the section header of 24, so the META text can
        // be read in the file as it is.
        EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 36 + 11), "format=1\nga");
        EXPECT_EQ(sections[1].tag, "SCHM");
        EXPECT_EQ(sections[2].tag, "DATA");
        EXPECT_EQ(sections[2].flags, c.flags);
        EXPECT_EQ(sections[2].content, c.data.size());
        // A 0 in the table means that the size is not checked, except for empty data, where 0 is
        // the real expectation.
        if (c.stored || c.data.empty()) {
            EXPECT_EQ(sections[2].stored, c.stored);
        }
        EXPECT_EQ(sections[3].tag, "END ");
        EXPECT_EQ(sections[3].stored, 4u);
        // The END section takes 24 + 4 = 28 bytes, and nothing follows it.
        EXPECT_EQ(sections[3].at + 28, file.size());

        SnapshotImage back;
        // Old contents in the target show that reading replaces the data; in the empty case they
        // have to be gone.
        back.data = {1, 2, 3};
        std::string error;
        ASSERT_TRUE(readSnapshot(file, back, error)) << error;
        EXPECT_EQ(back.meta, image.meta);
        EXPECT_EQ(back.schm, image.schm);
        EXPECT_EQ(back.data, image.data);
    }
}

TEST(SnapshotFile, RefusesDamagedFilesWithTheFirstFault)
{
    const Bytes good = RawFile().standard().end();
    auto withByte = [&](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    Bytes sparseBad;
    // A sparse payload starts with the length of what follows it, here far above the 2^32 limit.
    put(sparseBad, std::uint64_t{1} << 33);
    Bytes badBlocks; // page size 0
    // The length 5 is right for 4 bytes of page size and 1 of bitmap, so the page size of 0 is the
    // only fault.
    put(badBlocks, std::uint64_t{5});
    put(badBlocks, std::uint32_t{0});
    badBlocks.push_back(0);
    Bytes shortPages; // page size 4, page 0 marked stored but missing
    put(shortPages, std::uint64_t{5});
    put(shortPages, std::uint32_t{4});
    shortPages.push_back(1);
    Bytes extraPageBytes; // no page stored, one byte left over
    put(extraPageBytes, std::uint64_t{6});
    put(extraPageBytes, std::uint32_t{4});
    extraPageBytes.push_back(0);
    extraPageBytes.push_back(9);
    Bytes shortLength = extraPageBytes;
    // Claims 5 bytes where 6 follow. The change touches the lowest byte of the length, which is
    // stored first.
    shortLength[0] = 5;
    Bytes brokenZlib = zlibOf(Bytes(100, 'x'));
    // Lies behind the two-byte zlib header, so the damage is in the compressed data.
    brokenZlib[3] ^= 0xFF;
    Bytes schmZ = zlibOf(Bytes(100, 'x'));
    Bytes trailing = schmZ;
    trailing.push_back(0);
    Bytes endLong;
    put(endLong, std::uint64_t{0});

    struct Case {
        const char* name;
        Bytes file;
        const char* error;
    };
    // The cuts follow the layout: 11 bytes are one short of the file header, 12 are the header
    // alone, 13 and 35 end inside the first section header (bytes 12 to 35), and 37 hold one of
    // the four META bytes. Several files hold a single section and still expect that section's own
    // fault, so it must be reported before the missing ones. The compressed cases hold 100 bytes
    // and claim 100, 101 or 99.
    const Case cases[] = {
        {"empty", {}, "not a VORN snapshot"},
        {"eleven bytes", Bytes(good.begin(), good.begin() + 11), "not a VORN snapshot"},
        {"wrong magic", withByte(0, 'W'), "not a VORN snapshot"},
        {"version 2", RawFile(2).standard().end(), "snapshot format version 2 (this build reads version 1)"},
        {"header only", Bytes(good.begin(), good.begin() + 12), "snapshot has no end marker (truncated)"},
        {"13 bytes", Bytes(good.begin(), good.begin() + 13), "snapshot truncated (section header)"},
        {"35 bytes", Bytes(good.begin(), good.begin() + 35), "snapshot truncated (section header)"},
        {"payload cut", Bytes(good.begin(), good.begin() + 37), "snapshot truncated (section META)"},
        {"no end section", RawFile().standard().b, "snapshot has no end marker (truncated)"},
        {"end marker of 8 bytes", RawFile().standard().raw("END ", 0, endLong, 8).b,
         "snapshot end marker damaged"},
        {"one byte after the end",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }(),
         "data after the snapshot end marker"},
        {"a letter of a META value changed", withByte(12 + 24 + 2, '2'),
         "snapshot checksum mismatch (the file is damaged)"},
        {"no DATA", RawFile().plain("META", "a=1\n").plain("SCHM", "").end(),
         "snapshot is missing a section"},
        {"unknown flag", RawFile().raw("DATA", 4, {1}, 1).end(),
         "snapshot section DATA uses a format feature this build does not have"},
        {"content above 2^32", RawFile().raw("DATA", 1, {1}, (1ull << 32) + 1).end(),
         "snapshot section DATA too large"},
        {"sparse length above 2^32", RawFile().raw("DATA", 2, sparseBad, 4).end(),
         "snapshot section DATA damaged"},
        {"sparse without its length", RawFile().raw("DATA", 2, {1, 2}, 4).end(),
         "snapshot section DATA damaged"},
        {"raw length mismatch", RawFile().raw("DATA", 0, {1, 2}, 3).end(),
         "snapshot section DATA length mismatch"},
        {"sparse length mismatch", RawFile().raw("DATA", 2, shortLength, 6).end(),
         "snapshot section DATA length mismatch"},
        {"bytes left after the pages", RawFile().raw("DATA", 2, extraPageBytes, 6).end(),
         "snapshot section DATA damaged (blocks)"},
        {"page size 0", RawFile().raw("DATA", 2, badBlocks, 8).end(),
         "snapshot section DATA damaged (blocks)"},
        {"stored page missing", RawFile().raw("DATA", 2, shortPages, 8).end(),
         "snapshot section DATA damaged (blocks)"},
        {"damaged zlib stream, before the checksum", RawFile().raw("SCHM", 1, brokenZlib, 100).end(),
         "snapshot section SCHM does not decompress"},
        {"inflates shorter than claimed", RawFile().raw("SCHM", 1, schmZ, 101).end(),
         "snapshot section SCHM does not decompress"},
        {"inflates longer than claimed", RawFile().raw("SCHM", 1, schmZ, 99).end(),
         "snapshot section SCHM does not decompress"},
        {"bytes after the stream", RawFile().raw("SCHM", 1, trailing, 100).end(),
         "snapshot section SCHM does not decompress"},
        {"META line without =", RawFile().plain("META", "a=1\nbroken\n").end(), "snapshot META damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readError(c.file), c.error);
    }
}

TEST(SnapshotFile, ReaderAcceptsWhatTheFormatAllows)
{
    // An unknown section between DATA and the end is skipped and covered by the checksum; a
    // repeated section replaces the earlier one; a sparse page size other than ours decodes.
    Bytes sparse;
    // The length counts the page size (4), the bitmap (1) and one page (3). The 8 given to raw
    // below is another number, the unpacked size: two pages of 3 bytes and a last one of 2.
    put(sparse, std::uint64_t{4 + 1 + 3});
    put(sparse, std::uint32_t{3});
    sparse.push_back(0b10); // page 1 of 3 (bytes 3..5) stored
    sparse.insert(sparse.end(), {4, 5, 6});
    const Bytes file = RawFile()
                           .plain("META", "k=v=w\n\nr=x\r\n")
                           .plain("SCHM", "old")
                           .plain("SCHM", "new")
                           .raw("DATA", 2, sparse, 8)
                           .raw("XTRA", 0, {1, 2, 3}, 3)
                           .end();
    SnapshotImage image;
    std::string error;
    ASSERT_TRUE(readSnapshot(file, image, error)) << error;
    EXPECT_EQ(image.schm, "new");
    EXPECT_EQ(image.data, Bytes({0, 0, 0, 4, 5, 6, 0, 0}));
    // Three lines give two entries: the empty line is skipped. Only the newline ends a line, so
    // the carriage return stays in the value of r.
    ASSERT_EQ(image.meta.size(), 2u);
    EXPECT_EQ(image.metaValue("k"), "v=w");
    EXPECT_EQ(image.metaValue("r"), "x\r");
    Bytes changed = file;
    // The last payload byte before the 28 bytes of the end section. It shows that a skipped
    // section still counts for the checksum.
    changed[changed.size() - 28 - 1] ^= 1; // inside the unknown section
    EXPECT_EQ(readError(changed), "snapshot checksum mismatch (the file is damaged)");

    // A small file that claims a section of gigabytes is refused before anything is made for it.
    Bytes claim;
    put(claim, std::uint64_t{8});
    // Pages of 16 MiB for a claimed content of 3 GiB make 192 pages, which need 24 bitmap bytes
    // where 4 are given. The expected text is about the size and not the blocks, so the claim is
    // judged before the pages are decoded.
    put(claim, std::uint32_t{0x1000000});
    claim.push_back(0);
    claim.push_back(0);
    claim.push_back(0);
    claim.push_back(0);
    const Bytes huge = RawFile().raw("DATA", 2, claim, 0xC0000000ull).end();
    EXPECT_EQ(readError(huge), "snapshot section DATA too large");
}

TEST(SnapshotFile, TruncationAtEveryOffsetIsRefused)
{
    Bytes data(20000, 0);
    for (std::size_t i = 9000; i < 9100; ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const Bytes file = fileOf(sampleImage(data));
    // Each length from 0 to one byte short of the whole file is tried, so the cuts fall in the
    // header, in every section header and payload, and in the end marker.
    for (std::size_t n = 0; n < file.size(); ++n) {
        SnapshotImage image;
        std::string error;
        ASSERT_FALSE(readSnapshot(file.data(), n, image, error)) << n;
        ASSERT_FALSE(error.empty()) << n;
    }
}

TEST(SnapshotFile, BitFlipsAreRefusedOrHarmless)
{
    Bytes data(30000, 0);
    for (std::size_t i = 0; i < 5000; ++i)
        data[10000 + i] = static_cast<std::uint8_t>(i * 31 / 7);
    const SnapshotImage image = sampleImage(data);
    const Bytes file = fileOf(image);
    // The seed is fixed, so a failing round number leads to the same flips on the next run.
    std::mt19937 rng(20);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = file;
        const int flips = 1 + static_cast<int>(rng() % 3);
        // Two flips can hit the same bit and cancel out, which leaves the file unchanged and is
        // another way for a read to succeed.
        for (int k = 0; k < flips; ++k)
            b[rng() % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        SnapshotImage back;
        std::string error;
        if (readSnapshot(b, back, error)) {
            // Only the fields the reader never looks at (the end section's flags and content
            // length) may change without a refusal, and then the contents are intact.
            ASSERT_EQ(back.data, image.data) << round;
            ASSERT_EQ(back.meta, image.meta) << round;
            ASSERT_EQ(back.schm, image.schm) << round;
        } else {
            ASSERT_FALSE(error.empty());
        }
    }
}

TEST(SnapshotFile, MetaAndSchemaTexts)
{
    SnapshotImage image;
    image.setMeta("b", "1");
    image.setMeta("a", "2");
    image.setMeta("b", "3");
    // Setting b again replaced its value in its old place, so the entries keep the order in which
    // their keys were first set.
    EXPECT_EQ(snapshotMetaText(image), "b=3\na=2\n");
    EXPECT_EQ(image.metaValue("zz", "none"), "none");

    ASSERT_TRUE(parseSnapshotMeta("a=b=c\na=second\n", image));
    // Parsing drops the entries the image had before but keeps both lines for a; a lookup returns
    // the first of them.
    ASSERT_EQ(image.meta.size(), 2u);
    EXPECT_EQ(image.meta[0].second, "b=c");
    EXPECT_EQ(image.metaValue("a"), "b=c");
    EXPECT_TRUE(parseSnapshotMeta("", image));
    EXPECT_TRUE(image.meta.empty());
    EXPECT_FALSE(parseSnapshotMeta("ok=1\nno equals\n", image));

    const std::vector<SchemaEntry> list = {
        {"globals.ygvShown[0].seq", 6, 0, 1}, {"board.steps", 0, 1, 0}, {"odd", 12, 0, 1}};
    EXPECT_EQ(snapshotSchemaText(list),
              "globals.ygvShown[0].seq u32 0 1\nboard.steps group 1 0\nodd ? 0 1\n");

    struct Case {
        const char* text;
        bool ok;
        std::vector<SchemaEntry> entries;
    };
    // The last three words are kind, flags and count, and all before them is the path, which is
    // why it may contain spaces but not be empty. Numbers are cut to the width of their field: 258
    // becomes 258 - 256 = 2 and 4294967297 becomes 1. Digits are read up to the first other
    // character, so 1x gives 1.
    const Case cases[] = {
        {"a path with spaces i16 0 3\n\n", true, {{"a path with spaces", 5, 0, 3}}},
        {"x u8 258 4294967297\n", true, {{"x", 2, 2, 1}}},
        {"x u8 1x 7y\n", true, {{"x", 2, 1, 7}}},
        {"x u9 0 1\n", false, {}},
        {"u8 0 1\n", false, {}},
        {" u8 0 1\n", false, {}},
        {"x ? 0 1\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A successful parse has to replace this entry. What the list holds after a refusal is not
        // checked.
        std::vector<SchemaEntry> parsed = {{"stale", 1, 0, 1}};
        EXPECT_EQ(parseSnapshotSchema(c.text, parsed), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed, c.entries);
        }
    }
}

TEST(SnapshotFile, Crc32MatchesZlib)
{
    const char* text = "123456789";
    EXPECT_EQ(crc32Large(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
    // An empty range gives back the starting value, here 0, and the null pointer is never read.
    EXPECT_EQ(crc32Large(nullptr, 0, 0), 0u);
    // Continuing from an earlier value gives the CRC of the whole.
    const std::uint32_t first = crc32Large(reinterpret_cast<const std::uint8_t*>(text), 4);
    // The first four digits give the start value for the other five, so large data can be summed
    // in pieces with the same result.
    EXPECT_EQ(crc32Large(reinterpret_cast<const std::uint8_t*>(text) + 4, 5, first), 0xCBF43926u);
}
