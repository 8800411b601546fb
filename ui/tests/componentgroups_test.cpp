// Component groups: what a group file holds (rectangle, picture, records), where its components
// land when loaded, Blocks and Borders, the refusals, the drop that leaves the clipboard alone
// and the Group Browser's lists.
#include "layout/groupfile.h"
#include "machine/host/settingsstore.h"
#include "ui/tests/layoutfixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QSettings>

#include <fstream>

using layouttest::LayoutWindow;

namespace {

// Reads a record's rectangle through bounds(). The check does not stop the test, so a record
// without a readable rectangle marks the test failed while the caller still gets a QRect to
// compare.
QRect groupRecordRect(const tamb::LayoutRecord& r)
{
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(r.bounds(x, y, w, h));
    return QRect(x, y, w, h);
}

// A Border of mode 1 whose outer frame is its own rectangle.
tamb::LayoutRecord borderRecord(int x, int y, int w, int h)
{
    tamb::RecTags t = tamb::RecTags::make(27, x, y, w, h, 0);
    tamb::Bytes outer;
    // The frame counts from the record's own corner, hence 0, 0 and not x, y. For a Border of 100
    // by 70 the tag holds 0, 0, 100, 70 as four little-endian 32-bit words, 16 bytes.
    for (int v : {0, 0, w, h})
        tamb::appendLe32(outer, std::uint32_t(v));
    tamb::setTag(t.typeTags, 6, outer);
    tamb::setTagInt(t.typeTags, 4, 1);
    return layouttest::recordOf(t);
}

// A window on an enciphered layout: blank, then lamps at (100, 40, 30, 20) and (150, 60, 30, 30).
struct GroupWindow {
    // Declared before the window so that it is destroyed after it: the layout file's folder
    // outlives the window that opened the file.
    testsupport::TempDir dir;
    std::unique_ptr<LayoutWindow> lw;
    explicit GroupWindow(std::vector<tamb::LayoutRecord> extra = {})
    {
        tamb::Layout l;
        l.makeBlank(400, 300, 0x101010);
        l.records.push_back(rigtest::lampRecord(1, 100, 40, 30, 20));
        l.records.push_back(rigtest::lampRecord(2, 150, 60, 30, 30));
        // The lamps sit at record indices 1 and 2, after the record the blank layout starts with,
        // so the first extra record is index 3. The tests select by these indices.
        for (auto& r : extra)
            l.records.push_back(std::move(r));
        const std::string path = dir.file("layout.kpw");
        EXPECT_TRUE(layouttest::writeKpw(path, l, true));
        lw = std::make_unique<LayoutWindow>(path);
        cab().setEditMode(true);
        cab().rebuildComponentIndex();
    }
    MainWindow& w() { return lw->w(); }
    Cabinet& cab() { return lw->cab(); }
    QString file(const char* name) const { return QString::fromStdString(dir.file(name)); }
};

// Opens the container with the group key and parses its payload. A failed parse marks the test
// failed but still returns the payload object, so callers assert the record count before they
// index into the records.
tamb::GroupPayload readGroup(const QString& path)
{
    tamb::GroupPayload g;
    EXPECT_TRUE(
        tamb::parseGroupPayload(tamb::readContainerWithKey(path.toStdString(), tamb::kGroupKeyText), g));
    return g;
}

} // namespace

// Saves both lamps, loads the file back into the same window and checks that the group moves as
// one piece: its top-left corner goes to the paste point and the lamps keep their distance of (50,
// 20).
TEST(ComponentGroups, SavedGroupLandsAtThePastePoint)
{
    struct Case {
        const char* name;
        QPoint pastePoint;
        QPoint first, second;
    };
    const Case cases[] = {
        {"paste point (10, 10)", QPoint(10, 10), QPoint(10, 10), QPoint(60, 30)},
        {"no paste point: the top-left at (0, 0)", QPoint(-1, -1), QPoint(0, 0), QPoint(50, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupWindow gw;
        gw.cab().setSelection({1, 2});
        const QString path = gw.file("two.grp");
        ASSERT_TRUE(gw.w().writeGroupFile(path));
        const tamb::GroupPayload g = readGroup(path);
        // The file's rectangle is the union of the two lamps: left 100, top 40, right 150 + 30 =
        // 180, bottom 60 + 30 = 90. That also gives the picture size checked below, 80 by 50.
        EXPECT_EQ(QRect(QPoint(g.left, g.top), QPoint(g.right, g.bottom)),
                  QRect(QPoint(100, 40), QPoint(180, 90)));
        ASSERT_EQ(g.records.size(), 2u);
        EXPECT_EQ(groupPicture(path).size(), QSize(80, 50));
        const std::size_t before = gw.cab().layout.records.size();
        // menuPoint is the paste point, and (-1, -1) stands for none. With (10, 10) the first lamp
        // moves by (-90, -30), so the second goes from (150, 60) to (60, 30).
        gw.cab().menuPoint = c.pastePoint;
        gw.w().loadGroupFile(path);
        ASSERT_EQ(gw.cab().layout.records.size(), before + 2);
        EXPECT_EQ(groupRecordRect(gw.cab().layout.records[before]).topLeft(), c.first);
        EXPECT_EQ(groupRecordRect(gw.cab().layout.records[before + 1]).topLeft(), c.second);
        // Loading replaces the selection with the new records, which are appended at the end of
        // the layout, so their indices follow from the old count.
        EXPECT_EQ(gw.cab().selection, (std::vector<int>{int(before), int(before) + 1}));
        EXPECT_TRUE(gw.w().layoutEdited);
    }
}

TEST(ComponentGroups, OneBlockIsAFlatPictureOfItsMembers)
{
    GroupWindow gw({layouttest::boxRecord(29, 90, 30, 100, 70)});
    // Makes both lamps members of the Block at index 3. Selecting the Block alone then saves the
    // lamps and not the Block, while the picture takes the Block's size, 100 by 70, and not that
    // of the lamps' union.
    gw.cab().addGroupMembers(3, {1, 2});
    gw.cab().rebuildComponentIndex();
    gw.cab().setSelection({3});
    const QString path = gw.file("block.grp");
    ASSERT_TRUE(gw.w().writeGroupFile(path));
    const tamb::GroupPayload g = readGroup(path);
    ASSERT_EQ(g.records.size(), 2u) << "the members only";
    for (const auto& r : g.records)
        EXPECT_EQ(r.type, 4u);
    EXPECT_EQ(groupPicture(path).size(), QSize(100, 70));
    // Each byte of the button colour moved toward 0xB6D7D7D7 by 182/256, rounded as the blend
    // does; the file's pixels are ARGB words, alpha included.
    const QRgb button = QApplication::palette().color(QPalette::Button).rgb() | 0xFF000000u;
    QRgb expected = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // For the alpha byte s is 255 and f is 182: 182 * 73 + 127 = 13413, shifted right by 8
        // gives 52, and 255 - 52 = 203. A byte below f makes the product negative and so moves up
        // instead.
        const int f = int((0xB6D7D7D7u >> shift) & 0xFF), s = int((button >> shift) & 0xFF);
        expected |= QRgb((s - ((182 * (s - f) + 127) >> 8)) & 0xFF) << shift;
    }
    const tamb::Bytes payload = tamb::readContainerWithKey(path.toStdString(), tamb::kGroupKeyText);
    // 70 bytes stand before the pixels, then come 7000 pixels of 4 bytes, then each record's
    // properties plus 8 bytes for its type and length words. Doubling the first record's size
    // relies on both lamps having properties of equal length.
    ASSERT_EQ(payload.size(), 70u + 100 * 70 * 4 + (g.records[0].props.size() + 8) * 2);
    // The first pixel, the first of row 35 and the last of the 100 by 70 picture. As the fill is
    // flat, the check does not depend on whether rows are stored from the top or from the bottom.
    for (const std::size_t pixel : {std::size_t{0}, std::size_t{3500}, std::size_t{6999}}) {
        const std::size_t at = 70 + pixel * 4;
        const QRgb word = QRgb(payload[at]) | QRgb(payload[at + 1]) << 8 | QRgb(payload[at + 2]) << 16 |
                          QRgb(payload[at + 3]) << 24;
        EXPECT_EQ(word, expected) << pixel;
    }
}

TEST(ComponentGroups, BorderFollowsItsMembersAndOwnsThemAgain)
{
    GroupWindow gw({borderRecord(95, 35, 100, 70)});
    // Membership has to exist before the save, since the file takes the Border's members from it.
    // Both lamps lie within the Border's area, 95 to 195 across and 35 to 105 down.
    gw.cab().gatherBorderMembers(3, nullptr);
    ASSERT_TRUE(gw.cab().isBorderMember(1));
    gw.cab().rebuildComponentIndex();
    // The Border and one of its members chosen: the member is written twice.
    gw.cab().setSelection({1, 3});
    const QString path = gw.file("border.grp");
    ASSERT_TRUE(gw.w().writeGroupFile(path));
    const tamb::GroupPayload g = readGroup(path);
    ASSERT_EQ(g.records.size(), 4u);
    EXPECT_EQ(g.records[0].type, 4u);
    EXPECT_EQ(g.records[1].type, 4u);
    EXPECT_EQ(g.records[2].type, 4u);
    EXPECT_EQ(g.records[3].type, 27u) << "members before the Border";
    const std::size_t before = gw.cab().layout.records.size();
    // Keeps the loaded copies clear of the original lamps, which end at 180 across and 90 down.
    // The three members expected below are the two copies of the first lamp and one of the second.
    gw.cab().menuPoint = QPoint(200, 150);
    gw.w().loadGroupFile(path);
    ASSERT_EQ(gw.cab().layout.records.size(), before + 4);
    const std::size_t border = before + 3;
    EXPECT_EQ(gw.cab().groupMemberIds(int(border)).size(), 3u) << "the loaded lamps within it";
    for (std::size_t i = before; i < border; ++i)
        EXPECT_TRUE(gw.cab().isBorderMember(int(i)));
}

// Each case spoils one condition on a freshly loaded window and then clicks save. The two flags
// tell a silent return before the file dialog from a failure after a file name was given; in no
// case may the target file appear.
TEST(ComponentGroups, RefusalsSayWhatTheyShould)
{
    struct Case {
        const char* name;
        std::function<void(GroupWindow&)> arrange;
        bool dialog;
        bool errorBox;
    };
    const Case cases[] = {
        {"published layout does nothing",
         [](GroupWindow& gw) {
             gw.cab().layout.setHeaderInt(150, 1);
             gw.cab().setSelection({1});
         },
         false, false},
        {"nothing chosen does nothing",
         [](GroupWindow& gw) {
             gw.cab().setSelection({});
             // An empty selection is not enough for this case: the picked flag and the hovered
             // component are cleared as well, so that no component is left to act on.
             gw.cab().picked = false;
             gw.cab().hoverIndex = -1;
         },
         false, false},
        {"a layout without a container cannot be saved",
         [](GroupWindow& gw) {
             // Changed only after the window has loaded its layout. Writing a group needs the
             // container at layoutPath, and nothing in this test creates a file of this name, so
             // the save gets as far as the dialog and then fails.
             gw.cab().layoutPath = gw.dir.file("own.tzk");
             gw.cab().setSelection({1});
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupWindow gw;
        c.arrange(gw);
        const QString target = gw.file("refused.grp");
        // Queues the answer for the file dialog. In the silent cases it stays unused, which the
        // empty list of captions shows.
        gw.lw->asked.files.push_back(target);
        gw.w().saveGroupClick();
        EXPECT_EQ(gw.lw->asked.captions.size(), c.dialog ? 1u : 0u);
        ASSERT_EQ(gw.lw->asked.boxes.size(), c.errorBox ? 1u : 0u);
        if (c.errorBox) {
            EXPECT_EQ(gw.lw->asked.boxes[0].title, QStringLiteral("Error"));
            EXPECT_EQ(gw.lw->asked.boxes[0].text, QStringLiteral("Cannot save ") + target);
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

TEST(ComponentGroups, ForeignFilesAreNoGroups)
{
    GroupWindow gw;
    const QString junk = gw.file("junk.grp");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load reads it.
    std::ofstream(junk.toStdString()) << "this is not a container";
    const std::size_t before = gw.cab().layout.records.size();
    gw.w().loadGroupFile(junk);
    ASSERT_EQ(gw.lw->asked.boxes.size(), 1u);
    EXPECT_EQ(gw.lw->asked.boxes[0].title, QStringLiteral("TAMB"));
    EXPECT_EQ(gw.lw->asked.boxes[0].text, junk + QStringLiteral(" is not a valid group file"));
    EXPECT_EQ(gw.cab().layout.records.size(), before);
    EXPECT_TRUE(groupPicture(junk).isNull());
}

// Fills the clipboard with values a drop of this group would not produce: one lamp instead of two,
// another rectangle, and the full flag off. Any trace of the drop passing through the clipboard
// would show in one of them.
TEST(ComponentGroups, DropLeavesTheClipboardAsItWas)
{
    GroupWindow gw;
    gw.cab().setSelection({1, 2});
    const QString path = gw.file("drop.grp");
    ASSERT_TRUE(gw.w().writeGroupFile(path));
    gw.cab().layout.group = 0;
    const tamb::LayoutRecord mine = rigtest::lampRecord(77, 1, 2, 3, 4);
    gw.cab().clipboard = {mine};
    gw.cab().clipboardRect = QRect(1, 2, 3, 4);
    gw.cab().clipboardFull = false;
    const std::size_t before = gw.cab().layout.records.size();
    gw.w().dropGroup(path, QPoint(20, 30));
    ASSERT_EQ(gw.cab().layout.records.size(), before + 2);
    EXPECT_EQ(groupRecordRect(gw.cab().layout.records[before]).topLeft(), QPoint(20, 30));
    ASSERT_EQ(gw.cab().clipboard.size(), 1u);
    EXPECT_EQ(gw.cab().clipboard[0].props, mine.props);
    EXPECT_EQ(gw.cab().clipboardRect, QRect(1, 2, 3, 4));
    EXPECT_FALSE(gw.cab().clipboardFull);
}

TEST(ComponentGroups, BrowserListsGroupFilesOfItsFolder)
{
    GroupWindow gw;
    auto settings = vorn::openSettings();
    const QVariant original = settings->value(QStringLiteral("GroupDir"));
    settings->setValue(QStringLiteral("GroupDir"), QString::fromStdString(gw.dir.path()));
    // Destroying a QSettings object writes out its pending changes, so the folder is stored before
    // the browser opens.
    settings.reset();
    // The files hold a single byte, so the list goes by name and not by content. The extension
    // matches in either case, and neither notes.txt nor the fixture's layout.kpw may show up.
    for (const char* name : {"b.grp", "A.GRP", "notes.txt"})
        std::ofstream(gw.dir.file(name)) << "x";
    gw.cab().setEditMode(false);
    gw.w().groupBrowserOpen();
    EXPECT_FALSE(gw.w().groupBrowserForm) << "only in design mode";
    gw.cab().setEditMode(true);
    gw.w().groupBrowserOpen();
    ASSERT_TRUE(gw.w().groupBrowserForm && gw.w().groupBrowserForm->window);
    EXPECT_EQ(gw.w().groupBrowserForm->window->windowTitle(), QStringLiteral("Group Browser"));
    auto* files = qobject_cast<QListWidget*>(gw.w().groupBrowserForm->find(QStringLiteral("FileListBox1")));
    ASSERT_NE(files, nullptr);
    QStringList shown;
    for (int i = 0; i < files->count(); ++i)
        shown << files->item(i)->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("A.GRP"), QStringLiteral("b.grp")}));
    auto* path = qobject_cast<QLineEdit*>(gw.w().groupBrowserForm->find(QStringLiteral("Path")));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text(), QString::fromStdString(gw.dir.path()));
    EXPECT_TRUE(gw.cab().acceptDrops());
    files->setCurrentRow(1);
    EXPECT_EQ(gw.w().selectedGroupFile(), gw.file("b.grp"));
    settings = vorn::openSettings();
    settings->setValue(QStringLiteral("GroupDir"), original);
}

TEST(ComponentGroups, LoadedRecordsTakeThisScreenAndSkipTheUndecodable)
{
    GroupWindow gw;
    // Builds the payload by hand in file order: rectangle, picture header, one 4-byte pixel for
    // the 1 by 1 picture, then the records.
    tamb::Bytes payload = tamb::groupRectBytes(0, 0, 10, 10);
    const tamb::Bytes header = tamb::groupPictureHeader(1, 1);
    payload.insert(payload.end(), header.begin(), header.end());
    tamb::appendLe32(payload, 0xFF000000u);
    tamb::RecTags onScreen5 = tamb::RecTags::make(4, 2, 3, 5, 5, 9);
    tamb::setTagInt(onScreen5.base, 61, 5);
    tamb::appendGroupRecord(payload, layouttest::recordOf(onScreen5));
    tamb::LayoutRecord garbage;
    garbage.type = 4;
    // The record's framing is sound, with a length of 3 + 8 = 11; only its properties cannot be
    // decoded. It is therefore dropped on its own, and the load still keeps the record before it.
    garbage.props = {0xFF, 0xFF, 0xFF};
    tamb::appendGroupRecord(payload, garbage);
    const QString path = gw.file("screen5.grp");
    ASSERT_TRUE(tamb::writeContainer(payload, gw.cab().layoutPath, tamb::kGroupKeyText, path.toStdString()));
    const std::size_t before = gw.cab().layout.records.size();
    gw.cab().menuPoint = QPoint(40, 40);
    gw.w().loadGroupFile(path);
    ASSERT_EQ(gw.cab().layout.records.size(), before + 1) << "the undecodable record stays out";
    EXPECT_EQ(gw.cab().layout.records[before].group(), gw.cab().layout.group);
    // The group's rectangle starts at (0, 0), so the record's own (2, 3) is simply added to the
    // paste point (40, 40).
    EXPECT_EQ(groupRecordRect(gw.cab().layout.records[before]).topLeft(), QPoint(42, 43));
}

// A length word below 8 ends the records of a group file: what comes after it is not loaded,
// whatever it holds, and what came before it is.
TEST(ComponentGroups, ALengthBelowEightEndsTheRecords)
{
    struct Case {
        const char* name;
        std::uint32_t length;
        std::size_t loaded;
    };
    const Case cases[] = {
        {"length 8: an empty record, and the walk goes on", 8, 3},
        {"length 7 ends the walk", 7, 1},
        {"length 0 ends the walk", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupWindow gw;
        tamb::Bytes payload = tamb::groupRectBytes(0, 0, 10, 10);
        const tamb::Bytes header = tamb::groupPictureHeader(1, 1);
        payload.insert(payload.end(), header.begin(), header.end());
        tamb::appendLe32(payload, 0xFF000000u);
        tamb::appendGroupRecord(payload, rigtest::lampRecord(5, 1, 1, 4, 4));
        tamb::appendLe32(payload, 4);
        // The length counts the type and length words themselves, so 8 means no properties at all.
        // Anything smaller cannot cover those two words, and 0 would not even move the walk
        // forward.
        tamb::appendLe32(payload, c.length);
        tamb::appendGroupRecord(payload, rigtest::lampRecord(6, 6, 1, 4, 4));
        const QString path = gw.file("short.grp");
        ASSERT_TRUE(
            tamb::writeContainer(payload, gw.cab().layoutPath, tamb::kGroupKeyText, path.toStdString()));
        const std::size_t before = gw.cab().layout.records.size();
        gw.cab().menuPoint = QPoint(20, 20);
        gw.w().loadGroupFile(path);
        ASSERT_EQ(gw.cab().layout.records.size(), before + c.loaded) << "records loaded";
        EXPECT_EQ(groupRecordRect(gw.cab().layout.records[before]).topLeft(), QPoint(21, 21));
        // With length 8 the empty record takes index before + 1 and the second lamp follows it, at
        // 20 + 6 = 26 across and 20 + 1 = 21 down.
        if (c.loaded == 3)
            EXPECT_EQ(groupRecordRect(gw.cab().layout.records[before + 2]).topLeft(), QPoint(26, 21));
        // Ending the walk early is not a refusal: the file still counts as a valid group and no
        // message box appears.
        EXPECT_TRUE(gw.lw->asked.boxes.empty());
    }
}
