/*
 * Simulates and draws a strip of numbered tickets that hangs from a slot, swings and can be torn
 * off. After setup has loaded the ticket picture, step takes the print progress and the time and
 * moves the strip and the falling pieces; drawStrip paints them, and tearOff turns the hanging
 * part into a new piece. Positions along the strip are counted in tickets: fed less style.mouth is
 * how far it is out, and torn is the last ticket already taken. drawStrip also records the floor
 * that step and tearOff use, so they work with the area last painted.
 */
#include "ui/cabinet/ticketdispenser.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// A damped pendulum of 0.625 swings a second with a damping ratio of 0.12.
constexpr double kStiffness = 15.421256876702122; // (1.25 pi)^2
// Twice the damping ratio times the angular frequency: 2 * 0.12 * 1.25 pi.
constexpr double kDamping = 0.9424777960769379;   // 0.3 pi
constexpr double kGravity = 1800.0;               // layout pixels per second squared
// Measured to a piece's top edge, so a piece goes only when all of it has had room to fall past
// the floor.
constexpr double kVanishBelowFloor = 40.0;
constexpr std::size_t kMaxCachedTickets = 48;

} // namespace

// Everything is reset first, so a failed setup leaves no picture, and step, hitStrip, tearOff and
// drawStrip then return at once.
bool TicketDispenser::setup(const TicketNumberStyle& section, const QString& picturePath)
{
    *this = TicketDispenser();
    // Written as a negated comparison so that a NaN width is refused too.
    if (!(section.width > 0) || section.ticket.isEmpty() || picturePath.isEmpty())
        return false;
    QImage source(picturePath);
    if (source.isNull() || source.width() <= 0)
        return false;
    style = section;
    picture = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A hostile width cannot make tickets of gigabytes.
    const double width = std::min(section.width, 4096.0);
    // Tickets are rendered at two pixels per layout pixel: a width of 100 gives 200.
    ticketWidthPx = std::max(static_cast<int>(std::lround(width * 2)), 1);
    ticketHeightPx = std::max(
        static_cast<int>(std::lround(static_cast<double>(ticketWidthPx) * source.height() / source.width())),
        1);
    ticketHeightPx = std::min(ticketHeightPx, 16384);
    // Worked out from the final pixel height, so rounding and the height limit carry over to the
    // layout. A 400x200 picture at width 100 gives 200x100 pixels and a length of 50.
    ticketLength = ticketHeightPx * width / ticketWidthPx;
    // The shadow: the ticket's outline in black at 90/255 of its alpha, blurred by a scale down
    // to an eighth and back up.
    QImage dark = source.convertToFormat(QImage::Format_ARGB32);
    // The colour bits become 0 and only the alpha is kept, scaled: 255 gives 90, 128 gives 45.
    for (int y = 0; y < dark.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(dark.scanLine(y));
        for (int x = 0; x < dark.width(); ++x)
            line[x] = static_cast<QRgb>((qAlpha(line[x]) * 90 / 255) << 24);
    }
    shadow = dark.scaled(std::max(dark.width() / 8, 1), std::max(dark.height() / 8, 1), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation)
                 .scaled(ticketWidthPx, ticketHeightPx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}

// With 32-bit draws, b supplies the upper 32 bits and a the lower 21 of a 53-bit number. Dividing
// by 2^53 gives a fraction from 0 to just below 1 that a double holds exactly.
double TicketDispenser::uniform(double lo, double hi)
{
    const std::uint64_t a = random(), b = random();
    return lo + (hi - lo) * static_cast<double>((b << 21) | (a >> 11)) / 9007199254740992.0;
}

// Gives exactly the asked number of digits, at least one: 7 in four digits is "0007", 12345 is
// "2345", and a negative number counts as 0.
QString TicketDispenser::numberText(std::int64_t n, int digits)
{
    QString text = QString::number(std::max<std::int64_t>(n, 0));
    digits = std::max(digits, 1);
    if (text.size() < digits)
        text = QString(digits - text.size(), QLatin1Char('0')) + text;
    return text.right(digits);
}

void TicketDispenser::step(unsigned printedCount, double fraction, int number, double time)
{
    if (picture.isNull())
        return;
    const double now = printedCount + fraction;
    // On the first step, or when the count falls back by more than half a ticket, the strip starts
    // afresh. With now = 5 and a mouth of 0.5, torn becomes floor(4.75) = 4, so half a ticket
    // hangs out instead of all five.
    if (!feeding || now < fed - 0.5) {
        torn = std::floor(now - style.mouth + 0.25);
        angularSpeed = 0;
        angle = 0;
    } else if (printedCount > printed) {
        // Each step that sees a higher count gives the strip a small random push.
        angularSpeed += uniform(-0.12, 0.12);
    }
    feeding = true;
    printed = printedCount;
    ticketNumber = number;
    fed = now;
    double dt = lastTime < 0 ? 0.0 : time - lastTime;
    // A long pause counts as a tenth of a second and a clock running backwards as none, so the
    // motion does not jump.
    dt = std::clamp(dt, 0.0, 0.1);
    lastTime = time;
    const double h = dt / 4;
    // Four short steps, with the speed updated before the angle that uses it, keep the swing from
    // gaining energy through coarse time steps.
    for (int i = 0; i < 4; ++i) {
        angularSpeed += h * (-kStiffness * angle - kDamping * angularSpeed);
        angle += h * angularSpeed;
    }
    for (TornPiece& piece : pieces) {
        piece.speedY += dt * kGravity;
        piece.x += dt * piece.speedX;
        piece.y += dt * piece.speedY;
        piece.angle += dt * piece.spin;
    }
    pieces.erase(
        std::remove_if(pieces.begin(), pieces.end(),
                       [this](const TornPiece& piece) { return piece.y > floorY + kVanishBelowFloor; }),
        pieces.end());
}

bool TicketDispenser::hitStrip(QPointF q) const
{
    if (picture.isNull() || !feeding)
        return false;
    // The hanging length: fed 3.5, mouth 0.5 and torn 1 make two tickets.
    const double L = (fed - style.mouth - torn) * ticketLength;
    if (!(L > 0))
        return false;
    // Turn the point back by the swing about the slot: the strip then hangs straight down.
    const double dx = q.x() - style.slotX, dy = q.y() - style.slotY;
    const double c = std::cos(-angle), s = std::sin(-angle);
    const double x = dx * c - dy * s, y = dx * s + dy * c;
    return std::abs(x) <= style.width / 2 && y >= 0 && y <= L;
}

bool TicketDispenser::tearOff()
{
    if (picture.isNull() || !feeding)
        return false;
    const double out = fed - style.mouth;
    // The tear falls on a ticket edge, and a ticket three quarters out counts as whole: 2.8 gives
    // 3, 2.7 gives 2. If that edge is not past the last tear, there is nothing to take.
    const double b = std::floor(out + 0.25);
    if (!(b > torn))
        return false;
    const double reach = ticketLength > 0 ? std::ceil((floorY - style.slotY) / ticketLength) : 0.0;
    const int last = static_cast<int>(b);
    // Leaves out tickets hanging below the floor, so a long strip does not need a huge image. With
    // torn 0, b 50 and a reach of 5, the piece holds tickets 43 to 50. The cap of 1e6 keeps the
    // value within an int.
    const int first = static_cast<int>(std::max(torn + 1, b - std::min(reach, 1e6) - 2));
    TornPiece piece;
    piece.first = first;
    piece.last = last;
    std::tie(piece.picture, piece.shadow) =
        renderStrip(first, last, static_cast<std::int64_t>(ticketNumber) - printed - 1);
    // The distance from the slot to the piece's top edge, turned by the swing below so that the
    // piece starts where the strip was. It is negative when the last ticket was not fully out: 2.8
    // - 3 puts the edge a fifth of a ticket above the slot.
    const double along = (out - b) * ticketLength;
    piece.x = style.slotX - along * std::sin(angle);
    piece.y = style.slotY + along * std::cos(angle);
    piece.angle = angle;
    piece.speedX = uniform(-1, 1) * 20;
    piece.speedY = 0;
    piece.spin = uniform(-1, 1) * 0.5;
    pieces.push_back(std::move(piece));
    torn = b;
    // The strip left behind recoils a little from the tear.
    angularSpeed += uniform(-1, 1) * 0.25;
    return true;
}

QImage TicketDispenser::ticketImage(std::int64_t number)
{
    if (const auto it = numberImages.find(number); it != numberImages.end())
        return it->second;
    // The whole cache is dropped before a ticket is added to more than 48, so it holds 49 at most.
    // Returned images are values and outlive the clearing.
    if (numberImages.size() > kMaxCachedTickets)
        numberImages.clear();
    // The text goes onto a copy at the picture's own size, so the style's positions are in picture
    // pixels; scaling to ticket size comes last.
    QImage ticket = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&ticket);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        QFont font(style.font);
        font.setStyleHint(QFont::Serif);
        font.setPixelSize(200);
        QPainterPath zero;
        zero.addText(0, 0, font, QStringLiteral("0"));
        double sx = 1, sy = 1;
        // The scale makes a "0" exactly style.zeroWidth by style.height whichever font is found,
        // and the other characters use it too. A font without an outline for it leaves the scale
        // at 1.
        if (zero.boundingRect().width() > 0 && zero.boundingRect().height() > 0) {
            sx = style.zeroWidth / zero.boundingRect().width();
            sy = style.height / zero.boundingRect().height();
        }
        const auto drawCentred = [&](const QString& text, double x) {
            QPainterPath path;
            path.addText(0, 0, font, text);
            const QPainterPath scaled = QTransform::fromScale(sx, sy).map(path);
            p.drawPath(scaled.translated(x - scaled.boundingRect().center().x(), style.baseline));
        };
        if (!style.prefix.isEmpty())
            drawCentred(style.prefix, style.prefixCentre);
        const QString digits = numberText(number, style.digits);
        // Each digit is centred in its own place, so a narrow 1 does not shift its neighbours.
        for (int i = 0; i < digits.size(); ++i)
            drawCentred(digits.mid(i, 1), style.firstCentre + i * style.pitch);
    }
    ticket = ticket.scaled(ticketWidthPx, ticketHeightPx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    numberImages[number] = ticket;
    return ticket;
}

// The newest ticket is the top row, nearest the slot: for 3 to 5, ticket 5 is row 0 and ticket 3
// is row 2. Ticket k bears the number base + k; with printed 10 and ticketNumber 110 the base is
// 99, so ticket 10 shows 109.
std::pair<QImage, QImage> TicketDispenser::renderStrip(int first, int last, std::int64_t base)
{
    const int count = std::max(last - first + 1, 0);
    QImage strip(ticketWidthPx, count * ticketHeightPx, QImage::Format_ARGB32_Premultiplied);
    QImage shade(strip.size(), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    shade.fill(Qt::transparent);
    QPainter ps(&strip), ph(&shade);
    for (int k = first; k <= last; ++k) {
        const int row = (last - k) * ticketHeightPx;
        ps.drawImage(0, row, ticketImage(base + k));
        if (!shadow.isNull())
            ph.drawImage(0, row, shadow);
    }
    return {strip, shade};
}

void TicketDispenser::drawStrip(QPainter& p, const QRectF& area)
{
    if (picture.isNull() || !feeding || ticketLength <= 0)
        return;
    floorY = area.bottom();
    p.save();
    p.setClipRect(area);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double out = fed - style.mouth;
    // A ticket partly out is included: 2.3 gives 3. The tiny allowance stops rounding noise just
    // above 3 from adding a fourth.
    const int last = static_cast<int>(std::ceil(out - 1e-9));
    const int first = static_cast<int>(
        std::max(torn + 1, last - std::ceil(std::min(area.height() / ticketLength, 1e6)) - 2));
    const double w = style.width;
    if (last >= first) {
        const std::int64_t base = static_cast<std::int64_t>(ticketNumber) - printed - 1;
        // Swinging and feeding within one ticket only move the target, so the strip is rendered
        // again only when its range or numbering changes.
        if (stripCache.isNull() || first != cacheFirst || last != cacheLast || base != cacheBase) {
            std::tie(stripCache, stripShadowCache) = renderStrip(first, last, base);
            cacheFirst = first;
            cacheLast = last;
            cacheBase = base;
        }
        const QRectF target(-w / 2, (out - last) * ticketLength, w, (last - first + 1) * ticketLength);
        for (int pass = 0; pass < 2; ++pass) {
            p.save();
            // The shadow's offset is applied before the rotation, so it falls the same way however
            // the strip swings.
            p.translate(style.slotX + (pass == 0 ? 4 : 0), style.slotY + (pass == 0 ? 5 : 0));
            p.rotate(angle * 180.0 / M_PI);
            // The target starts above the slot while the top ticket is partly inside; this clip,
            // turned with the strip, hides that part.
            p.setClipRect(QRectF(-w, 0, 2 * w, 2 * area.height()), Qt::IntersectClip);
            p.drawImage(target, pass == 0 ? stripShadowCache : stripCache);
            p.restore();
        }
    }
    // A piece has no slot clip, since it is free of the slot, and its target starts at 0 because
    // piece.y is its top edge.
    for (const TornPiece& piece : pieces) {
        const QRectF target(-w / 2, 0, w, (piece.last - piece.first + 1) * ticketLength);
        for (int pass = 0; pass < 2; ++pass) {
            p.save();
            p.translate(piece.x + (pass == 0 ? 4 : 0), piece.y + (pass == 0 ? 5 : 0));
            p.rotate(piece.angle * 180.0 / M_PI);
            p.drawImage(target, pass == 0 ? piece.shadow : piece.picture);
            p.restore();
        }
    }
    p.restore();
}
