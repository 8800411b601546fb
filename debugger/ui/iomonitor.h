#pragma once
// The I/O monitor: about fifteen times a second, the running machine's outputs and inputs as
// coloured cells and bit boxes (lamps, switch matrix, meters, triacs now and seen, the AUX ports,
// reels, 7-segment digits and the host's OKI voices). It changes nothing but the accumulators of
// the output bits seen on, which a click clears.
#include "machine/host/machinecalls.h"

#include <QChar>
#include <QDialog>

#include <array>
#include <cstdint>

class QImage;

namespace debugui {

// The character of a 7-segment pattern (low seven bits): digits, a blank for no segments, "."
// for any pattern outside the table.
QChar segmentCharacter(int segments);

// The values of one picture, read under one hold of the machine's lock.
struct IoPicture {
    std::array<bool, 320> lamps{};
    std::array<uint8_t, 16> switches{};
    int meters = 0;
    uint32_t triacsNow = 0, triacsSeen = 0;
    int aux1 = -1, aux2 = -1;
    uint32_t aux1Seen = 0, aux2Seen = 0;
    std::array<int, 6> reels{};
    std::array<int, 8> digits{};
    struct Voice {
        bool busy = false, loop = false;
        uint32_t source = 0;
        int percent = 0;
    };
    int voiceCount = 0;
    std::array<Voice, 2> voices{};
};

class IoMonitor : public QDialog, public MachineCalls {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 66;

    // Without a machine it watches the default machine.
    explicit IoMonitor(QWidget* parent = nullptr, MachineContext* machine = nullptr,
                       TicketMutex* lock = nullptr);

    // One picture's values: every read under one hold of the machine's lock.
    IoPicture read();
    // Paints a picture of values on painter's device (the window's size).
    static void paintPicture(QPainter& painter, const IoPicture& values);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace debugui
