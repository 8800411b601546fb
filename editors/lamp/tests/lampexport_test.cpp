// The lamp export window over a record list of the tests' own and a temporary export folder:
// the names, counts and contents of the files it writes, the files and sheets it reads back into
// the lamps, the lamps it creates, and the buttons its radio groups enable.
#include "exportrig.h"

#include "editors/lamp/lampfilename.h"

#include <QFile>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace exporttest;

namespace {

// The items of the two radio groups do not line up: All is 8 on export but 7 on import, while 7 on
// export means Overlapping. Item 0 leaves the buttons disabled.
constexpr int kExportOff = 2, kExportOn1 = 3, kExportOn2 = 4, kExportOverlapping = 7, kExportAll = 8,
              kExportAllBg = 9;
constexpr int kImportOn1 = 3, kImportAll = 7, kImportAllBg = 8;

// The lamp of the examples: at (120, 45), lamp number 17.
LampSpec lamp17(std::vector<std::pair<int, QImage>> pictures, std::vector<int> slots = {17})
{
    // The fields are x, y, width, height, lamp number, slots and pictures. Each picture pairs its
    // number with an image: 1 is Off, 2 to 5 are On1 to On4. Without a slots argument only the
    // first slot is set, to 17.
    return {120, 45, 4, 3, 17, std::move(slots), std::move(pictures)};
}

void exportAs(ExportRig& r, int type)
{
    r.choose("ExportType", type);
    r.click("ExportImage1");
}

} // namespace

// A file name is x, y, lamp number, state and a sequence number joined by underscores. The
// sequence starts at 1 and moves to the next number when the name is taken, unless overwrite is
// on, which goes back to 1.
TEST(LampExport, PictureFilesAreNamedByPlaceNumberStateAndSequence)
{
    ExportRig r;
    r.records.push_back(lampRecord(lamp17({{2, solidPicture(4, 3, 0xFF102030u)}})));
    r.open();
    struct Step {
        const char* name;
        bool overwrite;
        QStringList files;
    };
    // The steps share one folder, so their order matters: the second finds the first step's file,
    // and the third finds two and must replace number 1 without touching number 2.
    const Step steps[] = {
        {"first export", false, {"120_45_17_On1_1.bmp"}},
        {"the name taken: the next sequence number", false, {"120_45_17_On1_1.bmp", "120_45_17_On1_2.bmp"}},
        {"overwrite: the first name again", true, {"120_45_17_On1_1.bmp", "120_45_17_On1_2.bmp"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Each export writes the lamp's current picture, so the replaced file is told apart.
        r.records[0] = lampRecord(lamp17({{2, solidPicture(4, 3, s.overwrite ? 0xFF00FF00u : 0xFF102030u)}}));
        r.check("OverWrite", s.overwrite);
        exportAs(r, kExportOn1);
        EXPECT_EQ(r.files(), s.files);
        EXPECT_EQ(r.answers.last(),
                  QStringLiteral("1 image(s) exported to %1").arg(QDir::toNativeSeparators(r.folder)));
    }
    devtool::Bmp32 first;
    ASSERT_TRUE(LampExport::loadBmpFile(r.path("120_45_17_On1_1.bmp"), first));
    EXPECT_EQ(first.pixel(0, 0), 0xFF00FF00u) << "overwrite replaced the first file";
    ASSERT_TRUE(LampExport::loadBmpFile(r.path("120_45_17_On1_2.bmp"), first));
    EXPECT_EQ(first.pixel(0, 0), 0xFF102030u);
}

// The number in the name comes from the state's slot: Off and On1 use slot 1, On2 slot 2, On3 slot
// 3 and On4 slot 4. Slots 17 and 18 therefore put On2 under 18. A state is passed over when either
// its slot or its picture is missing.
TEST(LampExport, EachStateGoesByItsLampSlot)
{
    const QImage p = solidPicture(4, 3, 0xFF405060u);
    struct Case {
        const char* name;
        int type;
        std::vector<int> slots;
        std::vector<std::pair<int, QImage>> pictures;
        QStringList files;
    };
    const Case cases[] = {
        {"Off uses On1's number", kExportOff, {17, 18}, {{1, p}}, {"120_45_17_Off_1.bmp"}},
        {"On2 the second slot", kExportOn2, {17, 18}, {{3, p}}, {"120_45_18_On2_1.bmp"}},
        {"an unset slot is skipped", kExportOn2, {17}, {{3, p}}, {}},
        {"a missing picture is skipped", kExportOn1, {17}, {{1, p}}, {}},
        {"All writes every state",
         kExportAll,
         {17, 18, 19, 20},
         {{1, p}, {2, p}, {3, p}, {4, p}, {5, p}},
         {"120_45_17_Off_1.bmp", "120_45_17_On1_1.bmp", "120_45_18_On2_1.bmp", "120_45_19_On3_1.bmp",
          "120_45_20_On4_1.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRig r;
        r.records.push_back(lampRecord(lamp17(c.pictures, c.slots)));
        r.open();
        exportAs(r, c.type);
        EXPECT_EQ(r.files(), c.files);
        EXPECT_EQ(r.answers.messages.size(), c.files.isEmpty() ? 0u : 1u)
            << "no message when nothing was written";
    }
}

// The background and the sheets have fixed names without a sequence number, so a second export
// must replace them even with overwrite left alone.
TEST(LampExport, BackgroundAndSheetsAreAlwaysReplaced)
{
    ExportRig r;
    r.records.push_back(backgroundRecord(200, 100));
    r.records.push_back(lampRecord(lamp17({{2, solidPicture(4, 3, 0xFF0000FFu)}})));
    r.background = solidPicture(200, 100, 0xFF112233u);
    r.open();
    for (QRgb colour : {0xFF112233u, 0xFF445566u}) {
        SCOPED_TRACE(colour);
        r.background = solidPicture(200, 100, colour);
        r.choose("ExportType", kExportAllBg);
        r.click("ExportSheet1");
        EXPECT_EQ(r.files(), (QStringList{"background.bmp", "sheet_On1.bmp"}))
            << "only the state with a picture gets a sheet";
        EXPECT_EQ(r.answers.last(), QStringLiteral("2 sheet(s) exported to %1").arg(r.folder));
        devtool::Bmp32 bg, sheet;
        ASSERT_TRUE(LampExport::loadBmpFile(r.path("background.bmp"), bg));
        EXPECT_EQ(bg.pixel(10, 10), colour);
        ASSERT_TRUE(LampExport::loadBmpFile(r.path("sheet_On1.bmp"), sheet));
        EXPECT_EQ(sheet.width, 200);
        EXPECT_EQ(sheet.height, 100);
    }
    // The same choice drives the other button. The two images are the lamp's On1 picture and the
    // background, which is counted along with the lamp pictures.
    r.click("ExportImage1");
    EXPECT_TRUE(r.exists("120_45_17_On1_1.bmp"));
    EXPECT_EQ(r.answers.last(), QStringLiteral("2 image(s) exported to %1").arg(r.folder));
}

TEST(LampExport, BackgroundWithoutAPictureWritesAndShowsNothing)
{
    ExportRig r;
    r.records.push_back(backgroundRecord(200, 100));
    r.records.push_back(lampRecord(lamp17({{2, solidPicture(4, 3, 0xFF0000FFu)}})));
    r.open();
    // Item 1 exports the background alone. The lamp does have a picture, so an empty folder also
    // shows that lamps are left out.
    r.choose("ExportType", 1);
    r.click("ExportImage1");
    r.click("ExportSheet1");
    EXPECT_TRUE(r.files().isEmpty());
    EXPECT_TRUE(r.answers.messages.empty());
}

// The sheet takes its size from the background record, here one without a picture, and starts
// white. Lamps are copied in record order, each leaving out the pixels of its own key colour, so a
// later lamp covers an earlier one.
TEST(LampExport, SheetsShowEachLampAtItsPlaceWithoutItsKeyColour)
{
    ExportRig r;
    r.records.push_back(backgroundRecord(20, 10));
    // The key is read from the bottom-left pixel, (0, 2) in a picture 3 rows high. The second
    // pixel of that colour, at (3, 0), lands on sheet (5, 1) and has to stay white too.
    QImage a = solidPicture(4, 3, 0xFFFF0000u);
    a.setPixel(0, 2, 0xFF00FF00u); // the key colour: see-through on the sheet
    a.setPixel(3, 0, 0xFF00FF00u);
    QImage b = solidPicture(4, 3, 0x800000FFu); // half alpha still copies opaque
    b.setPixel(0, 2, 0xFF00FF00u);
    // The first lamp covers columns 2 to 5 and rows 1 to 3, the second columns 4 to 7 and rows 2
    // to 4. They share columns 4 and 5 in rows 2 and 3, so (4, 2) tells which was drawn last.
    r.records.push_back(lampRecord({2, 1, 4, 3, 1, {1}, {{2, a}}}));
    r.records.push_back(lampRecord({4, 2, 4, 3, 2, {2}, {{2, b}}}));
    r.open();
    r.choose("ExportType", kExportOn1);
    r.click("ExportSheet1");
    devtool::Bmp32 sheet;
    ASSERT_TRUE(LampExport::loadBmpFile(r.path("sheet_On1.bmp"), sheet));
    struct Px {
        int x, y;
        std::uint32_t argb;
    };
    const Px expected[] = {
        {0, 0, 0xFFFFFFFFu},                      // outside every lamp
        {2, 1, 0xFFFF0000u},                      // the first lamp
        {5, 1, 0xFFFFFFFFu},                      // its key colour leaves the sheet white
        {2, 3, 0xFFFFFFFFu},                      // the key colour in the corner
        {4, 2, 0xFF0000FFu},                      // the later lamp covers the earlier, opaque
        {7, 4, 0xFF0000FFu}, {4, 4, 0xFFFFFFFFu}, // its key colour, over no other lamp
        {8, 4, 0xFFFFFFFFu},
    };
    for (const Px& p : expected)
        EXPECT_EQ(sheet.pixel(p.x, p.y), p.argb) << p.x << "," << p.y;
}

TEST(LampExport, OverlappingExportsOnlyIntersectingLampsAndHasNoSheet)
{
    ExportRig r;
    r.records.push_back(backgroundRecord(200, 100));
    const QImage p = solidPicture(4, 4, 0xFF808080u);
    const std::vector<std::pair<int, QImage>> all = {{1, p}, {2, p}, {3, p}, {4, p}, {5, p}};
    // The first two boxes share columns and rows 12 and 13. The third begins at column 16, right
    // after the second ends at 15: a common border without a common pixel is no overlap.
    r.records.push_back(lampRecord({10, 10, 4, 4, 1, {1, 2, 3, 4}, all}));    // overlaps the next
    r.records.push_back(lampRecord({12, 12, 4, 4, 5, {5, 6, 7, 8}, all}));    // overlaps the first
    r.records.push_back(lampRecord({16, 12, 4, 4, 9, {9, 10, 11, 12}, all})); // only touches it
    r.open();
    // The argument is a record index, and the background is record 0, so 1 is the first lamp and 3
    // the one that only touches.
    EXPECT_TRUE(r.window->overlapsOtherLamp(1));
    EXPECT_FALSE(r.window->overlapsOtherLamp(3));
    r.choose("ExportType", kExportOverlapping);
    EXPECT_TRUE(r.enabled("ExportImage1"));
    EXPECT_FALSE(r.enabled("ExportSheet1"));
    r.click("ExportImage1");
    const QStringList files = r.files();
    EXPECT_EQ(files.size(), 10);
    for (const QString& f : files)
        EXPECT_TRUE(f.startsWith(QLatin1String("10_10_")) || f.startsWith(QLatin1String("12_12_")))
            << f.toStdString();
    r.window->exportSheets();
    EXPECT_EQ(r.files(), files) << "no sheet for Overlapping";
}

TEST(LampExport, NoSheetUnlessTheBackgroundComesFirst)
{
    ExportRig r;
    r.records.push_back(lampRecord(lamp17({{2, solidPicture(4, 3, 0xFF0000FFu)}})));
    r.records.push_back(backgroundRecord(200, 100));
    r.background = solidPicture(200, 100, 0xFF112233u);
    r.open();
    int w = 0, h = 0;
    // The background counts only as record 0. With a lamp there backgroundSize returns false, and
    // without a size neither the lamp sheets nor the background file is written, even though a
    // background picture exists.
    EXPECT_FALSE(r.window->backgroundSize(w, h));
    r.choose("ExportType", kExportAllBg);
    r.click("ExportSheet1");
    EXPECT_TRUE(r.files().isEmpty());
    EXPECT_TRUE(r.answers.messages.empty());
}

TEST(LampExport, ABackgroundOfNoPixelsOrTooManyMakesNoSheetAndSaysSo)
{
    for (const QSize size : {QSize(0, 100), QSize(40000, 10)}) {
        SCOPED_TRACE(size.width());
        ExportRig r;
        r.records.push_back(backgroundRecord(size.width(), size.height()));
        r.records.push_back(lampRecord(lamp17({{2, solidPicture(4, 3, 0xFF0000FFu)}})));
        r.open();
        r.choose("ExportType", kExportOn1);
        r.click("ExportSheet1");
        EXPECT_TRUE(r.files().isEmpty());
        // Unlike a missing background, an unusable size is told to the user with its width and
        // height, so the lack of a file is explained.
        EXPECT_EQ(r.answers.last(),
                  QStringLiteral("The background is %1 x %2: no sheet of that size can be made")
                      .arg(size.width())
                      .arg(size.height()));
    }
}

TEST(LampExport, WrittenFilesDecodeToTheLampPicturesWithTheirAlpha)
{
    const std::string python = "/usr/bin/python3";
    // A missing Pillow fails the test rather than skipping it; the command returns 0 only when the
    // import succeeded.
    ASSERT_EQ(std::system((python + " -c 'import PIL' >/dev/null 2>&1").c_str()), 0)
        << "Pillow (python3-pil) is needed to read the written files";
    ExportRig r;
    const QImage picture = patternPicture(5, 3, 0x5A);
    r.records.push_back(lampRecord(lamp17({{2, picture}})));
    r.open();
    exportAs(r, kExportOn1);
    const QString file = r.path("120_45_17_On1_1.bmp");
    ASSERT_TRUE(QFileInfo::exists(file));

    // Ours: the 32-bit reader of the renderers.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const Img32 decoded = Img32::fromBmp(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size()));
    ASSERT_EQ(decoded.width, 5);
    ASSERT_EQ(decoded.height, 3);
    EXPECT_EQ(std::vector<QRgb>(decoded.pixels.begin(), decoded.pixels.end()), argbOf(picture));

    // Pillow's: colours and row order from its decoder, alpha from the pixel bytes it points to.
    const std::string script = r.dir.file("read.py");
    const std::string out = r.dir.file("pillow.txt");
    // The stream is a temporary that closes at the end of this long statement, so the script is
    // complete on disk before the command below runs it. The script reads alpha straight from the
    // file because convert('RGB') drops it: byte 3 of each four-byte pixel, counted from the pixel
    // offset stored at header byte 10.
    std::ofstream(script) << "import struct\n"
                             "from PIL import Image\n"
                             "path = '"
                          << file.toStdString()
                          << "'\n"
                             "im = Image.open(path)\n"
                             "data = open(path, 'rb').read()\n"
                             "offset, = struct.unpack_from('<I', data, 10)\n"
                             "height, = struct.unpack_from('<i', data, 22)\n"
                             "bits, = struct.unpack_from('<H', data, 28)\n"
                             "w, h = im.size\n"
                             "rgb = im.convert('RGB')\n"
                             "print(im.format, w, h, bits, 'top-down' if height < 0 else 'bottom-up')\n"
                             "for y in range(h):\n"
                             "    for x in range(w):\n"
                             "        r, g, b = rgb.getpixel((x, y))\n"
                             "        a = data[offset + 4 * (y * w + x) + 3]\n"
                             "        print('%08x' % (a << 24 | r << 16 | g << 8 | b))\n";
    ASSERT_EQ(std::system((python + " '" + script + "' > '" + out + "'").c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    // The script's alpha formula depends on this line: it takes the first stored row as the top
    // one, which holds for a negative height, and four bytes per pixel, which needs 32 bits.
    EXPECT_EQ(line, "BMP 5 3 32 top-down");
    std::vector<QRgb> seen;
    while (std::getline(in, line))
        seen.push_back(static_cast<QRgb>(std::stoul(line, nullptr, 16)));
    EXPECT_EQ(seen, argbOf(picture));
}

TEST(LampExport, AFolderThatCannotBeWrittenCountsNothingAndNamesTheFirstFailure)
{
    ExportRig r;
    // Off and On1 both have a picture, so an All export attempts two files and counts two
    // failures. The message names the Off file, since that one is tried first.
    r.records.push_back(
        lampRecord(lamp17({{1, solidPicture(4, 3, 0xFF0000FFu)}, {2, solidPicture(4, 3, 0xFF00FF00u)}})));
    // A folder below a plain file: nothing can be made in it, whoever runs the test.
    const QString blocked = r.folder + QStringLiteral("/file");
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    r.open();
    r.setPath(blocked + QStringLiteral("/out"));
    r.choose("ExportType", kExportAll);
    r.click("ExportImage1");
    const QString shown = QDir::toNativeSeparators(blocked + QStringLiteral("/out"));
    EXPECT_EQ(r.answers.last(), QStringLiteral("0 image(s) exported to %1\n2 could not be written, first %2")
                                    .arg(shown, shown + QStringLiteral("/120_45_17_Off_1.bmp")));
    EXPECT_EQ(r.files(), QStringList{"file"});
}

TEST(LampExport, FileNamesReadAsTheyAreWritten)
{
    struct Case {
        const char* name;
        bool read;
        int x, y, lamp;
        const char* state;
    };
    // Position and lamp number accept a sign and leading spaces and must fit 32 bits, and the
    // state must not be empty. What follows the state may be missing or not a number, as in
    // 1_2_3_On2 and On4_x, but a number too large rejects the whole name.
    const Case cases[] = {
        {"120_45_17_On1_1.bmp", true, 120, 45, 17, "On1"},
        {"-3_+7_-1_Off_2.bmp", true, -3, 7, -1, "Off"},
        {"1_2_3_On2", true, 1, 2, 3, "On2"},         // four fields are enough
        {" 1_ 2_3_On4_x.bmp", true, 1, 2, 3, "On4"}, // spaces before a number, no sequence
        {"-2147483648_0_0_On1_1.bmp", true, INT32_MIN, 0, 0, "On1"},
        {"2147483648_0_0_On1_1.bmp", false, 0, 0, 0, ""}, // past 32 bits
        {"1_2_99999999999999999999_On1_1.bmp", false, 0, 0, 0, ""},
        {"1_2_3_On1_99999999999.bmp", false, 0, 0, 0, ""}, // an overflowing sequence too
        {"1_2_3__1.bmp", false, 0, 0, 0, ""},              // no state
        {"1_2_On1_1.bmp", false, 0, 0, 0, ""},
        {"background.bmp", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = lampfile::parseName(c.name);
        ASSERT_EQ(n.has_value(), c.read);
        if (!n)
            continue;
        EXPECT_EQ(n->x, c.x);
        EXPECT_EQ(n->y, c.y);
        EXPECT_EQ(n->lamp, c.lamp);
        EXPECT_EQ(n->state, c.state);
    }
    EXPECT_EQ(lampfile::parseName("1_2_3_" + std::string(300, 'a'))->state.size(), 255u);
    // On3 gives 3, one below its picture number 4. Letter case counts, so on1 is unknown and gives
    // -1.
    EXPECT_EQ(lampfile::stateIndex("On3"), 3);
    EXPECT_EQ(lampfile::stateIndex("on1"), -1);
}

TEST(LampExport, ExportedPicturesReadBackToTheirLampsAndStates)
{
    ExportRig r;
    std::vector<std::pair<int, QImage>> pictures;
    // Pictures 2 to 5 are On1 to On4, each drawn from its own slot number, so that one put back
    // into the wrong slot shows. Off is left out.
    for (int slot = 2; slot <= 5; ++slot)
        pictures.emplace_back(slot, patternPicture(4, 3, static_cast<std::uint32_t>(slot)));
    r.records.push_back(lampRecord(lamp17(pictures, {17, 18, 19, 20})));
    r.open();
    exportAs(r, kExportAll);
    ASSERT_EQ(r.files().size(), 4);
    // The lamp loses its pictures; the import brings them back to the same slots.
    r.records[0] = lampRecord(lamp17({}, {17, 18, 19, 20}));
    r.check("ImportAll", true);
    r.choose("ImportType", kImportAll);
    r.click("ImportImage1");
    EXPECT_EQ(r.answers.last(), QStringLiteral("4 image(s) imported, 0 lamp(s) created"));
    ASSERT_EQ(r.records.size(), 1u);
    for (const auto& [slot, p] : pictures) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(argbOf(r.picture(0, slot)), argbOf(p));
    }
    // Four pictures came in, but the lamp counts as edited once and the change is announced once.
    // Nothing was created, so the selection is not cleared.
    EXPECT_EQ(r.edited, 1);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.clearedChanges, 0);
}

// The file carries number 17. It is taken when 17 is the lamp's own number, or when a slot is free
// to receive it: slots {5} become {5, 17} and the count in tag 28 goes from 1 to 2. With four
// slots in use the file is ignored, and no lamp is made beside the old one.
TEST(LampExport, AnOffPictureReturnsByTheLampNumberOrBecomesAFurtherSlot)
{
    struct Case {
        const char* name;
        int number;             // base tag 5
        std::vector<int> slots; // assigned slots
        bool taken;
        std::vector<int> slotsAfter;
        int assignedAfter;
    };
    const Case cases[] = {
        {"the lamp's own number", 17, {17}, true, {17}, 1},
        {"another number: 17 becomes the next slot", 5, {5}, true, {5, 17}, 2},
        {"four slots of other numbers: ignored", 5, {5, 6, 7, 8}, false, {5, 6, 7, 8}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRig r;
        r.records.push_back(lampRecord({120, 45, 4, 3, c.number, c.slots, {}}));
        r.open();
        ASSERT_TRUE(solidPicture(4, 3, 0xFF123456u).save(r.path("120_45_17_Off_1.bmp")));
        r.choose("ImportType", kImportAll);
        r.click("ImportImage1");
        ASSERT_EQ(r.records.size(), 1u) << "no lamp is created for a lamp already at that place";
        const tamb::RecTags t = r.tags(0);
        EXPECT_EQ(t.lampSlots(static_cast<int>(c.slotsAfter.size())), c.slotsAfter);
        EXPECT_EQ(tamb::tagInt(t.base, 28, 0), c.assignedAfter);
        EXPECT_EQ(r.picture(0, 1).isNull(), !c.taken);
        EXPECT_EQ(r.answers.messages.size(), c.taken ? 1u : 0u);
    }
}

TEST(LampExport, ImportTakesOnlyTheChosenStatesAndNeverTheBackgroundAsALamp)
{
    struct Case {
        const char* name;
        int type;
        bool on2Taken;
        bool backgroundTaken;
    };
    const Case cases[] = {
        {"On1 leaves an On2 file", kImportOn1, false, false},
        {"All takes it into slot 3", kImportAll, true, false},
        {"All + BG takes the background too", kImportAllBg, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRig r;
        r.records.push_back(lampRecord(lamp17({}, {17, 18})));
        r.open();
        // On2 belongs in picture 3. The trailing 3 is only the sequence number and does not pick
        // the slot.
        ASSERT_TRUE(solidPicture(4, 3, 0xFF00AA00u).save(r.path("120_45_17_On2_3.bmp")));
        ASSERT_TRUE(solidPicture(30, 20, 0xFF0000AAu).save(r.path("background.bmp")));
        r.choose("ImportType", c.type);
        r.click("ImportImage1");
        ASSERT_EQ(r.records.size(), 1u) << "background.bmp never makes a lamp";
        EXPECT_EQ(r.picture(0, 3).isNull(), !c.on2Taken);
        if (c.on2Taken)
            EXPECT_EQ(r.picture(0, 3).pixel(0, 0), 0xFF00AA00u);
        EXPECT_EQ(r.backgroundsSet.size(), c.backgroundTaken ? 1u : 0u);
        if (c.backgroundTaken)
            EXPECT_EQ(r.background.size(), QSize(30, 20));
    }
}

TEST(LampExport, CreateMissingAppendsAPictureLamp)
{
    ExportRig r;
    r.group = 2;
    r.open();
    QImage p = solidPicture(6, 5, 0xFFAA0000u);
    p.setPixel(0, 4, 0xFF000000u);
    ASSERT_TRUE(p.save(r.path("30_40_9_On1_1.bmp")));
    // This lamp's box overlaps the first one's, but its x differs by one, and a file belongs to a
    // lamp only at exactly the same place. So two lamps are made.
    ASSERT_TRUE(solidPicture(6, 5, 0xFF00AA00u).save(r.path("31_40_10_On1_1.bmp")));
    struct Case {
        const char* name;
        bool create;
        std::size_t records;
    };
    // Both rounds read the same two files. The first must leave the list empty, or the second
    // would find lamps at those places and import into them instead.
    const Case cases[] = {{"off: nothing made", false, 0}, {"on: one lamp per place", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.check("CreateMissing", c.create);
        r.choose("ImportType", kImportOn1);
        r.click("ImportImage1");
        EXPECT_EQ(r.records.size(), c.records);
    }
    EXPECT_EQ(r.answers.last(), QStringLiteral("0 image(s) imported, 2 lamp(s) created"));
    EXPECT_EQ(r.clearedChanges, 1) << "new lamps empty the selection";
    const tamb::RecTags t = r.tags(0);
    EXPECT_EQ(t.type, 4);
    // Position and lamp number come from the file name, width 6 and height 5 from the picture
    // itself.
    EXPECT_EQ(tamb::tagInt(t.base, 1, -1), 30);
    EXPECT_EQ(tamb::tagInt(t.base, 2, -1), 40);
    EXPECT_EQ(tamb::tagInt(t.base, 4, -1), 6);
    EXPECT_EQ(tamb::tagInt(t.base, 3, -1), 5);
    EXPECT_EQ(tamb::tagInt(t.base, 5, -1), 9);
    EXPECT_EQ(tamb::tagInt(t.base, 61, -1), 2);
    EXPECT_EQ(tamb::tagInt(t.base, 28, -1), 1);
    EXPECT_EQ(t.lampSlots(2), (std::vector<int>{9, -2}));
    EXPECT_EQ(tamb::tagInt(t.typeTags, 7, -1), 1);
    EXPECT_EQ(tamb::tagInt(t.typeTags, 8, -1), 0);
    EXPECT_EQ(tamb::tagInt(t.typeTags, 9, -1), 1);
    const QImage stored = r.picture(0, 2);
    ASSERT_EQ(stored.size(), QSize(6, 5));
    EXPECT_EQ(stored.pixel(1, 1), 0xFFAA0000u);
}

TEST(LampExport, NamesThatDoNotReadAreIgnored)
{
    ExportRig r;
    r.open();
    // Each name breaks one rule: a number past 32 bits, a lower-case state, a state beyond On4, a
    // missing field and a wrong extension. The format is passed by name because Qt cannot derive
    // BMP from a .txt suffix.
    for (const char* name : {"1_2_99999999999_On1_1.bmp", "1_2_3_on1_1.bmp", "1_2_3_On5_1.bmp", "1_2_On1.bmp",
                             "1_2_3_On1_1.txt"})
        ASSERT_TRUE(solidPicture(2, 2, 0xFF0000FFu).save(r.path(QLatin1String(name)), "BMP")) << name;
    {
        // Here the name reads well but the content does not decode: the file starts with the BM
        // signature and has no valid header. A lamp may be made only once its picture has loaded.
        QFile broken(r.path("4_5_6_On1_1.bmp"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("BM not a picture");
    }
    r.choose("ImportType", kImportAll);
    r.click("ImportImage1");
    EXPECT_TRUE(r.records.empty());
    EXPECT_TRUE(r.answers.messages.empty());
    // The change is announced even for an import that took nothing.
    EXPECT_EQ(r.changed, 1);
}

TEST(LampExport, ImportAllWalksSubfoldersButNotALinkLoop)
{
    ExportRig r;
    r.open();
    // A folder name beyond ASCII: names are UTF-8.
    const QString inner = QStringLiteral("a/b\u00FC");
    ASSERT_TRUE(QDir(r.folder).mkpath(inner));
    ASSERT_TRUE(solidPicture(2, 2, 0xFF0000FFu).save(r.path(inner + QStringLiteral("/1_1_1_On1_1.bmp"))));
    ASSERT_TRUE(solidPicture(2, 2, 0xFF0000FFu).save(r.path("a/2_2_2_On1_1.BMP"), "BMP"));
    // The link leads from the inner folder back to a, so a walk that followed it would meet the
    // same folders again and again. The count of two lamps below shows that each file was read
    // once.
    ASSERT_EQ(::symlink("..", r.path(inner + QStringLiteral("/up")).toUtf8().constData()), 0);
    r.choose("ImportType", kImportAll);
    r.click("ImportImage1");
    EXPECT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.answers.last(), QStringLiteral("0 image(s) imported, 2 lamp(s) created"));

    // Without Import All only the chosen files count, read in the dialog's order.
    r.records.clear();
    r.check("ImportAll", false);
    // These are the files the dialog hands back. The other picture is still in the folder, so a
    // single record shows that the folder was not walked.
    r.answers.files = {r.path("a/2_2_2_On1_1.BMP")};
    r.click("ImportImage1");
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(tamb::tagInt(r.tags(0).base, 1, 0), 2);
}

TEST(LampExport, SheetImportCountsOneUpdatePerLampAndSheet)
{
    ExportRig r;
    r.records.push_back(backgroundRecord(20, 10));
    // Of one size, so that a piece kept from the first lamp would show in the second.
    r.records.push_back(lampRecord({2, 2, 4, 4, 1, {1}, {}}));
    // Only the first 2 by 2 pixels of this lamp lie on the 20 by 10 sheet, whose last pixel is
    // (19, 9).
    r.records.push_back(lampRecord({18, 8, 4, 4, 2, {2}, {}})); // reaches past the sheet
    r.open();
    QImage on1(20, 10, QImage::Format_ARGB32);
    // Each pixel holds its x in green and its y in blue, so a piece cut from the wrong place shows
    // up.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            on1.setPixel(x, y, 0xFF000000u | static_cast<unsigned>(x) << 8 | static_cast<unsigned>(y));
    ASSERT_TRUE(on1.save(r.path("sheet_On1.bmp")));
    ASSERT_TRUE(solidPicture(20, 10, 0xFF777777u).save(r.path("sheet_On3.bmp")));
    r.choose("ImportType", kImportAll);
    r.click("ImportSheet1");
    // Two lamps times two sheets, On1 and On3, give 4: the count is of updates, not of lamps.
    EXPECT_EQ(r.answers.last(), QStringLiteral("4 Lamp(s) updated"));
    EXPECT_EQ(r.picture(1, 2).pixel(1, 2), on1.pixel(3, 4));
    EXPECT_EQ(r.picture(1, 4).pixel(0, 0), 0xFF777777u);
    EXPECT_TRUE(r.picture(1, 3).isNull()) << "no On2 sheet";
    const QImage past = r.picture(2, 2);
    ASSERT_EQ(past.size(), QSize(4, 4));
    EXPECT_EQ(past.pixel(1, 1), on1.pixel(19, 9));
    EXPECT_EQ(past.pixel(2, 1), 0u) << "past the right edge";
    EXPECT_EQ(past.pixel(0, 3), 0u) << "past the bottom edge";
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.edited, 1);
}

TEST(LampExport, TheRadioGroupsEnableTheirButtons)
{
    struct Case {
        const char* group;
        int item;
        std::vector<std::pair<const char*, bool>> buttons;
    };
    const Case cases[] = {
        {"ExportType", 3, {{"ExportImage1", true}, {"ExportSheet1", true}}},
        {"ExportType", kExportOverlapping, {{"ExportImage1", true}, {"ExportSheet1", false}}},
        {"ExportType", 0, {{"ExportImage1", false}, {"ExportSheet1", false}}},
        {"ImportType", 1, {{"ImportImage1", true}, {"ImportSheet1", true}}},
        {"ImportType", 0, {{"ImportImage1", false}, {"ImportSheet1", false}}},
        {"ExtractType", 2, {{"ExtractApply", true}}},
        {"ExtractType", 0, {{"ExtractApply", false}}},
        {"MaskType", 5, {{"MaskApply", true}}},
        {"CopyType", 1, {{"CopyApply", true}}},
        {"CopyType", 0, {{"CopyApply", false}}},
    };
    ExportRig r;
    r.open();
    for (const char* b : {"ExportImage1", "ExportSheet1", "ImportImage1", "ImportSheet1", "ExtractApply",
                          "MaskApply", "CopyApply"})
        EXPECT_FALSE(r.enabled(b)) << b;
    EXPECT_TRUE(r.enabled("SetGraphicApply"));
    // The cases run on one window, so each starts from the state the previous one left. A false
    // case after a true one, such as ExportType 3, then 7, then 0, shows that the buttons also go
    // off again.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.item));
        r.choose(c.group, c.item);
        for (const auto& [button, on] : c.buttons)
            EXPECT_EQ(r.enabled(button), on) << button;
    }
}

TEST(LampExport, ShowingResetsTheChoicesButCopyAndFillsTheGameFolder)
{
    ExportRig r;
    r.open();
    EXPECT_EQ(r.control<QLineEdit>("ExportPath")->text(), QDir::toNativeSeparators(r.folder))
        << "trailing separators go";
    for (const char* g : {"ExportType", "ImportType", "ExtractType", "MaskType", "CopyType"})
        r.choose(g, 2);
    r.setPath(QStringLiteral("/elsewhere"));
    // Hiding and showing again is a reopening: showWindow puts four of the groups back to item 0
    // and replaces the edited path with the game folder.
    r.window->widget()->hide();
    r.window->showWindow();
    for (const char* g : {"ExportType", "ImportType", "ExtractType", "MaskType"})
        EXPECT_EQ(dfm::controlIndex(r.find(g)), 0) << g;
    // CopyType keeps its item 2, so its button stays enabled, while the buttons of the reset
    // groups have to go off with their items.
    EXPECT_EQ(dfm::controlIndex(r.find("CopyType")), 2);
    EXPECT_TRUE(r.enabled("CopyApply"));
    EXPECT_FALSE(r.enabled("ExportImage1"));
    EXPECT_FALSE(r.enabled("MaskApply"));
    EXPECT_EQ(r.control<QLineEdit>("ExportPath")->text(), QDir::toNativeSeparators(r.folder));
}
