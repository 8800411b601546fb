#include "machine/state/driverstate.h"

#include "base/tsystem.h"
#include "drivers/acez80.h"
#include "drivers/leastz80.h"
#include "drivers/mach2000.h"
#include "drivers/mpu3.h"
#include "drivers/pluto5.h"
#include "drivers/tblackbox20.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/telectro20.h"
#include "drivers/tguab.h"
#include "drivers/tigtsplus.h"
#include "drivers/timpact.h"
#include "drivers/timpactv.h"
#include "drivers/tm1a.h"
#include "drivers/tm1video.h"
#include "drivers/tmaygaym2.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"
#include "drivers/tmpu4.h"
#include "drivers/tmpu4dealem.h"
#include "drivers/tmpu4plasma.h"
#include "drivers/tmpu4vid.h"
#include "drivers/tmpu5.h"
#include "drivers/tmpu6_20.h"
#include "drivers/tphoenix.h"
#include "drivers/tpluto6.h"
#include "drivers/tscorpion1.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "drivers/tscorpion5.h"
#include "drivers/tspace20.h"
#include "drivers/tsys1_20.h"
#include "drivers/tsys5.h"
#include "drivers/tsys5v.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "drivers/tsysa1.h"
#include "machine/state/acez80_generated.h"
#include "machine/state/blackbox_generated.h"
#include "machine/state/dealem_generated.h"
#include "machine/state/electro_generated.h"
#include "machine/state/guab_generated.h"
#include "machine/state/hd6303_generated.h"
#include "machine/state/igtsplus_generated.h"
#include "machine/state/impact_generated.h"
#include "machine/state/impactv_generated.h"
#include "machine/state/leastz80_generated.h"
#include "machine/state/m1a_generated.h"
#include "machine/state/m1video_generated.h"
#include "machine/state/maygaym2_generated.h"
#include "machine/state/mpu1_generated.h"
#include "machine/state/mpu2_generated.h"
#include "machine/state/mpu3_generated.h"
#include "machine/state/mpu4_generated.h"
#include "machine/state/mpu4vid_generated.h"
#include "machine/state/mpu5_generated.h"
#include "machine/state/mpu6_generated.h"
#include "machine/state/phoenix_generated.h"
#include "machine/state/plasma_generated.h"
#include "machine/state/pluto5_generated.h"
#include "machine/state/pluto6_generated.h"
#include "machine/state/scorpion1_generated.h"
#include "machine/state/scorpion2_generated.h"
#include "machine/state/scorpion4_generated.h"
#include "machine/state/scorpion5_generated.h"
#include "machine/state/sys1z80_generated.h"
#include "machine/state/sys5_generated.h"
#include "machine/state/sys83_generated.h"
#include "machine/state/sys85_generated.h"
#include "machine/state/sysa1_generated.h"

#include <typeinfo>

namespace {
template <class D> void visitGenerated(SnapshotArchive& ar, TSystem& driver)
{
    snapshotVisit(ar, static_cast<D&>(driver));
}

// The display board writes its frame at pos, which follows its row and column.
void dm01AfterLoad(Z20BfmDm01& dm)
{
    dm.pos = dm.row * Z20BfmDm01::kRowBytes + dm.col;
}

// The sound manager's output queue is read from smRead on: never past its end.
void scorpion1AfterLoad(TSystem& driver)
{
    auto& d = static_cast<TSCORPION1_20&>(driver);
    if (d.smRead > d.smOut.size())
        d.smRead = d.smOut.size();
    dm01AfterLoad(d.dm01);
}

// The main processor's direct read pages point at the bank window's page it was mapped for: the
// next step maps them again for the loaded bank.
void scorpion2AfterLoad(TSystem& driver)
{
    auto& d = static_cast<TSCORPION2_20&>(driver);
    dm01AfterLoad(d.dm01);
    d.mappedBank = -1;
    d.board.readPages = nullptr;
}

// The Adder2's picture is drawn from the saved page and pens, not saved itself.
void scorpion2VideoAfterLoad(TSystem& driver)
{
    scorpion2AfterLoad(driver);
    ADDER2_CPU& adder = static_cast<TSCORPION2V&>(driver).adder;
    if (adder.loaded)
        adder.render();
}

// The main processor's direct read pages point into the board's memory for the srsel page it
// was mapped for: the next step maps them again for the loaded page.
void m1aAfterLoad(TSystem& driver)
{
    auto& d = static_cast<TM1A&>(driver);
    d.board.mappedSrsel = -1;
    d.board.readPages = nullptr;
}

// Each MPU4 machine's MPU4 board: its own, or the master beside a video or plasma board.
MPU4_20& mpu4Board(TMPU4_20& d)
{
    return d.board;
}
MPU4_20& mpu4Board(TMPU4VID& d)
{
    return d.master;
}
MPU4_20& mpu4Board(TMPU4PLASMA& d)
{
    return d.master;
}

// An MPU4 board counts a quiet stretch's cycles when the stretch ends: a visit sees them counted.
// A load maps the processor's read pages again for the loaded bank.
template <class D> void mpu4BeforeVisit(TSystem& driver)
{
    mpu4Board(static_cast<D&>(driver)).settleQuiet();
}
template <class D> void mpu4AfterLoad(TSystem& driver)
{
    mpu4Board(static_cast<D&>(driver)).mapReadPages();
}

// The GUAB picture is painted from the loaded video memory and palette, not saved itself.
void guabAfterLoad(TSystem& driver)
{
    static_cast<TGUAB&>(driver).paintFrame();
}

// The SYS5VIDEO page of video ROM the board reads comes from the loaded page number, and its
// picture is painted from the loaded video memory and palette.
void sys5VideoAfterLoad(TSystem& driver)
{
    auto& d = static_cast<TSYS5V&>(driver);
    d.selectPage(d.romPage);
    d.paintFrame();
}

// The MAYGAYM2 decode follows the loaded chip selects, and its picture is scanned out again from
// the loaded video memory; neither is saved itself.
void maygayM2AfterLoad(TSystem& driver)
{
    static_cast<TMAYGAYM2&>(driver).stateLoaded();
}

// The core's page caches point into the memories of the state it ran before the load.
void pluto6AfterLoad(TSystem& driver)
{
    static_cast<TPluto6&>(driver).board.afterStateLoad();
}

// The GSP's pixel routines follow its loaded registers.
void impactVideoAfterLoad(TSystem& driver)
{
    static_cast<TIMPACTV&>(driver).dsp.selectPixelOps();
}

// A row comes with a driver's generated visitor (tools/savestate/targets.txt).
const PortableDriverRow kRows[] = {
    {typeid(TBLACKBOX20), "TBLACKBOX20", &visitGenerated<TBLACKBOX20>},
    {typeid(TSCORPION2_20), "TSCORPION2_20", &visitGenerated<TSCORPION2_20>, &scorpion2AfterLoad},
    {typeid(TSCORPION2V), "TSCORPION2V", &visitGenerated<TSCORPION2V>, &scorpion2VideoAfterLoad},
    {typeid(TSYS85_20), "TSYS85_20", &visitGenerated<TSYS85_20>},
    {typeid(TSYS83_20), "TSYS83_20", &visitGenerated<TSYS83_20>},
    {typeid(TMPU2_20), "TMPU2_20", &visitGenerated<TMPU2_20>},
    {typeid(TM1A), "TM1A", &visitGenerated<TM1A>, &m1aAfterLoad},
    {typeid(TMPU1), "TMPU1", &visitGenerated<TMPU1>},
    {typeid(TMPU3), "TMPU3", &visitGenerated<TMPU3>},
    {typeid(TSCORPION1_20), "TSCORPION1_20", &visitGenerated<TSCORPION1_20>, &scorpion1AfterLoad},
    {typeid(TMPU4_20), "TMPU4_20", &visitGenerated<TMPU4_20>, &mpu4AfterLoad<TMPU4_20>,
     &mpu4BeforeVisit<TMPU4_20>},
    {typeid(TELECTRO20), "TELECTRO20", &visitGenerated<TELECTRO20>},
    {typeid(TMPU5), "TMPU5", &visitGenerated<TMPU5>},
    {typeid(TPluto5), "TPluto5", &visitGenerated<TPluto5>},
    // The seven early Z80 machines.
    {typeid(TMMM20), "TMMM20", &visitGenerated<TMMM20>},
    {typeid(TINDER20), "TINDER20", &visitGenerated<TINDER20>},
    {typeid(TWHITTAKER), "TWHITTAKER", &visitGenerated<TWHITTAKER>},
    {typeid(TTRIDENT), "TTRIDENT", &visitGenerated<TTRIDENT>},
    {typeid(TCLEARTONE), "TCLEARTONE", &visitGenerated<TCLEARTONE>},
    {typeid(TSUMMITVID), "TSUMMITVID", &visitGenerated<TSUMMITVID>},
    {typeid(TMARIANVID), "TMARIANVID", &visitGenerated<TMARIANVID>},
    // The HD6303 machines: the default spACE driver and the two MACH2000 boards.
    {typeid(TSPACE20), "TSPACE20", &visitGenerated<TSPACE20>},
    {typeid(TMACH2000A20), "TMACH2000A20", &visitGenerated<TMACH2000A20>},
    {typeid(TMACH2000E20), "TMACH2000E20", &visitGenerated<TMACH2000E20>},
    {typeid(TACEVIDEO20), "TACEVIDEO20", &visitGenerated<TACEVIDEO20>},
    // The PHOENIX family: each class under its own name, so that no snapshot crosses between them.
    {typeid(TPHOENIX20), "TPHOENIX20", &visitGenerated<TPHOENIX20>},
    {typeid(TPHOENIX2_20), "TPHOENIX2_20", &visitGenerated<TPHOENIX2_20>},
    {typeid(TOXO), "TOXO", &visitGenerated<TOXO>},
    {typeid(TIGTSPLUS_20), "TIGTSPLUS_20", &visitGenerated<TIGTSPLUS_20>},
    // The later Z80 machines: SYS1 and PROCONN of the second generation, COINMASTER, ELECTROCOIN.
    {typeid(TSYS1_20), "TSYS1_20", &visitGenerated<TSYS1_20>},
    {typeid(TPROCONN20), "TPROCONN20", &visitGenerated<TPROCONN20>},
    {typeid(TCOINMASTER20), "TCOINMASTER20", &visitGenerated<TCOINMASTER20>},
    {typeid(TECOIN20), "TECOIN20", &visitGenerated<TECOIN20>},
    {typeid(TM1VIDEO), "TM1VIDEO", &visitGenerated<TM1VIDEO>},
    {typeid(TIMPACT), "TIMPACT", &visitGenerated<TIMPACT>},
    // The IMPACT board with its video board.
    {typeid(TIMPACTV), "TIMPACTV", &visitGenerated<TIMPACTV>, &impactVideoAfterLoad},
    {typeid(TMPU4VID), "TMPU4VID", &visitGenerated<TMPU4VID>, &mpu4AfterLoad<TMPU4VID>,
     &mpu4BeforeVisit<TMPU4VID>},
    // The MPU4 machine with the Dealem video extension.
    {typeid(TMPU4DEALEM), "TMPU4DEALEM", &visitGenerated<TMPU4DEALEM>, &mpu4AfterLoad<TMPU4DEALEM>,
     &mpu4BeforeVisit<TMPU4DEALEM>},
    // The MPU4 board beside the plasma board's 68000.
    {typeid(TMPU4PLASMA), "TMPU4PLASMA", &visitGenerated<TMPU4PLASMA>, &mpu4AfterLoad<TMPU4PLASMA>,
     &mpu4BeforeVisit<TMPU4PLASMA>},
    {typeid(TGUAB), "TGUAB", &visitGenerated<TGUAB>, &guabAfterLoad},
    {typeid(TSYS5), "TSYS5", &visitGenerated<TSYS5>},
    {typeid(TSYS5V), "TSYS5V", &visitGenerated<TSYS5V>, &sys5VideoAfterLoad},
    {typeid(TMAYGAYM2), "TMAYGAYM2", &visitGenerated<TMAYGAYM2>, &maygayM2AfterLoad},
    // The ASTRASYSA1 machine.
    {typeid(TSYSA1), "TSYSA1", &visitGenerated<TSYSA1>},
    // The SCORPION5 board, also as ADDER5.
    {typeid(TSCORPION5_20), "TSCORPION5_20", &visitGenerated<TSCORPION5_20>},
    // SCORPION4, with or without its Adder4.
    {typeid(TSCORPION4), "TSCORPION4", &visitGenerated<TSCORPION4>},
    // The PLUTO6 board.
    {typeid(TPluto6), "TPluto6", &visitGenerated<TPluto6>, &pluto6AfterLoad},
    // The MPU6 board on its ColdFire 5372.
    {typeid(TMPU6_20), "TMPU6_20", &visitGenerated<TMPU6_20>},
};

const PortableDriverRow* findRow(const TSystem& driver, std::span<const PortableDriverRow> rows)
{
    const std::type_index exact(typeid(driver));
    for (const auto& r : rows)
        if (r.type == exact)
            return &r;
    return nullptr;
}
} // namespace

std::span<const PortableDriverRow> portableDriverTable()
{
    return kRows;
}

const char* portableBoardName(const TSystem& driver, std::span<const PortableDriverRow> rows)
{
    const PortableDriverRow* r = findRow(driver, rows);
    return r ? r->name : nullptr;
}

const char* portableBoardName(const TSystem& driver)
{
    return portableBoardName(driver, portableDriverTable());
}

bool visitDriver(SnapshotArchive& ar, TSystem& driver, std::span<const PortableDriverRow> rows)
{
    const PortableDriverRow* r = findRow(driver, rows);
    if (!r)
        return false;
    if (r->beforeVisit)
        r->beforeVisit(driver);
    ar.pushName("board");
    r->visit(ar, driver);
    ar.popName();
    if (ar.mode == SnapshotArchive::Load && !ar.failed && r->afterLoad)
        r->afterLoad(driver);
    return true;
}

bool visitDriver(SnapshotArchive& ar, TSystem& driver)
{
    return visitDriver(ar, driver, portableDriverTable());
}
