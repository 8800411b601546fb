// The debugger windows' shared text and control helpers.
#include "debugger/ui/formhelpers.h"

#include "forms/form.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QVariant>

#include <algorithm>
#include <initializer_list>

namespace debugui {

// Each hex digit or "*" shifts value and mask by four bits. "12*4" gives value 0x1204 and mask
// 0xFFFFFF0F. The mask starts full, so digits not typed on the left must be zero to match. Other
// characters are skipped, and past eight digits the earliest drop out.
MaskedHex parseMaskedHex(const QString& text)
{
    MaskedHex r;
    if (!text.isEmpty())
        r.mask = 0xFFFFFFFFu;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        if (u == '*') {
            r.value <<= 4;
            r.mask <<= 4;
        } else if (d >= 0) {
            r.value = r.value << 4 | uint32_t(d);
            r.mask = r.mask << 4 | 15u;
        }
    }
    return r;
}

// The page is read as hex and the rest goes to parseMaskedHex: "3:80**" gives page 3, value
// 0x8000, mask 0xFFFFFF00. "5:" leaves an empty rest, so mask 0 matches any address in page 5.
PagedMask parsePagedMask(const QString& text)
{
    PagedMask r;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    QString rest = text;
    if (colon >= 0) {
        bool ok = false;
        const int page = text.left(colon).trimmed().toInt(&ok, 16);
        r.page = ok ? page : -1;
        rest = text.mid(colon + 1);
    }
    const MaskedHex m = parseMaskedHex(rest);
    r.value = m.value;
    r.mask = m.mask;
    return r;
}

QString addressToken(const QString& text)
{
    qsizetype from = 0;
    while (from < text.size() && text[from].isSpace())
        ++from;
    QString token = text.mid(from);
    if (const qsizetype space = token.indexOf(QLatin1Char(' ')); space >= 0)
        token.truncate(space);
    // A token with a page keeps its zeros. Otherwise the last character always stays: "00C3A0"
    // becomes "C3A0" and "0000" becomes "0".
    if (!token.contains(QLatin1Char(':'))) {
        qsizetype zeros = 0;
        while (zeros + 1 < token.size() && token[zeros] == QLatin1Char('0'))
            ++zeros;
        token.remove(0, zeros);
    }
    return token;
}

int comboIndexIfExact(QComboBox* box)
{
    if (!box || box->currentIndex() < 0)
        return -1;
    // An editable box can keep its old index while other text is typed, so the index alone does
    // not prove the choice.
    return box->currentText() == box->itemText(box->currentIndex()) ? box->currentIndex() : -1;
}

QWidget* popupComponent(const dfm::Form& form, const char* menuName)
{
    QMenu* menu = form.findMenu(QLatin1String(menuName));
    if (!menu)
        return nullptr;
    const QVariant v = menu->property("PopupComponent");
    if (!v.isValid())
        return nullptr;
    // The property may have been stored as either pointer type, so both are tried. The
    // isWidgetType check is what makes the static_cast below valid.
    QObject* o = v.value<QObject*>();
    if (!o)
        o = v.value<QWidget*>();
    return o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
}

QString FileChooser::choose(QWidget* parent, bool save, const QString& filter, const QString& defaultSuffix)
{
    if (!presetPath.isEmpty()) {
        QString path;
        // Swapping empties presetPath, so the next call opens a dialog again. The preset is
        // returned as given, with no suffix added.
        path.swap(presetPath);
        return path;
    }
    const QString folder = gameFolder ? gameFolder() : QString();
    QString path = save ? QFileDialog::getSaveFileName(parent, QString(), folder, filter)
                        : QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    // "set1" with suffix "txt" becomes "set1.txt", while "set1.dat" stays. A cancelled dialog's
    // empty path stays empty, so callers can recognise it.
    if (save && !path.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + defaultSuffix;
    return path;
}

std::vector<int> registerPanels(int cpuKind)
{
    struct Row {
        std::initializer_list<int> kinds;
        std::initializer_list<int> panels;
    };
    static const Row kRows[] = {
        {{1, 28}, {2, 7}},   {{2}, {4, 7, 8}},
        {{3, 32, 42}, {3}},  {{4, 7, 8, 12, 13, 102}, {4}},
        {{5}, {11, 9}},      {{6, 15, 23, 31, 34, 35, 36, 39, 44, 47}, {16}},
        {{9, 19}, {11}},     {{10}, {3, 7}},
        {{11}, {3, 7, 0}},   {{14, 17, 21, 22, 24, 40, 100}, {2}},
        {{16, 101}, {5}},    {{18, 37, 38}, {5, 6}},
        {{20}, {12}},        {{25, 30, 43, 46}, {14}},
        {{26, 27, 33}, {1}}, {{29}, {13}},
        {{45}, {10}},
    };
    // The first row listing the kind wins, so a kind belongs in one row only. Kind 11 gives panels
    // 3, 7, 0, and 3 is the page opened first. An unlisted kind gives an empty list, which sends
    // rebuildRegisterTabs to the statistics page.
    for (const Row& row : kRows)
        if (std::find(row.kinds.begin(), row.kinds.end(), cpuKind) != row.kinds.end())
            return std::vector<int>(row.panels);
    return {};
}

} // namespace debugui
