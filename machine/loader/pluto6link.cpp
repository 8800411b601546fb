// The PLUTO6 branch's linked play: the terminal number and its ID links or DIL seat, the Betcom
// settings, and the three kinds of link between the board and the machine link (a serial port,
// the Betcom station and top box, the parallel wire messages), each with its counters and status.
#include "machine/loader/pluto6link.h"

#include "base/boardwiring.h"
#include "drivers/tpluto6.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The ID-link code of terminals 2-15 on the hot-to-drop boards.
constexpr int kIdLinkCodes[14] = {1, 2, 4, 8, 3, 5, 9, 7, 11, 13, 15, 6, 10, 14};
// Every ID-link pair is placed in this one input group; only the line within it varies with the
// terminal.
constexpr int32_t kIdLinkGroup = 40;
// The rate is passed to the link hook with each serial byte. Parallel wire messages pass 0
// instead, which is how their receiver tells them from serial traffic.
constexpr int32_t kPortBaud = 38400, kCommunityBaud = 9600, kBetcomBaud = 9600;
// A wire message that has not changed is sent again after this long (0.1 s).
constexpr uint64_t kWireResend = 3999999;

// Held through a shared_ptr that the transmit, receive and status lambdas capture, so the counts
// live as long as any of those hooks and all of them see the same numbers.
struct LinkCounters {
    uint32_t sent = 0, taken = 0;
    // A wire message is four bits, 0-15, so the starting -1 matches none of them and the first
    // pass sends to each peer even when all outputs are off.
    std::array<int32_t, 3> lastMessage{-1, -1, -1};
    std::array<uint64_t, 3> lastSend{};
    std::array<uint32_t, 3> wireSent{};
};

// Without a hook the byte is dropped silently, but the callers still count it as sent.
void send(MachineHost& host, int kind, int byte, int baud, int target)
{
    if (host.linkSendHook)
        host.linkSendHook(kind, byte, baud, target);
}

// Text beyond 159 characters is cut off. The values go through C varargs, so pass numbers and char
// pointers, not std::string.
std::string formatted(const char* format, auto... values)
{
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

} // namespace

std::vector<Pluto6ForcedInput> pluto6IdLinks(int terminal)
{
    std::vector<Pluto6ForcedInput> pairs;
    if (terminal < 2 || terminal > 15)
        return pairs;
    const int code = kIdLinkCodes[terminal - 2];
    constexpr int32_t kBits[4] = {9, 8, 23, 22}; // for code bits 3, 2, 1, 0
    for (int k = 0; k < 4; ++k)
        if (code >> (3 - k) & 1)
            pairs.push_back({kIdLinkGroup, kBits[k]});
    return pairs;
}

// Works in two stages: board settings that apply at any position, then link hooks for positions
// above 0. The lambdas keep references to host and row and a pointer to driver, so all three must
// outlive the board's hooks and the wiring. Each link block assigns the same w.link members, so
// for a row that qualifies for several blocks the last one decides identity, receive and status.
void wirePluto6Link(MachineHost& host, TPluto6& driver, const Pluto6GameInfo& row, const GameFileInfo& game,
                    std::vector<Pluto6ForcedInput>& forced, BoardWiring& w)
{
    PLUTO6& b = driver.board;
    TPluto6* d = &driver;
    const int position = game.pluto6LinkPosition;
    // Replaces whatever the caller's list held; the ID links are appended after the row's own
    // lines.
    forced.assign(row.forcedInputs.begin(), row.forcedInputs.end());
    const int terminal = std::max(position, 2);
    if (row.idLinks) {
        const std::vector<Pluto6ForcedInput> pairs = pluto6IdLinks(terminal);
        forced.insert(forced.end(), pairs.begin(), pairs.end());
        if (!pairs.empty())
            std::fprintf(stderr, "  PLUTO6: terminal %d (ID links)\n", terminal);
        else
            std::fprintf(stderr, "  PLUTO6: terminal %d has no ID links (2-15)\n", terminal);
    }
    // The seat is the terminal less 2, moved up by dilShift: terminal 4 with a shift of 2 stores 2
    // << 2 = 8. A DIL value in the game file suppresses this step entirely.
    if (row.dilShift >= 0 && game.pluto6Dil1 < 0) {
        if (terminal <= 5) {
            b.csd[70] = static_cast<uint8_t>((terminal - 2) << row.dilShift);
            std::fprintf(stderr, "  PLUTO6: terminal %d (DIL bank 1)\n", terminal);
        } else {
            std::fprintf(stderr, "  PLUTO6: terminal %d is past the DIL seats (2-5)\n", terminal);
        }
    }
    // A key without a Betcom row gives null, and the later Betcom link block tests the same
    // pointer. These values go in before the game file's DIL settings so that those can still
    // override csd[75].
    const BetcomGameInfo* betcom = findBetcomGame(row.key);
    if (betcom) {
        b.csd[65] = betcom->csd65;
        b.csd[75] = betcom->csd75;
        b.bfmAlphaFitted = true;
        b.rs485Echo = betcom->linkRole == 3;
        std::copy(betcom->reelHalfSteps.begin(), betcom->reelHalfSteps.end(), b.reelHalfSteps.begin());
    }
    // Written after the computed seat so the explicit value wins. Zero is a real setting here;
    // only a negative value means the game file gave none.
    if (game.pluto6Dil1 >= 0)
        b.csd[70] = static_cast<uint8_t>(game.pluto6Dil1);
    if (game.pluto6Dil2 >= 0)
        b.csd[75] = static_cast<uint8_t>(game.pluto6Dil2);
    // Everything above also applies to a machine playing alone; the hooks below are for linked
    // machines.
    if (position <= 0)
        return;

    if (row.linkPort >= 0) {
        auto counters = std::make_shared<LinkCounters>();
        const int port = row.linkPort;
        if (port == 8) {
            // The community DUART reports its bytes through its own hook, so port 8 cannot use the
            // port monitor below. Bytes from channels other than 0 are neither sent nor counted.
            b.communityLinkTx = [&host, counters, position](int channel, uint8_t byte) {
                if (channel != 0)
                    return;
                send(host, position + 10, byte, kCommunityBaud, 0);
                ++counters->sent;
            };
        } else {
            // The monitor is called with the port number of each byte, so other ports' traffic has
            // to be filtered out here.
            b.portTxMonitor = [&host, counters, position, port](int p, uint8_t byte) {
                if (p != port)
                    return;
                send(host, position + 10, byte, kPortBaud, 0);
                ++counters->sent;
            };
        }
        w.link.netId = [position] { return position; };
        // The sender's port and rate are ignored: whatever arrives goes into the receive queue of
        // the row's own port. A port number above 8 has no queue, so its bytes are dropped before
        // the counter.
        w.link.receive = [d, counters, port](int, int data, int) {
            PLUTO6& board = d->board;
            const auto byte = static_cast<uint8_t>(data);
            if (port == 8)
                board.duartLinkRx.push(byte);
            else if (port >= 0 && port <= 7)
                board.linkRx[static_cast<size_t>(port)].push(byte);
            else
                return;
            ++counters->taken;
        };
        w.link.status = [counters, position, port] {
            return formatted("position %d: port %d sent %u, taken %u", position, port, counters->sent,
                             counters->taken);
        };
        std::fprintf(stderr, "  PLUTO6: linked machine, position %d on port %d\n", position, port);
    }

    // Role 3 is left out because it needs just the rs485Echo flag set earlier. This block takes
    // over portTxMonitor from the serial block if both apply.
    if (betcom && (betcom->linkRole == 1 || betcom->linkRole == 2)) {
        auto counters = std::make_shared<LinkCounters>();
        const bool top = betcom->linkRole == 2;
        // The top box sends from channels 1-3 to targets 2-4, one per station, so channel 2 goes
        // to target 3. A station uses channel 1 alone and sends to target 0.
        b.portTxMonitor = [&host, counters, position, top](int channel, uint8_t byte) {
            if (top && channel >= 1 && channel <= 3)
                send(host, 11, byte, kBetcomBaud, channel + 1);
            else if (!top && channel == 1)
                send(host, position + 10, byte, kBetcomBaud, 0);
            else
                return;
            ++counters->sent;
        };
        w.link.netId = [position] { return position; };
        w.link.receive = [d, counters, top](int port, int data, int) {
            // Reverses the channel + 1 of the transmit side: a byte the top box gets from port 3
            // lands in linkRx[2].
            const int serialPort = top ? port - 1 : port;
            // The conditional covers the whole test: a top box accepts serial ports 1-3, a station
            // accepts port 1. This also keeps the index below in range.
            if (top ? serialPort < 1 || serialPort > 3 : port != 1)
                return;
            d->board.linkRx[static_cast<size_t>(serialPort)].push(static_cast<uint8_t>(data));
            ++counters->taken;
        };
        w.link.status = [counters, position, top] {
            return formatted("position %d (%s): sent %u, taken %u", position,
                             top ? "top box, ports 1-3" : "station, port 1", counters->sent, counters->taken);
        };
        std::fprintf(stderr, "  PLUTO6: Betcom linked %s, position %d\n", top ? "top box" : "station",
                     position);
    }

    if (row.peers > 0) {
        auto counters = std::make_shared<LinkCounters>();
        // The row's wire tables and the counters have three entries each, so a larger peer count
        // must not reach the loop.
        const int peers = std::min(row.peers, 3);
        b.wireHook = [&host, d, &row, counters, position, peers] {
            PLUTO6& board = d->board;
            for (int peer = 0; peer < peers; ++peer) {
                const auto& outs = row.wireOutputs[static_cast<size_t>(peer)];
                int32_t message = 0;
                // Bit k stands for the peer's k-th output, so outputs 0 and 2 on give message 5. A
                // number outside 0-63 leaves its bit clear.
                for (int k = 0; k < 4; ++k)
                    if (outs[static_cast<size_t>(k)] >= 0 && outs[static_cast<size_t>(k)] < 64 &&
                        board.outputOn(outs[static_cast<size_t>(k)]))
                        message |= 1 << k;
                const auto i = static_cast<size_t>(peer);
                // Sends at once on a change, otherwise only after the resend time. The hook can
                // therefore run often without flooding the link, and a peer that starts late still
                // learns the current state.
                if (message == counters->lastMessage[i] &&
                    board.cycles64 - counters->lastSend[i] <= kWireResend)
                    continue;
                // Position 1 addresses its peers individually as 2, 3 and 4; the other positions
                // send to target 0.
                send(host, position + 10, message, 0, position == 1 ? peer + 2 : 0);
                counters->lastMessage[i] = message;
                counters->lastSend[i] = board.cycles64;
                ++counters->wireSent[i];
            }
        };
        w.link.netId = [position] { return position; };
        w.link.receive = [d, &row, counters, position](int port, int data, int baud) {
            if (baud != 0)
                return;
            // Position 1 finds the peer's row from the port, so port 3 is index 1. The other
            // positions have one partner and use row 0.
            const int index = position == 1 ? port - 2 : 0;
            // The test against 2 guards the three-row table when row.peers is larger.
            if (index < 0 || index >= row.peers || index > 2)
                return;
            PLUTO6& board = d->board;
            for (int k = 0; k < 4; ++k) {
                const int32_t line = row.wireInputs[static_cast<size_t>(index)][static_cast<size_t>(k)];
                if (line < 0 || line > 31)
                    continue;
                if (data >> k & 1)
                    board.wireIn &= ~(1u << line);
                else
                    board.wireIn |= 1u << line;
            }
            ++counters->taken;
        };
        w.link.status = [counters, position] {
            return formatted("position %d: wire messages sent %u/%u/%u, taken %u", position,
                             counters->wireSent[0], counters->wireSent[1], counters->wireSent[2],
                             counters->taken);
        };
        std::fprintf(stderr, "  PLUTO6: parallel link, position %d (%d peer%s)\n", position, row.peers,
                     row.peers >= 2 ? "s" : "");
    }
}
