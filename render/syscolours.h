#pragma once
// Colour words of the older program's formats: VCL colours 0x00BBGGRR, or a system colour when
// negative (its index in the low byte). System colours come from a fixed default table, the
// colours of a default Windows desktop, since this machine has no desktop colour scheme.
#include <cstdint>

// COLORREF of system colour `index` (0x00BBGGRR); 0 for an index the table does not have.
std::uint32_t sysColour(int index);

// Opaque ARGB of a VCL colour; a negative value reads the system colour table.
std::uint32_t vclColourToArgb(std::int32_t c);

// COLORREF of a VCL colour: the system colour for a negative value, else the value unchanged.
std::uint32_t resolveSysColour(std::int32_t c);

// ARGB of a COLORREF (red in the low byte), alpha 255.
inline std::uint32_t colorRefToArgb(std::uint32_t ref)
{
    return 0xFF000000u | (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF);
}

// System colour indices the renderers name.
inline constexpr std::int32_t kClBtnFace = static_cast<std::int32_t>(0xFF00000Fu);
inline constexpr std::int32_t kClBtnShadow = static_cast<std::int32_t>(0xFF000010u);
inline constexpr std::int32_t kCl3DDkShadow = static_cast<std::int32_t>(0xFF000015u);
inline constexpr std::int32_t kCl3DLight = static_cast<std::int32_t>(0xFF000016u);
