#pragma once
// Keeps the Escape key from closing a tool dialog built from a form text: the older program's
// tools stayed open on Escape, and a user who presses it by habit would lose a live edit. The
// tool window makes one with its window as parent and installs it on that window.
#include <QObject>

namespace tooldisc {

class NoEscape : public QObject {
    Q_OBJECT
public:
    explicit NoEscape(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tooldisc

namespace tooldisco {
// The LED array tool's name for the same filter.
using NoEscape = tooldisc::NoEscape;
} // namespace tooldisco
