// The ROM loader, the unpacking of MPU5 program images and the sample player, driven through
// their real forms on a real main window.
#include "base/testsupport/tempdir.h"
#include "drivers/mpu4.h"
#include "sound/core/cabineteffects.h"
#include "ui/tests/windowfixture.h"
#include "ui/tools/effectsform.h"
#include "ui/tools/romloader.h"
#include "ui/tools/unpackrom.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <random>

using windowtest::Boxes;
using windowtest::RigWindow;
using windowtest::settle;

namespace {

QWidget* romWidget(dfm::Form* f, const char* name)
{
    // Gives null for a missing form, for an unknown name and for an object that is not a widget.
    return f ? qobject_cast<QWidget*>(f->find(QLatin1String(name))) : nullptr;
}

void clickIn(dfm::Form* f, const char* name)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. On a disabled button
    // click() does nothing, which some tests rely on.
    auto* b = qobject_cast<QAbstractButton*>(f ? f->find(QLatin1String(name)) : nullptr);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

void chooseRow(RomLoader& loader, int row)
{
    auto* list = qobject_cast<QComboBox*>(loader.form()->find(QStringLiteral("TechList")));
    ASSERT_NE(list, nullptr);
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the next line emits it by hand.
    list->setCurrentIndex(row);
    Q_EMIT list->activated(row);
}

bool startEnabled(RomLoader& loader)
{
    // A missing Start button also reads as disabled.
    QWidget* s = romWidget(loader.form(), "Start");
    return s && s->isEnabled();
}

QByteArray patternImage(qsizetype size, unsigned seed)
{
    // The standard fixes the output of mt19937 for a given seed, so each run gets the same bytes.
    // They vary enough that swapped or shifted halves of an image do not match.
    std::mt19937 gen(seed);
    QByteArray image(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        image[i] = char(gen() & 0xFF);
    return image;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Opening for writing empties an existing file, and a short write counts as a failure. The
    // folder has to exist already.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Runs the tool's Python check; the test fails (never skips) without Python.
int runPython(const QString& script, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    // Python writes its tracebacks to stderr; merged, they reach the caller's failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // Covers both a Python that does not start and a script that runs longer than 20 seconds. In
    // either case output stays untouched.
    if (!p.waitForFinished(20000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    // A crashed interpreter gives -1 as well, so 0 means only that the script ended normally and
    // was content.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The demo game copied into a folder of its own, with effect samples beside it when asked.
struct DemoCopy {
    // The order of these members matters: folder is made from dir, and game and rom from folder.
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    QString game = folder + QStringLiteral("/mpu4demo.gam");
    QString rom = folder + QStringLiteral("/mpu4demo.bin");

    DemoCopy()
    {
        // Only the directory of the demo's path is used: the ROM and the layout are copied from
        // there under their fixed names.
        const QFileInfo demo(QStringLiteral(ZENDRY_DEMO_GAME));
        for (const char* suffix : {".bin", ".kpw"})
            EXPECT_TRUE(QFile::copy(demo.absolutePath() + QStringLiteral("/mpu4demo") + QLatin1String(suffix),
                                    folder + QStringLiteral("/mpu4demo") + QLatin1String(suffix)));
        // Written new with bare file names, so the game takes the copied ROM and layout beside it.
        EXPECT_TRUE(writeBytes(game, "System MPU4\r\nROM mpu4demo.bin\r\nLayout mpu4demo.kpw\r\n"));
    }
    // A 16-bit mono PCM file of `count` samples at `rate`.
    void writeWav(const char* name, int count, int rate) const
    {
        QByteArray b;
        // Writes the lowest byte first whatever the host's byte order, as WAV files need.
        auto u32 = [&b](quint32 v) {
            for (int i = 0; i < 4; ++i)
                b.append(char((v >> (8 * i)) & 0xFF));
        };
        auto u16 = [&b](quint16 v) {
            b.append(char(v & 0xFF));
            b.append(char(v >> 8));
        };
        b.append("RIFF");
        // The RIFF size leaves out its own first 8 bytes: 36 bytes of headers plus 2 per sample,
        // so 1600 samples give 3236.
        u32(quint32(36 + 2 * count));
        b.append("WAVEfmt ");
        // The format chunk: 16 bytes long, PCM, one channel, the rate, bytes per second, 2 bytes
        // per frame and 16 bits per sample.
        u32(16);
        u16(1);
        u16(1);
        u32(quint32(rate));
        u32(quint32(rate * 2));
        u16(2);
        u16(16);
        b.append("data");
        u32(quint32(2 * count));
        // A sawtooth of 40 steps that peaks at 39 * 500 = 19500, inside the signed 16-bit range.
        // With a count of 0 the file is a valid header and no samples.
        for (int i = 0; i < count; ++i)
            u16(quint16((i % 40) * 500));
        EXPECT_TRUE(writeBytes(folder + QLatin1Char('/') + QLatin1String(name), b));
    }
};

// Later tests read the platform of the machine's last game even once it closed: the demo's MPU4
// is swapped for the rig's, which is in no platform table, as the other window tests leave it.
// Through the machine operations, under the default machine's lock: the window's worker may
// still be running it.
void leaveTheRigBehind()
{
    rigtest::RigGame rig;
    // Loading the rig is what replaces the remembered platform; closing it again leaves no game
    // loaded but keeps the rig as the last one.
    EXPECT_TRUE(machineapi::loadGame(rig.game)) << machineapi::lastLoadError();
    machineapi::closeGame();
    machineapi::setNoSave(false);
}

struct DemoWindow {
    // Declared first and so destroyed last: the game's files outlive the window and the machine
    // that read them.
    DemoCopy copy;
    Boxes boxes;
    std::unique_ptr<MainWindow> window;

    explicit DemoWindow(const std::function<void(DemoCopy&)>& prepare = {})
    {
        // Has to come before the window, whose constructor already loads the game.
        installGameLoader();
        // Runs after the copy is complete and before the load, so files written here lie beside
        // the game when it is read.
        if (prepare)
            prepare(copy);
        WindowNeighbours n = boxes.neighbours();
        // Answers the question about leaving a game at once, so no box waits for a user.
        n.confirmLeaveGame = [](MainWindow&, bool) { return 1; };
        // The game load sets up the cabinet's effect sounds from the samples beside the game.
        window = std::make_unique<MainWindow>(copy.game.toLocal8Bit().constData(), nullptr, std::move(n));
    }
    ~DemoWindow()
    {
        // The window goes first because it still works with the machine. Then the demo is closed,
        // and last the rig takes its place.
        window.reset();
        defaultMachine().closeGame();
        leaveTheRigBehind();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// ROM loader

TEST(RomLoaderForm, PlatformListNamesAndTheSystemStartReceives)
{
    // The platforms stand in the same order as the rows of TechList; the cases below index both
    // with one row number.
    const auto& platforms = romLoaderPlatforms();
    ASSERT_EQ(platforms.size(), 41u);
    EXPECT_EQ(&platforms, &romLoaderPlatforms()) << "built once";
    Boxes boxes;
    // No game path, so the window starts without a game.
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    ASSERT_TRUE(w.romLoader && w.romLoader->built());
    RomLoader& loader = *w.romLoader;
    auto* list = qobject_cast<QComboBox*>(loader.form()->find(QStringLiteral("TechList")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 41);
    EXPECT_EQ(list->currentIndex(), -1) << "no platform chosen at first";
    EXPECT_EQ(loader.window()->windowTitle(), QStringLiteral("ROM Loader"));

    QStringList started;
    // Records what Start passes on and reports failure, so no game is loaded and the form must
    // return to idle for the next case.
    loader.host.start = [&](const QString& platform, const QStringList& program, const QStringList&,
                            const QStringList&, const QStringList&) {
        started << platform + QLatin1Char(':') + program.join(QLatin1Char(','));
        return false;
    };
    // Start needs a Program entry besides a platform, so one is put in before the platforms are
    // tried.
    loader.romList(0)->addItem(QStringLiteral("p1"));
    struct Case {
        const char* display;
        const char* system;
    } const cases[] = {
        {"Ace SPACE", "spACE"},   {"SYS 80", "SYSTEM80"}, {"MPU 2", "MPU2"},
        {"Phoenix2", "PHOENIX2"}, {"IGT S+", "IGTS+"},    {"Pluto5", "PLUTO5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        const int row = list->findText(QLatin1String(c.display));
        ASSERT_GE(row, 0);
        EXPECT_EQ(platforms[size_t(row)].system, QLatin1String(c.system));
        // Choosing a platform makes the loader look at Start again, which then finds the entry p1
        // and turns the button on.
        chooseRow(loader, row);
        EXPECT_EQ(loader.platform, QLatin1String(c.system));
        ASSERT_TRUE(startEnabled(loader));
        started.clear();
        clickIn(loader.form(), "Start");
        EXPECT_EQ(started, QStringList{QLatin1String(c.system) + QStringLiteral(":p1")});
        EXPECT_TRUE(startEnabled(loader)) << "a failed start leaves the form idle";
        EXPECT_FALSE(romWidget(loader.form(), "Stop")->isEnabled());
    }
    // An index outside the list clears the platform, and Start goes off.
    chooseRow(loader, -1);
    EXPECT_TRUE(loader.platform.isEmpty());
    EXPECT_FALSE(startEnabled(loader));
}

// Start needs both a platform and a Program entry, but only some actions make the form check for
// them. The test walks through which do, then through the moves and removals in the Program list.
TEST(RomLoaderForm, StartWaitsForAPlatformAndAProgramAndTheListsEdit)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    RomLoader& loader = *w.romLoader;
    dfm::Form* f = loader.form();
    QStringList chosen;
    // Captures chosen by reference, so each later assignment to it changes what the chooser
    // returns next.
    loader.choosers.files = [&chosen](QWidget*, const QString&) { return chosen; };
    EXPECT_FALSE(startEnabled(loader));

    // Sound, Video and Slave loads leave Start as it was; a Program load looks again.
    chooseRow(loader, 2);
    EXPECT_FALSE(startEnabled(loader)) << "a platform without a Program entry";
    // Put into the list directly and not through its Load button, so the form does not notice.
    // Both conditions for Start now hold while the button is still off, and any load that looked
    // again would turn it on.
    loader.romList(0)->addItem(QStringLiteral("quiet"));
    chosen = {QStringLiteral("s1")};
    for (const char* button : {"LoadSound", "LoadVideo", "LoadSlave"}) {
        clickIn(f, button);
        EXPECT_FALSE(startEnabled(loader)) << button << " does not look at Start";
    }
    EXPECT_EQ(loader.listItems(1), QStringList{QStringLiteral("s1")});
    EXPECT_EQ(loader.listItems(3), QStringList{QStringLiteral("s1")});
    clickIn(f, "ClearProgram");
    EXPECT_FALSE(startEnabled(loader));
    chosen = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Three files in one load: the check after the second load needs their order kept and d added
    // behind them.
    clickIn(f, "LoadProgram");
    EXPECT_TRUE(startEnabled(loader));
    chosen = {QStringLiteral("d")};
    clickIn(f, "LoadProgram");
    EXPECT_EQ(loader.listItems(0), (QStringList{"a", "b", "c", "d"})) << "appended in the chooser's order";

    // Moves: row 0 up and the last row down do nothing; others move and stay current.
    QListWidget* program = loader.romList(0);
    program->setCurrentRow(0);
    clickIn(f, "ProgramMoveUp");
    EXPECT_EQ(loader.listItems(0), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(program->currentRow(), 0);
    // a changes places with b, and the selection goes along with it from row 0 to row 1.
    clickIn(f, "ProgramMoveDown");
    EXPECT_EQ(loader.listItems(0), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(program->currentRow(), 1);
    program->setCurrentRow(3);
    clickIn(f, "ProgramMoveDown");
    EXPECT_EQ(loader.listItems(0), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(program->currentRow(), 3);
    clickIn(f, "ProgramMoveUp");
    EXPECT_EQ(loader.listItems(0), (QStringList{"b", "a", "d", "c"}));
    EXPECT_EQ(program->currentRow(), 2);

    // Remove on the last row selects the new last; an emptied list turns Start off.
    program->setCurrentRow(3);
    clickIn(f, "ProgramDelete");
    EXPECT_EQ(loader.listItems(0), (QStringList{"b", "a", "d"}));
    EXPECT_EQ(program->currentRow(), 2);
    // Three clicks suffice without choosing a row, because each removal leaves a current row for
    // the next one.
    for (int i = 0; i < 3; ++i)
        clickIn(f, "ProgramDelete");
    EXPECT_TRUE(loader.listItems(0).isEmpty());
    EXPECT_FALSE(startEnabled(loader));
    clickIn(f, "ProgramDelete"); // an empty list: nothing
    EXPECT_TRUE(loader.listItems(0).isEmpty());

    // Browse shows the folder chosen; a cancelled chooser leaves Path.
    loader.choosers.folder = [](QWidget*, const QString& title, const QString&) {
        // The folder is returned only for the expected title, so a wrong title would leave Path
        // without it and fail the check.
        return title == QLatin1String("Select ROM Folder") ? QStringLiteral("/roms/here") : QString();
    };
    clickIn(f, "Browse");
    EXPECT_EQ(qobject_cast<QLineEdit*>(f->find(QStringLiteral("Path")))->text(),
              QStringLiteral("/roms/here"));
    loader.choosers.folder = [](QWidget*, const QString&, const QString&) { return QString(); };
    clickIn(f, "Browse");
    EXPECT_EQ(qobject_cast<QLineEdit*>(f->find(QStringLiteral("Path")))->text(),
              QStringLiteral("/roms/here"));
}

TEST(RomLoaderForm, TheDemoRomStartsRunsAndStopLeavesAnEmptyLayout)
{
    DemoCopy copy;
    Boxes boxes;
    WindowNeighbours n = boxes.neighbours();
    // Leaving the running demo must not wait for an answer.
    n.confirmLeaveGame = [](MainWindow&, bool) { return 1; };
    installGameLoader();
    MainWindow w(nullptr, nullptr, std::move(n));
    RomLoader& loader = *w.romLoader;
    dfm::Form* f = loader.form();
    // Goes through the main form's own click handler, so the connection from there to the loader
    // is tested too.
    w.mainForm->dispatch(QStringLiteral("PlatformClick"), QStringLiteral("OnClick"), nullptr, nullptr);
    EXPECT_TRUE(loader.window()->isVisible());
    // Without a platform Start would stay off and the clicks below would do nothing.
    ASSERT_TRUE(loader.selectPlatform(QStringLiteral("MPU4")));
    // A ROM that cannot be read fails the load with the loader's message; the form stays idle.
    loader.choosers.files = [&copy](QWidget*, const QString&) {
        return QStringList{copy.folder + QStringLiteral("/absent.bin")};
    };
    clickIn(f, "LoadProgram");
    clickIn(f, "Start");
    EXPECT_FALSE(w.isGameLoaded());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0],
              std::make_pair(QStringLiteral("ROM Loader"), QStringLiteral("Could not start that platform.")));
    EXPECT_FALSE(loader.showsRunning());
    EXPECT_TRUE(startEnabled(loader));
    // Emptied so that the check after the second start sees only boxes from that start.
    boxes.shown.clear();
    // Takes the unreadable file off the list; otherwise the next start would be given it together
    // with the real ROM.
    clickIn(f, "ClearProgram");

    loader.choosers.files = [&copy](QWidget*, const QString&) { return QStringList{copy.rom}; };
    clickIn(f, "LoadProgram");
    ASSERT_TRUE(startEnabled(loader));
    clickIn(f, "Start");
    ASSERT_TRUE(w.isGameLoaded()) << defaultMachine().lastLoadError();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(w.systemName(), "MPU4");
    // Running: every control off but Stop.
    EXPECT_TRUE(loader.showsRunning());
    for (const char* name : {"Start", "TechList", "LoadProgram", "ClearSound", "SlaveDelete"})
        EXPECT_FALSE(romWidget(f, name)->isEnabled()) << name;

    // The program runs. Started without a layout it has no reels to find, so it stays in its
    // reel homing and shows no text; its cycles go on.
    auto runMs = [](int ms) {
        // The window's worker may be running the same machine. Under the lock only the slices
        // below advance it, so the difference in now() belongs to them.
        TicketLock held(machineapi::defaultMachineLock());
        const uint32_t before = defaultMachine().now();
        // One millisecond of clock cycles in each slice.
        for (int i = 0; i < ms; ++i)
            defaultMachine().runSlice(MPU4_20::kClock / 1000);
        // Unsigned subtraction, so the result also holds if the counter wraps in between.
        return defaultMachine().now() - before;
    };
    // 100 slices of a thousandth of the clock rate make a tenth of a second of cycles.
    EXPECT_GE(runMs(100), uint32_t(MPU4_20::kClock / 10)) << "the program stands still";

    clickIn(f, "Stop");
    EXPECT_FALSE(w.isGameLoaded());
    // 1024 x 768 is the size of the empty layout that Stop leaves behind.
    EXPECT_EQ(w.mainCabinet->layout.width, 1024);
    EXPECT_EQ(w.mainCabinet->layout.height, 768);
    EXPECT_TRUE(w.mainCabinet->layout.buttons.empty()) << "the platform's panel went with the game";
    EXPECT_FALSE(loader.showsRunning());
    EXPECT_TRUE(startEnabled(loader)) << "idle again with its platform and program";

    // Exit Game empties the lists and the platform.
    w.mainForm->dispatch(QStringLiteral("ExitGameClick"), QStringLiteral("OnClick"), nullptr, nullptr);
    // Stop has already ended the game, so what remains for this to clear is the loader's lists and
    // platform.
    w.exitGame();
    for (int tag = 0; tag < 4; ++tag)
        EXPECT_TRUE(loader.listItems(tag).isEmpty()) << tag;
    EXPECT_TRUE(loader.platform.isEmpty());
    EXPECT_EQ(qobject_cast<QComboBox*>(f->find(QStringLiteral("TechList")))->currentIndex(), -1);
    EXPECT_FALSE(startEnabled(loader));
    // The window is still alive here, unlike in DemoWindow, where it is destroyed before this
    // call.
    leaveTheRigBehind();
}

// ---------------------------------------------------------------------------------------------
// ROM image unpacking

TEST(RomUnpack, SplitMatchesPythonSlicingOfEachMiB)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path()) + QLatin1Char('/');
    // Two blocks of 1 MiB, so the numbering has to run on from p2 to p3 across the block boundary.
    const QByteArray image = patternImage(2 * 1024 * 1024, 7);
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("image.bin"), image));
    // Each MiB is split into its even and its odd bytes, so every file holds 512 KiB: p1 and p2
    // from the first block, p3 and p4 from the second.
    const QStringList written =
        unpackrom::splitImage(image, folder, QStringLiteral("ABC"), QStringLiteral("S"));
    ASSERT_EQ(written, (QStringList{"ABCS.p1", "ABCS.p2", "ABCS.p3", "ABCS.p4"}));
    // Works the split out a second time without the C++ code. For k = 1 and odd = 0 the name is 2
    // * 1 + 0 + 1 = p3, and its content is every second byte of the second MiB from its first byte
    // on.
    const QString script = QStringLiteral("import sys\n"
                                          "d = sys.argv[1]\n"
                                          "img = open(d + 'image.bin', 'rb').read()\n"
                                          "M = 1 << 20\n"
                                          "for k in range(len(img) // M):\n"
                                          "    chunk = img[k * M:(k + 1) * M]\n"
                                          "    for odd in (0, 1):\n"
                                          "        name = d + 'ABCS.p%d' % (2 * k + odd + 1)\n"
                                          "        if open(name, 'rb').read() != chunk[odd::2]:\n"
                                          "            print('differs: ' + name)\n"
                                          "            sys.exit(1)\n");
    QString out;
    EXPECT_EQ(runPython(script, {folder}, &out), 0) << out.toStdString();
    // The image itself and the four parts.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5) << "no temporary file is left";
}

TEST(RomUnpack, NamesTypesAndSizes)
{
    // Items 0 to 7 each have a letter; -1 and 8, just outside, fall back to S. A data pak puts D
    // in front of the letter, so item 5 changes from R to DR.
    struct TypeCase {
        int item;
        bool dataPak;
        const char* code;
    } const types[] = {{0, false, "S"},  {1, false, "A"}, {3, false, "H"}, {7, false, "Z"},
                       {-1, false, "S"}, {8, false, "S"}, {0, true, "DS"}, {5, true, "DR"}};
    for (const TypeCase& c : types)
        EXPECT_EQ(unpackrom::typeCode(c.item, c.dataPak), QLatin1String(c.code)) << c.item << c.dataPak;
    // nameProblem gives an empty text for a good name. Letters, digits, minus and underscore pass;
    // separators, spaces and dots do not. The last name is a single letter outside ASCII in UTF-8,
    // which is refused as well.
    struct NameCase {
        const char* name;
        bool ok;
    } const names[] = {{"ABC", true},  {"A-1_B", true}, {"", false},    {"../X", false},
                       {"A/B", false}, {"A B", false},  {"A.B", false}, {"\xC3\x84", false}};
    for (const NameCase& c : names)
        EXPECT_EQ(unpackrom::nameProblem(QString::fromUtf8(c.name)).isEmpty(), c.ok) << c.name;
    // Only whole multiples of 1 MiB above zero pass. 3 * 512 KiB is refused although it is a
    // multiple of the part size, and one byte too many is enough to fail.
    struct SizeCase {
        qsizetype size;
        bool ok;
    } const sizes[] = {{0, false},
                       {512 * 1024, false},
                       {1024 * 1024, true},
                       {3 * 512 * 1024, false},
                       {2 * 1024 * 1024, true},
                       {1024 * 1024 + 1, false}};
    for (const SizeCase& c : sizes)
        EXPECT_EQ(unpackrom::validImageSize(c.size), c.ok) << c.size;
}

namespace {

// Drives the name dialog when it comes up; a drive that does not end it cancels it.
void driveNameDialog(const std::function<void(QDialog&, dfm::Form*)>& body)
{
    // Must be queued before the command runs: the dialog blocks the test, and its own event loop
    // then fires this timer. The body is captured by value because this helper has returned by
    // that time.
    QTimer::singleShot(0, [body] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no name dialog";
        body(*dialog, nullptr);
        // Also reached when an ASSERT in the body returned early. Without it the dialog would stay
        // open and the test would hang.
        if (dialog->isVisible())
            dialog->done(2);
    });
}

template <class T> T* inDialog(QDialog& d, const char* name)
{
    // Searches all levels below the dialog and gives null if the name is missing or belongs to
    // another type.
    return d.findChild<T*>(QLatin1String(name));
}

void typeName(QDialog& d, const QString& text)
{
    auto* e = inDialog<QLineEdit>(d, "OrigName");
    ASSERT_NE(e, nullptr);
    // Typing then replaces what the field held. Real key events are sent, so whatever the dialog
    // does on input takes place.
    e->selectAll();
    QTest::keyClicks(e, text);
}

struct UnpackRig {
    RigWindow rig;
    // Ends in a slash, so file names are simply appended. It reads rig, which therefore has to be
    // declared before it.
    QString folder = QFileInfo(QString::fromStdString(rig.game.game)).absolutePath() + QLatin1Char('/');
    std::vector<std::pair<QString, QString>> messages;
    std::vector<QString> asked;
    // The reply to the question that ask receives about existing files.
    bool answer = true;
    // Counts how often the command handed over a ROM list; it must stay unchanged when the user
    // declines or a write fails.
    int romListsSet = 0;
    QStringList lastList;

    unpackrom::Dialogs dialogs()
    {
        // The callbacks hold this, so the rig has to outlive each command that uses them.
        unpackrom::Dialogs d;
        d.openImage = [](QWidget*) {
            ADD_FAILURE() << "a loaded game needs no chooser";
            return QString();
        };
        d.message = [this](QWidget*, int, const QString& title, const QString& text) {
            messages.emplace_back(title, text);
        };
        d.ask = [this](QWidget*, const QString&, const QString& text) {
            asked.push_back(text);
            return answer;
        };
        return d;
    }
    // The window's own view of the rig's game, as if its System were MPU5.
    unpackrom::Host mpu5Host()
    {
        unpackrom::Host h = rig.window->unpackHost();
        h.platformIndex = [] { return unpackrom::kMpu5PlatformIndex; };
        // Taken out before the member is replaced; a wrapper that read h.setRomFiles when called
        // would call itself. Passing the names on lets the real loader and game file change too.
        auto set = h.setRomFiles;
        h.setRomFiles = [this, set](const QStringList& names) {
            ++romListsSet;
            lastList = names;
            set(names);
        };
        return h;
    }
};

} // namespace

TEST(RomUnpack, AnMpu5GameSplitsItsRomHexAndTakesTheNewNames)
{
    UnpackRig u;
    MainWindow& w = *u.rig.window;
    const QByteArray image = patternImage(2 * 1024 * 1024, 11);
    // rom.hex in the game's folder is the image the command picks up, without asking for a file.
    ASSERT_TRUE(writeBytes(u.folder + QStringLiteral("rom.hex"), image));
    driveNameDialog([](QDialog& d, dfm::Form*) {
        auto* save = inDialog<QAbstractButton>(d, "SpeedButton1");
        ASSERT_NE(save, nullptr);
        save->click();
        EXPECT_TRUE(d.isVisible()) << "an empty name keeps the dialog open";
        typeName(d, QStringLiteral("abc"));
        // Adds the D, so the type code becomes DS; the typed abc turns up as ABC in the file
        // names.
        inDialog<QCheckBox>(d, "DataPak")->setChecked(true);
        save->click();
        EXPECT_FALSE(d.isVisible());
    });
    unpackrom::run(&w, u.mpu5Host(), u.dialogs());
    const QStringList names{"ABCDS.p1", "ABCDS.p2", "ABCDS.p3", "ABCDS.p4"};
    EXPECT_EQ(u.lastList, names);
    EXPECT_EQ(u.romListsSet, 1);
    EXPECT_EQ(w.romLoader->listItems(0), names) << "the loader's Program list shows them";
    // Read from disk to show that the names were saved in the game file and not just in the
    // window. Either line ending is accepted.
    const QByteArray gameFile = readBytes(QString::fromStdString(u.rig.game.game));
    EXPECT_TRUE(gameFile.contains("ROM ABCDS.p1\nROM ABCDS.p2\nROM ABCDS.p3\nROM ABCDS.p4\n") ||
                gameFile.contains("ROM ABCDS.p1\r\nROM ABCDS.p2\r\nROM ABCDS.p3\r\nROM ABCDS.p4\r\n"))
        << gameFile.toStdString();
    ASSERT_EQ(u.messages.size(), 1u);
    EXPECT_EQ(u.messages[0].first, QStringLiteral("Information"));
    EXPECT_EQ(u.messages[0].second,
              QStringLiteral("Unpacked 4 rom files to: ") + QDir::toNativeSeparators(u.folder));
    // p3 holds the even bytes of the second MiB, so it starts with the image's bytes at 1 MiB + 0,
    // + 2 and + 4.
    EXPECT_EQ(readBytes(u.folder + QStringLiteral("ABCDS.p3")).left(3),
              QByteArray() + image[1024 * 1024] + image[1024 * 1024 + 2] + image[1024 * 1024 + 4]);

    // The same names again: No keeps the files as they are.
    ASSERT_TRUE(writeBytes(u.folder + QStringLiteral("ABCDS.p2"), "old"));
    u.answer = false;
    u.messages.clear();
    // A timer fires once, so the second run needs its own.
    driveNameDialog([](QDialog& d, dfm::Form*) {
        typeName(d, QStringLiteral("abc"));
        inDialog<QCheckBox>(d, "DataPak")->setChecked(true);
        inDialog<QAbstractButton>(d, "SpeedButton1")->click();
    });
    unpackrom::run(&w, u.mpu5Host(), u.dialogs());
    // One question covers all four files; they are not asked about one by one.
    ASSERT_EQ(u.asked.size(), 1u);
    EXPECT_TRUE(u.asked[0].contains(QStringLiteral("ABCDS.p1\nABCDS.p2\nABCDS.p3\nABCDS.p4")))
        << u.asked[0].toStdString();
    EXPECT_EQ(readBytes(u.folder + QStringLiteral("ABCDS.p2")), QByteArray("old"));
    // Still 1 from the first run: after No the command neither writes files nor sets the list.
    EXPECT_EQ(u.romListsSet, 1);
    EXPECT_TRUE(u.messages.empty());
}

TEST(RomUnpack, TheSetTypeChosenInTheDialogNamesTheFiles)
{
    UnpackRig u;
    MainWindow& w = *u.rig.window;
    // 1 MiB, so only the two files p1 and p2 are expected.
    ASSERT_TRUE(writeBytes(u.folder + QStringLiteral("rom.hex"), patternImage(1024 * 1024, 5)));
    // Filled inside the dialog and checked after the command returns, so it has to live out here.
    QStringList offered;
    driveNameDialog([&offered](QDialog& d, dfm::Form*) {
        auto* types = inDialog<QGroupBox>(d, "ROMTypes");
        ASSERT_NE(types, nullptr);
        QAbstractButton* gala = nullptr;
        for (QRadioButton* b : types->findChildren<QRadioButton*>()) {
            offered << b->text();
            if (b->text() == QLatin1String("Gala A"))
                gala = b;
        }
        ASSERT_NE(gala, nullptr);
        // Gala A is item 1, whose code A takes the place of the standard S in the names.
        gala->click();
        typeName(d, QStringLiteral("abc"));
        inDialog<QAbstractButton>(d, "SpeedButton1")->click();
    });
    unpackrom::run(&w, u.mpu5Host(), u.dialogs());
    EXPECT_EQ(offered, (QStringList{"Standard S", "Gala A", "Bingo B", "Message H", "Arcade K", "Rank R",
                                    "Key Y", "Casino Z"}));
    EXPECT_EQ(u.lastList, (QStringList{"ABCA.p1", "ABCA.p2"}));
}

TEST(RomUnpack, RefusedNamesBadImagesAndFailedWrites)
{
    UnpackRig u;
    MainWindow& w = *u.rig.window;
    // A path in the name: Save stays off and says why.
    ASSERT_TRUE(writeBytes(u.folder + QStringLiteral("rom.hex"), patternImage(1024 * 1024, 3)));
    driveNameDialog([](QDialog& d, dfm::Form*) {
        typeName(d, QStringLiteral("../x"));
        auto* save = inDialog<QAbstractButton>(d, "SpeedButton1");
        EXPECT_FALSE(save->isEnabled());
        EXPECT_TRUE(inDialog<QLabel>(d, "Label2")->text().contains(QStringLiteral("only letters")));
        // The button is disabled, so the click does nothing and the dialog must still be there.
        save->click();
        EXPECT_TRUE(d.isVisible());
        inDialog<QAbstractButton>(d, "SpeedButton2")->click();
    });
    unpackrom::run(&w, u.mpu5Host(), u.dialogs());
    EXPECT_EQ(QDir(u.folder).entryList({QStringLiteral("*.p*")}, QDir::Files).size(), 0);
    // The folder above is searched too, since that is where a name starting with ../ would have
    // landed.
    EXPECT_EQ(QDir(u.folder + QStringLiteral("..")).entryList({QStringLiteral("*.p1")}, QDir::Files).size(),
              0);
    EXPECT_TRUE(u.messages.empty());

    // Images of a wrong size: "Invalid ROM file", and no dialog.
    for (qsizetype size : {qsizetype(0), qsizetype(3 * 512 * 1024)}) {
        u.messages.clear();
        ASSERT_TRUE(writeBytes(u.folder + QStringLiteral("rom.hex"), QByteArray(size, '\x5A')));
        unpackrom::run(&w, u.mpu5Host(), u.dialogs());
        ASSERT_EQ(u.messages.size(), 1u) << size;
        EXPECT_EQ(u.messages[0], std::make_pair(QStringLiteral("Error"), QStringLiteral("Invalid ROM file")));
    }

    // A block that cannot be written is named; only the complete files count, the ROM list stays.
    ASSERT_TRUE(writeBytes(u.folder + QStringLiteral("rom.hex"), patternImage(1024 * 1024, 5)));
    // ZZS.p1 can still be written; only the second file fails, which gives the case of a
    // half-finished set.
    ASSERT_TRUE(QDir().mkpath(u.folder + QStringLiteral("ZZS.p2"))); // a folder where the file goes
    u.messages.clear();
    driveNameDialog([](QDialog& d, dfm::Form*) {
        typeName(d, QStringLiteral("zz"));
        inDialog<QAbstractButton>(d, "SpeedButton1")->click();
    });
    // Agrees to an overwrite question, since something called ZZS.p2 is already in the folder.
    u.answer = true;
    unpackrom::run(&w, u.mpu5Host(), u.dialogs());
    // Still 0 after all the runs in this test, the cancelled one and the wrong sizes included.
    EXPECT_EQ(u.romListsSet, 0);
    ASSERT_EQ(u.messages.size(), 2u);
    EXPECT_EQ(u.messages[0].first, QStringLiteral("Error"));
    EXPECT_TRUE(u.messages[0].second.contains(QStringLiteral("ZZS.p2")))
        << u.messages[0].second.toStdString();
    // The closing message counts the complete files, here 1 of the 2.
    EXPECT_EQ(u.messages[1].second,
              QStringLiteral("Unpacked 1 rom files to: ") + QDir::toNativeSeparators(u.folder));
    EXPECT_TRUE(QFileInfo(u.folder + QStringLiteral("ZZS.p1")).isFile());
}

TEST(RomUnpack, AGameThatIsNotMpu5EndsTheCommandSilently)
{
    UnpackRig u;
    MainWindow& w = *u.rig.window;
    // An image of a good size, so that the platform is the only reason for the command to stop.
    ASSERT_TRUE(writeBytes(u.folder + QStringLiteral("rom.hex"), patternImage(1024 * 1024, 9)));
    EXPECT_EQ(w.platformIndex(), 0) << "TESTRIG is in no platform table";
    w.unpackDialogs = u.dialogs();
    // A modal dialog would block the dispatch below. This timer would then run inside the dialog's
    // loop, fail the test and close it.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a dialog came up";
            modal->close();
        }
    });
    w.mainForm->dispatch(QStringLiteral("SplitROMClick"), QStringLiteral("OnClick"), nullptr, nullptr);
    // With no dialog the timer has not run yet; handling events here lets it fire while the test
    // still exists.
    settle();
    EXPECT_TRUE(u.messages.empty());
    EXPECT_EQ(QDir(u.folder).entryList({QStringLiteral("*.p1")}, QDir::Files).size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Sample player

namespace {

bool playerEnabled(EffectsForm& e, const char* name)
{
    // A missing button reads as disabled, so only a true result shows that it exists.
    QWidget* b = romWidget(e.form(), name);
    return b && b->isEnabled();
}

// The preview voice's serial: a new one for every sample started.
uint32_t previewSerial(MainWindow& w)
{
    // The serial is the return value of a setter, so reading it also sets the preview's loop to 0.
    return w.setPreviewLoop(0);
}

} // namespace

TEST(SamplePlayerForm, WithoutAMachineTheListIsEmpty)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.mainForm->dispatch(QStringLiteral("Effects1Click"), QStringLiteral("OnClick"), nullptr, nullptr);
    ASSERT_TRUE(w.effectsForm && w.effectsForm->built());
    EffectsForm& e = *w.effectsForm;
    EXPECT_TRUE(e.window()->isVisible());
    EXPECT_EQ(e.window()->windowTitle(), QStringLiteral("0 Effects"));
    EXPECT_EQ(e.list()->topLevelItemCount(), 0);
    EXPECT_EQ(e.list()->headerItem()->text(0), QStringLiteral("Name"));
    for (const char* name : {"All", "Save", "SaveAll", "Stop"})
        EXPECT_FALSE(playerEnabled(e, name)) << name;
}

TEST(SamplePlayerForm, PlaysListsAndSavesTheDemoMachinesEffects)
{
    // The files are written before the window loads the game, which is when the effects are read.
    // Slot 2 stays empty, so a row number and its slot differ from the third row on.
    DemoWindow d([](DemoCopy& c) {
        c.writeWav("MotorOn.wav", 1600, 16000);  // slot 0
        c.writeWav("SolenoidOn.wav", 800, 8000); // slot 1
        c.writeWav("Wiper.wav", 1200, 12000);    // slot 3
        c.writeWav("BellOff.wav", 0, 8000);      // slot 8: no samples, not listed
    });
    MainWindow& w = *d.window;
    ASSERT_TRUE(w.isGameLoaded()) << defaultMachine().lastLoadError();
    w.mainForm->dispatch(QStringLiteral("Effects1Click"), QStringLiteral("OnClick"), nullptr, nullptr);
    EffectsForm& e = *w.effectsForm;
    QTreeWidget* list = e.list();
    ASSERT_EQ(list->topLevelItemCount(), 3) << e.window()->windowTitle().toStdString();
    EXPECT_EQ(e.window()->windowTitle(), QStringLiteral("3 Effects"));
    // The length is samples divided by rate, in seconds: 1600 / 16000, 800 / 8000 and 1200 / 12000
    // all give 0.100.
    struct Row {
        const char* name;
        int slot;
        const char* samples;
        const char* rate;
        const char* length;
    } const rows[] = {{"Motor On", 0, "1600", "16000", "0.100"},
                      {"Solenoid On", 1, "800", "8000", "0.100"},
                      {"Wiper", 3, "1200", "12000", "0.100"}};
    for (int r = 0; r < 3; ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        EXPECT_EQ(item->text(0), QLatin1String(rows[r].name));
        // The slot is kept as data on the first column, because the row does not give it: Wiper
        // stands in row 2 but comes from slot 3.
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), rows[r].slot);
        EXPECT_EQ(item->text(1), QLatin1String(rows[r].samples));
        EXPECT_EQ(item->text(2), QLatin1String(rows[r].rate));
        EXPECT_EQ(item->text(3), QLatin1String(rows[r].length));
    }
    // Refresh selects the first row and plays nothing.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_FALSE(w.isPreviewPlaying());
    for (const char* name : {"All", "Save", "SaveAll"})
        EXPECT_TRUE(playerEnabled(e, name)) << name;
    EXPECT_FALSE(playerEnabled(e, "Stop"));

    // The rate: the row's own, an Override inside 1000-32000, else the sample's own again.
    auto* override = qobject_cast<QCheckBox*>(e.form()->find(QStringLiteral("Override")));
    auto* rate = qobject_cast<QLineEdit*>(e.form()->find(QStringLiteral("Rate")));
    // All cases play row 0, whose own rate is 16000. 1000 is the lowest override taken, and 32001
    // lies one above the highest.
    struct RateCase {
        bool override;
        const char* edit;
        int played;
    } const rates[] = {{false, "22050", 16000},
                       {true, "500", 16000},
                       {true, "22050", 22050},
                       {true, "32001", 16000},
                       {true, "1000", 1000}};
    for (const RateCase& c : rates) {
        override->setChecked(c.override);
        rate->setText(QLatin1String(c.edit));
        clickIn(e.form(), "Loop");
        EXPECT_EQ(w.previewRate(), c.played) << c.override << " " << c.edit;
        EXPECT_TRUE(playerEnabled(e, "Stop"));
        EXPECT_FALSE(playerEnabled(e, "All"));
        // Ends the preview so that the next case starts from an idle form.
        clickIn(e.form(), "Stop");
        EXPECT_FALSE(playerEnabled(e, "Stop"));
        EXPECT_TRUE(playerEnabled(e, "All"));
    }

    // The volume reaches the label and the voice playing.
    auto* volume = qobject_cast<QSlider*>(e.form()->find(QStringLiteral("Volume")));
    clickIn(e.form(), "Loop");
    volume->setValue(200);
    EXPECT_EQ(qobject_cast<QLabel*>(e.form()->find(QStringLiteral("Vol")))->text(),
              QStringLiteral("Volume : 200"));
    EXPECT_EQ(e.volume(), 200);
    clickIn(e.form(), "Stop");
    EXPECT_FALSE(e.pollTimer()->isActive()) << "Stop stops at once";

    // Keys through the list play each new row once.
    override->setChecked(false);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    // Silences anything the change of row may have started, so the serial read next is a steady
    // starting point.
    clickIn(e.form(), "Stop");
    const uint32_t before = previewSerial(w);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    const uint32_t second = previewSerial(w);
    // A new serial shows that the change of row started a sample, and the rate of 8000 shows it
    // was the second row's.
    EXPECT_NE(second, before);
    EXPECT_EQ(w.previewRate(), 8000);
    EXPECT_FALSE(e.playedBySelection) << "the key's release clears it";
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));
    EXPECT_NE(previewSerial(w), second);
    const uint32_t third = previewSerial(w);
    // The current row does not change, so the serial must not either.
    QTest::keyClick(list, Qt::Key_Down); // the last row: nothing new
    EXPECT_EQ(previewSerial(w), third);
    clickIn(e.form(), "Stop");

    // Play All from the second row runs to the last and stops there.
    list->setCurrentItem(list->topLevelItem(1));
    clickIn(e.form(), "Stop");
    // Begins at the current row and not at the top: the rate checked next is that of the second
    // row.
    clickIn(e.form(), "All");
    EXPECT_TRUE(e.playAll);
    EXPECT_EQ(w.previewRate(), 8000);
    QElapsedTimer t;
    t.start();
    // Two samples of 0.1 s are due, so 4 seconds is only a ceiling that keeps a Play All that
    // never ends from hanging the test.
    while (e.pollTimer()->isActive() && t.elapsed() < 4000)
        settle(20);
    EXPECT_FALSE(e.pollTimer()->isActive()) << "Play All did not end";
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2)) << "it ends on the last row";
    EXPECT_FALSE(playerEnabled(e, "Stop"));
    for (const char* name : {"All", "Save", "SaveAll", "Loop"})
        EXPECT_TRUE(playerEnabled(e, name)) << name;
    // Stop in the middle of Play All ends it at once.
    list->setCurrentItem(list->topLevelItem(0));
    clickIn(e.form(), "Stop");
    clickIn(e.form(), "All");
    clickIn(e.form(), "Stop");
    EXPECT_FALSE(e.playAll);
    EXPECT_FALSE(e.pollTimer()->isActive());
    // Longer than the 0.1 s sample, so a Play All still under way would have moved on to another
    // row by now.
    settle(300);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));

    // Save As with Override 22050 writes a file Python's wave module reads back at that rate.
    testsupport::TempDir out;
    const QString wav = QString::fromStdString(out.file("motor.wav"));
    QString proposed;
    // Takes the place of the file dialog and keeps the proposed name, which is Sample plus the
    // slot number without an extension.
    e.dialogs.saveFile = [&](QWidget*, const QString& name) {
        proposed = name;
        return wav;
    };
    std::vector<QString> warnings;
    // Collects warnings instead of showing them, so that a failed save cannot block the test.
    e.dialogs.warning = [&](QWidget*, const QString&, const QString& text) { warnings.push_back(text); };
    // The override changes only the rate in the file: all 1600 samples are written unchanged and
    // now play in about 0.073 s instead of 0.1 s.
    override->setChecked(true);
    rate->setText(QStringLiteral("22050"));
    clickIn(e.form(), "Save");
    EXPECT_EQ(proposed, QStringLiteral("Sample0"));
    QString pyOut;
    const QString check = QStringLiteral("import sys, wave\n"
                                         "w = wave.open(sys.argv[1], 'rb')\n"
                                         "print(w.getnchannels(), w.getsampwidth() * 8, w.getframerate(), "
                                         "w.getnframes())\n");
    ASSERT_EQ(runPython(check, {wav}, &pyOut), 0) << pyOut.toStdString();
    EXPECT_EQ(pyOut.trimmed(), QStringLiteral("1 16 22050 1600"));

    // Save All: every listed slot at its own rate; a folder that cannot take them is reported.
    const QString folder = QString::fromStdString(out.path());
    e.dialogs.folder = [&folder](QWidget*, const QString&) { return folder; };
    // Override is still checked with 22050, yet Sample1.wav has to come out at 8000: Save All
    // ignores it.
    clickIn(e.form(), "SaveAll");
    // The files are named after slots and not rows, so the third one is Sample3.wav.
    for (const char* name : {"Sample0.wav", "Sample1.wav", "Sample3.wav"})
        EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile()) << name;
    ASSERT_EQ(runPython(check, {folder + QStringLiteral("/Sample1.wav")}, &pyOut), 0) << pyOut.toStdString();
    EXPECT_EQ(pyOut.trimmed(), QStringLiteral("1 16 8000 800"));
    EXPECT_TRUE(warnings.empty());
    e.dialogs.folder = [&folder](QWidget*, const QString&) { return folder + QStringLiteral("/missing"); };
    clickIn(e.form(), "SaveAll");
    // One warning for the whole set: it names the first file, and the other two do not bring one
    // each.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Sample0.wav")) &&
                warnings[0].contains(QStringLiteral("does not exist")))
        << warnings[0].toStdString();
}
