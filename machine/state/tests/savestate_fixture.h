#pragma once
// A saved type with every member kind and mark tools/savestate knows; its generated visitor is
// committed beside it (savestate_fixture_generated.cpp) and its field list in golden/.
#include "base/snapshot/snapshotarchive.h"
#include "base/statemarks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace savefixture {

enum class Lamp : std::uint16_t { Off, On };

struct Inner {
    std::uint16_t x = 0;
    std::int32_t y[3] = {};
};

struct Base {
    std::uint8_t baseByte = 0;
};

struct Everything : Base {
    bool flag = false;
    std::int8_t s8 = 0;
    std::uint16_t word = 0;
    std::int32_t quad[4] = {};
    std::uint8_t grid[2][3] = {};
    float ratio = 0;
    double scale = 0;
    long along = 0;
    std::size_t count = 0;
    Lamp lamp = Lamp::Off;
    std::vector<std::uint16_t> samples;
    std::vector<Inner> steps;
    std::array<std::array<std::uint8_t, 3>, 2> frames{};
    Inner inner;
    Inner inners[2];
    std::uint8_t buffer[8] = {};
    ZSTATE_INDEX("buffer") std::uint8_t* cursor = nullptr;
    ZSTATE_NOT_SAVED qlm::rules::RomSpan rom;
    ZSTATE_ROM_OFFSET("rom") const std::uint8_t* romPointer = nullptr;
    ZSTATE_OPTIONAL std::unique_ptr<Inner> extra;
    ZSTATE_WIRED Inner* owner = nullptr;
    ZSTATE_NOT_SAVED std::function<void()> hook;
    ZSTATE_NOT_SAVED std::int32_t cache[4] = {};
    ZSTATE_RAM("16,16;48,8") std::uint8_t memory[64] = {};
    ZSTATE_CONSTANT std::uint8_t table[4] = {};
    ZSTATE_RANGE(0, 7) std::uint8_t slot = 0;
};

struct Slotted {
    std::uint16_t a = 0;
    std::int8_t b = 0;
};

// The forms of the later marks: RAM ranges of a byte vector, ranged arrays and records, records in
// vectors and nested arrays, pointers into a records array, a busy flag, a reset callback and a
// hand-written step.
struct Steps {
    ZSTATE_RAM("4,4;12,2") std::vector<std::uint8_t> memory;
    ZSTATE_RANGE(-1, 5) std::array<std::int16_t, 3> links{};
    ZSTATE_RANGE(0, 3) std::int8_t small = 0;
    ZSTATE_RANGE(0, 2) std::vector<Slotted> queue;
    std::vector<Slotted> log;
    Slotted grid[2][2];
    Slotted ring[4];
    ZSTATE_INDEX("ring") std::array<Slotted*, 2> heads{};
    std::array<std::pair<std::int16_t, std::int16_t>, 2> pairs{};
    std::array<std::array<std::uint8_t, 3>, 2> rows{};
    std::int32_t limit = 4;
    ZSTATE_RANGE(-1, o.limit) std::pair<std::int32_t, std::int32_t> cur{-1, -1};
    ZSTATE_BUSY("the fixture is busy") std::uint8_t armed = 0;
    ZSTATE_RESET std::function<void()> next;
    ZSTATE_STEP("savefixture::visitTotal") std::uint32_t total = 0;
};

// The fixture's hand-written step: the total is stored as its double.
void visitTotal(SnapshotArchive& ar, std::string_view name, Steps& owner);

} // namespace savefixture

void snapshotVisit(SnapshotArchive& ar, savefixture::Base& o);
void snapshotVisit(SnapshotArchive& ar, savefixture::Inner& o);
void snapshotVisit(SnapshotArchive& ar, savefixture::Everything& o);
void snapshotVisit(SnapshotArchive& ar, savefixture::Slotted& o);
void snapshotVisit(SnapshotArchive& ar, savefixture::Steps& o);
