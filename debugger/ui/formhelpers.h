#pragma once
// Text and control helpers shared by the debugger windows: masked and paged addresses, address
// tokens from code lines, exact combo-box choices, pop-up owners, file choice and register panels.
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QWidget;

namespace dfm {
class Form;
}

namespace debugui {

struct MaskedHex {
    uint32_t value = 0;
    uint32_t mask = 0;
};
struct PagedMask {
    int page = -1;
    uint32_t value = 0;
    uint32_t mask = 0;
};

// Hex in which "*" is a free digit; the empty text matches everything (mask 0).
MaskedHex parseMaskedHex(const QString& text);
// "page:masked"; the page is -1 without a ":" or when it is not a number.
PagedMask parsePagedMask(const QString& text);
// The address at the head of a code line: leading blanks and zeros dropped, cut at the first space.
QString addressToken(const QString& text);
// The current index only while the edit text is exactly that item's text; else -1.
int comboIndexIfExact(QComboBox* box);
// The control the named pop-up menu of the form was last opened on.
QWidget* popupComponent(const dfm::Form& form, const char* menuName);

// The file dialogs of a debugger window, with a path a script can put in place of the next one.
class FileChooser {
public:
    QString presetPath;                  // used once, instead of a dialog
    std::function<QString()> gameFolder; // the dialogs' start folder; empty: none

    QString choose(QWidget* parent, bool save, const QString& filter, const QString& defaultSuffix);
};

// The register panels (0 to 16) the debugger form shows, in tab order, for a processor kind.
std::vector<int> registerPanels(int cpuKind);

} // namespace debugui
