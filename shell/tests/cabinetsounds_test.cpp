// Copying TAMB's cabinet sound effects: finding DefaultSounds in the folder the user picks, the
// known names, the copy and its reports, the offer line and its dismissal, over temporary trees
// with the program's own folder and the user data folder moved into them.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "base/testsupport/childtest.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "library/gamepicturecache.h"
#include "library/machinedatabase.h"
#include "machine/host/settingsstore.h"
#include "shell/cabinetsounds.h"
#include "shell/shell.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// An ASSERT in a helper leaves only the helper, so the test goes on after a failed write. The
// default bytes are just a placeholder: the checks here look at file names and counts.
void writeFile(const QString& path, const QByteArray& bytes = QByteArray("RIFF"))
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A DefaultSounds folder holding the known names except the indices in skip, plus extra files.
void makeSounds(const QString& folder, const std::vector<int>& skip, const QStringList& extra = {})
{
    // Made even when every known name is skipped and there are no extras, which leaves an empty
    // folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList& known = vorn::knownSoundNames();
    for (int i = 0; i < known.size(); ++i)
        if (std::find(skip.begin(), skip.end(), i) == skip.end())
            writeFile(folder + QLatin1Char('/') + known[i]);
    for (const QString& name : extra)
        writeFile(folder + QLatin1Char('/') + name);
}

// The half-open run from..to-1, used as a skip list: range(3, 55) leaves out indices 3 to 54 and
// so keeps the first three known names. It is empty when from is not below to.
std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

// The boxes and folder dialogs of one offer: each box answers from the list in turn, each folder
// dialog gives the next folder; both are recorded.
struct Answers {
    Answers(std::vector<int> answers, QStringList chosen)
        : boxAnswers(std::move(answers)), folders(std::move(chosen))
    {
    }
    // Each answer is the index of the button pressed, in the order of the box's button list; in
    // the refusal box 0 is "Choose another folder..." and 1 is "Cancel". Once the list runs out a
    // box gets -1.
    std::vector<int> boxAnswers;
    QStringList folders;
    std::vector<vorn::ShellBox> boxes;
    QStringList folderStarts;

    // The callbacks hold a pointer to this object, so it has to stay in place and alive for as
    // long as the dialogs can be called.
    vorn::ShellDialogs dialogs()
    {
        vorn::ShellDialogs d;
        d.box = [this](QWidget*, const vorn::ShellBox& b) {
            boxes.push_back(b);
            // The box has already been recorded, so the first one has size 1 and takes answer 0.
            const std::size_t i = boxes.size() - 1;
            return i < boxAnswers.size() ? boxAnswers[i] : -1;
        };
        d.chooseFolder = [this](QWidget*, const QString&, const QString& start) {
            folderStarts << start;
            // Each folder is used up as it is given. An empty string stands for a dialog closed
            // without a choice.
            return folders.isEmpty() ? QString() : folders.takeFirst();
        };
        return d;
    }
};

// The program's own folder and the user data folder inside a temporary tree, and the two
// settings of the offer cleared before and after.
struct CabinetSoundsCopy : ::testing::Test {
    testsupport::TempDir root;
    testsupport::ScopedEnv userData{"VORN_USER_DATA_DIR"};
    // Both end in a slash, since the tests and copied() append "DefaultSounds" to them directly.
    QString base, user;

    // Removes the keys instead of writing defaults, so code that reads them finds them unset. If
    // the settings cannot be opened there is nothing to clear.
    static void clearSettings()
    {
        if (const std::unique_ptr<QSettings> s = vorn::openSettings()) {
            s->remove(QStringLiteral("cabinetSoundsOfferDismissed"));
            s->remove(QStringLiteral("cabinetSoundsFrom"));
        }
    }
    void SetUp() override
    {
        clearSettings();
        base = q(root.file("base")) + QLatin1Char('/');
        user = q(root.file("user")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(base));
        ASSERT_TRUE(QDir().mkpath(user));
        // The base folder belongs to the process and not to the fixture, so it would carry over
        // into the next test if TearDown did not reset it.
        vorn::setBaseFolder(base.toStdString());
        userData.set(user.toUtf8().constData());
        // Checks the starting point: were sounds found already, the texts and the offer line under
        // test would be different ones. A failure here keeps the test body from running.
        ASSERT_FALSE(vorn::defaultSoundsInstalled());
    }
    void TearDown() override
    {
        vorn::setBaseFolder("");
        clearSettings();
    }
    QString tree(const char* relative) const { return q(root.file(relative)); }
    // Sorted, so that a comparison does not depend on the directory's order. A missing
    // DefaultSounds folder gives an empty list, the same as an empty one.
    QStringList copied(const QString& folder) const
    {
        QStringList names = QDir(folder + QStringLiteral("DefaultSounds")).entryList(QDir::Files);
        names.sort();
        return names;
    }
};

} // namespace

TEST_F(CabinetSoundsCopy, KnownNamesAreTheEffectTableFiles)
{
    const QStringList& names = vorn::knownSoundNames();
    // The literal 55 in the other tests rests on this: range(n, 55) has to reach the end of the
    // table to leave exactly n known files.
    ASSERT_EQ(names.size(), 55);
    EXPECT_EQ(names.first(), QStringLiteral("MotorOn.wav"));
    EXPECT_EQ(names.last(), QStringLiteral("PullHandleRelease.wav"));
    for (const char* played : {"Stepper.wav", "Sounder.wav", "RelayOn.wav", "RelayOff.wav", "CoinIn.wav"})
        EXPECT_TRUE(names.contains(QLatin1String(played))) << played;
}

TEST_F(CabinetSoundsCopy, FindsDefaultSoundsAtMostOneLevelDown)
{
    // Three known names and one other: 4 WAV files, 3 of them known.
    makeSounds(tree("tamb/TAMB/DefaultSounds"), range(3, 55), {QStringLiteral("Other.wav")});
    makeSounds(tree("cased/TAMB/dEFAULTsOUNDS"), range(1, 55));
    // A complete set, but two levels below "deep", so only the depth of the search can make that
    // case come back empty.
    makeSounds(tree("deep/a/TAMB/DefaultSounds"), {});
    ASSERT_TRUE(QDir().mkpath(tree("plain/TAMB")));
    struct Case {
        const char* name;
        QString chosen;
        QString found;
        int wavs;
        int known;
    };
    const Case cases[] = {
        {"the TAMB folder", tree("tamb/TAMB"), tree("tamb/TAMB/DefaultSounds"), 4, 3},
        {"DefaultSounds itself in another case", tree("cased/TAMB/dEFAULTsOUNDS"),
         tree("cased/TAMB/dEFAULTsOUNDS"), 1, 1},
        {"the TAMB folder finds its own spelling", tree("cased/TAMB"), tree("cased/TAMB/dEFAULTsOUNDS"), 1,
         1},
        {"one level above", tree("tamb"), tree("tamb/TAMB/DefaultSounds"), 4, 3},
        {"a trailing separator and a dot", tree("tamb/./TAMB/"), tree("tamb/TAMB/DefaultSounds"), 4, 3},
        {"two levels above is not searched", tree("deep"), QString(), 0, 0},
        {"no DefaultSounds", tree("plain"), QString(), 0, 0},
        {"not a folder", tree("tamb/TAMB/DefaultSounds/Other.wav"), QString(), 0, 0},
        {"nothing chosen", QString(), QString(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vorn::SoundFolderScan scan = vorn::findSoundFolder(c.chosen);
        EXPECT_EQ(scan.defaultSounds, c.found);
        EXPECT_EQ(scan.wavCount, c.wavs);
        EXPECT_EQ(scan.knownCount, c.known);
        // The missing list holds the known names that were not there, 55 - 3 = 52 for the first
        // case. It stays empty when no folder was found, not filled with all 55.
        EXPECT_EQ(scan.missing.size(), c.found.isEmpty() ? 0 : 55 - c.known);
    }
    // The name is matched without regard to case, but the path returned has the spelling on disk.
    // Only direct children count: "deep" holds just "a", so the second lookup finds nothing.
    EXPECT_EQ(vorn::findSubfolder(tree("cased/TAMB"), QStringLiteral("DefaultSounds")),
              tree("cased/TAMB/dEFAULTsOUNDS"));
    EXPECT_TRUE(vorn::findSubfolder(tree("deep"), QStringLiteral("DefaultSounds")).isEmpty());
}

TEST_F(CabinetSoundsCopy, RefusesFoldersWithoutKnownSoundsAndCopiesNothing)
{
    // Skipping all 55 leaves only the two extra names, so the folder is found and has WAV files,
    // yet none that are known.
    makeSounds(tree("strange/DefaultSounds"), range(0, 55),
               {QStringLiteral("Fanfare.wav"), QStringLiteral("Bong.WAV")});
    ASSERT_TRUE(QDir().mkpath(tree("empty")));
    // Holds index 0 alone, which is MotorOn.wav, the one file expected after the second try.
    makeSounds(tree("good/TAMB/DefaultSounds"), range(1, 55));
    struct Case {
        const char* name;
        QString chosen;
        QString refusal;
    };
    const Case cases[] = {
        {"only unknown WAVs", tree("strange"),
         QDir::toNativeSeparators(tree("strange/DefaultSounds")) +
             QStringLiteral(
                 "\nhas none of TAMB's sound files (CoinIn.wav, Stepper.wav, ButtonDown.wav ...).\n\n"
                 "Choose the folder TAMB.exe is in.")},
        {"no DefaultSounds", tree("empty"),
         QStringLiteral("There is no DefaultSounds folder in\n") + QDir::toNativeSeparators(tree("empty")) +
             QStringLiteral("\n\nChoose the folder TAMB.exe is in: its DefaultSounds folder is beside it.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused, then Cancel: nothing copied.
        Answers cancel{{0, 1}, {c.chosen}};
        // Answer 0 to the first box opens the folder dialog; the refusal is the second box, and
        // answer 1 there cancels. Hence two boxes and a false result.
        EXPECT_FALSE(vorn::offerCabinetSounds(nullptr, cancel.dialogs()));
        ASSERT_EQ(cancel.boxes.size(), 2u);
        EXPECT_EQ(cancel.boxes[1].icon, QMessageBox::Warning);
        EXPECT_EQ(cancel.boxes[1].title, QStringLiteral("Cabinet sound effects"));
        EXPECT_EQ(cancel.boxes[1].text, c.refusal);
        EXPECT_EQ(cancel.boxes[1].buttons,
                  QStringList({QStringLiteral("Choose another folder..."), QStringLiteral("Cancel")}));
        // A refusal must not leave even an empty target folder, as its presence changes what the
        // next offer says.
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("DefaultSounds")));
        // Refused, then another folder that holds them: copied.
        Answers again{{0, 0, 0}, {c.chosen, tree("good/TAMB")}};
        // The three answers go to the offer, to the refusal, where 0 asks for another folder, and
        // to the closing report.
        EXPECT_TRUE(vorn::offerCabinetSounds(nullptr, again.dialogs()));
        ASSERT_EQ(again.folderStarts.size(), 2);
        EXPECT_EQ(again.folderStarts[1], c.chosen) << "the next dialog starts at the folder refused";
        EXPECT_EQ(copied(base), QStringList{QStringLiteral("MotorOn.wav")});
        // The next case begins with a refusal that expects no DefaultSounds folder, so this case's
        // copy has to go, along with the source folder remembered in the settings.
        QDir(base + QStringLiteral("DefaultSounds")).removeRecursively();
        clearSettings();
    }
}

TEST_F(CabinetSoundsCopy, SuccessNamesWhatStaysSilent)
{
    struct Case {
        const char* name;
        std::vector<int> skip;
        QString missingText;
    };
    const QStringList& k = vorn::knownSoundNames();
    // At most four missing names are listed, in table order. Ten missing gives the first four and
    // " ...", exactly four gives all of them without it, and none missing drops the paragraph.
    const Case cases[] = {
        {"45 known", range(0, 10),
         QStringLiteral(
             "\n\n10 of TAMB 20.1's 55 effect sounds were not in that folder (%1, %2, %3, %4 ...); those "
             "effects stay silent.")
             .arg(k[0], k[1], k[2], k[3])},
        {"exactly 4 missing",
         {2, 7, 30, 54},
         QStringLiteral(
             "\n\n4 of TAMB 20.1's 55 effect sounds were not in that folder (%1, %2, %3, %4); those "
             "effects stay silent.")
             .arg(k[2], k[7], k[30], k[54])},
        {"all there", {}, QString()},
    };
    // Gives each case a source of its own, t0, t1 and t2, so files of one case cannot add to the
    // count of the next. The last, t2, is the start folder expected at the end of the test.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tamb = tree("t") + QString::number(n++) + QStringLiteral("/TAMB");
        makeSounds(tamb + QStringLiteral("/DefaultSounds"), c.skip, {QStringLiteral("Mine.wav")});
        // Done before the copy and not after it, so the last case's files remain for the checks
        // that need sounds already present.
        QDir(base + QStringLiteral("DefaultSounds")).removeRecursively();
        Answers a{{0, 0}, {tamb}};
        EXPECT_TRUE(vorn::offerCabinetSounds(nullptr, a.dialogs()));
        ASSERT_EQ(a.boxes.size(), 2u);
        EXPECT_TRUE(a.boxes[0].text.endsWith(QStringLiteral("Your TAMB folder is only read.")))
            << "nothing present yet";
        // The added 1 is Mine.wav: WAV files with unknown names are copied as well. With ten
        // skipped that makes 55 - 10 + 1 = 46.
        const int count = 55 - static_cast<int>(c.skip.size()) + 1;
        EXPECT_EQ(a.boxes[1].icon, QMessageBox::Information);
        EXPECT_EQ(
            a.boxes[1].text,
            QStringLiteral("%1 sound files copied from\n%2\nto\n%3DefaultSounds\n\nThese are TAMB's own "
                           "sounds, copied from your installation. They play from the next game you start.")
                    .arg(count)
                    .arg(QDir::toNativeSeparators(tamb + QStringLiteral("/DefaultSounds")), base) +
                c.missingText);
        EXPECT_EQ(copied(base).size(), count);
        const std::unique_ptr<QSettings> s = vorn::openSettings();
        // The folder the user chose is remembered, not the DefaultSounds folder found inside it.
        EXPECT_EQ(s->value(QStringLiteral("cabinetSoundsFrom")).toString(), tamb);
    }
    // Once present the offer says a copy replaces them, and the folder dialog starts where the
    // last copy came from.
    Answers again{{1}, {}};
    EXPECT_FALSE(vorn::offerCabinetSounds(nullptr, again.dialogs()));
    EXPECT_TRUE(again.boxes[0].text.endsWith(QStringLiteral(
        "\n\nVORN already has a DefaultSounds folder; copying again replaces its files with yours.")));
    EXPECT_TRUE(again.folderStarts.isEmpty()) << "Cancel on the first box ends the offer";
    Answers start{{0}, {}};
    // Answer 0 opens the folder dialog, which is then closed without a choice. That ends the
    // offer, but the folder it started at has been recorded.
    EXPECT_FALSE(vorn::offerCabinetSounds(nullptr, start.dialogs()));
    EXPECT_EQ(start.folderStarts, QStringList{tree("t2/TAMB")});
}

TEST_F(CabinetSoundsCopy, AFailedCopyKeepsWhatWasCopiedAndSaysWhich)
{
    const QString source = tree("tamb/TAMB/DefaultSounds");
    // Leaves five files, so there are some on both sides of the one that will fail.
    makeSounds(source, range(5, 55));
    // The third file in the folder's own order meets a folder of its name in the target.
    QStringList order;
    // Read with readdir because QDir would sort the names. The checks below need the order in
    // which the copy meets the files, which is up to the file system.
    DIR* d = ::opendir(source.toLocal8Bit().constData());
    ASSERT_NE(d, nullptr);
    while (dirent* e = ::readdir(d))
        if (QString name = QString::fromLocal8Bit(e->d_name); name.endsWith(QStringLiteral(".wav")))
            order << name;
    ::closedir(d);
    ASSERT_EQ(order.size(), 5);
    // A file cannot replace a folder of the same name, which makes the third copy fail for any
    // user, the superuser included.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("DefaultSounds/") + order[2]));
    Answers a{{0, 0}, {tree("tamb/TAMB")}};
    EXPECT_FALSE(vorn::offerCabinetSounds(nullptr, a.dialogs()));
    ASSERT_EQ(a.boxes.size(), 2u);
    EXPECT_EQ(a.boxes[1].icon, QMessageBox::Warning);
    EXPECT_TRUE(a.boxes[1].text.startsWith(QStringLiteral("The sounds could not be copied to\n") + base +
                                           QStringLiteral("DefaultSounds\n\na file could not be copied: ")))
        << a.boxes[1].text.toStdString();
    // The copy stops at the first failure and takes nothing back: the two files before it stay,
    // and the one after it is never tried.
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("DefaultSounds/") + order[0]).isFile());
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("DefaultSounds/") + order[1]).isFile());
    EXPECT_FALSE(QFileInfo(base + QStringLiteral("DefaultSounds/") + order[3]).exists());
    // The source folder is remembered only after a copy that succeeded.
    EXPECT_TRUE(vorn::openSettings()->value(QStringLiteral("cabinetSoundsFrom")).toString().isEmpty());

    const vorn::SoundCopyResult missing = vorn::copyCabinetSounds(tree("nowhere"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.count, 0);
    EXPECT_EQ(missing.error, QStringLiteral("not a folder: ") + tree("nowhere"));
    ASSERT_TRUE(QDir().mkpath(tree("nothing")));
    // Finding nothing to copy counts as a failure, though no single step went wrong. The target is
    // the folder that would hold DefaultSounds, here the program's own, and "beside" is true for
    // it.
    const vorn::SoundCopyResult none = vorn::copyCabinetSounds(tree("nothing"));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, QStringLiteral("no sound files were copied"));
    EXPECT_TRUE(none.beside);
    EXPECT_EQ(none.target, base);
}

namespace {

// Serves as both user and group id. Being a number, it needs no entry in the user database.
constexpr uid_t kNobody = 65534;

} // namespace

// Run by ReadOnlyProgramFolderSendsThemToTheUserData in a process of its own: as an ordinary
// user, the program folder that user cannot write.
TEST(CabinetSoundsCopyChild, DISABLED_ChildReadOnlyProgramFolder)
{
    // The parent test passes its tree in this variable; run without it, the child fails here
    // before it changes anything.
    const std::optional<std::string> rootText = vorn::environmentText("SHELL_TEST_SOUNDS_ROOT");
    ASSERT_TRUE(rootText && !rootText->empty());
    const QString root = q(*rootText);
    // Permission bits do not stop the superuser from writing, so the child gives up those rights
    // first. The order matters: after setuid the process may no longer change its groups, so they
    // go before it.
    if (::geteuid() == 0) {
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setgid(kNobody), 0);
        ASSERT_EQ(::setuid(kNobody), 0);
    }
    const QString base = root + QStringLiteral("/base/");
    const QString user = root + QStringLiteral("/user/");
    vorn::setBaseFolder(base.toStdString());
    // Without this the offer could copy into the program folder, and the checks below would fail
    // for a reason hard to see.
    ASSERT_FALSE(vorn::isFolderWritable(base.toStdString()));
    Answers a{{0, 0}, {root + QStringLiteral("/src")}};
    EXPECT_TRUE(vorn::offerCabinetSounds(nullptr, a.dialogs()));
    ASSERT_EQ(a.boxes.size(), 2u);
    EXPECT_TRUE(a.boxes[1].text.contains(QStringLiteral("\nto\n") + user + QStringLiteral("DefaultSounds\n")))
        << a.boxes[1].text.toStdString();
    EXPECT_TRUE(
        a.boxes[1].text.contains(QStringLiteral("\n\nThe VORN program folder cannot be written, so they are "
                                                "in VORN's data folder; VORN reads them there.")));
    EXPECT_TRUE(QFileInfo(user + QStringLiteral("DefaultSounds/MotorOn.wav")).isFile());
    // Sounds in the user data folder count as installed too. soundsFolder gives the folder that
    // holds DefaultSounds, not DefaultSounds itself.
    EXPECT_TRUE(vorn::defaultSoundsInstalled());
    EXPECT_EQ(q(vorn::soundsFolder()), user);
}

TEST_F(CabinetSoundsCopy, ReadOnlyProgramFolderSendsThemToTheUserData)
{
    const QString top = tree("ro");
    makeSounds(top + QStringLiteral("/src/DefaultSounds"), range(1, 55));
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/base")));
    // Made beforehand so the child has a place for its settings that it can write, apart from the
    // program folder.
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/user/config")));
    // An ordinary user cannot write the program folder; the superuser's child becomes one.
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    // Read and enter, but no write, for the owner as well, so an ordinary user who owns the folder
    // is also kept out.
    ASSERT_EQ(::chmod((top + QStringLiteral("/base")).toLocal8Bit().constData(), 0555), 0);
    // chown does not descend into folders, so each path is named. The program folder is left out
    // on purpose and stays with the superuser, whom the child no longer is.
    if (::geteuid() == 0)
        for (const char* owned :
             {"", "/user", "/user/config", "/src", "/src/DefaultSounds", "/src/DefaultSounds/MotorOn.wav"})
            ASSERT_EQ(::chown((top + QLatin1String(owned)).toLocal8Bit().constData(), kNobody, kNobody), 0)
                << owned;
    // A separate process, because giving up the superuser's rights cannot be undone and would
    // affect the tests that follow. The variables point its user data and configuration into the
    // tree.
    const testsupport::ChildRun run = testsupport::runChildTest(
        "CabinetSoundsCopyChild.DISABLED_ChildReadOnlyProgramFolder",
        {{"SHELL_TEST_SOUNDS_ROOT", top.toStdString()},
         {"VORN_USER_DATA_DIR", (top + QStringLiteral("/user")).toStdString()},
         {"XDG_CONFIG_HOME", (top + QStringLiteral("/user/config")).toStdString()}});
    EXPECT_TRUE(run.passed) << run.out;
    // Looks at the disk from the parent as well, so a child that ended without copying would not
    // pass.
    EXPECT_TRUE(QFileInfo(top + QStringLiteral("/user/DefaultSounds/MotorOn.wav")).isFile());
    EXPECT_FALSE(QFileInfo::exists(top + QStringLiteral("/base/DefaultSounds")));
    ::chmod((top + QStringLiteral("/base")).toLocal8Bit().constData(), 0755);
}

namespace {

// The host owns the shell. The database and the picture cache are declared before the host, so
// they are destroyed after it and the shell's pointers to them stay valid to its end.
struct ShownShell {
    MachineDatabase database;
    PictureCache pictures;
    std::unique_ptr<QWidget> host;
    vorn::Shell* shell = nullptr;

    ShownShell()
    {
        database.replaceMachines({}, {}, {});
        host = std::make_unique<QWidget>();
        shell = new vorn::Shell(host.get(), &database, &pictures);
        host->resize(1280, 900);
        shell->setGeometry(0, 0, 1280, 900);
        host->show();
    }
    // Looks the line up by object name. If that name changes this gives null, and the callers use
    // the result without checking.
    QWidget* line() const { return shell->findChild<QWidget*>(QStringLiteral("vornSoundsLine")); }
};

// One row is enough to make the library count as not empty, which is what brings up the offer
// line.
std::vector<vorn::LibraryRow> oneGame()
{
    vorn::LibraryRow r;
    r.title = QStringLiteral("Cash Cow");
    r.path = QStringLiteral("/g/cow.gam");
    r.status = QStringLiteral("OK");
    return {r};
}

} // namespace

TEST_F(CabinetSoundsCopy, TheOfferLineShowsWithGamesUntilDismissedOrCopied)
{
    {
        ShownShell s;
        EXPECT_TRUE(s.line()->isHidden()) << "an empty library hides the line";
        s.shell->setGames(oneGame());
        EXPECT_FALSE(s.line()->isHidden());
        // The line's link runs the offer with the shell's dialogs.
        Answers a{{1}, {}};
        // Replaced before the click; the shell's own dialogs would wait for a user.
        s.shell->dialogs = a.dialogs();
        s.shell->findChild<QAbstractButton*>(QStringLiteral("vornSoundsFind"))->click();
        ASSERT_EQ(a.boxes.size(), 1u);
        EXPECT_EQ(a.boxes[0].title, QStringLiteral("Cabinet sound effects"));
        // Cancelling the offer is not dismissing it, so the line stays until its own dismiss
        // button is pressed.
        EXPECT_FALSE(s.line()->isHidden());
        s.shell->findChild<QAbstractButton*>(QStringLiteral("vornSoundsDismiss"))->click();
        EXPECT_TRUE(s.line()->isHidden());
        EXPECT_TRUE(vorn::cabinetSoundsOfferDismissed());
    }
    {
        // A later run: still put away, while the library menu's entry still offers the copy.
        ShownShell s;
        s.shell->setGames(oneGame());
        EXPECT_TRUE(s.line()->isHidden());
        Answers a{{1}, {}};
        s.shell->dialogs = a.dialogs();
        // Set after the line above, which replaces the whole set of dialogs. It stands in for the
        // user's pick: returning the entry with this text chooses it, and null chooses nothing, so
        // a changed text shows up as a missing box.
        s.shell->dialogs.menu = [](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->text() == QStringLiteral("Cabinet sound effects: find my TAMB folder..."))
                    return action;
            return nullptr;
        };
        s.shell->showLibraryMenu(nullptr);
        EXPECT_EQ(a.boxes.size(), 1u);
    }
    // Takes back the dismissal stored by the first block. Otherwise the line would be hidden below
    // for that reason, and not because sounds are present.
    clearSettings();
    {
        // Sounds present: no line, whether or not dismissed.
        makeSounds(base + QStringLiteral("DefaultSounds"), range(1, 55));
        ShownShell s;
        s.shell->setGames(oneGame());
        EXPECT_TRUE(s.line()->isHidden());
    }
}
