/*
 * Draws a strip of tabs with sloped edges into a pixel image and handles their layout, scrolling
 * and selection. rebuildEdgeParts prepares four small edge pictures when style, font or tab
 * colours change; render() lays out the tabs, pastes the edges and fills the bodies between them,
 * and paintEvent shows the result. layoutTabs writes tabPositions, which render and tabAt both
 * read, so a hit test reflects the latest layout. A resize sets pendingFix, and the next paint
 * brings the selected tab into view. A selection asks tabChanging, which can veto it, before
 * currentChanged and clicked go out.
 */
#include "forms/tabset.h"

#include "forms/text/node.h"
#include "render/gdicanvas.h"
#include "render/syscolours.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dfm {

namespace {

struct VclName {
    std::string_view name;
    // Either a 0x00BBGGRR colour or, with 0xFF on top, a system colour index. clNone and clDefault
    // fit neither form.
    std::uint32_t value;
};

constexpr std::uint32_t sys(int index)
{
    return 0xFF000000u | static_cast<std::uint32_t>(index);
}

constexpr VclName kVclNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", sys(0)},
    {"clBackground", sys(1)},
    {"clActiveCaption", sys(2)},
    {"clInactiveCaption", sys(3)},
    {"clMenu", sys(4)},
    {"clWindow", sys(5)},
    {"clWindowFrame", sys(6)},
    {"clMenuText", sys(7)},
    {"clWindowText", sys(8)},
    {"clCaptionText", sys(9)},
    {"clActiveBorder", sys(10)},
    {"clInactiveBorder", sys(11)},
    {"clAppWorkSpace", sys(12)},
    {"clHighlight", sys(13)},
    {"clHighlightText", sys(14)},
    {"clBtnFace", sys(15)},
    {"clBtnShadow", sys(16)},
    {"clGrayText", sys(17)},
    {"clBtnText", sys(18)},
    {"clInactiveCaptionText", sys(19)},
    {"clBtnHighlight", sys(20)},
    {"cl3DDkShadow", sys(21)},
    {"cl3DLight", sys(22)},
    {"clInfoText", sys(23)},
    {"clInfoBk", sys(24)},
    {"clHotLight", sys(26)},
    {"clGradientActiveCaption", sys(27)},
    {"clGradientInactiveCaption", sys(28)},
    {"clMenuHighlight", sys(29)},
    {"clMenuBar", sys(30)},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};
// Stops the build when a row is added or lost without the count being changed to match.
static_assert(std::size(kVclNames) == 52);

constexpr std::int32_t kOlive = 0x008080;      // the key colour of the edge parts
constexpr std::uint32_t kOliveArgb = 0x808000; // the same, as the 24 bits of an ARGB pixel
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kWindowFrame = static_cast<std::int32_t>(0xFF000006u);
constexpr std::int32_t kBtnShadow = static_cast<std::int32_t>(0xFF000010u);
constexpr std::int32_t kBtnHighlight = static_cast<std::int32_t>(0xFF000014u);

// Margins come from form texts; keeping positions within this range keeps their sums in an int.
int clampPos(long long v)
{
    return static_cast<int>(std::clamp(v, -(1LL << 20), 1LL << 20));
}

void line(GdiCanvas& c, std::int32_t colour, std::initializer_list<CanvasPoint> points)
{
    c.setPenColor(colour);
    // The first point is read without a test, so the list must not be empty.
    auto it = points.begin();
    c.moveTo(it->x, it->y);
    for (++it; it != points.end(); ++it)
        c.lineTo(it->x, it->y);
}

void fillPolygon(GdiCanvas& c, std::int32_t colour, std::initializer_list<CanvasPoint> points)
{
    // Pen and brush share the colour, which makes the outline part of the filled shape.
    c.setPenColor(colour);
    c.setBrush(colour, false);
    c.polygon(points.begin(), static_cast<int>(points.size()));
}

} // namespace

// Names are tried before numbers and must match in case; text that is neither gives def.
// "clBtnFace" gives 0xFF00000F, a negative number as an int32.
std::int32_t parseVclColour(std::string_view text, std::int32_t def)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    for (const VclName& n : kVclNames)
        if (n.name == text)
            return static_cast<std::int32_t>(n.value);
    bool ok = false;
    const int v = parseInt(text, def, &ok);
    return ok ? v : def;
}

FontRecord tabSetFontFromForm(const std::string& face, int height, int charset, std::int32_t colour,
                              int style)
{
    FontRecord f;
    f.set = true;
    f.face = face;
    // Turns a pixel height at 96 dots per inch into points with the sign reversed: -11 gives 8.25
    // and so 8, while -10 gives 7.5, which std::round also takes to 8.
    f.size = static_cast<std::int32_t>(std::round(-(static_cast<double>(height) * 72.0 / 96.0)));
    f.charset = static_cast<std::uint8_t>(charset);
    f.colour = colour;
    f.style = static_cast<std::uint8_t>(style);
    return f;
}

VclTabSet::VclTabSet(QWidget* parent) : QWidget(parent)
{
    // The font must be filled in before rebuildEdgeParts, which measures it to find edgeHeight.
    tabFont.face = "Tahoma";
    tabFont.size = 8;
    tabFont.charset = 1;
    tabFont.colour = kVclWindowText;
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(185, 21);
    rebuildEdgeParts();
}

void VclTabSet::setAutoScroll(bool on)
{
    if (on == autoScroll)
        return;
    autoScroll = on;
    // The next layoutForPaint decides afresh whether the scroller is needed.
    scrollerShown = false;
    update();
}

void VclTabSet::setBackgroundColor(std::int32_t colour)
{
    if (colour == backgroundColor)
        return;
    backgroundColor = colour;
    update();
}

void VclTabSet::setDitherBackground(bool on)
{
    if (on == ditherBackground)
        return;
    ditherBackground = on;
    update();
}

void VclTabSet::setEndMargin(int margin)
{
    if (margin == endMargin)
        return;
    endMargin = margin;
    update();
}

void VclTabSet::setStartMargin(int margin)
{
    if (margin == startMargin)
        return;
    startMargin = margin;
    update();
}

void VclTabSet::setShrinkToFit(bool on)
{
    if (on == shrinkToFit)
        return;
    shrinkToFit = on;
    update();
}

void VclTabSet::setTabHeight(int height)
{
    if (height == tabHeight)
        return;
    // Only the OwnerDraw style takes edgeHeight from tabHeight; the others measure the font.
    tabHeight = height;
    rebuildEdgeParts();
    update();
}

void VclTabSet::setSelectedColor(std::int32_t colour)
{
    if (colour == selectedColor)
        return;
    selectedColor = colour;
    rebuildEdgeParts();
    update();
}

void VclTabSet::setUnselectedColor(std::int32_t colour)
{
    if (colour == unselectedColor)
        return;
    unselectedColor = colour;
    rebuildEdgeParts();
    update();
}

void VclTabSet::setSoftTop(bool on)
{
    if (on == softTop)
        return;
    softTop = on;
    rebuildEdgeParts();
    update();
}

void VclTabSet::setTabPosition(int position)
{
    if (position == tabPosition)
        return;
    tabPosition = position;
    rebuildEdgeParts();
    update();
}

void VclTabSet::setStyle(int s)
{
    if (s == style)
        return;
    style = s;
    // Soft tabs imply a soft top; a later change to another style leaves softTop set.
    if (s == SoftTabs)
        softTop = true;
    rebuildEdgeParts();
    update();
}

void VclTabSet::setTabFont(const FontRecord& font)
{
    tabFont = font;
    tabFont.set = true;
    rebuildEdgeParts();
    update();
}

int VclTabSet::addTab(const QString& text)
{
    tabs << text;
    update();
    return static_cast<int>(tabs.size()) - 1;
}

void VclTabSet::setTabs(const QStringList& texts)
{
    tabs = texts;
    // The old selection is dropped first, so a veto of tab 0 leaves nothing selected instead of an
    // index into the former list. An empty list sends no signals.
    tabIndex = -1;
    if (!tabs.isEmpty()) {
        bool allow = true;
        Q_EMIT tabChanging(0, &allow);
        if (allow) {
            tabIndex = 0;
            if (isCreated())
                makeSelectedVisible();
            Q_EMIT currentChanged(0);
            Q_EMIT clicked();
        }
    }
    update();
}

void VclTabSet::setTabIndex(int index)
{
    // -1 is accepted and means no selection. Choosing the current tab again sends no signals.
    if (index == tabIndex || index < -1 || index >= tabs.size())
        return;
    // Receivers answer through a pointer to this local, so they must run during the emit; a queued
    // slot would come after the variable is gone.
    bool allow = true;
    Q_EMIT tabChanging(index, &allow);
    if (!allow)
        return;
    tabIndex = index;
    if (isCreated())
        makeSelectedVisible();
    Q_EMIT currentChanged(index);
    Q_EMIT clicked();
    update();
}

bool VclTabSet::isCreated() const
{
    return testAttribute(Qt::WA_WState_Created);
}

bool VclTabSet::drawsNoTabs() const
{
    return style == ModernTabs || style == ModernPopout || tabPosition == Left || tabPosition == Right;
}

QSize VclTabSet::textSize(const QString& text) const
{
    GdiCanvas c;
    c.setFont(tabFont);
    const QFontMetrics m(*c.font());
    return {m.horizontalAdvance(text), m.height()};
}

void VclTabSet::rebuildEdgeParts()
{
    // Set even when no tabs are drawn, because tabAt uses it as the depth of the strip.
    edgeHeight = style == OwnerDraw ? tabHeight : textSize(QStringLiteral("T")).height() + 4;
    // Cleared ahead of the early returns, so pictures made for earlier settings cannot be pasted.
    for (Img32& part : edgeParts)
        part = Img32();
    edgePartsValid = false;
    if (drawsNoTabs())
        return;
    const int E = edgeWidth, H = edgeHeight;
    if (E <= 0 || H <= 0)
        return;
    const bool bottom = tabPosition != Top;
    // N is the row at the base line, N1 the one next to it and F the outer row, so one set of
    // points serves both directions. With H 17, tabs below the line have 0, 1 and 16, tabs above
    // it 16, 15 and 0.
    const int N = bottom ? 0 : H - 1, N1 = bottom ? 1 : H - 2, F = bottom ? H - 1 : 0;
    const bool soft = style == SoftTabs;
    const std::int32_t outline = soft ? kBtnShadow : kWindowFrame;
    for (int part = 0; part < 4; ++part) {
        GdiCanvas c;
        if (!c.create(E, H))
            return;
        // pasteEdge skips whatever keeps this colour, which makes the area outside the slope
        // transparent.
        c.setBrush(kOlive, false);
        c.fillRect(0, 0, E, H);
        // Parts 0 and 1 are the left edges of a selected and an unselected tab, parts 2 and 3 the
        // right edges. The outline is drawn after the fill, which would otherwise cover it.
        switch (part) {
        case 0:
            fillPolygon(c, selectedColor, {{3, N}, {E - 1, F}, {E, F}, {E, N}});
            if (!soft) {
                line(c, kBtnShadow, {{0, N}, {4, N}});
                line(c, kBtnHighlight, {{4, N1}, {E, bottom ? H : 1}});
            }
            if (softTop)
                line(c, outline, {{3, N1}, {E - 1, F}, {E, F}});
            else
                line(c, outline, {{0, N1}, {3, N1}, {E - 1, F}, {E, F}});
            break;
        case 1:
            line(c, kBtnShadow, {{0, N}, {E + 1, N}});
            fillPolygon(c, unselectedColor, {{3, N1}, {E - 1, F}, {E, F}, {E, N1}});
            if (softTop) {
                line(c, backgroundColor, {{4, N1}, {E + 1, N1}});
                line(c, outline, {{3, N1}, {E - 1, F}, {E, F}});
            } else {
                line(c, outline, {{0, N1}, {E + 1, N1}, {3, N1}, {E - 1, F}, {E, F}});
            }
            break;
        case 2:
            fillPolygon(c, selectedColor, {{E - 3, N1}, {2, F}, {0, F}, {0, N}, {E + 1, N}});
            if (soft)
                line(c, kBtnShadow, {{E + 1, N}, {E - 2, N}});
            else
                line(c, kBtnShadow, {{E + 1, N}, {E - 3, N}, {E - 3, N1}, {1, F}, {-1, F}});
            if (softTop)
                line(c, outline, {{E - 2, N1}, {2, F}, {-1, F}});
            else
                line(c, outline, {{E, N1}, {E - 2, N1}, {2, F}, {-1, F}});
            break;
        default:
            line(c, kBtnShadow, {{-1, N}, {E + 1, N}});
            fillPolygon(c, unselectedColor, {{E - 3, N1}, {1, F}, {0, F}, {0, N1}});
            line(c, kBtnShadow, {{-1, N}, {E + 1, N}});
            if (softTop) {
                line(c, backgroundColor, {{0, N1}, {E - 1, N1}});
                line(c, outline, {{E - 2, N1}, {2, F}, {-1, F}});
            } else {
                line(c, outline, {{0, N1}, {E + 1, N1}, {E - 2, N1}, {2, F}, {-1, F}});
            }
            break;
        }
        c.readPixels(edgeParts[static_cast<std::size_t>(part)]);
    }
    edgePartsValid = true;
}

void VclTabSet::pasteEdge(Img32& target, Edge kind, int x, int y) const
{
    if (!edgePartsValid)
        return;
    // Rows are looked up by the Edge value, so their order must match that enum; -1 ends a row.
    // The second part goes over the first: in {3, 0} the selected tab's left edge covers its
    // neighbour's right edge, and in {1, 2} its right edge covers the next tab's left one.
    static constexpr int kParts[7][2] = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {3, 0}, {1, 2}, {1, 3}};
    for (int part : kParts[kind]) {
        if (part < 0)
            break;
        const Img32& src = edgeParts[static_cast<std::size_t>(part)];
        for (int sy = 0; sy < src.height; ++sy) {
            for (int sx = 0; sx < src.width; ++sx) {
                const std::uint32_t p = src.pixel(sx, sy);
                // The key is compared without alpha. Pixels outside the target are dropped, since
                // an edge can stick out at the ends of the strip.
                if ((p & 0xFFFFFF) == kOliveArgb || !target.contains(x + sx, y + sy))
                    continue;
                target.pixel(x + sx, y + sy) = p;
            }
        }
    }
}

// Places tabs from `first` on, each taking its width plus edgeWidth, and returns how many got a
// position. With edgeWidth 19, widths of 60, start 19 and limit 200 the tabs end at 98, 177 and
// 256: fullOnly places two, otherwise three are placed with the last one cut off. If tabs are left
// over and shrinkToFit is set, a second layout follows under a common width cap. Each call
// replaces the positions of the one before.
int VclTabSet::layoutTabs(int start, int limit, int first, bool fullOnly)
{
    tabPositions.clear();
    shrinkList.clear();
    const int count = static_cast<int>(tabs.size());
    const int firstStart = start;
    int laid = 0;
    int t = std::max(first, 0);
    while (start < limit && t < count) {
        const int w = textSize(tabs[t]).width();
        const TabPos e{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(w)};
        start += w + edgeWidth;
        if (start <= limit || !fullOnly) {
            tabPositions.push_back(e);
            ++laid;
        }
        shrinkList.push_back(e);
        ++t;
        if (start >= limit)
            break;
    }
    // Tabs are left over when not all of them were laid out. The one that overflowed is already
    // in the work list; the list goes on with every tab after it.
    const int next = std::max(first, 0) + laid;
    if (!shrinkToFit || next >= count)
        return laid;
    for (int k = t; k < count; ++k) {
        const int w = textSize(tabs[k]).width();
        shrinkList.push_back({static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(w)});
        start += w + edgeWidth;
    }
    std::stable_sort(shrinkList.begin(), shrinkList.end(),
                     [](const TabPos& a, const TabPos& b) { return a.width > b.width; });
    std::vector<int> widths;
    for (const TabPos& e : shrinkList)
        widths.push_back(e.width);
    // The widest tabs are lowered first, down to the next width, until the overflow is gone. For
    // widths 100, 60 and 40 with 50 too many, the first gives 40, then the two of 60 give 5 each,
    // which leaves 55, 55 and 40. A step is at least 1, so the loop ends, and the first entry is
    // cut in each pass, so it holds the cap.
    int overflow = start - limit;
    while (overflow > 0) {
        const int w0 = widths[0];
        std::size_t k = 1;
        while (k < widths.size() && widths[k] == w0)
            ++k;
        const int d = k == widths.size() ? overflow : std::min(overflow, w0 - widths[k]);
        const int step = std::max(1, d / static_cast<int>(k));
        for (std::size_t j = 0; j < k && overflow > 0; ++j) {
            widths[j] -= step;
            overflow -= step;
        }
    }
    for (std::size_t j = 0; j < widths.size(); ++j)
        shrinkList[j].width = static_cast<std::uint16_t>(std::max(widths[j], 0));
    // A negative cap would wrap in the 16-bit positions; no tab gets narrower than nothing.
    const int cap = std::max(widths[0], 0);
    // The tabs are laid out again in their own order; those already narrower than the cap keep
    // their width. One that still does not fit ends the row.
    tabPositions.clear();
    laid = 0;
    start = firstStart;
    for (int k = std::max(first, 0); k < count && start < limit; ++k) {
        const int w = std::min(cap, textSize(tabs[k]).width());
        if (start + w + edgeWidth > limit)
            break;
        tabPositions.push_back({static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(w)});
        start += w + edgeWidth;
        ++laid;
    }
    return laid;
}

int VclTabSet::stripStart() const
{
    // The first body starts one edge in, which leaves room for the slope in front of it.
    return clampPos(static_cast<long long>(startMargin) + edgeWidth);
}

int VclTabSet::stripLimit() const
{
    return clampPos(static_cast<long long>(alongExtent()) - endMargin);
}

void VclTabSet::layoutForPaint()
{
    if (!isCreated())
        return;
    const int count = static_cast<int>(tabs.size());
    const int start = stripStart();
    int limit = stripLimit();
    // The first try leaves out the scroller. If tabs are left over, the limit shrinks to make room
    // for it and a cut-off last tab is allowed, while scrollerMax keeps to the number of complete
    // tabs from the first try.
    const int full = layoutTabs(start, limit, firstIndex, true);
    visibleTabs = full;
    if (autoScroll && visibleTabs < count) {
        limit -= scrollerSpace() + 4;
        visibleTabs = layoutTabs(start, limit, firstIndex, false);
        scrollerShown = true;
        scrollerMin = 0;
        scrollerMax = count - full;
        firstIndex = std::clamp(firstIndex, scrollerMin, std::max(scrollerMax, scrollerMin));
    } else if (autoScroll || visibleTabs >= count) {
        scrollerShown = false;
    }
    // makeSelectedVisible lays out with the full limit and may move firstIndex, so the layout has
    // to be repeated with the limit and mode chosen above.
    if (pendingFix) {
        pendingFix = false;
        makeSelectedVisible();
        visibleTabs = layoutTabs(start, limit, firstIndex, !scrollerShown);
    }
}

void VclTabSet::makeSelectedVisible()
{
    const int count = static_cast<int>(tabs.size());
    if (shrinkToFit || count == 0)
        return;
    visibleTabs = layoutTabs(stripStart(), stripLimit(), firstIndex, true);
    if (visibleTabs < count) {
        const int last = firstIndex + visibleTabs - 1;
        if (last > 0 && tabIndex >= last) {
            int extent = stripLimit();
            if (autoScroll && visibleTabs < count - 1)
                extent -= scrollerSpace();
            // Walks back from the selected tab to the earliest first tab that still leaves it
            // room. With edgeWidth 19, widths of 60, no margin and an extent of 170, two tabs take
            // 158 and pass here; counted from stripStart they take 177, so the check below moves
            // on by one and the selected tab comes first.
            int used = clampPos(startMargin);
            int earliest = tabIndex;
            for (int t = tabIndex; t >= 0; --t) {
                used += textSize(tabs[t]).width() + edgeWidth;
                if (used > extent)
                    break;
                earliest = t;
            }
            firstIndex = earliest;
            // The strip starts one edge further in than the walk above counted.
            if (earliest < tabIndex) {
                int span = stripStart();
                for (int t = earliest; t <= tabIndex; ++t)
                    span += textSize(tabs[t]).width() + edgeWidth;
                if (span > extent)
                    ++firstIndex;
            }
        }
    }
    // A selected tab before the view pulls the view back to itself; -1 leaves it alone.
    if (tabIndex >= 0 && tabIndex < firstIndex)
        firstIndex = tabIndex;
}

void VclTabSet::resizeEvent(QResizeEvent*)
{
    const int count = static_cast<int>(tabs.size());
    // Counts how many tabs from the end fit the new length. If that is more than were shown, the
    // view moves back to fill the space: with 10 tabs, 3 shown and room for 4, firstIndex becomes
    // 6. If all of them fit it becomes 0.
    if (!shrinkToFit && count >= 2) {
        const int extent = stripLimit();
        int pos = stripStart();
        int n = 0;
        for (int t = count - 1; t >= 0; --t) {
            pos += textSize(tabs[t]).width() + edgeWidth;
            if (pos > extent)
                break;
            ++n;
        }
        if (n > 0 && (n > visibleTabs || n == count))
            firstIndex = count - n;
    }
    pendingFix = true;
    update();
}

int VclTabSet::tabAt(int x, int y) const
{
    if (x < 0 || y < 0 || x > width() || y > height())
        return -1;
    const int H = edgeHeight;
    const bool side = sideTabs();
    // For side tabs the axes swap, so below `along` runs with the row of tabs and `across` into
    // the strip, which starts at S.
    const int along = side ? y : x, across = side ? x : y;
    int S = 0;
    if (tabPosition == Top)
        S = height() - H;
    else if (tabPosition == Left)
        S = width() - H;
    if (across < S || across > S + H)
        return -1;
    // The slack lets a click on a sloped edge count for the tab beside it. With edgeWidth 20 and
    // slack 10 two neighbours meet on one pixel, which goes to the earlier tab because the first
    // match wins.
    const int slack = across < S + H / 2 ? edgeWidth / 3 : edgeWidth / 2;
    for (std::size_t i = 0; i < tabPositions.size(); ++i) {
        const int s = tabPositions[i].start, w = tabPositions[i].width;
        if (s - slack <= along && along <= s + w + slack)
            return firstIndex + static_cast<int>(i);
    }
    return -1;
}

void VclTabSet::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = event->position();
    const int t = tabAt(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
    if (t >= 0)
        setTabIndex(t);
}

Img32 VclTabSet::render()
{
    layoutForPaint();
    // Cleared here as well, because layoutForPaint returns early for a widget that is not created
    // yet.
    pendingFix = false;
    Img32 out;
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return out;
    // The work image has room for the edges and a few rows more even in a lower widget; the copy
    // at the end cuts it to h.
    const int workH = std::max(h, edgeHeight + 5);
    GdiCanvas c;
    if (!c.create(w, workH))
        return out;
    Img32 work;
    work.setSize(w, workH, vclColourToArgb(backgroundColor));
    if (ditherBackground) {
        for (int y = 0; y < workH; ++y)
            for (int x = y & 1; x < w; x += 2)
                work.pixel(x, y) = 0xFFFFFFFFu;
    }
    if (!drawsNoTabs()) {
        c.writePixels(work);
        const int H = edgeHeight;
        const bool bottom = tabPosition != Top;
        // T is the top row of the strip, L the base line and R the outer row. In a widget 21 high
        // with H 17, tabs below the line have 0, 0 and 16, tabs above it 4, 20 and 4.
        const int T = bottom ? 0 : h - H, L = bottom ? 0 : h - 1, R = bottom ? H - 1 : h - H;
        const int nextToL = bottom ? L + 1 : L - 1;
        const bool soft = style == SoftTabs;
        line(c, kBtnShadow, {{0, L}, {w, L}});
        if (!softTop)
            line(c, kWindowFrame, {{0, nextToL}, {w, nextToL}});
        c.setFont(tabFont);
        // Shapes are drawn on the canvas but edges are pasted into an Img32, so the pixels are
        // fetched before each paste and put back after it. Without the first copy the paste would
        // work on an old picture, without the second it would be lost.
        const auto paste = [&](Edge kind, int x) {
            c.readPixels(work);
            pasteEdge(work, kind, x, T);
            c.writePixels(work);
        };
        const int shown = static_cast<int>(tabPositions.size());
        for (int i = 0; i < shown; ++i) {
            const int t = firstIndex + i;
            // Each body is one pixel wider than its stored width, and adding i makes up for the
            // bodies before it, so the gaps stay at edgeWidth. With edgeWidth 19 and widths of 60,
            // tab 0 has start 19 and runs from 18 up to 79; tab 1 has start 98, begins at 98 and
            // gets its leading edge at 79.
            const int x = static_cast<std::uint16_t>(tabPositions[i].start + i - 1);
            const int b = static_cast<std::uint16_t>(tabPositions[i].width + 1);
            const bool selected = t == tabIndex;
            // The leading edge also draws the right side of the tab before it, so only the last
            // tab needs a trailing edge.
            Edge lead = Between;
            if (i == 0)
                lead = selected ? FirstSelected : FirstUnselected;
            else if (t - 1 == tabIndex)
                lead = FromSelected;
            else if (selected)
                lead = ToSelected;
            paste(lead, x - edgeWidth);
            const std::int32_t body = selected ? selectedColor : unselectedColor;
            c.setBrush(body, false);
            c.fillRect(x, T, x + b, T + H);
            if (style != OwnerDraw && t < tabs.size()) {
                int left = x + 1, top = T + 2, right = x + b + 1, bottomEdge = T + H;
                const int boxW = right - left;
                // A tab with no room for a letter and the dots stays blank, unless its whole text
                // fits.
                if (boxW >= textSize(QStringLiteral("X...")).width() || boxW >= textSize(tabs[t]).width())
                    c.drawText(tabs[t].toStdU16String(), left, top, right, bottomEdge,
                               textfmt::EndEllipsis | textfmt::NoClip);
            }
            if (i == shown - 1)
                paste(selected ? LastSelected : LastUnselected, x + b);
            line(c, soft ? kBtnShadow : kWindowFrame, {{x, R}, {x + b, R}});
            // The body fill has covered the base lines. They are drawn again for unselected tabs,
            // while the selected one stays open there.
            if (!selected) {
                line(c, softTop ? backgroundColor : kWindowFrame, {{x, nextToL}, {x + b, nextToL}});
                line(c, kBtnShadow, {{x, L}, {x + b + 1, L}});
            }
        }
        c.readPixels(work);
    }
    out.setSize(w, h, 0);
    // Alpha is forced to opaque because paintEvent hands these pixels to Qt as ARGB.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.pixel(x, y) = work.pixel(x, y) | 0xFF000000u;
    return out;
}

void VclTabSet::paintEvent(QPaintEvent*)
{
    const Img32 img = render();
    if (img.isEmpty())
        return;
    // The QImage only borrows the pixels, so img has to stay alive until drawImage is done.
    const QImage view(reinterpret_cast<const uchar*>(img.pixels.data()), img.width, img.height, img.width * 4,
                      QImage::Format_ARGB32);
    QPainter p(this);
    p.drawImage(0, 0, view);
}

} // namespace dfm
