// The fit of a cabinet profile around a layout: its failures, the strip panel's numbers, the
// scales, both mappings and their rules, the perspective against a homography solved here, the
// coin cut-out, the recolouring and what paint draws where.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetlook.h"
#include "ui/cabinet/tests/cabinetfixture.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>

using cabinettest::kDeck;
using cabinettest::kLowerGlass;
using cabinettest::kTopGlass;
using cabinettest::kWood;

namespace {

// The 400 x 320 cabinet of the fixture, made in memory.
CabinetProfile woodProfile()
{
    CabinetProfile p;
    p.id = p.label = QStringLiteral("oak");
    p.viewBox = QSizeF(400, 320);
    p.frame = cabinettest::standardFrame();
    p.colour = kWood;
    p.top = p.topOpening = kTopGlass;
    p.lower = p.lowerOpening = kLowerGlass;
    p.deck = kDeck;
    p.valid = true;
    return p;
}

// A 200 x 150 layout: top glass (0, 0, 200, 80), lower glass (0, 80, 200, 50), deck (0, 130, 200,
// 20) with one button, and a strip below it off the glasses.
const QRectF kTop(0, 0, 200, 80), kLower(0, 80, 200, 50), kDeckRect(0, 130, 200, 20), kStrip(0, 150, 200, 20);
const QRectF kDeckButton(20, 132, 40, 16), kStripButton(100, 152, 30, 16);

struct FitArgs {
    CabinetProfile profile = woodProfile();
    QString name = QStringLiteral("oak");
    QRectF top = kTop, lower = kLower, deck = kDeckRect, strip = kStrip, coin;
    QColor colour;
    std::vector<QRectF> deckButtons{kDeckButton}, stripButtons{kStripButton};
    QImage art;
    QRectF glassRect;
};

bool runFit(CabinetFit& fit, const FitArgs& a, QString& error)
{
    return fit.fit(a.profile, a.name, a.top, a.lower, a.deck, a.strip, a.coin, a.colour, a.deckButtons,
                   a.stripButtons, a.art, a.glassRect, error);
}

CabinetFit fitted(const FitArgs& a = FitArgs())
{
    CabinetFit fit;
    QString error;
    EXPECT_TRUE(runFit(fit, a, error)) << error.toStdString();
    return fit;
}

void expectNear(QPointF got, QPointF want, double tolerance = 1e-6)
{
    EXPECT_NEAR(got.x(), want.x(), tolerance);
    EXPECT_NEAR(got.y(), want.y(), tolerance);
}

} // namespace

TEST(CabinetFitPaint, FailuresAndWhatTheyLeave)
{
    const struct {
        const char* name;
        std::function<void(FitArgs&)> change;
        const char* message;
    } cases[] = {
        {"profile not read", [](FitArgs& a) { a.profile.valid = false; }, "no cabinet"},
        {"no profile name", [](FitArgs& a) { a.name.clear(); }, "no cabinet"},
        {"top of zero height", [](FitArgs& a) { a.top.setHeight(0); }, "no cabinet"},
        {"collinear top points",
         [](FitArgs& a) {
             a.profile.top = QPolygonF(QList<QPointF>{{50, 20}, {200, 20}, {350, 20}, {50, 140}});
         },
         "the top glass does not map onto the cabinet"},
        {"top not a number", [](FitArgs& a) { a.top = QRectF(0, 0, std::nan(""), 80); },
         "the top glass does not map onto the cabinet"},
        {"lower glass on a line",
         [](FitArgs& a) {
             a.profile.lower = QPolygonF(QList<QPointF>{{50, 160}, {350, 160}, {350, 160}, {50, 160}});
         },
         "the lower glass does not map onto the cabinet"},
        {"deck on a point",
         [](FitArgs& a) {
             a.profile.deck = QPolygonF(QList<QPointF>{{40, 280}, {40, 280}, {40, 280}, {40, 280}});
         },
         "the deck does not map onto the cabinet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FitArgs a;
        c.change(a);
        CabinetFit fit;
        QString error;
        EXPECT_FALSE(runFit(fit, a, error));
        EXPECT_EQ(error, QLatin1String(c.message));
        EXPECT_FALSE(fit.valid);
        QPointF unused;
        EXPECT_FALSE(fit.widgetToLayout(QPointF(200, 80), unused));
        EXPECT_FALSE(fit.layoutToWidget(QPointF(100, 40), unused));
        EXPECT_DOUBLE_EQ(fit.naturalScale(), 1.0);
        EXPECT_DOUBLE_EQ(fit.renderScale(), 1.0);
    }
    // No lower glass or deck in the layout, a profile without a four-point lower glass or deck:
    // no failure.
    FitArgs bare;
    bare.lower = bare.deck = QRectF();
    bare.profile.lower = bare.profile.deck = QPolygonF();
    EXPECT_TRUE(fitted(bare).valid);
}

TEST(CabinetFitPaint, PartsTheProfileLacks)
{
    // A deck rectangle with a profile without a deck: no deck buttons, whatever was passed.
    FitArgs noDeck;
    noDeck.profile.deck = QPolygonF();
    const CabinetFit a = fitted(noDeck);
    EXPECT_TRUE(a.deckButtons.empty());
    EXPECT_TRUE(a.deckTransform.isIdentity());

    // A three-point lower glass with its opening: drawn untransformed inside the opening.
    FitArgs three;
    three.profile.lower = QPolygonF(QList<QPointF>{{50, 160}, {350, 160}, {350, 265}});
    three.lower = QRectF(60, 170, 100, 50); // layout units taken as view units
    const CabinetFit b = fitted(three);
    EXPECT_TRUE(b.lowerTransform.isIdentity());
    QImage layout(200 * 2, 230 * 2, QImage::Format_ARGB32_Premultiplied);
    layout.fill(Qt::black);
    {
        QPainter q(&layout);
        q.fillRect(QRectF(60 * 2, 170 * 2, 100 * 2, 50 * 2), QColor(0, 200, 0));
    }
    QImage shot(400, 320, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        b.paint(p, layout, 2.0);
    }
    EXPECT_EQ(shot.pixelColor(110, 195), QColor(0, 200, 0)) << "in its own place, untransformed";
    EXPECT_EQ(shot.pixelColor(200, 195), QColor(Qt::white)) << "nothing drawn beside the lower rectangle";
    QPointF w;
    EXPECT_TRUE(b.layoutToWidget(QPointF(100, 200), w));
    expectNear(w, QPointF(100, 200));

    // A lower opening under three points: no lower glass drawn, points there map to nothing.
    FitArgs noOpening;
    noOpening.profile.lowerOpening = QPolygonF(QList<QPointF>{{50, 160}, {350, 160}});
    const CabinetFit c = fitted(noOpening);
    QPointF unused;
    EXPECT_FALSE(c.widgetToLayout(QPointF(200, 200), unused));
}

TEST(CabinetFitPaint, StripPanelNumbers)
{
    const struct {
        double viewWidth, stripWidth;
        double scale;
        QRectF place;
        QSizeF view;
    } cases[] = {
        {1000, 400, 1.25, QRectF(250, 710, 500, 50), QSizeF(1000, 770)},
        {1000, 1200, 952.0 / 1200, QRectF(24, 710, 952, 40 * 952.0 / 1200),
         QSizeF(1000, 720 + 40 * 952.0 / 1200)},
        // Under 48 units wide there is no room for a panel: none, and the view is the cabinet.
        {40, 400, 1.0, QRectF(), QSizeF(40, 700)},
        {48, 400, 1.0, QRectF(), QSizeF(48, 700)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewWidth * 10000 + c.stripWidth);
        FitArgs a;
        a.profile.viewBox = QSizeF(c.viewWidth, 700);
        a.strip = QRectF(0, 150, c.stripWidth, 40);
        a.stripButtons = {QRectF(10, 155, 20, 20)};
        const CabinetFit fit = fitted(a);
        EXPECT_NEAR(fit.stripScale, c.scale, 1e-12);
        EXPECT_NEAR(fit.stripPlace.x(), c.place.x(), 1e-9);
        EXPECT_NEAR(fit.stripPlace.y(), c.place.y(), 1e-9);
        EXPECT_NEAR(fit.stripPlace.width(), c.place.width(), 1e-9);
        EXPECT_NEAR(fit.stripPlace.height(), c.place.height(), 1e-9);
        EXPECT_NEAR(fit.viewSize.width(), c.view.width(), 1e-9);
        EXPECT_NEAR(fit.viewSize.height(), c.view.height(), 1e-9);
        EXPECT_EQ(fit.stripButtons.size(), c.place.isEmpty() ? 0u : 1u);
    }
    EXPECT_NEAR(952.0 / 1200, 0.7933, 1e-4);
    // No strip buttons: no panel either.
    FitArgs none;
    none.stripButtons.clear();
    EXPECT_EQ(fitted(none).viewSize, QSizeF(400, 320));
}

TEST(CabinetFitPaint, ScalesForTheViewAndTheWidget)
{
    // Top glass box 300 x 120 for a 200 x 80 top area: 1.5 view units a layout unit. Without a
    // strip panel the view is the 400 x 320 cabinet.
    FitArgs noStrip;
    noStrip.stripButtons.clear();
    CabinetFit fit = fitted(noStrip);
    EXPECT_NEAR(fit.naturalScale(), 200.0 / 300, 1e-12);
    const struct {
        double r;
        double scale;
    } cases[] = {{1.1, 1.25}, {0.6, 1.0}, {3.0, 2.5}, {1.0, 1.0}, {1.25, 1.25}, {1.26, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        // r = 1.5 x the view's scale.
        fit.setView(fit.viewSize * (c.r / 1.5));
        EXPECT_DOUBLE_EQ(fit.renderScale(), c.scale);
    }
    // The view is centred: a wide widget gets bars left and right.
    fit.setView(QSizeF(1000, 320));
    expectNear(fit.view.map(QPointF(0, 0)), QPointF(300, 0));
    expectNear(fit.view.map(QPointF(400, 320)), QPointF(700, 320));
    // An invalid fit keeps its view.
    CabinetFit empty;
    empty.setView(QSizeF(800, 600));
    EXPECT_TRUE(empty.view.isIdentity());
}

TEST(CabinetFitPaint, MappingsBothWaysAndTheirRules)
{
    // A slanted top glass, so the perspective is not a plain scaling.
    FitArgs a;
    a.profile.top = a.profile.topOpening =
        QPolygonF(QList<QPointF>{{60, 20}, {340, 20}, {360, 140}, {40, 140}});
    CabinetFit fit = fitted(a);
    fit.setView(QSizeF(800, 1000)); // width-bound: 2 pixels a unit, moved down
    const QPointF layoutPoints[] = {{0.5, 0.5}, {100, 40}, {199, 79}, {13.5, 71.25}, // top glass
                                    {100, 100}, {5, 125},                            // lower glass
                                    {30, 140},                                       // deck button
                                    {110, 160}, {100, 152}};                         // strip button
    for (const QPointF q : layoutPoints) {
        SCOPED_TRACE(q.x() * 1000 + q.y());
        QPointF w, back;
        ASSERT_TRUE(fit.layoutToWidget(q, w));
        ASSERT_TRUE(fit.widgetToLayout(w, back));
        expectNear(back, q);
    }
    QPointF w, l;
    // The top glass's corner lands on the profile's corner, through the view.
    ASSERT_TRUE(fit.layoutToWidget(QPointF(0, 0), w));
    expectNear(w, fit.view.map(QPointF(60, 20)));
    // The strip button keeps its place in the panel.
    ASSERT_TRUE(fit.layoutToWidget(QPointF(100, 152), w));
    expectNear(w, fit.view.map(fit.stripPlace.topLeft() + QPointF(100, 2) * fit.stripScale));
    // A point of the frame outside every opening and button maps to nothing.
    EXPECT_FALSE(fit.widgetToLayout(fit.view.map(QPointF(10, 10)), l));
    EXPECT_FALSE(fit.widgetToLayout(fit.view.map(QPointF(45, 25)), l)) << "inside the bounds, not the glass";
    EXPECT_FALSE(fit.widgetToLayout(fit.view.map(QPointF(200, 150)), l)) << "wood between the glasses";
    // A layout point on no part, or on a part where the opening does not show it.
    EXPECT_FALSE(fit.layoutToWidget(QPointF(150, 140), w)) << "on the deck but on no button";
    FitArgs narrow = a;
    narrow.profile.topOpening = QPolygonF(QList<QPointF>{{100, 20}, {300, 20}, {300, 140}, {100, 140}});
    const CabinetFit clipped = fitted(narrow);
    EXPECT_FALSE(clipped.layoutToWidget(QPointF(2, 40), w)) << "behind the frame";
    EXPECT_TRUE(clipped.layoutToWidget(QPointF(100, 40), w));

    // Where a deck button lies over the top opening, the deck wins.
    FitArgs over;
    over.profile.deck = QPolygonF(QList<QPointF>{{50, 20}, {350, 20}, {350, 50}, {50, 50}});
    over.deckButtons = {QRectF(0, 130, 200, 20)};
    CabinetFit both = fitted(over);
    both.setView(both.viewSize);
    ASSERT_TRUE(both.widgetToLayout(QPointF(200, 35), l));
    expectNear(l, both.deckTransform.inverted().map(QPointF(200, 35)));
    EXPECT_GT(l.y(), 130) << "a deck point, not a top-glass one";
}

namespace {

// The homography taking four points onto four others, from the eight equations of the standard
// direct linear solution (h33 = 1), solved by elimination with partial pivoting.
std::array<double, 9> solveHomography(const QPolygonF& from, const QPolygonF& to)
{
    double m[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = from[i].x(), y = from[i].y(), u = to[i].x(), v = to[i].y();
        const double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(r0, r0 + 9, m[2 * i]);
        std::copy(r1, r1 + 9, m[2 * i + 1]);
    }
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        std::swap(m[c], m[pivot]);
        for (int r = 0; r < 8; ++r) {
            if (r == c)
                continue;
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 9; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    std::array<double, 9> h{};
    for (int i = 0; i < 8; ++i)
        h[i] = m[i][8] / m[i][i];
    h[8] = 1;
    return h;
}

QPointF throughHomography(const std::array<double, 9>& h, QPointF p)
{
    const double w = h[6] * p.x() + h[7] * p.y() + h[8];
    return QPointF((h[0] * p.x() + h[1] * p.y() + h[2]) / w, (h[3] * p.x() + h[4] * p.y() + h[5]) / w);
}

} // namespace

TEST(CabinetFitPaint, TopTransformIsTheHomographyOfTheCorners)
{
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> jitter(-40, 40), size(60, 300);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // A convex quad: a rectangle's corners moved by less than a quarter of its sides.
        const double w = size(random), h = size(random) * 0.8;
        QPolygonF top;
        for (const QPointF c :
             {QPointF(50, 20), QPointF(50 + w, 20), QPointF(50 + w, 20 + h), QPointF(50, 20 + h)})
            top << c + QPointF(jitter(random) * w / 200, jitter(random) * h / 200);
        const QRectF rect(jitter(random), jitter(random), size(random), size(random));
        FitArgs a;
        a.profile.top = a.profile.topOpening = top;
        a.top = rect;
        const CabinetFit fit = fitted(a);
        const std::array<double, 9> hom = solveHomography(rectCorners(rect), top);
        for (const QPointF p :
             {rect.topLeft(), rect.center(), QPointF(rect.left() + rect.width() * 0.3, rect.bottom()),
              QPointF(rect.right() - 1, rect.top() + rect.height() * 0.7)}) {
            const QPointF want = throughHomography(hom, p);
            expectNear(fit.topTransform.map(p), want, 1e-6 * (1 + std::abs(want.x()) + std::abs(want.y())));
        }
    }
}

TEST(CabinetFitPaint, CoinShowsWhereTheGlassArtIsClear)
{
    FitArgs a;
    a.profile.coin = QImage(10, 20, QImage::Format_ARGB32);
    a.profile.coin.fill(QColor(250, 200, 0));
    a.coin = QRectF(150, 10, 20, 30);
    // Art over the whole layout, 2 pixels a unit: opaque left of x = 160, clear right of it, and
    // half transparent below y = 30.
    a.art = QImage(400, 300, QImage::Format_ARGB32);
    a.art.fill(Qt::transparent);
    {
        QPainter q(&a.art);
        q.setCompositionMode(QPainter::CompositionMode_Source);
        q.fillRect(0, 0, 320, 300, QColor(0, 0, 0, 255));
        q.fillRect(320, 60, 80, 240, QColor(0, 0, 0, 128));
    }
    a.glassRect = QRectF(0, 0, 200, 150);
    const CabinetFit fit = fitted(a);
    ASSERT_EQ(fit.coinImage.size(), QSize(40, 60));
    EXPECT_EQ(fit.coinImage.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(fit.coinImage.pixel(5, 5), 0u) << "under opaque art";
    EXPECT_EQ(fit.coinImage.pixelColor(30, 5), QColor(250, 200, 0)) << "clear art shows the coin";
    const QRgb half = fit.coinImage.pixel(30, 50); // premultiplied, times (1 - 128/255)
    EXPECT_NEAR(qAlpha(half), 127, 1);
    EXPECT_NEAR(qRed(half), 124, 1);

    // No coin without a glass rectangle of area, without art, picture or coin rectangle.
    const std::function<void(FitArgs&)> without[] = {
        [](FitArgs& f) { f.glassRect.setHeight(0); }, [](FitArgs& f) { f.glassRect.setWidth(0); },
        [](FitArgs& f) { f.art = QImage(); },         [](FitArgs& f) { f.profile.coin = QImage(); },
        [](FitArgs& f) { f.coin = QRectF(); },
    };
    for (std::size_t i = 0; i < std::size(without); ++i) {
        SCOPED_TRACE(i);
        FitArgs b = a;
        without[i](b);
        const CabinetFit f = fitted(b);
        EXPECT_TRUE(f.valid);
        EXPECT_TRUE(f.coinImage.isNull());
    }
}

TEST(CabinetFitPaint, RgbToHsvAgreesWithColorsys)
{
    // Python's colorsys.rgb_to_hsv, its hue times 6.
    const struct {
        double r, g, b, h, s, v;
    } cases[] = {
        {1, 0, 0, 0.0, 1.0, 1},
        {0, 1, 0, 2.0, 1.0, 1},
        {0, 0, 1, 4.0, 1.0, 1},
        {0.2, 0.4, 0.6, 3.5, 0.6666666666666666, 0.6},
        {0.9, 0.1, 0.5, 5.5, 0.888888888888889, 0.9},
        {0.5, 0.5, 0.5, 0.0, 0.0, 0.5},
        {0.3, 0.8, 0.1, 1.7142857142857144, 0.875, 0.8},
        {0.627, 0.235, 0.353, 5.698979591836735, 0.6251993620414673, 0.627},
        {0, 0, 0, 0.0, 0.0, 0},
        {1, 1, 0.2, 1.0, 0.8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r * 100 + c.g * 10 + c.b);
        const Hsv got = rgbToHsv(c.r, c.g, c.b);
        EXPECT_NEAR(got.hue, c.h, 1e-12);
        EXPECT_NEAR(got.saturation, c.s, 1e-12);
        EXPECT_NEAR(got.value, c.v, 1e-12);
    }
}

TEST(CabinetFitPaint, RecolourTakesOnlyThePaint)
{
    const QColor from(160, 60, 90), to(60, 90, 160);
    // Expected values from colorsys: the pixel's hue moved by the colours' difference, its
    // saturation and value scaled by their ratio, then at most 1.
    const struct {
        const char* name;
        QRgb pixel; // not premultiplied
        QColor from, to;
        QRgb result;
    } cases[] = {
        {"the paint itself", qRgb(160, 60, 90), from, to, qRgb(60, 90, 160)},
        {"another paint shade", qRgb(200, 90, 150), from, to, qRgb(90, 150, 200)},
        {"value capped", qRgb(220, 80, 120), from, QColor(250, 94, 141), qRgb(255, 93, 139)},
        {"from grey: saturation kept", qRgb(220, 80, 120), QColor(128, 128, 128), QColor(200, 40, 100),
         qRgb(255, 93, 200)},
        {"red under 0.16", qRgb(40, 10, 30), from, to, qRgb(40, 10, 30)},
        {"red not above 1.18 green", qRgb(117, 100, 200), from, to, qRgb(117, 100, 200)},
        {"blue not above 1.1 green", qRgb(200, 100, 110), from, to, qRgb(200, 100, 110)},
        {"pure red", qRgb(255, 0, 0), from, to, qRgb(255, 0, 0)},
        {"same red, green and blue", qRgb(200, 90, 150), from, QColor(160, 60, 90, 40), qRgb(200, 90, 150)},
        {"no colour to go to", qRgb(200, 90, 150), from, QColor(), qRgb(200, 90, 150)},
        {"no colour to come from", qRgb(200, 90, 150), QColor(), to, qRgb(200, 90, 150)},
        {"half transparent paint", qRgba(160, 60, 90, 128), from, to, qRgba(60, 90, 160, 128)},
        {"transparent", qRgba(160, 60, 90, 0), from, to, qRgba(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage frame(3, 2, QImage::Format_ARGB32);
        frame.fill(c.pixel);
        const QImage out = recolourPaint(frame, c.from, c.to);
        EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
        const QRgb got = out.convertToFormat(QImage::Format_ARGB32).pixel(2, 1);
        EXPECT_EQ(qAlpha(got), qAlpha(c.result));
        if (qAlpha(c.result) > 0) {
            // Premultiplying at half alpha loses a unit at most.
            const int slack = qAlpha(c.result) == 255 ? 0 : 2;
            EXPECT_NEAR(qRed(got), qRed(c.result), slack);
            EXPECT_NEAR(qGreen(got), qGreen(c.result), slack);
            EXPECT_NEAR(qBlue(got), qBlue(c.result), slack);
        }
    }
    EXPECT_TRUE(recolourPaint(QImage(), from, to).isNull());

    // The fit recolours at the fit and on setPaint; an invalid colour is the profile's own.
    FitArgs a;
    a.colour = to;
    CabinetFit fit = fitted(a);
    EXPECT_EQ(fit.paintColour, to);
    EXPECT_EQ(fit.paintedFrame.pixelColor(5, 5), to);
    fit.setPaint(QColor());
    EXPECT_EQ(fit.paintColour, kWood);
    EXPECT_EQ(fit.paintedFrame.pixelColor(5, 5), kWood);
    EXPECT_EQ(fit.paintedFrame.constBits(), fit.profile.frame.constBits())
        << "not recoloured: the frame itself";
    CabinetFit empty;
    empty.setPaint(to);
    EXPECT_EQ(empty.paintColour, to);
    EXPECT_TRUE(empty.paintedFrame.isNull());
}

TEST(CabinetFitPaint, PaintPutsEachPartInItsPlace)
{
    FitArgs a;
    a.colour = QColor(60, 90, 160);
    CabinetFit fit = fitted(a);
    fit.setView(fit.viewSize); // one pixel a view unit
    ASSERT_EQ(fit.viewSize, QSizeF(400, 320 + 10 + 25 + 10)) << "the strip panel at 1.25";
    // The layout at 2 pixels a unit: green top glass, blue lower glass, red deck button, yellow
    // strip button.
    QImage layout(400, 340, QImage::Format_ARGB32_Premultiplied);
    layout.fill(Qt::black);
    {
        QPainter q(&layout);
        q.fillRect(QRectF(0, 0, 400, 160), QColor(0, 200, 0));
        q.fillRect(QRectF(0, 160, 400, 100), QColor(0, 0, 200));
        q.fillRect(QRectF(40, 264, 80, 32), QColor(200, 0, 0));
        q.fillRect(QRectF(200, 304, 60, 32), QColor(220, 220, 0));
    }
    QImage shot(fit.viewSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        fit.paint(p, layout, 2.0);
    }
    // The deck button sits at 1.6 x 1.5 units a layout unit from (40, 280); the strip button at
    // 1.25 from the panel's corner ((400 - 250) / 2, 330).
    const QPointF deck = fit.deckTransform.map(kDeckButton.center());
    const QPointF strip = fit.stripPlace.topLeft() + (kStripButton.center() - kStrip.topLeft()) * 1.25;
    const struct {
        const char* name;
        QPoint at;
        QColor colour;
    } probes[] = {
        {"top glass", {200, 80}, QColor(0, 200, 0)},
        {"lower glass", {200, 210}, QColor(0, 0, 200)},
        {"frame, recoloured", {10, 10}, QColor(60, 90, 160)},
        {"frame between the glasses", {200, 150}, QColor(60, 90, 160)},
        {"deck button", deck.toPoint(), QColor(200, 0, 0)},
        {"strip button", strip.toPoint(), QColor(220, 220, 0)},
        {"strip panel", {90, 340}, QColor(22, 26, 33)},
        {"beside the panel", {20, 340}, QColor(Qt::white)},
    };
    for (const auto& c : probes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shot.pixelColor(c.at), c.colour);
    }
    // The painter is left as it was.
    QPainter p(&shot);
    p.translate(3, 4);
    fit.paint(p, layout, 2.0);
    EXPECT_EQ(p.transform(), QTransform::fromTranslate(3, 4));
    EXPECT_FALSE(p.hasClipping());
}

TEST(CabinetFitPaint, AnOffscreenCabinetSizesItselfByTheFit)
{
    cabinettest::CabinetFolders folders;
    cabinettest::writeProfile(folders.userRoot(), QStringLiteral("oak"),
                              cabinettest::profileJson("oak", "Oak"), cabinettest::standardFrame());
    rigtest::RigGame game;
    const std::string manifest = game.dir.file("look.tzk");
    std::ofstream(manifest) << R"({"format":"tamb-zendry-layout","version":1,"size":[200,150],)"
                            << R"("cabinet":{"profile":"oak","top":[0,0,200,80],"lower":[0,80,200,50]}})";
    Cabinet cab(game.game.c_str(), nullptr, false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cab.loadLayoutFile(manifest));
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("[cabinet] oak: 0 deck buttons, 0 beneath"), std::string::npos) << lines;
    ASSERT_TRUE(cab.cabinetLookActive());
    const double s = cab.cabinetFit.naturalScale();
    EXPECT_NEAR(s, 200.0 / 300, 1e-12);
    EXPECT_EQ(cab.naturalSize(),
              QSize(static_cast<int>(std::lround(400 * s)), static_cast<int>(std::lround(320 * s))));
    EXPECT_EQ(cab.naturalSize(), QSize(267, 213));
}
