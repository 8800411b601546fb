/*
 * Tests reading and writing of the compressed container that wraps a layout, including its limits,
 * its enciphered form and the read cache. A Python script acts as the independent second party: it
 * builds containers for the reader and checks those the exporter wrote. Other tests write a
 * template, export sample bytes through it and read the result back. A template must exist before
 * an export, since the header settings come from it. The open counter, the cache depth and the
 * progress hook live outside the fixture, so tests compare differences or reset them.
 */
#include "layout/container.h"
#include "layout/layout.h"

#include "builders.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace testz20;

namespace {

// Independent containers and checks: Python's zlib for the compression, its own CRC.
const char* const kPython = R"PY(
import os, struct, sys, zlib
out = sys.argv[1]
mode = sys.argv[2]

def crc_raw(data):
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (0xEDB88320 ^ (c >> 1)) if c & 1 else c >> 1
        table.append(c)
    crc = 0
    for b in data:
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8)
    return crc

def header(count, chunk=0, flag=0):
    h = bytearray(128)
    h[0:4] = b'AACS'
    struct.pack_into('<iI', h, 4, chunk, 0)
    struct.pack_into('<I', h, 12, count)
    h[22] = flag
    return h

def entry(raw, packed, end):
    return struct.pack('<IIII', len(packed), len(raw), crc_raw(raw), end) + packed

def raw_deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()

def write(name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)

if mode == 'build':
    a = bytes(range(256)) * 40
    b = b'second entry, raw deflate ' * 300
    pa, pb = zlib.compress(a), raw_deflate(b)
    e1 = entry(a, pa, 128 + 16 + len(pa))
    e2 = entry(b, pb, 128 + 32 + len(pa) + len(pb))
    write('expected.bin', a + b)
    write('plain.kpw', header(2) + e1 + e2)
    cut = entry(b'x', b'', 0)[:16]
    cut = struct.pack('<IIII', 1000, 5, 0, 0) + b'short'
    write('truncated.kpw', header(3) + e1 + e2 + cut)
    write('empty.kpw', header(0))
    write('toomany.kpw', header(100001) + e1)
    write('damaged.kpw', header(2) + e1 + entry(b, b'not a deflate stream', 0))
    write('hugeraw.kpw', header(1) + struct.pack('<IIII', 8, 0xFFFFFFF0, 0, 0) + zlib.compress(b'')[:8])
    # A zlib bomb: 570 KB of entries that truly unpack to 550 MiB of zeros.
    zeros = zlib.compress(bytes(0x80000), 9)
    bomb = struct.pack('<IIII', len(zeros), 0x80000, 0, 0) + zeros
    write('bomb.kpw', header(1100) + bomb * 1100)
    # Entries of a plausible ratio that together claim more than 512 MiB.
    junk = bytes((i * 131 + 17) & 0xFF for i in range(2048))
    many = b''.join(struct.pack('<IIII', len(junk), 1 << 20, 0, 0) + junk for _ in range(513))
    write('toobig.kpw', header(513) + many)
    # One small entry claiming 1,100 times its stored size.
    write('ratio.kpw', header(1) + struct.pack('<IIII', 1000, 1100000, 0, 0) + junk[:1000])
    foreign = header(1, 0, 1)
    foreign[28:128] = bytes((i * 31 + 7) & 0xFF for i in range(100))
    write('foreign.kpw', foreign + e1 + b'\x01\x02\x03\x04')
elif mode == 'check':
    # Prints, per entry of a container written by the program: raw length, end offset, whether
    # the CRC and the zlib data agree; then the file's total and the entries' end.
    data = open(os.path.join(out, sys.argv[3]), 'rb').read()
    count = struct.unpack_from('<I', data, 12)[0]
    p = 128
    raw_all = b''
    for i in range(count):
        s, r, crc, end = struct.unpack_from('<IIII', data, p)
        raw = zlib.decompress(data[p + 16:p + 16 + s])
        print(r, end, int(len(raw) == r and crc_raw(raw) == crc))
        raw_all += raw
        p += 16 + s
    print(len(data), p)
    write('check.bin', raw_all)
)PY";

// Gives each test its own temporary folder, which is deleted with the fixture, so names such as
// plain.tpl can be reused between tests. The helpers build paths in that folder, run the Python
// script against it and produce repeatable data.
class ContainerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    // Runs the script with the folder as its first argument and args after it, so args must begin
    // with the mode, build or check. Returns what the script printed. Failures are recorded
    // without stopping the test, because a function with a return value cannot use the fatal
    // assertions.
    QString runPython(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(ZENDRY_PYTHON), QStringList{"-c", kPython, dir.path()} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // A file that cannot be opened reads as empty, so callers that need its content must check for
    // that.
    static Bytes readFile(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void writeFile(const std::string& p, const Bytes& b)
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // The fixed seed gives the same bytes for the same length on every run, which the comparisons
    // of repeated exports need.
    static Bytes sample(std::size_t n)
    {
        Bytes b(n);
        std::uint32_t x = 12345;
        for (auto& v : b) {
            x = x * 1103515245u + 12345u;
            v = static_cast<std::uint8_t>((x >> 16) % 7 + 'a'); // compressible, not trivial
        }
        return b;
    }
};

TEST_F(ContainerTest, IndependentlyBuiltContainersDecode)
{
    ASSERT_TRUE(dir.isValid());
    runPython({"build"});
    const Bytes expected = readFile(path("expected.bin"));
    // Without this check, a script that wrote nothing would let the comparisons below pass with
    // empty data on both sides.
    ASSERT_FALSE(expected.empty());

    auto plain = tamb::readContainerChecked(path("plain.kpw"));
    EXPECT_EQ(plain.status, tamb::ContainerStatus::Ok);
    EXPECT_EQ(plain.entries, 2);
    EXPECT_EQ(plain.data, expected) << "zlib and raw deflate entries";

    // The header promises three entries, but the third claims 1000 stored bytes and has 5. The
    // reader reports that as truncated, not as an error.
    auto cut = tamb::readContainerChecked(path("truncated.kpw"));
    EXPECT_EQ(cut.status, tamb::ContainerStatus::Ok);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.data, expected) << "the entries before the cut are returned";

    // The TooLarge files each reach the limit in another way: one entry claims nearly 4 GiB, 1100
    // entries of 512 KiB make 550 MiB, 513 entries of 1 MiB pass 512 MiB, and one entry claims
    // 1100 times its stored size. The script never writes missing.kpw, and expected.bin lacks the
    // AACS mark at its start.
    struct Case {
        const char* file;
        tamb::ContainerStatus status;
    } cases[] = {
        {"empty.kpw", tamb::ContainerStatus::Ok},
        {"toomany.kpw", tamb::ContainerStatus::TooManyEntries},
        {"damaged.kpw", tamb::ContainerStatus::Damaged},
        {"hugeraw.kpw", tamb::ContainerStatus::TooLarge},
        {"bomb.kpw", tamb::ContainerStatus::TooLarge},
        {"toobig.kpw", tamb::ContainerStatus::TooLarge},
        {"ratio.kpw", tamb::ContainerStatus::TooLarge},
        {"foreign.kpw", tamb::ContainerStatus::UnknownKey},
        {"missing.kpw", tamb::ContainerStatus::CannotOpen},
        {"expected.bin", tamb::ContainerStatus::NotContainer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto r = tamb::readContainerChecked(path(c.file));
        EXPECT_EQ(r.status, c.status);
        // For empty.kpw the empty result is the correct content, since it has no entries. For the
        // others it shows that readContainer drops what it had decoded before the failure.
        EXPECT_TRUE(tamb::readContainer(path(c.file)).empty()) << "no silent partial success";
    }
    // The first entry of 256 * 40 = 10240 bytes is intact, and the checked reader still hands it
    // over along with the Damaged status.
    EXPECT_EQ(tamb::readContainerChecked(path("damaged.kpw")).data.size(), 256u * 40)
        << "salvage stays possible";
    EXPECT_STREQ(tamb::containerStatusText(tamb::ContainerStatus::UnknownKey),
                 "this layout is enciphered with a key this version does not have");
    std::string error;
    // The template's key matters for writing too, so the export is refused with the same text as
    // the read.
    EXPECT_FALSE(tamb::exportContainer(expected, path("foreign.kpw"), path("out.kpw"), &error));
    EXPECT_EQ(error, "this layout is enciphered with a key this version does not have");

    // The header takes 128 bytes, so this is one byte short. The bytes also lack the AACS mark,
    // which shows that the length is judged first.
    writeFile(path("short.kpw"), Bytes(127, 'A'));
    EXPECT_EQ(tamb::readContainerChecked(path("short.kpw")).status, tamb::ContainerStatus::TooShort);
}

TEST_F(ContainerTest, ExportChunksAsThePythonReaderExpects)
{
    // A chunk size of 0 in the template makes the exporter use its own default, which the lengths
    // below show to be 524288 bytes.
    ASSERT_TRUE(tamb::writeContainerTemplate(path("template.kpw"), false, 0, 0));
    const Bytes data = sample(1200000);
    std::vector<int> percents;
    // The hook is called after each entry. The percentages are rounded down: 524288 of 1200000
    // bytes is 43.7, reported as 43, then 87.4 as 87, then 100.
    tamb::writeProgressHook() = [&](int percent, std::uint64_t stored) {
        percents.push_back(percent);
        EXPECT_GT(stored, 0u);
    };
    ASSERT_TRUE(tamb::exportContainer(data, path("template.kpw"), path("big.kpw")));
    // Clearing the hook keeps later exports from calling a lambda that refers to this test's local
    // list.
    tamb::writeProgressHook() = nullptr;
    EXPECT_EQ(percents, (std::vector<int>{43, 87, 100}));

    const QStringList lines = runPython({"check", "big.kpw"}).split('\n', Qt::SkipEmptyParts);
    // The script prints one line for each of the three entries and a last one with the file size
    // and the end of the entries.
    ASSERT_EQ(lines.size(), 4);
    const Bytes file = readFile(path("big.kpw"));
    std::uint32_t end = 128;
    // Two full chunks take 1048576 of the 1200000 bytes, which leaves 151424 for the last.
    const std::uint32_t raws[] = {524288, 524288, 151424};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split(' ');
        EXPECT_EQ(f[0].toUInt(), raws[i]);
        // The stored size is read at the start of the entry, so this must happen before end moves
        // past its 16-byte header and data.
        const std::uint32_t stored = tamb::readLe32(file.data() + end);
        end += 16 + stored;
        EXPECT_EQ(f[1].toUInt(), end) << "end offsets chain from 128";
        EXPECT_EQ(f[2], "1") << "CRC and data agree";
    }
    // Both placeholders take the file size, so the line matches only if the last entry ends
    // exactly where the file does.
    EXPECT_EQ(lines[3], QString("%1 %1").arg(file.size())) << "no seed word after a plain export";
    EXPECT_EQ(readFile(path("check.bin")), data);
    EXPECT_EQ(tamb::readContainer(path("big.kpw")), data);
}

// Runs the same round trip with a plain and an enciphered template. The second export uses the
// first result as its template, so it is identical only if the chunk size, the cipher settings and
// the compression all repeat.
TEST_F(ContainerTest, OwnContainersRoundTripByteIdentical)
{
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        const std::string tmpl = path(enciphered ? "enc.tpl" : "plain.tpl");
        ASSERT_TRUE(tamb::writeContainerTemplate(tmpl, enciphered, 0xC0FFEE, 4096));
        const Bytes data = sample(10000);
        const std::string first = path("first.kpw"), second = path("second.kpw");
        ASSERT_TRUE(tamb::exportContainer(data, tmpl, first));
        const Bytes file = readFile(first);
        EXPECT_EQ(file[22] != 0, enciphered);
        // With chunks of 4096 bytes, 10000 bytes make three entries: 4096, 4096 and 1808.
        EXPECT_EQ(tamb::readLe32(file.data() + 12), 3u);
        if (enciphered) {
            const Bytes t = readFile(tmpl);
            EXPECT_TRUE(std::equal(t.end() - 4, t.end(), file.end() - 4)) << "the seed word ends the file";
        }
        const Bytes back = tamb::readContainer(first);
        EXPECT_EQ(back, data);
        ASSERT_TRUE(tamb::exportContainer(back, first, second)) << "a written file serves as a template";
        EXPECT_EQ(readFile(second), file);
    }
    // Empty data still gives one (empty) entry.
    ASSERT_TRUE(tamb::exportContainer({}, path("plain.tpl"), path("empty.kpw")));
    // The template is the one written by the first pass of the loop. Unlike the script's file with
    // a count of 0, the exporter writes a count of 1 here.
    auto r = tamb::readContainerChecked(path("empty.kpw"));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.entries, 1);
    EXPECT_TRUE(r.data.empty());
}

// A group container is enciphered with a key text that the reader has to be given. A wrong text
// yields nothing, and the ordinary reader reports an unknown key.
TEST_F(ContainerTest, GroupContainersUseTheirKeyText)
{
    ASSERT_TRUE(tamb::writeContainerTemplate(path("enc.tpl"), true, 7));
    ASSERT_TRUE(tamb::writeContainerTemplate(path("plain.tpl"), false));
    const Bytes data = sample(3000);
    ASSERT_TRUE(tamb::writeContainer(data, path("enc.tpl"), tamb::kGroupKeyText, path("g.grp")));
    EXPECT_EQ(tamb::readContainerWithKey(path("g.grp"), tamb::kGroupKeyText), data);
    EXPECT_TRUE(tamb::readContainerWithKey(path("g.grp"), "wrong").empty());
    EXPECT_EQ(tamb::readContainerChecked(path("g.grp")).status, tamb::ContainerStatus::UnknownKey);
    std::string error;
    // A plain template cannot be used with a key text. The write must fail with a message and
    // leave no output file behind.
    EXPECT_FALSE(tamb::writeContainer(data, path("plain.tpl"), tamb::kGroupKeyText, path("p.grp"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("p.grp"))));
}

// The source is enciphered and split into five entries of 1000 bytes. The plain write turns it
// into a single entry with the flag byte 22 cleared, yet keeps header bytes 28 to 127 from the
// source.
TEST_F(ContainerTest, PlainSingleEntryWrite)
{
    ASSERT_TRUE(tamb::writeContainerTemplate(path("enc.tpl"), true, 99, 1000));
    const Bytes data = sample(5000);
    ASSERT_TRUE(tamb::exportContainer(data, path("enc.tpl"), path("src.dat")));
    ASSERT_TRUE(tamb::writePlainContainer(data, path("src.dat"), path("out.dat")));
    const Bytes src = readFile(path("src.dat")), out = readFile(path("out.dat"));
    EXPECT_EQ(out[22], 0);
    EXPECT_EQ(tamb::readLe32(out.data() + 12), 1u);
    EXPECT_TRUE(std::equal(src.begin() + 28, src.begin() + 128, out.begin() + 28)) << "header kept";
    EXPECT_EQ(tamb::readContainer(path("out.dat")), data);
}

// A failed write must leave an existing target untouched, whether the template is absent or the
// layout has nothing to save. The successful save at the end shows that the same target can still
// be replaced.
TEST_F(ContainerTest, FailedWritesKeepTheOldFile)
{
    const Bytes old = {'o', 'l', 'd'};
    writeFile(path("keep.kpw"), old);
    std::string error;
    EXPECT_FALSE(tamb::exportContainer(sample(10), path("no-template.kpw"), path("keep.kpw"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(path("keep.kpw")), old);
    ASSERT_TRUE(tamb::writeContainerTemplate(path("plain.tpl"), false));
    EXPECT_FALSE(tamb::exportContainer(sample(10), path("plain.tpl"), path("missing-folder/x.kpw"), &error));
    EXPECT_EQ(error, "the layout file cannot be written");

    tamb::Layout empty;
    // A Layout that was neither parsed nor made blank is refused, while makeBlank is enough to
    // make it savable.
    EXPECT_FALSE(empty.saveContainer(path("plain.tpl"), path("keep.kpw")));
    EXPECT_EQ(readFile(path("keep.kpw")), old);
    tamb::Layout blank;
    blank.makeBlank(320, 200, 0);
    ASSERT_TRUE(blank.saveContainer(path("plain.tpl"), path("keep.kpw")));
    tamb::Layout back;
    ASSERT_TRUE(tamb::parseZ20(tamb::readContainer(path("keep.kpw")), back));
    EXPECT_EQ(back.width, 320);
}

TEST_F(ContainerTest, CacheHitsOpenNoFile)
{
    ASSERT_TRUE(tamb::writeContainerTemplate(path("plain.tpl"), false));
    const std::string file = path("cached.kpw");
    ASSERT_TRUE(tamb::exportContainer(sample(2000), path("plain.tpl"), file));
    // This read comes before the counter is noted, so its file open is not counted below.
    const Bytes want = tamb::readContainer(file);

    // The counter keeps growing for the whole process, so each step notes its value first and
    // checks only the difference.
    std::uint64_t opens = tamb::containerFileOpens();
    tamb::readContainerCached(file);
    tamb::readContainerCached(file);
    EXPECT_EQ(tamb::containerFileOpens() - opens, 2u) << "no scope, no cache";
    {
        // The cache works while at least one scope is open. Scopes nest, and depth() falls from 2
        // to 1 when the inner one closes, which leaves the cached data in place.
        tamb::LayoutFileCacheScope scope;
        {
            tamb::LayoutFileCacheScope nested;
            opens = tamb::containerFileOpens();
            EXPECT_EQ(tamb::readContainerCached(file), want);
            EXPECT_EQ(tamb::readContainerCached(file), want);
            EXPECT_EQ(tamb::containerFileOpens() - opens, 1u) << "the second read is a cache hit";
        }
        EXPECT_EQ(tamb::LayoutFileCache::depth(), 1);
        opens = tamb::containerFileOpens();
        tamb::readContainerCached(file);
        EXPECT_EQ(tamb::containerFileOpens() - opens, 0u) << "only the outermost close empties it";

        // A new modification time causes a fresh read.
        struct utimbuf times {
            1000000, 1000000
        };
        // The content stays the same and only the time changes, so the open count is what reveals
        // the fresh read.
        ASSERT_EQ(::utime(file.c_str(), &times), 0);
        opens = tamb::containerFileOpens();
        EXPECT_EQ(tamb::readContainerCached(file), want);
        EXPECT_EQ(tamb::containerFileOpens() - opens, 1u);
    }
    EXPECT_EQ(tamb::LayoutFileCache::depth(), 0);
    opens = tamb::containerFileOpens();
    tamb::readContainerCached(file);
    EXPECT_EQ(tamb::containerFileOpens() - opens, 1u);
}

TEST(InflateEntry, CapsTheRawLengthBeforeAllocating)
{
    // The byte already in out makes any change visible, since inflateEntry appends to what is
    // there. The first call has no input and claims almost 4 GiB, so it must fail on the length
    // alone. The second has input that is not a compressed stream.
    Bytes out = {1};
    EXPECT_FALSE(tamb::inflateEntry(nullptr, 0, 0xFFFFFFFFu, out));
    EXPECT_EQ(out, Bytes{1});
    EXPECT_FALSE(tamb::inflateEntry(reinterpret_cast<const std::uint8_t*>("xx"), 2, 0, out));
    EXPECT_EQ(out, Bytes{1}) << "nothing appended on failure";
}

} // namespace
