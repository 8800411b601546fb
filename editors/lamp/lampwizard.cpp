// The lamp wizard's window: the form and its sheet view, the handlers, the application-wide
// filter that gives Shift, Ctrl, the wheel and the sheet's mouse to the wizard, the cursors and
// the painting of the sheet.
#include "editors/lamp/lampwizardimpl.h"

#include "forms/form.h"
#include "forms/imgview.h"
#include "forms/layouter.h"
#include "forms/panels.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

// VCL colours keep red in the low byte, the reverse of a pixel word; these greys read the same
// either way.
constexpr std::int32_t kWizardSilver = 0xC0C0C0;
constexpr std::int32_t kWizardWhite = 0xFFFFFF;
// Passed to setModeCursor beside the modes 0, 1 and 2; being negative, it cannot collide with
// them.
constexpr int kWizardSizeAllCursor = -22;

// The four view buttons, by view.
constexpr const char* kWizardViewButtons[] = {"MaskView", "OffView", "OnView", "On2View"};

const QString kWizardEmptyPanels[] = {QStringLiteral("X = , Y ="), QStringLiteral("BG Colour = "),
                                      QStringLiteral("ON1 Colour = "), QStringLiteral("ON2 Colour = ")};

// The press and release handling acts on 0 and 1 only, so the middle button and unknown buttons do
// nothing there.
int wizardButtonIndex(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 0;
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 2;
    default: return -1;
    }
}

bool insideBmp(const devtool::Bmp32& b, QPoint p)
{
    return b.contains(p.x(), p.y());
}

} // namespace

// The drawing comes through a callback so that the window can outlive the wizard: the destructor
// clears paint, and a later paint event then draws nothing.
void SheetContent::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (paint)
        paint(painter, event->rect());
}

// Q_INIT_RESOURCE declares an external function and so must not be used inside a namespace, which
// is why this stands outside the unnamed one.
static void registerLampWizardForm()
{
    Q_INIT_RESOURCE(lamp);
}

LampWizard::LampWizard(QWidget* parent, Host host, CursorSource cursors)
    : d(new Impl(this, std::move(host), std::move(cursors)))
{
    registerLampWizardForm();
    d->build(parent);
}

LampWizard::~LampWizard()
{
    // No event may reach the Impl while it goes: the filter leaves first.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(d);
    // The override cursor belongs to the whole application and would stay after the window has
    // gone.
    if (d->cursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        d->cursorOverridden = false;
    }
    // The window goes on a later turn and may paint meanwhile: its sheet no longer reaches here.
    if (d->sheetContent)
        d->sheetContent->paint = nullptr;
    if (d->form && d->form->window)
        d->form->window->deleteLater();
    // Deleting the Impl also ends the toggled connections, because it is their context object.
    delete d;
}

bool LampWizard::isBuilt() const
{
    return d->form && d->form->root && d->form->window;
}

void LampWizard::setSheets(devtool::Bmp32* mask, devtool::Bmp32* off, devtool::Bmp32* on, devtool::Bmp32* on2)
{
    d->setSheets(mask, off, on, on2);
}

void LampWizard::refresh()
{
    d->refresh();
}

QWidget* LampWizard::widget() const
{
    return d->form ? d->form->window.data() : nullptr;
}

LampWizard::Impl::Impl(LampWizard* o, Host h, CursorSource c)
    : owner(o), host(std::move(h)), cursors(std::move(c))
{
}

LampWizard::Impl::~Impl() = default;

// Creates the form, puts an image view into its Sheet label, installs the event filter and binds
// the form's handlers. Without a window it returns before any of that, and isBuilt stays false.
void LampWizard::Impl::build(QWidget* parent)
{
    form = std::make_unique<dfm::Form>(QStringLiteral("TLAMPWIZARDFORM"), parent, false);
    if (!form->window)
        return;
    form->fallback = [](const dfm::Event&) {};

    if (auto* holder = qobject_cast<QLabel*>(form->find(QStringLiteral("Sheet")))) {
        holder->setFrameStyle(0);
        holder->clear();
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* v = new dfm::Gr32ImgView(holder);
        layout->addWidget(v);
        v->setSizeGrip(1);
        v->hBar->showHandleGrip = true;
        v->vBar->showHandleGrip = true;
        v->setScrollBarVisibility(0);
        v->setBackgroundColor(kWizardSilver);
        v->setCheckerboard(true, 10, kWizardSilver, kWizardWhite);
        v->setScaleMode(2);
        v->setScale(1.0f);
        sheetView = v;

        auto* c = new SheetContent;
        // Moves must arrive with no button held, since the status texts and the cursor follow the
        // bare mouse.
        c->setMouseTracking(true);
        // paintSheet covers each pixel of the area it is given, so Qt need not erase it first.
        c->setAttribute(Qt::WA_OpaquePaintEvent);
        c->setObjectName(QStringLiteral("SheetView"));
        c->paint = [this](QPainter& p, const QRect& r) { paintSheet(p, r); };
        v->setContentWidget(c);
        sheetContent = c;
        c->installEventFilter(this);
        if (QWidget* port = c->parentWidget()) {
            port->installEventFilter(this);
            port->setMouseTracking(true);
        }
    }
    if (auto* panel = qobject_cast<QWidget*>(form->find(QStringLiteral("TransparentColour")))) {
        panel->setProperty("vclFill", devtool::vclToQColor(transparentColour));
        panel->update();
    }
    // Key events go to whichever control has the focus, so the filter has to sit on the
    // application. ownsReceiver then keeps it to this window.
    qApp->installEventFilter(this);

    dfm::Form& f = *form;
    f.bind(QStringLiteral("AutoCreateClick"), [this] { createAll(); });
    f.bindEvent(QStringLiteral("CreateClick"), [this](const dfm::Event& e) {
        createSelected(e.sender && e.sender->property("Tag").toInt() != 0);
    });
    f.bind(QStringLiteral("ClearSelectionsClick"), [this] { clearSelections(); });
    f.bind(QStringLiteral("DeleteAllClick"), [this] { deleteCreated(); });
    f.bind(QStringLiteral("RefreshClick"), [this] { refresh(); });
    f.bind(QStringLiteral("ScaleChange"), [this] {
        auto* bar = qobject_cast<QScrollBar*>(form->find(QStringLiteral("Scale")));
        // While wheel moves the bar it sets the scale itself, and wheelDepth stops this handler
        // from setting it a second time.
        if (wheelDepth == 0 && bar && sheetView)
            sheetView->setScale(static_cast<float>(bar->value()));
    });
    f.bindEvent(QStringLiteral("TransparentColourMouseDown"),
                [this](const dfm::Event&) { chooseTransparentColour(); });
    f.bind(QStringLiteral("FormClose"), [this] {
        if (host.closed)
            host.closed();
    });
    // These handlers are bound to nothing because their work is done elsewhere: eventFilter takes
    // the keys, the wheel and the mouse, and the toggled connections below change the view.
    for (const char* inert : {"ViewClick", "SheetMouseDown", "SheetMouseMove", "SheetMouseUp",
                              "SheetMouseLeave", "FormKeyDown", "FormKeyUp", "FormMouseWheel", "FormDestroy"})
        f.bind(QLatin1String(inert), [] {});
    for (const char* name : kWizardViewButtons) {
        auto* button = qobject_cast<QRadioButton*>(form->find(QLatin1String(name)));
        if (!button)
            continue;
        // Switching views toggles two buttons, the old one off and the new one on. Acting only on
        // the latter makes setView run once.
        QObject::connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                setView(button->property("Tag").toInt());
        });
    }
    // Any value but 0 keeps the actions of the mask view off, such as selecting by click.
    view = 4;
}

// A chooseColour hook replaces the dialog when it is set, and its false leaves the colour alone. A
// cancelled dialog returns an invalid colour, which is dropped as well. The VCL value, the panel's
// fill and the ARGB value drawn with must change together.
void LampWizard::Impl::chooseTransparentColour()
{
    QColor colour = devtool::vclToQColor(transparentColour);
    if (chooseColour) {
        if (!chooseColour(colour))
            return;
    } else {
        colour = QColorDialog::getColor(colour, form ? form->window.data() : nullptr, QString());
    }
    if (!colour.isValid())
        return;
    // Red goes into the low byte: red 255, green 128 and blue 0 give 255 + 32768 = 33023, or
    // 0x0080FF.
    transparentColour = colour.red() + colour.green() * 256 + colour.blue() * 65536;
    if (auto* panel = qobject_cast<QWidget*>(form->find(QStringLiteral("TransparentColour")))) {
        panel->setProperty("vclFill", colour);
        panel->update();
    }
    transparentArgb = devtool::vclToArgb(transparentColour);
}

void LampWizard::Impl::setLabelText(const char* name, const QString& text)
{
    if (!form)
        return;
    if (auto* w = qobject_cast<QWidget*>(form->find(QLatin1String(name))))
        dfm::setLabelText(w, text);
}

void LampWizard::Impl::setControlEnabled(const char* name, bool on)
{
    if (!form)
        return;
    if (auto* w = qobject_cast<QWidget*>(form->find(QLatin1String(name))))
        w->setEnabled(on);
}

void LampWizard::Impl::setStatusText(int panel, const QString& text)
{
    if (!form)
        return;
    if (auto* w = qobject_cast<QWidget*>(form->find(QStringLiteral("StatusBar1"))))
        dfm::setStatusPanelText(w, panel, text);
}

// Call this after changing display: the view needs its size for scrolling and scaling, and the
// content has to be repainted.
void LampWizard::Impl::refreshSheet()
{
    if (sheetView)
        sheetView->setImageSize(QSize(display.width, display.height));
    if (sheetContent)
        sheetContent->update();
}

// Compares top-level windows, so any control inside the form counts, while a dialog opened over it
// is a window of its own and keeps its keys and wheel.
bool LampWizard::Impl::ownsReceiver(QObject* receiver) const
{
    if (!receiver || !receiver->isWidgetType() || !form || !form->window)
        return false;
    return static_cast<QWidget*>(receiver)->window() == form->window.data();
}

// Returning true consumes the event and false lets it go on to its receiver. A Shift or Ctrl press
// is consumed only when it starts a free-form lamp.
bool LampWizard::Impl::eventFilter(QObject* receiver, QEvent* event)
{
    if (!form || !form->window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!ownsReceiver(receiver))
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() != Qt::Key_Shift && k->key() != Qt::Key_Control)
            return false;
        if (event->type() == QEvent::KeyPress)
            return startFreeForm(k->key());
        // A held key can send repeated releases; taking one for the real release would end the
        // outline early.
        if (k->isAutoRepeat())
            return false;
        // Only the key that started the outline may end it: bothOn is set for Ctrl and clear for
        // Shift.
        if ((k->key() == Qt::Key_Shift && bothOn) || (k->key() == Qt::Key_Control && !bothOn))
            return false;
        keyRelease(k->key());
        return true;
    }
    case QEvent::Wheel: {
        if (!ownsReceiver(receiver))
            return false;
        wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        QWidget* port = sheetContent ? sheetContent->parentWidget() : nullptr;
        if (!receiver || (receiver != sheetContent.data() && receiver != port) || !sheetView)
            return false;
        auto* m = static_cast<QMouseEvent*>(event);
        const QPointF at = m->position();
        const QPoint local(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
        // Events come from the content or from the port around it. Mapping both to the view gives
        // one coordinate system for panning and for controlToBitmap.
        const QPoint point = static_cast<QWidget*>(receiver)->mapTo(sheetView.data(), local);
        const int button = wizardButtonIndex(m->button());
        if (event->type() == QEvent::MouseMove) {
            mouseMove(point);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint pixel = sheetView->controlToBitmap(point);
            // Lifting the button only lifts the pen. The outline stays open until the key is
            // released, so it can be made of several strokes or clicks.
            if (view != 0 && button == 0) {
                penDown = false;
                setLabelText("DrawMode", QStringLiteral("Off"));
            } else if (button == 1 && panning) {
                panning = false;
                updateCursorAt(pixel);
            }
        } else {
            // A double click arrives in place of the second press, so it is handled as one and
            // fast clicks are not lost.
            mousePress(button, point);
        }
        return true;
    }
    case QEvent::Leave: {
        QWidget* port = sheetContent ? sheetContent->parentWidget() : nullptr;
        if (receiver && receiver == port)
            mouseLeave();
        return false;
    }
    default: return false;
    }
}

// Ends the outline. If no point was set there is nothing to cut. cutFreeForm needs bothOn, so the
// flags are cleared after it.
void LampWizard::Impl::keyRelease(int)
{
    if (!creating)
        return;
    if (!firstPointPending)
        cutFreeForm(bothOn);
    creating = false;
    bothOn = false;
    setLabelText("Label5", QString());
    setLabelText("Creating", QString());
}

// One wheel event moves the bar by one step, whatever the size of the turn. The scale is read back
// from the bar, because setValue keeps the value within the bar's range.
void LampWizard::Impl::wheel(int angleDeltaY)
{
    ++wheelDepth;
    if (auto* bar = qobject_cast<QScrollBar*>(form->find(QStringLiteral("Scale")))) {
        bar->setValue(bar->value() + (angleDeltaY > 0 ? -1 : 1));
        if (sheetView)
            sheetView->setScale(static_cast<float>(bar->value()));
    }
    --wheelDepth;
}

bool LampWizard::Impl::startFreeForm(int key)
{
    // A repeated press, or the other key pressed during an outline, must not restart it. The mask
    // view has no free-form drawing.
    if (creating || view == 0)
        return false;
    creating = true;
    firstPointPending = true;
    if (key == Qt::Key_Control) {
        bothOn = true;
        setLabelText("Creating", QStringLiteral("On1 && On2"));
        if (auto* label = qobject_cast<QLabel*>(form->find(QStringLiteral("Creating"))))
            label->setText(QStringLiteral("On1 & On2"));
    } else {
        bothOn = false;
        setLabelText("Creating", QStringLiteral("On1"));
    }
    setLabelText("Label5", QStringLiteral("Left Click to start drawing"));
    // The outline is drawn straight into display, so the picture without it has to be saved before
    // the first point.
    displayBackup.assign(display);
    setModeCursor(0);
    return true;
}

// The right button starts panning, and a left press is ignored while that lasts. Without an
// outline, a left click deletes the lamp under it in any view, or toggles the selection in the
// mask view. With one, it adds a point and puts the pen down.
void LampWizard::Impl::mousePress(int button, QPoint point)
{
    if (button == 1) {
        panOrigin = {point.x(), point.y()};
        panning = true;
        setModeCursor(kWizardSizeAllCursor);
        return;
    }
    if (button != 0 || panning)
        return;
    const QPoint pixel = sheetView ? sheetView->controlToBitmap(point) : point;
    if (!insideBmp(display, pixel))
        return;
    const std::uint32_t s = insideBmp(workMask, pixel) ? workMask.pixel(pixel.x(), pixel.y()) : 0;
    if (!creating) {
        if (s == kMade || s == kExisting)
            deleteLampAt(pixel.x(), pixel.y(), s);
        else if (view == 0)
            toggleSelection(pixel.x(), pixel.y());
        return;
    }
    if (firstPointPending) {
        // Starting with lastPoint on the new point makes addPathPoint set a single pixel instead
        // of a line from an old position.
        lastPoint = startPoint = {pixel.x(), pixel.y()};
        firstPointPending = false;
    }
    addPathPoint(pixel.x(), pixel.y());
    lastPoint = {pixel.x(), pixel.y()};
    setLabelText("Label5", QStringLiteral("Release Shift to Create Lamp"));
    penDown = true;
    setLabelText("DrawMode", QStringLiteral("On"));
}

// A neighbour of lastPoint is set as one pixel and a farther point is joined by a line: from (10,
// 10), (11, 11) is a pixel and (14, 10) a line. path gets only the points passed in, not the
// pixels of the line. The caller moves lastPoint afterwards.
void LampWizard::Impl::addPathPoint(int x, int y)
{
    if (std::abs(x - lastPoint.x) > 1 || std::abs(y - lastPoint.y) > 1)
        display.drawLine(lastPoint.x, lastPoint.y, x, y, transparentArgb, true);
    else if (display.contains(x, y))
        display.pixel(x, y) = transparentArgb;
    path.push_back({x, y});
    refreshSheet();
}

void LampWizard::Impl::mouseMove(QPoint point)
{
    if (panning) {
        if (sheetView)
            sheetView->scrollBy(panOrigin.x - point.x(), panOrigin.y - point.y());
        // Moving the origin along makes each scroll only the latest step: from 100 to 90 scrolls
        // by 10, and then to 85 by 5.
        panOrigin = {point.x(), point.y()};
        return;
    }
    const QPoint pixel = sheetView ? sheetView->controlToBitmap(point) : point;
    const int x = pixel.x(), y = pixel.y();
    if (!insideBmp(display, pixel)) {
        for (int k = 0; k < 4; ++k)
            setStatusText(k, kWizardEmptyPanels[k]);
    } else {
        // Pads to eight digits with zeros, so 0xFF00FF shows as 00ff00ff.
        const auto hex = [](std::uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')); };
        setStatusText(0, QStringLiteral("X = %1, Y = %2").arg(x).arg(y));
        // The colours come from the three copies, not from display, so they do not depend on the
        // current view. Each copy has its own bounds check, as its size may differ.
        setStatusText(1, offCopy.contains(x, y) ? QStringLiteral("BG Colour = ") + hex(offCopy.pixel(x, y))
                                                : QStringLiteral("BG Colour = "));
        setStatusText(2, onCopy.contains(x, y) ? QStringLiteral("ON1 Colour = ") + hex(onCopy.pixel(x, y))
                                               : QStringLiteral("ON1 Colour ="));
        setStatusText(3, on2Copy.contains(x, y) ? QStringLiteral("ON2 Colour = ") + hex(on2Copy.pixel(x, y))
                                                : QStringLiteral("ON2 Colour ="));
    }
    if (penDown) {
        // After the pen has left the picture, drawing resumes at the point of return. On a picture
        // 100 wide, a move from (98, 5) to (105, 5) adds nothing, and a following move to (97, 8)
        // sets one pixel there instead of a line from outside.
        if (!display.contains(lastPoint.x, lastPoint.y))
            lastPoint = {x, y};
        if (insideBmp(display, pixel))
            addPathPoint(x, y);
        lastPoint = {x, y};
    } else if (!creating) {
        updateCursorAt(pixel);
    }
}

void LampWizard::Impl::mouseLeave()
{
    setModeCursor(0);
    for (int k = 0; k < 4; ++k)
        setStatusText(k, kWizardEmptyPanels[k]);
}

// The cursor announces what a left click would do in mousePress: delete on a made or existing lamp
// in any view, add on a free or selected area in the mask view, and the normal one elsewhere.
void LampWizard::Impl::updateCursorAt(QPoint pixel)
{
    if (insideBmp(display, pixel) && insideBmp(workMask, pixel)) {
        const std::uint32_t s = workMask.pixel(pixel.x(), pixel.y());
        if (view == 0 && (s == kFree || s == kSelected)) {
            setModeCursor(2);
            return;
        }
        if (s == kMade || s == kExisting) {
            setModeCursor(1);
            return;
        }
    }
    setModeCursor(0);
}

void LampWizard::Impl::setModeCursor(int mode)
{
    // Mode 0 gives the normal cursor back. So do modes 1 and 2 when there is no cursor source to
    // ask.
    if (mode == 0 || (mode != kWizardSizeAllCursor && !cursors)) {
        if (cursorOverridden) {
            QGuiApplication::restoreOverrideCursor();
            cursorOverridden = false;
        }
        return;
    }
    const QCursor cursor = mode == kWizardSizeAllCursor ? QCursor(Qt::SizeAllCursor)
                           : mode == 1                  ? cursors(QStringLiteral("delete"))
                                                        : cursors(QStringLiteral("add"));
    // Qt stacks override cursors, and each set needs its own restore. Changing the one already
    // there keeps the stack at one entry, so a single restore is enough.
    if (cursorOverridden) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        cursorOverridden = true;
    }
}

// Composes the area r in a buffer of its size: the checkerboard first, then the part of display
// that falls there, and at last one copy to the painter.
void LampWizard::Impl::paintSheet(QPainter& painter, const QRect& r)
{
    if (!sheetContent || r.isEmpty())
        return;
    Img32 buffer;
    buffer.setSize(r.width(), r.height(), 0);
    const std::uint32_t white = devtool::vclToArgb(kWizardWhite), silver = devtool::vclToArgb(kWizardSilver);
    // Adding the content's position turns content coordinates into port coordinates, so the board
    // stands still while the sheet scrolls. With px -25, r.x 30 and k 5, the sum is 10 and the
    // column 1; in row 0 that square is white.
    const int px = sheetContent->x(), py = sheetContent->y();
    for (int j = 0; j < buffer.height; ++j) {
        std::uint32_t* row = buffer.pixels.data() + static_cast<std::size_t>(j) * buffer.width;
        const int cy = (py + r.y() + j) / 10;
        for (int k = 0; k < buffer.width; ++k)
            row[k] = (((px + r.x() + k) / 10 ^ cy) & 1) != 0 ? white : silver;
    }
    if (!display.isEmpty()) {
        // The target is the whole content shifted by r, and clip cuts it to the buffer, so a
        // partial repaint scales just like a full one. For a content of 400x300 and r at (100,
        // 50), the target runs from (-100, -50) to (300, 250).
        gr32::Rect clip{0, 0, buffer.width, buffer.height};
        PixelCombiner combiner;
        if (display.pixelFn) {
            const devtool::PixelFn fn = display.pixelFn;
            const auto alpha = static_cast<std::uint32_t>(display.masterAlpha);
            combiner = [fn, alpha](std::uint32_t src, std::uint32_t& dst) { fn(src, dst, alpha); };
        }
        (void)buffer.transfer({-r.x(), -r.y(), sheetContent->width() - r.x(), sheetContent->height() - r.y()},
                              clip, display, {0, 0, display.width, display.height}, display.stretchFilter,
                              display.drawMode, display.combineMode, display.masterAlpha, combiner);
    }
    // RGB32 ignores the high byte, so the result is opaque whatever alpha the transfer left in the
    // buffer.
    QImage image(buffer.width, buffer.height, QImage::Format_RGB32);
    for (int j = 0; j < buffer.height; ++j)
        std::copy_n(buffer.pixels.data() + static_cast<std::size_t>(j) * buffer.width, buffer.width,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(j)));
    painter.drawImage(r.topLeft(), image);
}
