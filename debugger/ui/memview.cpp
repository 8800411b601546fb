// The memory view's painting, scrolling and selection, and the hex text helpers.
#include "debugger/ui/memview.h"

#include "debugger/core/debugger.h"
#include "forms/colours.h"
#include "machine/host/machineapi.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <vector>

// The form texts live in this static library; the resource must be registered by name.
static void initDebuggerUiResources()
{
    Q_INIT_RESOURCE(debuggerui);
}

namespace debugui {

void ensureResources()
{
    static const bool done = (initDebuggerUiResources(), true);
    (void)done;
}

namespace {

constexpr std::array<const char*, kSpaceCount> kSpaceNames = {
    "Combined Map", "Code ROM",  "External RAM",  "Internal RAM",     "Special Func RAM",
    "EEPROM",       "Flash ROM", "Senet",         "Reel/Version ROM", "Sprite ROM",
    "Gfx Ram 1",    "Gfx Ram 2", "Character ROM", "EEPROM2",          "WSP"};

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString spaceName(int space)
{
    return space >= 0 && space < kSpaceCount ? QString::fromLatin1(kSpaceNames[size_t(space)]) : QString();
}

uint32_t parseHex(const QString& text)
{
    uint32_t v = 0;
    for (QChar c : text) {
        const int d = hexDigit(c);
        if (d >= 0)
            v = v << 4 | uint32_t(d);
    }
    return v;
}

QString hexText(uint32_t value, int width)
{
    return QString::number(value, 16).toUpper().rightJustified(std::max(width, 0), QLatin1Char('0'));
}

QString fixedFamily(const QString& family)
{
    const QString mapped = dfm::mapFontFamily(family);
    if (QFontDatabase::isFixedPitch(mapped) && QFontDatabase::families().contains(mapped))
        return mapped;
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return fixed.family();
}

QFont fixedFont(int pixelSize)
{
    // The cells are laid out for an 8-pixel advance whatever size the caller names: the largest
    // size of the family that does not exceed it wins, and letter spacing makes up the fraction
    // left, so that a row of 32 characters still ends at 256 pixels.
    // Kept to the end of the process: fonts must not be released after the application is gone.
    static auto& cache = *new QHash<int, QFont>;
    if (auto it = cache.constFind(pixelSize); it != cache.constEnd())
        return *it;
    const QString family = fixedFamily(QStringLiteral("Fixedsys"));
    const QString probe(64, QLatin1Char('0'));
    QFont best;
    for (int px = std::max(pixelSize, 6); px >= 6; --px) {
        QFont f(family);
        f.setStyleHint(QFont::TypeWriter);
        f.setPixelSize(px);
        const qreal advance = QFontMetricsF(f).horizontalAdvance(probe) / 64;
        best = f;
        if (advance <= 8.0) {
            best.setLetterSpacing(QFont::AbsoluteSpacing, 8.0 - advance);
            break;
        }
    }
    cache.insert(pixelSize, best);
    return best;
}

MemView::MemView(QWidget* host, QScrollBar* bar, QLineEdit* edit, QLabel* label, int spaceIndex, int top)
    : QWidget(host), space(spaceIndex), topAddress(uint32_t(top)), scrollBar(bar), addressEdit(edit),
      selectionLabel(label)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    if (auto* l = qobject_cast<QLabel*>(host)) {
        l->clear();
        l->setFrameStyle(0);
    }
    if (host) {
        auto* box = new QVBoxLayout(host);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addWidget(this);
    }
    if (scrollBar) {
        scrollBar->setMinimum(0);
        scrollBar->setSingleStep(1);
        connect(scrollBar, &QScrollBar::valueChanged, this, &MemView::scrolled);
    }
    if (addressEdit) {
        connect(addressEdit, &QLineEdit::textChanged, this, [this] {
            if (!settingText)
                applyAddressText();
        });
    }
    columnOffset = int(topAddress % uint32_t(columns));
}

void MemView::fetchSize()
{
    if (slot < 0) {
        size = 0;
        return;
    }
    std::lock_guard hold(machineapi::defaultMachineLock());
    size = debugger::memorySize(slot, space);
}

void MemView::setSlot(int s)
{
    slot = s;
    fetchSize();
    updateScrollRange();
    update();
}

void MemView::setSpace(int s)
{
    space = s;
    fetchSize();
    updateScrollRange();
    update();
}

void MemView::setColumns(int n)
{
    if (n <= 0)
        return;
    columns = n;
    columnOffset = int(topAddress % uint32_t(n));
    updateScrollRange();
    setScrollRow(int(topAddress / uint32_t(columns)));
    update();
}

void MemView::updateScrollRange()
{
    if (!scrollBar)
        return;
    const QSignalBlocker block(scrollBar);
    const int visible = std::max(height() / kRowHeight, 1);
    const uint64_t total = size / uint64_t(columns);
    const int maximum =
        total < uint64_t(visible) ? 0 : int(std::min<uint64_t>(total - uint64_t(visible), INT_MAX));
    scrollBar->setMaximum(maximum);
    scrollBar->setPageStep(visible);
}

void MemView::setScrollRow(int row)
{
    if (!scrollBar)
        return;
    const QSignalBlocker block(scrollBar);
    if (scrollBar->maximum() < row)
        scrollBar->setMaximum(row);
    scrollBar->setValue(row);
}

void MemView::scrollBy(int wheelDelta)
{
    if (!scrollBar)
        return;
    int v = scrollBar->value() - wheelDelta / 10;
    v = std::min(v, scrollBar->maximum());
    v = std::max(v, 0);
    scrollBar->setValue(v);
}

void MemView::scrolled(int value)
{
    topAddress = uint32_t(value) * uint32_t(columns) + uint32_t(columnOffset);
    if (addressEdit) {
        settingText = true;
        addressEdit->setText(hexText(topAddress, 1));
        settingText = false;
    }
    update();
}

void MemView::applyAddressText()
{
    const QString text = addressEdit ? addressEdit->text() : QString();
    uint32_t address = 0;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const int p = text.left(colon).toInt(&ok, 16);
        page = ok ? p : 0;
        address = parseHex(text.mid(colon + 1));
    } else {
        page = 0;
        address = parseHex(text);
    }
    columnOffset = int(address % uint32_t(columns));
    updateScrollRange();
    setScrollRow(int(address / uint32_t(columns)));
    const uint32_t value = scrollBar ? uint32_t(scrollBar->value()) : 0;
    topAddress = value * uint32_t(columns) + uint32_t(columnOffset);
    update();
}

void MemView::selectRange(uint32_t start, uint32_t length, bool scrollTo)
{
    selStart = start;
    selLength = length;
    selActive = true;
    if (scrollTo) {
        const uint32_t aligned = start - start % uint32_t(columns);
        columnOffset = 0;
        updateScrollRange();
        setScrollRow(int(aligned / uint32_t(columns)));
        topAddress = aligned;
        if (addressEdit) {
            settingText = true;
            addressEdit->setText(hexText(aligned, 1));
            settingText = false;
        }
    }
    update();
}

void MemView::clearSelection()
{
    selActive = false;
    dragging = false;
    selLength = 0;
    update();
}

void MemView::updateSelectionLabel()
{
    if (!selectionLabel)
        return;
    QString text = QStringLiteral("Selection: ");
    if (selActive) {
        text += hexText(selStart, 1);
        if (selLength > 1)
            text += QStringLiteral(" - ") + hexText(selStart + selLength - 1, 1);
    }
    selectionLabel->setText(text);
}

void MemView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    updateSelectionLabel();
    if (slot < 0)
        return;
    rows = height() / kRowHeight;

    // One hold for the whole paint: the machine's worker cannot change the bytes mid-picture.
    std::lock_guard hold(machineapi::defaultMachineLock());
    size = debugger::memorySize(slot, space);
    const uint64_t total = size / uint64_t(columns);
    int rowsToDraw = rows;
    if (scrollBar) {
        const QSignalBlocker block(scrollBar);
        if (total < uint64_t(rows)) {
            scrollBar->setMaximum(0);
            rowsToDraw = int((size + uint64_t(columns) - 1) / uint64_t(columns));
        } else {
            scrollBar->setMaximum(int(std::min<uint64_t>(total - uint64_t(rows), INT_MAX)));
        }
        scrollBar->setPageStep(std::max(rows, 1));
    }
    p.fillRect(QRect(0, 0, kStripWidth, rowsToDraw * kRowHeight), QColor(210, 252, 180));
    p.setFont(fixedFont(15));
    p.setPen(Qt::black);

    const int charLeft = 88 + kByteWidth * columns;
    const QColor cyan(0, 255, 255);
    // Every cell is left-aligned and vertically centred in its 15-pixel row, and the font
    // advances exactly 8 pixels a character: a row's bytes drawn as one text, one blank between
    // pairs, put each pair at 80 + 24k and each character at its cell, for one text run a column
    // instead of one per byte.
    const QFontMetrics metrics(p.font());
    const int baseline = (kRowHeight - metrics.height()) / 2 + metrics.ascent();
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::vector<int> values(static_cast<size_t>(columns));
    QString hexRow(3 * columns, QLatin1Char(' ')), charRow(columns, QLatin1Char(' '));
    lastShown = topAddress;
    for (int r = 0; r < rowsToDraw; ++r) {
        const int y = kRowHeight * r;
        const uint64_t a = uint64_t(r) * uint64_t(columns) + topAddress;
        if (a >= size)
            break;
        p.drawText(QPoint(0, y + baseline),
                   QString::number(a & 0xFFFFFFFFu, 16).rightJustified(8, QLatin1Char('0')));
        const int count = int(std::min<uint64_t>(uint64_t(columns), size - a));
        debugger::readMemoryBlock(slot, uint32_t(a), space, page, values.data(), count);
        const uint64_t selEnd = uint64_t(selStart) + selLength;
        for (int k = 0; k < count; ++k) {
            const uint64_t b = a + uint64_t(k);
            if (selActive && b >= selStart && b < selEnd) {
                const int w = (k + 1 < count && b + 1 < selEnd) ? 25 : 17;
                p.fillRect(QRect(kHexLeft + kByteWidth * k, y, w, kRowHeight), cyan);
                p.fillRect(QRect(charLeft + 8 * k, y, 9, kRowHeight), cyan);
            }
            const int v = values[size_t(k)];
            QChar* cell = hexRow.data() + 3 * k;
            if (v < 0) {
                cell[0] = cell[1] = QLatin1Char('-');
            } else {
                cell[0] = QLatin1Char(kDigits[(v >> 4) & 15]);
                cell[1] = QLatin1Char(kDigits[v & 15]);
            }
            const int low = v & 0x7F;
            charRow[k] = (v < 0 || low < 32 || low == 127) ? QLatin1Char('.') : QChar(low);
            lastShown = uint32_t(b);
        }
        p.drawText(QPoint(kHexLeft, y + baseline), hexRow.left(3 * count - 1));
        p.drawText(QPoint(charLeft, y + baseline), charRow.left(count));
        if (count < columns)
            break;
    }
}

void MemView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (pos.x() < kHitLeft)
        return;
    const int col = (pos.x() - kHitLeft) / kByteWidth;
    if (col > columns)
        return;
    const int row = pos.y() / kRowHeight;
    selLength = 0;
    selActive = dragging = true;
    anchor = selStart = uint32_t(row) * uint32_t(columns) + topAddress + uint32_t(col);
    update();
}

void MemView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging)
        return;
    const QPoint pos = event->position().toPoint();
    const int col = std::clamp((pos.x() - kHitLeft) / kByteWidth, 0, columns);
    const int row = std::max(pos.y() / kRowHeight, 0);
    const uint32_t p = std::max(topAddress + uint32_t(col) + uint32_t(row) * uint32_t(columns), topAddress);
    const uint32_t end = std::min(p, lastShown + 1);
    selStart = std::min(anchor, end);
    selLength = end > anchor ? end - anchor : anchor - end;
    update();
}

void MemView::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
}

void MemView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (onWheel)
        onWheel(delta);
    else
        scrollBy(delta);
    event->accept();
}

void MemView::enterEvent(QEnterEvent*)
{
    if (onEnter)
        onEnter();
}

} // namespace debugui
