/*
 * Checks how child widgets are placed when their container grows or shrinks. Container hands the
 * layouter its input as dynamic properties on each child: the design rectangle, an alignment
 * number and anchor bits. Children are added first, then Container::resize installs the layouter
 * while the box still has its design size and only then changes it, since growth is counted from
 * that recorded size. The later tests cover what installing stores and the two helpers that
 * rewrite a design rectangle.
 */
#include "forms/layouter.h"

#include <QLabel>
#include <QMargins>
#include <QVariant>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A container designed at 200 x 100 with children placed at their design rectangles.
struct Container {
    QWidget box;
    Container() { box.resize(200, 100); }
    // The child belongs to box, which deletes it. Alignment 0 means placed by anchors, 1 top, 2
    // bottom, 3 left, 4 right and 5 the remaining client area.
    QWidget* add(QRect design, int align, int anchors = dfm::AnchorLeft | dfm::AnchorTop)
    {
        auto* w = new QWidget(&box);
        w->setGeometry(design);
        w->setProperty("vclRect", design);
        w->setProperty("vclAlign", align);
        w->setProperty("vclAnchors", anchors);
        return w;
    }
    void resize(int w, int h)
    {
        // Hidden widgets get their resize events only when shown.
        dfm::installLayouter(&box);
        box.show();
        box.resize(w, h);
    }
};

} // namespace

TEST(FormLayout, AlignedChildrenShareTheClientArea)
{
    Container c;
    // Added first but designed lower, so stacking by creation order would put it above the other
    // two. Tops go by design y, and equal ones keep creation order: heights 10, 5 and 15 end at y
    // 30.
    QWidget* laterTop = c.add({0, 10, 10, 15}, 1);
    QWidget* top = c.add({0, 5, 10, 10}, 1);
    QWidget* sameTop = c.add({0, 5, 10, 5}, 1);
    QWidget* bottomA = c.add({0, 80, 10, 20}, 2);
    QWidget* bottomB = c.add({0, 90, 10, 10}, 2); // same bottom edge, later: nearest the bottom
    QWidget* left = c.add({0, 0, 30, 10}, 3);
    QWidget* right = c.add({150, 0, 20, 10}, 4);
    QWidget* client = c.add({0, 0, 5, 5}, 5);
    // Tops use 0 to 30 and bottoms 120 to 150, so the sides and the client get 90 rows. The client
    // is 300 - 30 - 20 = 250 wide.
    c.resize(300, 150);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 10));
    EXPECT_EQ(sameTop->geometry(), QRect(0, 10, 300, 5));
    EXPECT_EQ(laterTop->geometry(), QRect(0, 15, 300, 15));
    EXPECT_EQ(bottomB->geometry(), QRect(0, 140, 300, 10));
    EXPECT_EQ(bottomA->geometry(), QRect(0, 120, 300, 20));
    EXPECT_EQ(left->geometry(), QRect(0, 30, 30, 90));
    EXPECT_EQ(right->geometry(), QRect(280, 30, 20, 90));
    EXPECT_EQ(client->geometry(), QRect(30, 30, 250, 90));
}

TEST(FormLayout, HiddenAlignedChildTakesNoSpace)
{
    Container c;
    QWidget* status = c.add({0, 0, 200, 20}, 1);
    QWidget* client = c.add({0, 0, 5, 5}, 5);
    status->hide();
    c.resize(200, 100);
    // The call before keeps the design size, so one more pixel makes sure of a real size change.
    c.box.resize(201, 100);
    EXPECT_EQ(client->geometry(), QRect(0, 0, 201, 100));
}

TEST(FormLayout, AnchorsFollowTheGrowth)
{
    struct Case {
        const char* name;
        int anchors;
        QSize size;
        QRect expected;
    };
    const QRect d(50, 40, 60, 20);
    // Anchor bits are 1 left, 2 top, 4 right and 8 bottom. Growing by 50 and 30 moves x from 50 to
    // 100 or widens 60 to 110. Without a horizontal anchor the child moves by half the growth, cut
    // toward zero: 5 gives 2 and -5 gives -2, hence 52 and 48. A width of 60 - 100 stops at 0.
    const Case cases[] = {
        {"left top stays", 3, {250, 130}, d},
        {"right moves", 4 | 2, {250, 130}, {100, 40, 60, 20}},
        {"left and right stretch", 1 | 4 | 2, {250, 130}, {50, 40, 110, 20}},
        {"bottom moves", 1 | 8, {250, 130}, {50, 70, 60, 20}},
        {"top and bottom stretch", 1 | 2 | 8, {250, 130}, {50, 40, 60, 50}},
        {"no horizontal anchor, grown by 5", 2, {205, 100}, {52, 40, 60, 20}},
        {"no horizontal anchor, shrunk by 5", 2, {195, 100}, {48, 40, 60, 20}},
        {"no anchor at all, shrunk by 5", 0, {195, 95}, {48, 38, 60, 20}},
        {"stretched below zero", 1 | 4 | 2, {100, 100}, {50, 40, 0, 20}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Container c;
        QWidget* w = c.add(d, 0, t.anchors);
        c.resize(t.size.width(), t.size.height());
        EXPECT_EQ(w->geometry(), t.expected);
    }
}

TEST(FormLayout, AnchoredChildrenIgnoreMarginsAndAlignedSpace)
{
    Container c;
    c.box.setProperty("vclClientMargins", QVariant::fromValue(QMargins(4, 22, 4, 4)));
    QWidget* client = c.add({0, 0, 5, 5}, 5);
    QWidget* top = c.add({0, 0, 5, 10}, 1);
    QWidget* anchored = c.add({10, 10, 20, 20}, 0, 1 | 2 | 4);
    QWidget* outside = c.add({1, 1, 5, 5}, 9);
    // Hiding does not stop anchoring: the width still goes from 20 to 40 when the box grows by 20.
    anchored->hide();
    c.resize(220, 100);
    // The margins leave 220 - 4 - 4 = 212 columns from y 22. Below the 10 rows of top, the client
    // keeps 100 - 4 - 32 = 64.
    EXPECT_EQ(top->geometry(), QRect(4, 22, 212, 10));
    EXPECT_EQ(client->geometry(), QRect(4, 32, 212, 64));
    EXPECT_EQ(anchored->geometry(), QRect(10, 10, 40, 20));
    EXPECT_EQ(outside->geometry(), QRect(1, 1, 5, 5));
}

TEST(FormLayout, InstallingKeepsDesignAndAddsDefaults)
{
    QWidget box;
    box.resize(100, 50);
    auto* plain = new QWidget(&box);
    plain->setGeometry(10, 10, 20, 20);
    auto* designed = new QWidget(&box);
    designed->setProperty("vclRect", QRect(1, 2, 3, 4));
    designed->setProperty("vclAlign", 5);
    dfm::installLayouter(&box);
    dfm::installLayouter(&box); // never twice
    EXPECT_EQ(box.property("vclDesign").toSize(), QSize(100, 50));
    EXPECT_EQ(plain->property("vclRect").toRect(), QRect(10, 10, 20, 20));
    EXPECT_EQ(plain->property("vclAnchors").toInt(), 3);
    EXPECT_EQ(designed->property("vclAlign").toInt(), 5);

    // A container without a valid design size is never laid out.
    QWidget loose;
    auto* child = new QWidget(&loose);
    child->setProperty("vclRect", QRect(0, 0, 10, 10));
    child->setProperty("vclAlign", 5);
    // Installing the filter directly skips the step that records the design size.
    loose.installEventFilter(dfm::VclLayouter::instance());
    loose.show();
    loose.resize(80, 80);
    EXPECT_NE(child->geometry(), QRect(0, 0, 80, 80));
}

TEST(FormLayout, ControlRectIsTheNewDesign)
{
    Container c;
    QWidget* fixed = c.add({10, 10, 20, 20}, 0, 3);
    QWidget* right = c.add({10, 40, 20, 20}, 0, 4 | 2);
    c.resize(200, 100);
    dfm::setControlRect(fixed, {30, 30, 10, 10});
    dfm::setControlRect(right, {60, 40, 20, 20});
    dfm::setControlRect(nullptr, {1, 1, 1, 1});
    // Growth of 10 moves the right-anchored child from its new x of 60 to 70; the old design would
    // have given 20.
    c.box.resize(210, 100);
    EXPECT_EQ(fixed->geometry(), QRect(30, 30, 10, 10));
    EXPECT_EQ(right->geometry(), QRect(70, 40, 20, 20));
}

TEST(FormLayout, AutoSizedLabelText)
{
    QWidget box;
    auto* label = new QLabel(&box);
    label->setGeometry(100, 10, 80, 20);
    label->setProperty("vclAutoSize", true);
    label->setProperty("vclRightJustify", true);
    dfm::setLabelText(label, QStringLiteral("Fish && &Chips"));
    QFontMetrics fm(label->font());
    const int w = fm.horizontalAdvance(QStringLiteral("Fish & Chips"));
    EXPECT_EQ(label->text(), "Fish && &Chips");
    // The right edge stays at 100 + 80 = 180 while the width shrinks to the drawn text, where "&&"
    // counts as one ampersand and the single mnemonic mark as nothing.
    EXPECT_EQ(label->geometry(), QRect(180 - w, 10, w, fm.height()));
    EXPECT_EQ(label->property("vclRect").toRect(), label->geometry());

    auto* fixed = new QLabel(&box);
    fixed->setGeometry(0, 0, 80, 20);
    dfm::setLabelText(fixed, QStringLiteral("A much longer text than fits"));
    EXPECT_EQ(fixed->geometry(), QRect(0, 0, 80, 20));
    // A widget that is no label has to be tolerated.
    dfm::setLabelText(&box, QStringLiteral("ignored"));
}
