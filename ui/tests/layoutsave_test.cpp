// The layout save commands: which template a save takes, the in-place save's backup, what the
// saved copy leaves out, Publish, the progress window, the layout seed, and a save killed in the
// middle, which must leave the old file or the new one whole.
#include "layout/tests/formfixtures.h"
#include "machine/host/settingsstore.h"
#include "ui/screenwindow.h"
#include "ui/tests/layoutfixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using layouttest::LayoutWindow;

namespace {

// A file that cannot be read is recorded as a failure without stopping the test, and l is returned
// as the reader left it, so the caller's own checks may then fail as well.
tamb::Layout savedLayoutOf(const std::string& path)
{
    tamb::Layout l;
    EXPECT_TRUE(tamb::readLayout(path, l)) << path;
    return l;
}

std::size_t countType(const tamb::Layout& l, std::uint32_t type)
{
    return std::size_t(std::count_if(l.records.begin(), l.records.end(),
                                     [type](const tamb::LayoutRecord& r) { return r.type == type; }));
}

// Temporaries a save may leave behind beside its target.
QStringList leftovers(const std::string& folder)
{
    // Hidden files are listed too, since a temporary may start with a dot. The marker ".tmp." can
    // stand anywhere in the name, while ".saving" has to end it.
    QStringList found;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
        if (name.contains(QLatin1String(".tmp.")) || name.endsWith(QLatin1String(".saving")))
            found << name;
    return found;
}

// An older stored-form layout as the window loads it: the form inside a plain container at G.dat.
struct DatWindow {
    // Declared first and so destroyed last: the folder stays until the window has gone.
    testsupport::TempDir dir;
    std::string source;
    std::unique_ptr<LayoutWindow> lw;

    // True only if the layout loaded and its record list is empty. A stored form fills the typed
    // lists, such as labels and reels, and the .dat tests rely on having that kind of layout.
    bool make(const tamb::Bytes& form)
    {
        source = dir.file("G.dat");
        if (!formfixtures::writeContainer(dir.path(), source, form))
            return false;
        lw = std::make_unique<LayoutWindow>(source);
        return lw->cab().hasLayout && lw->cab().layout.records.empty();
    }
    // Moves the first label as a drag in design mode does: its slot moves, the list follows on save.
    bool moveFirstLabel(int x, int y)
    {
        // The slot is found by listIndex and not by its own position, so it is the one that
        // belongs to labels[0]. Only the slot is changed here; false means that no slot stands for
        // that label.
        for (LabelSlot& s : lw->cab().labelSlots)
            if (s.listIndex == 0) {
                s.x = x, s.y = y;
                lw->cab().layoutModified = true;
                return true;
            }
        return false;
    }
};

// Works for any entry with x, y, width and height. Comparing two results checks the number, the
// order and the places of the entries in one step.
template <typename Entry> std::vector<QRect> rectsOf(const std::vector<Entry>& list)
{
    std::vector<QRect> out;
    for (const Entry& e : list)
        out.emplace_back(e.x, e.y, e.width, e.height);
    return out;
}

} // namespace

TEST(LayoutSaveCommands, TemplateOfSaveLayout)
{
    struct Case {
        const char* name;
        const char* layoutName;
        bool asksTemplate;
    };
    // Both files have the same valid container content, so only the extension decides, and its
    // case does not matter. The .dat row has to ask for a template although its bytes would serve
    // as one.
    const Case cases[] = {
        {"a .KPW in capitals is its own template", "G.KPW", false},
        {"a .dat is not a container template", "G.dat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string source = dir.file("source.kpw");
        ASSERT_TRUE(layouttest::writeKpw(source, rigtest::standardLayout()));
        LayoutWindow lw(source);
        // Changed after loading, so the layout in the window is the same in both rows and only the
        // path that the save looks at differs.
        lw.cab().layoutPath = dir.file(c.layoutName);
        ASSERT_TRUE(copyFileAtomic(source, lw.cab().layoutPath));
        const std::string target = dir.file("out");
        if (c.asksTemplate)
            lw.asked.files.push_back(QString::fromStdString(source));
        // Answers are taken from the front of the queue, so the template, when one is asked for,
        // has to be queued before the target.
        lw.asked.files.push_back(QString::fromStdString(target));
        EXPECT_TRUE(lw.w().saveLayoutDialog());
        const std::vector<QString> expected =
            c.asksTemplate ? std::vector<QString>{QStringLiteral("Container template (.kpw)"),
                                                  QStringLiteral("Save Layout")}
                           : std::vector<QString>{QStringLiteral("Save Layout")};
        EXPECT_EQ(lw.asked.captions, expected);
        // The template question comes with one message box, which the empty answer queue answers
        // with OK.
        EXPECT_EQ(lw.asked.boxes.size(), c.asksTemplate ? 1u : 0u);
        EXPECT_EQ(savedLayoutOf(target + ".kpw").records.size(), lw.cab().layout.records.size())
            << "\".kpw\" appended to the chosen name";
        EXPECT_EQ(lw.cab().layoutPath, dir.file(c.layoutName)) << "a layout with a path keeps it";
        EXPECT_EQ(lw.w().lastStatusText,
                  QStringLiteral("Saved layout to ") + QString::fromStdString(target + ".kpw"));
    }
}

TEST(LayoutSaveCommands, InPlaceSaveKeepsTheBackup)
{
    testsupport::TempDir dir;
    const std::string g = dir.file("G.kpw");
    ASSERT_TRUE(layouttest::writeKpw(g, rigtest::standardLayout()));
    // Read before anything is edited, so that the backup can be compared with the original byte
    // for byte.
    const QByteArray before = layouttest::fileBytes(g);
    LayoutWindow lw(g);
    const std::size_t records = lw.cab().layout.records.size();
    EXPECT_FALSE(lw.w().saveEditedLayout()) << "nothing edited, nothing written";
    // Adding straight to the record list bypasses the editor and does not mark the layout as
    // edited; without the flag set next, the save would return false as it did above.
    lw.cab().layout.records.push_back(rigtest::lampRecord(9, 150, 100, 20, 20));
    lw.w().layoutEdited = true;
    ASSERT_TRUE(lw.w().saveEditedLayout());
    EXPECT_EQ(layouttest::fileBytes(g + ".bak"), before);
    EXPECT_EQ(savedLayoutOf(g).records.size(), records + 1);
    EXPECT_FALSE(lw.w().layoutEdited);
    EXPECT_TRUE(lw.asked.boxes.empty());
}

TEST(LayoutSaveCommands, FailedInPlaceSavesLeaveTheLayout)
{
    struct Case {
        const char* name;
        bool templateAnswered;
        bool errorBox;
    };
    // With no answer queued the template dialog counts as cancelled, which fails quietly because
    // the user chose it. A template that was chosen but cannot be used has to be reported in a
    // box.
    const Case cases[] = {
        {"template dialog cancelled", false, false},
        {"template is no container", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string g = dir.file("G.kpw");
        ASSERT_TRUE(layouttest::writeKpw(g, rigtest::standardLayout()));
        const QByteArray before = layouttest::fileBytes(g);
        LayoutWindow lw(g);
        // A layout that came from somewhere else: the save asks for a template.
        lw.cab().layoutPath = dir.file("G.dat");
        const std::string junk = dir.file("junk.kpw");
        {
            QFile f(QString::fromStdString(junk));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a container at all, but long enough to be read as one if it were one............"
                    "................................................................................");
        }
        if (c.templateAnswered)
            lw.asked.files.push_back(QString::fromStdString(junk));
        lw.w().layoutEdited = true;
        EXPECT_FALSE(lw.w().saveLayoutTo(QString::fromStdString(g)));
        EXPECT_EQ(layouttest::fileBytes(g), before) << "the layout stays where it was";
        // A failed save must not leave a backup either, as the file was never replaced.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(g + ".bak")));
        // The edited flag has to survive the failure, since saveEditedLayout() writes only when it
        // is set.
        EXPECT_TRUE(lw.w().layoutEdited);
        ASSERT_EQ(lw.asked.boxes.size(), c.errorBox ? 1u : 0u);
        if (c.errorBox) {
            EXPECT_EQ(lw.asked.boxes[0].title, QStringLiteral("Error"));
            EXPECT_EQ(lw.asked.boxes[0].text, QStringLiteral("Cannot save layout file!"));
        }
        const QStringList left =
            QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : left)
            EXPECT_FALSE(name.endsWith(QLatin1String(".saving"))) << "temporary left: " << name.toStdString();
    }
}

TEST(LayoutSaveCommands, SavedCopyLeavesBlocksAndHardwareTagsInTheView)
{
    testsupport::TempDir dir;
    tamb::Layout l = rigtest::standardLayout();
    // The view gets one record of type 29, two screens and header tags 107 and 108. The saved copy
    // must drop the first and the last of these but keep the screens.
    l.records.push_back(layouttest::boxRecord(29, 5, 5, 50, 50));
    for (int n : {1, 2}) {
        tamb::ScreenHeader h;
        h.number = n;
        h.width = 320;
        h.height = 240;
        l.records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
    }
    l.setHeaderInt(107, 1);
    l.setHeaderInt(108, 2);
    const std::string g = dir.file("G.kpw");
    ASSERT_TRUE(layouttest::writeKpw(g, l));
    LayoutWindow lw(g);
    MainWindow& w = lw.w();
    ASSERT_EQ(w.screens.size(), 2u);
    // Both rectangles differ from the 320 x 240 in the records, so the saved headers can match
    // only if they were taken from the live windows.
    const QRect moved[] = {QRect(40, 50, 300, 200), QRect(400, 60, 350, 260)};
    for (std::size_t i = 0; i < 2; ++i)
        w.screens[i].window->setGeometry(moved[i]);
    windowtest::settle();
    // The result is a separate copy. What it drops must still be in the Cabinet's own layout, so
    // each check is made on both.
    const tamb::Layout saved = w.layoutToSave();
    EXPECT_EQ(countType(saved, 29), 0u);
    EXPECT_EQ(countType(lw.cab().layout, 29), 1u);
    // The second argument is what headerInt returns for an absent tag, so -1 here means the tag is
    // gone and not merely zero.
    EXPECT_EQ(saved.headerInt(107, -1), -1);
    EXPECT_EQ(saved.headerInt(108, -1), -1);
    EXPECT_EQ(lw.cab().layout.headerInt(107, -1), 1);
    EXPECT_EQ(lw.cab().layout.headerInt(108, -1), 2);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The header stores the frame rectangle, window border included, and not the inner
        // geometry passed to setGeometry.
        const QRect frame = w.screens[i].window->frameGeometry();
        tamb::ScreenHeader h;
        bool found = false;
        // Screens are looked up by number, as other record types lie between them and their
        // position is not fixed. Window i belongs to screen number i + 1.
        for (const tamb::LayoutRecord& r : saved.records)
            if (r.toScreenHeader(h) && h.number == int(i) + 1) {
                found = true;
                break;
            }
        ASSERT_TRUE(found);
        EXPECT_EQ(QRect(h.left, h.top, h.width, h.height), frame);
        EXPECT_NE(frame.size(), QSize(320, 240)) << "the windows did move";
    }
    // The file the in-place save writes leaves them out too; the view keeps them.
    w.layoutEdited = true;
    // The same checks again on the file itself, to show that the in-place save goes through the
    // reduced copy and still leaves the view whole.
    ASSERT_TRUE(w.saveEditedLayout());
    const tamb::Layout file = savedLayoutOf(g);
    EXPECT_EQ(countType(file, 29), 0u);
    EXPECT_EQ(file.headerInt(107, -1), -1);
    EXPECT_EQ(file.headerInt(108, -1), -1);
    EXPECT_EQ(file.records.size(), saved.records.size());
    EXPECT_EQ(countType(lw.cab().layout, 29), 1u);
    EXPECT_EQ(lw.cab().layout.headerInt(107, -1), 1);
    EXPECT_EQ(lw.cab().layout.headerInt(108, -1), 2);
}

TEST(LayoutSaveCommands, PublishLocksOnlyWhatWasSaved)
{
    struct Case {
        const char* name;
        int answer;
        bool fileChosen;
        bool targetExists;
        bool published;
    };
    const Case cases[] = {
        {"answered No changes nothing", QMessageBox::No, false, false, false},
        {"Yes and the dialog cancelled leaves it unpublished", QMessageBox::Yes, false, false, false},
        {"Yes and saved publishes", QMessageBox::Yes, true, false, true},
        {"an existing target is kept as _unpub", QMessageBox::Yes, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string g = dir.file("G.kpw");
        ASSERT_TRUE(layouttest::writeKpw(g, rigtest::standardLayout()));
        LayoutWindow lw(g);
        const std::string target = dir.file("P.kpw");
        if (c.targetExists)
            ASSERT_TRUE(copyFileAtomic(g, target));
        // Without an existing target this is an empty array, and it is compared only in the row
        // that made the target.
        const QByteArray old = layouttest::fileBytes(target);
        // Only the first question takes this answer; a later box would find the queue empty and
        // get OK.
        lw.asked.answers.push_back(c.answer);
        if (c.fileChosen)
            lw.asked.files.push_back(QString::fromStdString(target));
        lw.w().publishLayout();
        ASSERT_FALSE(lw.asked.boxes.empty());
        EXPECT_EQ(lw.asked.boxes[0].text,
                  QStringLiteral("Publishing will permanently lock the caption and notes\r\nAre you sure?"));
        // The answer No ends the command before the file dialog; Yes reaches it exactly once.
        EXPECT_EQ(lw.asked.captions.size(), c.answer == QMessageBox::Yes ? 1u : 0u);
        // Header value 3 is the published mark. It may stay in the open layout only if the file
        // was really written, so a cancelled dialog must leave 0.
        EXPECT_EQ(lw.cab().layout.headerInt(150, 0), c.published ? 3 : 0);
        EXPECT_FALSE(lw.w().publishing);
        // The file carries the mark as well, so it has to be in the layout that is written and
        // cannot be added to the view afterwards.
        if (c.fileChosen)
            EXPECT_EQ(savedLayoutOf(target).headerInt(150, 0), 3);
        // The replaced P.kpw is kept whole as P_unpub.kpw.bak, so the unpublished layout can still
        // be recovered.
        if (c.targetExists)
            EXPECT_EQ(layouttest::fileBytes(dir.file("P_unpub.kpw.bak")), old);
        if (QAction* a = lw.w().formAction(QStringLiteral("PublishLayout")))
            EXPECT_EQ(a->isChecked(), c.published);
    }
}

TEST(LayoutSaveCommands, ProgressRepaintsOnWholePercentages)
{
    testsupport::TempDir dir;
    const std::string g = dir.file("G.kpw");
    tamb::Layout l;
    l.makeBlank(100, 80, 0);
    l.records.push_back(rigtest::lampRecord(1, 10, 10, 10, 10));
    l.records.push_back(rigtest::lampRecord(2, 30, 10, 10, 10));
    ASSERT_TRUE(layouttest::writeKpw(g, l));
    LayoutWindow lw(g);
    // The blank layout brings one Background record and the two lamps make three, which fixes the
    // percentages below.
    ASSERT_EQ(lw.cab().layout.records.size(), 3u);
    ASSERT_TRUE(lw.w().saveWithProgress(lw.w().layoutToSave(), g, dir.file("out.kpw")));
    // One step for each record, rounded down: 1 of 3 is 33, 2 of 3 is 66 and 3 of 3 is 100.
    EXPECT_EQ(lw.w().progressPainted, (std::vector<int>{33, 66, 100}));
    ASSERT_TRUE(lw.w().progressForm && lw.w().progressForm->window);
    EXPECT_EQ(lw.w().progressForm->window->windowTitle(), QStringLiteral("Save Progress ..."));
    EXPECT_FALSE(tamb::saveProgressHooks().encode) << "the hooks are cleared after the save";
}

TEST(LayoutSaveCommands, NoSecondSaveAndNoCloseDuringASave)
{
    testsupport::TempDir dir;
    const std::string g = dir.file("G.kpw");
    ASSERT_TRUE(layouttest::writeKpw(g, rigtest::standardLayout()));
    LayoutWindow lw(g);
    lw.w().show();
    // Set by hand to stand for a save that is still running, as no real one lasts long enough to
    // test against.
    lw.w().savingLayout = true;
    EXPECT_FALSE(lw.w().saveWithProgress(lw.w().layoutToSave(), g, dir.file("second.kpw")));
    // The refusal has to come before any file is created, not after a partial write.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("second.kpw"))));
    EXPECT_FALSE(lw.w().close());
    EXPECT_TRUE(lw.w().isVisible());
    // Lifted again because the window refuses to close while it is set.
    lw.w().savingLayout = false;
}

TEST(LayoutSaveCommands, ClassicAndDatCommandsNeedALayout)
{
    LayoutWindow lw;
    lw.cab().hasLayout = false;
    lw.cab().layoutPath.clear();
    lw.w().exportClassicLayout();
    lw.w().saveLayoutAsDat();
    // One box for each command and no dialog caption: both check for a layout before they ask for
    // a file.
    ASSERT_EQ(lw.asked.boxes.size(), 2u);
    EXPECT_EQ(lw.asked.boxes[0].title, QStringLiteral("Export .kpw"));
    EXPECT_EQ(lw.asked.boxes[0].text, QStringLiteral("No layout is loaded."));
    EXPECT_EQ(lw.asked.boxes[1].text,
              QStringLiteral("No editable layout is loaded (this game uses a manifest/asset fallback)."));
    EXPECT_TRUE(lw.asked.captions.empty());
}

// The .dat transcription writes the loaded form back with the moved label, and keeps every other
// object the reader took out of it.
TEST(LayoutSaveCommands, DatSaveKeepsTheRecordsItReadBack)
{
    LOAD_FORM_OR_SKIP(form, "datsave.bin");
    struct Case {
        const char* name;
        const char* target; // empty: over the loaded file itself, the dialog's offer
    };
    const Case cases[] = {
        {"a new file beside the layout", "copy.dat"},
        {"over the loaded file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatWindow dw;
        ASSERT_TRUE(dw.make(form));
        // A copy taken before the move, so it keeps the places as they were read.
        const tamb::Layout loaded = dw.lw->cab().layout;
        // Exactly two labels are needed: one is moved, and the other, reached by back() further
        // down, shows that its neighbour stays put.
        ASSERT_EQ(loaded.labels.size(), 2u);
        // Lists with entries in them, as comparing two empty ones would prove little about what
        // the save keeps.
        ASSERT_FALSE(loaded.lampImages.empty());
        ASSERT_FALSE(loaded.reels.empty());
        ASSERT_TRUE(dw.moveFirstLabel(300, 120));
        const std::string target = *c.target ? dw.dir.file(c.target) : dw.source;
        dw.lw->asked.files.push_back(QString::fromStdString(target));
        // The Extras entry of the program itself: no neighbour fills its slot there.
        QAction* entry = nullptr;
        for (QAction* a : dw.lw->w().findChildren<QAction*>())
            if (a->text() == QLatin1String("Save Layout as .&dat (transcribe)..."))
                entry = a;
        ASSERT_NE(entry, nullptr);
        // With this hook empty the window's own save has to run, which is the path under test.
        ASSERT_FALSE(dw.lw->w().neighbours.saveLayoutAsDat);
        entry->trigger();

        EXPECT_EQ(dw.lw->asked.captions, std::vector<QString>{QStringLiteral("Save Layout (.dat)")});
        EXPECT_TRUE(dw.lw->asked.boxes.empty());
        EXPECT_EQ(dw.lw->w().lastStatusText,
                  QStringLiteral("Saved layout to ") + QString::fromStdString(target));
        tamb::Layout back;
        ASSERT_TRUE(tamb::readLayout(target, back));
        ASSERT_EQ(back.labels.size(), loaded.labels.size());
        // The move changes the position only, so the width and height must come back as loaded.
        EXPECT_EQ(QRect(back.labels[0].x, back.labels[0].y, back.labels[0].width, back.labels[0].height),
                  QRect(300, 120, loaded.labels[0].width, loaded.labels[0].height));
        for (std::size_t i = 0; i < back.labels.size(); ++i)
            EXPECT_EQ(back.labels[i].caption, loaded.labels[i].caption) << i;
        EXPECT_EQ(rectsOf(back.labels).back(), rectsOf(loaded.labels).back()) << "the other label stays";
        EXPECT_EQ(rectsOf(back.bitmaps), rectsOf(loaded.bitmaps));
        EXPECT_EQ(rectsOf(back.lamps), rectsOf(loaded.lamps));
        EXPECT_EQ(rectsOf(back.lampImages), rectsOf(loaded.lampImages));
        EXPECT_EQ(rectsOf(back.reels), rectsOf(loaded.reels));
        EXPECT_EQ(rectsOf(back.sevenSegs), rectsOf(loaded.sevenSegs));
        EXPECT_EQ(rectsOf(back.buttons), rectsOf(loaded.buttons));
        EXPECT_EQ(leftovers(dw.dir.path()), QStringList());
    }
}

// A .dat save that cannot be made says so and leaves the file it would have replaced as it was.
TEST(LayoutSaveCommands, FailedDatSaveLeavesTheOldFile)
{
    LOAD_FORM_OR_SKIP(form, "datsave.bin");
    struct Case {
        const char* name;
        std::function<void(DatWindow&)> spoil;
        bool targetIsFolder;
        const char* reason; // what the box says after the target's name
    };
    const Case cases[] = {
        {"the loaded file is gone", [](DatWindow& dw) { std::remove(dw.source.c_str()); }, false,
         "cannot be read as a layout container"},
        {"the loaded file is no container any more",
         [](DatWindow& dw) { std::ofstream(dw.source, std::ios::trunc) << "scribbled over"; }, false,
         "cannot be read as a layout container"},
        {"the target is a folder", [](DatWindow&) {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatWindow dw;
        ASSERT_TRUE(dw.make(form));
        ASSERT_TRUE(dw.moveFirstLabel(250, 90));
        const std::string target = dw.dir.file("old.dat");
        // A folder has no content of its own to compare, so a file is put inside it and must
        // survive the failed save.
        const std::string kept = c.targetIsFolder ? target + "/inside" : target;
        if (c.targetIsFolder)
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
        const QByteArray old("the previous transcription, whole");
        {
            QFile f(QString::fromStdString(kept));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(old), old.size());
        }
        // Done after the layout is loaded and the label moved, so the window still shows a good
        // layout and only the save meets the damage.
        c.spoil(dw);
        dw.lw->asked.files.push_back(QString::fromStdString(target));
        dw.lw->w().saveLayoutAsDat();

        ASSERT_EQ(dw.lw->asked.boxes.size(), 1u);
        EXPECT_EQ(dw.lw->asked.boxes[0].icon, int(QMessageBox::Warning));
        EXPECT_EQ(dw.lw->asked.boxes[0].title, QStringLiteral("Save Layout"));
        const QString text = dw.lw->asked.boxes[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The layout was not saved as ") +
                                    QString::fromStdString(target) + QStringLiteral(":\n")))
            << qPrintable(text);
        EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << qPrintable(text);
        // The fixed words before the target's name are 28 characters and the colon with its line
        // feed is 2, so a text longer than the name plus 30 must hold a reason. For the folder
        // row, which expects no certain wording, this is the check that counts.
        EXPECT_GT(text.size(), QString::fromStdString(target).size() + 30) << "no reason given";
        EXPECT_EQ(layouttest::fileBytes(kept), old);
        EXPECT_EQ(leftovers(dw.dir.path()), QStringList());
        EXPECT_FALSE(dw.lw->w().lastStatusText.startsWith(QStringLiteral("Saved layout to")));
        // The move is still in the layout on show, ready for another try.
        ASSERT_FALSE(dw.lw->cab().layout.labels.empty());
        // The helper moved only the slot, so 250 and 90 in the list show that the save had already
        // carried the move over before it failed.
        EXPECT_EQ(dw.lw->cab().layout.labels[0].x, 250);
        EXPECT_EQ(dw.lw->cab().layout.labels[0].y, 90);
    }
}

TEST(LayoutSaveCommands, LayoutSeedSetting)
{
    std::string original;
    // The stored seed is remembered so that the test can put it back at the end.
    const bool had = vorn::settingsGet("LayoutSeed", original);
    struct Case {
        const char* name;
        const char* stored;
        long long expected; // -1: a fresh number
    };
    // "123xyz" gives 123 and "abc" gives 0, and in both the stored text is left alone. Only an
    // empty value makes the function draw a number and store it.
    const Case cases[] = {
        {"leading digits", "123xyz", 123},
        {"no digit gives 0 and stays", "abc", 0},
        {"empty draws anew", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vorn::settingsSet("LayoutSeed", c.stored));
        const unsigned int seed = layoutSeed();
        std::string after;
        ASSERT_TRUE(vorn::settingsGet("LayoutSeed", after));
        if (c.expected >= 0) {
            EXPECT_EQ(seed, static_cast<unsigned int>(c.expected));
            EXPECT_EQ(after, c.stored);
        } else {
            // The upper bound is 2^31 - 2, so the drawn number also fits a signed 32-bit integer.
            EXPECT_LE(seed, 2147483646u);
            EXPECT_EQ(after, std::to_string(seed));
            // The second call must read the stored number; drawing again would change the seed
            // from one call to the next.
            EXPECT_EQ(layoutSeed(), seed) << "drawn once";
        }
    }
    if (had)
        vorn::settingsSet("LayoutSeed", original);
}

// A save killed at any moment leaves the previous file or the new one, never a torn mix.
TEST(LayoutSaveCommands, KilledSaveLeavesOldOrNew)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("G.kpw");
    const std::string tmpl = dir.file("template.kpw");
    ASSERT_TRUE(tamb::writeContainerTemplate(tmpl, true, 3));
    // Two layouts that take a while to compress: records of noise.
    tamb::Layout versions[2];
    // A fixed start value gives the same noise on each run. It runs on through both versions, so
    // their contents differ, as do their heights of 100 and 101.
    std::uint32_t noise = 12345;
    for (int v = 0; v < 2; ++v) {
        versions[v].makeBlank(200, 100 + v, 0);
        for (int r = 0; r < 40; ++r) {
            tamb::LayoutRecord rec = rigtest::lampRecord(r, 1, 1, 5, 5);
            tamb::LayoutRecord big;
            big.type = 200;
            // 40 blocks of 64 KiB are 2.5 MiB for each version, enough that a kill can fall in the
            // middle of a write.
            tamb::Bytes props(64 * 1024);
            for (auto& b : props) {
                // A linear congruential generator that relies on unsigned overflow wrapping at
                // 2^32. The top byte is used because the low bits of such a generator repeat
                // quickly.
                noise = noise * 1664525u + 1013904223u;
                b = std::uint8_t(noise >> 24);
            }
            big.props = std::move(props);
            versions[v].records.push_back(rec);
            versions[v].records.push_back(big);
        }
    }
    // Encoded before the first fork, so the parent has both valid contents to compare with
    // whatever the child leaves behind.
    const tamb::Bytes encoded[2] = {versions[0].encode(), versions[1].encode()};
    // A whole file has to exist before the first round, or a child killed before its first save
    // was done would leave none to find.
    ASSERT_TRUE(versions[0].saveContainer(tmpl, path));
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // The child gets a copy of the layouts and never leaves its loop, so it does not run the
        // test's checks or the destructor that would remove the shared folder.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves forever, alternating the two versions, until killed.
            for (int i = 0;; ++i) {
                // Adding round changes which version a child writes first, so the rounds do not
                // all begin with the same replacement.
                const tamb::Layout& l = versions[(i + round) % 2];
                // The callback writes the whole container to a temporary path, and only then is
                // the target replaced and the old file kept as the backup. Writing to path
                // directly could leave it half written.
                replaceWithBackup(
                    path, path + ".bak", [&](const std::string& tmp) { return l.saveContainer(tmpl, tmp); },
                    nullptr);
            }
        }
        // The waits are 60, 105, 150, 195, 240 and 285 milliseconds, so the kill falls at a
        // different point of the save in each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + 45 * round));
        // SIGKILL cannot be caught, so the child has no chance to finish or tidy up.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so the file cannot change while it is read, and
        // also clears its process entry.
        waitpid(child, &status, 0);
        const tamb::Bytes now = tamb::readContainer(path);
        EXPECT_TRUE(now == encoded[0] || now == encoded[1]) << "torn layout of " << now.size() << " bytes";
        const tamb::Bytes backup = tamb::readContainer(path + ".bak");
        // The backup may be missing if the child died before making one, so it is checked only
        // when it can be read.
        if (!backup.empty())
            EXPECT_TRUE(backup == encoded[0] || backup == encoded[1]);
    }
}

TEST(LayoutSaveCommands, MenuEntriesReachTheCommands)
{
    testsupport::TempDir dir;
    const std::string g = dir.file("G.kpw");
    ASSERT_TRUE(layouttest::writeKpw(g, rigtest::standardLayout()));
    LayoutWindow lw(g);
    MainWindow& w = lw.w();
    // Publish (tag 1) asks its question; the answer No ends it.
    lw.asked.answers.push_back(QMessageBox::No);
    ASSERT_NE(w.formAction(QStringLiteral("PublishLayout")), nullptr);
    w.formAction(QStringLiteral("PublishLayout"))->trigger();
    ASSERT_EQ(lw.asked.boxes.size(), 1u);
    EXPECT_EQ(lw.asked.boxes[0].title, QStringLiteral("Warning"));
    // Save Layout on a record layout goes to its save dialog (cancelled here).
    w.formAction(QStringLiteral("SaveLayout1"))->trigger();
    // No file is queued, so the dialog counts as cancelled; its caption alone shows which command
    // the menu entry reached.
    EXPECT_EQ(lw.asked.captions, std::vector<QString>{QStringLiteral("Save Layout")});
    // Notes opens its window; the Group Browser waits for design mode and goes when it ends.
    w.formAction(QStringLiteral("Notes1"))->trigger();
    ASSERT_TRUE(w.notesForm && w.notesForm->window);
    EXPECT_TRUE(w.notesForm->window->isVisible());
    w.notesForm->window->close();
    w.setEditMode(true);
    w.groupBrowserOpen();
    ASSERT_TRUE(w.groupBrowserForm && w.groupBrowserForm->window);
    EXPECT_TRUE(w.groupBrowserForm->window->isVisible());
    w.setEditMode(false);
    // Leaving design mode hides the browser's window but keeps the form, which is why the pointer
    // can still be used here.
    EXPECT_FALSE(w.groupBrowserForm->window->isVisible());
}

TEST(LayoutSaveCommands, ClassicLayoutExportsOnItsOwnContainer)
{
    testsupport::TempDir dir;
    const std::string g = dir.file("G.kpw");
    ASSERT_TRUE(layouttest::writeKpw(g, rigtest::standardLayout()));
    LayoutWindow lw(g);
    // TAMB's typed lists only: Save Layout becomes the classic export.
    lw.cab().layout.records.clear();
    const std::string out = dir.file("classic");
    lw.asked.files.push_back(QString::fromStdString(out));
    lw.w().formAction(QStringLiteral("SaveLayout1"))->trigger();
    // A single caption means that no template was asked for: the path is still G.kpw, whose
    // container serves for the export.
    EXPECT_EQ(lw.asked.captions, std::vector<QString>{QStringLiteral("Export TAMB Layout (.kpw)")});
    EXPECT_TRUE(lw.asked.boxes.empty());
    // Reading the container back with content shows that the export is a complete container, and
    // that ".kpw" was added to the chosen name.
    EXPECT_FALSE(tamb::readContainer(out + ".kpw").empty());
    EXPECT_EQ(lw.w().lastStatusText,
              QStringLiteral("Exported TAMB .kpw to ") + QString::fromStdString(out + ".kpw"));
}
