// The shell as a window: its frameless edges and moves, the screen modes' chrome, the way-back
// plate and the loading plate, and what it passes on to the bezel.
#include "shell/shell.h"

#include "base/diagswitch.h"
#include "library/gamepicturecache.h"
#include "library/machinedatabase.h"
#include "shell/bezel.h"
#include "shell/look.h"
#include "shell/shellimpl.h"
#include "shell/widgetkit.h"
#include "ui/cabinet/cabinet.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <string>

namespace vorn {

namespace {

// The band along each side of the frameless window that resizes it.
constexpr int kShellEdgeBand = 5;
// Pixels left between the plate's bottom edge and the anchor's. With an anchor bottom of 1079 and
// a plate 60 high, showHint puts the plate's top at 1079 - 60 - 40 = 979.
constexpr int kShellHintLift = 40;

} // namespace

bool shellEnabled()
{
    // The static keeps the first answer, so changing the environment later in the run has no
    // effect.
    static const bool enabled = [] {
        const std::optional<std::string> asked = environmentText("VORN_SHELL");
        // Only the first character counts: "1" and "10" both ask for the shell. "0" does not
        // switch it off, it merely leaves the choice to the touch test below.
        if (asked && !asked->empty() && (*asked)[0] == '1')
            return true;
        return !touchUiRequested();
    }();
    return enabled;
}

bool isOptionalSwitchKey(const QString& key)
{
    // These keys must match the spelling in kMachineControls. buildControls starts their buttons
    // hidden and setControlState shows or hides them with the machine's state.
    return key == QLatin1String("cdoor") || key == QLatin1String("topup") ||
           key == QLatin1String("jpreset") || key == QLatin1String("test2") || key == QLatin1String("demo");
}

Shell::Shell(QWidget* parent, MachineDatabase* database, PictureCache* pictures)
    : QWidget(parent), impl(std::make_unique<Impl>())
{
    impl->database = database ? database : &machineDatabase();
    impl->pictures = pictures ? pictures : &pictureCache();
    // Without tracking, moves arrive only while a button is down, and the resize cursor would not
    // appear on hovering over an edge.
    setAttribute(Qt::WA_MouseTracking);
    // Qt skips clearing the background because of this, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("vornShell"));
    // The window's state changes go to the window, not to this child, so eventFilter has to listen
    // there to repaint the maximise button.
    if (parent)
        parent->window()->installEventFilter(this);
    build();
}

Shell::~Shell()
{
    // The shell only points at the cache, which can live longer, so the callback is emptied before
    // the views it repaints are gone.
    impl->pictures->setOnChanged({});
    // Override cursors are a stack for the whole application. A shell destroyed during loading
    // must take its own one off, or the wait cursor would stay.
    if (impl->busy)
        QGuiApplication::restoreOverrideCursor();
    // The plate is built on the top-level window rather than on the shell, so one still open is
    // deleted by hand.
    if (impl->hint)
        delete impl->hint.data();
}

Qt::Edges Shell::resizeEdgesAt(const QPoint& p) const
{
    const QWidget* top = window();
    // With the chrome hidden, or the window maximised or full screen, there is no border to drag.
    if (!chromeShown || top->isMaximized() || top->isFullScreen())
        return {};
    Qt::Edges edges;
    // Both ends count the same number of pixels: at a width of 1000, x 0 to 5 is the left edge and
    // 994 to 999 the right. The tests are independent, so a corner gives two edges at once.
    if (p.x() <= kShellEdgeBand)
        edges |= Qt::LeftEdge;
    if (p.x() >= width() - kShellEdgeBand - 1)
        edges |= Qt::RightEdge;
    if (p.y() <= kShellEdgeBand)
        edges |= Qt::TopEdge;
    if (p.y() >= height() - kShellEdgeBand - 1)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape Shell::cursorForEdges(Qt::Edges e)
{
    const bool left = e.testFlag(Qt::LeftEdge), right = e.testFlag(Qt::RightEdge);
    const bool top = e.testFlag(Qt::TopEdge), bottom = e.testFlag(Qt::BottomEdge);
    // Corners are tested first, since a corner would also pass the single-edge tests below and get
    // a straight arrow.
    if ((top && left) || (bottom && right))
        return Qt::SizeFDiagCursor;
    if ((top && right) || (bottom && left))
        return Qt::SizeBDiagCursor;
    if (left || right)
        return Qt::SizeHorCursor;
    if (top || bottom)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

void Shell::mouseMoveEvent(QMouseEvent* e)
{
    const Qt::Edges edges = resizeEdgesAt(e->position().toPoint());
    if (edges)
        setCursor(cursorForEdges(edges));
    else
        unsetCursor();
    QWidget::mouseMoveEvent(e);
}

void Shell::leaveEvent(QEvent* e)
{
    unsetCursor();
    QWidget::leaveEvent(e);
}

void Shell::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const Qt::Edges edges = resizeEdgesAt(e->position().toPoint());
        QWindow* native = window()->windowHandle();
        // The native handle is null until the window has been created, and then the press takes
        // the ordinary path.
        if (edges && native) {
            if (systemWindowMoves().resize)
                systemWindowMoves().resize(native, edges);
            // The press is used up even when no resize callback is set, so an edge never acts as a
            // plain click.
            e->accept();
            return;
        }
    }
    QWidget::mousePressEvent(e);
}

void Shell::toggleMaximised()
{
    QWidget* top = window();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
}

void Shell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(22, 24, 27));
}

bool Shell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && watched == window()) {
        if (impl->maximiseButton)
            impl->maximiseButton->update();
        // The filter only watches here; returning false lets the window handle its own state
        // change.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == impl->search)
            return searchKey(k);
        // With nothing selected, Enter is left to the view. With a selection it is consumed, even
        // if no play hook is set.
        if ((watched == impl->list || watched == impl->grid) && enter && !impl->selectedPath.isEmpty()) {
            if (shellHooks.onPlay)
                shellHooks.onPlay(impl->selectedPath);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Shell::adoptMenuBar(QMenuBar* bar)
{
    if (!bar)
        return;
    impl->menuBar = bar;
    bar->setParent(impl->menuStrip);
    // On platforms with a global menu bar the menus would otherwise leave the strip.
    bar->setNativeMenuBar(false);
    bar->setStyleSheet(QString::fromLatin1(menuStyle));
    bar->setFont(shellFont(15.5, 400, true));
    auto* strip = static_cast<QBoxLayout*>(impl->menuStrip->layout());
    strip->addWidget(bar);
    strip->addStretch(1);
    // Changing a widget's parent hides it, so the bar has to be shown again.
    bar->show();
}

void Shell::setMachineWidget(QWidget* view)
{
    impl->machine = view;
    impl->bezel->setMachineWidget(view);
    // The machine takes the keys, as the classic window's own central view does; the search
    // field is the first in the shell's focus chain and would take them otherwise.
    if (view)
        view->setFocus(Qt::OtherFocusReason);
}

void Shell::placeCabinet(Cabinet* cabinet)
{
    setMachineWidget(cabinet);
}

void Shell::setBezelActive(bool on)
{
    impl->bezel->setBezelActive(on);
}

void Shell::setMachineRects(const QRect& canvas, const QRect& view, bool fitted)
{
    impl->bezel->setMachineRects(canvas, view, fitted);
}

QRect Shell::screenRectFor(const QRect& r) const
{
    return impl->bezel->screenRectFor(r);
}

bool Shell::libraryShowing() const
{
    // isHidden reads the column's own flag, so the answer does not depend on whether the window
    // itself is on screen yet.
    return chromeShown && !impl->libraryColumn->isHidden();
}

bool Shell::controlsVisible() const
{
    return !impl->controlsColumn->isHidden();
}

void Shell::setControlsVisible(bool on)
{
    // The request is not stored: setChromeVisible(true) shows the column again whatever was asked
    // last.
    impl->controlsColumn->setVisible(on && chromeShown);
}

QWidget* Shell::hintPlate() const
{
    return impl->hint.data();
}

bool Shell::busy() const
{
    return impl->busy;
}

void Shell::setChromeVisible(bool shown)
{
    // Set before anything else, because the edge test and the visibility queries read it.
    chromeShown = shown;
    if (shown && impl->hint)
        impl->hint->close();
    for (QWidget* w : std::initializer_list<QWidget*>{impl->masthead, impl->menuStrip, impl->libraryColumn,
                                                      impl->controlsColumn, impl->bottomPanel})
        w->setVisible(shown);
    // The margin of 6 keeps the children off pixels 0 to 5, the band in which resizeEdgesAt finds
    // an edge.
    const int gap = shown ? 6 : 0;
    impl->shellLayout->setContentsMargins(gap, gap, gap, gap);
    impl->shellLayout->setSpacing(gap);
    impl->machineLayout->setSpacing(shown ? 8 : 0);
    impl->bezel->setEdgeToEdge(!shown);
    impl->bezel->placeMachine();
    impl->bezel->update();
    // The new geometry must hold before the next paint, or the machine shows once in the old one.
    impl->shellLayout->invalidate();
    impl->shellLayout->activate();
    // The window's own layout decides the shell's size, so it is settled as well. A shell that is
    // itself the window has already been done above.
    if (QLayout* top = window()->layout(); top && window() != this) {
        top->invalidate();
        top->activate();
    }
    // The bezel has its final size only after the layouts have run, so the machine is placed a
    // second time.
    impl->bezel->placeMachine();
    // Hiding the chrome can take the focus with it; the machine alone on the screen keeps the keys.
    if (impl->machine && (!shown || !QApplication::focusWidget()))
        impl->machine->setFocus(Qt::OtherFocusReason);
    update();
}

void Shell::showHint(const QRect& anchor, const QString& key, const QString& text)
{
    // One plate at a time: a new hint replaces the one still showing.
    if (impl->hint)
        impl->hint->close();
    auto* plate = new HintPlate(window(), key, text);
    plate->move(anchor.center().x() - plate->width() / 2, anchor.bottom() - plate->height() - kShellHintLift);
    plate->show();
    impl->hint = plate;
    // Copied because the timer's lambda does not capture the shell; the plate can then finish its
    // fade without it.
    const int fadeMs = hintFadeMs;
    // The plate is the timer's context object, so a plate deleted early cancels the call instead
    // of leaving it a dangling pointer.
    QTimer::singleShot(hintHoldMs, plate, [plate, fadeMs] {
        auto* fade = new QPropertyAnimation(plate, "windowOpacity", plate);
        fade->setDuration(fadeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        QObject::connect(fade, &QPropertyAnimation::finished, plate, [plate] { plate->close(); });
        fade->start();
    });
}

void Shell::setLoading(const QString& text)
{
    if (!text.isEmpty()) {
        // Only the first text pushes the cursor. Two texts followed by an empty one make one push
        // and one pop, and an empty text when not busy pops nothing.
        if (!impl->busy) {
            impl->busy = true;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        impl->bezel->showLoading(text);
        return;
    }
    impl->bezel->showLoading(QString());
    if (impl->busy) {
        impl->busy = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

} // namespace vorn
