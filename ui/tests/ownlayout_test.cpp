// Own layout packages written by the window: the package on show saved with its backups, new
// packages beside the game (folder names, the names file), the designer package's manifest, and
// the offer to make the package the game's layout.
#include "ui/tests/layoutfixture.h"

#include <QDir>
#include <QFileInfo>

#include <fstream>

using layouttest::LayoutWindow;

namespace {

// A package folder with a manifest of l's size and its components.
QString writeOwnPackage(const std::string& folder, const tamb::Layout& l)
{
    QDir().mkpath(QString::fromStdString(folder));
    const tamb::Bytes stream = l.encode();
    std::ofstream(folder + "/components.z20", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    NativeLayout n;
    n.path = QString::fromStdString(folder + "/own.tzk");
    n.size = QSize(l.width, l.height);
    n.glassRect = QRect(0, 0, l.width, l.height);
    n.components = QStringLiteral("components.z20");
    QString error;
    EXPECT_TRUE(n.save(error)) << error.toStdString();
    return n.path;
}

NativeLayout manifestAt(const QString& path)
{
    NativeLayout n;
    QString error;
    EXPECT_TRUE(readZendryLayout(path, n, error)) << error.toStdString();
    return n;
}

} // namespace

TEST(OwnLayoutWriting, TwoSavesLeaveBackupsOfTheFirst)
{
    testsupport::TempDir dir;
    const QString manifest = writeOwnPackage(dir.file("pkg"), rigtest::standardLayout());
    LayoutWindow lw(manifest.toStdString());
    ASSERT_TRUE(lw.cab().nativeLayoutActive);
    const std::string components = dir.file("pkg/components.z20");
    lw.cab().layout.records.push_back(rigtest::lampRecord(7, 100, 100, 10, 10));
    lw.w().layoutEdited = true;
    ASSERT_TRUE(lw.w().saveEditedLayout());
    EXPECT_FALSE(lw.w().layoutEdited);
    const QByteArray firstComponents = layouttest::fileBytes(components);
    const QByteArray firstManifest = layouttest::fileBytes(manifest.toStdString());
    lw.cab().layout.records.push_back(rigtest::lampRecord(8, 120, 100, 10, 10));
    lw.w().layoutEdited = true;
    ASSERT_TRUE(lw.w().saveEditedLayout());
    EXPECT_EQ(layouttest::fileBytes(components + ".bak"), firstComponents);
    EXPECT_EQ(layouttest::fileBytes(manifest.toStdString() + ".bak"), firstManifest);
    tamb::Layout back;
    const QByteArray now = layouttest::fileBytes(components);
    ASSERT_TRUE(tamb::parseZ20(tamb::Bytes(now.begin(), now.end()), back));
    EXPECT_EQ(back.records.size(), lw.cab().layout.records.size());
    EXPECT_TRUE(lw.asked.boxes.empty());
}

TEST(OwnLayoutWriting, FailedComponentsWriteKeepsTheEdit)
{
    testsupport::TempDir dir;
    const QString manifest = writeOwnPackage(dir.file("pkg"), rigtest::standardLayout());
    LayoutWindow lw(manifest.toStdString());
    const QByteArray before = layouttest::fileBytes(manifest.toStdString());
    // A components name that leaves the folder has no file to write.
    lw.cab().nativeLayout.components = QStringLiteral("../outside.z20");
    lw.w().layoutEdited = true;
    EXPECT_FALSE(lw.w().saveOwnLayout());
    ASSERT_EQ(lw.asked.boxes.size(), 1u);
    EXPECT_EQ(lw.asked.boxes[0].title, QStringLiteral("Save layout"));
    EXPECT_TRUE(lw.asked.boxes[0].text.startsWith(QStringLiteral("Cannot write ")));
    EXPECT_TRUE(lw.w().layoutEdited);
    EXPECT_EQ(layouttest::fileBytes(manifest.toStdString()), before) << "manifest untouched";
}

TEST(OwnLayoutWriting, NewPackageFolderNames)
{
    struct Case {
        const char* name;
        std::vector<const char*> present;
        const char* expected;
    };
    const Case cases[] = {
        {"none yet", {}, "Game_zendry"},
        {"one taken", {"Game_zendry"}, "Game_zendry_2"},
        {"two taken", {"Game_zendry", "Game_zendry_2"}, "Game_zendry_3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        for (const char* p : c.present)
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file(p))));
        EXPECT_EQ(ownLayoutFolderFor(QString::fromStdString(dir.file("Game.gam"))),
                  QString::fromStdString(dir.file(c.expected)));
    }
}

TEST(OwnLayoutWriting, NativeCopyBesideTheGame)
{
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "with a names file" : "without a names file");
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        const QFileInfo game(QString::fromLocal8Bit(w.gameFilePath().c_str()));
        if (names)
            std::ofstream((game.absolutePath() + QStringLiteral("/rig.placement.tsv")).toStdString())
                << "5\tWin\n";
        QString error;
        const QString path = w.writeNativeLayoutCopy(error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        EXPECT_EQ(path, game.absolutePath() + QStringLiteral("/rig_zendry/rig.tzk"));
        const NativeLayout n = manifestAt(path);
        EXPECT_EQ(n.size, QSize(200, 150));
        EXPECT_EQ(n.glassRect, QRect(0, 0, 200, 150));
        EXPECT_EQ(n.components, QStringLiteral("components.z20"));
        EXPECT_EQ(n.names, names ? QStringLiteral("names.tsv") : QString());
        EXPECT_EQ(QFileInfo::exists(game.absolutePath() + QStringLiteral("/rig_zendry/names.tsv")), names);
    }
}

TEST(OwnLayoutWriting, DesignerPackageCabinetSection)
{
    struct Button {
        int y, height, lamp;
    };
    // Glass 200 wide and 100 high (artwork 400 x 200 at scale 0.5): its bottom edge is row 99.
    const Button buttons[] = {
        {90, 18, 3},   // centre 99: on the edge, deck
        {85, 20, 4},   // straddles the edge, centre 95: above, not counted
        {120, 10, -1}, // below the glass without a lamp: strip
        {10, 10, 5},   // on the glass: never counted
    };
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top ? "artwork with a top rectangle" : "artwork without a top rectangle");
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        testsupport::TempDir out;
        GlassArtwork art;
        art.valid = true;
        art.width = 400;
        art.height = 200;
        art.fromGlassPictures = true;
        art.glassPicture = QImage(40, 20, QImage::Format_RGB32);
        art.glassPicture.fill(Qt::blue);
        art.lastBlackPicture = art.glassPicture;
        if (top)
            art.top = QRect(0, 0, 400, 60);
        art.coin = QRect(10, 10, 20, 20);
        w.glassArtwork = art;
        w.artworkScale = 0.5;
        w.mainCabinet->layout.buttons.clear();
        for (const Button& b : buttons) {
            tamb::LayoutButton lb;
            lb.x = 10;
            lb.y = b.y;
            lb.width = 20;
            lb.height = b.height;
            lb.lamp = b.lamp;
            w.mainCabinet->layout.buttons.push_back(lb);
        }
        QString error;
        const QString path = w.writeDesignerLayoutPackage(QString::fromStdString(out.file("pkg")),
                                                          QStringLiteral("rig"), {}, error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out.file("pkg/glass.png"))));
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out.file("pkg/lastblack.png"))));
        const NativeLayout n = manifestAt(path);
        EXPECT_EQ(n.glassRect, QRect(0, 0, 200, 100));
        EXPECT_EQ(n.art, QStringLiteral("glass.png"));
        if (top) {
            EXPECT_EQ(n.cabinetProfile, QStringLiteral("genesis"));
            EXPECT_EQ(n.top, QRectF(0, 0, 200, 30));
            EXPECT_EQ(n.coin, QRectF(5, 5, 10, 10));
            EXPECT_EQ(n.deck, QRectF(10, 90, 20, 18));
            EXPECT_EQ(n.strip, QRectF(10, 120, 20, 10));
        } else {
            EXPECT_TRUE(n.cabinetProfile.isEmpty());
            EXPECT_TRUE(n.top.isEmpty());
        }
    }
}

TEST(OwnLayoutWriting, OfferingAnOwnLayout)
{
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool result;
        bool gameChanged;
    };
    const Case cases[] = {
        {"declined", {QMessageBox::No}, false, false},
        {"made, not the game's layout", {QMessageBox::Yes, QMessageBox::No}, true, false},
        {"made and the game's layout", {QMessageBox::Yes, QMessageBox::Yes}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        layouttest::Asked asked;
        asked.attach(w);
        asked.answers.assign(c.answers.begin(), c.answers.end());
        const std::string game = w.gameFilePath();
        const QByteArray before = layouttest::fileBytes(game);
        EXPECT_EQ(w.ensureNativeLayout(QStringLiteral("Ticket Dispenser")), c.result);
        EXPECT_EQ(w.mainCabinet->nativeLayoutActive, c.result);
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(game + ".bak")), c.gameChanged);
        if (c.gameChanged) {
            EXPECT_EQ(layouttest::fileBytes(game + ".bak"), before);
            EXPECT_TRUE(layouttest::fileBytes(game).contains("rig_zendry/rig.tzk"));
        } else {
            EXPECT_EQ(layouttest::fileBytes(game), before);
        }
        if (c.result)
            EXPECT_TRUE(w.ensureNativeLayout(QStringLiteral("Ticket Dispenser"))) << "already an own layout";
    }
}

TEST(OwnLayoutWriting, GameFileUnchangedWithoutItsBackup)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    layouttest::Asked asked;
    asked.attach(w);
    asked.answers = {QMessageBox::Yes, QMessageBox::Yes};
    const std::string game = w.gameFilePath();
    const QByteArray before = layouttest::fileBytes(game);
    // A folder where the backup would go: the copy cannot be made.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(game + ".bak/blocked")));
    EXPECT_TRUE(w.ensureNativeLayout(QStringLiteral("Ball Unit")));
    EXPECT_EQ(layouttest::fileBytes(game), before) << "no Layout line without the backup";
    ASSERT_EQ(asked.boxes.size(), 3u);
    EXPECT_TRUE(asked.boxes[2].text.endsWith(QStringLiteral(" to its .bak: the game file is not changed.")));
}
