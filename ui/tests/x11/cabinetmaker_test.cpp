// The cabinet maker on the X server: the screen shows the window as it draws itself, with the
// current glass's handle in its colour and the glass tinted over the photo; and the program's
// scripted self-test, started in a child run, saves its cabinet once.
#include "x11server.h"

#include "base/testsupport/programstart.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "designer/cabmaker.h"
#include "machine/desktop/tooldialogs.h"
#include "ui/cabinet/cabinetlook.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>

TEST(CabinetMakerPicture, TheMakerOnTheScreenShowsTheHandleAndTheTintedGlass)
{
    testsupport::TempDir dir;
    QImage photo(600, 800, QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    const QString path = QString::fromStdString(dir.file("cabinet.png"));
    ASSERT_TRUE(photo.save(path));
    cabmaker::Maker* maker = cabmaker::openMaker(nullptr, {}, path);
    ASSERT_NE(maker, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(maker));
    maker->move(40, 40);
    maker->raise();
    QTest::qWait(100);
    maker->repaint();
    QTest::qWait(100);

    const QImage screen =
        maker->screen()->grabWindow(maker->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = maker->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("cabinet_maker_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("cabinet_maker_reference.png")));
    ASSERT_EQ(screen.size(), reference.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();

    cabmaker::Canvas* canvas = maker->canvas;
    auto shown = [&](QPointF p) {
        return canvas->mapTo(maker, (p * canvas->scale + canvas->offset).toPoint());
    };
    // The top glass's first handle, in the top glass's colour.
    const QPoint handle = shown(canvas->quads[0][0]);
    EXPECT_EQ(QColor(screen.pixel(handle)), QColor(0x00, 0xC8, 0xFF));
    // Inside the top glass the grey photo under a 40-alpha tint of that colour.
    const QColor tinted(screen.pixel(shown(canvas->quads[0].boundingRect().center())));
    const auto mix = [](int photoLevel, int tint) { return (photoLevel * 215 + tint * 40) / 255.0; };
    EXPECT_NEAR(tinted.red(), mix(128, 0x00), 3);
    EXPECT_NEAR(tinted.green(), mix(128, 0xC8), 3);
    EXPECT_NEAR(tinted.blue(), mix(128, 0xFF), 3);
    // The lower glass, not the current part, hides the photo.
    EXPECT_EQ(QColor(screen.pixel(shown(canvas->quads[1].boundingRect().center()))), QColor(0, 0, 0));
    maker->close();
}

#ifdef ZENDRY_PROGRAM
TEST(CabinetMakerSelfTest, AChildRunSavesItsCabinetOnce)
{
    testsupport::TempDir dir;
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(QColor(90, 60, 30));
    const std::string photoPath = dir.file("photo.png");
    ASSERT_TRUE(photo.save(QString::fromStdString(photoPath)));
    const std::string description = dir.file("test.json");
    std::ofstream(description)
        << "{\"label\": \"Self Test Cab\", \"photo\": \"" << photoPath
        << "\", \"top\": [[30,20],[270,20],[270,200],[30,200]],"
           " \"lower\": [[30,220],[270,220],[270,300],[30,300]],"
           " \"deck\": [[20,320],[280,320],[280,340],[20,340]], \"paint\": \"#5a3c1e\"}";
    const std::string userData = dir.file("userdata");
    // The self-test is a developer switch.
    const testsupport::ChildEnv env = {{"TAMB_UITEST", std::nullopt},
                                       {"TAMB_ZID_FEATURES", "1"},
                                       {"TAMB_CABMAKER", description},
                                       {"TAMB_QUIT_AFTER", "20"},
                                       {"VORN_USER_DATA_DIR", userData}};
    testsupport::TimedStart s =
        testsupport::startUntilLine(ZENDRY_PROGRAM, env, "[cabmaker] saved", std::chrono::seconds(20));
    // Long enough for a second timer of the same switch to have fired.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (s.seen && std::chrono::steady_clock::now() < until) {
        pollfd p{s.err, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(s.err, buffer, sizeof buffer);
        if (n <= 0)
            break;
        s.out.append(buffer, static_cast<std::size_t>(n));
    }
    testsupport::endProgram(s);
    ASSERT_TRUE(s.seen) << s.out;
    const std::string line = "[cabmaker] saved self_test_cab\n";
    const std::size_t at = s.out.find(line);
    EXPECT_NE(at, std::string::npos) << s.out;
    EXPECT_EQ(s.out.find("[cabmaker]", at + line.size()), std::string::npos) << s.out;
    EXPECT_EQ(s.out.find("[cabmaker]"), at) << s.out;
    CabinetProfile profile;
    QString error;
    EXPECT_TRUE(
        readCabinetProfile(QString::fromStdString(userData + "/cabinets/self_test_cab"), profile, error))
        << error.toStdString();
    EXPECT_EQ(profile.colour, QColor(0x5a, 0x3c, 0x1e));
}
#endif
