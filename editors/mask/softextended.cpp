// Every operation works on an unpacked value M * 2^(E - 63), M normalised to bit 63, and ends in
// one rounding of a 128-bit intermediate whose bits below the kept 64 are exact or "jammed" into
// its lowest bit, which is all round-to-nearest-even needs to decide.
#include "editors/mask/softextended.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace devmask {

namespace {

using U128 = unsigned __int128;

constexpr int kBias = 16383;
// Comes to -16382. Stored exponents 0 and 1 both mean this power, so a subnormal and the smallest
// normals share one scale and differ only in bit 63 of the significand.
constexpr int kMinExp = 1 - kBias; // the exponent of the smallest normal value
constexpr int kMaxExp = kBias;
constexpr std::uint16_t kSpecial = 0x7FFF;
constexpr std::uint64_t kTop = 1ULL << 63;
constexpr std::uint64_t kQuiet = 1ULL << 62;

ExtendedBits zeroBits(bool negative)
{
    return {negative, 0, 0};
}
ExtendedBits infinityBits(bool negative)
{
    return {negative, kSpecial, kTop};
}
// The x87's "indefinite", the NaN an invalid operation makes.
ExtendedBits invalidBits()
{
    return {true, kSpecial, kTop | kQuiet};
}

bool isNanBits(const ExtendedBits& b)
{
    // The left shift drops the explicit leading bit so that only the fraction decides:
    // 0x8000000000000000 leaves zero and is an infinity, while the 0xC000000000000000 from
    // invalidBits leaves a bit and is a NaN.
    return b.exponent == kSpecial && (b.significand << 1) != 0;
}
bool isInfBits(const ExtendedBits& b)
{
    return b.exponent == kSpecial && (b.significand << 1) == 0;
}
bool isZeroBits(const ExtendedBits& b)
{
    return b.exponent != kSpecial && b.significand == 0;
}
ExtendedBits quieted(ExtendedBits b)
{
    b.significand |= kTop | kQuiet;
    return b;
}
// Of two NaN operands the one with the larger significand wins, as on the x87.
ExtendedBits propagateNan(const ExtendedBits& a, const ExtendedBits& b)
{
    // Shifting out the leading bit compares fractions only. On a tie the first operand is kept.
    if (isNanBits(a) && isNanBits(b))
        return quieted((a.significand << 1) >= (b.significand << 1) ? a : b);
    return quieted(isNanBits(a) ? a : b);
}

int countLeadingZeros128(U128 v)
{
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    return hi ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

U128 shiftRightJam(U128 v, int n)
{
    // The two early returns also keep both shift counts below within 1 to 127, since shifting a
    // 128-bit value by 128 is undefined. As a small case, 0b10010 shifted by 3 gives 0b10, and the
    // lost 0b010 sets bit 0, giving 0b11.
    if (n <= 0)
        return v;
    if (n >= 128)
        return v != 0 ? 1 : 0;
    return (v >> n) | ((v << (128 - n)) != 0 ? 1 : 0);
}

// A finite, nonzero value as M * 2^(E - 63) with bit 63 of M set.
struct Unpacked {
    int exp = 0;
    std::uint64_t sig = 0;
};
Unpacked unpackFinite(const ExtendedBits& b)
{
    // The significand must be nonzero, or the shift count below would be 64; callers sort out
    // zeros, infinities and NaNs first. The smallest subnormal, significand 1, is shifted by 63
    // and gets exponent -16382 - 63 = -16445, which the format itself could not store.
    Unpacked u{b.exponent == 0 ? kMinExp : static_cast<int>(b.exponent) - kBias, b.significand};
    const int shift = std::countl_zero(u.sig);
    u.sig <<= shift;
    u.exp -= shift;
    return u;
}

// Rounds S * 2^(E - 127), S nonzero, to the format.
ExtendedBits roundPack(bool negative, int exp, U128 s)
{
    // Moves the leading bit to bit 127, after which exp is the true power of two of the value. For
    // 1 * 1 the product is 2^126 with exp 1; one leading zero brings exp to 0.
    const int lz = countLeadingZeros128(s);
    s <<= lz;
    exp -= lz;
    // A value below the normal range is shifted to the fixed scale before the rounding, not after
    // it. Rounding to 64 bits first and again to the shorter subnormal would round twice and could
    // turn a near-tie the wrong way.
    if (exp < kMinExp) {
        s = shiftRightJam(s, kMinExp - exp);
        exp = kMinExp;
    }
    auto sig = static_cast<std::uint64_t>(s >> 64);
    const auto rest = static_cast<std::uint64_t>(s);
    // rest is the discarded half, so kTop is an exact tie, which goes up only when sig is odd. If
    // sig was all ones the increment wraps to 0, meaning 2^64, stored as kTop with the exponent
    // one higher.
    if (rest > kTop || (rest == kTop && (sig & 1))) {
        if (++sig == 0) {
            sig = kTop;
            ++exp;
        }
    }
    // Tested after rounding because the carry above can lift a value from the largest exponent
    // into overflow.
    if (exp > kMaxExp)
        return infinityBits(negative);
    // Reached only when the subnormal shift pushed out every bit and rounding did not bring one
    // back; the sign survives.
    if (sig == 0)
        return zeroBits(negative);
    // Below the normal range only the case where rounding reached bit 63 is normal again.
    const auto biased = static_cast<std::uint16_t>((sig & kTop) ? exp + kBias : 0);
    return {negative, biased, sig};
}

// The value rounded to a binary format of p significand bits and smallest normal exponent emin,
// as an integer K and a scale: value ~ K * 2^scale, K < 2^p (or exactly 2^p after a carry).
struct Narrowed {
    std::uint64_t kept = 0;
    int scale = 0;
};
Narrowed narrow(const Unpacked& u, int p, int emin)
{
    int keep = p;
    // Each step below emin costs one bit of precision. For double (p 53, emin -1022) an exponent
    // of -1074 keeps 1 bit, and -1075 keeps none but can still round up to the smallest subnormal.
    // Anything lower is under half of that and gives zero.
    if (u.exp < emin)
        keep = p - (emin - u.exp);
    if (keep < 0)
        return {0, 0};
    const int drop = 64 - keep;
    // Puts the kept bits in the upper 64 and the dropped ones in the lower 64, so the tie test has
    // the same form as in roundPack.
    const U128 t = shiftRightJam(static_cast<U128>(u.sig) << 64, drop);
    auto kept = static_cast<std::uint64_t>(t >> 64);
    const auto rest = static_cast<std::uint64_t>(t);
    if (rest > kTop || (rest == kTop && (kept & 1)))
        ++kept;
    // The scale is the weight of bit 0 of kept. For 1.0 as a double, drop is 11, kept is 2^52 and
    // the scale is -52.
    return {kept, u.exp - 63 + drop};
}

std::uint64_t isqrt128(U128 r, U128& remainder)
{
    // Digit-by-digit root, one result bit per power of four, ending with res as the floor of the
    // root and r as what is left over. For 10, bit starts at 4: r becomes 6 and res 4, then 5 is
    // subtracted, leaving root 3 and remainder 1. The remainder can reach twice the root, so it
    // needs more than 64 bits.
    U128 res = 0;
    U128 bit = static_cast<U128>(1) << 126;
    while (bit > r)
        bit >>= 2;
    while (bit != 0) {
        if (r >= res + bit) {
            r -= res + bit;
            res = (res >> 1) + bit;
        } else {
            res >>= 1;
        }
        bit >>= 2;
    }
    remainder = r;
    return static_cast<std::uint64_t>(res);
}

SoftExtended fromMagnitude(bool negative, std::uint64_t mag)
{
    if (mag == 0)
        return SoftExtended::fromBits(zeroBits(negative));
    // Any 64-bit magnitude fits the significand exactly, so nothing is rounded. For 5 the shift is
    // 61 and the unbiased exponent 63 - 61 = 2.
    const int shift = std::countl_zero(mag);
    return SoftExtended::fromBits({negative, static_cast<std::uint16_t>(63 - shift + kBias), mag << shift});
}

// A binary float of `fracBits` stored fraction bits and exponent bias `bias`, widened exactly.
ExtendedBits widen(bool negative, int storedExp, std::uint64_t frac, int fracBits, int bias, int maxStored)
{
    if (storedExp == maxStored) {
        if (frac == 0)
            return infinityBits(negative);
        // The NaN's payload moves to the top of the fraction and the quiet bit is forced on.
        return {negative, kSpecial, kTop | kQuiet | (frac << (63 - fracBits))};
    }
    if (storedExp == 0 && frac == 0)
        return zeroBits(negative);
    std::uint64_t sig = frac << (63 - fracBits);
    int exp = storedExp - bias;
    if (storedExp == 0)
        exp = 1 - bias; // subnormal: no hidden bit
    else
        sig |= kTop;
    // Normal inputs already have bit 63 set and shift by 0. The smallest double subnormal shifts
    // by 52 to exponent -1074, which is well inside this format's normal range, so the result
    // always has its leading bit.
    const int shift = std::countl_zero(sig);
    return {negative, static_cast<std::uint16_t>(exp - shift + kBias), sig << shift};
}

} // namespace

SoftExtended SoftExtended::fromBits(const ExtendedBits& b)
{
    SoftExtended e;
    e.b_ = b;
    return e;
}

SoftExtended::SoftExtended(double v)
{
    const auto raw = std::bit_cast<std::uint64_t>(v);
    b_ = widen((raw >> 63) != 0, static_cast<int>((raw >> 52) & 0x7FF), raw & ((1ULL << 52) - 1), 52, 1023,
               0x7FF);
}

SoftExtended::SoftExtended(float v)
{
    const auto raw = std::bit_cast<std::uint32_t>(v);
    b_ = widen((raw >> 31) != 0, static_cast<int>((raw >> 23) & 0xFF), raw & ((1U << 23) - 1), 23, 127, 0xFF);
}

SoftExtended::SoftExtended(std::int64_t v)
{
    // Negating in unsigned arithmetic keeps the most negative int64 defined: its magnitude becomes
    // 2^63.
    const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    b_ = fromMagnitude(v < 0, mag).b_;
}

SoftExtended::SoftExtended(std::uint64_t v) : b_(fromMagnitude(false, v).b_) {}

bool SoftExtended::isNan() const
{
    return isNanBits(b_);
}

SoftExtended SoftExtended::add(SoftExtended x, SoftExtended y, bool subtract)
{
    ExtendedBits a = x.b_, b = y.b_;
    // Subtraction is addition with the second sign flipped, so all the cases below see only a sum.
    if (subtract)
        b.negative = !b.negative;
    if (isNanBits(a) || isNanBits(b))
        return fromBits(propagateNan(a, b));
    if (isInfBits(a) || isInfBits(b)) {
        if (isInfBits(a) && isInfBits(b) && a.negative != b.negative)
            return fromBits(invalidBits());
        return fromBits(isInfBits(a) ? a : b);
    }
    // Two zeros sum to -0 only if both are negative at this point; otherwise the result is +0.
    if (isZeroBits(a) && isZeroBits(b))
        return fromBits(zeroBits(a.negative && b.negative));
    if (isZeroBits(a))
        return fromBits(b);
    if (isZeroBits(b))
        return fromBits(a);
    Unpacked ua = unpackFinite(a), ub = unpackFinite(b);
    // The larger magnitude goes first, so the alignment shift is not negative, the difference
    // cannot wrap and the result takes a's sign. That is why a and b are swapped along with their
    // unpacked forms.
    if (ua.exp < ub.exp || (ua.exp == ub.exp && ua.sig < ub.sig)) {
        std::swap(ua, ub);
        std::swap(a, b);
    }
    // Two bits of headroom above the larger operand keep a carry inside the 128 bits.
    const U128 sa = static_cast<U128>(ua.sig) << 62;
    // Bits are lost to the jam only when the exponents differ by more than 62. Subtraction then
    // cancels at most one leading bit, so the jammed bit stays far below the rounding position.
    const U128 sb = shiftRightJam(static_cast<U128>(ub.sig) << 62, ua.exp - ub.exp);
    if (a.negative == b.negative)
        return fromBits(roundPack(a.negative, ua.exp + 2, sa + sb));
    const U128 diff = sa - sb;
    // Equal magnitudes of opposite sign give +0, and must leave here because roundPack requires a
    // nonzero value.
    if (diff == 0)
        return fromBits(zeroBits(false));
    return fromBits(roundPack(a.negative, ua.exp + 2, diff));
}

SoftExtended operator*(SoftExtended x, SoftExtended y)
{
    const ExtendedBits a = x.b_, b = y.b_;
    const bool negative = a.negative != b.negative;
    if (isNanBits(a) || isNanBits(b))
        return SoftExtended::fromBits(propagateNan(a, b));
    if (isInfBits(a) || isInfBits(b)) {
        if (isZeroBits(a) || isZeroBits(b))
            return SoftExtended::fromBits(invalidBits());
        return SoftExtended::fromBits(infinityBits(negative));
    }
    if (isZeroBits(a) || isZeroBits(b))
        return SoftExtended::fromBits(zeroBits(negative));
    const Unpacked ua = unpackFinite(a), ub = unpackFinite(b);
    const U128 p = static_cast<U128>(ua.sig) * ub.sig;
    // The product is exact in 128 bits and needs no jamming. Its scale is 2^(Ea + Eb - 126), which
    // in roundPack's 2^(E - 127) form makes E the sum plus 1.
    return SoftExtended::fromBits(roundPack(negative, ua.exp + ub.exp + 1, p));
}

SoftExtended operator/(SoftExtended x, SoftExtended y)
{
    const ExtendedBits a = x.b_, b = y.b_;
    const bool negative = a.negative != b.negative;
    if (isNanBits(a) || isNanBits(b))
        return SoftExtended::fromBits(propagateNan(a, b));
    if ((isInfBits(a) && isInfBits(b)) || (isZeroBits(a) && isZeroBits(b)))
        return SoftExtended::fromBits(invalidBits());
    // Zero over zero and infinity over infinity have already left, so a zero divisor here means a
    // nonzero dividend and gives a signed infinity.
    if (isInfBits(a) || isZeroBits(b))
        return SoftExtended::fromBits(infinityBits(negative));
    if (isZeroBits(a) || isInfBits(b))
        return SoftExtended::fromBits(zeroBits(negative));
    const Unpacked ua = unpackFinite(a), ub = unpackFinite(b);
    // Two steps of long division give 128 quotient bits; the last two and any remainder are jammed.
    const U128 n1 = static_cast<U128>(ua.sig) << 64;
    // Both significands have bit 63 set, so q1 is below 2^65 and still fits after the shift by 62.
    // The remainder is below 2^64, so it can be shifted up for the second step.
    const U128 q1 = n1 / ub.sig;
    const U128 n2 = (n1 % ub.sig) << 64;
    const U128 q2 = n2 / ub.sig;
    const bool inexact = (q2 & 3) != 0 || n2 % ub.sig != 0;
    const U128 q = (q1 << 62) | (q2 >> 2) | (inexact ? 1 : 0);
    return SoftExtended::fromBits(roundPack(negative, ua.exp - ub.exp + 1, q));
}

bool operator==(SoftExtended x, SoftExtended y)
{
    const ExtendedBits a = x.b_, b = y.b_;
    if (isNanBits(a) || isNanBits(b))
        return false;
    if (isZeroBits(a) && isZeroBits(b))
        return true;
    return a == b;
}

bool operator<(SoftExtended x, SoftExtended y)
{
    const ExtendedBits a = x.b_, b = y.b_;
    if (isNanBits(a) || isNanBits(b))
        return false;
    // Without this test the sign comparison below would put -0 before +0.
    if (isZeroBits(a) && isZeroBits(b))
        return false;
    if (a.negative != b.negative)
        return a.negative;
    // The biased exponent followed by the significand orders magnitudes directly. For negatives
    // the order reverses: -2 < -1 holds because 2 is neither smaller than nor equal to 1.
    const bool smallerMagnitude =
        a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
    const bool equal = a.exponent == b.exponent && a.significand == b.significand;
    return a.negative ? !smallerMagnitude && !equal : smallerMagnitude;
}

SoftExtended SoftExtended::sqrt() const
{
    if (isNanBits(b_))
        return fromBits(quieted(b_));
    // Comes before the sign test so that -0 returns itself instead of the invalid NaN.
    if (isZeroBits(b_))
        return *this;
    if (b_.negative)
        return fromBits(invalidBits());
    if (isInfBits(b_))
        return *this;
    const Unpacked u = unpackFinite(b_);
    // value = M * 2^e; give the radicand an even power of two.
    const int e = u.exp - 63;
    // Either shift makes e - radShift even, so the halving is exact, and keeps the radicand at
    // 2^126 or more, so the root fills all 64 bits. For 4, e is -61, the radicand 2^126, the root
    // 2^63 and half -62, which gives 2.
    const int radShift = (e % 2 == 0) ? 64 : 63;
    const U128 radicand = static_cast<U128>(u.sig) << radShift;
    const int half = (e - radShift) / 2;
    U128 remainder = 0;
    const std::uint64_t root = isqrt128(radicand, remainder);
    // sqrt of an integer is never exactly halfway, so the remainder against the root decides.
    std::uint64_t low = 0;
    // Since (root + 1/2)^2 is root^2 + root + 1/4, a remainder above root means the true value
    // lies past the halfway point. low then stands for more than half, less than half or exact.
    if (remainder > root)
        low = kTop | 1;
    else if (remainder != 0)
        low = 1;
    const U128 s = (static_cast<U128>(root) << 64) | low;
    return fromBits(roundPack(false, half + 63, s));
}

double SoftExtended::toDouble() const
{
    if (isNanBits(b_))
        return std::numeric_limits<double>::quiet_NaN();
    if (isInfBits(b_))
        return b_.negative ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity();
    if (isZeroBits(b_))
        return b_.negative ? -0.0 : 0.0;
    // narrow has done the only rounding, subnormals included. kept is at most 2^53 and exact as a
    // double, so ldexp merely scales it, or overflows to infinity.
    const Narrowed n = narrow(unpackFinite(b_), 53, -1022);
    const double m = std::ldexp(static_cast<double>(n.kept), n.scale);
    return b_.negative ? -m : m;
}

float SoftExtended::toFloat() const
{
    if (isNanBits(b_))
        return std::numeric_limits<float>::quiet_NaN();
    if (isInfBits(b_))
        return b_.negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (isZeroBits(b_))
        return b_.negative ? -0.0f : 0.0f;
    const Narrowed n = narrow(unpackFinite(b_), 24, -126);
    const float m = std::ldexp(static_cast<float>(n.kept), n.scale);
    return b_.negative ? -m : m;
}

std::int64_t SoftExtended::toInt64() const
{
    constexpr std::int64_t noNumber = std::numeric_limits<std::int64_t>::min();
    if (b_.exponent == kSpecial)
        return noNumber;
    if (isZeroBits(b_))
        return 0;
    const Unpacked u = unpackFinite(b_);
    // -2^63 also leaves here, and noNumber happens to be its correct value.
    if (u.exp >= 63)
        return noNumber;
    if (u.exp < 0)
        return 0;
    // The shift is between 1 and 63, so the magnitude stays below 2^63 and can be negated. For
    // -2.75 the exponent is 1, the shift 62 and the result -2.
    const auto mag = static_cast<std::int64_t>(u.sig >> (63 - u.exp));
    return b_.negative ? -mag : mag;
}

} // namespace devmask
