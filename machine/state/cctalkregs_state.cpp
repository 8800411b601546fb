// The ccTalk register block is saved as the byte image it is (the data-block commands address it
// by offset), cut into the fields of the machines' own list: the names, kinds and counts below.
// Snapshots written before the block took those names cut the same bytes differently; they are
// read through the older list, chosen by the name the stored field list holds first.
#include "base/snapshot/snapshotarchive.h"
#include "devices/cctalk.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

struct RegField {
    const char* name;
    SnapshotArchive::Kind kind;
    std::uint16_t offset;
    std::uint16_t count;
};

using K = SnapshotArchive::Kind;

// The saved list. Several entries name bytes the device code knows by a clearer name:
// vtbl_ the four leading bytes (reserved0), rx/tx/scratch the receive buffer and the reply
// frame area (scratch), f617 work, f632 deviceTimer, f656 hopperEnabled, f792 desMode,
// f801 masterInhibit, f802 inhibitMask, evA/evB/evPending the pending event (result B, result A,
// flag), f808 model, next_ reserved812, f840 effInhibit, f842 inhibitChanged; desSchedule is
// the DES key schedule's 128 bytes as 32 words.
constexpr RegField kFields[] = {
    {"vtbl_", K::KU32, 0, 1},         {"productCode", K::KU8, 4, 30},   {"equipCategory", K::KU8, 34, 30},
    {"manufacturer", K::KU8, 64, 30}, {"buildCode", K::KU8, 94, 30},    {"softwareRev", K::KU8, 124, 30},
    {"commsRev", K::KU8, 154, 3},     {"name", K::KU8, 157, 60},        {"dataBlock", K::KU8, 217, 32},
    {"encSupport", K::KU8, 249, 17},  {"f266", K::KU8, 266, 3},         {"desKey", K::KU8, 269, 8},
    {"desKeyCopy", K::KU8, 277, 8},   {"f285", K::KU8, 285, 3},         {"serial", K::KI32, 288, 1},
    {"rxLen", K::KU32, 292, 1},       {"f296", K::KU8, 296, 1},         {"txIndex", K::KU8, 297, 1},
    {"address", K::KU8, 298, 1},      {"defAddress", K::KU8, 299, 1},   {"rx", K::KU8, 300, 256},
    {"tx", K::KU8, 556, 30},          {"scratch", K::KU8, 586, 30},     {"desEventTag", K::KU8, 616, 1},
    {"f617", K::KU8, 617, 3},         {"rxRemaining", K::KI32, 620, 1}, {"lastRxCycle", K::KI32, 624, 1},
    {"replyDelay", K::KI32, 628, 1},  {"f632", K::KI32, 632, 1},        {"bnvKey", K::KU8, 636, 6},
    {"txRemaining", K::KU8, 642, 1},  {"rxSum", K::KU8, 643, 1},        {"evCount", K::KU8, 644, 1},
    {"f645", K::KU8, 645, 1},         {"events", K::KU8, 646, 10},      {"f656", K::KU8, 656, 1},
    {"encrypted", K::KU8, 657, 1},    {"f658", K::KU8, 658, 1},         {"notPresent", K::KU8, 659, 1},
    {"hwReset", K::KU8, 660, 1},      {"f661", K::KU8, 661, 3},         {"desSchedule", K::KU32, 664, 32},
    {"f792", K::KU8, 792, 1},         {"f793", K::KU8, 793, 3},         {"trustPending", K::KU32, 796, 1},
    {"encAnswered", K::KU8, 800, 1},  {"f801", K::KU8, 801, 1},         {"f802", K::KU16, 802, 1},
    {"evA", K::KU8, 804, 1},          {"evB", K::KU8, 805, 1},          {"evPending", K::KU8, 806, 1},
    {"f807", K::KU8, 807, 1},         {"f808", K::KI32, 808, 1},        {"next_", K::KU32, 812, 1},
    {"index", K::KI32, 816, 1},       {"bit", K::KU32, 820, 1},         {"busId", K::KI32, 824, 1},
    {"rxTimeouts", K::KU8, 828, 1},   {"rxOverflows", K::KU8, 829, 1},  {"rxBadChecksums", K::KU8, 830, 1},
    {"f831", K::KU8, 831, 1},         {"unitIndex", K::KI32, 832, 1},   {"state", K::KU32, 836, 1},
    {"f840", K::KU16, 840, 1},        {"f842", K::KU8, 842, 1},         {"replyReady", K::KU8, 843, 1},
};

// The list snapshots were written with before: the block's member names and types.
constexpr RegField kEarlierFields[] = {
    {"reserved0", K::KU8, 0, 4},        {"productCode", K::KU8, 4, 30},     {"equipCategory", K::KU8, 34, 30},
    {"manufacturer", K::KU8, 64, 30},   {"buildCode", K::KU8, 94, 30},      {"softwareRev", K::KU8, 124, 30},
    {"commsRev", K::KU8, 154, 3},       {"name", K::KU8, 157, 60},          {"dataBlock", K::KU8, 217, 32},
    {"encSupport", K::KU8, 249, 17},    {"reserved266", K::KU8, 266, 3},    {"desKey", K::KU8, 269, 8},
    {"desKeyCopy", K::KU8, 277, 8},     {"reserved285", K::KU8, 285, 3},    {"serial", K::KU32, 288, 1},
    {"rxLen", K::KU32, 292, 1},         {"reserved296", K::KU8, 296, 1},    {"txIndex", K::KU8, 297, 1},
    {"address", K::KU8, 298, 1},        {"defAddress", K::KU8, 299, 1},     {"scratch", K::KU8, 300, 316},
    {"desEventTag", K::KU8, 616, 1},    {"work", K::KU8, 617, 3},           {"rxRemaining", K::KU32, 620, 1},
    {"lastRxCycle", K::KU32, 624, 1},   {"replyDelay", K::KI32, 628, 1},    {"deviceTimer", K::KI32, 632, 1},
    {"bnvKey", K::KU8, 636, 6},         {"txRemaining", K::KU8, 642, 1},    {"rxSum", K::KU8, 643, 1},
    {"evCount", K::KU8, 644, 1},        {"reserved645", K::KU8, 645, 1},    {"events", K::KU8, 646, 10},
    {"hopperEnabled", K::KU8, 656, 1},  {"encrypted", K::KU8, 657, 1},      {"reserved658", K::KU8, 658, 1},
    {"notPresent", K::KU8, 659, 1},     {"hwReset", K::KU8, 660, 1},        {"reserved661", K::KU8, 661, 3},
    {"desSchedule", K::KU8, 664, 128},  {"desMode", K::KU8, 792, 1},        {"reserved793", K::KU8, 793, 3},
    {"trustPending", K::KU32, 796, 1},  {"encAnswered", K::KU8, 800, 1},    {"masterInhibit", K::KU8, 801, 1},
    {"inhibitMask", K::KU16, 802, 1},   {"evPending", K::KU8, 804, 3},      {"reserved807", K::KU8, 807, 1},
    {"model", K::KU32, 808, 1},         {"reserved812", K::KU32, 812, 1},   {"index", K::KU32, 816, 1},
    {"bit", K::KU32, 820, 1},           {"busId", K::KU32, 824, 1},         {"rxTimeouts", K::KU8, 828, 1},
    {"rxOverflows", K::KU8, 829, 1},    {"rxBadChecksums", K::KU8, 830, 1}, {"reserved831", K::KU8, 831, 1},
    {"unitIndex", K::KU32, 832, 1},     {"state", K::KU32, 836, 1},         {"effInhibit", K::KU16, 840, 1},
    {"inhibitChanged", K::KU8, 842, 1}, {"replyReady", K::KU8, 843, 1},
};

constexpr std::size_t kindBytes(K kind)
{
    return kind == K::KU32 || kind == K::KI32 ? 4 : kind == K::KU16 ? 2 : 1;
}

// Both lists cut the whole block, in order, without a gap or an overlap, at the offsets the
// block's members lie at.
template <std::size_t N> constexpr bool coversBlock(const RegField (&fields)[N])
{
    std::size_t at = 0;
    for (const RegField& f : fields) {
        if (f.offset != at || f.offset % kindBytes(f.kind) != 0)
            return false;
        at += kindBytes(f.kind) * f.count;
    }
    return at == sizeof(Z20CcTalkRegs);
}
static_assert(coversBlock(kFields));
static_assert(coversBlock(kEarlierFields));
static_assert(offsetof(Z20CcTalkRegs, serial) == 288 && offsetof(Z20CcTalkRegs, scratch) == 300 &&
              offsetof(Z20CcTalkRegs, desSchedule) == 664 && offsetof(Z20CcTalkRegs, model) == 808 &&
              offsetof(Z20CcTalkRegs, effInhibit) == 840 && offsetof(Z20CcTalkRegs, replyReady) == 843);

template <class T> void blockField(SnapshotArchive& ar, const RegField& f, std::uint8_t* block)
{
    std::array<T, 316> values{};
    const std::size_t bytes = sizeof(T) * f.count;
    std::memcpy(values.data(), block + f.offset, bytes);
    ar.field(f.name, values.data(), f.count);
    if (ar.mode == SnapshotArchive::Load && !ar.failed)
        std::memcpy(block + f.offset, values.data(), bytes);
}

template <std::size_t N>
void visitBlock(SnapshotArchive& ar, const RegField (&fields)[N], std::uint8_t* block)
{
    for (const RegField& f : fields) {
        switch (f.kind) {
        case K::KU32: blockField<std::uint32_t>(ar, f, block); break;
        case K::KI32: blockField<std::int32_t>(ar, f, block); break;
        case K::KU16: blockField<std::uint16_t>(ar, f, block); break;
        default: blockField<std::uint8_t>(ar, f, block); break;
        }
    }
}

} // namespace

void snapshotVisit(SnapshotArchive& ar, Z20CcTalkRegs& o)
{
    auto* block = reinterpret_cast<std::uint8_t*>(&o);
    if (ar.storedFieldIs(kEarlierFields[0].name))
        visitBlock(ar, kEarlierFields, block);
    else
        visitBlock(ar, kFields, block);
}
