#pragma once
// Per-channel arithmetic on straight (not premultiplied) 0xAARRGGBB colours. Every function works
// on all four bytes, alpha included, unless it says otherwise; the rounding is part of the
// contract because stored pictures and lamp fades depend on it bit for bit.
#include <cstdint>

// The Windows colour reference (0x00BBGGRR) the drawing layer takes, from 0xAARRGGBB; alpha drops.
inline std::uint32_t argbToColorRef(std::uint32_t argb)
{
    return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
}

inline bool isTransparentArgb(std::uint32_t p)
{
    return p < 0x01000000u;
}
inline bool isOpaqueArgb(std::uint32_t p)
{
    return p >= 0xFF000000u;
}

// Moves `second` toward `first` by w/256 (w = 0 gives second, 256 gives first).
inline std::uint32_t blendArgb(std::uint32_t first, std::uint32_t second, int w)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int f = static_cast<int>((first >> shift) & 0xFF);
        const int s = static_cast<int>((second >> shift) & 0xFF);
        const int c = (256 * s + w * (f - s) + 128) >> 8;
        out |= (static_cast<std::uint32_t>(c) & 0xFF) << shift;
    }
    return out;
}

// Product of two colours, truncating: 255 x 255 gives 254.
inline std::uint32_t argbModulate(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF)) >> 8;
        out |= c << shift;
    }
    return out;
}

// Saturating sum, no byte carries into the next.
inline std::uint32_t argbAddSat(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t c = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        if (c > 255)
            c = 255;
        out |= c << shift;
    }
    return out;
}
inline std::uint32_t addSaturatedArgb(std::uint32_t a, std::uint32_t b)
{
    return argbAddSat(a, b);
}

// "Over" merge of a straight-alpha foreground onto a straight-alpha background.
std::uint32_t argbMerge(std::uint32_t fg, std::uint32_t bg);

// The opacity rule of blended drawing at master alpha m (0..255).
inline void blendMasterAlpha(std::uint32_t src, std::uint32_t& dst, int m)
{
    const int a = static_cast<int>(src >> 24);
    if (m < 255) {
        const int w = m * (a + 1);
        if (w >= 256)
            dst = blendArgb(src, dst, w >> 8);
        return;
    }
    if (isTransparentArgb(src))
        return;
    if (isOpaqueArgb(src)) {
        dst = src;
        return;
    }
    dst = blendArgb(src, dst, a);
}

// Two-stage mix of four samples, truncating: f toward e and d toward c by wx, then the first
// result toward the second by wy.
inline std::uint32_t bilinearArgb(int wx, int wy, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                                  std::uint32_t f)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int cc = static_cast<int>((c >> shift) & 0xFF);
        const int cd = static_cast<int>((d >> shift) & 0xFF);
        const int ce = static_cast<int>((e >> shift) & 0xFF);
        const int cf = static_cast<int>((f >> shift) & 0xFF);
        const int u = (256 * cf + wx * (ce - cf)) >> 8;
        const int v = (256 * cd + wx * (cc - cd)) >> 8;
        const int r = (256 * u + wy * (v - u)) >> 8;
        out |= (static_cast<std::uint32_t>(r) & 0xFF) << shift;
    }
    return out;
}

// "Over": a transparent source leaves dst, an opaque one replaces it, any other blends by its alpha.
inline void drawOverArgb(std::uint32_t src, std::uint32_t& dst)
{
    if (isTransparentArgb(src))
        return;
    if (isOpaqueArgb(src))
        dst = src;
    else
        dst = blendArgb(src, dst, static_cast<int>(src >> 24));
}
