/*
 * Walks the device's state through an archive, one visitor serving for saving, checking and
 * loading. Order and names of the visited fields make up the stored layout, and each pushName must
 * be matched by a popName. Values that could break later arithmetic or indexing pass through
 * tmsRanged, which reports bad ones by failing the archive. Code that acts on a loaded value
 * therefore has to test ar.failed first.
 */
#include "base/snapshot/snapshotarchive.h"
#include "video/tms34010.h"

namespace {

// A stored value that must lie in [low, high]; checked in the check pass too.
template <class T> T tmsRanged(SnapshotArchive& ar, std::string_view name, T& member, T low, T high)
{
    // Reading goes into a copy, so the member stays untouched during a check pass or when the
    // value is refused.
    T scratch = member;
    const T value = ar.controlValue(name, scratch);
    if (!ar.reading() || ar.failed)
        return value;
    if (value < low || value > high) {
        ar.fail("value out of range for this system");
        // The refused value is still returned, so callers must not rely on the result being in
        // range.
        return value;
    }
    if (ar.mode == SnapshotArchive::Load)
        member = value;
    return value;
}

// Bounds the frame at 4096 * 4096 = 16,777,216 pixels, which keeps the product of the sides within
// 32 bits.
constexpr int32_t kMaxBitmapSide = 4096;
constexpr uint32_t kNoPixelOp = 32;

} // namespace

void snapshotVisit(SnapshotArchive& ar, tms34010_device& cpu)
{
    ar.pushName("m_machine");
    ar.field("sideEffectsOff", cpu.m_machine.sideEffectsOff);
    ar.popName();

    Tms340Screen& s = cpu.m_screenState;
    ar.pushName("m_screenState");
    ar.field("w", s.w);
    ar.field("h", s.h);
    ar.pushName("visarea");
    ar.field("min_x", s.visarea.min_x);
    ar.field("max_x", s.visarea.max_x);
    ar.field("min_y", s.visarea.min_y);
    ar.field("max_y", s.visarea.max_y);
    ar.popName();
    ar.field("beam", s.beam);
    // At least 1, because the video code divides the beam position by it.
    tmsRanged<int32_t>(ar, "pixelTicks", s.pixelTicks, 1, INT32_MAX);
    ar.popName();

    ar.field("m_pc", cpu.m_pc);
    ar.field("m_ppc", cpu.m_ppc);
    ar.field("m_st", cpu.m_st);
    // The block pixel operation by its place in the table; 32 while none is chosen.
    uint32_t pixelOp = kNoPixelOp;
    for (uint32_t i = 0; i < 32; ++i)
        if (cpu.m_pixel_op && cpu.m_pixel_op == tms340x0_device::pixelOpTable[i]) {
            pixelOp = i;
            break;
        }
    const uint32_t storedOp = tmsRanged<uint32_t>(ar, "pixelOp", pixelOp, 0, kNoPixelOp);
    // The failure test protects the lookup: an index beyond the table would otherwise be used.
    if (ar.mode == SnapshotArchive::Load && !ar.failed)
        cpu.m_pixel_op = storedOp < kNoPixelOp ? tms340x0_device::pixelOpTable[storedOp] : nullptr;
    ar.field("m_pixel_op_timing", cpu.m_pixel_op_timing);
    ar.field("m_convsp", cpu.m_convsp);
    ar.field("m_convdp", cpu.m_convdp);
    ar.field("m_convmp", cpu.m_convmp);
    ar.field("m_gfxcycles", cpu.m_gfxcycles);
    ar.field("m_pixelshift", cpu.m_pixelshift);
    ar.field("m_reset_deferred", cpu.m_reset_deferred);
    ar.field("m_halt_on_reset", cpu.m_halt_on_reset);
    ar.field("m_hblank_stable", cpu.m_hblank_stable);
    ar.field("m_external_host_access", cpu.m_external_host_access);
    ar.field("m_executing", cpu.m_executing);
    ar.field("m_pixclock", cpu.m_pixclock);
    ar.field("m_pixperclock", cpu.m_pixperclock);
    ar.field("m_scanLeft", cpu.m_scanLeft);
    ar.field("m_scanParam", cpu.m_scanParam);
    ar.field("m_scanArmed", cpu.m_scanArmed);

    bitmap_rgb32& b = cpu.m_bitmap;
    ar.pushName("m_bitmap");
    const int32_t width = tmsRanged<int32_t>(ar, "width", b.width, 0, kMaxBitmapSide);
    const int32_t height = tmsRanged<int32_t>(ar, "height", b.height, 0, kMaxBitmapSide);
    // More pixels than the frame holds fail in the check pass already; fewer are found only when
    // the list is loaded. Either would send the display callback out of bounds.
    ar.vector("px", b.px, uint32_t(width) * uint32_t(height));
    if (ar.mode == SnapshotArchive::Load && !ar.failed && b.px.size() != size_t(width) * size_t(height))
        ar.fail("frame size does not match its pixels");
    ar.popName();

    ar.field("m_totalCycles", cpu.m_totalCycles);
    ar.field("vorn_tick_hz", cpu.vorn_tick_hz);
    ar.field("m_icount", cpu.m_icount);
    ar.field("m_regs", cpu.m_regs.data(), uint32_t(cpu.m_regs.size()));
    ar.field("m_IOregs", cpu.m_IOregs.data(), uint32_t(cpu.m_IOregs.size()));
    ar.field("m_shiftreg", cpu.m_shiftreg.data(), uint32_t(cpu.m_shiftreg.size()));
}
