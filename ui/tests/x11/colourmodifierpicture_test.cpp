// The colour modifier on the X server, run by the graphic editor's host on a known colour: what
// the screen shows of the dialog is the dialog as it draws itself, its panel's face is the colour
// (compared with a picture of that colour made here), a change shows on the panel at once, and
// the window system's close request ends the run with the colour left as it was. The screenshot
// and the reference are kept beside the test's working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/colourmodifier.h"
#include "forms/form.h"

#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "closerequest.h"

namespace {

// The part of the panel inside its bevel, as the screen shows it.
QImage modifierPanelFace(const QImage& shot, const QWidget* panel, const QWidget* window)
{
    const QRect r(panel->mapTo(window, QPoint(0, 0)), panel->size());
    return shot.copy(r.adjusted(3, 3, -3, -3));
}

} // namespace

TEST(ColourModifierPicture, ThePanelOnTheScreenShowsTheColour)
{
    layouttest::LayoutWindow l;
    MainWindow& w = l.w();
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    GraphicEditor::Host host = w.graphicEditorHost(&w);
    ASSERT_TRUE(host.modifyColour);

    const QColor known(0x90, 0x60, 0x30);
    bool looked = false;
    QTimer::singleShot(0, &w, [&] {
        ColourModifier::State& s = ColourModifier::state();
        ASSERT_TRUE(s.form && s.form->window);
        auto* dialog = qobject_cast<QDialog*>(s.form->window.data());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* panel = qobject_cast<QWidget*>(s.form->find(QStringLiteral("ColourPanel")));
        ASSERT_NE(panel, nullptr);
        dialog->raise();
        dialog->repaint();
        QTest::qWait(100);

        const QImage screen =
            dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage reference = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        screen.save(QDir::current().filePath(QStringLiteral("colour_modifier_screen.png")));
        reference.save(QDir::current().filePath(QStringLiteral("colour_modifier_reference.png")));
        ASSERT_EQ(screen.size(), QSize(282, 178));
        ASSERT_EQ(reference.size(), screen.size());
        QPoint first(-1, -1);
        int differ = x11test::differingPixels(screen, reference, &first);
        EXPECT_LE(differ, screen.width() * screen.height() / 1000)
            << differ << " pixels differ, the first at " << first.x() << ", " << first.y();

        const QImage face = modifierPanelFace(screen, panel, dialog);
        QImage expected(face.size(), QImage::Format_RGB32);
        expected.fill(known);
        differ = x11test::differingPixels(face, expected, &first);
        EXPECT_EQ(differ, 0) << "the panel's face differs first at " << first.x() << ", " << first.y();

        // Green typed in: the panel shows the new colour on the next paint.
        auto* green = qobject_cast<QLineEdit*>(s.form->find(QStringLiteral("Green")));
        green->selectAll();
        QTest::keyClicks(green, QStringLiteral("F0"));
        dialog->repaint();
        QTest::qWait(100);
        const QImage after =
            dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        expected.fill(QColor(0x90, 0xF0, 0x30));
        differ = x11test::differingPixels(modifierPanelFace(after, panel, dialog), expected, &first);
        EXPECT_EQ(differ, 0) << "the changed face differs first at " << first.x() << ", " << first.y();

        EXPECT_TRUE(x11test::sendCloseRequest(dialog));
        looked = true;
        QTimer::singleShot(2000, dialog, [dialog] {
            if (dialog->isVisible())
                dialog->done(5);
        });
    });
    std::uint32_t colour = 0xFF306090u; // the editor's 0x00BBGGRR order
    EXPECT_FALSE(host.modifyColour(colour));
    EXPECT_TRUE(looked);
    EXPECT_EQ(colour, 0xFF306090u);
    ColourModifier::State& s = ColourModifier::state();
    ASSERT_TRUE(s.form && s.form->window);
    EXPECT_EQ(qobject_cast<QDialog*>(s.form->window.data())->result(), QDialog::Rejected)
        << "the close request did not end the dialog";
    EXPECT_EQ(s.current, 0xFF906030u); // put back by the close
}
