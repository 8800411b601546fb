#include "ui/maincabinet.h"

#include "machine/host/machineapi.h"
#include "machine/host/machineworker.h"

#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>

namespace {

// Holds a lock and records the longest wait for it.
class TimedLock {
public:
    TimedLock(TicketMutex* m, std::int64_t& longest) : m_(m)
    {
        if (!m_)
            return;
        QElapsedTimer t;
        t.start();
        m_->lock();
        longest = std::max<std::int64_t>(longest, t.nsecsElapsed());
    }
    ~TimedLock()
    {
        if (m_)
            m_->unlock();
    }
    TimedLock(const TimedLock&) = delete;
    TimedLock& operator=(const TimedLock&) = delete;

private:
    TicketMutex* m_;
};

} // namespace

void MainCabinet::runOnWorker(MachineWorker* worker)
{
    worker_ = worker;
    clock.runElsewhere = worker != nullptr || boundMachine() != nullptr;
    bootWatch_.start();
    bootMachineMs_ = 0.0;
    if (worker_)
        driveWorker();
}

void MainCabinet::driveWorker()
{
    if (!worker_)
        return;
    // The boot's machine time is counted in the clock's turbo slices, so its settling rules hold
    // unchanged while the worker runs the cycles.
    const double wallMs = static_cast<double>(bootWatch_.restart());
    if (clock.turbo && !clock.held) {
        bootMachineMs_ += wallMs * clock.speed;
        while (clock.turbo && bootMachineMs_ >= EmulationClock::kTurboSliceMs) {
            bootMachineMs_ -= EmulationClock::kTurboSliceMs;
            clock.turboMachineMs += EmulationClock::kTurboSliceMs;
            ++clock.turboSlices;
            clock.checkBootSettled();
        }
    } else {
        bootMachineMs_ = 0.0;
    }
    double factor = clock.speed;
    if (!clock.turbo) {
        // The audio trim as the clock would apply it to cycles of its own.
        clock.runElsewhere = false;
        factor *= clock.audioTrim();
        clock.runElsewhere = true;
    }
    worker_->setSpeedFactor(factor);
    worker_->setPaused(clock.held || !gameLoaded);
}

char MainCabinet::ledCharacter(int segments)
{
    switch (segments & 0x7F) {
    case 0: return ' ';
    case 63: return '0';
    case 6: return '1';
    case 91: return '2';
    case 79: return '3';
    case 102: return '4';
    case 109: return '5';
    case 125: return '6';
    case 7: return '7';
    case 127: return '8';
    case 111: return '9';
    default: return '.';
    }
}

void MainCabinet::writeStatusTexts()
{
    if (!gameLoaded)
        return;
    if (ledLabel) {
        QString digits;
        for (int d = 0; d < 8; ++d)
            digits += QLatin1Char(ledCharacter(ledDigit(d)));
        ledLabel->setText(QStringLiteral("  LED [%1]   coins in: %2   samples: %3  ")
                              .arg(digits)
                              .arg(coinsIn)
                              .arg(samplePlayerTriggers()));
    }
    if (reelsLabel) {
        int highest = -1;
        for (const ReelSlot& r : reelSlots)
            highest = std::max(highest, r.number);
        QString text = QStringLiteral("  reels ");
        for (int n = 0; n <= highest; ++n) {
            for (const ReelSlot& r : reelSlots) {
                if (r.number != n)
                    continue;
                const int position = reelPosition(n);
                int symbol = -1;
                if (r.drumRows >= 1 && r.bandHeight >= 1 && r.symbols >= 1 && r.symbolHeight >= 1 &&
                    static_cast<int>(r.drum.size()) > r.drumRows / 2) {
                    const int row = static_cast<int>(reelBandOffset(r, position) +
                                                     r.drum[static_cast<std::size_t>(r.drumRows / 2)]);
                    symbol = wrapBandRow(row, r.bandHeight) / r.symbolHeight % r.symbols;
                }
                text += QStringLiteral("R%1:p%2/s%3  ").arg(n).arg(position).arg(symbol);
            }
        }
        reelsLabel->setText(text);
    }
    if (speedLabel) {
        if (!speedLabelClock_.isValid()) {
            speedLabelClock_.start();
            speedLabelCycles_ = totalCycles();
        } else if (speedLabelClock_.elapsed() >= 500) {
            const std::uint32_t now = totalCycles();
            const double rate = (now - speedLabelCycles_) / (speedLabelClock_.elapsed() / 1000.0);
            speedLabelCycles_ = now;
            speedLabelClock_.restart();
            speedLabel->setText(QStringLiteral("  %1x %2 (measured %3 MHz)  ")
                                    .arg(clock.speed, 0, 'f', 2)
                                    .arg(clock.turbo ? QStringLiteral("BOOT") : QStringLiteral("    "))
                                    .arg(rate / 1e6, 0, 'f', 2));
        }
    }
}

void MainCabinet::timerEvent(QTimerEvent* event)
{
    if (!worker_) {
        Cabinet::timerEvent(event);
        writeStatusTexts();
        return;
    }
    // The tick and its frame read the machine under one hold of the lock, so a frame never
    // mixes outputs of two slices; the worker waits at most for this one frame.
    TimedLock held(&machineapi::defaultMachineLock(), longestLockWaitNs);
    Cabinet::timerEvent(event);
    driveWorker();
    writeStatusTexts();
    if (isVisible())
        repaint();
}

void MainCabinet::paintEvent(QPaintEvent* event)
{
    TimedLock held(worker_ ? &machineapi::defaultMachineLock() : nullptr, longestLockWaitNs);
    Cabinet::paintEvent(event);
}
