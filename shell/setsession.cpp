/*
 * Ties the machines of a linked set to their sound and their views, and computes where each
 * machine stands. A shell loads the set through loadSetOrReopen, and attachMachine must run before
 * a machine's game loads. On the way out the workers stop before the pump does, because they push
 * samples into it. The placement functions work on plain sizes and touch no widget; SetView
 * applies their results to the cabinets.
 */
#include "shell/setsession.h"

#include "base/diagswitch.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"
#include "machine/loader/gamefile.h"
#include "sound/out/setaudiopump.h"
#include "ui/cabinet/cabinet.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

constexpr QSize kFallbackSize(640, 480);

// Both sides must be above 0 because setViewRects divides by them.
QSize usableNatural(QSize natural)
{
    return natural.width() > 0 && natural.height() > 0 ? natural : kFallbackSize;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// StationWindow

StationWindow::StationWindow(MachineContext* context, MachineWorker* worker, const std::string& gamePath,
                             const std::string& layoutPath)
    : QWidget(nullptr)
{
    // Keeps a station window out of Qt's rule that closing the last window quits the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    cabinet = new Cabinet(gamePath.c_str(), layoutPath.empty() ? nullptr : layoutPath.c_str(), false, context,
                          worker ? &worker->lock() : nullptr);
    cabinet->hostedView = true;
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The layout makes the window the cabinet's parent, so the cabinet is deleted with it.
    box->addWidget(cabinet);
    setWindowTitle(QFileInfo(QString::fromLocal8Bit(gamePath.c_str())).completeBaseName());
}

StationWindow::~StationWindow() = default;

void StationWindow::closeEvent(QCloseEvent* event)
{
    if (onClose)
        onClose();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// SetView

SetView::SetView() : QWidget(nullptr)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Black shows wherever the machines leave part of the page uncovered.
    pal.setBrush(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);
}

SetView::~SetView() = default;

void SetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutMachines();
}

void SetView::layoutMachines()
{
    std::vector<QSize> naturals;
    // A missing cabinet still gets an entry, so the indexes match below; its invalid size makes
    // setViewRects reserve a 640 x 480 place.
    for (Cabinet* c : bank)
        naturals.push_back(c ? c->naturalSize() : QSize());
    std::optional<QSize> topNatural;
    if (top)
        topNatural = top->naturalSize();
    const SetViewRects r = setViewRects(size(), topNatural, naturals);
    if (top && r.top.isValid())
        top->setGeometry(r.top);
    for (size_t i = 0; i < bank.size() && i < r.bank.size(); ++i)
        if (bank[i])
            bank[i]->setGeometry(r.bank[i]);
}

// ---------------------------------------------------------------------------------------------
// SetSession

InProcessSetOptions SetSession::initialOptions()
{
    InProcessSetOptions o;
    o.startDelayMs = 500;
    o.clock = -1;
    o.writeRamFiles = true;
    o.snapshots = true;
    o.bootFresh = false;
    return o;
}

SetSession::SetSession() : options(initialOptions()) {}

SetSession::~SetSession()
{
    // A running machine pushes its sound into the pump from its worker: the workers end first,
    // and no machine keeps a sink into a pump that is about to go.
    stopAll();
    // The stations belong to the base class, which is destroyed after this body, so their sinks
    // would otherwise keep a raw pointer to a deleted pump.
    for (size_t i = 0; i < stationCount(); ++i)
        if (SetStation& s = station(static_cast<int>(i)); s.machine)
            s.machine->setAudioSink({});
    views.clear();
    audioSources.clear();
    if (pump)
        pump->stop();
    pump.reset();
}

void SetSession::attachMachine(MachineContext& m, bool saves)
{
    m.setPersistent(saves);
    m.setNoSave(!saves);
    // The pump must exist by now. The sink captures it as a raw pointer, so the pump has to
    // outlive the sink.
    const int source = pump->addSource();
    audioSources.push_back(source);
    SetAudioPump* p = pump.get();
    m.setAudioSink([p, source](const int16_t* samples, int count) { p->push(source, samples, count); });
}

void SetSession::stopMachines(bool keep)
{
    // The save comes before the stop, while the settings below are written only after it and only
    // by machines that reached Stopped.
    if (keep)
        save(nullptr);
    stopAll();
    if (keep) {
        for (size_t i = 0; i < stationCount(); ++i) {
            SetStation& s = station(static_cast<int>(i));
            if (s.stationState() != StationState::Stopped || !s.machine || !s.worker)
                continue;
            TicketLock held(s.worker->lock());
            s.machine->flushGameSettings();
        }
    }
    // The pump reads what the cabinets' machines pushed: its thread ends before they go.
    if (pump)
        pump->stop();
}

// ---------------------------------------------------------------------------------------------
// The decision

bool inProcessSetUsable(const std::string& setFile, std::string* error)
{
    // atoi gives 0 for text without a leading number, so "off" refuses just as "0" does. This
    // refusal and the next are silent; only the checker's fills error.
    if (const std::optional<std::string> v = vorn::environmentText("VORN_LINK_INPROCESS");
        v && std::atoi(v->c_str()) == 0)
        return false;
    if (countGameInstances(setFile) < 1)
        return false;
    std::string reason;
    if (!checkInProcessSet(setFile, reason)) {
        std::fprintf(stderr, "[set] %s\n", reason.c_str());
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

std::optional<bool> loadSetOrReopen(SetSession& set, const std::string& setFile, int& retries,
                                    const std::function<void()>& close, const std::function<bool()>& reopen)
{
    std::string error;
    if (!set.load(setFile, set.options, &error)) {
        std::fprintf(stderr, "[set] %s\n", error.c_str());
        close();
        retries = 0;
        return false;
    }
    if (set.resumeState() == 2) {
        close();
        // Raised before reopen so that the nested opening can read it, and cleared afterwards
        // whatever the answer.
        ++retries;
        const bool ok = reopen();
        retries = 0;
        return ok;
    }
    retries = 0;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Placement

QSize stationSize(const ScreenPlacement& placement, QSize natural)
{
    // Both sides or neither: 800 x 0 gives the natural size.
    if (placement.width > 0 && placement.height > 0)
        return QSize(placement.width, placement.height);
    return natural;
}

QSize stationWindowSize(const ScreenPlacement& placement, QSize natural)
{
    const QSize s = stationSize(placement, natural);
    return s.width() < 1 || s.height() < 1 ? kFallbackSize : s;
}

QRect topBoxRect(const std::string& positionSetting, QPoint gamePosition, const QRect& banks, QSize natural)
{
    int x = 0, y = 0, w = 0, h = 0;
    // All four numbers must be readable, but x and y are not used: "10 20 300 200" gives 300 x 200
    // at gamePosition.
    if (std::sscanf(positionSetting.c_str(), "%d %d %d %d", &x, &y, &w, &h) == 4 && w > 0 && h > 0)
        return QRect(gamePosition, QSize(w, h));
    // The box's lower edge meets the banks' top. Banks at left 0, top 500 and 1000 wide put a 400
    // x 300 box at 300,200.
    if (banks.isValid())
        return QRect(banks.left() + (banks.width() - natural.width()) / 2, banks.top() - natural.height(),
                     natural.width(), natural.height());
    return QRect(gamePosition, natural);
}

SetViewRects setViewRects(QSize view, std::optional<QSize> topNatural, const std::vector<QSize>& bankNaturals)
{
    SetViewRects out;
    out.bank.resize(bankNaturals.size());
    std::vector<QSizeF> banks;
    double W = 0, H = 0;
    // The row is as wide as all banks together and as high as the tallest.
    for (const QSize& n : bankNaturals) {
        const QSize u = usableNatural(n);
        banks.emplace_back(u);
        W += u.width();
        H = std::max(H, double(u.height()));
    }
    QSizeF T(-1, -1);
    if (topNatural) {
        const QSizeF t = usableNatural(*topNatural);
        if (!(W > 0)) {
            T = t;
            W = t.width();
        } else {
            // The box is stretched to the row's width, but made no taller than the row. Over two
            // banks of 640 x 480, a 640 x 480 box would become 1280 x 960 and is brought back to
            // 640 x 480.
            T = QSizeF(W, t.height() * W / t.width());
            if (H > 0 && T.height() > H)
                T = QSizeF(t.width() * H / t.height(), H);
        }
    }
    const double Wt = std::max(T.width(), W);
    // Without a top box T is -1 x -1, which must not reduce the height.
    const double Ht = std::max(0.0, T.height()) + H;
    if (!(Wt > 0) || !(Ht > 0))
        return out;
    // One scale for everything, the smaller ratio, so the whole fits both ways; half of what is
    // left over goes to each side.
    const double s = std::min(view.height() / Ht, view.width() / Wt);
    const double x0 = (view.width() - Wt * s) * 0.5;
    const double y0 = (view.height() - Ht * s) * 0.5;
    const double topHeight = std::max(0.0, T.height());
    if (topNatural)
        out.top = QRectF(x0 + (Wt - T.width()) * s * 0.5, y0, T.width() * s, T.height() * s).toRect();
    double x = x0 + (Wt - W) * s * 0.5;
    for (size_t i = 0; i < banks.size(); ++i) {
        // Each bank keeps its own width but gets the full row height. x adds up unrounded, so
        // rounding errors do not accumulate along the row.
        out.bank[i] = QRectF(x, y0 + topHeight * s, banks[i].width() * s, H * s).toRect();
        x += banks[i].width() * s;
    }
    return out;
}

// Sorts indexes so that stations and positions stay paired; a missing position counts as 0.
// Stations 1, 2, 3 at positions 2, 1, 2 come out as 2, 1, 3.
std::vector<int> bankOrder(const std::vector<int>& stations, const std::vector<int>& positions)
{
    std::vector<size_t> idx(stations.size());
    std::iota(idx.begin(), idx.end(), size_t{0});
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        const int pa = a < positions.size() ? positions[a] : 0;
        const int pb = b < positions.size() ? positions[b] : 0;
        return pa < pb;
    });
    std::vector<int> out;
    for (size_t i : idx)
        out.push_back(stations[i]);
    return out;
}
