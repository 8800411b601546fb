// Game pictures: the run over the library's games without a picture, the automatic picture of a
// game left running on screen, and the picture viewer's file names.
#include "windowfixture.h"

#include "base/testsupport/tempdir.h"
#include "ui/gamepictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>

#include <fstream>

namespace {

// Drives the main window's game pictures with a clock that moves only when a test moves it, so
// waits of seconds or minutes take no real time. A rig holds a window with a game, answers the
// window's message boxes with Yes and keeps their texts. The window tests supply the library's
// list through a callback, start a run or arm the watch, then tick on both sides of a clock jump
// and check the picture beside the game, the report and the flags. Three tests need no window and
// call the file helpers on a temporary directory.
struct PictureRig {
    windowtest::RigWindow rw;
    testsupport::TempDir other;
    qint64 now = 0;
    QString rigGame;
    std::vector<std::tuple<int, QString, QString>> boxes;

    PictureRig()
    {
        MainWindow& w = *rw.window;
        rigGame = QString::fromStdString(rw.game.game);
        // This callback and the message box one capture this, so a rig must stay where it was
        // built.
        w.pictureClockMs = [this] { return now; };
        // With this flag set armPictureWatch watches nothing, as the scripted case further down
        // shows, so it has to be off for a watch to start.
        w.picturesScripted = false;
        w.messageBox = [this](int, const QString& title, const QString& text, int, int) {
            boxes.emplace_back(0, title, text);
            return int(QMessageBox::Yes);
        };
        w.resize(400, 300);
        w.show();
        windowtest::settle();
    }
    QString write(const char* name, const char* text)
    {
        const std::string path = other.file(name);
        // The stream is a temporary, so the file is flushed and closed before its path is handed
        // out.
        std::ofstream(path) << text;
        return QString::fromStdString(path);
    }
    // The watched game made ready and left ready for ms.
    void runReady(qint64 ms)
    {
        MainWindow& w = *rw.window;
        w.mainCabinet->setTurbo(false);
        // Two ticks bracket the jump: the first lets the window see the game ready before time
        // passes, the second lets it act on the ms that went by.
        w.pictureTick();
        now += ms;
        w.pictureTick();
    }
};

} // namespace

TEST(GamePictures, RunMakesTheMissingPictureAndPassesOverTheRest)
{
    PictureRig r;
    MainWindow& w = *r.rw.window;
    const QString linkedSet = r.write("set.gam", "System TESTRIG\nInstance \"a.gam\" -X 0\n");
    const QString broken = r.write("broken.gam", "System TESTRIG\n");
    const QString pictured = r.write("done.gam", "System TESTRIG\n");
    // The picture's name is the whole game name plus .jpg. Its content is no JPEG, so the file
    // being there is enough to count as a picture.
    r.write("done.gam.jpg", "x");
    std::vector<QString> forgotten;
    // Seven entries leave one game to make. The second rigGame, the linked set, the entry marked
    // ok in small letters, the pictured game, the file that does not exist and the empty path are
    // not queued; of these only the linked set shows up in picturesLinked.
    w.pictureLibrary.games = [&] {
        return std::vector<PictureLibrary::Entry>{
            {r.rigGame, QStringLiteral("OK")}, {r.rigGame, QStringLiteral("OK")},
            {linkedSet, QStringLiteral("OK")}, {broken, QStringLiteral("ok")},
            {pictured, QStringLiteral("OK")},  {r.other.file("gone.gam").c_str(), QStringLiteral("OK")},
            {QString(), QStringLiteral("OK")}};
    };
    w.pictureLibrary.forget = [&forgotten](const QString& p) { forgotten.push_back(p); };

    w.makeMissingPictures(false);
    ASSERT_TRUE(w.picturesRunning);
    EXPECT_EQ(w.picturesTotal, 1) << "the same game listed twice is made once";
    EXPECT_EQ(w.picturesLinked, 1);
    EXPECT_TRUE(r.boxes.empty()) << "a run without questions asks nothing";
    EXPECT_TRUE(w.mainCabinet->pictureBatch);
    // The run sets the watch itself, so runReady can follow without a call to armPictureWatch.
    EXPECT_EQ(w.pictureWatchedGame, r.rigGame);

    r.runReady(3001);
    const QString picture = r.rigGame + QStringLiteral(".jpg");
    ASSERT_TRUE(QFile::exists(picture));
    QImageReader reader(picture);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_LE(reader.size().width(), 680);
    // The library is told to forget exactly the game that got its picture, and once.
    EXPECT_EQ(forgotten, std::vector<QString>{r.rigGame});
    EXPECT_FALSE(w.picturesRunning);
    EXPECT_EQ(w.picturesMade, 1);
    EXPECT_EQ(w.lastPictureReport,
              QStringLiteral("Pictures made: 1 of 1.\n\n1 linked set(s) were passed over."));
    EXPECT_FALSE(w.isGameLoaded()) << "no game at the end of a run";
    EXPECT_FALSE(w.mainCabinet->pictureBatch);
}

TEST(GamePictures, GameNeverReadyIsPassedOverAfterNinetySeconds)
{
    PictureRig r;
    MainWindow& w = *r.rw.window;
    w.pictureLibrary.games = [&] {
        return std::vector<PictureLibrary::Entry>{{r.rigGame, QStringLiteral("OK")}};
    };
    w.makeMissingPictures(false);
    ASSERT_TRUE(w.picturesRunning);
    // Design mode keeps the game from counting as ready. Without it the 60000 ms below would be
    // far over the three seconds and a picture would be made.
    w.mainCabinet->setEditMode(true);
    r.runReady(60000);
    EXPECT_TRUE(w.picturesRunning);
    // 60000 + 30001 = 90001 ms since the run began, just past the limit.
    r.now += 30001;
    w.pictureTick();
    EXPECT_FALSE(w.picturesRunning);
    EXPECT_FALSE(QFile::exists(r.rigGame + QStringLiteral(".jpg")));
    EXPECT_EQ(w.lastPictureReport,
              QStringLiteral(
                  "Pictures made: 0 of 1. The rest did not load or did not finish starting up in time."));
}

TEST(GamePictures, NormalLoadGetsAPictureAfterThreeSecondsUnlessDesigned)
{
    struct Case {
        const char* name;
        bool design;
        qint64 wait;
        bool picture;
    };
    // The limit is inclusive: 3000 ms gives a picture and 2999 does not. The last two cases wait
    // longer than needed, so only the mode can hold the picture back.
    const Case cases[] = {{"3 s on screen", false, 3000, true},
                          {"not yet", false, 2999, false},
                          {"design mode", true, 5000, false},
                          {"scripted run", false, 5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureRig r;
        MainWindow& w = *r.rw.window;
        // The case is picked out by its name, so changing that string in the table also changes
        // what is tested.
        const bool scripted = std::string(c.name) == "scripted run";
        w.picturesScripted = scripted;
        // The scripted flag is set before this call because arming depends on it.
        w.armPictureWatch();
        ASSERT_EQ(w.pictureWatchedGame, scripted ? QString() : r.rigGame);
        w.mainCabinet->setEditMode(c.design);
        r.runReady(c.wait);
        EXPECT_EQ(QFile::exists(r.rigGame + QStringLiteral(".jpg")), c.picture);
        // The watch ends once the picture is made. In the "not yet" and design cases the game
        // stays watched, so a later tick could still take it.
        EXPECT_EQ(w.pictureWatchedGame.isEmpty(), c.picture || scripted);
    }
}

TEST(GamePictures, EveryGamePicturedAsksNothingWithoutQuestions)
{
    struct Case {
        bool ask;
        std::size_t boxes;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.ask);
        PictureRig r;
        MainWindow& w = *r.rw.window;
        const QString broken = r.write("broken.gam", "System TESTRIG\n");
        w.pictureLibrary.games = [&] {
            // The status NO makes this a non-runner, so nothing is left to make even though
            // broken.gam has no picture.
            return std::vector<PictureLibrary::Entry>{{broken, QStringLiteral("NO")}};
        };
        w.makeMissingPictures(c.ask);
        EXPECT_FALSE(w.picturesRunning);
        ASSERT_EQ(r.boxes.size(), c.boxes);
        if (c.ask)
            EXPECT_EQ(
                std::get<2>(r.boxes[0]),
                QStringLiteral("Every game in the library has a picture.\n\n1 non-runner(s) are left out."));
    }
}

TEST(GamePictures, FailedLayoutSaveDoesNotStartTheRun)
{
    struct Case {
        const char* name;
        bool saves;
        bool running;
    };
    for (const Case c : {Case{"save fails", false, false}, Case{"saved", true, true}}) {
        SCOPED_TRACE(c.name);
        PictureRig r;
        MainWindow& w = *r.rw.window;
        w.pictureLibrary.games = [&] {
            return std::vector<PictureLibrary::Entry>{{r.rigGame, QStringLiteral("OK")}};
        };
        w.layoutEdited = true;
        ASSERT_FALSE(w.cabinet->layout.records.empty());
        // Stands in for the real save, reached because the rig answers Yes. When it returns false
        // the run must not start and layoutEdited must stay set, or the edits would pass for
        // saved.
        w.layoutSaver = [&c] { return c.saves; };
        w.makeMissingPictures(true);
        EXPECT_EQ(w.picturesRunning, c.running);
        EXPECT_EQ(w.layoutEdited, !c.saves);
        ASSERT_EQ(r.boxes.size(), 2u) << "the question, then the layout's warning";
        EXPECT_TRUE(
            std::get<2>(r.boxes[0]).startsWith(QStringLiteral("1 game(s) in the library have no picture.")));
        EXPECT_EQ(std::get<2>(r.boxes[1]), QStringLiteral("Layout has changed, Save before exit?"));
        // A run that did start is stopped here, so both cases end with no run going.
        if (w.picturesRunning)
            w.finishPictures(true);
        EXPECT_FALSE(w.picturesRunning);
    }
}

TEST(GamePictures, PictureIsScaledToAtMost680Wide)
{
    testsupport::TempDir dir;
    struct Case {
        int w, h;
        QSize out;
    };
    // Only the width is capped and the shape is kept: 1000 x 500 becomes 680 x 340, since 500 *
    // 680 / 1000 = 340. Smaller pictures are not enlarged.
    for (const Case c :
         {Case{1000, 500, {680, 340}}, Case{680, 100, {680, 100}}, Case{300, 400, {300, 400}}}) {
        SCOPED_TRACE(c.w);
        QImage picture(c.w, c.h, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        // The cases share one file name, so each write after the first also has to replace an
        // existing picture.
        const QString path = QString::fromStdString(dir.file("p.jpg"));
        ASSERT_TRUE(writeGamePicture(picture, path));
        QImageReader reader(path);
        EXPECT_EQ(reader.size(), c.out);
    }
    // Quality 85: the bytes are those of Qt's own JPEG writer at that quality.
    QImage gradient(300, 200, QImage::Format_RGB32);
    // At 300 wide the gradient is under the cap, so no scaling comes between the two files being
    // compared.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            gradient.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    const QString written = QString::fromStdString(dir.file("q.jpg"));
    const QString reference = QString::fromStdString(dir.file("r.jpg"));
    ASSERT_TRUE(writeGamePicture(gradient, written));
    ASSERT_TRUE(gradient.save(reference, "JPG", 85));
    QFile a(written), b(reference);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // A null image is refused before a file is left behind.
    EXPECT_FALSE(writeGamePicture(QImage(), QString::fromStdString(dir.file("null.jpg"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("null.jpg"))));
}

TEST(GamePictures, ImageFileNamesAreCompleted)
{
    testsupport::TempDir dir;
    std::ofstream(dir.file("b.bmp")) << "x";
    std::ofstream(dir.file("j.jpg")) << "x";
    std::ofstream(dir.file("both.bmp")) << "x";
    std::ofstream(dir.file("both.jpg")) << "x";
    const QString base = QString::fromStdString(dir.path()) + QLatin1Char('/');
    struct Case {
        QString in;
        bool ok;
        QString out;
    };
    // A known extension is accepted in any letter case, whether or not the file exists. A bare
    // name takes .bmp first and then .jpg, so "both" becomes both.bmp. A refused name is left as
    // it was.
    const Case cases[] = {
        {base + "x.PNG", true, base + "x.PNG"},   {base + "x.Jpg", true, base + "x.Jpg"},
        {base + "b", true, base + "b.bmp"},       {base + "j", true, base + "j.jpg"},
        {base + "both", true, base + "both.bmp"}, {base + "none", false, base + "none"},
        {base + "x.gif", false, base + "x.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        // A copy, because the function completes the name in place.
        QString path = c.in;
        EXPECT_EQ(completeImageFileName(path), c.ok);
        EXPECT_EQ(path, c.out);
    }
}

TEST(GamePictures, MissingTilePicturesAreCounted)
{
    testsupport::TempDir dir;
    // The directory has to come first, as ofstream does not create one.
    QDir().mkpath(QString::fromStdString(dir.file("sub")));
    for (const char* name : {"a.gam", "b.GAM", "sub/c.gam", "sub/d.gam", "e.txt"})
        std::ofstream(dir.file(name)) << "x";
    std::ofstream(dir.file("a.gam.jpg")) << "x";
    std::ofstream(dir.file("sub/d.gam.png")) << "x";
    // The count goes down into sub: at the top only b.GAM is without a picture, which could give 1
    // at most.
    EXPECT_EQ(countMissingTilePictures(QString::fromStdString(dir.path())), 2);
}

TEST(GamePictures, QueuedPathsCompareAsTheFileSystemDoes)
{
    PictureRig r;
    MainWindow& w = *r.rw.window;
    const QFileInfo rig(r.rigGame);
    const QString upper = rig.absolutePath() + QStringLiteral("/RIG.gam");
    // QFile::copy does not overwrite, so where the file system takes both names for one file this
    // stops the test instead of letting the count below mislead.
    ASSERT_TRUE(QFile::copy(r.rigGame, upper));
    const QString dotted = rig.absolutePath() + QStringLiteral("/./") + rig.fileName();
    w.pictureLibrary.games = [&] {
        return std::vector<PictureLibrary::Entry>{
            {r.rigGame, QStringLiteral("OK")}, {dotted, QStringLiteral("OK")}, {upper, QStringLiteral("OK")}};
    };
    w.makeMissingPictures(false);
    ASSERT_TRUE(w.picturesRunning);
    EXPECT_EQ(w.picturesTotal, 2)
        << "one file under two spellings once; another file differing in case counts";
    EXPECT_TRUE(w.isNoSave()) << "the run's games run without saving";
    w.finishPictures(true);
    EXPECT_TRUE(w.lastPictureReport.startsWith(QStringLiteral("Stopped. Pictures made: 0 of 2.")));
    EXPECT_FALSE(w.isNoSave()) << "the next game saves again, as before the run";
}
