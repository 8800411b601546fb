// The pointer on the main Cabinet: the crop selection, hiding the pointer after a while, the hot
// corner that leaves the full-screen modes, and the wheel as the machine's two-bit rotary input.
// The window watches the Cabinet's events through a filter, before the Cabinet's own handling.
#include "forms/form.h"
#include "machine/host/generalsettings.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenmodes.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

int hotCornerSize(int screenMode)
{
    return screenMode == 2 ? 20 : 60;
}

// The drag may run in any direction. From (50, 40) to (20, 100) it gives the corner (20, 40) and
// the size 30 x 60, and whatever lies outside the bounds is cut off.
QRect cropDragRect(QPoint anchor, QPoint point, const QRect& bounds)
{
    const QRect spanned(QPoint(std::min(anchor.x(), point.x()), std::min(anchor.y(), point.y())),
                        QSize(std::abs(point.x() - anchor.x()), std::abs(point.y() - anchor.y())));
    return spanned.intersected(bounds);
}

// A tenth of the frame's height on a wide screen, or of its width on a tall or square one, plus
// 300. A frame of 800 x 600 on a 1920 x 1080 screen gives 600 / 10 + 300 = 360.
int magnifierSizeFor(QSize screen, QSize frame)
{
    return (screen.width() > screen.height() ? frame.height() : frame.width()) / 10 + 300;
}

void MainWindow::installPointerHooks()
{
    mainCabinet->installEventFilter(this);
    mainCabinet->magnifierSizeHook = [this] { return magnifierSize(); };
}

void MainWindow::bindCropMenus(dfm::Form& f)
{
    f.bind(QStringLiteral("Cropped1Click"), [this] {
        if (!mainCabinet->cropEnabled && !mainCabinet->cropRect.isEmpty())
            setCropped(true);
    });
    f.bind(QStringLiteral("OriginalSizeClick"), [this] {
        // Back to the whole front without a screen-mode change.
        mainCabinet->cropEnabled = false;
        screenMode = 0;
        mainCabinet->viewMode = 0;
        mainCabinet->fitWindowToLayout();
        updateWindowTitle();
    });
    f.bind(QStringLiteral("SetCrop1Click"), [this] { startCropSelection(); });
    f.bind(QStringLiteral("ResetCrop1Click"), [this] {
        mainCabinet->cropRect = QRect();
        croppedGeometry = QRect();
        if (mainCabinet->cropEnabled)
            uncrop();
    });
}

// The crop rectangle itself is kept, so the Cropped1Click handler can turn the same crop on again.
void MainWindow::uncrop()
{
    mainCabinet->cropEnabled = false;
    if (geometryBeforeCrop.isValid())
        setGeometry(geometryBeforeCrop);
    mainCabinet->update();
    updateWindowTitle();
}

// Refused in edit mode and outside screen mode 0. A crop in force is lifted first, so the new one
// is picked on the whole front.
void MainWindow::startCropSelection()
{
    if (mainCabinet->editMode || screenMode != 0)
        return;
    if (mainCabinet->cropEnabled)
        uncrop();
    cropSelecting = true;
    mainCabinet->setCursor(designCursor(QStringLiteral("add")));
}

void MainWindow::endCropSelection()
{
    cropSelecting = false;
    cropDrag = QRect();
    mainCabinet->unsetCursor();
    mainCabinet->update();
}

// Kinds are 0 for press, 1 for release and 2 for move, as eventFilter sets them. The answer is
// true in every case, which keeps the Cabinet from acting on the mouse while a region is being
// picked. A right press gives the selection up.
bool MainWindow::cropMouse(int kind, Qt::MouseButton button, Qt::MouseButtons held, QPoint p)
{
    if (kind == 0 && button == Qt::LeftButton) {
        cropAnchor = p;
        cropDrag = QRect(p, QSize(1, 1));
        mainCabinet->update();
    } else if (kind == 0 && button == Qt::RightButton) {
        endCropSelection();
    } else if (kind == 2 && (held & Qt::LeftButton)) {
        cropDrag = cropDragRect(cropAnchor, p, mainCabinet->rect());
        mainCabinet->update();
    } else if (kind == 1 && button == Qt::LeftButton) {
        // Copied first, because endCropSelection clears cropDrag.
        const QRect taken = cropDrag;
        endCropSelection();
        if (taken.isNull())
            return true;
        // QRect's bottom right is the last pixel inside, so one is added to get the outer edge
        // before converting, and one is taken off again below. At a scale of 1 with no offset, x
        // 10 and width 200 run from 10 to the edge 210, and the layout rectangle ends at 209,
        // still 200 wide.
        const QPointF a = mainCabinet->windowToLayout(QPointF(taken.topLeft()));
        const QPointF b = mainCabinet->windowToLayout(QPointF(taken.bottomRight() + QPoint(1, 1)));
        const QRect layoutRect(QPoint(int(std::floor(a.x())), int(std::floor(a.y()))),
                               QPoint(int(std::floor(b.x())) - 1, int(std::floor(b.y())) - 1));
        // The limit is in layout units, not window pixels, so how far the pointer must travel
        // depends on the scale. Smaller regions are dropped without a question.
        if (layoutRect.width() < 100 || layoutRect.height() < 100)
            return true;
        // The messageBox hook, when set, answers in place of the real dialog.
        const int answer =
            messageBox ? messageBox(int(QMessageBox::Information), QStringLiteral("Confirm"),
                                    QStringLiteral("Apply Cropped Region?"),
                                    int(QMessageBox::Yes | QMessageBox::No), int(QMessageBox::NoButton))
                       : QMessageBox::information(this, QStringLiteral("Confirm"),
                                                  QStringLiteral("Apply Cropped Region?"),
                                                  QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return true;
        // Saved before placeCabinetAt moves the window, since uncrop goes back to this geometry.
        geometryBeforeCrop = geometry();
        croppedGeometry = QRect(mainCabinet->mapToGlobal(taken.topLeft()), taken.size());
        mainCabinet->cropRect = layoutRect;
        mainCabinet->cropEnabled = true;
        placeCabinetAt(croppedGeometry);
        mainCabinet->update();
        updateWindowTitle();
    }
    return true;
}

// Each call restarts the single-shot timer, so the pointer goes blank only after five seconds
// without activity. The timer is made on first use and owned by the window.
void MainWindow::pointerActivity()
{
    if (vorn::readSettingFlag("HideCursor") == 0 || mainCabinet->editMode) {
        if (hideCursorTimer)
            hideCursorTimer->stop();
        return;
    }
    if (!hideCursorTimer) {
        hideCursorTimer = new QTimer(this);
        hideCursorTimer->setSingleShot(true);
        hideCursorTimer->setInterval(5000);
        connect(hideCursorTimer, &QTimer::timeout, this, [this] {
            if (!mainCabinet->editMode)
                mainCabinet->setCursor(Qt::BlankCursor);
        });
    }
    // Only the blank shape is undone here; the crop cursor and the hot corner's cursor stay as
    // they are.
    if (mainCabinet->cursor().shape() == Qt::BlankCursor)
        mainCabinet->unsetCursor();
    hideCursorTimer->start();
}

// Returns true only for a left press it has acted on. Moves just switch the cursor, and only when
// the pointer crosses the corner's border, with hotCornerShown remembering which side it was on.
bool MainWindow::hotCorner(int kind, Qt::MouseButton button, QPoint p)
{
    const bool active =
        screenMode != 0 && screenMode != 6 && !(shell && screenMode == 1) && !mainCabinet->editMode;
    if (!active) {
        // Leaving the active modes with the corner cursor still showing would otherwise keep it on
        // the Cabinet.
        if (hotCornerShown) {
            hotCornerShown = false;
            mainCabinet->unsetCursor();
        }
        return false;
    }
    const int size = hotCornerSize(screenMode);
    const bool inside = p.x() < size && p.y() < size;
    if (kind == 2) {
        if (inside != hotCornerShown) {
            hotCornerShown = inside;
            if (inside)
                mainCabinet->setCursor(designCursor(QStringLiteral("delete")));
            else
                mainCabinet->unsetCursor();
        }
        return false;
    }
    // A Cabinet button lying under the corner wins: the press is then passed on as usual.
    if (kind == 0 && button == Qt::LeftButton && inside &&
        mainCabinet->buttonAt(mainCabinet->windowToLayout(QPointF(p))) == -1) {
        if (shell) {
            if (screenMode > 1)
                setScreenMode(0);
            shell->focusSearch();
        } else if (vorn::readSettingFlag("StartInManager") != 0 || !mainCabinet->gameLoaded) {
            setScreenMode(6);
        } else {
            close();
        }
        return true;
    }
    return false;
}

// Modes above 1 ignore the wheel, and a magnifier on show takes the step before the rotary input
// does.
void MainWindow::wheelStep(int step)
{
    if (screenMode > 1)
        return;
    if (cabinet && cabinet->magnifierShown) {
        stepMagnifier(step);
        return;
    }
    // Two bits on switches 160-167; a step down from 0 gives 3, the other bits are cleared.
    rotateKey(step > 0 ? 1 : -1);
}

int MainWindow::magnifierSize() const
{
    QScreen* s = windowScreen(const_cast<MainWindow*>(this));
    // With no screen found, the stand-by size of 1 x 0 counts as wide, so the frame's height is
    // used.
    const QSize screen = s ? s->geometry().size() : QSize(1, 0);
    return magnifierSizeFor(screen, frameGeometry().size());
}

// Returning true stops an event from reaching the Cabinet. For the mouse the trackball is asked
// first, then the hide timer is fed, and then either the crop selection or the hot corner gets the
// event, not both.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mainCabinet)
        return QMainWindow::eventFilter(watched, event);
    int kind = -1;
    switch (event->type()) {
    case QEvent::MouseButtonPress: kind = 0; break;
    case QEvent::MouseButtonRelease: kind = 1; break;
    case QEvent::MouseMove: kind = 2; break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool pressed = event->type() == QEvent::KeyPress;
        // A held key sends repeated releases too; skipping them keeps trackballKey from seeing the
        // key as let go.
        if (k->isAutoRepeat() && !pressed)
            return false;
        // Only presses are held back in edit mode. A release still goes through, so a key that was
        // down when editing began can come up.
        if (pressed && mainCabinet->editMode)
            return false;
        return trackballKey(k->key(), k->modifiers(), pressed);
    }
    case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (dy != 0)
            wheelStep(dy > 0 ? 1 : -1);
        // The Cabinet gets the wheel event as well.
        return false;
    }
    default: return false;
    }
    // The cast holds because only the three mouse cases leave the switch this way; the others have
    // returned by now.
    auto* m = static_cast<QMouseEvent*>(event);
    const QPointF pf = m->position();
    const QPoint p(int(std::lround(pf.x())), int(std::lround(pf.y())));
    if (trackballMouse(kind, m->button(), p))
        return true;
    if (kind != 1)
        pointerActivity();
    if (cropSelecting)
        return cropMouse(kind, m->button(), m->buttons(), p);
    return hotCorner(kind, m->button(), p);
}
