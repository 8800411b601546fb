// The touch front end's own settings and the files it takes as a game's: the store, the zoom
// and pan rules, the tile pictures, the game file lines and the RAM companions.
#include "base/testsupport/scopedenv.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/touchsettings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// An ASSERT here only leaves this helper, so the calling test runs on after a failed open. The
// file is closed, and so flushed, when f goes out of scope, which lets callers read it back at
// once.
void writeTouchFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A user data folder and a games folder of the test's own.
class TouchSettings : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a folder
    // that could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("games"));
        env.set("VORN_USER_DATA_DIR", (dir.path() + "/data").toStdString().c_str());
        env.set("TAMB_GAMES", games().toStdString().c_str());
    }
    QString games() const { return dir.path() + "/games"; }
    QString game(const QString& name) const { return games() + "/" + name; }

    // Members are destroyed in reverse order: env goes first, then the folder its variables point
    // into is removed.
    QTemporaryDir dir;
    testsupport::ScopedEnv env;
};

TEST_F(TouchSettings, TouchUiSwitch)
{
    struct Case {
        const char* value;
        bool on;
    };
    // A null value stands for an unset variable. "2" turns the switch on as "1" does, while text
    // that is not a number leaves it off.
    for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"", false}, Case{"yes", false},
                          Case{"1", true}, Case{"2", true}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const testsupport::ScopedEnv e("TAMB_TOUCH_UI", c.value);
        EXPECT_EQ(touchui::touchUiRequested(), c.on);
    }
}

TEST_F(TouchSettings, GamesFolderFallsBackToTheSetting)
{
    // The setting is kept here and written back in the last line, as an empty string if there was
    // none. The checks between are EXPECTs, so a failing one still lets the test reach that line.
    std::string before;
    const bool had = vorn::settingsGet("gamesFolder", before);
    ASSERT_TRUE(vorn::settingsSet("gamesFolder", "/srv/fruit/games"));
    EXPECT_EQ(touchui::gamesFolder(), games()) << "the variable first";
    env.set("TAMB_GAMES", "");
    EXPECT_EQ(touchui::gamesFolder(), QString("/srv/fruit/games")) << "an empty variable counts as none";
    env.set("TAMB_GAMES", nullptr);
    EXPECT_EQ(touchui::gamesFolder(), QString("/srv/fruit/games"));
    EXPECT_TRUE(vorn::settingsSet("gamesFolder", had ? before : std::string()));
}

TEST_F(TouchSettings, StoreIsTouchIniInTheUserDataFolder)
{
    const QString g = game("Club.gam");
    touchui::savePan(g, 0.25);
    // The change may still be held in memory; sync() writes it out before a second QSettings opens
    // the same path.
    touchui::touchSettings().sync();
    EXPECT_EQ(touchui::touchSettings().fileName(), dir.path() + "/data/touch.ini");
    // Reading through an object of the test's own shows that the value sits in this file under
    // this key, which a call to loadPan alone would not prove.
    QSettings direct(dir.path() + "/data/touch.ini", QSettings::IniFormat);
    EXPECT_EQ(direct.value(touchui::overlayKey(g, "pan")).toDouble(), 0.25);
    EXPECT_TRUE(touchui::overlayKey(g, "exit").startsWith("overlay/"));
    EXPECT_TRUE(touchui::overlayKey(g, "exit").endsWith("_exit"));
}

// The expected digest comes from a separate program, so the test does not compare the id with
// another run of the same hashing code. Only the path below the games folder goes in, which keeps
// an id the same when the whole folder moves.
TEST_F(TouchSettings, GameIdIsTheMd5OfThePathInTheGamesFolder)
{
    ASSERT_TRUE(QFile::exists("/usr/bin/md5sum")) << "md5sum is part of coreutils";
    for (const QString& rel :
         {QString("Club.gam"), QString("Sub Folder/Big Win.gam"), QString("Caf\u00e9.gam")}) {
        SCOPED_TRACE(rel.toStdString());
        QProcess md5;
        md5.start("/usr/bin/md5sum", {});
        ASSERT_TRUE(md5.waitForStarted());
        // The UTF-8 bytes go in without a line end, which would change the digest. The accented
        // letter is two bytes here, so hashing Latin-1 bytes would fail the third case.
        md5.write(rel.toUtf8());
        // md5sum reads to the end of its input; without closing the channel it would wait, and
        // waitForFinished would time out.
        md5.closeWriteChannel();
        ASSERT_TRUE(md5.waitForFinished());
        // The output is the digest, spaces and a dash for standard input; the part before the
        // first space is the 32 hex digits.
        const QString want = QString::fromLatin1(md5.readAllStandardOutput()).section(' ', 0, 0);
        ASSERT_EQ(want.size(), 32);
        EXPECT_EQ(touchui::gameId(game(rel)), want);
        EXPECT_EQ(touchui::overlayKey(game(rel), "coin"), "overlay/" + want + "_coin");
    }
}

TEST_F(TouchSettings, ZoomAndPanRules)
{
    const QString g = game("Club.gam");
    const QString zoomKey = touchui::overlayKey(g, "zoom");
    struct Case {
        const char* stored;
        touchui::ZoomSetting read;
    };
    // The zoom is held to 0.35..4 and the two offsets to -4..4, so "0.1,-7,7" reads as 0.35, -4,
    // 4. Two parts instead of three give the whole default, but with three parts an unreadable
    // offset counts as 0 and the zoom is kept.
    for (const Case& c :
         {Case{"9,0,0", {4, 0, 0}}, Case{"0.1,-7,7", {0.35, -4, 4}}, Case{"1.2,0.5", {1, 0, 0}},
          Case{"1.5,0.25,-0.1", {1.5, 0.25, -0.1}}, Case{"2,x,", {2, 0, 0}}}) {
        SCOPED_TRACE(c.stored);
        touchui::touchSettings().setValue(zoomKey, QString(c.stored));
        EXPECT_EQ(touchui::loadZoom(g), c.read);
    }
    touchui::saveZoom(g, {1.5, 0.25, -0.1});
    EXPECT_EQ(touchui::touchSettings().value(zoomKey).toString(), QString("1.5,0.25,-0.1"));
    touchui::saveZoom(g, {1, 0, 0});
    EXPECT_FALSE(touchui::touchSettings().contains(zoomKey)) << "the default leaves no key";
    EXPECT_EQ(touchui::loadZoom(g), touchui::ZoomSetting{});

    // -1 lies outside the pan range of 0..1, so callers can tell "none stored" from a pan at the
    // left end, 0.
    EXPECT_EQ(touchui::loadPan(g), -1.0) << "none stored";
    touchui::touchSettings().setValue(touchui::overlayKey(g, "pan"), 1.7);
    EXPECT_EQ(touchui::loadPan(g), 1.0);
    // The value is out of range on the way in this time; what counts is that the load gives 0, not
    // the -1 that means none.
    touchui::savePan(g, -3);
    EXPECT_EQ(touchui::loadPan(g), 0.0);

    for (const char* name : {"exit", "coin", "note", "tbleft", "tbright"})
        touchui::touchSettings().setValue(touchui::overlayKey(g, name), QPointF(0.5, 0.5));
    // The zoom must differ from the default, or no key would be written and the check below would
    // prove nothing. The pan key is still there from the savePan above.
    touchui::saveZoom(g, {2, 0, 0});
    const QString other = game("Other.gam");
    touchui::savePan(other, 0.5);
    touchui::forgetOverlaySettings(g);
    for (const char* name : {"exit", "coin", "note", "tbleft", "tbright", "pan", "zoom"})
        EXPECT_FALSE(touchui::touchSettings().contains(touchui::overlayKey(g, name))) << name;
    EXPECT_EQ(touchui::loadPan(other), 0.5) << "another game's keys stay";
}

TEST_F(TouchSettings, TilePictures)
{
    const QString g = game("Club.gam");
    EXPECT_EQ(touchui::tilePicturePath(g), QString());
    EXPECT_FALSE(touchui::saveTilePictureIfMissing(g, QImage())) << "a null image";
    struct Case {
        int width, stored;
    };
    // Pictures wider than 680 are scaled down with their shape kept, 1920x960 to 680x340; narrower
    // ones are not enlarged, so 640x320 stays as it is.
    for (const Case& c : {Case{1920, 680}, Case{680, 680}, Case{640, 640}}) {
        SCOPED_TRACE(c.width);
        QImage img(c.width, c.width / 2, QImage::Format_ARGB32);
        img.fill(QColor(200, 40, 40));
        const QString file = dir.path() + QString("/pic%1.jpg").arg(c.width);
        ASSERT_TRUE(touchui::saveTilePicture(file, img));
        QImageReader r(file);
        EXPECT_EQ(r.format(), QByteArray("jpeg"));
        EXPECT_EQ(r.size(), QSize(c.stored, c.stored * img.height() / img.width()));
        // No partial file may stay beside the finished picture.
        EXPECT_FALSE(QFile::exists(file + ".part"));
    }
    QImage img(800, 400, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // Three letters are no real PNG, yet the file counts as the game's picture: the lookup does
    // not decode it.
    writeTouchFile(touchui::tilePngPath(g), "png");
    EXPECT_EQ(touchui::tilePicturePath(g), touchui::tilePngPath(g));
    EXPECT_FALSE(touchui::saveTilePictureIfMissing(g, img)) << "it has a picture already";
    ASSERT_TRUE(touchui::deleteTilePictures(g));
    EXPECT_FALSE(touchui::hasTilePicture(g));
    EXPECT_FALSE(touchui::deleteTilePictures(g)) << "nothing left to remove";
    // The same call was refused while the PNG was there; with it deleted the picture is stored, as
    // a JPEG named after the whole game file, "Club.gam.jpg".
    ASSERT_TRUE(touchui::saveTilePictureIfMissing(g, img));
    EXPECT_EQ(touchui::tilePicturePath(g), g + ".jpg");
    // A missing parent folder is not created; the save reports failure.
    EXPECT_FALSE(touchui::saveTilePicture(dir.path() + "/no such folder/x.jpg", img));
}

TEST_F(TouchSettings, GameFileLines)
{
    struct Case {
        const char* file;
        QByteArray text;
        const char* title;
        const char* system;
    };
    // The rows cover Windows line ends with trailing spaces, the file name as title when there is
    // no Game value, repeated lines, Windows-1252 bytes (0x80 is the euro sign, 0xE9 an accented
    // e) and a leading space before a key. Underscores turn into spaces in titles from either
    // source.
    const Case cases[] = {
        {"Reels.gam", "System MPU4\r\nGame   Super_Reels  \r\n", "Super Reels", "MPU4"},
        {"Big_Win.gam", "System SYS5\nROM a.bin\n", "Big Win", "SYS5"},
        {"Last.gam", "Game First\nGame Second\nSystem A\nSystem B\n", "Second", "B"},
        {"Euro.gam", "Game \x80uro Caf\xe9\n", "\u20acuro Caf\u00e9", ""},
        {"Bare.gam", "Game\n System X\n", "Bare", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeTouchFile(game(c.file), c.text);
        const touchui::GameHeader h = touchui::readGameHeader(game(c.file));
        EXPECT_EQ(h.path, game(c.file));
        EXPECT_EQ(h.title, QString(c.title));
        EXPECT_EQ(h.system, QString(c.system));
    }
    // The two readers differ on repeated lines: for this file readGameHeader gives "Second",
    // gamFileValue gives "First".
    EXPECT_EQ(touchui::gamFileValue(game("Last.gam"), "Game"), QString("First")) << "the first line wins";
    EXPECT_EQ(touchui::gamFileValue(game("Last.gam"), "game"), QString()) << "case matters";
    EXPECT_EQ(touchui::readGameHeader(game("Missing_One.gam")).title, QString("Missing One"));
}

TEST_F(TouchSettings, RamCompanionsAndFindInFolder)
{
    struct Case {
        const char* name;
        QByteArray gam;
        std::vector<const char*> present;
        const char* ram; // the file name expected for the RAM file
    };
    // The spelling found on disk wins over the one in the RAM line, so "club.RAM" finds CLUB.ram
    // and the stem is "CLUB". A line naming a ROM or a game falls back to the game's own name,
    // even though the named file exists.
    const Case cases[] = {
        {"named in another case", "RAM club.RAM\n", {"CLUB.ram"}, "CLUB"},
        {"no RAM line, no RAM file", "Game Club\n", {}, "Club"},
        {"no RAM line, own file in another case", "", {"club.RAM"}, "club"},
        {"a RAM line with a path", "RAM C:\\games\\Club.ram\n", {"club.ram"}, "club"},
        {"a RAM line naming a ROM is not taken", "RAM prom.bin\n", {"prom.bin"}, "Club"},
        {"a RAM line naming a game is not taken", "RAM Other.gam\n", {"Other.gam"}, "Club"},
        {"a clock file may be named", "RAM keep.rtc\n", {"keep.rtc"}, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString g = folder.filePath("Club.gam");
        writeTouchFile(g, c.gam);
        for (const char* f : c.present)
            writeTouchFile(folder.filePath(f), "x");
        const QStringList files = touchui::ramFiles(g, folder.path());
        // The checks below index three entries, so a shorter list must end the test here.
        ASSERT_EQ(files.size(), 3);
        const QString stem = folder.path() + "/" + c.ram;
        // The suffix keeps whatever case the disk has, so it is taken from the result and then
        // compared in lower case.
        const QString firstSuffix = QFileInfo(files[0]).suffix();
        EXPECT_EQ(files[0], stem + "." + firstSuffix);
        EXPECT_EQ(firstSuffix.toLower(), QString(c.gam.contains(".rtc") ? "rtc" : "ram"));
        // The clock and EEPROM files share the stem of the RAM file, not that of the game: "RAM
        // keep.rtc" gives keep.rtc and keep.eep.
        EXPECT_EQ(files[1], stem + ".rtc");
        EXPECT_EQ(files[2], stem + ".eep");
    }
    QTemporaryDir folder;
    writeTouchFile(folder.filePath(".Hidden.LAY"), "x");
    // Both kinds of slash end a folder part, which is dropped; the rest is matched without regard
    // to case and returned as spelled on disk. A path ending in a slash leaves no name, so nothing
    // is found.
    EXPECT_EQ(touchui::findInFolder(folder.path(), "sub\\dir/.hidden.lay"), folder.filePath(".Hidden.LAY"));
    EXPECT_EQ(touchui::findInFolder(folder.path(), "none.lay"), QString());
    EXPECT_EQ(touchui::findInFolder(folder.path(), "dir/"), QString());
    EXPECT_EQ(touchui::stateFiles(game("Club.gam")), QStringList{game("Club.gam") + ".qsnap"});
}

} // namespace
