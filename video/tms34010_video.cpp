/*
 * Follows the beam through the frame, runs the per-line work and serves the host's register port.
 * advanceVideo moves the beam to the next armed line event and calls scanlineCallback, which
 * updates the display registers, draws the line and arms the following event. At the end of a
 * frame that callback may pass new geometry to configureScreen. Beam, screen size and bitmap are
 * shared by these steps, so they have to change together. Host accesses go through an address held
 * in the I/O registers, which can advance by itself.
 */
#include "video/tms34010.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint16_t kEnv = 0x8000;
constexpr uint16_t kNil = 0x4000;
constexpr uint16_t kOwnTiming = 0x2000;
// Has the same value as kDi but belongs to another register: this bit is tested in DPYCTL, kDi is
// set in INTPEND.
constexpr uint16_t kOrg = 0x0400;
constexpr uint16_t kDi = 0x0400;
constexpr uint32_t kBlack = 0xFF000000u;

} // namespace

void tms340x0_device::configureScreen(int32_t width, int32_t height, const Tms340Rect& visible, int32_t ticks)
{
    if (width < 0 || height < 0 || ticks < 1) {
        std::fprintf(stderr, "[TMS34010] Screen %dx%d at %d ticks per pixel refused\n", int(width),
                     int(height), int(ticks));
        return;
    }
    Tms340Screen& s = m_screenState;
    int64_t line = 0;
    int64_t column = 0;
    if (s.w > 0) {
        line = s.beam / (int64_t(s.w) * s.pixelTicks);
        column = (s.beam / s.pixelTicks) % s.w;
    }
    s.w = width;
    s.h = height;
    s.visarea = visible;
    s.pixelTicks = ticks;
    s.beam = int64_t(ticks) * (int64_t(width) * std::max<int64_t>(0, std::min<int64_t>(line, height - 1)) +
                               std::max<int64_t>(0, std::min<int64_t>(column, width - 1)));
    // The picture is cleared only when the size changes; a new visible area alone keeps the
    // pixels.
    if (m_bitmap.width != width || m_bitmap.height != height) {
        m_bitmap.width = width;
        m_bitmap.height = height;
        m_bitmap.px.assign(std::size_t(width) * std::size_t(height), kBlack);
    }
    m_interlaceLogged = false;
}

// Splits the time at line events, so that each callback runs with the beam exactly at its line.
// For 100 ticks with 30 left, it moves 30, runs the callback and then continues with 70.
void tms340x0_device::advanceVideo(int64_t ticks)
{
    Tms340Screen& s = m_screenState;
    for (;;) {
        while (m_scanArmed && m_scanLeft <= 0) {
            // Disarmed before the call because the callback arms the next event itself; clearing
            // it afterwards would lose that event.
            m_scanArmed = false;
            scanlineCallback(m_scanParam);
        }
        if (ticks <= 0)
            return;
        int64_t step = ticks;
        if (m_scanArmed && m_scanLeft < step)
            step = m_scanLeft;
        s.beam += step;
        // Recomputed on each step, as the callback may have changed the screen size.
        const int64_t frame = int64_t(s.h) * s.pixelTicks * s.w;
        if (frame > 0)
            s.beam %= frame;
        if (m_scanArmed)
            m_scanLeft -= step;
        ticks -= step;
    }
}

// Does the work of one line and arms the next. The given line number counts only when the chip
// makes its own timing; otherwise the line is derived from the beam and the total is limited to
// the screen height.
void tms340x0_device::scanlineCallback(int32_t line)
{
    Tms340Screen& s = m_screenState;
    uint16_t* io = m_IOregs.data();
    const uint16_t dpyctl = io[REG_DPYCTL];
    int32_t vtotal = io[REG_VTOTAL];
    if (!(dpyctl & kOwnTiming)) {
        vtotal = std::min(vtotal, s.h - 1);
        line = s.w > 0 ? int32_t(s.beam / (int64_t(s.w) * s.pixelTicks)) : 0;
    }
    io[REG_VCOUNT] = uint16_t(line);
    if ((dpyctl & kEnv) && line == io[REG_DPYINT])
        io[REG_INTPEND] |= kDi;
    // Reloads the display address at the start of vertical blanking, ready for the next frame.
    if (line == io[REG_VSBLNK])
        io[REG_DPYADR] = io[REG_DPYSTRT];

    // Geometry is taken over only on the last line of a frame, so a frame is not resized halfway.
    if (line == vtotal && (dpyctl & kOwnTiming) && m_displayCallback && io[REG_HTOTAL] != 0 && vtotal > 0) {
        const int32_t p = m_pixperclock;
        // Limits are inclusive and in pixels: with HEBLNK 10, HSBLNK 50 and 8 pixels per clock, X
        // runs from 80 to 399.
        const Tms340Rect v{int32_t(io[REG_HEBLNK]) * p, int32_t(io[REG_HSBLNK]) * p - 1,
                           int32_t(io[REG_VEBLNK]), int32_t(io[REG_VSBLNK]) - 1};
        const int32_t width = (int32_t(io[REG_HTOTAL]) + 1) * p;
        const int32_t height = vtotal + 1;
        if (v.min_x < v.max_x && v.max_x <= width && v.min_y < v.max_y && v.max_y <= height) {
            // A change of the horizontal blanking alone waits until it has held for three frames,
            // so that a program rewriting it in two halves never shows a torn geometry.
            if (width != s.w || height != s.h || v.min_y != s.visarea.min_y || v.max_y != s.visarea.max_y ||
                (m_hblank_stable > 2 && (v.min_x != s.visarea.min_x || v.max_x != s.visarea.max_x)))
                configureScreen(width, height, v, s.pixelTicks);
            ++m_hblank_stable;
        }
        if (!(dpyctl & kNil) && !m_interlaceLogged) {
            m_interlaceLogged = true;
            std::fprintf(stderr, "[TMS34010] %s",
                         "Interlaced video configured on the TMS34010 (unsupported)\n");
        }
    }

    // updateScanline calls the display callback without testing it, so the test belongs here,
    // together with the check that the bitmap reaches this far.
    if (s.visarea.min_y <= line && line <= s.visarea.max_y && m_displayCallback && line < m_bitmap.height &&
        s.visarea.max_x < m_bitmap.width)
        updateScanline({s.visarea.min_x, s.visarea.max_x, line, line});

    // Must follow the drawing, which reads DPYADR for the current line. With DPYSTRT ending in 3
    // and an update of 4, the address 0x0100 moves to 0xFC | 3 = 0xFF, then counts 0xFE, 0xFD,
    // 0xFC before the next group.
    if (io[REG_VEBLNK] <= line && line < io[REG_VSBLNK]) {
        const uint16_t a = io[REG_DPYADR];
        // The low two bits count the lines of a group down; DUDATE moves to the next group.
        if ((a & 3) == 0)
            io[REG_DPYADR] = uint16_t(((a & 0xFFFC) - (dpyctl & 0x03FC)) | (io[REG_DPYSTRT] & 3));
        else
            io[REG_DPYADR] = uint16_t((a & 0xFFFC) | ((a - 1) & 3));
    }

    const int32_t next = line + 1 > vtotal ? 0 : line + 1;
    int64_t delta = int64_t(s.pixelTicks) * next * s.w - s.beam;
    if (delta <= s.pixelTicks / 2)
        delta += int64_t(s.pixelTicks) * s.h * s.w;
    // With no frame configured there is no next line to wait for: step a tick at a time rather
    // than firing again at once forever.
    m_scanLeft = std::max<int64_t>(delta, 1);
    m_scanParam = next;
    m_scanArmed = true;
}

// Translates the registers into the form the display callback uses, with horizontal blanking
// scaled from clocks to pixels.
tms340x0_device::display_params tms340x0_device::displayParams() const
{
    const uint16_t* io = m_IOregs.data();
    display_params p;
    p.vcount = io[REG_VCOUNT];
    p.veblnk = io[REG_VEBLNK];
    p.vsblnk = io[REG_VSBLNK];
    p.heblnk = uint16_t(io[REG_HEBLNK] * m_pixperclock);
    p.hsblnk = uint16_t(io[REG_HSBLNK] * m_pixperclock);
    uint16_t a = io[REG_DPYADR];
    // Inverts the address but spares the two low bits, which are the line counter.
    if (!(io[REG_DPYCTL] & kOrg))
        a ^= 0xFFFC;
    p.row_address = uint16_t(a >> 4);
    // Address bits 2 to 6 become column bits 6 to 10. For 0x0034 the row is 3 and the column
    // 0x340, before DPYTAP is added.
    p.column_address = uint16_t((((a & 0x007C) << 4) | io[REG_DPYTAP]) & 0x3FFF);
    // Lines already shown in the group: the counter runs down, so a start of 3 and a current value
    // of 1 give 2.
    p.line_offset = uint8_t((uint8_t(io[REG_DPYSTRT]) - uint8_t(io[REG_DPYADR])) & 3);
    p.enabled = (io[REG_DPYCTL] & kEnv) ? 1 : 0;
    return p;
}

// Lets the callback draw the line, then paints the horizontally blanked parts black over it. The
// parameters live on this stack frame, so the callback must not keep the pointer.
void tms340x0_device::updateScanline(const Tms340Rect& clip)
{
    const display_params p = displayParams();
    int32_t heblnk = p.heblnk;
    int32_t hsblnk = p.hsblnk;
    if (p.enabled) {
        m_displayCallback(m_screenState, m_bitmap, clip.min_y, &p);
    } else {
        // With the display off, both limits lie just past the clip, so the first loop blackens the
        // whole line and the second does nothing.
        heblnk = clip.max_x + 1;
        hsblnk = clip.max_x + 1;
    }
    const int32_t y = clip.min_y;
    if (y < 0 || y >= m_bitmap.height)
        return;
    uint32_t* row = m_bitmap.px.data() + std::size_t(y) * std::size_t(m_bitmap.width);
    const int32_t first = std::max(clip.min_x, 0);
    const int32_t last = std::min(clip.max_x, m_bitmap.width - 1);
    for (int32_t x = first; x < std::min(heblnk, last + 1); ++x)
        row[x] = kBlack;
    for (int32_t x = std::max(hsblnk, first); x <= last; ++x)
        row[x] = kBlack;
}

uint16_t tms34010_device::hostRead(int reg)
{
    switch (reg) {
    case 0: return m_IOregs[REG_HSTADRL];
    case 1: return m_IOregs[REG_HSTADRH];
    case 3: return uint16_t((m_IOregs[REG_HSTCTLH] & 0xFF00) | (m_IOregs[REG_HSTCTLL] & 0x00FF));
    case 2: {
        const uint32_t a = uint32_t(m_IOregs[REG_HSTADRH]) << 16 | m_IOregs[REG_HSTADRL];
        const uint16_t v = read16(a);
        // The address advances by one word if the control bit asks for it, but not while side
        // effects are off, so that such a read leaves the state alone. The high half is rewritten
        // too, to take the carry from 0xFFF0 + 16.
        if (!m_machine.sideEffectsOff && (m_IOregs[REG_HSTCTLH] & 0x1000)) {
            m_IOregs[REG_HSTADRL] = uint16_t(a + 16);
            m_IOregs[REG_HSTADRH] = uint16_t((a + 16) >> 16);
        }
        return v;
    }
    default: return 0;
    }
}

void tms34010_device::hostWrite(int reg, uint16_t data, uint16_t mask)
{
    switch (reg) {
    // A byte access of the host (mask 0x00FF or 0xFF00) changes only its own half.
    case 0: m_IOregs[REG_HSTADRL] = uint16_t((m_IOregs[REG_HSTADRL] & ~mask) | (data & mask)); return;
    case 1: m_IOregs[REG_HSTADRH] = uint16_t((m_IOregs[REG_HSTADRH] & ~mask) | (data & mask)); return;
    case 2: {
        const uint32_t a = uint32_t(m_IOregs[REG_HSTADRH]) << 16 | m_IOregs[REG_HSTADRL];
        // Memory is written in whole words, so a partial write first reads the word to keep its
        // other half.
        write16(a, mask == 0xFFFF ? data : uint16_t((read16(a) & ~mask) | (data & mask)));
        if (m_IOregs[REG_HSTCTLH] & 0x0800) {
            m_IOregs[REG_HSTADRL] = uint16_t(a + 16);
            m_IOregs[REG_HSTADRH] = uint16_t((a + 16) >> 16);
        }
        return;
    }
    case 3:
        // The flag is raised just around these register writes, which lets writeIoRegister tell
        // the host's accesses from others; it has to be lowered again before returning.
        m_external_host_access = true;
        if (mask & 0xFF00)
            writeIoRegister(REG_HSTCTLH, data & 0xFF00, 0xFF00);
        if (mask & 0x00FF)
            writeIoRegister(REG_HSTCTLL, data & 0x00FF, 0x00FF);
        m_external_host_access = false;
        return;
    default: return;
    }
}
