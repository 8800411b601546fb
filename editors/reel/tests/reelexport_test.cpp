// Symbols and bands written out as BMP files and taken back by Load Images, and the scratchpad's
// own file: its records, reading damaged and foreign files, and the folder it starts in.
#include "base/files.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "editors/reel/reeleditorimpl.h"
#include "editors/reel/tests/reelbandrig.h"
#include "machine/host/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace toolreel;
using reelrig::BandRig;
using reelrig::reelRecord;
using reelrig::rowPicture;

namespace {

// A rig whose message boxes are recorded, not shown.
struct ExportRig : BandRig {
    // Box texts in the order they were shown; title and buttons are dropped. Tests read the count
    // as well as the words, since one warning too many is a failure too.
    QStringList warnings;
    explicit ExportRig(std::vector<tamb::LayoutRecord> records) : BandRig(std::move(records))
    {
        // Returning def answers each box with its default button, so no test waits for a click.
        // The lambda holds this, so the rig must stay where it was built for as long as the editor
        // can call it.
        d().messageBox = [this](int, const QString&, const QString& text, int, int def) {
            warnings << text;
            return def;
        };
    }
    // Sets the answer of the next file dialog. It has to come before the command that opens the
    // dialog; several files for one dialog are joined with '|'.
    void choose(const QString& file) { editor->test(QStringLiteral("file:") + file); }
};

QString exportDir(const testsupport::TempDir& dir)
{
    // Callers append a bare file name to the result, so it has to end in a separator.
    return QString::fromStdString(dir.file(""));
}

// Sorted by name, so first() is the lowest name and whole lists can be compared. "x-305.bmp" comes
// before "x-305a.bmp" because '.' sorts before 'a'.
QStringList bmpFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
}

// Width, height and the first pixel's colour as Pillow reads the file.
std::string pillowRead(const std::string& path)
{
    // Stays empty when neither candidate can import PIL. The function then returns an empty
    // string, which matches none of the expected texts.
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (std::system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) {
            // The first interpreter that can import PIL is taken, because the python3 found on the
            // PATH may lack the module while the one in /usr/bin has it.
            python = candidate;
            break;
        }
    if (python.empty())
        return {};
    // The shell gets the script in single quotes, so the Python inside uses double quotes, and
    // path must not hold a single quote either. convert("RGB") drops any alpha, which leaves
    // output such as "BMP 80 30 0A0B0C": format, width, height and the first pixel's red, green
    // and blue.
    const std::string cmd = python +
                            " -c 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                            "r, g, b = im.convert(\"RGB\").getpixel((0, 0))\n"
                            "print(im.format, im.size[0], im.size[1], \"%02X%02X%02X\" % (r, g, b))' '" +
                            path + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    // The buffer is no limit on the output: fgets is called until the pipe ends, and the pieces
    // are joined.
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe))
        out += buf;
    ::pclose(pipe);
    // print ends its line with a newline; it is cut off so that callers can compare the whole
    // answer with ==.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Probes the same two interpreters as pillowRead, so a false here means that pillowRead will find
// one to run.
bool pillowMissing()
{
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (std::system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0)
            return false;
    return true;
}

} // namespace

TEST(ReelExport, SaveImagesNamesEverySymbolSoLoadImagesPutsItBack)
{
    // Checked in the test body itself, because FAIL and GTEST_SKIP return from the function they
    // stand in; inside a helper they would end the helper and let the test run on.
    if (pillowMissing()) {
        if (testsupport::underCi())
            FAIL() << "Pillow (python3-pil) is not installed, and CI runs every oracle test";
        GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    }
    // 220 rows for 22 symbols and 60 rows for 6, so a symbol is 80x10 on each of the three reels.
    const Img32 band22 = rowPicture(80, 22 * 10);
    const Img32 band6 = rowPicture(80, 6 * 10);
    // The second and third entries share reel number 3. That clash is what brings out the letter
    // in the file names; without it one reel's files would overwrite the other's.
    ExportRig rig({reelRecord(0, 22, &band22), reelRecord(3, 6, &band6), reelRecord(3, 6, &band6)});
    testsupport::TempDir dir;
    rig.choose(exportDir(dir) + QStringLiteral("x.bmp"));
    rig.editor->test(QStringLiteral("menu:SaveImages1"));
    const QStringList files = bmpFiles(exportDir(dir));
    // 34 files, one for each symbol, so no two symbols were given the same name.
    ASSERT_EQ(files.size(), 22 + 6 + 6) << files.join(QLatin1Char(' ')).toStdString();
    // The name is the base, a dash, the reel number and the symbol counted from 1 in two digits.
    // Reel 0's first symbol gives 001 and its last 022; the fifth symbol of reel 3 gives 305, and
    // 305a on the second reel of that number.
    EXPECT_EQ(files.first(), QStringLiteral("x-001.bmp"));
    EXPECT_TRUE(files.contains(QStringLiteral("x-022.bmp")));
    EXPECT_FALSE(files.contains(QStringLiteral("x-023.bmp")));
    EXPECT_TRUE(files.contains(QStringLiteral("x-305.bmp")));
    EXPECT_TRUE(files.contains(QStringLiteral("x-305a.bmp")));
    EXPECT_TRUE(rig.warnings.isEmpty());
    // Pillow reads each file as the symbol the editor cuts out of the band.
    const devtool::Bmp32 symbol = rig.d().extractSymbol(4, rig.reel(2));
    char expected[64];
    // Symbol index 4 of entry 2 is the fifth symbol of the second reel 3, so it belongs to
    // x-305a.bmp. The mask takes off the alpha byte, which pillowRead doesn't print.
    std::snprintf(expected, sizeof expected, "BMP %d %d %06X", symbol.width, symbol.height,
                  symbol.pixel(0, 0) & 0xFFFFFFu);
    EXPECT_EQ(pillowRead(dir.file("x-305a.bmp")), expected);

    // Load Images takes them back into the same slots of a cleared reel.
    std::vector<std::uint32_t> sums;
    for (int i = 0; i < 6; ++i)
        sums.push_back(pixelChecksum(rig.d().extractSymbol(i, rig.reel(2))));
    // The 2 is the entry's place in the list, not its reel number, which is 3.
    rig.editor->test(QStringLiteral("popup:2:Clear1"));
    // Shows that Clear really changed the band. If it had not, the comparison after loading would
    // pass even if nothing was loaded.
    ASSERT_NE(pixelChecksum(rig.d().extractSymbol(4, rig.reel(2))), sums[4]);
    QStringList back;
    for (const QString& f : files)
        if (f.startsWith(QLatin1String("x-3")) && f.contains(QLatin1Char('a')))
            back << exportDir(dir) + f;
    // x-301a.bmp to x-306a.bmp. Looking for an 'a' is enough, as neither "x-3" nor ".bmp" contains
    // one.
    ASSERT_EQ(back.size(), 6);
    rig.editor->test(QStringLiteral("file:") + back.join(QLatin1Char('|')));
    rig.editor->test(QStringLiteral("menu:LoadImages1"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixelChecksum(rig.d().extractSymbol(i, rig.reel(2))), sums[static_cast<std::size_t>(i)])
            << i;
}

TEST(ReelExport, FileNamesOfTheChosenName)
{
    // The name is cut at its last dot, whatever the suffix; a bare name gets ".bmp" first.
    const struct {
        const char* chosen;
        const char* first;
    } cases[] = {{"fruit.bmp", "fruit-101.bmp"},
                 {"a.b.bmp", "a.b-101.bmp"},
                 {"odd.txt", "odd-101.bmp"},
                 {"plain", "plain-101.bmp"}};
    // Two symbols of 10 rows, so each case writes two files; on reel 1 the first of them ends in
    // 101.
    const Img32 band = rowPicture(80, 20);
    for (const auto& c : cases) {
        // A new rig and a new folder for each case, so the count below sees this case's files and
        // no others.
        ExportRig rig({reelRecord(1, 2, &band)});
        testsupport::TempDir dir;
        rig.choose(exportDir(dir) + QLatin1String(c.chosen));
        rig.d().exportSymbols();
        const QStringList files = bmpFiles(exportDir(dir));
        ASSERT_EQ(files.size(), 2) << c.chosen;
        EXPECT_EQ(files.first(), QLatin1String(c.first)) << c.chosen;
    }
}

TEST(ReelExport, SaveBandsGivesEveryReelItsFileAndKeepsBandsAsStored)
{
    // Without Pillow the test is skipped on a developer's machine but fails under CI, where a skip
    // could pass unnoticed.
    if (pillowMissing()) {
        if (testsupport::underCi())
            FAIL() << "Pillow (python3-pil) is not installed, and CI runs every oracle test";
        GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    }
    // Three symbols on each: 80x10 from the first picture and 40x20 from the second. The different
    // shapes show which reel a file was written from.
    const Img32 a = rowPicture(80, 30), b = rowPicture(40, 60);
    ExportRig rig({reelRecord(0, 3, &a), reelRecord(3, 3, &b), reelRecord(3, 3, &a)});
    // The middle reel turned horizontal: its files must be wide again.
    rig.editor->test(QStringLiteral("popup:1:N100Width1"));
    ASSERT_TRUE(rig.reel(1).horizontal);
    // Held upright (turned clockwise); the files are wide, as the layout stores it.
    const devtool::Bmp32 stored = bandAsStored(rig.reel(1));
    // A quarter turn swaps the sides, so the stored width is the held height. The expected sizes
    // come from the band itself, because the menu item may have resized it.
    ASSERT_EQ(stored.width, rig.reel(1).band.height);
    // The space after the height belongs to the compared prefix: without it a height of 40 would
    // also match 400. The pixel colour is left out of the comparison.
    const std::string wide =
        "BMP " + std::to_string(stored.width) + " " + std::to_string(stored.height) + " ";
    testsupport::TempDir dir;
    rig.choose(exportDir(dir) + QStringLiteral("reels.bmp"));
    rig.editor->test(QStringLiteral("menu:SaveBands1"));
    // Unlike the symbol files, a band file keeps the chosen name whole: the reel number, the
    // letter for a repeated number and ".bmp" are put after it, so "reels.bmp" becomes
    // "reels.bmp3a.bmp".
    EXPECT_EQ(bmpFiles(exportDir(dir)),
              QStringList({QStringLiteral("reels.bmp0.bmp"), QStringLiteral("reels.bmp3.bmp"),
                           QStringLiteral("reels.bmp3a.bmp")}));
    // "BMP 80 30 " is ten characters long, hence the 10; the colour after it is not compared.
    EXPECT_EQ(pillowRead(dir.file("reels.bmp0.bmp")).substr(0, 10), "BMP 80 30 ");
    EXPECT_EQ(pillowRead(dir.file("reels.bmp3.bmp")).substr(0, wide.size()), wide);
    EXPECT_EQ(pillowRead(dir.file("reels.bmp3a.bmp")).substr(0, 10), "BMP 80 30 ");

    // Save Band on the horizontal reel: horizontal too, named after its reel, and bandFolder follows.
    testsupport::TempDir other;
    // A name without a suffix: the single save adds ".bmp" but no reel number, which gives
    // one.bmp.
    rig.choose(QString::fromStdString(other.file("one")));
    rig.editor->test(QStringLiteral("popup:1:SaveBand1"));
    EXPECT_EQ(pillowRead(other.file("one.bmp")).substr(0, wide.size()), wide);
    EXPECT_EQ(bandFolder(), QString::fromStdString(other.file("")));
    EXPECT_TRUE(rig.warnings.isEmpty());
}

TEST(ReelExport, AFolderThatCannotBeWrittenWarnsOnceAndLeavesNoFile)
{
    const Img32 band = rowPicture(80, 20);
    testsupport::TempDir dir;
    // A plain file where the folder should be: no user, root included, can write under it.
    std::ofstream(dir.file("blocker")) << "x";
    // Ends in a slash, so the chosen names below become paths under a plain file and opening them
    // has to fail.
    const QString blocked = QString::fromStdString(dir.file("blocker")) + QStringLiteral("/");
    // The four commands that write files: all symbols, all bands, one band and the scratchpad.
    const struct {
        const char* item;
        const char* chosen;
    } cases[] = {{"menu:SaveImages1", "x.bmp"},
                 {"menu:SaveBands1", "band"},
                 {"popup:0:SaveBand1", "band1.bmp"},
                 {"scratchpopup:SaveScratchpad1", "pad.scr"}};
    for (const auto& c : cases) {
        ExportRig rig({reelRecord(1, 2, &band)});
        rig.choose(blocked + QLatin1String(c.chosen));
        rig.editor->test(QLatin1String(c.item));
        // The reel has two symbols, so Save Images has two files that can fail. A single warning
        // shows that it doesn't complain once per file.
        ASSERT_EQ(rig.warnings.size(), 1) << c.item;
        EXPECT_TRUE(rig.warnings.first().contains(blocked)) << c.item;
        // The parent folder is listed as well, so a file written beside the blocker instead of
        // under it would be noticed.
        EXPECT_EQ(QDir(QString::fromStdString(dir.file(""))).entryList(QDir::Files | QDir::NoDotAndDotDot),
                  QStringList(QStringLiteral("blocker")))
            << c.item;
    }
}

namespace {

// A scratchpad record is the slot index in four bytes, lowest first, followed straight by the
// picture; 60 becomes 3C 00 00 00. No length is stored, so a reader must find the end of the
// record from the BMP itself. The index is not checked here, which lets tests write one out of
// range.
std::vector<std::uint8_t> scratchRecord(std::uint32_t index, const std::vector<std::uint8_t>& bmp)
{
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                                     static_cast<std::uint8_t>(index >> 16),
                                     static_cast<std::uint8_t>(index >> 24)};
    out.insert(out.end(), bmp.begin(), bmp.end());
    return out;
}

Img32 flatPicture(int w, int h, std::uint32_t colour)
{
    Img32 p;
    p.setSize(w, h, colour);
    return p;
}

// A 24-bit bottom-up BMP of one colour, its size field honest.
std::vector<std::uint8_t> bmp24(int w, int h, std::uint8_t blue)
{
    // BMP rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12.
    const int stride = (w * 3 + 3) & ~3;
    // 54 bytes of headers and the padded rows: 3x2 gives 54 + 24 = 78, the value a reader needs to
    // find the next record.
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(stride * h);
    std::vector<std::uint8_t> b(size, 0);
    // Writes v in four bytes, lowest first, whatever the byte order of the machine.
    auto put = [&b](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(w));
    // A positive height means that the rows run from the bottom up. The header fields not set here
    // stay zero, which stands for uncompressed pixels.
    put(22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    // Pixels are stored blue, green, red, so only the first byte of each is set, and a blue of
    // 0x40 reads back as 0xFF000040.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[static_cast<std::size_t>(54 + y * stride + x * 3)] = blue;
    return b;
}

// Starts without any reel, as the scratchpad needs none, and has its own folder for the files of a
// test.
struct ScratchRig : ExportRig {
    testsupport::TempDir dir;
    ScratchRig() : ExportRig({}) {}
    QString write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the path is handed out.
        std::ofstream(dir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return QString::fromStdString(dir.file(name));
    }
    // Slot numbers in rising order, so the result can be compared with a sorted list. A slot
    // counts as filled when it holds a picture object, even an empty one.
    std::vector<int> filled()
    {
        std::vector<int> out;
        for (int i = 0; i < 50; ++i)
            if (d().scratchSlots[static_cast<std::size_t>(i)])
                out.push_back(i);
        return out;
    }
    void put(int slot, const Img32& picture)
    {
        devtool::Bmp32 b;
        // Assigned through the base type: size and pixels are copied, while the fields that Bmp32
        // adds keep their defaults.
        static_cast<Img32&>(b) = picture;
        d().scratchSlots[static_cast<std::size_t>(slot)] = std::make_unique<devtool::Bmp32>(b);
    }
};

// An unreadable file gives an empty vector, just as an empty file does, so callers check the size
// before they look at any bytes.
std::vector<std::uint8_t> fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
}

} // namespace

TEST(Scratchpad, SaveWritesOneRecordPerFilledSlotAndLoadTakesThemBack)
{
    ScratchRig rig;
    rig.put(0, flatPicture(3, 2, 0xFF112233u));
    rig.put(7, flatPicture(1, 1, 0xFF445566u));
    const QString path = QString::fromStdString(rig.dir.file("pad"));
    rig.choose(path);
    rig.editor->test(QStringLiteral("scratchpopup:SaveScratchpad1"));
    const std::vector<std::uint8_t> bytes = fileBytes(path + QStringLiteral(".scr"));
    // Index, headers and six pixels of four bytes: 4 + 54 + 24 = 82. The 1x1 picture's record
    // takes 62, so the file has 144 bytes, and the empty slots between 0 and 7 leave no trace in
    // it.
    const std::size_t first = 4 + 54 + 3 * 2 * 4;
    ASSERT_EQ(bytes.size(), first + 4 + 54 + 4);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 'B', 'M'}));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + first, bytes.begin() + first + 6),
              (std::vector<std::uint8_t>{7, 0, 0, 0, 'B', 'M'}));

    rig.editor->test(QStringLiteral("scratchpopup:Clear3"));
    ASSERT_TRUE(rig.filled().empty());
    rig.choose(path + QStringLiteral(".scr"));
    rig.editor->test(QStringLiteral("scratchpopup:LoadScratcthpad1"));
    EXPECT_EQ(rig.filled(), (std::vector<int>{0, 7}));
    EXPECT_EQ(rig.d().scratchSlots[7]->pixel(0, 0), 0xFF445566u);
    // The thumbnail of slot 7 (column 1, row 3) is the picture stretched over its cell.
    EXPECT_EQ(rig.d().scratchStrip.pixel(80 + 40, 56 * 3 + 20), 0xFF445566u);
    // Column 0 of row 1 is slot 2, which the file doesn't mention, so its cell stays white.
    EXPECT_EQ(rig.d().scratchStrip.pixel(40, 56 + 20), 0xFFFFFFFFu);
    EXPECT_EQ(scratchFolder(), QString::fromStdString(rig.dir.file("")));
    EXPECT_TRUE(rig.warnings.isEmpty());

    // An empty scratchpad saves an empty file.
    rig.editor->test(QStringLiteral("scratchpopup:Clear3"));
    rig.choose(QString::fromStdString(rig.dir.file("empty.scr")));
    rig.editor->test(QStringLiteral("scratchpopup:SaveScratchpad1"));
    // Existence is checked apart from the size, because QFileInfo gives a size of 0 for a missing
    // file too.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(rig.dir.file("empty.scr"))).exists());
    EXPECT_EQ(QFileInfo(QString::fromStdString(rig.dir.file("empty.scr"))).size(), 0);
}

TEST(Scratchpad, ReadingRecords)
{
    const auto pic = [](std::uint32_t c) { return encodeBmp(flatPicture(2, 2, c)); };
    std::vector<std::uint8_t> wrongSize = pic(0xFF0000FFu);
    // The record really has 4 + 70 bytes, so the next one starts at 74. Going by the false 0x99
    // (153) would lead to 157, past the end of the 148-byte file, and slot 9 would be lost.
    wrongSize[2] = 0x99; // the size field lies; a 32-bit picture is measured by its pixels
    const auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    std::vector<std::uint8_t> cut =
        join({scratchRecord(1, pic(0xFF010101u)), scratchRecord(2, pic(0xFF020202u))});
    // Takes 5 of the last picture's 16 pixel bytes, so record 2 is incomplete while record 1 is
    // whole and must still load.
    cut.resize(cut.size() - 5);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // The slots filled after loading. Index 60 lies past the 50 slots, so its record is
        // dropped, but its picture must be stepped over to reach record 3. With slot 5 given
        // twice, the later record wins.
        std::vector<int> slots;
        std::uint32_t slotColour; // the first listed slot's first pixel
    } cases[] = {
        {"index 60 then 3",
         join({scratchRecord(60, pic(0xFF606060u)), scratchRecord(3, pic(0xFF030303u))}),
         {3},
         0xFF030303u},
        {"slot 5 twice",
         join({scratchRecord(5, pic(0xFF050505u)), scratchRecord(5, pic(0xFF555555u))}),
         {5},
         0xFF555555u},
        {"32-bit, wrong size field",
         join({scratchRecord(4, wrongSize), scratchRecord(9, pic(0xFF090909u))}),
         {4, 9},
         0xFF0000FFu},
        {"24-bit by its field",
         join({scratchRecord(6, bmp24(3, 2, 0x40)), scratchRecord(8, pic(0xFF080808u))}),
         {6, 8},
         0xFF000040u},
        {"cut off", cut, {1}, 0xFF010101u},
    };
    for (const auto& c : cases) {
        ScratchRig rig;
        // Slot 20 is in none of the files. Its absence afterwards shows that a load replaces the
        // whole scratchpad instead of adding to it.
        rig.put(20, flatPicture(1, 1, 0xFFABCDEFu));
        EXPECT_TRUE(rig.d().loadScratchpad(rig.write("case.scr", c.bytes))) << c.name;
        EXPECT_EQ(rig.filled(), c.slots) << c.name;
        ASSERT_FALSE(c.slots.empty());
        const auto& first = rig.d().scratchSlots[static_cast<std::size_t>(c.slots.front())];
        ASSERT_TRUE(first && !first->isEmpty()) << c.name;
        EXPECT_EQ(first->pixel(0, 0), c.slotColour) << c.name;
        EXPECT_TRUE(rig.warnings.isEmpty()) << c.name;
    }
}

TEST(Scratchpad, AFileWithNoRecordIsRefusedAndTheSlotsKept)
{
    // The first is too short for an index, the second has no "BM" after its first four bytes, and
    // the third has both but ends inside the header.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"three bytes", {1, 2, 3}},
                 {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}},
                 {"index and no picture", {1, 0, 0, 0, 'B', 'M', 0, 0}}};
    for (const auto& c : cases) {
        ScratchRig rig;
        rig.put(20, flatPicture(1, 1, 0xFFABCDEFu));
        const QString path = rig.write("bad.scr", c.bytes);
        EXPECT_FALSE(rig.d().loadScratchpad(path)) << c.name;
        // The old picture survives, so the slots may not be emptied until a usable record has been
        // found.
        EXPECT_EQ(rig.filled(), std::vector<int>{20}) << c.name;
        ASSERT_EQ(rig.warnings.size(), 1) << c.name;
        EXPECT_EQ(rig.warnings.first(), path + QStringLiteral(" is not a scratchpad")) << c.name;
    }
    // A missing file is said so too, and an empty one changes nothing without a word.
    ScratchRig rig;
    rig.put(20, flatPicture(1, 1, 0xFFABCDEFu));
    EXPECT_FALSE(rig.d().loadScratchpad(QString::fromStdString(rig.dir.file("none.scr"))));
    EXPECT_FALSE(rig.d().loadScratchpad(rig.write("empty.scr", {})));
    EXPECT_EQ(rig.filled(), std::vector<int>{20});
    // Of the two refusals above, one warned and one was silent; both returned false.
    EXPECT_EQ(rig.warnings.size(), 1);
}

TEST(Scratchpad, TheFolderFallsBackFromItsSettingToTheLibraryToTheProgram)
{
    testsupport::TempDir own, library;
    const QString program = withTrailingSeparator(QString::fromLocal8Bit(vorn::programDirectory().c_str()));
    // Named but not created, so the setting points at a folder that doesn't exist.
    const std::string gone = own.file("gone");
    // The rows go down the fallbacks: a usable own folder wins; one that is missing or unset gives
    // way to BrowseDir; if that fails as well, the program's folder is used.
    const struct {
        std::string scratchDir, browseDir;
        QString expected;
    } cases[] = {
        {own.file(""), library.file(""), QString::fromStdString(own.file(""))},
        {gone, library.file(""), QString::fromStdString(library.file(""))},
        {"", library.file(""), QString::fromStdString(library.file(""))},
        {gone, "", program},
        {"", library.file("missing"), program},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(vorn::settingsSet("ScratchPadDir", c.scratchDir));
        ASSERT_TRUE(vorn::settingsSet("BrowseDir", c.browseDir));
        // The settings change from row to row within one process, so the folder has to be worked
        // out on each call and not remembered.
        EXPECT_EQ(initialScratchFolder(), c.expected) << c.scratchDir << " / " << c.browseDir;
        EXPECT_TRUE(initialScratchFolder().endsWith(QLatin1Char('/')));
    }
    // Settings outlast the test, so both are emptied to keep later tests from starting in this
    // one's folders.
    vorn::settingsSet("ScratchPadDir", "");
    vorn::settingsSet("BrowseDir", "");
}

// The folder the band dialogs open in is the export dialogs' first folder, with its separator, so
// a file name appended to it lands inside; run in a child process, where it is not yet chosen.
TEST(ReelExport, TheBandFolderStartsAtTheBrowseFolder)
{
    testsupport::TempDir library;
    const struct {
        std::string browseDir;
        QString expected;
    } cases[] = {
        {library.file(""), QDir::toNativeSeparators(QString::fromStdString(library.file("")))},
        {library.file("missing"),
         withTrailingSeparator(QString::fromLocal8Bit(vorn::programDirectory().c_str()))},
    };
    // The threadsafe style runs the test binary again for the child instead of continuing from a
    // plain fork, so a folder chosen by an earlier test isn't inherited. The child goes through
    // this test from the top with a TempDir of its own, which is why the comparison is made inside
    // it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.browseDir);
        ASSERT_TRUE(vorn::settingsSet("BrowseDir", c.browseDir));
        // The verdict travels in the exit code, 0 when both comparisons hold. The printed folder
        // appears in the failure message and also satisfies the pattern expected on stderr.
        EXPECT_EXIT(
            {
                const QString first = bandFolder();
                std::fprintf(stderr, "band folder %s\n", qPrintable(first));
                std::exit(first == c.expected && first == defaultBrowseFolder() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "band folder");
    }
    vorn::settingsSet("BrowseDir", "");
}
