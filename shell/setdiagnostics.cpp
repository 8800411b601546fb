/*
 * Turns three environment settings into timed work on an open set. The two parsers build plain
 * records, and startSetInput and startSetShots arm a single-shot timer for each record. The log is
 * an object of its own that writes a status line each second for each running machine. A set can
 * close while timers are pending, so each callback carries the session pointer it was armed for
 * and checks it against the current set before touching a machine or view. The log reads machine
 * state under the worker's lock, because the machines run on their own threads.
 */
#include "shell/setdiagnostics.h"

#include "base/diagswitch.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"
#include "shell/mainwindowsets.h"
#include "shell/setsession.h"
#include "sound/out/setaudiopump.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

// ---------------------------------------------------------------------------------------------
// Reading the switches

std::vector<SetInputItem> parseSetInput(const QString& script)
{
    // An item is stored only at the end of the loop body, so each early continue drops that item
    // alone and the rest of the script still runs. For example, "0:2.5:click:100,50" becomes
    // machine 0, a delay of 2500 ms and a click at 100,50 held for 200 ms.
    std::vector<SetInputItem> out;
    for (const QString& raw : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = raw.split(QLatin1Char(':'));
        if (f.size() < 3)
            continue;
        bool okMachine = false, okTime = false;
        SetInputItem item;
        // A negative machine number passes here; machineView turns it away when the item falls
        // due.
        item.machine = f[0].trimmed().toInt(&okMachine);
        const double seconds = f[1].trimmed().toDouble(&okTime);
        if (!okMachine || !okTime || seconds < 0)
            continue;
        // Capped so that the value still fits an int: 3000000 seconds would be 3.0e9 ms and
        // becomes 2.0e9.
        item.delayMs = static_cast<int>(std::min(seconds * 1000.0, 2.0e9));
        // Unlike the numbers, the action is not trimmed, so a space in front of it drops the item.
        const QString& action = f[2];
        // A click or hold without a point fails this test, matches no later branch and is dropped
        // by the final else.
        if ((action == QLatin1String("click") || action == QLatin1String("hold")) && f.size() >= 4) {
            const QStringList xy = f[3].split(QLatin1Char(','));
            bool okX = false, okY = false;
            if (xy.size() != 2)
                continue;
            item.point = QPointF(xy[0].trimmed().toDouble(&okX), xy[1].trimmed().toDouble(&okY));
            if (!okX || !okY)
                continue;
            item.kind = SetInputItem::Kind::Click;
            item.holdMs = 200;
            // The hold time is optional: left out or unreadable it stays 200, and a negative one
            // becomes 0. A plain click ignores a fifth field.
            if (action == QLatin1String("hold") && f.size() >= 5) {
                bool okHold = false;
                const int hold = f[4].trimmed().toInt(&okHold);
                if (okHold)
                    item.holdMs = std::max(0, hold);
            }
        } else if (action == QLatin1String("switch") && f.size() >= 5) {
            // Here the hold time is required, and a negative one drops the item instead of being
            // raised to 0.
            bool okSw = false, okHold = false;
            item.number = f[3].trimmed().toInt(&okSw);
            item.holdMs = f[4].trimmed().toInt(&okHold);
            if (!okSw || !okHold || item.holdMs < 0)
                continue;
            item.kind = SetInputItem::Kind::Switch;
        } else if (action == QLatin1String("note")) {
            item.kind = SetInputItem::Kind::Note;
        } else if (action == QLatin1String("clickcoin")) {
            item.kind = SetInputItem::Kind::ClickCoin;
        } else if (action.startsWith(QLatin1String("coin"))) {
            // A prefix match, so the index is written directly after the word: "coin2" gives 2.
            item.kind = SetInputItem::Kind::Coin;
            item.number = action.mid(4).toInt(); // 0 when it is not a number
        } else {
            continue;
        }
        out.push_back(item);
    }
    return out;
}

SetShotPlan parseSetShots(const QString& value)
{
    SetShotPlan plan;
    QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() < 2)
        return plan;
    // Times are taken from the back because the base may contain commas itself: "out,a,1,2.5"
    // gives the base "out,a" and the times 1 and 2.5. The first part that is not a time ends the
    // search, and one part is left over for the base in any case.
    while (parts.size() > 1) {
        bool ok = false;
        const double t = parts.last().trimmed().toDouble(&ok);
        if (!ok || t < 0)
            break;
        // Both lists grow at the front together, so one index means the same shot in each. The
        // text goes into the file name and the number sets the timer.
        plan.times.prepend(parts.last());
        plan.seconds.insert(plan.seconds.begin(), t);
        parts.removeLast();
    }
    plan.base = parts.join(QLatin1Char(','));
    // Without a single time the base would hold the whole text; resetting the plan keeps a
    // half-filled one from reaching the caller.
    if (plan.base.isEmpty() || plan.times.isEmpty()) {
        plan = SetShotPlan{};
    }
    return plan;
}

// ---------------------------------------------------------------------------------------------
// The set log

char alphaDisplayChar(int code)
{
    // Codes 0 to 31 map to 64 to 95 and codes 32 to 63 stand for themselves, so 1 gives 'A' and 48
    // gives '0'. Anything else becomes a space, which keeps the display text at one character per
    // position.
    if (code < 0 || code > 63)
        return ' ';
    return static_cast<char>(code < 32 ? code + 64 : code);
}

// The fixed part is cut off at the buffer's size if it grows too long. The link text is appended
// as a string afterwards, so its length is not bound by that buffer.
std::string formatSetStatus(const SetStatusLine& s)
{
    char tickets[96] = "";
    if (s.tickets)
        std::snprintf(tickets, sizeof tickets, " | tickets out %u travel %.2f", s.ticketsOut, s.travel);
    char head[512];
    std::snprintf(
        head, sizeof head,
        "%5.1fs | alpha [%s] | LED %s | money in %d out %d%s | sound pushed %llu taken %llu | %s, bytes "
        "sent %llu received %llu; ",
        s.seconds, s.alpha.c_str(), s.leds.c_str(), s.moneyIn, s.moneyOut, tickets, s.soundPushed,
        s.soundTaken, s.topBox ? "top box" : "linked machine (connected)", s.sent, s.received);
    return std::string(head) + s.linkText + "\n";
}

namespace {

// The log files of one set and the second's tick that writes them; lives until the first tick
// after the set is gone.
class SetLog : public QObject {
public:
    // The owner becomes the QObject parent, so the log is destroyed with it if no tick has removed
    // it before.
    SetLog(QObject* owner, SetSession* set, std::function<bool(SetSession*)> isCurrent)
        : QObject(owner), set_(set), isCurrent_(std::move(isCurrent))
    {
    }
    ~SetLog() override { closeFiles(); }

    bool open(const std::string& folder)
    {
        bool any = false;
        for (size_t i = 0; i < set_->stationCount(); ++i) {
            const std::string name = folder + "/m" + std::to_string(i) + ".log";
            std::FILE* f = std::fopen(name.c_str(), "w");
            // A failed open is stored as null too, so that the index in files_ stays the station's
            // index.
            files_.push_back(f);
            if (!f)
                continue;
            any = true;
            const StationStatus st = set_->stationStatus(static_cast<int>(i));
            std::fprintf(f, "game %s, link position %d, %s\n", st.gamePath.c_str(), st.netId,
                         st.topBox ? "top box / single" : "linked machine");
            // Flushed at once, here and after each status line, so that the text survives if the
            // process ends abruptly.
            std::fflush(f);
        }
        return any;
    }

    void start()
    {
        clock_.start();
        auto* timer = new QTimer(this);
        timer->setInterval(1000);
        connect(timer, &QTimer::timeout, this, [this] { writeSetStatus(); });
        timer->start();
    }

    void writeSetStatus()
    {
        // This must come first: set_ may already be destroyed, and the comparison in isCurrent is
        // the one use of it allowed until then. A missing isCurrent counts as a set that is gone.
        if (!isCurrent_ || !isCurrent_(set_)) {
            // deleteLater acts only once control is back in the event loop, so the files are
            // closed now. The timer is a child and goes with the log.
            closeFiles();
            deleteLater();
            return;
        }
        const double seconds = clock_.elapsed() / 1000.0;
        for (size_t i = 0; i < files_.size() && i < set_->stationCount(); ++i) {
            std::FILE* f = files_[i];
            SetStation& st = set_->station(static_cast<int>(i));
            // A machine that is not running just gets no line for this second; its file stays open
            // and continues if it runs later.
            if (!f || st.stationState() != StationState::Running || !st.machine || !st.worker)
                continue;
            SetStatusLine line;
            line.seconds = seconds;
            line.topBox = st.topBox;
            {
                // The lock covers only the copying out of the machine. Formatting and the file
                // write come after its release, so a slow disk keeps nobody waiting for the
                // machine.
                TicketLock held(st.worker->lock());
                MachineContext& m = *st.machine;
                for (int p = 0; p < 16; ++p)
                    line.alpha.push_back(alphaDisplayChar(m.alphaChar(p)));
                // Two digits and the terminator. The mask keeps a negative value from printing
                // more: -1 gives FF, not FFFFFFFF. Sixteen digits of the display make 32
                // characters.
                char hex[3];
                for (int d = 0; d < 16; ++d) {
                    std::snprintf(hex, sizeof hex, "%02X", m.ledDigit(d) & 0xFF);
                    line.leds += hex;
                }
                const MeterRecord meters = m.meters();
                line.moneyIn = meters.totalIn;
                line.moneyOut = meters.totalOut;
                uint32_t tickets = 0;
                double travel = 0;
                int32_t number = 0;
                // When this answers false the ticket fields keep their defaults and
                // formatSetStatus leaves that section out. The call also fills number, which the
                // log does not show.
                if (m.pollTicketPrinter(tickets, travel, number)) {
                    line.tickets = true;
                    line.ticketsOut = tickets;
                    line.travel = travel;
                }
                line.linkText = m.linkStatusText();
            }
            // Source i is taken as station i's, which holds as long as attachMachine ran once per
            // station in station order. A station beyond the list logs zeros.
            if (set_->pump && i < set_->audioSources.size()) {
                const SetAudioPump::Stats stats = set_->pump->sourceStats(set_->audioSources[i]);
                line.soundPushed = stats.pushed;
                line.soundTaken = stats.mixed;
            }
            // A negative port has no counters on the link bus; both counts then stay 0.
            if (st.port >= 0) {
                const LinkCounters c = set_->linkBus().counters(st.port);
                line.sent = c.sent;
                line.received = c.received;
            }
            std::fputs(formatSetStatus(line).c_str(), f);
            std::fflush(f);
        }
    }

private:
    void closeFiles()
    {
        // Taken by reference so that the null is stored back: the destructor calls this again
        // after the last tick and must find nothing to close.
        for (std::FILE*& f : files_)
            if (f) {
                std::fclose(f);
                f = nullptr;
            }
    }

    // Borrowed, and not kept alive by the log.
    SetSession* set_;
    std::function<bool(SetSession*)> isCurrent_;
    std::vector<std::FILE*> files_;
    QElapsedTimer clock_;
};

} // namespace

// Nothing is handed back to the caller, as the log belongs to owner and removes itself. The
// seconds in the lines count from this call, not from the start of a machine.
void startSetLog(QObject* owner, SetSession* set, std::function<bool(SetSession*)> isCurrent)
{
    const std::optional<std::string> folder = vorn::environmentText("VORN_SET_LOG");
    if (!folder || folder->empty() || !set || !owner)
        return;
    auto* log = new SetLog(owner, set, std::move(isCurrent));
    log->open(*folder);
    log->start();
}

// ---------------------------------------------------------------------------------------------
// The main window's script and shots

Cabinet* MainWindowSets::machineView(int m) const
{
    // Number 0 is the window's own cabinet and the others are shifted by one, so 3 reads views[2].
    // The answer is null past the end and also for a view whose machine did not load.
    if (!set || m < 0)
        return nullptr;
    if (m == 0)
        return w.mainCabinet;
    const size_t i = static_cast<size_t>(m - 1);
    return i < set->views.size() ? set->views[i].cabinet : nullptr;
}

void MainWindowSets::startSetInput()
{
    const std::optional<std::string> script = vorn::environmentText("VORN_SET_INPUT");
    if (!set || !script)
        return;
    SetSession* s = set.get();
    // All items are armed at once and each delay counts from now, so the order in the script does
    // not matter.
    for (const SetInputItem& item : parseSetInput(QString::fromLocal8Bit(script->c_str()))) {
        QTimer::singleShot(item.delayMs, this, [this, s, item] {
            if (!isCurrent(s))
                return;
            // Looked up when the item is due rather than when it is armed, since the views can
            // change in between.
            Cabinet* view = machineView(item.machine);
            if (!view)
                return;
            const int m = item.machine;
            switch (item.kind) {
            case SetInputItem::Kind::Click:
                std::fprintf(stderr, "[set] input: click on m%d's layout at %.0f,%.0f, held %d ms\n", m,
                             item.point.x(), item.point.y(), item.holdMs);
                view->clickAtLayoutPoint(item.point, item.holdMs);
                break;
            case SetInputItem::Kind::Switch: {
                std::fprintf(stderr, "[set] input: switch %d of m%d held %d ms\n", item.number, m,
                             item.holdMs);
                view->pressSwitch(item.number);
                // The release needs both tests: kept turns null when the cabinet is destroyed,
                // while isCurrent fails when the set was replaced, even if the cabinet lives on.
                QPointer<Cabinet> kept(view);
                QTimer::singleShot(item.holdMs, this, [this, s, kept, sw = item.number] {
                    if (isCurrent(s) && kept)
                        kept->releaseSwitch(sw);
                });
                break;
            }
            case SetInputItem::Kind::Note:
                std::fprintf(stderr, "[set] input: note through m%d's view (note input %d, ready %d)\n", m,
                             view->hasNoteInput() ? 1 : 0, view->noteAccepted() ? 1 : 0);
                view->overlayNoteTap();
                break;
            case SetInputItem::Kind::ClickCoin: {
                const int index = view->coinButtonIndex();
                // The layout's size is a divisor below, and the index must lie within the slots. A
                // view without a usable coin button skips the item without a log line.
                if (index < 0 || static_cast<size_t>(index) >= view->buttonSlots.size() ||
                    view->layoutWidth <= 0 || view->layoutHeight <= 0)
                    break;
                const ButtonSlot& b = view->buttonSlots[static_cast<size_t>(index)];
                const QRectF area = view->layoutViewRect();
                // The button's centre, scaled from layout units to the view. With x 100 and width
                // 40 in a layout 800 wide, shown in an area 400 wide that starts at 10, the result
                // is 10 + 120 * 400 / 800 = 70.
                const QPointF at(area.x() + (b.x + b.width * 0.5) * area.width() / view->layoutWidth,
                                 area.y() + (b.y + b.height * 0.5) * area.height() / view->layoutHeight);
                std::fprintf(stderr, "[set] input: mouse on m%d's coin area at %.0f,%.0f of its view\n", m,
                             at.x(), at.y());
                // A mouse event takes the view's own input path, hit test included, whereas the
                // Coin item calls insertCoin directly.
                QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view, &press);
                QPointer<Cabinet> kept(view);
                QTimer::singleShot(150, this, [this, s, kept, at] {
                    if (!isCurrent(s) || !kept)
                        return;
                    // The global point is worked out again because the window may have moved in
                    // the 150 ms. Qt reports the buttons still held after a release, hence
                    // NoButton.
                    QMouseEvent release(QEvent::MouseButtonRelease, at, kept->mapToGlobal(at), Qt::LeftButton,
                                        Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(kept.data(), &release);
                });
                break;
            }
            case SetInputItem::Kind::Coin:
                std::fprintf(stderr, "[set] input: coin %d through m%d's view\n", item.number, m);
                view->insertCoin(item.number);
                break;
            }
        });
    }
}

void MainWindowSets::startSetShots()
{
    const std::optional<std::string> value = vorn::environmentText("VORN_SET_SHOT");
    if (!set || !value)
        return;
    const SetShotPlan plan = parseSetShots(QString::fromLocal8Bit(value->c_str()));
    if (plan.empty())
        return;
    // The greatest time ends the run, not the one written last: with "5,2" the shot at 5 seconds
    // is the final one.
    const double last = *std::max_element(plan.seconds.begin(), plan.seconds.end());
    SetSession* s = set.get();
    for (int i = 0; i < plan.times.size(); ++i) {
        // A lone shot gives plain names such as m0.png; with several, the time as written is
        // added, as in m0_2.5.png, so that they do not overwrite each other.
        const QString suffix = plan.times.size() == 1 ? QString() : QStringLiteral("_") + plan.times[i];
        const double t = plan.seconds[static_cast<size_t>(i)];
        const int ms = static_cast<int>(std::min(t * 1000.0, 2.0e9));
        QTimer::singleShot(ms, this, [this, s, base = plan.base, suffix, isLast = t >= last] {
            if (isCurrent(s))
                takeSetShot(base, suffix, isLast);
        });
    }
}

void MainWindowSets::takeSetShot(const QString& base, const QString& suffix, bool last)
{
    if (!set)
        return;
    // Machine 0's picture is the whole main window, not just its cabinet.
    w.grab().save(base + QStringLiteral("/m0") + suffix + QStringLiteral(".png"));
    // View i is saved as m(i+1), the same numbering the input script uses. A view with neither
    // window nor cabinet leaves its number unused, so the other names do not shift.
    for (size_t i = 0; i < set->views.size(); ++i) {
        const QString name = base + QStringLiteral("/m%1").arg(i + 1) + suffix + QStringLiteral(".png");
        const StationView& v = set->views[i];
        if (v.window)
            v.window->grab().save(name);
        else if (v.cabinet)
            v.cabinet->grab().save(name);
    }
    if (!last)
        return;
    for (size_t j = 0; j < set->stationCount(); ++j) {
        const StationStatus st = set->stationStatus(static_cast<int>(j));
        const SetStation& station = set->station(static_cast<int>(j));
        // Stays at its defaults for a station without a port.
        LinkCounters c;
        if (station.port >= 0)
            c = set->linkBus().counters(station.port);
        std::fprintf(stderr, "[set] m%zu position %d state %d link sent %llu received %llu\n", j, st.netId,
                     static_cast<int>(st.state), static_cast<unsigned long long>(c.sent),
                     static_cast<unsigned long long>(c.received));
    }
    std::fflush(stderr);
    if (quitHook)
        quitHook();
    else
        QCoreApplication::quit();
}
