// The technician devices of the system's own layouts that the Cabinet keeps beside the front: the
// ticket strip fed from the machine's ticket printer, and the design-mode marks of the devices.
#include "machine/host/machinecontext.h"
#include "machine/host/machinehost.h"
#include "machine/host/ticketmutex.h"
#include "machine/loader/meters.h"
#include "ui/cabinet/cabinet.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Feeds a ticket strip from the printer's readings and marks the technician devices in design
// mode. reloadTechDevices sets the strip up or clears it; after that pollTicketStrip passes
// readings and elapsed time to it, drawTicketStrip paints it and tearTicketAt tears it off. A
// strip without a picture counts as absent, so polling and drawing stop there. The slot is placed
// in whole layout pixels with halves rounded away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

// The slot is centred on slotX and stands above slotY: slotX 100, slotY 50 and width 40 give x 80,
// y 34, 40 wide and 16 high. A width under 8 becomes 8.
QRect Cabinet::ticketSlotRect() const
{
    const TicketNumberStyle& s = nativeLayout.ticketDispenser;
    return QRect(roundHalfAway(s.slotX - s.width / 2), roundHalfAway(s.slotY) - 16,
                 std::max(roundHalfAway(s.width), 8), 16);
}

void Cabinet::setupTicketDispenser()
{
    // The old strip goes first, so the early return below leaves no ticket or clock of the former
    // layout behind.
    ticketDispenser = TicketDispenser();
    ticketClock.invalidate();
    const TicketNumberStyle& section = nativeLayout.ticketDispenser;
    if (!(section.width > 0) || section.ticket.isEmpty())
        return;
    const QString path = zendryLayoutPath(nativeLayout.path, section.ticket);
    // A shared package may name only its own files, never any picture on the disk.
    if (path.isEmpty())
        std::fprintf(stderr, "[native] %s: ticket picture %s lies outside the package; not used\n",
                     nativeLayout.path.toLocal8Bit().constData(), section.ticket.toLocal8Bit().constData());
    else if (!ticketDispenser.setup(section, path))
        std::fprintf(stderr, "[native] %s: ticket picture %s does not load\n",
                     nativeLayout.path.toLocal8Bit().constData(), section.ticket.toLocal8Bit().constData());
}

void Cabinet::reloadTechDevices()
{
    if (nativeLayoutActive) {
        setupTicketDispenser();
    } else {
        ticketDispenser = TicketDispenser();
        ticketClock.invalidate();
    }
    update();
}

// True means that a printer was read, even if the strip did not move. Without a native layout or a
// picture the printer is not asked.
bool Cabinet::pollTicketStrip()
{
    if (!nativeLayoutActive || ticketDispenser.picture.isNull())
        return false;
    std::uint32_t out = 0;
    double travel = 0;
    std::int32_t number = 0;
    bool printer = false;
    // The hook, when set, replaces the real printer and fills the same three values.
    if (ticketPrinterPollHook) {
        printer = ticketPrinterPollHook(out, travel, number);
    } else {
        printer = pollTicketPrinter(out, travel, number);
    }
    if (!printer)
        return false;
    // The clock starts at the first successful reading, so step gets the seconds since then, not
    // since the last poll.
    if (!ticketClock.isValid())
        ticketClock.start();
    ticketDispenser.step(out, travel, number, static_cast<double>(ticketClock.nsecsElapsed()) / 1e9);
    return true;
}

// True tells event that the touch is used up, so no layout button under the strip is pressed.
bool Cabinet::tearTicketAt(QPointF layoutPoint)
{
    if (!nativeLayoutActive || !ticketDispenser.hitStrip(layoutPoint))
        return false;
    ticketDispenser.tearOff();
    update();
    return true;
}

void Cabinet::drawTicketStrip(QPainter& p)
{
    // In design mode the slot mark from drawNativeMarks is shown instead.
    if (nativeLayoutActive && !editMode && !ticketDispenser.picture.isNull())
        ticketDispenser.drawStrip(p, QRectF(0, 0, layoutWidth, layoutHeight));
}

QRect Cabinet::selectedDeviceRect() const
{
    switch (selectedTechDevice) {
    case 1: return QRect(ballUnit.x, ballUnit.y, ballUnit.w, ballUnit.h);
    case 2: return ticketSlotRect();
    case 3: return nativeLayout.graphicLcdRect;
    default: return QRect();
    }
}

void Cabinet::drawNativeMarks(QPainter& p)
{
    if (!nativeLayoutActive)
        return;
    p.save();
    const TicketNumberStyle& ticket = nativeLayout.ticketDispenser;
    if (ticket.width > 0 && !ticket.ticket.isEmpty()) {
        QPen pen(QColor(200, 202, 208), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        p.setPen(pen);
        p.setBrush(QColor(30, 32, 38));
        const QRect slot = ticketSlotRect();
        p.drawRoundedRect(slot, 3, 3);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(230, 230, 236));
        p.drawText(slot, Qt::AlignCenter, QStringLiteral("TICKETS"));
    }
    if (const QRect lcd = nativeLayout.graphicLcdRect; !lcd.isEmpty()) {
        // Width 0 and cosmetic keep the line one pixel wide at whatever scale the painter has.
        QPen pen(QColor(140, 200, 120), 0, Qt::DotLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(lcd);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(10);
        p.setFont(font);
        p.drawText(lcd.adjusted(3, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("GRAPHIC LCD"));
    }
    if (selectedTechDevice != 0) {
        const QRect r = selectedDeviceRect();
        // Left and top stand off by 4 for the ball unit and 2 for the others; right and bottom by
        // 2.
        const int m = selectedTechDevice == 1 ? 4 : 2;
        QPen pen(QColor(0, 170, 255), 0, Qt::DashLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-m, -m, 2, 2));
        // The ticket slot moves with its strip; only the others resize.
        if (selectedTechDevice != 2)
            p.fillRect(QRect(r.right() - 5, r.bottom() - 5, 10, 10), QColor(0, 170, 255));
    }
    p.restore();
}
