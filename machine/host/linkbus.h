#pragma once
// The in-process link bus of one in-process set: carries the link bytes the machines send to the
// ports its topology picks, where they wait until the receiving machine's next slice takes them
// on its own thread. Owned by the set; owns its topology, ports and adapters.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MachineContext;

// One link byte on its way.
struct LinkEvent {
    int32_t sourceIndex = -1; // sending port, set by the bus
    int32_t sourceNetId = 0;  // NetId of the sending port, set by the bus
    int32_t kind = 0;         // 11-18: a data byte on link channel kind - 10; others are only routed
    int32_t targetNetId = 0;  // 0 addresses no single machine
    uint8_t data = 0;
    uint16_t param = 0;    // travels with the byte; its meaning is the sending driver's
    uint64_t sequence = 0; // bus-wide, taken when the bus accepts the event
};

using LinkSink = std::function<void(const LinkEvent&)>;

// Joins one kind of machine to the bus.
class LinkAdapter {
public:
    virtual ~LinkAdapter() = default;
    virtual int32_t netId(MachineContext& machine) = 0;
    virtual void installSendHook(MachineContext& machine, LinkSink sink) = 0;
    virtual void removeSendHook(MachineContext& machine) = 0;
    virtual void deliver(MachineContext& machine, const LinkEvent& event) = 0;
};

// The adapter of this system's machines: the NetId is the machine's link hook value, sends come
// from the machine's link-send hook and received bytes go to its link-receive hook.
class BridgeLinkAdapter final : public LinkAdapter {
public:
    int32_t netId(MachineContext& machine) override;
    void installSendHook(MachineContext& machine, LinkSink sink) override;
    void removeSendHook(MachineContext& machine) override;
    void deliver(MachineContext& machine, const LinkEvent& event) override;
};

// The routing facts of one port as the topology sees them.
struct LinkPortView {
    int32_t index = 0;
    int32_t netId = 0;
    bool hub = false;
    bool online = false;
};

class LinkTopology {
public:
    virtual ~LinkTopology() = default;
    virtual std::string name() const = 0;
    // Fills targets with the indices of the ports that hear the event, in port order.
    virtual void route(const LinkEvent& event, const std::vector<LinkPortView>& ports,
                       std::vector<int32_t>& targets) const = 0;
};

// The top box (hub) talks to the slaves by NetId, or to every slave with a NetId for target 0;
// a slave talks to the hub only. Slaves never hear each other.
class StarTopology final : public LinkTopology {
public:
    std::string name() const override { return "star"; }
    void route(const LinkEvent& event, const std::vector<LinkPortView>& ports,
               std::vector<int32_t>& targets) const override;
};

struct LinkCounters {
    uint64_t sent = 0;      // copies this port's sends queued elsewhere
    uint64_t received = 0;  // events queued at this port
    uint64_t delivered = 0; // events handed to this port's machine
    uint64_t maxQueued = 0;
};

class LinkBus {
public:
    explicit LinkBus(std::unique_ptr<LinkTopology> topology);
    ~LinkBus();
    LinkBus(const LinkBus&) = delete;
    LinkBus& operator=(const LinkBus&) = delete;

    // A port for the machine (a BridgeLinkAdapter without an adapter), off the link; its index.
    int attach(MachineContext* machine, bool hub, std::unique_ptr<LinkAdapter> adapter = nullptr);
    // The machine's sends go to the bus from now on. Under the machine's lock.
    void goOnline(int port);
    bool isOnline(int port);
    // Hands the events queued for the port to its machine, in arrival order. On the machine's
    // own worker thread or under its lock.
    void deliver(int port);
    // Off the link: sends stop, queued events are dropped. The index stays valid.
    void detach(int port);
    int netId(int port);
    size_t pendingCount(int port);
    LinkCounters counters(int port);
    size_t portCount();
    void setPortName(int port, std::string name);
    std::string portName(int port);
    // Folder of the per-port trace files; empty: no trace.
    void setTraceName(std::string name);
    const LinkTopology& topology() const { return *topology_; }

    // Routes and queues one event a port's machine sent; reached through the send hook.
    void send(int port, LinkEvent event);
    // Runs inside send between routing and queueing, with no bus lock held; lets a test put a
    // disconnect exactly into that gap. Set before any port sends.
    void setAfterRouteHook(std::function<void()> hook) { afterRoute_ = std::move(hook); }

private:
    struct Port;
    Port* portAt(int port);
    void trace(Port& p, char direction, int number, uint8_t data);

    std::unique_ptr<LinkTopology> topology_;
    std::mutex mutex_; // the port list and every port's on-the-link flag
    std::vector<std::unique_ptr<Port>> ports_;
    std::atomic<uint64_t> sequence_{0};
    std::string traceName_;
    std::function<void()> afterRoute_;
};
