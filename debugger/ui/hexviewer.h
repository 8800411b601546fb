#pragma once
// The hex viewer ("Mem Viewer"): a debugger slot's code ROM as a hex dump that is searched for a
// text or a byte sequence. Owns its window; the debugger form that opens it owns the viewer.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace dfm {
class Form;
}

namespace debugui {

class MemView;

class HexViewer : public QObject {
    Q_OBJECT
public:
    HexViewer(QWidget* parent, int slot);
    ~HexViewer() override;

    std::unique_ptr<dfm::Form> form;
    MemView* view = nullptr;
    std::function<void()> onClosed;
    std::function<void(int kind, unsigned address)> addBreakpoint;
    std::function<void(const QString& address)> showCode;
    std::function<void(const QString& address)> showMemory;
    int slot = -1;

    static constexpr int kCodeSpace = 1;

    bool searching() const { return search_.active; }
    // Start positions compared per turn of the event loop, so a search over a 4 GiB space
    // leaves the window responsive; at most this many bytes are read at once.
    static constexpr uint64_t kChunk = 1u << 20;

private:
    struct Search {
        bool active = false;
        QByteArray pattern;
        bool fold = false;
        uint64_t next = 0;
        uint64_t size = 0;
    };

    void searchClick();
    void searchTypeClick();
    void resetClick();
    void step();
    void finish(bool found, uint64_t at);
    void setStatus(const QString& text);

    Search search_;
    QTimer* timer_ = nullptr;
    QByteArray bytes_, readable_;
    std::vector<int> values_;
};

// The bytes a search text stands for: Latin-1 text (letters upper-cased when folding case), or
// pairs of hex digits with a "0" put in front of an odd count.
QByteArray searchPattern(const QString& text, bool hex, bool fold);

} // namespace debugui
