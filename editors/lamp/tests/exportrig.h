/*
 * Encodes picture lamps and a background into layout records, puts a LampExport window over them
 * and drives its controls by name as a user would. A test fills the records and pictures of an
 * ExportRig first, then calls open(), which must come before any helper that reaches a control,
 * since they go through the window's form. The window reads and writes the rig's members through
 * the callbacks host() builds, and its message and folder dialogs end in Answers. Results are read
 * back by decoding the records again, by listing the export folder, or from the counters and logs.
 */
#pragma once
// The lamp export window over a record list of the tests' own: a Background record and picture
// lamps built in code, an export folder in a temporary directory, a record host that keeps count
// of its notices, and the dialog layer answering with the tests' choices.
#include "base/testsupport/tempdir.h"
#include "editors/lamp/lampexport.h"
#include "editors/lamp/tests/recordaccess.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "machine/desktop/tooldialogs.h"
#include "render/recimages.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace exporttest {

// QImage leaves new pixels uninitialised, so the fill is needed; in this format the word is stored
// as given, with alpha not premultiplied.
inline QImage solidPicture(int w, int h, QRgb argb)
{
    QImage p(w, h, QImage::Format_ARGB32);
    p.fill(argb);
    return p;
}

// A picture whose pixels all differ, with alpha of its own, and never the key colour of its
// bottom-left corner except at that corner.
inline QImage patternPicture(int w, int h, std::uint32_t seed)
{
    // Blue holds x, green y, red the low byte of the seed, and alpha rises by 16 a column from
    // 0x40. With seed 0x55, pixel (2, 3) is 0x60550302. At x = 12 the alpha sum reaches 0x100 and
    // wraps to 0, and from 256 on x or y would spill into the next channel.
    QImage p(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel(x, y,
                       (0x40u + 16u * static_cast<unsigned>(x)) << 24 | (seed & 0xFFu) << 16 |
                           static_cast<unsigned>(y) << 8 | static_cast<unsigned>(x));
    return p;
}

// A picture lamp: slots as given (padded with -2), pictures by image slot.
struct LampSpec {
    int x, y, w, h;
    int number;
    std::vector<int> slots;
    std::vector<std::pair<int, QImage>> pictures;
    bool transparent = false;
    // 0 writes no group tag at all.
    int group = 0;
};

// Turns a spec into an encoded record by filling tags and encoding them once, so a test works on
// the same form of data as the window.
inline tamb::LayoutRecord lampRecord(const LampSpec& s)
{
    tamb::RecTags t = tamb::RecTags::make(4, s.x, s.y, s.w, s.h, s.number);
    if (s.group)
        tamb::setTagInt(t.base, 61, s.group);
    std::vector<int> slots = s.slots;
    // Short lists are filled up with -2 to twelve entries, so {1, 2} becomes 1, 2 and ten times
    // -2; a longer list would be cut to twelve.
    slots.resize(12, -2);
    t.setLampSlots(slots);
    tamb::setTagByte(t.typeTags, 7, 1);
    for (const auto& [slot, picture] : s.pictures)
        tamb::setImage(t, slot, picture, true);
    if (s.transparent)
        tamb::setTagByte(t.typeTags, 9, 1);
    // A failed encoding fails the test but still returns an empty record, so the empty optional is
    // not dereferenced.
    auto r = tamb::encodeRecord(t);
    EXPECT_TRUE(r.has_value());
    return r ? *r : tamb::LayoutRecord{};
}

inline tamb::LayoutRecord backgroundRecord(int w, int h, int offsetX = 0, int offsetY = 0)
{
    tamb::RecTags t = tamb::RecTags::make(1, 0, 0, w, h, 0);
    // The two offsets are written as a pair: (5, 0) stores 5 and 0, while (0, 0) leaves both tags
    // out.
    if (offsetX || offsetY) {
        tamb::setTagInt(t.typeTags, 10, offsetX);
        tamb::setTagInt(t.typeTags, 11, offsetY);
    }
    auto r = tamb::encodeRecord(t);
    EXPECT_TRUE(r.has_value());
    return r ? *r : tamb::LayoutRecord{};
}

// The dialogs of the window answered by the test, the texts they showed kept.
struct Answers {
    std::vector<QString> messages;
    QString folder;
    QStringList files;
    std::vector<QString> folderStarts;
    // The callbacks go into the process-wide dialog table and capture this object, so it must stay
    // at its address and only one can be in charge at a time.
    Answers()
    {
        tooldialogs::Dialogs& d = tooldialogs::dialogs();
        d.message = [this](QWidget*, int, const QString& title, const QString& text, int, int) {
            EXPECT_EQ(title, QStringLiteral("Information"));
            messages.push_back(text);
            return static_cast<int>(QMessageBox::Ok);
        };
        d.folder = [this](QWidget*, const QString&, const QString& start) {
            // Keeps the folder the dialog was asked to start in, so a test can check what the
            // window proposed.
            folderStarts.push_back(start);
            return folder;
        };
        d.files = [this](QWidget*, const QString&, const QString&, const QString&) { return files; };
    }
    // Puts back an empty table, because the callbacks would otherwise point at a destroyed object
    // in the next test.
    ~Answers() { tooldialogs::dialogs() = {}; }
    QString last() const { return messages.empty() ? QString() : messages.back(); }
};

// Member order matters: the window is declared last and so destroyed first, while the records,
// dialog answers and temporary folder it can still reach exist. The host callbacks capture the
// rig, so it must not move.
struct ExportRig {
    testsupport::TempDir dir;
    QString folder; // the export folder
    std::vector<tamb::LayoutRecord> records;
    int group = 0;
    QImage background; // the Background's picture
    QImage glass;      // what backgroundImageOf cuts from, at (0, 0)
    // clearedChanges counts the subset of changed whose notice asked for clearing.
    int changed = 0, clearedChanges = 0, edited = 0, refreshed = 0;
    std::vector<QImage> backgroundsSet;
    std::vector<QString> exportFolders;
    Answers answers;
    std::unique_ptr<LampExport> window;

    ExportRig() : folder(QString::fromStdString(dir.path()) + QStringLiteral("/out"))
    {
        QDir().mkpath(folder);
    }

    // Changes are logged and also applied, so the window reads back its own writes, as with
    // backgroundPicture after setBackgroundPicture.
    LampExport::Host host()
    {
        LampExport::Host h;
        lamptest::recordAccess(h, records, group);
        h.setTransparent = [](tamb::RecTags& t, bool on) { tamb::setTransparent(t, on, true); };
        h.setLampFlags = [](tamb::RecTags& t, int v) { layoutrec::setLampFlags(t, v); };
        h.layoutChanged = [this](bool clear) {
            ++changed;
            clearedChanges += clear ? 1 : 0;
        };
        h.markEdited = [this] { ++edited; };
        h.refreshProperties = [this] { ++refreshed; };
        h.backgroundPicture = [this] { return background; };
        h.setBackgroundPicture = [this](const QImage& p) {
            backgroundsSet.push_back(p);
            background = p;
        };
        h.backgroundImageOf = [this](const QRect& r) {
            // QImage::copy would fill the part outside the picture with blank pixels, so a
            // rectangle that is not wholly inside gives a null picture instead.
            if (glass.isNull() || r.isEmpty() || !glass.rect().contains(r))
                return QImage();
            return glass.copy(r);
        };
        h.gameFolder = [this] { return folder + QStringLiteral("//"); };
        h.exportFolder = [this] {
            // The root until a folder has been set, then the latest one; older ones stay in the
            // list for the test to inspect.
            return exportFolders.empty() ? QStringLiteral("/") : exportFolders.back();
        };
        h.setExportFolder = [this](const QString& f) { exportFolders.push_back(f); };
        return h;
    }

    LampExport& open()
    {
        window = std::make_unique<LampExport>(nullptr, host());
        EXPECT_TRUE(window->isBuilt());
        window->showWindow();
        return *window;
    }
    QObject* find(const char* name) { return window->form->find(QLatin1String(name)); }
    template <class T = QWidget> T* control(const char* name)
    {
        // A missing control or one of another class gives null and a failure that names it.
        auto* c = qobject_cast<T*>(find(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Chooses an item of a radio group as the user does, by clicking its button.
    void choose(const char* group, int item)
    {
        // The button is found by its caption, not by its place among the children, so item counts
        // as an index into the caption tables of itemText.
        auto* g = control<QWidget>(group);
        ASSERT_NE(g, nullptr);
        const auto buttons = g->findChildren<QRadioButton*>();
        ASSERT_LT(item, buttons.size()) << group;
        QRadioButton* b = nullptr;
        for (QRadioButton* r : buttons)
            if (r->text() == itemText(group, item))
                b = r;
        ASSERT_NE(b, nullptr) << group << " item " << item;
        // Clicks near the left edge, on the round indicator; a radio button ignores clicks beyond
        // its indicator and text, where the centre of a wide button can lie.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
        ASSERT_EQ(dfm::controlIndex(find(group)), item) << group;
    }
    static QString itemText(const char* group, int item)
    {
        // Export has an "Overlapping" entry that import lacks, so the indexes part from there on:
        // item 7 is "Overlapping" for ExportType but "All" for ImportType. Any other group name
        // takes the batch captions. The index is not range-checked.
        static const char* const exportItems[] = {"None", "Background", "Off",         "On1", "On2",
                                                  "On3",  "On4",        "Overlapping", "All", "All + BG"};
        static const char* const importItems[] = {"None", "Background", "Off", "On1",     "On2",
                                                  "On3",  "On4",        "All", "All + BG"};
        static const char* const batchItems[] = {"None", "Off", "On1", "On2", "On3", "On4"};
        const QString g = QLatin1String(group);
        if (g == QLatin1String("ExportType"))
            return QLatin1String(exportItems[item]);
        if (g == QLatin1String("ImportType"))
            return QLatin1String(importItems[item]);
        return QLatin1String(batchItems[item]);
    }
    void check(const char* box, bool on)
    {
        auto* b = control<QAbstractButton>(box);
        ASSERT_NE(b, nullptr);
        // Sets the state directly, which emits toggled but not clicked, unlike the helper below.
        b->setChecked(on);
    }
    void click(const char* button)
    {
        auto* b = control<QAbstractButton>(button);
        ASSERT_NE(b, nullptr);
        // A disabled button swallows the click without effect, so this names the cause instead of
        // letting a later check fail.
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool enabled(const char* name)
    {
        auto* w = control<QWidget>(name);
        return w && w->isEnabled();
    }
    void setPath(const QString& path)
    {
        control<QLineEdit>("ExportPath")->setText(QDir::toNativeSeparators(path));
    }
    QString path(const QString& name) const { return folder + u'/' + name; }
    bool exists(const QString& name) const { return QFileInfo::exists(path(name)); }
    // The names in the export folder, sorted.
    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    tamb::RecTags tags(int index)
    {
        // Decoded anew on each call: changing the returned tags does not change the record, and
        // tags taken before an operation do not show its result.
        tamb::RecTags t;
        EXPECT_TRUE(records.at(static_cast<std::size_t>(index)).decode(t));
        return t;
    }
    QImage picture(int index, int slot) { return tamb::image(tags(index), slot); }
};

// The pixels of a picture as straight ARGB words, for comparisons that name the first mismatch.
inline std::vector<QRgb> argbOf(const QImage& p)
{
    // Rows run from the top, so pixel (x, y) has index y * width + x; in a picture 4 wide, (1, 2)
    // is entry 9.
    std::vector<QRgb> out;
    const QImage a = p.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            out.push_back(a.pixel(x, y));
    return out;
}

} // namespace exporttest
