/*
 * Paints the shell's dark metal look with QPainter and supplies the fonts and style sheets that go
 * with it. A font request takes its family from a pair chosen once from the installed fonts, and
 * shellFontOf then builds the QFont. Panels and plates are layered in a fixed order: a flat or
 * gradient base, the brushed-metal texture blended over it, then bevels, lines and screws. The
 * texture starts as a computed grey image and becomes a pixmap at its first use. Drawing functions
 * that change the painter's state bracket the change with save and restore, so callers get their
 * painter back as it was.
 */
#include "shell/look.h"

#include "base/diagswitch.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace vorn {

namespace {

// The square cap runs half the pen width past each end of a line. The flag's diagonals rely on
// this to fill its corners before the clip trims them.
QPen squarePen(const QColor& c, double w)
{
    return QPen(QBrush(c), w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The order of the candidates is the priority, whatever the order of the installed list. Returning
// the candidate's spelling lets shellFontOf compare the family name exactly. The result is empty
// when none is installed.
QString firstPresent(const QStringList& installed, std::initializer_list<const char*> candidates)
{
    for (const char* c : candidates) {
        const QString name = QString::fromLatin1(c);
        for (const QString& f : installed)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                return name;
    }
    return {};
}

struct Families {
    QString narrow;
    QString wide;
};

// An empty narrow family marks the pair as not chosen yet; shellFontFamily fills both together.
Families& families()
{
    static Families f;
    return f;
}

// Half away from zero, as the look's sizes are written.
int roundAway(double v)
{
    // Negative values are mirrored before rounding: -2.5 becomes -floor(3.0) = -3, where floor(v +
    // 0.5) alone would give -2.
    return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

QPainterPath shearedText(const QFont& font, const QString& text)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    // Qt's y axis points down, so parts above the baseline have a negative y and the shear of -0.2
    // moves them right: a point 10 above the baseline shifts by 2. The result leans forward like
    // an italic and, being a path, can be stroked and filled with a gradient.
    return QTransform().shear(-0.2, 0).map(path);
}

} // namespace

// The two families are chosen independently. With only Arial Narrow installed, narrow takes it and
// wide takes the fallback; with only Bahnschrift, both take Bahnschrift and the stretch in
// shellFontOf sets them apart.
ShellFamilies chooseShellFamilies(const QStringList& installed, const QString& fallback)
{
    ShellFamilies out;
    out.narrow = firstPresent(installed,
                              {"Bahnschrift SemiCondensed", "Bahnschrift", "DIN Condensed", "Arial Narrow"});
    out.wide = firstPresent(installed, {"Bahnschrift", "DIN Alternate"});
    if (out.narrow.isEmpty())
        out.narrow = fallback;
    if (out.wide.isEmpty())
        out.wide = fallback;
    return out;
}

// The first call must come after the QApplication is made, because it asks for the installed fonts
// and the application's own font. A later change of the application font does not reach the stored
// pair.
QString shellFontFamily(bool narrow)
{
    Families& f = families();
    if (f.narrow.isEmpty()) {
        const ShellFamilies chosen =
            chooseShellFamilies(QFontDatabase::families(), QApplication::font().family());
        f.narrow = chosen.narrow;
        f.wide = chosen.wide;
        if (environmentSet("VORN_SHELL_DEBUG"))
            std::fprintf(stderr, "[vorn] fonts: narrow '%s' wide '%s'\n", f.narrow.toLocal8Bit().constData(),
                         f.wide.toLocal8Bit().constData());
    }
    return narrow ? f.narrow : f.wide;
}

QFont shellFont(double pixelSize, int weight, bool narrow, double letterSpacing)
{
    return shellFontOf(shellFontFamily(narrow), pixelSize, weight, narrow, letterSpacing);
}

QFont shellFontOf(const QString& family, double pixelSize, int weight, bool narrow, double letterSpacing)
{
    QFont font(family, -1, -1, false);
    // Qt rejects a pixel size of zero or less, so tiny sizes are held at 1.
    font.setPixelSize(std::max(1, roundAway(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Plain Bahnschrift serves both widths and is narrowed here to Qt's semi-condensed factor of
    // 87 percent. The other narrow candidates are narrow families already and must not be squeezed
    // again.
    if (narrow && family == QLatin1String("Bahnschrift"))
        font.setStretch(87);
    // letterSpacing is a difference in percent from normal: 5 sets 105 percent, -4 sets 96.
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::PercentageSpacing, 100 + letterSpacing);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

const QImage& brushedMetalImage()
{
    static QImage image;
    static std::once_flag once;
    // The guard makes the first caller build the image while others wait, so a half-filled image
    // is not handed out. The fixed seed gives the same texture in every run.
    std::call_once(once, [] {
        QImage img(256, 256, QImage::Format_RGB32);
        uint32_t b = 24301;
        // A linear congruential generator that relies on unsigned 32-bit wraparound. The lowest
        // eight bits are dropped because they repeat with short periods; the next sixteen become a
        // value from 0 to 1 inclusive. The order of the draws determines the picture, so an added
        // or moved call changes every pixel after it.
        auto step = [&b] {
            b = b * 1664525u + 1013904223u;
            return static_cast<double>((b >> 8) & 0xFFFF) / 65535.0;
        };
        double rowLevel = 0;
        for (int y = 0; y < 256; ++y) {
            // Each row keeps 55 percent of the previous row's level, which makes soft horizontal
            // bands. The level stays within 0.45 / (1 - 0.55) = 1, so base stays within 128 plus
            // or minus 9.
            rowLevel = (step() - 0.5) * 0.9 + rowLevel * 0.55;
            const double base = rowLevel * 9 + 128;
            double streak = 0;
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < 256; ++x) {
                // Keeping 93 percent from pixel to pixel smears the noise along the row, which
                // gives the brushed grain. It restarts at zero on each row, so the streaks do not
                // run on into the next one.
                streak = (step() - 0.5) * 0.8 + streak * 0.93;
                // The streak is bounded by 0.4 / 0.07, about 5.7, so it adds at most 46, the fine
                // grain 3.5 and the row 9. Values therefore stay roughly between 70 and 186, and
                // the clamp only matters if these factors are raised.
                const int v = std::clamp(roundAway((step() - 0.5) * 7 + streak * 8 + base), 0, 255);
                line[x] = qRgb(v, v, v);
            }
        }
        image = img;
    });
    return image;
}

const QPixmap& brushedMetalTexture()
{
    // A pixmap needs the GUI thread; the guard only keeps the conversion to once. It is never
    // released: a pixmap must not outlive the application object, and this one lives as long as
    // the process.
    static QPixmap* pixmap = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { pixmap = new QPixmap(QPixmap::fromImage(brushedMetalImage())); });
    return *pixmap;
}

// Overlay blending lightens where the texture is above mid grey and darkens where it is below,
// which is why the texture is centred on 128: the base colour keeps its overall tone. The brush
// tiles from the painter's origin and not from the corner of r, so the grain runs on between
// neighbouring areas.
void drawTextureOverlay(QPainter& p, const QRectF& r, double opacity)
{
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.setOpacity(opacity);
    p.fillRect(r, QBrush(brushedMetalTexture()));
    p.restore();
}

// All four bands lie inside r. The dark ones are painted last and so own the top right and bottom
// left corners.
void drawBevel(QPainter& p, const QRectF& r, const QColor& light, const QColor& dark, double w)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), w), light);
    p.fillRect(QRectF(r.left(), r.top(), w, r.height()), light);
    p.fillRect(QRectF(r.left(), r.bottom() - w, r.width(), w), dark);
    p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), dark);
    p.restore();
}

void drawScrew(QPainter& p, QPointF c, double r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The highlight sits up and to the left, matching the light top and left edges of the bevels.
    // The far rim is about 0.495 r + r from that centre, so a gradient radius of 1.5 r just
    // reaches its darkest colour there.
    QRadialGradient g(c - QPointF(0.35 * r, 0.35 * r), 1.5 * r);
    g.setColorAt(0, QColor(180, 182, 185));
    g.setColorAt(0.55, QColor(94, 97, 102));
    g.setColorAt(1, QColor(28, 29, 32));
    p.setPen(squarePen(QColor(0, 0, 0, 200), 0.8));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    // The slot is at least one unit wide, so screws with a radius below about 3.1 still show it.
    // At the panel's 4.6 it is 1.47.
    p.setPen(QPen(QBrush(QColor(20, 21, 23)), std::max(0.32 * r, 1.0), Qt::SolidLine, Qt::RoundCap,
                  Qt::BevelJoin));
    p.drawLine(c + QPointF(-0.55 * r, -0.2 * r), c + QPointF(0.55 * r, 0.2 * r));
    p.drawLine(c + QPointF(-0.2 * r, 0.55 * r), c + QPointF(0.2 * r, -0.55 * r));
    p.restore();
}

void drawMetalPanel(QPainter& p, const QRect& ri, bool withScrews)
{
    // QRectF's right edge is left plus width, while QRect::right() is one less. For a panel 100
    // wide at 0 the screws therefore sit at 10 and 90, evenly placed.
    const QRectF r(ri);
    const QRectF inner = r.adjusted(1, 1, -1, -1);
    p.fillRect(r, edgeBlack);
    p.fillRect(inner, panelFace);
    drawTextureOverlay(p, inner, 0.7);
    drawBevel(p, inner, bevelLight, QColor(11, 12, 14), 1.2);
    p.save();
    p.setPen(squarePen(QColor(0, 0, 0, 120), 1));
    p.setBrush(Qt::NoBrush);
    // The half unit puts the one-wide pen on pixel centres at normal scale, so the groove stays
    // sharp.
    p.drawRect(r.adjusted(3.5, 3.5, -3.5, -3.5));
    p.restore();
    if (withScrews) {
        drawScrew(p, QPointF(r.left() + 10, r.top() + 10), 4.6);
        drawScrew(p, QPointF(r.right() - 10, r.top() + 10), 4.6);
        drawScrew(p, QPointF(r.left() + 10, r.bottom() - 10), 4.6);
        drawScrew(p, QPointF(r.right() - 10, r.bottom() - 10), 4.6);
    }
}

void drawSteelPlate(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(217, 218, 220));
    g.setColorAt(0.5, QColor(169, 171, 175));
    g.setColorAt(1, QColor(134, 136, 140));
    p.fillRect(r, g);
    drawTextureOverlay(p, r, 0.7);
    p.save();
    p.setPen(squarePen(QColor(42, 43, 46), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
    // Inset by one so that the bevel lies inside the dark outline and does not cover it.
    drawBevel(p, r.adjusted(1, 1, -1, -1), QColor(255, 255, 255, 150), QColor(74, 76, 80, 200), 1);
}

void drawWell(QPainter& p, const QRectF& r, double k)
{
    // Its edge pen would leave a speck where there is no well.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(squarePen(QColor(58, 62, 68), 1));
    p.setBrush(QColor(6, 6, 7));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), k, k);
    // The shadow under the top edge is 8 high, but at most half the well: a well 10 high gets 5.
    // Beyond its end the gradient stays transparent, so the fill below can cover the whole well.
    QLinearGradient g(r.topLeft(), QPointF(r.left(), r.top() + std::min(8.0, r.height() / 2)));
    g.setColorAt(0, QColor(0, 0, 0, 200));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), k, k);
    p.restore();
}

void drawEtchedText(QPainter& p, const QRectF& r, int alignment, const QString& text, const QColor& colour)
{
    p.save();
    p.setPen(QColor(255, 255, 255, 140));
    // The light copy lies one unit lower and must come first; drawn second, it would cover the
    // coloured text.
    p.drawText(r.translated(0, 1), alignment, text);
    p.setPen(colour);
    p.drawText(r, alignment, text);
    p.restore();
}

void drawFitted(QPainter& p, const QRectF& r, const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    // The size is taken in logical units, so a 200 pixel picture with a device pixel ratio of 2
    // counts as 100. The source rectangle in the draw call stays in real pixels.
    const QSizeF logical = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    if (logical.isEmpty())
        return;
    // The smaller ratio keeps the proportions and fits both sides: 100 x 50 into 50 x 50 gives
    // 0.5, drawn 50 x 25 and centred. Small pictures are enlarged too.
    const double s = std::min(r.width() / logical.width(), r.height() / logical.height());
    QRectF target(0, 0, logical.width() * s, logical.height() * s);
    target.moveCenter(r.center());
    p.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

double drawWordmark(QPainter& p, QPointF origin, double h, const QString& secondWord)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont first = shellFont(h * 1.36, 700, false, 0);
    first.setLetterSpacing(QFont::PercentageSpacing, 96);
    QPainterPath path = shearedText(first, QStringLiteral("VORN"));
    QRectF box = path.boundingRect();
    // A text path does not start at zero, so its own box is subtracted: the letters begin exactly
    // at origin.x and are centred in the band of height h below origin.y.
    path.translate(origin.x() - box.left(), origin.y() + h / 2 - box.center().y());
    box = path.boundingRect();

    p.setPen(QPen(QBrush(QColor(20, 4, 2)), 0.13 * h, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The outline is stroked before the fill, which then covers its inner half and leaves 0.065 h
    // showing around the letters.
    p.drawPath(path);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(255, 233, 138));
    fill.setColorAt(0.28, QColor(255, 163, 42));
    fill.setColorAt(0.62, QColor(242, 60, 20));
    fill.setColorAt(1, QColor(156, 14, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.setPen(squarePen(QColor(255, 236, 190, 150), std::max(0.025 * h, 1.0)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path.translated(0, -0.02 * h));
    double right = box.right();

    if (!secondWord.isEmpty()) {
        QFont second = shellFont(h * 0.78, 700, false, 0);
        second.setLetterSpacing(QFont::PercentageSpacing, 98);
        QPainterPath word = shearedText(second, secondWord);
        const QRectF wb = word.boundingRect();
        // The second word starts 0.32 h after the first, and its lowest point ends 0.06 h above
        // the first word's bottom. The position is taken from the boxes, so a descender lifts the
        // whole word.
        word.translate(box.right() + 0.32 * h - wb.left(), box.bottom() - 0.06 * h - wb.bottom());
        const QRectF sb = word.boundingRect();
        p.setPen(QPen(QBrush(QColor(12, 12, 13)), 0.1 * h, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(word);
        QLinearGradient chrome(sb.topLeft(), sb.bottomLeft());
        chrome.setColorAt(0, QColor(246, 246, 246));
        chrome.setColorAt(0.45, QColor(184, 186, 190));
        chrome.setColorAt(0.55, QColor(138, 141, 146));
        chrome.setColorAt(1, QColor(210, 212, 215));
        p.setPen(Qt::NoPen);
        p.setBrush(chrome);
        p.drawPath(word);
        right = sb.right();
    }
    p.restore();
    return right;
}

void drawUnionFlag(QPainter& p, const QRectF& r)
{
    const double h = r.height();
    const QColor red(200, 16, 46);
    const QPointF c = r.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The clip cuts off the diagonals where their width and square caps pass the edge of the flag.
    p.setClipRect(r);
    p.fillRect(r, QColor(1, 33, 105));
    p.setPen(squarePen(Qt::white, 0.2 * h));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.setPen(squarePen(red, 0.07 * h));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    // The upright cross goes over the diagonals, white before red. The white is 0.34 h wide and
    // the red 0.2 h, which leaves a white border of 0.07 h on each side.
    p.fillRect(QRectF(c.x() - 0.17 * h, r.top(), 0.34 * h, h), Qt::white);
    p.fillRect(QRectF(r.left(), c.y() - 0.17 * h, r.width(), 0.34 * h), Qt::white);
    p.fillRect(QRectF(c.x() - 0.1 * h, r.top(), 0.2 * h, h), red);
    p.fillRect(QRectF(r.left(), c.y() - 0.1 * h, r.width(), 0.2 * h), red);
    p.restore();
    // The frame is drawn after the clip is gone, since its pen straddles the edge of r and would
    // lose its outer half.
    p.save();
    p.setPen(squarePen(QColor(0, 0, 0, 160), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.restore();
}

// A macro, so that the scroll bar rules join the neighbouring literals at compile time and the
// styles stay plain constants. The vertical margin of 14px makes room for the two 14px buttons,
// and a height of 0 hides the horizontal bar.
#define ZENDRY_SHELL_SCROLLBAR                                                                               \
    "QScrollBar:vertical { background: #0E0F11; width: 14px; margin: 14px 0 14px 0; border-left: 1px solid " \
    "#050607; "                                                                                              \
    "}QScrollBar::handle:vertical { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #4A4E55, "       \
    "stop:1 "                                                                                                \
    "#2E3136); min-height: 30px; border-radius: 3px; margin: 1px 2px; }QScrollBar::add-line:vertical, "      \
    "QScrollBar::sub-line:vertical { background: #1C1E22; height: 14px; subcontrol-origin: margin; "         \
    "}QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; "                     \
    "}QScrollBar:horizontal { "                                                                              \
    "height: 0; }"

// Constants at namespace scope are local to their source file by default; the extern declarations
// in look.h are what make these styles visible to others.
const char* const pictureGridStyle =
    "QListWidget { background: #141619; border: 1px solid #050607; outline: 0; }" ZENDRY_SHELL_SCROLLBAR;
const char* const gameTreeStyle = "QTreeWidget { background: #141619; border: 1px solid #050607; outline: 0; "
                                  "color: #E8E8E6; }QHeaderView::section "
                                  "{ background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #2A2D32, stop:1 "
                                  "#1A1C20); color: #D6D7D9;  border: 0; "
                                  "border-right: 1px solid #0A0B0C; border-bottom: 1px solid #050607; "
                                  "padding: 6px 8px; }" ZENDRY_SHELL_SCROLLBAR;
const char* const searchFieldStyle =
    "QLineEdit { background: #08090A; border: 1px solid #3A3E44; border-radius: 15px; color: #E8E8E6; "
    "padding: 0 12px "
    "0 6px;  selection-background-color: #C41A1A; }QLineEdit:focus { border-color: #8C6A40; }";
const char* const menuStyle = "QMenuBar { background: transparent; color: #C9CBCF; spacing: 2px; "
                              "}QMenuBar::item { background: transparent; "
                              "padding: 4px 10px; }QMenuBar::item:selected { background: #2C2F34; color: "
                              "#FFFFFF; }QMenuBar::item:pressed { "
                              "background: #B4161A; color: #FFFFFF; }QMenu { background: #1B1D21; color: "
                              "#E2E3E5; border: 1px solid #45494F; "
                              "padding: 4px 0; }QMenu::item { padding: 5px 26px 5px 22px; "
                              "}QMenu::item:selected { background: #B4161A; color: "
                              "#FFFFFF; }QMenu::item:disabled { color: #6B6E73; }QMenu::separator { height: "
                              "1px; background: #33363B; margin: "
                              "4px 8px; }";

#undef ZENDRY_SHELL_SCROLLBAR

} // namespace vorn
