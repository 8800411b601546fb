#pragma once
// A loaded game's long-term money meters, its SEC counters and its ticket number: loading them
// from the game file at the end of a load, turning the driver's meter, triac and SEC counts into
// money through the money table the layout supplies, the VTP counter of all games together, and
// the ticket number that grows with each printed ticket.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MachineHost;
namespace tamb {
class Layout;
}

// Money per count, in the order of the machine's meter value table: meterIn 0-15, meterOut
// 16-31, triacIn 32-47, triacOut 48-63, secIn 64-95, secOut 96-127.
using MoneyTable = std::array<std::int32_t, 128>;
constexpr std::size_t kMeterIn = 0, kMeterOut = 16, kTriacIn = 32, kTriacOut = 48, kSecIn = 64, kSecOut = 96;

// The money table a z20 header gives (entries of tag, length, bytes up to the end marker); the
// defaults (one unit in on meter 0, one out on meter 1) where it gives nothing.
MoneyTable moneyTableFromHeader(const std::uint8_t* header, std::size_t size, bool isMps2);

// One "SEC" line of the game file: counter 0-30, its name (at most 7 characters) and count.
// False for a line that is not a well-formed SEC line or names a counter outside 1-31.
bool parseSecLine(std::string_view line, int& counter, std::string& name, std::int32_t& count);
// The line's value for counter 0-30 ("\"name\" count"); empty when the line is to be removed.
std::string secLineValue(MachineHost& host, int counter);

// The last step of a load: meters, SEC counters and the hidden flag from the game file, the
// money table from the layout (null: defaults), the status handlers, settings marked dirty.
void loadGameMeters(MachineHost& host, const tamb::Layout* layout, bool isMps2);
void loadMoneyTable(MachineHost& host, const tamb::Layout* layout, bool isMps2);
// The machine's status handlers, with money added through addMoney.
void installMoneyHandlers(MachineHost& host);

// Adds to the totals, the drift and the VTP counter. Sums are taken in 64 bits and held at the
// limits of the stored 32-bit meters instead of wrapping.
void addMoney(MachineHost& host, std::int64_t in, std::int64_t out);
// a + b held to the int32 range.
std::int32_t saturatingAdd(std::int32_t a, std::int64_t b);

std::int32_t vtpSetting(MachineHost& host);
void saveVtp(MachineHost& host);

// Sets the meters, SEC counters, names and seen flags to zero (the percent setting stays).
void resetMeters(MachineHost& host);

// Ticket printer: the loader's set-up starts the number from the game's "TicketNumber" line
// and lets the machine's own poll (MachineHost::pollTicketPrinter) reach it. The progress is
// the travel of the ticket now leaving, a fraction of a ticket.
void setupTicketPrinter(MachineHost& host);
bool readTicketPrinter(MachineHost& host, std::uint32_t& count, double& progress);
bool pollTicketPrinter(MachineHost& host, std::uint32_t& count, double& progress,
                       std::uint32_t& ticketNumber);
