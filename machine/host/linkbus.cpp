/*
 * Carries link bytes between machines without running one machine's code on behalf of another. The
 * hook that goOnline installs feeds send, which stamps the event, copies the routing facts under
 * the bus mutex, lets the topology pick targets and appends a copy to each target's queue; deliver
 * later empties that queue into the receiving machine through its adapter. The bus mutex, the
 * queue mutexes and the trace mutexes are never held together here, so there is no lock order to
 * keep, and a new method should stay that way.
 */
#include "machine/host/linkbus.h"

#include <algorithm>
#include <chrono>

#include "base/files.h"
#include "machine/host/machinecontext.h"

// Each Port is held by pointer and stays in the list until the bus dies, so a Port pointer remains
// good after the bus mutex is released, even when attach makes the vector grow.
struct LinkBus::Port {
    MachineContext* machine = nullptr;
    bool hub = false;
    std::unique_ptr<LinkAdapter> adapter;
    int32_t netId = 0;
    bool online = false; // guarded by the bus mutex

    std::mutex queueMutex; // the queue and the counters
    std::deque<LinkEvent> queue;
    // Counts the port's goings on and off the link. Written under the queue mutex, read in the
    // routing snapshot: an event routed before a disconnect finds it moved on and is dropped, so
    // a reconnect never receives a byte sent while the port was off.
    std::atomic<uint64_t> session{0};
    LinkCounters counters;

    std::string name;
    std::mutex traceMutex;
    std::FILE* traceFile = nullptr;
};

// ---- adapter

int32_t BridgeLinkAdapter::netId(MachineContext& machine)
{
    return machine.linkHookValue();
}

void BridgeLinkAdapter::installSendHook(MachineContext& machine, LinkSink sink)
{
    // The casts keep the low 8 bits of data and the low 16 of param, so data 0x1FF travels as
    // 0xFF. The source fields and the sequence stay at their defaults because send fills them in.
    machine.host().linkSendHook = [sink = std::move(sink)](int kind, int data, int param, int target) {
        LinkEvent e;
        e.kind = kind;
        e.targetNetId = target;
        e.data = static_cast<uint8_t>(data);
        e.param = static_cast<uint16_t>(param);
        sink(e);
    };
}

void BridgeLinkAdapter::removeSendHook(MachineContext& machine)
{
    machine.host().linkSendHook = nullptr;
}

void BridgeLinkAdapter::deliver(MachineContext& machine, const LinkEvent& event)
{
    // Kinds 11 to 18 become channels 1 to 8, so kind 13 arrives on channel 3. Any other kind ends
    // here without a sound, although the bus has queued and counted it like the rest.
    if (event.kind < 11 || event.kind > 18)
        return;
    MachineHost& h = machine.host();
    if (h.board.link.receive)
        h.board.link.receive(event.kind - 10, event.data, event.param);
}

// ---- topology

void StarTopology::route(const LinkEvent& event, const std::vector<LinkPortView>& ports,
                         std::vector<int32_t>& targets) const
{
    targets.clear();
    const LinkPortView* sender = nullptr;
    for (const LinkPortView& v : ports) {
        if (v.index == event.sourceIndex)
            sender = &v;
    }
    if (!sender)
        return;
    for (const LinkPortView& v : ports) {
        if (&v == sender || v.index == sender->index || !v.online)
            continue;
        if (sender->hub) {
            if (v.hub)
                continue;
            // With target 5 only ports of NetId 5 match; with target 0 each one whose NetId is not
            // 0 does. A slave with NetId 0 therefore cannot be reached from the hub at all.
            if (event.targetNetId != 0 ? v.netId == event.targetNetId : v.netId != 0)
                targets.push_back(v.index);
        } else if (v.hub) {
            // The target NetId is not looked at in this direction: a slave's event goes to each
            // online hub port.
            targets.push_back(v.index);
        }
    }
}

// ---- bus

LinkBus::LinkBus(std::unique_ptr<LinkTopology> topology) : topology_(std::move(topology)) {}

LinkBus::~LinkBus()
{
    for (auto& p : ports_) {
        if (p->traceFile)
            std::fclose(p->traceFile);
    }
}

// Takes the bus mutex itself, and that mutex is not recursive, so a caller must not hold it. An
// index out of range gives null, which the callers treat as nothing to do.
LinkBus::Port* LinkBus::portAt(int port)
{
    std::lock_guard<std::mutex> g(mutex_);
    return port >= 0 && static_cast<size_t>(port) < ports_.size() ? ports_[static_cast<size_t>(port)].get()
                                                                  : nullptr;
}

int LinkBus::attach(MachineContext* machine, bool hub, std::unique_ptr<LinkAdapter> adapter)
{
    auto p = std::make_unique<Port>();
    p->machine = machine;
    p->hub = hub;
    p->adapter = adapter ? std::move(adapter) : std::make_unique<BridgeLinkAdapter>();
    // Read once and kept for the life of the port, so a NetId that changes in the machine later is
    // not seen by the routing.
    p->netId = machine ? p->adapter->netId(*machine) : 0;
    std::lock_guard<std::mutex> g(mutex_);
    ports_.push_back(std::move(p));
    return static_cast<int>(ports_.size() - 1);
}

void LinkBus::goOnline(int port)
{
    Port* p = portAt(port);
    if (!p || !p->machine)
        return;
    // The hook holds a bare pointer to this bus and must not fire after the bus is gone; detach
    // takes it out. A send that comes before the online flag is set below is refused.
    p->adapter->installSendHook(*p->machine, [this, port](const LinkEvent& e) { send(port, e); });
    {
        std::lock_guard<std::mutex> q(p->queueMutex);
        // Raised before the port shows as online. The other way round, a send could see the port
        // online with the old count and then have its event dropped as stale.
        p->session.fetch_add(1);
    }
    std::lock_guard<std::mutex> g(mutex_);
    p->online = true;
}

bool LinkBus::isOnline(int port)
{
    std::lock_guard<std::mutex> g(mutex_);
    return port >= 0 && static_cast<size_t>(port) < ports_.size() &&
           ports_[static_cast<size_t>(port)]->online;
}

void LinkBus::detach(int port)
{
    Port* p = portAt(port);
    if (!p)
        return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Cleared first, so that later routing snapshots leave this port out while the rest is
        // taken down.
        p->online = false;
    }
    if (p->machine)
        p->adapter->removeSendHook(*p->machine);
    std::lock_guard<std::mutex> q(p->queueMutex);
    // The count moves and the queue empties under one lock. A send already past its snapshot
    // either queued before this, and is cleared here, or finds the count changed and drops its
    // copy.
    p->session.fetch_add(1);
    p->queue.clear();
}

int LinkBus::netId(int port)
{
    std::lock_guard<std::mutex> g(mutex_);
    return port >= 0 && static_cast<size_t>(port) < ports_.size() ? ports_[static_cast<size_t>(port)]->netId
                                                                  : 0;
}

size_t LinkBus::pendingCount(int port)
{
    Port* p = portAt(port);
    if (!p)
        return 0;
    std::lock_guard<std::mutex> q(p->queueMutex);
    return p->queue.size();
}

LinkCounters LinkBus::counters(int port)
{
    Port* p = portAt(port);
    if (!p)
        return {};
    std::lock_guard<std::mutex> q(p->queueMutex);
    return p->counters;
}

size_t LinkBus::portCount()
{
    std::lock_guard<std::mutex> g(mutex_);
    return ports_.size();
}

void LinkBus::setPortName(int port, std::string name)
{
    if (Port* p = portAt(port)) {
        std::lock_guard<std::mutex> t(p->traceMutex);
        p->name = std::move(name);
    }
}

std::string LinkBus::portName(int port)
{
    Port* p = portAt(port);
    if (!p)
        return {};
    std::lock_guard<std::mutex> t(p->traceMutex);
    return p->name;
}

void LinkBus::setTraceName(std::string name)
{
    std::lock_guard<std::mutex> g(mutex_);
    traceName_ = std::move(name);
}

void LinkBus::send(int port, LinkEvent event)
{
    event.sourceIndex = port;
    // Taken before the online check, so a refused send leaves a gap; the numbers do not count
    // events.
    event.sequence = sequence_.fetch_add(1);
    std::vector<LinkPortView> views;
    std::vector<uint64_t> sessions;
    Port* sender = nullptr;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (port < 0 || static_cast<size_t>(port) >= ports_.size() ||
            !ports_[static_cast<size_t>(port)]->online)
            return; // a port off the link neither sends nor counts
        sender = ports_[static_cast<size_t>(port)].get();
        event.sourceNetId = sender->netId;
        views.reserve(ports_.size());
        sessions.reserve(ports_.size());
        for (size_t i = 0; i < ports_.size(); ++i) {
            // The view's index is the position in the list, which lets a target index look up its
            // entry in sessions as well.
            views.push_back({static_cast<int32_t>(i), ports_[i]->netId, ports_[i]->hub, ports_[i]->online});
            sessions.push_back(ports_[i]->session.load());
        }
    }
    std::vector<int32_t> targets;
    topology_->route(event, views, targets);
    if (afterRoute_)
        afterRoute_();
    trace(*sender, 'T', event.targetNetId != 0 ? event.targetNetId : event.kind, event.data);
    {
        std::lock_guard<std::mutex> q(sender->queueMutex);
        // Counts the targets picked, before the session check below, so a copy dropped there is
        // still included.
        sender->counters.sent += targets.size();
    }
    for (int32_t t : targets) {
        Port* target = portAt(t);
        if (!target || t < 0 || static_cast<size_t>(t) >= sessions.size())
            continue;
        std::lock_guard<std::mutex> q(target->queueMutex);
        if (target->session.load() != sessions[static_cast<size_t>(t)])
            continue; // went off the link after the routing snapshot
        target->queue.push_back(event);
        ++target->counters.received;
        target->counters.maxQueued = std::max<uint64_t>(target->counters.maxQueued, target->queue.size());
    }
}

void LinkBus::deliver(int port)
{
    Port* p = portAt(port);
    if (!p)
        return;
    std::deque<LinkEvent> taken;
    {
        std::lock_guard<std::mutex> q(p->queueMutex);
        // The swap takes just what is waiting now. Replies that arrive during the handover wait
        // for the next call, so machines answering each other cannot keep this loop going.
        taken.swap(p->queue);
    }
    if (taken.empty())
        return;
    // No bus lock is held here, so the machine may send while it takes its bytes.
    for (const LinkEvent& e : taken) {
        trace(*p, 'R', e.kind, e.data);
        if (p->machine)
            p->adapter->deliver(*p->machine, e);
    }
    std::lock_guard<std::mutex> q(p->queueMutex);
    p->counters.delivered += taken.size();
}

void LinkBus::trace(Port& p, char direction, int number, uint8_t data)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> g(mutex_);
        folder = traceName_;
    }
    if (folder.empty())
        return;
    std::lock_guard<std::mutex> t(p.traceMutex);
    if (!p.traceFile) {
        // The file is opened at the port's first traced event and stays open until the bus is
        // destroyed, so a later change of name or folder does not move it. A failed open is tried
        // again at the next event.
        const std::string path = folder + "/" + (p.name.empty() ? std::string("member") : p.name) + ".trace";
        p.traceFile = vorn::openFileStr(path, "w");
        if (!p.traceFile)
            return;
    }
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    double machineUs = 0.0;
    if (p.machine) {
        // Called on the port machine's own thread (its send or its delivery), so it may be read.
        MachineHost& h = p.machine->host();
        // A rate of at least 1 keeps the division defined. At 80,000,000 cycles per second,
        // 40,000,000 cycles give 500000.0 microseconds.
        const int32_t rate = h.cyclesPerSecond > 0 ? h.cyclesPerSecond : 1;
        machineUs = static_cast<double>(h.totalCycles()) * 1000000.0 / rate;
    }
    std::fprintf(p.traceFile, "%lld %.1f %c %d %02X\n", static_cast<long long>(wall), machineUs, direction,
                 number, data);
}
