/*
 * Translates between Barbus units and the numeric codes a save state can hold. A code is type x 8
 * + id, so code 67 is type 8, id 3. One direction searches the board's slots for a unit and
 * derives its code; the other makes a unit for a code, and a separate call puts it in its slot.
 * Mux and reel slots each hold one of two kinds, so the unit's dynamic type settles which code it
 * gets.
 */
#include "drivers/mpu6units.h"

#include "devices/barbus6.h"
#include "drivers/tmpu6_20.h"

namespace {

// Ids per type; the codes rely on it being 8, as id is taken from the low three bits.
constexpr int kMpu6Ids = 8;

// The probe slot of an id: the number the bus makes probe nodes under, when it makes any.
Z20BarbusDevice* mpu6ProbeSlot(const MPU6_20& board, int id)
{
    // A negative probeType means no probes, and the upper check keeps the index inside byNumber.
    // The slot may hold another kind of unit, hence the cast test.
    const int type = board.bus.probeType;
    if (type < 0 || type * 8 + id >= Z20Mpu6Barbus::kUnitNumbers)
        return nullptr;
    Z20BarbusDevice* u = board.bus.byNumber[static_cast<std::size_t>(type * 8 + id)];
    return dynamic_cast<Z20ProbeNode*>(u) ? u : nullptr;
}

Z20BarbusDevice* mpu6Numbered(const MPU6_20& board, int number)
{
    return board.bus.byNumber[static_cast<std::size_t>(number)];
}

} // namespace

int mpu6UnitCode(const MPU6_20& board, const Z20BarbusDevice* unit)
{
    if (!unit)
        return -1;
    for (int i = 0; i < kMpu6Ids; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // Both kinds of the pair share the slot: in slot 3 a Z20Mux6 gives 67 and the other kind
        // 3. Reels follow the same scheme with 72 and 8.
        if (board.muxUnit[s] == unit)
            return (dynamic_cast<const Z20Mux6*>(unit) ? 64 : 0) + i;
        if (board.reelUnit[s] == unit)
            return (dynamic_cast<const Z20Reel6*>(unit) ? 72 : 8) + i;
        if (mpu6Numbered(board, 16 + i) == unit)
            return 16 + i;
        if (mpu6Numbered(board, 24 + i) == unit)
            return 24 + i;
        if (mpu6Numbered(board, 48 + i) == unit)
            return 48 + i;
        if (mpu6ProbeSlot(board, i) == unit)
            return kMpu6ProbeCode;
    }
    if (board.awdsUnit == unit)
        return 80 + (unit->id & 7);
    return -1;
}

std::unique_ptr<Z20BarbusDevice> makeMpu6Unit(MPU6_20& board, int code, const std::uint8_t* matrix,
                                              std::int32_t matrixSize)
{
    const int type = code >> 3;
    if (code < 0 || !(type == 0 || type == 1 || type == 2 || type == 3 || type == 6 || type == 8 ||
                      type == 9 || code >= 80))
        return nullptr;
    // One AWDS unit answers every id; a code past the unit numbers still names it.
    const int number = code >= 80 ? 80 + (code & 7) : code;
    std::unique_ptr<Z20BarbusDevice> u = board.bus.make(number, board.muxLampNext, board.tag51 != 0);
    if (u) {
        // The unit keeps this pointer, so the matrix must stay valid as long as the unit uses it.
        u->matrix = matrix;
        u->matrixSize = matrixSize;
    }
    return u;
}

Z20BarbusDevice* mpu6SlotUnit(const MPU6_20& board, int code)
{
    const int type = code >> 3;
    const auto id = static_cast<std::size_t>(code & 7);
    if (code < 0)
        return nullptr;
    if (code >= 80)
        return board.awdsUnit;
    switch (type) {
    case 0:
    case 8: return board.muxUnit[id];
    case 1:
    case 9: return board.reelUnit[id];
    case 2:
    case 3:
    case 6: return mpu6Numbered(board, code);
    default: return nullptr;
    }
}

// Overwrites the slot without releasing what was there, and takes no ownership. For types 1 and 9
// the cast is unchecked, so the caller must pass a reel or null.
void setMpu6SlotUnit(MPU6_20& board, int code, Z20BarbusDevice* unit)
{
    const int type = code >> 3;
    const auto id = static_cast<std::size_t>(code & 7);
    if (code < 0)
        return;
    if (code >= 80) {
        board.awdsUnit = unit;
        return;
    }
    switch (type) {
    case 0:
    case 8: board.muxUnit[id] = unit; break;
    case 1:
    case 9: board.reelUnit[id] = static_cast<Z20Reel5*>(unit); break;
    case 2:
    case 3:
    case 6: board.bus.byNumber[static_cast<std::size_t>(code)] = unit; break;
    default: break;
    }
}

// Each comparison adds 0 or 1, so with the AWDS slot the count can reach 1 + 8 x 6 = 49.
int mpu6OccupiedSlots(const MPU6_20& board)
{
    int n = board.awdsUnit ? 1 : 0;
    for (int i = 0; i < kMpu6Ids; ++i) {
        const auto s = static_cast<std::size_t>(i);
        n += (board.muxUnit[s] != nullptr) + (board.reelUnit[s] != nullptr) +
             (mpu6Numbered(board, 16 + i) != nullptr) + (mpu6Numbered(board, 24 + i) != nullptr) +
             (mpu6Numbered(board, 48 + i) != nullptr) + (mpu6ProbeSlot(board, i) != nullptr);
    }
    return n;
}
