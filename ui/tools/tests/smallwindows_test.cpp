// The diagnostics window and the picture preview driven through their own controls.
#include "ui/tools/smallwindows.h"

#include "base/testsupport/tempdir.h"
#include "forms/form.h"
#include "forms/imgview.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Drives a diagnostics window and a picture preview by clicking, resizing and closing real
// widgets, which are looked up by their names on the form. The results are read back from both
// sides: the objects' own fields, such as the mask or the aspect, and what the widgets show.
// Printing is checked on an image held in memory and on PDF files in a temporary folder, so no
// printer is needed. The lookup gives null for an unknown name and for a widget of another type.
template <class T> T* widgetOf(dfm::Form* f, const char* name)
{
    return qobject_cast<T*>(f->find(QLatin1String(name)));
}

TEST(DiagnosticsWindow, BoxesSelectTheCategoriesShown)
{
    DataWindow d(nullptr);
    ASSERT_TRUE(d.built());
    EXPECT_EQ(d.window()->windowTitle(), QStringLiteral("Diagnostics"));
    // The five boxes the form hides are shown.
    for (const char* name : {"Eye", "Led", "RGB", "Mux6", "Reel6"})
        EXPECT_FALSE(widgetOf<QCheckBox>(d.form(), name)->isHidden()) << name;
    // With no box ticked the line is dropped, not stored: ticking "Misc" afterwards does not bring
    // it back, as the exact text expected below shows.
    d.appendLine(0xB0, QStringLiteral("before any box"));
    EXPECT_TRUE(d.text().isEmpty());
    widgetOf<QCheckBox>(d.form(), "Misc")->click();
    EXPECT_EQ(d.mask, 1);
    d.appendLine(0xB0, QStringLiteral("misc line"));
    d.appendLine(0x10, QStringLiteral("reel line"));
    EXPECT_EQ(d.text(), QStringLiteral("misc line"));

    struct Case {
        const char* box;
        unsigned category;
    };
    // The high four bits of a category pick the box. Some entries carry low bits as well (0x1F,
    // 0xD3) to show that these play no part in the choice.
    const Case cases[] = {{"Mux5", 0x00},    {"Reel5", 0x1F}, {"Led", 0x20},   {"RGB", 0x30},
                          {"Eye", 0x60},     {"Mux6", 0x80},  {"Reel6", 0x90}, {"Misc", 0xB0},
                          {"DataPak", 0xC0}, {"ccTalk", 0xD3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        DataWindow w(nullptr);
        widgetOf<QCheckBox>(w.form(), c.box)->click();
        // Sends one line for each of the 16 groups, with the group number as its text. For "Reel5"
        // (0x1F) the categories run 0x0F, 0x1F up to 0xFF, and "1" alone may appear.
        for (unsigned cat = 0; cat < 256; cat += 16)
            w.appendLine(cat | (c.category & 15), QString::number(cat >> 4));
        EXPECT_EQ(w.text(), QString::number(c.category >> 4));
        // A second click unticks the box and must take its bit out of the mask again.
        widgetOf<QCheckBox>(w.form(), c.box)->click();
        EXPECT_EQ(w.mask, 0);
    }
    // No category selects "Barbus", and groups 4, 5, 7, 10, 14 and 15 are never shown.
    DataWindow all(nullptr);
    for (QCheckBox* box : all.window()->findChildren<QCheckBox*>())
        box->click();
    // 0xFFB is twelve bits with bit 2 clear, so even with every box ticked that bit stays off.
    EXPECT_EQ(all.mask, 0xFFB);
    for (unsigned group : {4u, 5u, 7u, 10u, 14u, 15u})
        all.appendLine(group << 4, QStringLiteral("hidden"));
    EXPECT_TRUE(all.text().isEmpty());

    // Clearing empties the text but leaves the boxes as they are, so the next "Misc" line still
    // gets through.
    widgetOf<QPushButton>(d.form(), "ClearButton")->click();
    EXPECT_TRUE(d.text().isEmpty());
    d.appendLine(0xB0, QStringLiteral("after clear"));
    EXPECT_EQ(d.text(), QStringLiteral("after clear"));
}

// An opaque test picture whose colours repeat every 256 pixels in each direction, so any size can
// be asked for.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return image;
}

TEST(PicturePreview, SizesToThePictureAndKeepsTheAspect)
{
    PreviewForm p(nullptr, true);
    ASSERT_TRUE(p.built());
    p.setImage(gradient(400, 100));
    QWidget* w = p.window();
    auto* preview = widgetOf<QLabel>(p.form(), "Preview");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Viewer - 400 x 100"));
    // The aspect is height over width, 100 / 400. Widths are later found by dividing a height by
    // it.
    EXPECT_DOUBLE_EQ(p.aspect, 0.25);
    EXPECT_EQ(preview->size(), QSize(400, 100));
    EXPECT_EQ(preview->pixmap().size(), QSize(400, 100));
    // Resizing to a picture area 200 high makes it 800 wide.
    w->resize(w->width(), 200 + p.margin.height());
    // The margin is what the window needs around the picture. The height decides even though the
    // width was left alone: 200 / 0.25 = 800.
    EXPECT_EQ(preview->size(), QSize(800, 200));
    // The wheel takes its angle off the height; the width follows.
    QWheelEvent wheel(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    // One wheel step of 120 leaves 200 - 120 = 80 in height, and 80 / 0.25 gives the width of 320.
    EXPECT_EQ(preview->size(), QSize(320, 80));
    // A null picture changes nothing.
    p.setImage(QImage());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Viewer - 400 x 100"));
    EXPECT_EQ(p.picture.size(), QSize(400, 100));
}

TEST(PicturePreview, APictureTallerThanTheScreenTakesTheAvailableHeightPlusSeven)
{
    PreviewForm p(nullptr, true);
    const int H = QGuiApplication::primaryScreen()->availableGeometry().height();
    // Four times the available height, so the picture cannot fit whatever screen the test runs on.
    p.setImage(gradient(100, 4 * H));
    auto* preview = widgetOf<QLabel>(p.form(), "Preview");
    EXPECT_EQ(preview->height(), H + 7);
    // The aspect here is 4H / 100. With H = 800 that is 32, and 807 / 32 rounds to a width of 25.
    EXPECT_EQ(preview->width(), int(std::lround((H + 7) / (4.0 * H / 100.0))));
}

TEST(PicturePreview, ThePictureIsPrintedFittedAndCentred)
{
    struct Case {
        QSize picture;
        QRect page;
        QRect expected;
    };
    // The smaller of the two scales wins and the rest is split evenly. 400 x 100 on 800 x 1000
    // could grow 2 or 10 times; 2 gives 800 x 200 with (1000 - 200) / 2 = 400 above. A picture
    // without width must give an empty rectangle, as no scale exists for it.
    const Case cases[] = {
        {{400, 100}, {0, 0, 800, 1000}, {0, 400, 800, 200}},  // too wide for the height: fits the width
        {{100, 400}, {0, 0, 800, 1000}, {275, 0, 250, 1000}}, // fits the height
        {{10, 10}, {0, 0, 300, 100}, {100, 0, 100, 100}},
        {{0, 10}, {0, 0, 300, 100}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewForm::fittedRect(c.picture, c.page), c.expected);

    PreviewForm p(nullptr, true);
    QImage red(40, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    p.setImage(red);
    QImage page(200, 300, QImage::Format_ARGB32);
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the page's pixels are read.
        QPainter painter(&page);
        p.paintFitted(painter, page.rect());
    }
    // 40 x 10 grows five times to 200 x 50, which leaves 125 rows above and below. The exact
    // comparison also rules out blended edges.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(page.pixel(x, y), (y >= 125 && y < 175) ? 0xFFFF0000u : 0xFFFFFFFFu) << x << "," << y;

    // Into a PDF printer: the page carries the picture at its own size of pixels.
    testsupport::TempDir dir;
    const QString pdf = QString::fromStdString(dir.file("print.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    p.printTo(printer);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The PDF's image entry states the stored size, so 40 x 10 shows that the picture was embedded
    // unscaled and that the page does the enlarging.
    EXPECT_TRUE(bytes.contains("/Width 40")) << bytes.left(2000).toStdString();
    EXPECT_TRUE(bytes.contains("/Height 10"));

    // Without a picture nothing is printed.
    PreviewForm empty(nullptr, true);
    const QString none = QString::fromStdString(dir.file("none.pdf"));
    QPrinter second(QPrinter::ScreenResolution);
    second.setOutputFormat(QPrinter::PdfFormat);
    second.setOutputFileName(none);
    empty.printTo(second);
    // Nobody is there to answer a dialog, so without a picture this call has to return by itself.
    empty.print();
    EXPECT_FALSE(QFile::exists(none));
}

TEST(PicturePreview, ThePopupMenuOffersPrintAndAPreviewNotKeptGoesWithItsWindow)
{
    PreviewForm kept(nullptr, true);
    QMenu* menu = kept.form()->findMenu(QStringLiteral("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Print"));
    EXPECT_EQ(widgetOf<QLabel>(kept.form(), "Preview")->contextMenuPolicy(), Qt::CustomContextMenu);
    kept.setImage(gradient(20, 20));
    kept.window()->close();
    // Deferred deletions wait for an event loop, which the test does not run, so they are
    // delivered by hand. Without this the check below would pass even if the window were about to
    // go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(kept.window(), nullptr);

    // Created with new because this preview deletes itself; the QPointer turns null when that
    // happens.
    QPointer<PreviewForm> once = new PreviewForm(nullptr, false);
    once->setImage(gradient(20, 20));
    once->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A second pass carries out a deletion that was only queued during the first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(once.isNull());
}

TEST(PicturePreview, HostImageViewFillsTheLabel)
{
    // The label starts with a text and a frame so that their removal can be seen.
    QLabel host(QStringLiteral("placeholder text"));
    host.setFrameStyle(QFrame::Box);
    host.resize(120, 80);
    dfm::Gr32ImgView* view = hostImageView(&host);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(host.text().isEmpty());
    EXPECT_EQ(host.frameStyle(), 0);
    auto* layout = qobject_cast<QVBoxLayout*>(host.layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins());
    EXPECT_EQ(layout->spacing(), 0);
    host.show();
    QCoreApplication::processEvents();
    // A frame or layout margin left in place would make the view smaller than the label's 120 x
    // 80.
    EXPECT_EQ(view->geometry(), QRect(0, 0, 120, 80));
    EXPECT_EQ(hostImageView(nullptr), nullptr);
}

} // namespace
