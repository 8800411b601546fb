// The Game Manager paints its rows and its status bar itself: runners, non-runners, works in
// progress and the selection by colour, ratings as stars, and nine panels of totals in the user's
// money format.
#include "forms/colours.h"
#include "forms/form.h"
#include "library/managerimpl.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <QTreeWidget>

#include <cmath>

namespace gamemgr {

namespace {

// Row backgrounds; paintRow picks one by precedence. The last colour is for status bar values.
const QColor kRunnerColour(193, 253, 202);
const QColor kWipColour(176, 210, 255);
const QColor kNonRunnerColour(255, 213, 217);
const QColor kSelectedColour(0, 255, 255);
const QColor kValueGreen(0, 128, 0);

// The rating star: an orange star on a near-white square, drawn once for the life of the process.
const QImage& ratingStar()
{
    static const QImage star = [] {
        QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(250, 250, 246));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 140, 0));
        QPolygonF shape;
        for (int i = 0; i < 10; ++i) {
            // Ten corners 36 degrees apart, starting at the top, with outer and inner radius in
            // turn. The first lies at x = 4 and y = 4.2 - 4 = 0.2, just inside the picture.
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const double radius = i % 2 == 0 ? 4.0 : 1.7;
            shape << QPointF(4.0 + radius * std::cos(angle), 4.2 + radius * std::sin(angle));
        }
        p.drawPolygon(shape);
        return img;
    }();
    return star;
}

// Text that is no whole number gives 0, which paintRow shows as no stars.
qint64 paintTrimmedInt(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : 0;
}

// The pieces of one currency pattern with S the symbol and n the digits.
QString moneyPattern(const char* pattern, const QString& symbol, const QString& digits)
{
    QString out;
    // The loop walks the pattern and not the result, so an S or n inside the symbol itself is not
    // replaced again. "(Sn)" with "$" and "1,234" gives "($1,234)".
    for (const char* c = pattern; *c; ++c) {
        if (*c == 'S')
            out += symbol;
        else if (*c == 'n')
            out += digits;
        else
            out += QLatin1Char(*c);
    }
    return out;
}

// The position in each table is the number kept in MoneyFormat, found by systemMoneyFormat and
// used by formatMoney. Reordering the entries would change what those numbers mean.
const char* const kNegativePatterns[16] = {"(Sn)", "-Sn",  "S-n",  "Sn-",  "(nS)", "-nS",  "n-S",   "nS-",
                                           "-n S", "-S n", "n S-", "S n-", "S -n", "n- S", "(S n)", "(n S)"};
const char* const kPositivePatterns[4] = {"Sn", "nS", "S n", "n S"};

// The pattern of a locale's formatted amount: its symbol as S, its digits as n, its blanks as
// plain blanks; -1 when it is none of the table's.
int moneyPatternOf(QString text, const QString& symbol, const QString& digits, const char* const* table,
                   int count)
{
    // Locales may write a no-break space, a narrow no-break space or a true minus sign, while the
    // tables hold plain blanks and hyphens.
    text.replace(QChar(0x00a0), QLatin1Char(' '));
    text.replace(QChar(0x202f), QLatin1Char(' '));
    text.replace(QChar(0x2212), QLatin1Char('-'));
    for (int i = 0; i < count; ++i)
        if (moneyPattern(table[i], symbol, digits) == text)
            return i;
    return -1;
}

} // namespace

// Starts from the defaults of MoneyFormat and replaces just those parts the locale yields, so an
// unknown pattern or an empty separator keeps its default.
MoneyFormat systemMoneyFormat()
{
    MoneyFormat f;
    const QLocale locale = QLocale::system();
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (!symbol.isEmpty())
        f.symbol = symbol;
    if (!locale.groupSeparator().isEmpty())
        f.separator = locale.groupSeparator();
    // The sample is one digit, so no group separator can get into it, and it is written in the
    // locale's own numerals, so that it matches what toCurrencyString produces. "$7" is then found
    // as positive pattern 0 and "-$7" as negative pattern 1.
    const QString digits = locale.toString(qlonglong(7));
    const int positive =
        moneyPatternOf(locale.toCurrencyString(qlonglong(7), symbol), symbol, digits, kPositivePatterns, 4);
    const int negative =
        moneyPatternOf(locale.toCurrencyString(qlonglong(-7), symbol), symbol, digits, kNegativePatterns, 16);
    // Without a symbol "Sn" and "nS" look alike, so a match would not tell where the symbol
    // belongs.
    if (!symbol.isEmpty() && positive >= 0)
        f.positive = positive;
    if (!symbol.isEmpty() && negative >= 0)
        f.negative = negative;
    return f;
}

// Writes whole units with no decimals. The sign is not part of the digits; it comes from the
// chosen pattern.
QString formatMoney(qint64 amount, const MoneyFormat& format)
{
    // The magnitude as unsigned: the smallest 64-bit value has no positive counterpart.
    const quint64 magnitude = amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
    const QString plain = QString::number(magnitude);
    QString digits;
    // A separator goes in wherever the number of digits still to come is a multiple of three. In
    // 1234567 that is before the 2 with six left and before the 5 with three left, giving
    // 1,234,567 when the separator is a comma.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i > 0 && (plain.size() - i) % 3 == 0)
            digits += format.separator;
        digits += plain[i];
    }
    if (amount >= 0) {
        // Zero takes the positive pattern. A pattern number outside its table falls back to "Sn"
        // here and to the last entry for negative amounts.
        const int p = format.positive;
        return moneyPattern(p >= 0 && p <= 3 ? kPositivePatterns[p] : "Sn", format.symbol, digits);
    }
    const int n = format.negative;
    return moneyPattern(n >= 0 && n <= 15 ? kNegativePatterns[n] : kNegativePatterns[15], format.symbol,
                        digits);
}

void Manager::Impl::Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // The base class is not called, so the style draws neither text nor background. The row number
    // alone is enough because the rows are all top-level items.
    impl_->paintRow(painter, option, index.row(), index.column());
}

QSize Manager::Impl::Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The width stays the style's; the fixed height makes the rows alike, as setupList promises
    // the view with uniform row heights.
    size.setHeight(17);
    return size;
}

void Manager::Impl::paintRow(QPainter* painter, const QStyleOptionViewItem& option, int rowNumber,
                             int column) const
{
    QTreeWidgetItem* row = list ? list->topLevelItem(rowNumber) : nullptr;
    const GameRecord* r = entryOfRow(row);
    if (!r)
        return;
    const bool isSelected = option.state & QStyle::State_Selected;
    // The first rule that fits wins: selection, then non-runner, then work in progress. A record
    // that is both of the last two shows the non-runner colour.
    const QColor background = isSelected     ? kSelectedColour
                              : !r->runner() ? kNonRunnerColour
                              : r->wip()     ? kWipColour
                                             : kRunnerColour;
    painter->save();
    painter->fillRect(option.rect, background);
    // The weight is set before the metrics are made, so bold text is measured as bold and
    // shortened at the right place.
    QFont font = list->font();
    font.setWeight(isSelected ? QFont::Bold : QFont::Normal);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QFontMetrics metrics(font);
    const QRect cell = option.rect;
    if (column == 0) {
        const QRect text = cell.adjusted(8, 0, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(row->text(0), Qt::ElideRight, text.width()));
    } else if (column == 1) {
        const qint64 stars = paintTrimmedInt(r->strings[kRating]);
        painter->setClipRect(cell);
        // Stars stand 9 pixels apart and stop at the cell's edge, so a huge rating does not make a
        // long loop. With a rating of 5 and a width of 30, the fourth starts at 29 and is cut by
        // the clip, and a fifth is not drawn.
        for (qint64 i = 0; i < stars && 2 + 9 * i < cell.width(); ++i)
            painter->drawImage(QPoint(cell.left() + 2 + 9 * int(i), cell.top() + 2), ratingStar());
        painter->setClipping(false);
    } else if (column < kListColumns) {
        // The same split as the header titles in setupList: columns up to 3 align left, the rest
        // right.
        const bool left = column <= 3;
        const QRect text = left ? cell.adjusted(5, 0, 0, 0) : cell.adjusted(0, 0, -5, 0);
        painter->drawText(text, (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                          metrics.elidedText(r->strings[column], Qt::ElideRight, text.width()));
    }
    // Drawn last, over the background, along the right and bottom edges, so neighbouring cells
    // form a grid.
    painter->setPen(list->palette().color(QPalette::Button).darker(105));
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

void Manager::Impl::updateStatusBar()
{
    // update merely queues a repaint, so several calls in a row cost one paint; the values are
    // worked out then by statusPanels.
    if (statusBar)
        statusBar->update();
}

// Works in two passes: captions and widths are read from the form's description, then each panel
// gets its place, value and colour. It changes no state, so each paint shows the totals as they
// stand.
QList<Manager::Impl::StatusPanel> Manager::Impl::statusPanels(int barWidth, int barHeight) const
{
    QList<StatusPanel> panels;
    if (const dfm::Node* node = form ? form->nonVisualNode(QStringLiteral("StatusBar")) : nullptr)
        for (const dfm::Collection& c : node->collections) {
            if (c.name != "Panels")
                continue;
            for (const auto& item : c.items) {
                StatusPanel p;
                int width = 50;
                for (const auto& [key, raw] : item) {
                    if (key == "Text")
                        p.caption = dfm::propertyText(raw);
                    else if (key == "Width")
                        width = dfm::parseInt(raw, 50);
                }
                // For now the rectangle just carries the width; the second pass replaces it with
                // the real position.
                p.rect.setWidth(width);
                panels.append(p);
            }
        }
    const GameRecord* chosen = entryOfRow(selectedRow());
    const QColor red(Qt::red), blue(Qt::blue), black(Qt::black);
    int x = 0;
    for (qsizetype i = 0; i < panels.size(); ++i) {
        StatusPanel& p = panels[i];
        // The last panel takes what is left of the bar. With widths 100 and 80 before it and a bar
        // of 300, it starts at 180 and has 120, of which 116 are its rectangle. Under 5 pixels the
        // rectangle becomes 0 wide rather than negative.
        const int w = i == panels.size() - 1 ? barWidth - x : p.rect.width();
        p.rect = QRect(x + 2, 2, w < 5 ? 0 : w - 4, barHeight - 3);
        p.right = x + w;
        x += w;
        p.colour = black;
        // Values are chosen by position, so the order of the panels in the form must match these
        // cases. A panel beyond the ninth shows just its caption.
        switch (i) {
        case 0:
            p.value = QString::number(listedCount);
            p.colour = kValueGreen;
            break;
        // Whole-number division cuts toward zero: a total of 12345 is shown as 1234.
        case 1: p.value = formatMoney(totalIn / 10, money); break;
        case 2: p.value = formatMoney(totalOut / 10, money); break;
        case 3:
            // Formed unsigned, so that sums at the ends of the range wrap rather than overflow.
            p.value = formatMoney(qint64(quint64(totalOut) - quint64(totalIn)) / 10, money);
            p.colour = totalOut < totalIn ? red : black;
            break;
        case 4:
            // Money out as a percentage of money in: 950 out for 1000 in gives 95.00. With nothing
            // taken in it shows 0.00 instead of dividing by zero.
            p.value =
                QString::asprintf("%.2f", totalIn == 0 ? 0.0 : double(totalOut) / double(totalIn) * 100.0);
            break;
        case 5:
            p.value = QString::number(nonRunnerCount);
            p.colour = nonRunnerCount != 0 ? red : kValueGreen;
            break;
        case 6:
            p.value = QString::number(wipCount);
            p.colour = wipCount != 0 ? blue : kValueGreen;
            break;
        case 7:
            p.value = QString::number(randomPool.size());
            p.colour = blue;
            break;
        case 8:
            p.value = chosen ? chosen->strings[kPath] : QString();
            p.colour = blue;
            break;
        default: break;
        }
    }
    return panels;
}

void Manager::Impl::paintStatusBar(QWidget* bar)
{
    const QList<StatusPanel> panels = statusPanels(bar->width(), bar->height());
    QPainter painter(bar);
    const QPalette pal = bar->palette();
    painter.fillRect(bar->rect(), pal.color(QPalette::Window));
    const QFont captionFont = bar->font();
    QFont valueFont(dfm::mapFontFamily(QStringLiteral("MS Sans Serif")));
    // Set in pixels, so the value's size does not follow the screen's logical resolution.
    valueFont.setPixelSize(11);
    valueFont.setWeight(QFont::Bold);
    const QFontMetrics captionMetrics(captionFont), valueMetrics(valueFont);
    for (qsizetype i = 0; i < panels.size(); ++i) {
        const StatusPanel& p = panels[i];
        painter.fillRect(p.rect, pal.color(QPalette::Button));
        painter.setClipRect(p.rect);
        // The added blank is the gap before the value, as the value starts where this text ends.
        const QString caption = p.caption + QLatin1Char(' ');
        painter.setFont(captionFont);
        painter.setPen(pal.color(QPalette::WindowText));
        // Caption and value are centred separately, since their fonts may differ in height.
        const int captionTop = p.rect.top() + (p.rect.height() - captionMetrics.height()) / 2;
        painter.drawText(QRect(p.rect.left(), captionTop, p.rect.width(), captionMetrics.height()),
                         Qt::AlignLeft | Qt::TextSingleLine, caption);
        const int valueLeft = p.rect.left() + captionMetrics.horizontalAdvance(caption);
        const int valueTop = p.rect.top() + (p.rect.height() - valueMetrics.height()) / 2;
        painter.setFont(valueFont);
        painter.setPen(p.colour);
        // The box is as wide as the text needs, even beyond the panel; the clip set above cuts off
        // what does not fit.
        painter.drawText(
            QRect(valueLeft, valueTop, valueMetrics.horizontalAdvance(p.value) + 1, valueMetrics.height()),
            Qt::AlignLeft | Qt::TextSingleLine, p.value);
        // The dividing line lies outside the panel's rectangle, so the clip must be off before it
        // is drawn.
        painter.setClipping(false);
        if (i != panels.size() - 1) {
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawLine(p.right - 1, 3, p.right - 1, bar->height() - 2);
        }
    }
}

} // namespace gamemgr
