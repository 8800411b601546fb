#pragma once
// The MPU6 board's Barbus units by slot, for the save state: the code of a unit (type x 8 + id)
// and units made as a first frame makes them without touching the bus. The board's slots: a mux
// and a reel slot per id (each holding either kind of its pair), an LED, RGB, eye and probe slot
// per id, and one AWDS slot.
#include <cstdint>
#include <memory>

class MPU6_20;
class Z20BarbusDevice;

// A probe node's code: a diagnostic unit whose state is never saved.
inline constexpr int kMpu6ProbeCode = -2;

// The code of a unit the board holds in a slot, searched id by id (mux, reel, LED, RGB, eye,
// probe), then the AWDS slot (80 plus its own id); kMpu6ProbeCode for a probe node, -1 for a unit
// in no slot.
int mpu6UnitCode(const MPU6_20& board, const Z20BarbusDevice* unit);
// A new unit for a code of types 0, 1, 2, 3, 6, 8, 9 or, for 80 and up, the AWDS unit, made as
// the board makes a first-addressed one, with the given switch matrix; not listed on the bus, and
// the board's next lamp base is not advanced. Null for other codes.
std::unique_ptr<Z20BarbusDevice> makeMpu6Unit(MPU6_20& board, int code, const std::uint8_t* matrix,
                                              std::int32_t matrixSize);
// The unit in the slot a code names (types 0 and 8 the mux slot, 1 and 9 the reel slot, 2, 3 and 6
// theirs, 80 and up the AWDS slot), and putting one there. A code naming no slot gives null and
// takes nothing.
Z20BarbusDevice* mpu6SlotUnit(const MPU6_20& board, int code);
void setMpu6SlotUnit(MPU6_20& board, int code, Z20BarbusDevice* unit);
// The occupied slots of the board, probe slots included.
int mpu6OccupiedSlots(const MPU6_20& board);
