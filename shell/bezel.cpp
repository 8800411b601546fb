/*
 * Places the machine's widget inside a painted frame and paints what the widget leaves uncovered.
 * The setters store state, return early when nothing changed, and otherwise update geometry,
 * visibility or painting as that state requires. Geometry follows from edgeToEdge, fitted, canvas
 * and view through machineRect and placeMachine, while visibility depends on faceShown and
 * edgeToEdge. Resizing runs the placement again.
 */
#include "shell/bezel.h"

#include "base/diagswitch.h"
#include "shell/look.h"
#include "shell/widgetkit.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>

namespace vorn {

namespace {

bool hasArea(const QRect& r)
{
    return r.width() > 0 && r.height() > 0;
}

// Measuring the word-mark lays out two text paths; the face repaints often at few sizes.
double wordmarkWidth(double height)
{
    static std::map<int, double> widths;
    // Widths are kept per whole height, so 57.2 and 57.9 share the width measured first. A stored
    // width of 0 is measured again.
    const int key = static_cast<int>(height);
    auto it = widths.find(key);
    if (it != widths.end() && it->second > 0)
        return it->second;
    // A painter needs a device to work on; this one-pixel image is thrown away and just the
    // returned width is used.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scratch);
    const double w = drawWordmark(p, QPointF(0, 0), height, QStringLiteral("DESKTOP"));
    widths[key] = w;
    return w;
}

} // namespace

Bezel::Bezel(QWidget* parent) : QWidget(parent), message(QStringLiteral("Choose a game from the library")) {}

QRectF Bezel::area() const
{
    const QRectF r = rect();
    return edgeToEdge ? r : r.adjusted(22, 22, -22, -22);
}

QRect Bezel::machineRect(const QRect& r) const
{
    const QRectF a = area();
    // An edge-to-edge bezel that is not fitted, or one with no canvas yet, gives the whole area
    // whatever r is.
    if ((!edgeToEdge || fitted) && hasArea(canvas)) {
        // A bezel too small for its frame shrinks the canvas to nothing rather than mirroring it.
        const double s = std::max(0.0, std::min(a.width() / canvas.width(), a.height() / canvas.height()));
        // The scaled canvas is centred, then r is offset within it. In an 800 x 600 framed bezel
        // the area is 756 x 556; a 1512 x 1000 canvas gets s = 0.5, and a view 100 units from its
        // left edge starts at 400 - 378 + 50 = 72.
        const double x = a.center().x() - canvas.width() * s / 2 + (r.left() - canvas.left()) * s;
        const double y = a.center().y() - canvas.height() * s / 2 + (r.top() - canvas.top()) * s;
        return QRectF(x, y, s * r.width(), s * r.height()).toRect();
    }
    return a.toRect();
}

QRect Bezel::screenRectFor(const QRect& r) const
{
    const QRect local = machineRect(r);
    return QRect(mapToGlobal(local.topLeft()), local.size());
}

void Bezel::placeMachine()
{
    if (!machine)
        return;
    const QRect target = ((edgeToEdge && !fitted) || !hasArea(canvas)) ? area().toRect() : machineRect(view);
    // An unchanged geometry is not set again, but placed is still called below on each placement.
    if (machine->geometry() != target)
        machine->setGeometry(target);
    if (placed)
        placed();
}

void Bezel::applyMachineVisibility()
{
    if (machine)
        machine->setVisible(!(faceShown && !edgeToEdge));
}

void Bezel::setMachineWidget(QWidget* v)
{
    machine = v;
    if (machine) {
        machine->setParent(this);
        // Qt hides a widget when its parent is set, so it has to be shown again before the face
        // state decides whether it stays visible.
        machine->show();
        applyMachineVisibility();
    }
    placeMachine();
}

void Bezel::setBezelActive(bool face)
{
    if (faceShown == face)
        return;
    faceShown = face;
    // The face does not affect geometry, so no new placement is needed here.
    applyMachineVisibility();
    update();
}

void Bezel::setEdgeToEdge(bool on)
{
    if (edgeToEdge == on)
        return;
    edgeToEdge = on;
    applyMachineVisibility();
    placeMachine();
    update();
}

void Bezel::setMachineRects(const QRect& canvasRect, const QRect& viewRect, bool fit)
{
    if (canvasRect == canvas && viewRect == view && fit == fitted)
        return;
    canvas = canvasRect;
    view = viewRect;
    fitted = fit;
    placeMachine();
    update();
}

void Bezel::setMessage(const QString& text)
{
    if (text == message)
        return;
    message = text;
    update();
}

void Bezel::showLoading(const QString& text)
{
    if (text.isEmpty()) {
        if (loadingPlate)
            loadingPlate->hide();
        return;
    }
    if (!loadingPlate)
        loadingPlate = new LoadingPlate(this);
    loadingPlate->text = text;
    // Covers the machine where it is visible, and otherwise the area it would sit in.
    loadingPlate->setGeometry(machine && machine->isVisible() ? machine->geometry() : area().toRect());
    loadingPlate->raise();
    loadingPlate->show();
    // The load that follows blocks the event loop, so the plate must be on the screen first.
    loadingPlate->repaint();
    // When the variable holds a path, the window is saved there as an image with the plate
    // showing.
    const std::optional<std::string> shot = environmentText("VORN_LOADING_SHOT");
    if (shot && !shot->empty())
        window()->grab().save(QString::fromLocal8Bit(shot->c_str()));
}

double Bezel::logoHeight(double wellWidth)
{
    // A well 700 wide gives 50. Widths below 560 stay at 40 and widths above 1008 at 72.
    return std::clamp(wellWidth / 14, 40.0, 72.0);
}

void Bezel::resizeEvent(QResizeEvent*)
{
    placeMachine();
}

void Bezel::paintEvent(QPaintEvent* e)
{
    QRegion region = e->region();
    // The visible machine's area is taken out of the region, so the frame is not painted over it.
    if (machine && machine->isVisible())
        region -= machine->geometry();
    if (region.isEmpty())
        return;
    const QRectF r = rect();
    if (edgeToEdge) {
        // A fitted canvas can leave bars around the machine, which are filled black. Without
        // fitting the machine takes the whole area.
        if (fitted && !canvas.isEmpty()) {
            QPainter p(this);
            p.setClipRegion(region);
            p.fillRect(r, Qt::black);
        }
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRegion(region);
    p.fillRect(r, edgeBlack);
    const QRectF f = r.adjusted(1, 1, -1, -1);
    p.fillRect(f, panelFace);
    drawTextureOverlay(p, f, 0.7);
    drawBevel(p, f, bevelLight, QColor(11, 12, 14), 1.2);
    // The well starts 15 pixels in and the machine 22, so 7 pixels of the well show around it.
    const QRectF w = r.adjusted(15, 15, -15, -15);
    p.fillRect(w, QColor(4, 4, 5));
    drawBevel(p, w, Qt::black, QColor(80, 84, 91), 2);
    const double wd = width();
    const double ht = height();
    for (const QPointF& c : {QPointF(8, 8), QPointF(wd - 8, 8), QPointF(8, ht - 8), QPointF(wd - 8, ht - 8),
                             QPointF(wd / 2, 8), QPointF(wd / 2, ht - 8)})
        drawScrew(p, c, 4.2);
    if (!faceShown)
        return;
    // The mark and the message are placed from the well's centre: at a logo height of 50 the
    // mark's point is 50 above it and the message box starts 17.5 below.
    const double e2 = logoHeight(w.width());
    const double markWidth = wordmarkWidth(e2);
    p.setOpacity(0.55);
    drawWordmark(p, QPointF(w.center().x() - markWidth / 2, w.center().y() - e2), e2,
                 QStringLiteral("DESKTOP"));
    // Without this the message would be drawn as faint as the word-mark.
    p.setOpacity(1);
    p.setFont(shellFont(18, 400, true, 6));
    p.setPen(textDim);
    p.drawText(QRectF(w.left(), w.center().y() + 0.35 * e2, w.width(), 30), Qt::AlignCenter, message);
}

} // namespace vorn
