#include "render/core/alphasegments.h"

namespace alpha {

namespace {

constexpr std::array<std::uint32_t, 64> kFont0 = {
    0x3FFF, 0x00F7, 0x128F, 0x0039, 0x120F,  0x0079, 0x0071, 0x00BD, // @ABCDEFG
    0x00F6, 0x1209, 0x001E, 0x0C70, 0x0038,  0x0536, 0x0936, 0x003F, // HIJKLMNO
    0x00F3, 0x083F, 0x08F3, 0x00ED, 0x1201,  0x003E, 0x2430, 0x2836, // PQRSTUVW
    0x2D00, 0x1500, 0x2409, 0x0030, 0x0900,  0x0006, 0x12C8, 0x0008, // XYZ[\]^_
    0x0000, 0x023F, 0x0220, 0x24C8, 0x12ED,  0x043F, 0x00BF, 0x0400, //  !"#$%&'
    0x0C00, 0x2100, 0x3FC0, 0x12C0, 0x84000, 0x00C0, 0x4000, 0x2400, // ()*+,-./
    0x243F, 0x1200, 0x00DB, 0x00CF, 0x00E6,  0x00ED, 0x00FD, 0x0007, // 01234567
    0x00FF, 0x00EF, 0x103F, 0x203F, 0x007F,  0x00C8, 0x013F, 0x1083, // 89:;<=>?
};

struct FontChange {
    int code;
    std::uint32_t font1, font2;
};
constexpr FontChange kChanges[] = {
    {0, 0x105F, 0x105F},   {27, 0x48039, 0x48039}, {29, 0x30006, 0x3000F}, {30, 0x2800, 0x2800},
    {33, 0x48309, 0x24C8}, {35, 0x12CE, 0x12CE},   {37, 0x2B6E5, 0x0000},  {38, 0x68B5D, 0x0000},
    {58, 0x48009, 0x0000}, {59, 0x0A001, 0x0000},  {60, 0x2408, 0x2408},   {62, 0x0908, 0x0908},
};

} // namespace

std::uint32_t fontWord(int font, int code)
{
    code &= 0x3F;
    if (font < 0 || font > 2)
        return 0;
    if (font > 0) {
        for (const FontChange& c : kChanges) {
            if (c.code == code)
                return font == 1 ? c.font1 : c.font2;
        }
    }
    return kFont0[static_cast<std::size_t>(code)];
}

std::uint32_t remapDeviceWord(std::uint32_t raw)
{
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < kDeviceMasks.size(); ++k) {
        if (raw & kDeviceMasks[k])
            word |= 1u << k;
    }
    return word;
}

int brightnessLevel(int style, int index)
{
    if (index < 0 || index > 31)
        return -1;
    if (index == 0 && style != 25)
        return 15;
    return kSegmentBrightness[static_cast<std::size_t>(index)];
}

CellGeometry cellGeometry(float marginX, float marginY, float pitch, int height, float thickness, float gap,
                          float bevel, float centreRatio)
{
    CellGeometry p;
    const int lastRow = (height & 1) ? height : height - 1;
    p.X0 = marginX / 2;
    p.Y0 = marginY / 2;
    p.X1 = pitch - marginX / 2;
    p.Y1 = static_cast<float>(lastRow) - marginY / 2;
    p.T = thickness;
    p.t = static_cast<float>(static_cast<double>(thickness) / 2);
    p.g = static_cast<float>(static_cast<double>(gap) / 2);
    p.B = static_cast<float>(static_cast<double>(bevel) * thickness / 100);
    p.b = static_cast<float>(static_cast<double>(p.B) / 2);
    p.Ym = static_cast<float>((static_cast<double>(p.Y0) + p.Y1) / 2);
    p.Xc = static_cast<float>(static_cast<double>(centreRatio) * (static_cast<double>(p.X0) + p.X1) / 100);
    p.tall = height > 18;
    return p;
}

std::vector<gr32::SegVertex<float>> segmentOutline(int k, const CellGeometry& p)
{
    const float X0 = p.X0, X1 = p.X1, Y0 = p.Y0, Y1 = p.Y1, T = p.T, t = p.t, g = p.g, B = p.B, b = p.b,
                Ym = p.Ym, Xc = p.Xc;
    const float T2 = 2 * T;
    switch (k) {
    case 0:
        if (p.tall)
            return {{X0 + g + B, Y0},     {X0 + g + b, Y0 + b}, {X0 + T + g, Y0 + T}, {Xc - t - g, Y0 + T},
                    {Xc - g, Y0 + t},     {Xc + g, Y0 + t},     {Xc + t + g, Y0 + T}, {X1 - T - g, Y0 + T},
                    {X1 - g - b, Y0 + b}, {X1 - g - B, Y0}};
        return {{X0 + g + B, Y0},     {X0 + g + b, Y0 + b}, {X0 + T + g, Y0 + T},
                {X1 - T - g, Y0 + T}, {X1 - g - b, Y0 + b}, {X1 - g - B, Y0}};
    case 1:
        return {{X1, Ym - t - g},     {X1 - t, Ym - g},     {X1 - T, Ym - t - g},
                {X1 - T, Y0 + T + g}, {X1 - b, Y0 + g + b}, {X1, Y0 + g + B}};
    case 2:
        return {{X1, Y1 - g - B},     {X1 - b, Y1 - g - b}, {X1 - T, Y1 - T - g},
                {X1 - T, Ym + t + g}, {X1 - t, Ym + g},     {X1, Ym + t + g}};
    case 3:
        if (p.tall)
            return {{X0 + T + g, Y1 - T}, {X0 + g + b, Y1 - b}, {X0 + g + B, Y1},     {X1 - g - B, Y1},
                    {X1 - g - b, Y1 - b}, {X1 - T - g, Y1 - T}, {Xc + t + g, Y1 - T}, {Xc + g, Y1 - t},
                    {Xc - g, Y1 - t},     {Xc - t - g, Y1 - T}};
        return {{X0 + T + g, Y1 - T}, {X0 + g + b, Y1 - b}, {X0 + g + B, Y1},
                {X1 - g - B, Y1},     {X1 - g - b, Y1 - b}, {X1 - T - g, Y1 - T}};
    case 4:
        return {{X0, Ym + t + g},     {X0 + t, Ym + g},     {X0 + T, Ym + t + g},
                {X0 + T, Y1 - T - g}, {X0 + b, Y1 - g - b}, {X0, Y1 - g - B}};
    case 5:
        return {{X0, Y0 + g + B},     {X0 + b, Y0 + g + b}, {X0 + T, Y0 + T + g},
                {X0 + T, Ym - t - g}, {X0 + t, Ym - g},     {X0, Ym - t - g}};
    case 6:
        return {{X0 + t + g, Ym}, {X0 + T + g, Ym - t}, {Xc - t - g, Ym - t},
                {Xc - g, Ym},     {Xc - t - g, Ym + t}, {X0 + T + g, Ym + t}};
    case 7:
        return {{Xc + g, Ym},     {Xc + t + g, Ym - t}, {X1 - T - g, Ym - t},
                {X1 - t - g, Ym}, {X1 - T - g, Ym + t}, {Xc + t + g, Ym + t}};
    case 8:
        return {{X0 + T + g, Y0 + T + g}, {X0 + T + t + g, Y0 + T + g}, {Xc - t - g, Ym - T2 - g},
                {Xc - t - g, Ym - t - g}, {Xc - T - g, Ym - t - g},     {X0 + T + g, Y0 + T2 + t + g}};
    case 9: {
        const float Yi = t < 1 ? Y0 + T + g : Y0 + t + g;
        return {{Xc, Yi},     {Xc + t, Y0 + T + g}, {Xc + t, Ym - t - g},
                {Xc, Ym - g}, {Xc - t, Ym - t - g}, {Xc - t, Y0 + T + g}};
    }
    case 10:
        return {{X1 - T - t - g, Y0 + T + g}, {X1 - T - g, Y0 + T + g}, {X1 - T - g, Y0 + T2 + t + g},
                {Xc + T + g, Ym - t - g},     {Xc + t + g, Ym - t - g}, {Xc + t + g, Ym - T2 - g}};
    case 11:
        return {{Xc + t + g, Ym + t + g}, {Xc + T + g, Ym + t + g},     {X1 - T - g, Y1 - T2 - t - g},
                {X1 - T - g, Y1 - T - g}, {X1 - T - t - g, Y1 - T - g}, {Xc + t + g, Ym + T2 + g}};
    case 12: {
        const float Yl = t < 1 ? Y1 - T - g : Y1 - t - g;
        return {{Xc, Ym + g}, {Xc + t, Ym + t + g}, {Xc + t, Y1 - T - g},
                {Xc, Yl},     {Xc - t, Y1 - T - g}, {Xc - t, Ym + t + g}};
    }
    case 13:
        return {{X0 + T + g, Y1 - T - g}, {X0 + T + g, Y1 - T2 - t - g}, {Xc - T - g, Ym + t + g},
                {Xc - t - g, Ym + t + g}, {Xc - t - g, Ym + T2 + g},     {X0 + T + t + g, Y1 - T - g}};
    case 15:
        return {{X0 + g + B, Y0},     {X0 + g + b, Y0 + b}, {X0 + T + g, Y0 + T},
                {Xc - t - g, Y0 + T}, {Xc - g, Y0 + t},     {Xc - g, Y0}};
    case 16:
        return {{Xc + g, Y0},         {Xc + g, Y0 + t},     {Xc + t + g, Y0 + T},
                {X1 - T - g, Y0 + T}, {X1 - g - b, Y0 + b}, {X1 - g - B, Y0}};
    case 17:
        return {{Xc + t + g, Y1 - T}, {Xc + g, Y1 - t},     {Xc + g, Y1},
                {X1 - g - B, Y1},     {X1 - g - b, Y1 - b}, {X1 - T - g, Y1 - T}};
    case 18:
        return {{X0 + T + g, Y1 - T}, {Xc - t - g, Y1 - T}, {Xc - g, Y1 - t},
                {Xc - g, Y1},         {X0 + g + B, Y1},     {X0 + g + b, Y1 - b}};
    default: return {};
    }
}

} // namespace alpha
