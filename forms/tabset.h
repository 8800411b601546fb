#pragma once
// Look-alike of the form texts' tab set: a strip of slanted tabs drawn with the GDI canvas into an
// image, one tab selected. Owned by its parent widget.
#include "render/core/img32.h"
#include "render/partinputs.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dfm {

// Colour words of the tab set: 0x00BBGGRR, or 0xFF0000nn for system colour nn.
inline constexpr std::int32_t kVclBtnFace = static_cast<std::int32_t>(0xFF00000Fu);
inline constexpr std::int32_t kVclWindow = static_cast<std::int32_t>(0xFF000005u);
inline constexpr std::int32_t kVclWindowText = static_cast<std::int32_t>(0xFF000008u);
inline constexpr std::int32_t kVclNone = 0x1FFFFFFF;
inline constexpr std::int32_t kVclDefault = 0x20000000;

// A colour name of the designer's table or a signed decimal number at the start of the text
// (saturated to 32 bits); def for anything else. Leading blanks and tabs and trailing blanks,
// tabs and carriage returns are ignored.
std::int32_t parseVclColour(std::string_view text, std::int32_t def);

// A font record from a form's Font.* values; the size in points is -(height x 72 / 96) rounded
// half away from zero.
FontRecord tabSetFontFromForm(const std::string& face, int height, int charset, std::int32_t colour,
                              int style);

struct Node;

class VclTabSet : public QWidget {
    Q_OBJECT
public:
    enum Style { Standard = 0, OwnerDraw = 1, SoftTabs = 2, ModernTabs = 3, ModernPopout = 4 };
    enum Position { Top = 0, Bottom = 1, Left = 2, Right = 3 };
    // Edge kinds that pasteEdge puts before, between and after tabs.
    enum Edge {
        FirstSelected,
        FirstUnselected,
        LastSelected,
        LastUnselected,
        ToSelected,
        FromSelected,
        Between
    };
    struct TabPos {
        std::uint16_t start = 0, width = 0;
    };

    explicit VclTabSet(QWidget* parent = nullptr);

    void setAutoScroll(bool on);
    void setBackgroundColor(std::int32_t colour);
    void setDitherBackground(bool on);
    void setEndMargin(int margin);
    void setStartMargin(int margin);
    void setShrinkToFit(bool on);
    void setTabHeight(int height);
    void setSelectedColor(std::int32_t colour);
    void setUnselectedColor(std::int32_t colour);
    void setSoftTop(bool on);
    void setTabPosition(int position);
    // Hides QWidget::setStyle on purpose: form texts name the tab look by number.
    void setStyle(int style);
    void setTabFont(const FontRecord& font);

    int addTab(const QString& text);
    void setTabs(const QStringList& texts);
    void setTabIndex(int index);

    // Lays the tabs out from start to limit beginning at tab first; the number laid out.
    int layoutTabs(int start, int limit, int first, bool fullOnly);
    // The layout that precedes painting; only once the widget exists.
    void layoutForPaint();
    void makeSelectedVisible();
    // The tab under a point, -1 for none.
    int tabAt(int x, int y) const;
    // The strip as painted: the widget's size, ready to draw at (0, 0).
    Img32 render();
    // Copies the parts of an edge kind into target at (x, y), leaving the key colour out.
    void pasteEdge(Img32& target, Edge kind, int x, int y) const;
    QSize textSize(const QString& text) const;

    QStringList tabs;
    int tabIndex = -1;
    int firstIndex = 0;
    int visibleTabs = 0;
    int startMargin = 5;
    int endMargin = 5;
    std::int32_t selectedColor = kVclBtnFace;
    std::int32_t unselectedColor = kVclWindow;
    std::int32_t backgroundColor = kVclBtnFace;
    bool ditherBackground = true;
    bool autoScroll = true;
    int style = Standard;
    int tabHeight = 20;
    int edgeHeight = 20;
    bool pendingFix = false;
    bool softTop = false;
    bool shrinkToFit = false;
    int edgeWidth = 9;
    int tabPosition = Bottom;
    FontRecord tabFont;
    std::vector<TabPos> tabPositions;
    std::vector<TabPos> shrinkList;
    std::array<Img32, 4> edgeParts;
    bool edgePartsValid = false;
    bool scrollerShown = false;
    int scrollerMin = 0, scrollerMax = 0, scrollerPosition = 0;
    int scrollerWidth = 23;
    int scrollerHeight = 13;

Q_SIGNALS:
    void tabChanging(int newTab, bool* allowChange);
    void currentChanged(int index);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool isCreated() const;
    bool sideTabs() const { return tabPosition == Left || tabPosition == Right; }
    bool drawsNoTabs() const;
    int alongExtent() const { return sideTabs() ? height() : width(); }
    int scrollerSpace() const { return sideTabs() ? scrollerHeight : scrollerWidth; }
    int stripStart() const;
    int stripLimit() const;
    void rebuildEdgeParts();
};

// A tab set made from a "TTabSet" node: each setter called only for a property the node has,
// the tabs always added.
VclTabSet* buildTabSet(const Node& node, QWidget* parent);

} // namespace dfm
