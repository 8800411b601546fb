// The window's service to the layout designer, with the artwork reader and the panel faked:
// fitting an artwork onto the layout, reading a designer project into light sources, the names
// hand-over and the developer run's drop list.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "machine/host/settingsstore.h"
#include "ui/tests/layoutfixture.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QPainter>
#include <QSettings>

#include <fstream>

using layouttest::LayoutWindow;

namespace {

// The fake panel: what the window told it.
struct FakePanel {
    bool exists = true, visible = true;
    QString status;
    std::map<int, QString> names, added;
    std::vector<std::pair<QString, QPoint>> drops;
    int opened = 0;

    void attach(MainWindow& w)
    {
        w.designer.panelExists = [this] { return exists; };
        w.designer.panelVisible = [this] { return visible; };
        w.designer.panelLampNames = [this] { return names; };
        w.designer.panelHasNamesFile = [] { return true; };
        w.designer.setArtworkStatus = [this](const QString& s) { status = s; };
        w.designer.addLampNames = [this](const std::map<int, QString>& m) { added = m; };
        w.neighbours.openPlacement = [this](MainWindow&) { ++opened; };
        w.designer.placeDrop = [this](const QString& kind, QPoint p) { drops.emplace_back(kind, p); };
    }
};

// An artwork whose windows are each an opening and a reel window, in that order.
GlassArtwork fakeArtwork(int w, int h, const std::vector<QRect>& windows)
{
    GlassArtwork art;
    art.ok = true;
    art.width = w;
    art.height = h;
    art.off = QImage(w, h, QImage::Format_RGBA8888);
    art.off.fill(QColor(10, 200, 30));
    art.blackout = QImage(w, h, QImage::Format_RGBA8888);
    art.blackout.fill(Qt::black);
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const auto n = std::int32_t(k + 1);
        art.openingMap[n] = {n, windows[k], QStringLiteral("opening %1").arg(n)};
        art.reels.push_back(
            {QStringLiteral("reel%1").arg(k), QStringLiteral("Reel %1").arg(k + 1), windows[k], 0, {}});
    }
    return art;
}

QRect recordRect(const tamb::LayoutRecord& r)
{
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(r.bounds(x, y, w, h));
    return QRect(x, y, w, h);
}

} // namespace

TEST(DesignerImport, ArtworkFitsTheLayoutAndPlacesReels)
{
    struct Case {
        const char* name;
        bool emptyLayout;
        std::vector<QRect> openings;
        QRect reel; // where reel 0 ends up
        int placed;
    };
    const Case cases[] = {
        {"empty layout takes half the artwork", true, {QRect(100, 40, 300, 200)}, QRect(), 0},
        {"opening 0 moves reel 0", false, {QRect(100, 40, 300, 200)}, QRect(50, 20, 150, 100), 1},
        {"an opening no reel carries places nothing",
         false,
         {QRect(), QRect(0, 0, 10, 10)},
         QRect(10, 40, 60, 90),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A game of its own: the package is remembered under the game's path.
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        Cabinet& cab = *w.mainCabinet;
        FakePanel panel;
        panel.attach(w);
        w.designer.loadGlassArtwork = [&](const QString&) { return fakeArtwork(1600, 1200, c.openings); };
        if (c.emptyLayout) {
            cab.layout = tamb::Layout();
            cab.layout.records.clear();
        } else {
            cab.newLayout(800, 600);
            cab.layout.records.push_back(rigtest::reelRecord(0, 10, 40, 60, 90));
            cab.refreshAfterRecordEdit(false);
        }
        ASSERT_TRUE(w.loadArtworkPackage(QStringLiteral("/art/glass.png|/art/lastblack.png"), true));
        EXPECT_EQ(cab.layout.width, 800);
        EXPECT_EQ(cab.layout.height, 600);
        EXPECT_DOUBLE_EQ(w.artworkScale, 0.5);
        EXPECT_EQ(w.artworkOverlay.size(), QSize(800, 600));
        EXPECT_EQ(w.lastStatusText, QStringLiteral("Artwork loaded"));
        EXPECT_EQ(panel.status, QStringLiteral("Artwork: glass.png \u00b7 %1 openings \u00b7 %2 reels placed")
                                    .arg(c.openings.size())
                                    .arg(c.placed));
        EXPECT_TRUE(w.layoutEdited);
        EXPECT_EQ(vorn::openSettings()->value(w.designerPackageKey()).toString(),
                  QStringLiteral("/art/glass.png|/art/lastblack.png"));
        if (!c.reel.isNull())
            for (const tamb::LayoutRecord& r : cab.layout.records)
                if (r.type == 3)
                    EXPECT_EQ(recordRect(r), c.reel);
    }
}

TEST(DesignerImport, KeepModeAndUnreadableArtwork)
{
    LayoutWindow lw;
    FakePanel panel;
    panel.attach(lw.w());
    lw.cab().newLayout(400, 300);
    const auto records = lw.cab().layout.records;
    lw.w().designer.loadGlassArtwork = [](const QString&) {
        return fakeArtwork(800, 400, {QRect(1, 1, 5, 5)});
    };
    lw.cab().layout.records.push_back(rigtest::lampRecord(1, 1, 1, 4, 4));
    ASSERT_TRUE(lw.w().loadArtworkPackage(QStringLiteral("/packages/machine"), false));
    EXPECT_EQ(lw.cab().layout.width, 400) << "keep mode leaves the layout";
    EXPECT_DOUBLE_EQ(lw.w().artworkScale, 0.5);
    EXPECT_EQ(lw.w().artworkOverlay.size(), QSize(400, 200));
    EXPECT_EQ(panel.status, QStringLiteral("Artwork: machine \u00b7 1 openings"));

    lw.w().designer.loadGlassArtwork = [](const QString&) {
        GlassArtwork bad;
        bad.error = QStringLiteral("no openings file");
        return bad;
    };
    lw.w().artworkScale = 0.25;
    EXPECT_FALSE(lw.w().loadArtworkPackage(QStringLiteral("/nowhere"), true));
    EXPECT_EQ(lw.w().lastStatusText, QStringLiteral("Artwork not loaded: no openings file"));
    EXPECT_DOUBLE_EQ(lw.w().artworkScale, 0.25) << "nothing changes";
}

TEST(DesignerImport, ProjectPlacementsBecomeLightSources)
{
    testsupport::TempDir dir;
    const std::string project = dir.file("project.json");
    std::ofstream(project) << R"({
      "illumination": {"brightness": 0.8},
      "placements": {
        "a": {"tambIndex": 3, "x": 100, "y": 40, "w": 20, "h": 40, "colour": "#ff0000"},
        "b": {"tambIndex": 4, "reelId": "r1", "x": 1, "y": 1},
        "c": {"x": 300, "y": 80, "colour": "not a colour"},
        "d": {"x": 5, "y": 5},
        "e": {"x": 7, "y": 7},
        "f": {"tambIndex": 2.5, "x": 10, "y": 10}
      },
      "clones": {"c": {"sourceId": "a"}, "d": {"sourceId": "e"}}
    })";
    LayoutWindow lw;
    FakePanel panel;
    panel.attach(lw.w());
    panel.names = {{3, QStringLiteral("Hold 1")}};
    struct Case {
        double scale;
        double spreadC; // spread of the clone without a size
    };
    for (const Case& c : {Case{0.5, 7.5}, Case{0.1, 2.0}}) {
        SCOPED_TRACE(c.scale);
        lw.w().artworkScale = c.scale;
        QString error;
        const std::vector<NativeLampLight> lights =
            lw.w().readDesignerPlacements(QString::fromStdString(project), error);
        EXPECT_TRUE(error.isEmpty());
        ASSERT_EQ(lights.size(), 3u) << "a, the clone c and the fraction f";
        EXPECT_EQ(lights[0].output, 3);
        EXPECT_EQ(lights[0].name, QStringLiteral("Hold 1"));
        EXPECT_DOUBLE_EQ(lights[0].x, 100 * c.scale);
        EXPECT_DOUBLE_EQ(lights[0].brightness, 0.8);
        EXPECT_DOUBLE_EQ(lights[0].spread, std::max(2.0, 60 * 0.25 * 0.5 * c.scale));
        EXPECT_EQ(lights[0].colour, 0xFFFF0000u);
        EXPECT_EQ(lights[1].output, 3) << "the clone takes its source's lamp";
        EXPECT_DOUBLE_EQ(lights[1].x, 300 * c.scale);
        EXPECT_DOUBLE_EQ(lights[1].spread, c.spreadC);
        EXPECT_EQ(lights[1].colour, 0xFFFFF4E0u);
        EXPECT_EQ(lights[2].output, 0) << "a fraction gives lamp 0";
        EXPECT_DOUBLE_EQ(lights[2].fill, 0.15);
        EXPECT_EQ(lw.w().lastStatusText,
                  QStringLiteral("Imported 3 lamps as light sources (1 reel lamps wait for the drum reels)"));
    }
    QString error;
    EXPECT_TRUE(
        lw.w().readDesignerPlacements(QString::fromStdString(dir.file("missing.json")), error).empty());
    EXPECT_EQ(error, QStringLiteral("Cannot read ") + QString::fromStdString(dir.file("missing.json")));
}

TEST(DesignerImport, NamesMakeLayoutAndDropList)
{
    testsupport::ScopedEnv env;
    EXPECT_EQ(artworkDisplayName(QStringLiteral("/a/b/glass.png|/a/b/black.png")),
              QStringLiteral("glass.png"));
    EXPECT_EQ(artworkDisplayName(QStringLiteral("/a/b/package")), QStringLiteral("package"));
    EXPECT_EQ(artworkDisplayName(QStringLiteral("|/a/b")), QStringLiteral("b"))
        << "a bar first is a folder name";

    LayoutWindow lw;
    FakePanel panel;
    panel.attach(lw.w());
    lw.w().makeDesignerLayout();
    ASSERT_EQ(lw.asked.boxes.size(), 1u);
    EXPECT_EQ(lw.asked.boxes[0].text, QStringLiteral("Load the artwork package first (Load artwork...)."));

    lw.cab().nativeLayoutActive = true;
    lw.cab().nativeLayout.lamps = {
        {1, QStringLiteral("Start"), 0, 0}, {2, QString(), 0, 0}, {1, QStringLiteral("Go"), 0, 0}};
    lw.w().sendLampNamesToPanel();
    EXPECT_EQ(panel.added, (std::map<int, QString>{{1, QStringLiteral("Go")}})) << "a later name replaces";

    env.set("TAMB_DESIGNER_DROP", "lamp@10,20;;bad@1;reel@x,5;a@1@2");
    lw.w().designerRun(QStringLiteral("other.gam"));
    EXPECT_EQ(panel.opened, 0) << "another game's run does nothing";
    EXPECT_TRUE(panel.drops.empty());
    lw.w().designerRun(QStringLiteral("1"));
    env.unset("TAMB_DESIGNER_DROP");
    EXPECT_EQ(panel.opened, 1);
    ASSERT_EQ(panel.drops.size(), 2u);
    EXPECT_EQ(panel.drops[0], std::make_pair(QStringLiteral("lamp"), QPoint(10, 20)));
    EXPECT_EQ(panel.drops[1], std::make_pair(QStringLiteral("reel"), QPoint(0, 5)))
        << "not a number reads as 0";
}

TEST(DesignerImport, OpeningThePanelReloadsTheRememberedArtwork)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    FakePanel panel;
    panel.attach(w);
    std::vector<QString> loaded;
    w.designer.loadGlassArtwork = [&loaded](const QString& path) {
        loaded.push_back(path);
        return fakeArtwork(400, 300, {});
    };
    vorn::openSettings()->setValue(w.designerPackageKey(), QStringLiteral("/packages/rig"));
    const int width = w.mainCabinet->layout.width;
    w.undoStates.resize(3);
    w.openPlacement();
    EXPECT_EQ(panel.opened, 1);
    EXPECT_TRUE(w.undoStates.empty()) << "a fresh history";
    ASSERT_EQ(loaded, std::vector<QString>{QStringLiteral("/packages/rig")});
    EXPECT_EQ(w.mainCabinet->layout.width, width) << "kept, not fitted";
    EXPECT_DOUBLE_EQ(w.artworkScale, double(width) / 400);
    w.openPlacement();
    EXPECT_EQ(loaded.size(), 1u) << "an artwork on hand is not read again";
    vorn::openSettings()->remove(w.designerPackageKey());
}

TEST(DesignerImport, MakeVornLayoutFromTheArtwork)
{
    testsupport::ScopedEnv env;
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    layouttest::Asked asked;
    asked.attach(w);
    FakePanel panel;
    panel.attach(w);
    GlassArtwork art = fakeArtwork(400, 300, {});
    art.derived = true;
    art.workGlass = art.off.convertToFormat(QImage::Format_RGB32);
    art.workLastBlack = art.workGlass;
    w.glassArtwork = art;
    w.artworkScale = 0.5;
    testsupport::TempDir out;
    const std::string project = out.file("project.json");
    std::ofstream(project) << R"({"placements": {"a": {"tambIndex": 5, "x": 10, "y": 10}}})";

    // The developer run: a project that cannot be read writes no manifest.
    env.set("TAMB_DESIGNER_MAKE", out.file("broken") + "|" + out.file("missing.json"));
    w.designerRun(QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out.file("broken/rig.tzk"))));
    EXPECT_FALSE(w.mainCabinet->nativeLayoutActive);
    env.set("TAMB_DESIGNER_MAKE", out.file("made") + "|" + project);
    w.designerRun(QStringLiteral("1"));
    env.unset("TAMB_DESIGNER_MAKE");
    EXPECT_TRUE(w.mainCabinet->nativeLayoutActive);
    EXPECT_EQ(w.mainCabinet->layoutPath, out.file("made/rig.tzk"));
    ASSERT_EQ(w.mainCabinet->nativeLayout.lamps.size(), 1u);
    EXPECT_EQ(w.mainCabinet->nativeLayout.lamps[0].output, 5);

    // The command: the package beside the game, then the offer (No keeps the game file).
    const std::string game = w.gameFilePath();
    const QByteArray before = layouttest::fileBytes(game);
    asked.answers = {QMessageBox::No};
    w.makeDesignerLayout();
    ASSERT_FALSE(asked.boxes.empty());
    const QString made =
        QFileInfo(QString::fromStdString(game)).absolutePath() + QStringLiteral("/rig_zendry/rig.tzk");
    EXPECT_EQ(
        asked.boxes.back().text,
        QStringLiteral("Made ") + made +
            QStringLiteral(
                " with 0 light sources.\n\nMake it this game's layout? (the .gam is kept as .gam.bak)"));
    EXPECT_EQ(QString::fromStdString(w.mainCabinet->layoutPath), made);
    EXPECT_EQ(layouttest::fileBytes(game), before);
    EXPECT_TRUE(asked.captions.empty()) << "glass pictures: no project asked for";
}

TEST(DesignerImport, TheWindowsOwnReaderPlacesReelsOnTheGlassWindows)
{
    testsupport::TempDir dir;
    // An 800 x 600 glass with two transparent reel windows, and a last black with one opening.
    QImage glass(800, 600, QImage::Format_ARGB32);
    glass.fill(0xFF806040u);
    const QRect left(100, 200, 150, 200), right(400, 210, 150, 200);
    {
        QPainter p(&glass);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(right, Qt::transparent);
        p.fillRect(left, Qt::transparent);
    }
    QImage lastBlack(800, 600, QImage::Format_RGB32);
    lastBlack.fill(Qt::black);
    QPainter(&lastBlack).fillRect(QRect(20, 20, 30, 30), Qt::white);
    const QString glassPath = QString::fromStdString(dir.file("glass.png"));
    const QString lastBlackPath = QString::fromStdString(dir.file("glass-lastblack.png"));
    ASSERT_TRUE(glass.save(glassPath));
    ASSERT_TRUE(lastBlack.save(lastBlackPath));

    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    Cabinet& cab = *w.mainCabinet;
    FakePanel panel;
    panel.attach(w);
    ASSERT_TRUE(w.designer.loadGlassArtwork) << "the window fills the reader's slot";
    ASSERT_TRUE(w.designer.findLastBlackPicture);
    EXPECT_EQ(w.designer.findLastBlackPicture(glassPath), QFileInfo(lastBlackPath).absoluteFilePath());
    cab.newLayout(800, 600);
    cab.layout.records.push_back(rigtest::reelRecord(1, 10, 40, 60, 90));
    cab.layout.records.push_back(rigtest::reelRecord(0, 10, 40, 60, 90));
    cab.refreshAfterRecordEdit(false);
    ASSERT_TRUE(w.loadArtworkPackage(glassPath + QLatin1Char('|') + lastBlackPath, true));
    EXPECT_EQ(panel.status, QStringLiteral("Artwork: glass.png \u00b7 1 openings \u00b7 2 reels placed"));
    EXPECT_TRUE(w.glassArtwork.ok);
    EXPECT_TRUE(w.glassArtwork.derived);
    std::map<int, QRect> placed;
    for (const tamb::LayoutRecord& r : cab.layout.records) {
        tamb::RecTags t;
        if (r.type == 3 && r.decode(t))
            placed[tamb::tagInt(t.base, 5, -1)] = recordRect(r);
    }
    EXPECT_EQ(placed[0], left);
    EXPECT_EQ(placed[1], right);
}

TEST(DesignerImport, APickedFileBecomesAnArtworkSource)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    auto finder = [&folder](const QString& glass) {
        return glass.endsWith(QLatin1String("glass.png")) ? folder + QStringLiteral("/glass-mask.png")
                                                          : QString();
    };
    struct Case {
        const char* name;
        QString picked, source;
    };
    const Case cases[] = {
        {"a package's manifest", folder + QStringLiteral("/prepared-assets.json"), folder},
        {"the manifest in other letters", folder + QStringLiteral("/Prepared-Assets.JSON"), folder},
        {"a glass with its last black", folder + QStringLiteral("/glass.png"),
         folder + QStringLiteral("/glass.png|") + folder + QStringLiteral("/glass-mask.png")},
        {"a glass without one", folder + QStringLiteral("/other.png"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(artworkSourceFor(c.picked, finder), c.source);
    }
}
