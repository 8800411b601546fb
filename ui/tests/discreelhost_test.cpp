// The disc reel editor on a real main window: made once through the window's host function for a
// disc reel record of a test layout, its dialogs and boxes answered by the window's own hooks.
#include "ui/tests/layoutfixture.h"

#include "editors/discreel/discreeleditor.h"
#include "editors/lookalike/vclctl.h"

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using layouttest::LayoutWindow;

// Runs the whole session in one test because the steps build on each other: the band loaded first
// supplies the colours that the later clicks are checked against.
TEST(DiscReelEditor, HostFunctionOnADiscReelRecord)
{
    LayoutWindow t;
    t.cab().newLayout(400, 300);
    // The record is appended, so its index is the record count minus one, and the refresh runs
    // before componentRect is asked about it.
    t.cab().layout.records.push_back(layouttest::boxRecord(6, 10, 20, 200, 200, 1));
    t.cab().refreshAfterRecordEdit(false);
    const QRect r = t.cab().componentRect(static_cast<int>(t.cab().layout.records.size()) - 1);
    ASSERT_EQ(r.size(), QSize(200, 200)) << "the record's own size";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage band(20, 120, QImage::Format_ARGB32);
    // Integer division gives steps of ten rows: rows 0 to 9 have red 0 and rows 110 to 119 have
    // red 110. The top-left pixel is therefore black.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 20; ++x)
            band.setPixelColor(x, y, QColor(10 * (y / 10), 0, 0));
    band.setPixelColor(0, 119, QColor(0, 0, 255));
    const QString bandPath = dir.filePath(QStringLiteral("band.png"));
    ASSERT_TRUE(band.save(bandPath, "PNG"));
    // Must be queued before the LoadReelBand click, whose Open dialog is answered with this path.
    t.asked.files.push_back(bandPath);

    std::vector<QColor> starts;
    // Returning false plays a cancelled colour dialog. The colour on entry is stored first, so the
    // test can tell what was offered from what was kept.
    t.w().colourChooser = [&](QColor& c, const QString& title) {
        EXPECT_EQ(title, QStringLiteral("Colour"));
        starts.push_back(c);
        return false;
    };

    tooldisc::DiscReelEditor* editor = t.w().discReelEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(t.w().discReelEditor(), editor) << "made once and kept";
    auto* dialog = qobject_cast<QDialog*>(editor->widget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &t.w());

    // A 200 by 200 component with 12 stops gives the Radius of 100, half the width, and the Stops
    // text checked below.
    editor->setupComponent(r.width(), r.height(), 12, true);
    std::vector<int> applied;
    editor->applied = [&](int which, const tooldisc::Bitmap32&) { applied.push_back(which); };
    auto get = [&](const char* name) { return dialog->findChild<QWidget*>(QLatin1String(name)); };
    auto text = [&](const char* name) { return qobject_cast<QLineEdit*>(get(name))->text(); };
    bool ran = false;
    // showModal blocks until the dialog closes, so the steps are queued beforehand and run in its
    // event loop; done(0) then lets it return.
    QTimer::singleShot(0, dialog, [&] {
        EXPECT_EQ(text("Radius"), QStringLiteral("100"));
        EXPECT_EQ(text("OverlayInner"), QStringLiteral("60"));
        EXPECT_EQ(text("Stops"), QStringLiteral("12"));

        qobject_cast<QPushButton*>(get("LoadReelBand"))->click();
        EXPECT_EQ(t.asked.captions, std::vector<QString>{QStringLiteral("Open")});
        // A colour reference holds blue in its high byte and red in its low one, so pure blue
        // reads 0x00FF0000.
        EXPECT_EQ(vclctl::colourRef(get("OuterColour")), 0x00FF0000u) << "the band's bottom-left blue";
        qobject_cast<QPushButton*>(get("DrawBand"))->click();
        EXPECT_TRUE(t.asked.boxes.empty());
        qobject_cast<QPushButton*>(get("ApplyDisc"))->click();

        QTest::mouseClick(get("InnerColour"), Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0], QColor(0, 0, 0)) << "the panel's colour, the band's top-left black, offered";
        EXPECT_EQ(vclctl::colourRef(get("InnerColour")), 0u) << "cancelled: kept";

        qobject_cast<QLineEdit*>(get("Stops"))->setText(QStringLiteral("0"));
        qobject_cast<QPushButton*>(get("DrawBand"))->click();
        ASSERT_EQ(t.asked.boxes.size(), 1u);
        EXPECT_EQ(t.asked.boxes[0].icon, int(QMessageBox::Critical));
        EXPECT_EQ(t.asked.boxes[0].text, QStringLiteral("Division by zero"));
        EXPECT_TRUE(dialog->isVisible()) << "the editor stays open";
        ran = true;
        dialog->done(0);
    });
    editor->showModal();
    // Proves the queued steps got to their end. The single 0 in applied comes from the one
    // ApplyDisc click; neither DrawBand click reports anything.
    EXPECT_TRUE(ran);
    EXPECT_EQ(applied, std::vector<int>{0});
}
