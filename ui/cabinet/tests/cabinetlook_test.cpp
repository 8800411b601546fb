// The cabinet look of a system layout: the profile read once per name until a reset, the lines of
// every failure, the deck and strip rule, and the profile name written back into the manifest.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>

using rigtest::RigGame;

namespace {

struct LookPackage {
    RigGame game;
    std::string roots = game.dir.file("cabinets");
    std::string manifest = game.dir.file("look.tzk");

    explicit LookPackage(const char* cabinetSection)
    {
        QDir().mkpath(QString::fromStdString(roots));
        setCabinetProfileRoots({QString::fromStdString(roots)});
        std::ofstream(manifest) << R"({"format":"tamb-zendry-layout","version":1,"size":[200,150],"cabinet":)"
                                << cabinetSection << "}";
    }
    ~LookPackage() { setCabinetProfileRoots({}); }
    void writeProfile(const char* name, const std::string& text) const
    {
        QDir().mkpath(QString::fromStdString(roots + "/" + name));
        std::ofstream(roots + "/" + name + "/cabinet.json") << text;
    }
};

// A cabinet of 400x320 without a picture, its top glass opening at (50, 20, 300, 120).
std::string lookProfile(const char* id, const char* more = "")
{
    return std::string(R"({"id":")") + id + R"(","size":[400,320],"top":[50,20,300,120])" + more + "}";
}

std::string lookLines(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(CabinetLook, ProfileReadOnceUntilReset)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80]})");
    pkg.writeProfile("oak", lookProfile("oak-1"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    std::string lines = lookLines([&] { ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest)); });
    EXPECT_NE(lines.find("[cabinet] oak-1: 0 deck buttons, 0 beneath"), std::string::npos) << lines;
    EXPECT_EQ(cab.cabinetFit.profileId, QStringLiteral("oak-1"));
    EXPECT_TRUE(cab.cabinetLookActive());

    pkg.writeProfile("oak", lookProfile("oak-2"));
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    EXPECT_EQ(cab.cabinetFit.profileId, QStringLiteral("oak-1")) << "the cache keeps the first read";
    cab.resetCabinetLook();
    EXPECT_EQ(cab.cabinetFit.profileId, QStringLiteral("oak-2"));
}

TEST(CabinetLook, FailuresPrintTheirLineAndCacheNothing)
{
    LookPackage pkg(R"({"profile":"pine","top":[0,0,200,80]})");
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string lines = lookLines([&] { ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest)); });
        EXPECT_NE(lines.find("[cabinet] pine: no such cabinet"), std::string::npos) << lines;
        EXPECT_TRUE(cab.profileCache.empty());
    }
    pkg.writeProfile("pine", "{ not json");
    std::string lines = lookLines([&] { cab.applyCabinetLook(); });
    EXPECT_NE(lines.find("[cabinet] pine: "), std::string::npos);
    EXPECT_NE(lines.find("is not a cabinet profile"), std::string::npos) << lines;
    EXPECT_TRUE(cab.profileCache.empty()) << "an unreadable profile is tried again";
    pkg.writeProfile("pine", lookProfile("pine"));
    cab.applyCabinetLook();
    EXPECT_EQ(cab.profileCache.size(), 1u);
    EXPECT_TRUE(cab.cabinetFit.fitted());

    // A name that is not a plain folder name finds nothing, wherever it points.
    pkg.writeProfile("pine/inner", lookProfile("inner"));
    for (const char* name : {"../cabinets/pine", "pine/inner", "/tmp", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(findCabinetProfileFolder(QString::fromLatin1(name)).isEmpty());
    }
    EXPECT_FALSE(findCabinetProfileFolder(QStringLiteral("pine")).isEmpty());

    // No profile name, or an empty top glass: no cabinet and nothing printed.
    for (const char* section : {R"({"top":[0,0,200,80]})", R"({"profile":"pine"})"}) {
        SCOPED_TRACE(section);
        LookPackage quiet(section);
        quiet.writeProfile("pine", lookProfile("pine"));
        EXPECT_TRUE(cab.loadLayoutFile(quiet.manifest));
        lines = lookLines([&] { cab.applyCabinetLook(); });
        EXPECT_EQ(lines.find("[cabinet]"), std::string::npos) << lines;
        EXPECT_FALSE(cab.cabinetFit.fitted());
        EXPECT_TRUE(cab.cabinetFit.profileId.isEmpty()) << "the fit is not even tried";
    }
}

TEST(CabinetLook, DeckWinsOverStrip)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80],"deck":[0,100,200,30],"strip":[0,90,200,60]})");
    pkg.writeProfile("oak", lookProfile("oak", R"(,"deck":[40,260,320,32])"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    const auto button = [](int x, int y, int w, int h) {
        tamb::LayoutButton b;
        b.x = x, b.y = y, b.width = w, b.height = h;
        return b;
    };
    // Centres: (15, 115) on both (deck), (15, 95) on the strip only, (15, 20) on neither,
    // (45, 115) on both again.
    cab.layout.buttons = {button(10, 110, 10, 10), button(10, 90, 10, 10), button(10, 15, 10, 10),
                          button(40, 105, 10, 20)};
    cab.applyCabinetLook();
    ASSERT_EQ(cab.cabinetFit.deckButtons.size(), 2u);
    EXPECT_EQ(cab.cabinetFit.deckButtons[0], QRectF(10, 110, 10, 10));
    EXPECT_EQ(cab.cabinetFit.deckButtons[1], QRectF(40, 105, 10, 20));
    ASSERT_EQ(cab.cabinetFit.beneathButtons.size(), 1u);
    EXPECT_EQ(cab.cabinetFit.beneathButtons[0], QRectF(10, 90, 10, 10));
}

TEST(CabinetLook, ProfileNameWrittenBackOrLeftAsItWas)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80]})");
    pkg.writeProfile("oak", lookProfile("oak"));
    pkg.writeProfile("elm", lookProfile("elm"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    cab.nativeLayout.ballUnitRect = QRect(1, 2, 30, 40); // an unsaved edit stays unsaved
    QString error;
    ASSERT_TRUE(cab.setCabinetProfile(QStringLiteral("elm"), &error)) << error.toStdString();
    EXPECT_EQ(cab.nativeLayout.cabinetProfile, QStringLiteral("elm"));
    EXPECT_EQ(cab.cabinetFit.profileId, QStringLiteral("elm"));
    NativeLayout onDisk;
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(pkg.manifest), onDisk, error));
    EXPECT_EQ(onDisk.cabinetProfile, QStringLiteral("elm"));
    EXPECT_TRUE(onDisk.ballUnitRect.isEmpty());

    // A write that fails (the file size limit stops it even for the superuser).
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    tiny.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const bool written = cab.setCabinetProfile(QStringLiteral("oak"), &error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot write"))) << error.toStdString();
    EXPECT_EQ(cab.nativeLayout.cabinetProfile, QStringLiteral("elm")) << "the name stays as the file has it";
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(pkg.manifest), onDisk, error));
    EXPECT_EQ(onDisk.cabinetProfile, QStringLiteral("elm")) << "the manifest is not torn";

    // A manifest that no longer reads: false with the reader's error, nothing changed.
    QFile::remove(QString::fromStdString(pkg.manifest));
    EXPECT_FALSE(cab.setCabinetProfile(QStringLiteral("oak"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(cab.nativeLayout.cabinetProfile, QStringLiteral("elm"));
}

namespace {

// The cabinet of lookProfile with a lower glass and a deck, around a 200x150 layout whose top,
// lower glass and deck fill it from top to bottom.
const char* const kFittedOpenings = R"(,"lower":[50,160,300,75],"deck":[40,260,320,32])";

NativeLayout lookSection(QRectF top, QRectF lower = {}, QRectF deck = {}, QRectF strip = {})
{
    NativeLayout s;
    s.cabinetProfile = QStringLiteral("oak");
    s.top = top, s.lower = lower, s.deck = deck, s.strip = strip;
    return s;
}

const NativeLayout kFittedSection = lookSection({0, 0, 200, 80}, {0, 80, 200, 50}, {0, 130, 200, 20});

CabinetFit fittedOak(const char* more, const NativeLayout& section, QString* error)
{
    CabinetProfile profile;
    QString text;
    EXPECT_TRUE(CabinetProfile::parse(QByteArray::fromStdString(lookProfile("oak", more)), "cabinet.json",
                                      "/oak", profile, &text))
        << text.toStdString();
    CabinetFit fit;
    fit.fit(profile, section, QSize(200, 150), {}, {}, QImage(), QRectF(), error);
    return fit;
}

} // namespace

TEST(CabinetFit, OpeningsMapBothWaysAndSizeTheView)
{
    QString error;
    CabinetFit fit = fittedOak(kFittedOpenings, kFittedSection, &error);
    ASSERT_TRUE(fit.fitted()) << error.toStdString();
    ASSERT_EQ(fit.parts.size(), 3u);
    EXPECT_EQ(fit.size, QSizeF(400, 320));
    // Openings span (40, 20) to (360, 292): 320x272 pixels for 200x150 units.
    EXPECT_DOUBLE_EQ(fit.layoutScale(), 0.625);

    fit.setViewSize(QSizeF(800, 320)); // height-bound: scale 1, centred across
    EXPECT_DOUBLE_EQ(fit.scale, 1.0);
    EXPECT_EQ(fit.offset, QPointF(200, 0));
    struct Case {
        QPointF layout, view;
    } cases[] = {
        {{100, 40}, {400, 80}},   // top glass: 1.5 pixels a unit from (50, 20)
        {{0, 80}, {250, 160}},    // lower glass corner
        {{100, 140}, {400, 276}}, // deck: 1.6 across, 1.6 down from (40, 260)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.x() * 1000 + c.layout.y());
        QPointF view, back;
        ASSERT_TRUE(fit.mapFromLayout(c.layout, &view));
        EXPECT_NEAR(view.x(), c.view.x(), 1e-9);
        EXPECT_NEAR(view.y(), c.view.y(), 1e-9);
        ASSERT_TRUE(fit.mapToLayout(view, &back));
        EXPECT_NEAR(back.x(), c.layout.x(), 1e-9);
        EXPECT_NEAR(back.y(), c.layout.y(), 1e-9);
    }
    QPointF unused;
    EXPECT_FALSE(fit.mapFromLayout(QPointF(100, 160), &unused)) << "below the layout";
    EXPECT_FALSE(fit.mapToLayout(QPointF(205, 5), &unused)) << "the cabinet's wood, no glass";
    EXPECT_FALSE(fit.mapToLayout(QPointF(100, 100), &unused)) << "beside the cabinet";

    // The picture scale: the openings' pixels a layout unit at this view, up in quarters, 1..2.5.
    const struct {
        QSizeF view;
        double scale;
    } pictures[] = {{{400, 320}, 2.0}, {{800, 640}, 2.5}, {{100, 80}, 1.0}, {{600, 480}, 2.5}};
    for (const auto& c : pictures) {
        SCOPED_TRACE(c.view.width());
        fit.setViewSize(c.view);
        EXPECT_DOUBLE_EQ(fit.pictureScale(), c.scale);
    }
    CabinetFit empty;
    empty.setViewSize(QSizeF(800, 600));
    EXPECT_DOUBLE_EQ(empty.pictureScale(), 1.0);
    EXPECT_DOUBLE_EQ(empty.layoutScale(), 1.0);
    EXPECT_FALSE(empty.mapToLayout(QPointF(1, 1), &unused));
}

TEST(CabinetFit, APartWithoutItsOpeningGivesItsLine)
{
    const struct {
        const char* openings;
        NativeLayout section;
        const char* error;
    } cases[] = {
        {R"(,"deck":[40,260,320,32])", kFittedSection, "the lower glass does not map onto the cabinet"},
        {R"(,"lower":[50,160,300,75])", kFittedSection, "the deck does not map onto the cabinet"},
        {kFittedOpenings, lookSection({300, 0, 50, 50}), "the top glass does not map onto the cabinet"},
        {kFittedOpenings, lookSection({0, 0, 0, 80}), "no cabinet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        QString error;
        const CabinetFit fit = fittedOak(c.openings, c.section, &error);
        EXPECT_FALSE(fit.fitted());
        EXPECT_EQ(error, QLatin1String(c.error));
    }
    // A layout without a lower glass or a deck needs no such opening; a strip the cabinet has no
    // room for is left out.
    QString error;
    const CabinetFit fit = fittedOak("", lookSection({0, 0, 200, 80}, {}, {}, {0, 130, 200, 20}), &error);
    ASSERT_TRUE(fit.fitted()) << error.toStdString();
    EXPECT_EQ(fit.parts.size(), 1u);
    // A top glass partly off the layout shows its part on the layout in the same share of the
    // opening.
    const CabinetFit half = fittedOak("", lookSection({100, 0, 200, 80}), &error);
    ASSERT_TRUE(half.fitted()) << error.toStdString();
    EXPECT_EQ(half.parts[0].layout, QRectF(100, 0, 100, 80));
    EXPECT_EQ(half.parts[0].opening, QRectF(50, 20, 150, 120));
}

TEST(CabinetProfile, FilesThatDoNotDescribeACabinet)
{
    rigtest::RigGame game;
    const QString folder = QString::fromStdString(game.dir.file("oak"));
    QDir().mkpath(folder);
    QImage grey(40, 30, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    ASSERT_TRUE(grey.save(folder + QStringLiteral("/cabinet.png")));
    const auto write = [&](const std::string& text) {
        std::ofstream(folder.toStdString() + "/cabinet.json", std::ios::trunc) << text;
    };
    const struct {
        std::string text;
        const char* error; // nullptr: reads
    } cases[] = {
        {R"({"id":"oak","picture":"cabinet.png","top":[5,5,30,10]})", nullptr},
        {R"({"id":"oak","picture":"missing.png","top":[5,5,30,10]})", "cannot read the cabinet picture"},
        {R"({"id":"oak","picture":"../oak/cabinet.png","top":[5,5,30,10]})",
         "must lie in the profile's folder"},
        {R"({"id":"oak","picture":"/tmp/cabinet.png","top":[5,5,30,10]})",
         "must lie in the profile's folder"},
        {R"({"id":"oak","picture":"cabinet.png","top":[5,5,60,10]})", "outside the cabinet picture"},
        {R"({"id":"oak","size":[40,30],"top":[5,5,30,10],"deck":[0,0,-1,5]})", "\"deck\" is not a rectangle"},
        {R"({"id":"oak","size":[40,30],"top":[5,5,30,"10"]})", "\"top\" is not a rectangle"},
        {R"({"id":"oak","size":[40,30]})", "has no top glass opening"},
        {R"({"id":"oak","top":[5,5,30,10]})", "names neither a picture nor a size"},
        {R"({"id":"oak","size":[1e300,30],"top":[5,5,30,10]})", "names neither a picture nor a size"},
        {R"({"id":"oak","size":[40,30],"top":[5,5,30,10],"colour":"red"})", "\"colour\" is not #rrggbb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        CabinetProfile profile;
        QString error;
        const bool read = CabinetProfile::read(folder, profile, &error);
        EXPECT_EQ(read, c.error == nullptr) << error.toStdString();
        EXPECT_EQ(profile.loaded, read);
        if (c.error)
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        else
            EXPECT_EQ(profile.size, QSizeF(40, 30));
    }
}

TEST(CabinetLook, TheLayoutIsDrawnInsideItsCabinet)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80],"lower":[0,80,200,70]})");
    // A grey photograph of 400x320 with a top and a lower glass opening.
    const std::string folder = pkg.roots + "/oak";
    pkg.writeProfile(
        "oak", R"({"id":"oak","picture":"cabinet.png","top":[50,20,300,120],"lower":[50,160,300,105]})");
    QImage photo(400, 320, QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    ASSERT_TRUE(photo.save(QString::fromStdString(folder + "/cabinet.png")));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    ASSERT_TRUE(cab.cabinetLookActive());
    EXPECT_EQ(cab.naturalSize(), QSize(267, 213)) << "400x320 at 2/3 of a unit a pixel";
    cab.setTurbo(false); // no boot screen in front
    cab.resize(800, 640);
    cab.layoutBackground = QImage();
    cab.layoutBackgroundColour = QColor(0, 200, 0);
    const auto shot = [&cab] { return cab.grab().toImage(); };
    QImage frame = shot();
    EXPECT_EQ(frame.pixelColor(10, 10), QColor(128, 128, 128)) << "the cabinet round the layout";
    EXPECT_EQ(frame.pixelColor(400, 160), QColor(0, 200, 0)) << "the top glass shows the layout";
    EXPECT_EQ(frame.pixelColor(400, 400), QColor(0, 200, 0)) << "and so does the lower glass";
    EXPECT_EQ(frame.pixelColor(400, 300), QColor(128, 128, 128)) << "wood between the glasses";
    EXPECT_DOUBLE_EQ(cab.cabinetFit.pictureScale(), 2.5);
    EXPECT_EQ(cab.cabinetPicture.size(), QSize(500, 375));
    EXPECT_EQ(cab.windowToLayout(QPointF(400, 160)), QPointF(100, 40));
    EXPECT_EQ(cab.windowToLayout(QPointF(10, 10)), QPointF(-1000000, -1000000)) << "no glass, no hit";

    // Painted: the photograph's shade in the paint's colour, drawn at once.
    cab.cabinetFit.setPaint(QColor(255, 0, 0));
    frame = shot();
    const QColor painted = frame.pixelColor(10, 10);
    EXPECT_NEAR(painted.red(), 128, 1);
    EXPECT_EQ(painted.green(), 0);
    EXPECT_EQ(painted.blue(), 0);
    cab.cabinetFit.setPaint(QColor());
    EXPECT_EQ(shot().pixelColor(10, 10), QColor(128, 128, 128)) << "as photographed";

    // Switched off or in design mode the layout fills the view as before.
    for (bool* flag : {&cab.editMode, &cab.cabinetLookOn}) {
        const bool before = *flag;
        *flag = !before;
        EXPECT_FALSE(cab.cabinetLookActive());
        EXPECT_EQ(cab.naturalSize(), QSize(200, 150));
        EXPECT_EQ(cab.windowToLayout(QPointF(400, 320)), QPointF(100, 75));
        if (flag == &cab.cabinetLookOn)
            EXPECT_EQ(shot().pixelColor(400, 320), QColor(0, 200, 0));
        *flag = before;
    }
}

TEST(CabinetLook, ColourKeptInTheManifestOnlyWhenWritten)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80]})");
    pkg.writeProfile("oak", lookProfile("oak"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    QString error;
    ASSERT_TRUE(cab.setCabinetColour(QColor(10, 20, 30), &error)) << error.toStdString();
    NativeLayout onDisk;
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(pkg.manifest), onDisk, error));
    ASSERT_TRUE(onDisk.cabinetColour.has_value());
    EXPECT_EQ(*onDisk.cabinetColour & 0xFFFFFFu, 0x0A141Eu);
    cab.resetCabinetLook();
    EXPECT_EQ(cab.cabinetFit.paint(), QColor(10, 20, 30)) << "the next fit paints it";

    ASSERT_TRUE(cab.setCabinetColour(QColor(), &error));
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(pkg.manifest), onDisk, error));
    EXPECT_FALSE(onDisk.cabinetColour.has_value()) << "as photographed";

    QFile::remove(QString::fromStdString(pkg.manifest));
    EXPECT_FALSE(cab.setCabinetColour(QColor(1, 2, 3), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(cab.cabinetFit.paint(), QColor(1, 2, 3)) << "drawn, though not kept";
    EXPECT_FALSE(cab.nativeLayout.cabinetColour.has_value());
}
