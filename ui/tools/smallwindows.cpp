/*
 * Builds the diagnostics and picture preview windows from named forms, and puts an image view
 * inside a label for other code. Both windows look their controls up by name when they need them,
 * so a missing control costs only its own function. In the log window the boxes change a mask that
 * decides, as a message arrives, whether it is added. In the preview, setImage stores the picture,
 * its aspect and the margin around it; the event filter resizes from these, and printing draws the
 * stored picture.
 */
#include "ui/tools/smallwindows.h"

#include "forms/form.h"
#include "forms/imgview.h"
#include "ui/tools/autoplay.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Diagnostics

DataWindow::DataWindow(QWidget* parent)
{
    initToolForms();
    form_ = std::make_unique<dfm::Form>(QStringLiteral("TDataWindow"), parent, false);
    if (!built())
        return;
    form_->window->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    for (const char* name : {"Eye", "Led", "RGB", "Mux6", "Reel6"})
        if (auto* w = qobject_cast<QWidget*>(form_->find(QLatin1String(name))))
            w->setVisible(true);
    form_->bind(QStringLiteral("ClearButtonClick"), [this] { clear(); });
    form_->bindEvent(QStringLiteral("BoxClick"), [this](const dfm::Event& e) {
        auto* box = qobject_cast<QAbstractButton*>(e.sender);
        if (!box)
            return;
        // One handler serves the boxes, each carrying its mask bit in Tag: with mask 96,
        // unchecking the box of Tag 64 leaves 32. The mask starts at 0, which lets no message
        // through.
        const int bit = box->property("Tag").toInt();
        mask = box->isChecked() ? (mask | bit) : (mask & ~bit);
    });
    form_->bind(QStringLiteral("FormShow"), [] {});
}

DataWindow::~DataWindow()
{
    if (form_ && form_->window)
        delete form_->window.data();
}

bool DataWindow::built() const
{
    return form_ && form_->window;
}

QWidget* DataWindow::window() const
{
    return built() ? form_->window.data() : nullptr;
}

// Bits 4 to 7 of the category choose the entry: kMiscCategory, 0xB0, gives index 11 and bit 1, and
// 0x23 gives index 2 and bit 1024. The & 15 keeps the index inside the table for any value.
int DataWindow::categoryBit(unsigned category)
{
    // Barbus (16) has no group of its own among the categories, so its box selects nothing.
    static constexpr int kBits[16] = {32, 64, 1024, 2048, 0, 0, 512, 0, 128, 256, 0, 1, 2, 8, 0, 0};
    return kBits[(category >> 4) & 15];
}

void DataWindow::appendLine(unsigned category, const QString& text)
{
    // A category whose bit is 0 fails this test whatever the mask. Messages are filtered on
    // arrival, so checking a box later does not bring back earlier ones.
    if (!built() || !(mask & categoryBit(category)))
        return;
    if (auto* data = qobject_cast<QPlainTextEdit*>(form_->find(QStringLiteral("Data"))))
        data->appendPlainText(text);
}

QString DataWindow::text() const
{
    auto* data = built() ? qobject_cast<QPlainTextEdit*>(form_->find(QStringLiteral("Data"))) : nullptr;
    return data ? data->toPlainText() : QString();
}

void DataWindow::clear()
{
    if (auto* data = built() ? qobject_cast<QPlainTextEdit*>(form_->find(QStringLiteral("Data"))) : nullptr)
        data->clear();
}

// ---------------------------------------------------------------------------------------------
// Picture preview

PreviewForm::PreviewForm(QWidget* parent, bool keepIt) : QObject(parent), keep(keepIt)
{
    initToolForms();
    form_ = std::make_unique<dfm::Form>(QStringLiteral("TPreviewForm"), parent, false);
    if (!built())
        return;
    QWidget* w = form_->window.data();
    w->setAttribute(Qt::WA_DeleteOnClose, !keep);
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->setWindowFlag(Qt::Tool, true);
    w->installEventFilter(this);
    // Closing destroys the window, and its destroyed signal then removes this object, so a preview
    // made without keep must live on the heap. deleteLater waits for the event loop, as the signal
    // is sent while the window is still being destroyed.
    if (!keep)
        connect(w, &QObject::destroyed, this, [this] { deleteLater(); });
    if (auto* preview = qobject_cast<QLabel*>(form_->find(QStringLiteral("Preview")))) {
        // The label stretches the picture to its own size, so the proportions hold only because
        // eventFilter fits the window's width to its height.
        preview->setScaledContents(true);
        preview->setMinimumSize(1, 1);
    }
    form_->bind(QStringLiteral("Print1Click"), [this] { print(); });
}

PreviewForm::~PreviewForm()
{
    if (form_ && form_->window)
        delete form_->window.data();
}

bool PreviewForm::built() const
{
    return form_ && form_->window;
}

QWidget* PreviewForm::window() const
{
    return built() ? form_->window.data() : nullptr;
}

QSize PreviewForm::extra() const
{
    auto* preview = qobject_cast<QWidget*>(form_->find(QStringLiteral("Preview")));
    return preview ? form_->window->size() - preview->size() : QSize(10, 10);
}

void PreviewForm::setImage(const QImage& image)
{
    if (!built() || image.isNull())
        return;
    QWidget* w = form_->window.data();
    picture = image.copy();
    aspect = double(image.height()) / double(image.width());
    w->setWindowTitle(QStringLiteral("Viewer - %1 x %2").arg(image.width()).arg(image.height()));
    if (auto* preview = qobject_cast<QLabel*>(form_->find(QStringLiteral("Preview"))))
        preview->setPixmap(QPixmap::fromImage(picture));
    const QSize ex = extra();
    margin = ex;
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int H = area.height();
    // The height is capped near the screen's: with H 768 a 1600 x 1200 picture has aspect 0.75 and
    // gets a = 775 and a width of 775 / 0.75, rounded to 1033, before the extra is added.
    const int a = std::min(image.height(), H + 7);
    // Stops the filter from answering this resize with one of its own.
    adjusting = true;
    w->resize(ex.width() + int(std::lround(a / aspect)), a + ex.height());
    adjusting = false;
    const QSize frame = w->frameGeometry().size();
    const int y = std::max(area.top(), area.top() + (H - frame.height()) / 2);
    // right() is the last column inside the area, hence the + 1: a frame 1200 wide on columns 0 to
    // 1023 gets x = -176 and hangs over on the left.
    const int x = frame.width() > area.width() ? area.right() + 1 - frame.width()
                                               : area.left() + (area.width() - frame.width()) / 2;
    w->move(x, y);
    w->show();
    w->raise();
}

bool PreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (!built() || watched != form_->window.data())
        return QObject::eventFilter(watched, event);
    QWidget* w = form_->window.data();
    if (event->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        const int most = screen ? screen->geometry().height() : w->height();
        // Turning the wheel up makes the window shorter: a delta of 120 takes 600 to 480. Only the
        // height is set here; the resize event that follows corrects the width.
        w->resize(w->width(), std::max(1, std::min(w->height() - dy, most)));
    } else if (event->type() == QEvent::Resize && !adjusting && aspect > 0) {
        // The control follows the window only after this filter, so the margin measured when
        // the picture was set is used.
        const QSize ex = margin;
        // The height leads: with a margin of 10 x 50, a height of 650 and an aspect of 0.75 the
        // width becomes 10 + 600 / 0.75 = 810, whatever width the user dragged.
        const int width = ex.width() + int(std::lround((w->height() - ex.height()) / aspect));
        if (width != w->width()) {
            adjusting = true;
            w->resize(width, w->height());
            adjusting = false;
        }
    }
    return false;
}

QRect PreviewForm::fittedRect(QSize pic, const QRect& page)
{
    if (pic.isEmpty() || page.isEmpty())
        return QRect();
    // Scaled to the page height, unless that is too wide for it.
    int h = page.height();
    // A 200 x 100 picture on a 600 x 800 page would be 1600 wide at full height, so it becomes 600
    // x 300 with 250 free above and below.
    int w = int(std::lround(double(pic.width()) * h / pic.height()));
    if (w > page.width()) {
        w = page.width();
        h = int(std::lround(double(pic.height()) * w / pic.width()));
    }
    return QRect(page.left() + (page.width() - w) / 2, page.top() + (page.height() - h) / 2, w, h);
}

void PreviewForm::paintFitted(QPainter& painter, const QRect& page) const
{
    if (picture.isNull())
        return;
    const QRect r = fittedRect(picture.size(), page);
    if (r.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(r, picture);
}

void PreviewForm::printTo(QPrinter& printer)
{
    if (picture.isNull())
        return;
    QPainter p;
    if (!p.begin(&printer))
        return;
    // The painter's origin is the top left of the printable area.
    paintFitted(p, QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()));
    p.end();
}

void PreviewForm::print()
{
    if (!built() || picture.isNull())
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, window());
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

dfm::Gr32ImgView* hostImageView(QLabel* host)
{
    if (!host)
        return nullptr;
    host->setFrameStyle(0);
    host->clear();
    auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
    if (!layout) {
        // A widget holds one layout and Qt refuses a second, so one of another kind has to go
        // first.
        delete host->layout();
        layout = new QVBoxLayout(host);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new dfm::Gr32ImgView(host);
    layout->addWidget(view);
    view->update();
    return view;
}
