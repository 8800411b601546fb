// The forms self-test offscreen: the phases without a layout file run, report and write their
// pictures.
#include "windowfixture.h"

#include "machine/base/testsupport/tempdir.h"
#include "ui/formstest.h"
#include "ui/selftestoutput.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

TEST(FormsSelfTest, NewMenuGridPoints)
{
    struct Case {
        int i, x, y;
    };
    for (const Case c : {Case{0, 10, 10}, Case{6, 760, 10}, Case{7, 10, 140}, Case{34, 760, 530}}) {
        SCOPED_TRACE(c.i);
        int x = 0, y = 0;
        formsTestGridPoint(c.i, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    EXPECT_EQ(formsTestNewMenuItems().size(), 35u);
    EXPECT_STREQ(formsTestNewMenuItems()[34], "Frame1");
}

TEST(FormsSelfTest, PhasesWithoutLayoutFileRunAndWritePictures)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.resize(900, 700);
    testsupport::TempDir dir;
    QStringList lines;
    auto previous = selfTestOutput();
    selfTestOutput() = [&lines](const QByteArray& l) { lines << QString::fromLocal8Bit(l).trimmed(); };
    const QString folder = QString::fromStdString(dir.file("out/sub"));
    w.formsTest(folder);
    selfTestOutput() = previous;
    const QString all = lines.join(QLatin1Char('\n'));
    SCOPED_TRACE(all.toStdString());
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] NewMenu devices: 35 asked, ")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] new layout: record mode 1, 1 records")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] window size 1280x800: layout ")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] AWDS ladder: +")).size(), 1);
    for (const char* name : {"main", "main_edit", "main_added", "rec_layout", "awds_added"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\[FORMSTEST\\] %1 \\d+x\\d+$").arg(name)))
                      .size(),
                  1);
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/awds_ladder.bin")));
    // Every action the test asks for is either there or named as missing; nothing else is said.
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(QStringLiteral("[FORMSTEST] "))) << l.toStdString();
}

TEST(FormsSelfTest, LayoutFilePhasesSaveReloadAndEdit)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.resize(900, 700);
    testsupport::TempDir dir;
    QStringList lines;
    auto previous = selfTestOutput();
    selfTestOutput() = [&lines](const QByteArray& l) { lines << QString::fromLocal8Bit(l).trimmed(); };
    const QString folder = QString::fromStdString(dir.path());
    const QString layout =
        QFileInfo(QString::fromStdString(rw.game.game)).absolutePath() + QStringLiteral("/rig.kpw");
    runFormsTest(w, folder, layout);
    selfTestOutput() = previous;
    SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\[FORMSTEST\\] save 1 reload 1: "))).size(),
              1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/new_layout.kpw")));
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] template loaded: 5 records")).size(), 1);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\[FORMSTEST\\] zoom: index 2, "))).size(), 1);
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      QStringLiteral("^\\[FORMSTEST\\] lamp cut: 5 -> 6 records, last class 4 "
                                     "at 100,100 41x31$")))
                  .size(),
              1);
    // The lamp's screen group is the view's business; the test only reports it.
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      QStringLiteral("^\\[FORMSTEST\\] extra screen: made 1, .*, 0 screens$")))
                  .size(),
              1);
    for (const char* name : {"real_layout_edit", "real_layout_group", "real_layout_zoom3", "extra_screen"})
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")))
            << name;
}
