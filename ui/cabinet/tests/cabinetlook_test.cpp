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
    pkg.writeProfile("oak", R"({"id":"oak-1"})");
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    std::string lines = lookLines([&] { ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest)); });
    EXPECT_NE(lines.find("[cabinet] the top glass does not map onto the cabinet"), std::string::npos)
        << lines;
    EXPECT_EQ(cab.cabinetFit.profileId, QStringLiteral("oak-1"));
    EXPECT_FALSE(cab.cabinetLookActive()) << "profiles never fit yet";

    pkg.writeProfile("oak", R"({"id":"oak-2"})");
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
    pkg.writeProfile("pine", R"({"id":"pine"})");
    cab.applyCabinetLook();
    EXPECT_EQ(cab.profileCache.size(), 1u);

    // A name that is not a plain folder name finds nothing, wherever it points.
    pkg.writeProfile("pine/inner", R"({"id":"inner"})");
    for (const char* name : {"../cabinets/pine", "pine/inner", "/tmp", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(findCabinetProfileFolder(QString::fromLatin1(name)).isEmpty());
    }
    EXPECT_FALSE(findCabinetProfileFolder(QStringLiteral("pine")).isEmpty());

    // No profile name, or an empty top glass: no cabinet and nothing printed.
    for (const char* section : {R"({"top":[0,0,200,80]})", R"({"profile":"pine"})"}) {
        SCOPED_TRACE(section);
        LookPackage quiet(section);
        quiet.writeProfile("pine", R"({"id":"pine"})");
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
    pkg.writeProfile("oak", R"({"id":"oak"})");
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
    pkg.writeProfile("oak", R"({"id":"oak"})");
    pkg.writeProfile("elm", R"({"id":"elm"})");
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
