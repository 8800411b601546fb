// The layout record host on a real main window over a layout file of our own: the records it
// lends, ids that outlive erases, the current group's records, pictures and lamp slots through
// the record accessors, and the rebuild that keeps or empties the designer's selection.
#include "ui/tests/layoutfixture.h"

#include "editors/layoutrec.h"
#include "ui/designer/zidproperties.h"

#include <QStatusBar>

#include <set>

using layouttest::LayoutWindow;

namespace {

// A window on a layout of a Background and three lamps, two of them on screen 2.
struct HostWindow {
    // Members are destroyed in reverse order, so the host goes first, then the window, and the
    // directory with the layout file last. Keep this order: the window is opened on a file inside
    // dir.
    testsupport::TempDir dir;
    std::unique_ptr<LayoutWindow> lw;
    layoutrec::Host host;
    HostWindow()
    {
        tamb::Layout l;
        l.makeBlank(400, 300, 0x101010);
        l.records.push_back(rigtest::lampRecord(1, 100, 40, 30, 20));
        l.records.push_back(rigtest::lampRecord(2, 150, 60, 30, 30));
        // The lamps of screen 2 both carry number 3, and tag 61 puts them in that group. One
        // stands before the screen header and one after it, so finding them must depend on the tag
        // and not on their place in the list.
        tamb::RecTags other = tamb::RecTags::make(4, 10, 10, 20, 20, 3);
        tamb::setTagInt(other.base, 61, 2);
        l.records.push_back(layouttest::recordOf(other));
        tamb::ScreenHeader screen;
        screen.number = 2;
        screen.width = 200;
        screen.height = 100;
        l.records.push_back(tamb::LayoutRecord::fromScreenHeader(screen));
        // The same tags are used again with only x changed, from 10 to 60.
        tamb::setTagInt(other.base, 1, 60);
        l.records.push_back(layouttest::recordOf(other));
        const std::string path = dir.file("layout.kpw");
        EXPECT_TRUE(layouttest::writeKpw(path, l));
        lw = std::make_unique<LayoutWindow>(path);
        cab().setEditMode(true);
        cab().rebuildComponentIndex();
        // Cleared after the setup, so a test that looks at the edited mark sees only what it did
        // itself.
        w().layoutEdited = false;
        host = w().layoutRecHost();
    }
    MainWindow& w() { return lw->w(); }
    Cabinet& cab() { return lw->cab(); }
    // The index of the lamp numbered n on the main screen.
    int lamp(int n)
    {
        // Returns a position in the record list, or -1 when no lamp matches. The position holds
        // only until a record before it is added or erased, so callers look it up again or shift
        // it themselves. Records that fail to decode are passed over.
        for (std::size_t i = 0; i < cab().layout.records.size(); ++i) {
            tamb::RecTags t;
            const auto& r = cab().layout.records[i];
            if (r.type == 4 && r.group() == 0 && r.decode(t) && tamb::tagInt(t.base, 5, -1) == n)
                return static_cast<int>(i);
        }
        return -1;
    }
};

TEST(LayoutRecordHost, FillsEveryMember)
{
    HostWindow hw;
    const layoutrec::Host& h = hw.host;
    // The member number in a failure message is the position in this list, from 0 for records to
    // 11 for recordId. A new host member has to be added here to be checked.
    const bool all[] = {bool(h.records),        bool(h.currentGroup),      bool(h.image),
                        bool(h.setImage),       bool(h.lampSlots),         bool(h.setLampSlots),
                        bool(h.setTransparent), bool(h.setLampFlags),      bool(h.layoutChanged),
                        bool(h.markEdited),     bool(h.refreshProperties), bool(h.recordId)};
    for (std::size_t i = 0; i < std::size(all); ++i)
        EXPECT_TRUE(all[i]) << "member " << i;
    EXPECT_EQ(&hw.host.records(), &hw.cab().layout.records) << "the layout's own list, not a copy";
    hw.host.refreshProperties(); // no properties window yet: nothing to follow, nothing made
    EXPECT_EQ(hw.w().propertiesHost, nullptr);
}

TEST(LayoutRecordHost, ThePropertiesWindowFollowsRecordEdits)
{
    HostWindow hw;
    const int lamp = hw.lamp(2);
    ASSERT_GE(lamp, 0);
    hw.cab().highlightItem(9, lamp);
    hw.w().showProperties();
    ZidProperties& p = *hw.w().propertiesHost;
    ASSERT_EQ(p.shownIndex, lamp);
    struct Case {
        const char* what;
        bool shown;
    };
    // A tool moves the lamp in place and asks for the refresh: a shown window reloads the record,
    // a hidden one is left until it is shown again.
    const Case cases[] = {{"shown", true}, {"hidden", false}};
    // Matches the x lamp 2 was made with, so each pass really moves it: to 160 while the window is
    // shown, then to 170 while it is hidden, when the window must still read 160. The hidden case
    // comes last because nothing shows the window again.
    int x = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.shown)
            p.hideWindow();
        const int before = tamb::tagInt(p.shownRecord.base, 1, -1);
        tamb::RecTags t;
        auto& rec = hw.host.records()[static_cast<std::size_t>(lamp)];
        ASSERT_TRUE(rec.decode(t));
        x += 10;
        tamb::setTagInt(t.base, 1, x);
        // Writes the tags back into the record the list already holds, so its index, which the
        // window follows, stays the same.
        ASSERT_TRUE(rec.fromRecTags(t));
        // Rebuilt without the selection notice: only the refresh can make the window follow.
        hw.cab().refreshAfterRecordEdit(false);
        hw.host.refreshProperties();
        EXPECT_EQ(tamb::tagInt(p.shownRecord.base, 1, -1), c.shown ? x : before);
        // Values loaded by a refresh must not count as changes waiting to be applied.
        EXPECT_FALSE(p.pendingApply());
    }
}

TEST(LayoutRecordHost, RecordIdsOutliveErases)
{
    HostWindow hw;
    auto& records = hw.host.records();
    records.push_back(rigtest::lampRecord(9, 300, 200, 10, 10));
    const int added = static_cast<int>(records.size()) - 1;
    // A record pushed straight into the list has no id yet, shown by 0. Asking the host for its id
    // is what assigns one, and later calls return the same number.
    ASSERT_EQ(records[static_cast<std::size_t>(added)].id, 0u);
    const std::uint32_t id = hw.host.recordId(added);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(hw.host.recordId(added), id) << "asked twice";
    std::set<std::uint32_t> ids;
    // Asks for each record's id before anything is erased. The set drops duplicates, so its size
    // equals the record count only when all ids differ.
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        ids.insert(hw.host.recordId(i));
    EXPECT_EQ(ids.size(), records.size()) << "every record has its own id";
    EXPECT_FALSE(ids.count(0));

    const int second = hw.lamp(2);
    const std::uint32_t secondId = hw.host.recordId(second);
    // Lamp 1 stands before both lamp 2 and the added lamp, so erasing it moves each of them down
    // by one. Their ids must move along, which is why the lookups below use second - 1 and added -
    // 1.
    records.erase(records.begin() + hw.lamp(1));
    EXPECT_EQ(hw.host.recordId(second - 1), secondId);
    EXPECT_EQ(hw.host.recordId(added - 1), id);
    EXPECT_EQ(hw.host.recordId(static_cast<int>(records.size())), 0u) << "outside the list";

    // The cabinet's own ids come from the same counter: a new record there gets a new id too.
    hw.cab().layout.records.push_back(rigtest::lampRecord(10, 5, 5, 10, 10));
    hw.cab().refreshComponentIds();
    // The set still holds the id of the erased lamp 1, so this also checks that an erased record's
    // id is not handed out again.
    EXPECT_FALSE(ids.count(hw.cab().layout.records.back().id));
}

TEST(LayoutRecordHost, CurrentGroupRecords)
{
    HostWindow hw;
    EXPECT_EQ(hw.host.currentGroup(), 0);
    const std::vector<int> main = layoutrec::groupRecordIndices(hw.host);
    // The main screen lists the Background at index 0 and its two lamps, in list order. The lamps
    // of screen 2 and the screen header are left out.
    EXPECT_EQ(main, (std::vector<int>{0, hw.lamp(1), hw.lamp(2)}));
    // The group is switched after the host was made, so the host has to read the current value at
    // each call and not keep the one it started with.
    hw.cab().layout.group = 2;
    EXPECT_EQ(hw.host.currentGroup(), 2);
    const std::vector<int> second = layoutrec::groupRecordIndices(hw.host);
    ASSERT_EQ(second.size(), 2u);
    for (int i : second) {
        EXPECT_EQ(hw.host.records()[static_cast<std::size_t>(i)].type, 4u);
        EXPECT_EQ(hw.host.records()[static_cast<std::size_t>(i)].group(), 2);
    }
}

TEST(LayoutRecordHost, PicturesSlotsAndShapeThroughTheAccessors)
{
    HostWindow hw;
    const int index = hw.lamp(1);
    tamb::RecTags t;
    // The accessors below work on these decoded tags. The list keeps its old record until
    // storeRecord writes them back.
    ASSERT_TRUE(hw.host.records()[static_cast<std::size_t>(index)].decode(t));
    EXPECT_TRUE(hw.host.image(t, 1).isNull());

    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(0xFF00FF00);
    // One half-transparent red pixel on opaque green tells the two steps apart: a plain store
    // keeps its alpha of 0x80, while keying raises it to 0xFF. The bottom-left pixel is green, so
    // the green at (0, 0) becomes fully transparent.
    picture.setPixel(1, 1, 0x80FF0000);
    hw.host.setImage(t, 1, picture);
    EXPECT_EQ(hw.host.image(t, 1).convertToFormat(QImage::Format_ARGB32), picture) << "kept with its alpha";
    hw.host.setTransparent(t, true);
    const QImage keyed = hw.host.image(t, 1).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0) << "the bottom-left colour is keyed out";
    EXPECT_EQ(keyed.pixel(1, 1), 0xFFFF0000u) << "the rest made opaque";

    // The three slots hold one negative value, and lampInfo further down reports two assigned, so
    // -2 is kept in the slots but not counted.
    hw.host.setLampSlots(t, {5, -2, 7});
    EXPECT_EQ(hw.host.lampSlots(t, 3), (std::vector<int>{5, -2, 7}));
    hw.host.setLampFlags(t, 7);
    // The tag does not hold the number passed in: 7 is 1 + 2 + 4, while the stored 50 is 2 + 16 +
    // 32. The default of 0 makes a missing tag fail too.
    EXPECT_EQ(tamb::tagInt(t.typeTags, 14, 0), 50);

    // Read before the store, because replacing a record's contents must leave its id as it was.
    const std::uint32_t id = hw.host.recordId(index);
    ASSERT_TRUE(layoutrec::storeRecord(hw.host, index, t));
    EXPECT_EQ(hw.host.records()[static_cast<std::size_t>(index)].id, id);
    tamb::RecTags back;
    ASSERT_TRUE(hw.host.records()[static_cast<std::size_t>(index)].decode(back));
    EXPECT_EQ(back, t);
    const layoutrec::LampInfo info =
        layoutrec::lampInfo(hw.host.records()[static_cast<std::size_t>(index)], back);
    EXPECT_TRUE(info.transparent);
    EXPECT_EQ(info.bounds, QRect(100, 40, 30, 20));
    EXPECT_EQ(info.assigned, 2);
}

TEST(LayoutRecordHost, LayoutChangedKeepsOrEmptiesTheSelection)
{
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "kept");
        HostWindow hw;
        int changes = 0;
        // Set once the window is built, so the count starts at zero and the single rebuild below
        // must give exactly one notice.
        hw.cab().componentsChangedHook = [&changes] { ++changes; };
        const int first = hw.lamp(1), second = hw.lamp(2);
        hw.cab().setSelection({first, second});
        // A tool moves a lamp: the cabinet takes the record over at the rebuild.
        tamb::RecTags t;
        ASSERT_TRUE(hw.host.records()[static_cast<std::size_t>(second)].decode(t));
        tamb::setTagInt(t.base, 1, 250);
        ASSERT_TRUE(layoutrec::storeRecord(hw.host, second, t));
        // The cabinet draws on its own component data, not on the record list, so a stored record
        // shows no effect until layoutChanged runs.
        EXPECT_EQ(hw.cab().componentRect(second).x(), 150) << "not before the rebuild";
        hw.host.layoutChanged(clear);
        EXPECT_EQ(hw.cab().componentRect(second).x(), 250);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(hw.cab().selection, clear ? std::vector<int>{} : (std::vector<int>{first, second}));
        EXPECT_FALSE(hw.w().layoutEdited) << "a rebuild alone marks nothing";
        // Rebuilding and marking are separate calls: a tool that changes the layout has to make
        // both, or the window title will not show the edit.
        hw.host.markEdited();
        EXPECT_TRUE(hw.w().layoutEdited);
        EXPECT_TRUE(hw.w().windowTitle().contains(QStringLiteral("Edited")))
            << hw.w().windowTitle().toStdString();
    }
}

TEST(LayoutRecordHost, SelectionPastAnEraseIsDropped)
{
    HostWindow hw;
    // After the pop this index equals the record count, one past the end. Even when asked to keep
    // the selection, the rebuild has to drop it and hold on to lamp 1.
    const int last = static_cast<int>(hw.host.records().size()) - 1;
    hw.cab().setSelection({hw.lamp(1), last});
    hw.host.records().pop_back();
    hw.host.layoutChanged(false);
    EXPECT_EQ(hw.cab().selection, (std::vector<int>{hw.lamp(1)}));
}

} // namespace

TEST(DesignerRecordHelpers, DecodeRecordAt)
{
    HostWindow hw;
    auto& records = hw.cab().layout.records;
    const int count = static_cast<int>(records.size());
    // A lamp whose property bytes are cut short.
    tamb::LayoutRecord cut = records[1];
    const tamb::Bytes whole(cut.props.data(), cut.props.data() + cut.props.size());
    // Three bytes short, the record has a valid index but cannot be decoded, which sets this
    // failure apart from an index out of range.
    cut.props = tamb::Bytes(whole.begin(), whole.end() - 3);
    records.push_back(cut);
    struct Case {
        int index;
        bool ok;
    };
    // With the cut record added the list holds count + 1 entries, so count + 1 is the first index
    // past the end and count is the cut record itself.
    for (const Case& c : {Case{-1, false}, Case{count + 1, false}, Case{count, false}, Case{1, true}}) {
        tamb::RecTags t;
        EXPECT_EQ(hw.w().decodeRecordAt(c.index, t), c.ok) << c.index;
        if (c.ok) {
            tamb::RecTags direct;
            ASSERT_TRUE(records[1].decode(direct));
            EXPECT_EQ(t, direct);
            EXPECT_EQ(t.type, 4);
        }
    }
    // The record count itself is past the end once the cut record goes.
    records.pop_back();
    tamb::RecTags t;
    // The same index failed before because its record was cut. Now it fails because the list ends
    // at count - 1.
    EXPECT_FALSE(hw.w().decodeRecordAt(count, t));
    EXPECT_TRUE(hw.w().decodeRecordAt(count - 1, t));
}

TEST(DesignerRecordHelpers, PictureGoesToTheGraphicEditor)
{
    HostWindow hw;
    MainWindow& w = hw.w();
    devtool::Bmp32 picture;
    picture.setSize(3, 2);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0xFF00FF00u);

    // Without another: the window's own editor opens on it, the picture untouched until Apply.
    w.hosts.openGraphicEditor = nullptr;
    const std::size_t editorsBefore = w.graphicEditors.size();
    w.editImageInGraphicEditor(
        picture, true, [](bool) { return true; }, [] {});
    EXPECT_EQ(w.graphicEditors.size(), editorsBefore + 1);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.pixels, std::vector<std::uint32_t>(6, 0xFF00FF00u));
    // Leaves no built-in editor open on the picture before it is used again below.
    w.graphicEditors.clear();

    // With it: the same picture, an empty unnamed second one, the flag and both callbacks.
    devtool::Bmp32* got = nullptr;
    // These starting values differ from what the call should deliver, so a hook that is never
    // called fails the checks.
    bool gotEditable = true;
    QString secondName = QStringLiteral("x");
    int secondPixels = -1;
    std::function<bool(bool)> gotResult;
    std::function<void()> gotClosed;
    // The hook stands in for the built-in editor. It moves both callbacks out to the test, which
    // can then call them after the hook has returned, as an editor would.
    w.hosts.openGraphicEditor = [&](MainWindow& owner, devtool::Bmp32& p, const NamedPicture& second,
                                    bool editable, std::function<bool(bool)> result,
                                    std::function<void()> closed) {
        EXPECT_EQ(&owner, &w);
        got = &p;
        secondName = second.name;
        // Adds the pixel count to both sides, so a single zero shows that the second picture is
        // empty in every measure.
        secondPixels =
            static_cast<int>(second.picture.pixels.size()) + second.picture.width + second.picture.height;
        gotEditable = editable;
        gotResult = std::move(result);
        gotClosed = std::move(closed);
        p.pixel(0, 0) = 0xFF0000FFu; // the editor edits in place
    };
    int results = 0;
    int closes = 0;
    w.editImageInGraphicEditor(
        picture, false,
        [&](bool keep) {
            ++results;
            return keep;
        },
        [&] { ++closes; });
    EXPECT_EQ(got, &picture);
    EXPECT_FALSE(gotEditable);
    EXPECT_TRUE(secondName.isEmpty());
    EXPECT_EQ(secondPixels, 0);
    EXPECT_EQ(picture.pixel(0, 0), 0xFF0000FFu);
    // Checked before the calls because an empty std::function throws when called.
    ASSERT_TRUE(gotResult && gotClosed);
    EXPECT_FALSE(gotResult(false));
    // The caller's answer has to come back unchanged, so both values are tried. That makes two
    // results against one close.
    EXPECT_TRUE(gotResult(true));
    gotClosed();
    EXPECT_EQ(results, 2);
    EXPECT_EQ(closes, 1);
}
