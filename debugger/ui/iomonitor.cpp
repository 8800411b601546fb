// The I/O monitor. A picture is read under one hold of the machine's lock and painted from the
// copy: taken per read, the few hundred reads of one picture would queue behind the worker's
// slices one by one and a paint would last hundreds of milliseconds.
#include "debugger/ui/iomonitor.h"

#include "debugger/ui/memview.h"
#include "machine/host/machineapi.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace debugui {

namespace {

const QColor kIoBackground(28, 28, 32);
const QColor kIoLabel(200, 200, 210);
const QColor kIoUnlit(52, 52, 58);
const QColor kIoDim(150, 150, 160);

struct IoSegmentChar {
    int segments;
    char character;
};
constexpr IoSegmentChar kIoSegments[] = {{0, ' '},   {6, '1'}, {91, '2'},  {79, '3'},  {102, '4'}, {109, '5'},
                                         {125, '6'}, {7, '7'}, {127, '8'}, {111, '9'}, {63, '0'}};

// The lock of one picture: the bound machine's, else the default machine's.
TicketMutex& ioPictureLock(const MachineCalls& calls)
{
    return calls.boundLock() ? *calls.boundLock() : machineapi::defaultMachineLock();
}

} // namespace

QChar segmentCharacter(int segments)
{
    for (const IoSegmentChar& s : kIoSegments)
        if (s.segments == (segments & 0x7F))
            return QLatin1Char(s.character);
    return QLatin1Char('.');
}

IoMonitor::IoMonitor(QWidget* parent, MachineContext* machine, TicketMutex* lock)
    : QDialog(parent), MachineCalls(machine, lock)
{
    setWindowTitle(QStringLiteral("I/O Monitor"));
    resize(470, 760);
    startTimer(kIntervalMs, Qt::CoarseTimer);
}

IoPicture IoMonitor::read()
{
    // The lock is recursive: the calls below, which take it per call on a bound machine, enter
    // again without waiting.
    TicketLock held(ioPictureLock(*this));
    IoPicture p;
    for (int i = 0; i < static_cast<int>(p.lamps.size()); ++i)
        p.lamps[static_cast<size_t>(i)] = lampOn(i);
    for (int i = 0; i < static_cast<int>(p.switches.size()); ++i)
        p.switches[static_cast<size_t>(i)] = static_cast<uint8_t>(switchByte(i));
    p.meters = outputByte();
    p.triacsNow = static_cast<uint32_t>(triacPortValue());
    p.triacsSeen = readTriacSeen();
    p.aux1 = aux1Port();
    p.aux2 = aux2Port();
    p.aux1Seen = readAux1Seen();
    p.aux2Seen = readAux2Seen();
    for (int i = 0; i < static_cast<int>(p.reels.size()); ++i)
        p.reels[static_cast<size_t>(i)] = reelPosition(i);
    for (int i = 0; i < static_cast<int>(p.digits.size()); ++i)
        p.digits[static_cast<size_t>(i)] = ledDigit(i);
    p.voiceCount = systemName() == "PLUTO5" ? 2 : 0;
    for (int i = 0; i < p.voiceCount; ++i) {
        IoPicture::Voice& v = p.voices[static_cast<size_t>(i)];
        v.busy = sampleVoiceActive(i);
        v.loop = sampleVoiceLooping(i);
        v.source = sampleVoiceInfo(i) & 0xFFFFFF;
        v.percent = sampleVoiceProgress(i);
    }
    return p;
}

void IoMonitor::paintPicture(QPainter& painter, const IoPicture& values)
{
    const QRect all = painter.viewport();
    painter.fillRect(all, kIoBackground);
    QFont font = fixedFont(11);
    font.setPointSize(8);
    painter.setFont(font);
    int y = 16;
    const int x = 10;
    auto label = [&](const QString& text) {
        painter.setPen(kIoLabel);
        painter.drawText(x, y, text);
        y += 13;
    };
    auto grid = [&](const QString& text, int cells, int perRow, const QColor& lit, auto test) {
        label(text);
        for (int i = 0; i < cells; ++i)
            painter.fillRect(10 + 11 * (i % perRow), y + 11 * (i / perRow), 9, 9, test(i) ? lit : kIoUnlit);
        y += (cells + perRow - 1) / perRow * 11 + 12;
    };
    auto bits = [&](const QString& text, uint32_t value, int count, const QColor& lit) {
        label(text);
        for (int i = 0; i < count; ++i) {
            const bool on = (value >> i) & 1u;
            painter.fillRect(10 + 22 * i, y, 20, 13, on ? lit : kIoUnlit);
            painter.setPen(on ? QColor(12, 12, 18) : kIoDim);
            painter.drawText(10 + 22 * i + (i < 10 ? 6 : 3), y + 11, QString::number(i));
        }
        y += 29;
    };
    grid(QStringLiteral("Lamps (lit):"), 320, 40, QColor(80, 255, 120),
         [&](int i) { return values.lamps[static_cast<size_t>(i)]; });
    grid(QStringLiteral("Switch matrix (set):"), 128, 16, QColor(255, 90, 90),
         [&](int i) { return (values.switches[static_cast<size_t>(i / 8)] >> (i % 8)) & 1; });
    grid(QStringLiteral("Meters:"), 8, 8, QColor(255, 200, 60),
         [&](int i) { return (values.meters >> i) & 1; });
    bits(QStringLiteral("Triacs now  (MPU4 = PIA IC6 ORB bit):"), values.triacsNow, 16,
         QColor(120, 180, 255));
    bits(QStringLiteral("Triacs seen on  (per-instruction; click to reset):"), values.triacsSeen, 16,
         QColor(255, 140, 80));
    if (values.aux1 >= 0) {
        bits(QStringLiteral("AUX1 out  (pia3.ora \u2014 reel/hopper + spare):"),
             static_cast<uint32_t>(values.aux1), 8, QColor(120, 255, 200));
        bits(QStringLiteral("AUX1 seen on:"), values.aux1Seen, 8, QColor(255, 200, 120));
    }
    if (values.aux2 >= 0) {
        bits(QStringLiteral("AUX2 out  (pia3.orb):"), static_cast<uint32_t>(values.aux2), 8,
             QColor(200, 160, 255));
        bits(QStringLiteral("AUX2 seen on:"), values.aux2Seen, 8, QColor(255, 200, 120));
    }
    QString reels = QStringLiteral("Reels:  ");
    for (int r = 0; r < 6; ++r)
        if (r < 4 || values.reels[static_cast<size_t>(r)] != 0)
            reels += QStringLiteral("R%1=%2  ").arg(r).arg(values.reels[static_cast<size_t>(r)]);
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(x, y, reels);
    y += 14;
    QString digits = QStringLiteral("7-seg:  ");
    for (int d : values.digits)
        digits += segmentCharacter(d);
    painter.drawText(x, y, digits);
    y += 22;
    painter.setPen(kIoLabel);
    painter.drawText(x, y, QStringLiteral("Sound (host OKI voices):"));
    y += 14;
    if (values.voiceCount <= 0) {
        painter.setPen(kIoDim);
        painter.drawText(x, y, QStringLiteral("(no sound channels for this board)"));
        return;
    }
    for (int i = 0; i < values.voiceCount && i < static_cast<int>(values.voices.size()); ++i) {
        const IoPicture::Voice& v = values.voices[static_cast<size_t>(i)];
        painter.fillRect(10, y - 9, 12, 12, v.busy ? QColor(80, 255, 120) : QColor(72, 50, 50));
        if (v.busy) {
            painter.setPen(QColor(120, 255, 160));
            painter.drawText(28, y,
                             QStringLiteral("ch%1  BUSY  %2%  src=%3%4")
                                 .arg(i)
                                 .arg(v.percent)
                                 .arg(v.source, 6, 16, QLatin1Char('0'))
                                 .arg(v.loop ? QStringLiteral("  (loop)") : QString()));
        } else {
            painter.setPen(kIoDim);
            painter.drawText(28, y, QStringLiteral("ch%1  silent").arg(i));
        }
        y += 14;
    }
}

void IoMonitor::timerEvent(QTimerEvent* event)
{
    (void)event;
    update();
}

void IoMonitor::mousePressEvent(QMouseEvent* event)
{
    {
        TicketLock held(ioPictureLock(*this));
        clearSeen();
    }
    event->accept();
    update();
}

void IoMonitor::paintEvent(QPaintEvent* event)
{
    (void)event;
    const IoPicture values = read();
    QPainter painter(this);
    paintPicture(painter, values);
}

} // namespace debugui
