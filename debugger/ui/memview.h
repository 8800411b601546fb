#pragma once
// The memory view of every debugger memory window: one memory space of one debugger slot as rows
// of address, hex bytes and characters, with scrolling and a byte selection. It lives inside a
// host control of a form and only borrows that form's scroll bar, address edit and label.
#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollBar;

namespace debugui {

// Registers the library's form texts; the windows call it before building a form.
void ensureResources();

constexpr int kSpaceCount = 15;
// The memory space names in index order, as the "Type" lists show them.
QString spaceName(int space);

// Reads hexadecimal leniently: every character that is not a hex digit is skipped.
uint32_t parseHex(const QString& text);
// Upper-case hexadecimal, left-padded with zeros to at least width digits.
QString hexText(uint32_t value, int width);
// A fixed-pitch family of this machine at the pixel size whose character advance is 8 pixels,
// which the 8-pixel character cells and 24-pixel byte columns of the views are laid out for.
QString fixedFamily(const QString& family);
QFont fixedFont(int pixelSize);

class MemView : public QWidget {
    Q_OBJECT
public:
    MemView(QWidget* host, QScrollBar* scrollBar, QLineEdit* addressEdit, QLabel* selectionLabel, int space,
            int topAddress);

    static constexpr int kRowHeight = 15;
    static constexpr int kHexLeft = 80;
    static constexpr int kHitLeft = 72;
    static constexpr int kByteWidth = 24;
    static constexpr int kStripWidth = 66;

    int slot = -1;
    int space = 0;
    int page = 0;
    int columns = 16;
    int rows = 0;
    uint32_t topAddress = 0;
    uint32_t lastShown = 0;
    int columnOffset = 0;
    uint64_t size = 0;
    uint32_t selStart = 0;
    uint32_t selLength = 0;
    bool selActive = false;
    bool dragging = false;
    uint32_t anchor = 0;
    QScrollBar* scrollBar = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLabel* selectionLabel = nullptr;
    bool settingText = false;
    std::function<void()> onEnter;
    std::function<void(int)> onWheel;

    void setSlot(int s);
    void setSpace(int s);
    void setColumns(int n);
    void updateScrollRange();
    void setScrollRow(int row);
    void scrollBy(int wheelDelta);
    void applyAddressText();
    void selectRange(uint32_t start, uint32_t length, bool scrollTo);
    void clearSelection();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void scrolled(int value);
    void fetchSize();
    void updateSelectionLabel();
};

} // namespace debugui
