// The lamp export window on the X server, opened from the design menu over a layout of our own
// with On1 chosen for export: the screen shows the window at its form size as it draws itself,
// every control where the form puts it, and the buttons of that choice enabled. The screenshot
// and the reference are kept beside the test's working folder for a look.
#include "glasswithlamp.h"
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/lamp/lampexport.h"
#include "forms/form.h"
#include "forms/inputs.h"

#include <QAction>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

TEST(LampExportPicture, TheWindowWithAnExportTypeChosen)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("glass.kpw");
    ASSERT_TRUE(layouttest::writeKpw(path, glassWithRedLamp()));

    layouttest::LayoutWindow l(path);
    MainWindow& w = l.w();
    l.cab().setEditMode(true);
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    qobject_cast<QAction*>(w.mainForm->find(QStringLiteral("LampImageEditor1")))->trigger();
    ASSERT_TRUE(w.lampExport);
    LampExport& le = *w.lampExport;
    QWidget* window = le.widget();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* group = qobject_cast<QWidget*>(le.form->find(QStringLiteral("ExportType")));
    ASSERT_NE(group, nullptr);
    QRadioButton* on1 = nullptr;
    for (QRadioButton* b : group->findChildren<QRadioButton*>())
        if (b->text() == QLatin1String("On1"))
            on1 = b;
    ASSERT_NE(on1, nullptr);
    QTest::mouseClick(on1, Qt::LeftButton, {}, QPoint(4, on1->height() / 2));
    ASSERT_EQ(dfm::controlIndex(group), 3);
    window->move(20, 20);
    window->raise();
    const x11test::ScreenAndSelf shot = x11test::grabScreenAndSelf(window, QStringLiteral("lamp_export"));
    const QImage& screen = shot.screen;
    ASSERT_EQ(screen.size(), QSize(623, 297));
    ASSERT_NO_FATAL_FAILURE(x11test::expectScreenIsSelf(shot));

    struct Control {
        const char* name;
        QRect geometry;
        bool enabled;
    };
    const Control controls[] = {
        {"ExportPath", {8, 8, 441, 21}, true},         {"Browse", {538, 6, 77, 25}, true},
        {"ExportType", {8, 60, 96, 198}, true},        {"ExportImage1", {8, 264, 46, 25}, true},
        {"ExportSheet1", {58, 264, 46, 25}, true},     {"ImportImage1", {110, 264, 46, 25}, false},
        {"CopyType", {484, 60, 131, 130}, true},       {"CopyApply", {512, 194, 75, 25}, false},
        {"SetGraphicApply", {528, 260, 75, 25}, true},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = qobject_cast<QWidget*>(le.form->find(QLatin1String(c.name)));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()), c.geometry);
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        // Each control draws something of its own: its area on the screen is not one colour.
        const QImage area = screen.copy(c.geometry);
        bool varied = false;
        for (int y = 0; y < area.height() && !varied; ++y)
            for (int x = 0; x < area.width() && !varied; ++x)
                varied = area.pixel(x, y) != area.pixel(0, 0);
        EXPECT_TRUE(varied);
    }
    // The chosen item's button is the only checked one of its group.
    for (QRadioButton* b : group->findChildren<QRadioButton*>())
        EXPECT_EQ(b->isChecked(), b == on1) << b->text().toStdString();
    window->close();
    QApplication::processEvents();
}
