/*
 * Drives a TicketDispenser by hand, without a Cabinet or a machine. Each step passes in the
 * printer's count, the travel of the next ticket, the ticket number and the time, and the tests
 * read the state it leaves. The first step counts what is already out as torn, so the tests start
 * with a count of 0 to make later tickets hang. Tearing turns the hanging tickets into a piece
 * that falls as later steps move the time on.
 */
#include "ui/cabinet/ticketdispenser.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A dispenser at (100, 50) with a 40-pixel strip of 20-pixel tickets.
TicketDispenser hangingDispenser()
{
    TicketDispenser d;
    d.picture = QImage(200, 100, QImage::Format_RGB32);
    d.picture.fill(Qt::white);
    d.ticketWidthPx = 40;
    d.ticketHeightPx = 20;
    d.ticketLength = 20;
    d.style.slotX = 100;
    d.style.slotY = 50;
    d.style.width = 40;
    // The mouth is a share of a ticket and is taken off the length fed: 3.25 - 0.02 = 3.23.
    d.style.mouth = 0.02;
    return d;
}

} // namespace

TEST(TicketStrip, TearingTakesTheWholeTicketsOut)
{
    TicketDispenser d = hangingDispenser();
    EXPECT_FALSE(d.tearOff()) << "nothing before the printer is seen";
    d.step(0, 0.0, 10, 0.0);
    d.step(3, 0.25, 12, 0.016);
    EXPECT_NEAR(d.fed - d.style.mouth, 3.23, 1e-9);
    EXPECT_TRUE(d.hitStrip(QPointF(100, 50 + 3.0 * 20)));
    EXPECT_TRUE(d.tearOff());
    // Only whole tickets tear; the 0.23 left hanging is why a second tap finds nothing.
    EXPECT_EQ(d.torn, 3);
    ASSERT_EQ(d.pieces.size(), 1u);
    EXPECT_EQ(d.pieces[0].first, 1);
    EXPECT_EQ(d.pieces[0].last, 3);
    EXPECT_EQ(d.pieces[0].picture.size(), QSize(40, 60));
    EXPECT_FALSE(d.tearOff()) << "a second tap tears nothing";
}

TEST(TicketStrip, HitsOnlyTheHangingStrip)
{
    TicketDispenser d = hangingDispenser();
    d.step(0, 0.0, 1, 0.0);
    d.step(2, 0.0, 3, 0.0);
    struct Case {
        const char* name;
        QPointF at;
        bool hit;
    };
    // The strip spans x 80 to 120, edge included, and y 50 to 50 + 1.98 x 20 = 89.6.
    const Case cases[] = {
        {"on the centre line", {100, 60}, true},
        {"at half the width", {120, 60}, true},
        {"beyond half the width", {120.5, 60}, false},
        {"above the mouth", {100, 49}, false},
        {"below the strip's end", {100, 50 + 1.98 * 20 + 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.hitStrip(c.at), c.hit);
    }
}

TEST(TicketStrip, PiecesFallAndACountThatGoesBackRestarts)
{
    TicketDispenser d = hangingDispenser();
    d.floorY = 200;
    d.step(0, 0.0, 1, 0.0);
    d.step(4, 0.0, 5, 0.01);
    ASSERT_TRUE(d.tearOff());
    double t = 0.01;
    // The limit on t ends the loop even if the piece never lands.
    while (!d.pieces.empty() && t < 5) {
        t += 0.05;
        const double before = d.pieces[0].y;
        d.step(4, 0.0, 5, t);
        if (!d.pieces.empty())
            EXPECT_GT(d.pieces[0].y, before);
        else
            EXPECT_GT(before + 0.05 * 1800, d.floorY) << "it vanished only past the floor";
    }
    EXPECT_TRUE(d.pieces.empty());
    d.step(1, 0.5, 2, t + 0.01);
    EXPECT_EQ(d.torn, 1) << "the count went back: everything outside counts as torn";
    EXPECT_EQ(d.angle, 0);
}

TEST(TicketStrip, NumberText)
{
    struct Case {
        std::int64_t n;
        int digits;
        const char* text;
    };
    // Short numbers are padded with zeros, long ones keep their last digits, a negative one counts
    // as 0, and 0 digits still prints one.
    const Case cases[] = {{12, 7, "0000012"}, {1234567, 3, "567"}, {-5, 4, "0000"}, {7, 0, "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TicketDispenser::numberText(c.n, c.digits), QString::fromLatin1(c.text));
    }
    TicketDispenser d = hangingDispenser();
    d.style.zeroWidth = 10;
    d.style.height = 20;
    d.style.baseline = 60;
    d.style.prefixCentre = 20;
    d.style.firstCentre = 50;
    d.style.pitch = 15;
    const QImage ticket = d.ticketImage(12);
    EXPECT_EQ(ticket.size(), QSize(40, 20));
    EXPECT_EQ(d.numberImages.size(), 1u);
    // Ink was printed: some pixel is no longer white.
    bool inked = false;
    for (int y = 0; y < ticket.height() && !inked; ++y)
        for (int x = 0; x < ticket.width() && !inked; ++x)
            inked = qRed(ticket.pixel(x, y)) < 200;
    EXPECT_TRUE(inked);
}
