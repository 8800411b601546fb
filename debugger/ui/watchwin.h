#pragma once
// A watch window: one region of one memory space of a debugger slot kept in view under a title
// of the user's choice. Owns its window; the debugger form keeps the list of watch windows.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace dfm {
class Form;
}

namespace debugui {

class MemView;

class WatchWin : public QObject {
    Q_OBJECT
public:
    WatchWin(QWidget* parent, int slot, const QString& address, const QString& title, int type,
             int columnsIndex, QMenu* popup);
    ~WatchWin() override;

    std::unique_ptr<dfm::Form> form;
    MemView* view = nullptr;
    uint32_t startAddress = 0;
    QString addressText;
    int initialType = 0;
    int type = 0;
    int columnsIndex = 1;
    std::function<void(WatchWin*)> onClosed;
    bool syncing = false;

    static int columnsOf(int index) { return index == 0 ? 8 : index == 2 ? 32 : 16; }
    // The window as one line of a watch set file: position, size, address, type, columns,
    // selection and the title, which may hold spaces and so comes last.
    QString saveLine() const;
    // The title dialog; modal, over the watch window.
    void label();

private:
    void typeChange();
    void columnsChange();
    void resetClick();
    void setAddressText(const QString& text);
};

} // namespace debugui
