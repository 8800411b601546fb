/*
 * Checks the About box's text, the context collected for a problem report, and which ways of
 * leaving the box call the report callback. The text and context tests call their functions
 * directly and inspect the result. The others open the real box, and showAboutBox does not return
 * until it is closed. They therefore queue a zero timer beforehand, which fires in the box's own
 * event loop and finds it as the active modal widget. The callback only raises a local counter,
 * read once the box has closed.
 */
#include "ui/aboutbox.h"

#include "base/buildinfo.h"
#include "machine/host/machinehost.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(AboutBox, TextNamesTheBuild)
{
    vorn::BuildInfo info = vorn::buildInfo();
    // The tag in the version shows that the text is escaped: it must appear as &lt;b&gt; and not
    // turn into markup.
    info.version = "9.8.7<b>";
    info.dirty = true;
    const QString text = aboutBoxText(info);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<h3>VORN Desktop 9.8.7&lt;b&gt;</h3>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" (uncommitted changes)<br>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Qt: ") + QString::fromLatin1(qVersion())));
    EXPECT_TRUE(text.contains(QStringLiteral("LICENSES.txt")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("<br></small></p>")));
    // The same info with only this flag changed, so the note must come from dirty and nothing
    // else.
    info.dirty = false;
    EXPECT_FALSE(aboutBoxText(info).contains(QStringLiteral("uncommitted")));
}

TEST(AboutBox, ReportContextWithoutAGame)
{
    MachineHost& machine = defaultMachine();
    // The default machine is shared with other tests in the process, so a game left open there
    // would fill the fields expected to be empty.
    machine.closeGame();
    struct Case {
        const char* name;
        QString libraryGame;
    };
    // With no game open the library's path must come back unchanged as gamePath, and with neither
    // the path stays empty.
    const Case cases[] = {{"nothing", QString()}, {"the library's game", QStringLiteral("/games/lib.gam")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const problemreport::Context ctx = problemReportContext(machine, c.libraryGame);
        EXPECT_EQ(ctx.gamePath, c.libraryGame);
        EXPECT_FALSE(ctx.running);
        EXPECT_TRUE(ctx.system.isEmpty());
        EXPECT_TRUE(ctx.layoutPath.isEmpty());
        EXPECT_TRUE(ctx.missingFiles.isEmpty());
        EXPECT_TRUE(ctx.versionInfo.startsWith(QStringLiteral("Version: ")));
        EXPECT_TRUE(ctx.versionInfo.contains(QStringLiteral("\nQt: ")));
        EXPECT_FALSE(ctx.errorLogPath.isEmpty());
    }
}

TEST(AboutBox, OnlyTheReportButtonOpensTheReport)
{
    for (const bool pressReport : {false, true}) {
        SCOPED_TRACE(pressReport ? "report" : "ok");
        int reports = 0;
        QTimer::singleShot(0, [pressReport] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) {
                const bool isReport = b->text() == QStringLiteral("Report a problem...");
                // On the first pass, pressReport is false and the first button that is not the
                // report button is clicked; on the second, the report button itself. The return
                // keeps it to one click.
                if (isReport == pressReport) {
                    b->click();
                    return;
                }
            }
        });
        showAboutBox(nullptr, [&reports] { ++reports; });
        EXPECT_EQ(reports, pressReport ? 1 : 0);
    }
}

TEST(AboutBox, EscapeClosesItWithoutAReport)
{
    int reports = 0;
    // Set after the key is sent, so the test cannot pass on a box that closed before Escape
    // reached it.
    bool escaped = false;
    QTimer::singleShot(0, [&escaped] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
        escaped = true;
    });
    // Should Escape not close it, the box is closed a second later so that the test ends. The
    // timer ends with the test: left running, it would click the first box a later test shows.
    bool forced = false;
    QTimer fallback;
    fallback.setSingleShot(true);
    fallback.callOnTimeout([&forced] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Noted before the click, which ends the modal loop, so a box that Escape left open
            // fails the test instead of hanging it.
            forced = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    fallback.start(1000);
    showAboutBox(nullptr, [&reports] { ++reports; });
    EXPECT_TRUE(escaped);
    EXPECT_FALSE(forced) << "Escape left the About box open";
    EXPECT_EQ(reports, 0);
}
