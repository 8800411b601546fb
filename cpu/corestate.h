#pragma once
// Save-state visitors of the processor cores: every register and latch a core needs to run on
// after a load. Tables the core rebuilds or points at (cycle tables, callbacks) are wiring, not
// state. A board's visitor visits its core base first.
#include "base/snapshot/snapshotarchive.h"

class mc6809;
class Z20M6809;
class mc6800;
class Z20M6800;
class Z20Hd6303;
class z80cpu;
class Z20Z180;
class Z20Mcs51;
class mc68000;
class mc68340;
class mc68307;
struct sim_module;
struct timer307;
struct serial307;
struct Z20Uart307;
struct mbus_module;
struct sim40_module;
struct timer_module;
struct serial_module;
struct dma_module;

void snapshotVisit(SnapshotArchive& ar, mc6809& cpu);
void snapshotVisit(SnapshotArchive& ar, Z20M6809& cpu);
void snapshotVisit(SnapshotArchive& ar, mc6800& cpu);
void snapshotVisit(SnapshotArchive& ar, Z20M6800& cpu);
void snapshotVisit(SnapshotArchive& ar, Z20Hd6303& cpu);
void snapshotVisit(SnapshotArchive& ar, z80cpu& cpu);
void snapshotVisit(SnapshotArchive& ar, Z20Z180& cpu);
void snapshotVisit(SnapshotArchive& ar, Z20Mcs51& cpu);
void snapshotVisit(SnapshotArchive& ar, mc68000& cpu);
void snapshotVisit(SnapshotArchive& ar, sim40_module& m);
void snapshotVisit(SnapshotArchive& ar, timer_module& m);
void snapshotVisit(SnapshotArchive& ar, serial_module& m);
void snapshotVisit(SnapshotArchive& ar, dma_module& m);
void snapshotVisit(SnapshotArchive& ar, mc68340& cpu);
void snapshotVisit(SnapshotArchive& ar, sim_module& m);
void snapshotVisit(SnapshotArchive& ar, timer307& m);
void snapshotVisit(SnapshotArchive& ar, serial307& m);
void snapshotVisit(SnapshotArchive& ar, Z20Uart307& m);
void snapshotVisit(SnapshotArchive& ar, mbus_module& m);
void snapshotVisit(SnapshotArchive& ar, mc68307& cpu);
