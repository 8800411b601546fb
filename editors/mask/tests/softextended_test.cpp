// The integer extended format: edge cases worked out by hand, random operands against GNU MPFR,
// and, where the compiler's long double is the x87 format, bit for bit against the hardware over
// the whole range including subnormals, infinities and NaNs.
#include "editors/mask/maskhelpers.h"
#include "editors/mask/softextended.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using devmask::ExtendedBits;
using devmask::SoftExtended;

namespace {

// The explicit integer bit of the 80-bit format. With this bit alone in the significand a number
// is a pure power of two, so kSoftTop at exponent kOne is exactly 1.0 and at kOne - 64 it is
// 2^-64.
constexpr std::uint64_t kSoftTop = 1ULL << 63;
// The exponent bias, which is also the stored exponent of 1.0.
constexpr std::uint16_t kOne = 16383;

// Takes the stored exponent and significand as they are, so a case can name an encoding that lies
// outside the range of a double, such as sx(0, 1), the least subnormal at 2^-16445.
SoftExtended sx(bool negative, std::uint16_t exponent, std::uint64_t significand)
{
    return SoftExtended::fromBits({negative, exponent, significand});
}
SoftExtended sx(std::uint16_t exponent, std::uint64_t significand)
{
    return sx(false, exponent, significand);
}

// Comparing texts makes a failed check print sign, exponent and significand in hex: 1.0 reads
// +3FFF:8000000000000000. The text also tells -0 from +0, which the value comparison treats as
// equal.
std::string bitsText(const ExtendedBits& b)
{
    char text[64];
    std::snprintf(text, sizeof text, "%c%04X:%016llX", b.negative ? '-' : '+', b.exponent,
                  static_cast<unsigned long long>(b.significand));
    return text;
}

// An MPFR number at 64 bits made from, or read back into, a finite normal value.
struct SoftMp {
    mpfr_t v;
    // 64 bits is the width of the extended significand, so MPFR rounding to nearest at this
    // precision gives the result the format must give, as long as the exponent stays in the normal
    // range. MPFR's own exponent range is far wider, so it would not overflow or go subnormal at
    // the same points.
    SoftMp() { mpfr_init2(v, 64); }
    // Delegates to the default constructor because v must be initialised before MPFR may write to
    // it.
    explicit SoftMp(const ExtendedBits& b) : SoftMp()
    {
        mpfr_set_uj(v, b.significand, MPFR_RNDN);
        // The significand was loaded as an integer, with its top bit worth 2^63, hence the extra
        // 63. For 1.0 that is 2^63 * 2^(16383 - 16383 - 63) = 1. Both steps are exact, so the
        // operand itself carries no rounding.
        mpfr_mul_2si(v, v, static_cast<long>(b.exponent) - kOne - 63, MPFR_RNDN);
        if (b.negative)
            mpfr_neg(v, v, MPFR_RNDN);
    }
    ~SoftMp() { mpfr_clear(v); }
    // mpfr_t owns heap memory, and a member-wise copy would have it cleared twice.
    SoftMp(const SoftMp&) = delete;
    ExtendedBits bits() const
    {
        // Zero has no exponent in MPFR, so it must leave before mpfr_get_exp. Its sign is kept.
        if (mpfr_zero_p(v))
            return {mpfr_signbit(v) != 0, 0, 0};
        // MPFR counts from a mantissa in [1/2, 1), so 1.0 has e = 1. That is why the stored
        // exponent below is e - 1 + kOne.
        const long e = mpfr_get_exp(v);
        SoftMp t;
        mpfr_abs(t.v, v, MPFR_RNDN);
        // Scaling by 2^(64 - e) moves the value into [2^63, 2^64), where it is a whole number of
        // exactly 64 bits and is read back without rounding. For 1.0 this gives 2^63, which is
        // kSoftTop.
        mpfr_mul_2si(t.v, t.v, 64 - e, MPFR_RNDN);
        return {mpfr_signbit(v) != 0, static_cast<std::uint16_t>(e - 1 + kOne), mpfr_get_uj(t.v, MPFR_RNDN)};
    }
};

ExtendedBits randomNormal(std::mt19937_64& rng, int span)
{
    std::uniform_int_distribution<int> exp(kOne - span, kOne + span);
    // Braces evaluate from left to right, so the three draws come in a fixed order. Setting the
    // top bit makes the random significand a normal one; span must stay below kOne to keep the
    // exponent normal too.
    return {(rng() & 1) != 0, static_cast<std::uint16_t>(exp(rng)), rng() | kSoftTop};
}

} // namespace

TEST(SoftExtendedFormat, HandWorkedEdges)
{
    const SoftExtended one = sx(kOne, kSoftTop), two(2), three(3);
    // 0x7FFE is the highest exponent of a finite number, as 0x7FFF is kept for infinity and NaN.
    // Exponents 0 and 1 share one scale, so minNormal is 2^63 times minSub.
    const SoftExtended maxFinite = sx(0x7FFE, ~0ULL), minSub = sx(0, 1), minNormal = sx(1, kSoftTop);
    // Both come out of the arithmetic under test: overflow makes inf, and inf - inf makes nan. The
    // table below pins the bits of inf, on which later rows lean.
    const SoftExtended inf = maxFinite * two, nan = inf - inf;
    struct Case {
        const char* what;
        SoftExtended got;
        ExtendedBits want;
    };
    // Above 1.0 neighbours lie 2^-63 apart, so adding 2^-64 is an exact tie: the even kSoftTop
    // stays, the odd kSoftTop | 1 moves up to kSoftTop | 2. Below 1.0 the gap halves, which makes
    // 1 - 2^-65 the tie. Subnormals tie the same way in units of minSub: 0.5 goes to 0 and 1.5
    // goes to 2.
    const Case cases[] = {
        {"1/3 rounds up", one / three, {false, kOne - 2, 0xAAAAAAAAAAAAAAABULL}},
        {"sqrt 2", two.sqrt(), {false, kOne, 0xB504F333F9DE6484ULL}},
        {"sqrt 1/4", (one / SoftExtended(4)).sqrt(), {false, kOne - 1, kSoftTop}},
        {"max * 2 overflows", inf, {false, 0x7FFF, kSoftTop}},
        {"max + max overflows", maxFinite + maxFinite, {false, 0x7FFF, kSoftTop}},
        {"half the least subnormal ties to zero", minSub / two, {false, 0, 0}},
        {"1.5 least subnormals ties to two", minSub * three / two, {false, 0, 2}},
        {"least normal less least subnormal", minNormal - minSub, {false, 0, 0x7FFFFFFFFFFFFFFFULL}},
        {"two subnormals make a normal", sx(0, 1ULL << 62) + sx(0, 1ULL << 62), {false, 1, kSoftTop}},
        {"least normal squared underflows", minNormal * minNormal, {false, 0, 0}},
        {"1 + 2^-64 ties to even", one + sx(kOne - 64, kSoftTop), {false, kOne, kSoftTop}},
        {"1 + 1.5 * 2^-64 rounds up",
         one + sx(kOne - 64, kSoftTop | (kSoftTop >> 1)),
         {false, kOne, kSoftTop | 1}},
        {"odd + half ulp rounds to even",
         sx(kOne, kSoftTop | 1) + sx(kOne - 64, kSoftTop),
         {false, kOne, kSoftTop | 2}},
        {"1 - 2^-65 ties up to 1", one - sx(kOne - 65, kSoftTop), {false, kOne, kSoftTop}},
        {"x - x is +0", three - three, {false, 0, 0}},
        {"-0 + -0 is -0", sx(true, 0, 0) + sx(true, 0, 0), {true, 0, 0}},
        {"-3 * 0 is -0", SoftExtended(-3) * SoftExtended(0), {true, 0, 0}},
        {"1 / -0 is -inf", one / sx(true, 0, 0), {true, 0x7FFF, kSoftTop}},
        {"sqrt -0 is -0", sx(true, 0, 0).sqrt(), {true, 0, 0}},
        {"1 / inf is 0", one / inf, {false, 0, 0}},
        {"least double widens", SoftExtended(std::ldexp(1.0, -1074)), {false, kOne - 1074, kSoftTop}},
        {"int64 min widens",
         SoftExtended(std::numeric_limits<std::int64_t>::min()),
         {true, kOne + 63, kSoftTop}},
        {"uint64 max widens", SoftExtended(std::uint64_t{~0ULL}), {false, kOne + 63, ~0ULL}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitsText(c.got.bits()), bitsText(c.want)) << c.what;

    // Invalid operations and NaN operands on either side. Just isNan is checked, so sign and
    // payload are left open.
    for (const SoftExtended& n : {nan, SoftExtended(0) * inf, SoftExtended(0) / SoftExtended(0),
                                  SoftExtended(-1).sqrt(), inf / inf, nan + one, one * nan})
        EXPECT_TRUE(n.isNan()) << bitsText(n.bits());

    // 2^63 is one past INT64_MAX and answers INT64_MIN, as NaN does. -2^63 gives the same number
    // legitimately, so the result alone does not show that a conversion failed.
    EXPECT_EQ(SoftExtended(std::ldexp(1.0, 63)).toInt64(), INT64_MIN);
    EXPECT_EQ(SoftExtended(-std::ldexp(1.0, 63)).toInt64(), INT64_MIN);
    EXPECT_EQ(nan.toInt64(), INT64_MIN);
    // Conversion cuts toward zero: a floor would give -3 here.
    EXPECT_EQ(SoftExtended(-2.9).toInt64(), -2);
    EXPECT_EQ(SoftExtended(0.99).toInt64(), 0);
    // INT64_MAX needs 63 bits and survives the 64-bit significand; through a double it would
    // become 2^63.
    EXPECT_EQ(SoftExtended(std::int64_t{INT64_MAX}).toInt64(), INT64_MAX);

    // The gap between 1.0 and the next double.
    const double d1 = std::ldexp(1.0, -52);
    EXPECT_EQ((one + sx(kOne - 53, kSoftTop)).toDouble(), 1.0);                                // tie to even
    EXPECT_EQ((one + sx(kOne - 52, kSoftTop | (kSoftTop >> 1))).toDouble(), 1.0 + 2 * d1);     // tie, odd
    EXPECT_EQ(sx(kOne - 1075, kSoftTop).toDouble(), 0.0);                                      // half least
    EXPECT_EQ(sx(kOne - 1075, kSoftTop | (kSoftTop >> 1)).toDouble(), std::ldexp(1.0, -1074)); // 0.75
    EXPECT_EQ(maxFinite.toDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(SoftExtended(-0.0).toDouble(), 0.0);
    // -0.0 equals 0.0, so the check above passes for either sign and the sign bit needs its own.
    EXPECT_TRUE(std::signbit(SoftExtended(-0.0).toDouble()));
    EXPECT_EQ((one / three).toFloat(), 1.0f / 3.0f);
    // Slightly more than half the least float. The lone lowest bit decides the rounding, and going
    // through double first would lose it and tie to zero.
    EXPECT_EQ(sx(kOne - 150, kSoftTop | 1).toFloat(), std::ldexp(1.0f, -149));

    EXPECT_TRUE(sx(true, 0, 0) == SoftExtended(0));
    EXPECT_FALSE(sx(true, 0, 0) < SoftExtended(0));
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < one);
    EXPECT_FALSE(one < nan);
    EXPECT_TRUE(SoftExtended(-1) < SoftExtended(-0.5));
    EXPECT_TRUE(SoftExtended(-1) < minSub);
    EXPECT_TRUE(minSub < minNormal);
    EXPECT_FALSE(minNormal < minNormal);
}

TEST(SoftExtendedFormat, AgreesWithMpfr)
{
    // A fixed seed, so a failing index i comes back on the next run.
    std::mt19937_64 rng(0x5EED);
    for (int i = 0; i < 20000; ++i) {
        // Exponents far enough from the edges that no result leaves the normal range.
        const ExtendedBits a = randomNormal(rng, 300), b = randomNormal(rng, i % 4 == 0 ? 2 : 300);
        const SoftExtended ea = SoftExtended::fromBits(a), eb = SoftExtended::fromBits(b);
        SoftMp ma(a), mb(b), r;
        // The operands are exact and r holds 64 bits, so MPFR rounds each result once, as the
        // format must.
        mpfr_add(r.v, ma.v, mb.v, MPFR_RNDN);
        ASSERT_EQ(bitsText((ea + eb).bits()), bitsText(r.bits())) << i << " add";
        mpfr_sub(r.v, ma.v, mb.v, MPFR_RNDN);
        ASSERT_EQ(bitsText((ea - eb).bits()), bitsText(r.bits())) << i << " sub";
        mpfr_mul(r.v, ma.v, mb.v, MPFR_RNDN);
        ASSERT_EQ(bitsText((ea * eb).bits()), bitsText(r.bits())) << i << " mul";
        mpfr_div(r.v, ma.v, mb.v, MPFR_RNDN);
        ASSERT_EQ(bitsText((ea / eb).bits()), bitsText(r.bits())) << i << " div";
        ExtendedBits pos = a;
        // The root of a negative number is NaN, which SoftMp::bits cannot express.
        pos.negative = false;
        SoftMp mp(pos);
        mpfr_sqrt(r.v, mp.v, MPFR_RNDN);
        ASSERT_EQ(bitsText(SoftExtended::fromBits(pos).sqrt().bits()), bitsText(r.bits())) << i << " sqrt";
        // Rounds once from 64 bits to 53 or 24. With exponents up to 300 from zero, the float
        // conversion also meets overflow and underflow, while the double stays normal.
        ASSERT_EQ(ea.toDouble(), mpfr_get_d(ma.v, MPFR_RNDN)) << i;
        ASSERT_EQ(ea.toFloat(), mpfr_get_flt(ma.v, MPFR_RNDN)) << i;
        // Keeps the magnitude below 2^63. Beyond it MPFR clamps to the nearest limit, while
        // toInt64 answers INT64_MIN.
        if (std::abs(static_cast<int>(a.exponent) - kOne) < 63)
            ASSERT_EQ(ea.toInt64(), mpfr_get_sj(ma.v, MPFR_RNDZ)) << i;
        ASSERT_EQ(ea < eb, mpfr_less_p(ma.v, mb.v) != 0) << i;
    }
}

#ifdef ZENDRY_HARDWARE_EXTENDED
TEST(SoftExtendedFormat, AgreesWithTheX87AcrossTheWholeRange)
{
    using devmask::Extended;
    std::mt19937_64 rng(87);
    // Three draws in ten go to the special encodings and the ends of the range, which uniform
    // exponents would seldom reach; the rest may take any normal exponent.
    const auto operand = [&rng]() -> ExtendedBits {
        switch (rng() % 10) {
        case 0: // subnormal or zero
            // The random shift varies the count of leading zeros, so small subnormals turn up as
            // often as large ones.
            return {(rng() & 1) != 0, 0, rng() >> (rng() % 64)};
        case 1: // infinity or NaN
            // The integer bit alone means infinity; with lower bits set as well it is a NaN.
            return {(rng() & 1) != 0, 0x7FFF, rng() % 3 == 0 ? kSoftTop : (rng() | kSoftTop)};
        case 2: // near the top or bottom of the normal range
            return {(rng() & 1) != 0,
                    static_cast<std::uint16_t>(rng() % 2 ? 1 + rng() % 70 : 0x7FFE - rng() % 70),
                    rng() | kSoftTop};
        default: return {(rng() & 1) != 0, static_cast<std::uint16_t>(1 + rng() % 0x7FFE), rng() | kSoftTop};
        }
    };
    // Two NaNs match whatever their sign and payload; other results must agree in all their bits,
    // the sign of zero included.
    const auto same = [](const Extended& hw, const SoftExtended& sw) {
        if (hw.isNan())
            return sw.isNan();
        return hw.bits() == sw.bits();
    };
    for (int i = 0; i < 200000; ++i) {
        ExtendedBits a = operand(), b = operand();
        if (i % 3 == 0) // close exponents: cancellation and ties
            b.exponent = static_cast<std::uint16_t>(
                std::clamp<int>(a.exponent + static_cast<int>(rng() % 5) - 2, 0, 0x7FFE));
        // No pseudo-denormals or unnormals: the x87 has its own rules for those encodings.
        for (ExtendedBits* x : {&a, &b}) {
            // This runs after the exponent of b may have changed, since the exponent decides
            // whether the integer bit must be clear (0) or set (1 to 0x7FFE). Exponent 0x7FFF
            // already has it from operand().
            if (x->exponent == 0)
                x->significand &= ~kSoftTop;
            else if (x->exponent != 0x7FFF)
                x->significand |= kSoftTop;
        }
        const Extended ha = Extended::fromBits(a), hb = Extended::fromBits(b);
        const SoftExtended sa = SoftExtended::fromBits(a), sb = SoftExtended::fromBits(b);
        const std::string at = bitsText(a) + " " + bitsText(b);
        ASSERT_TRUE(same(ha + hb, sa + sb)) << at << " add " << bitsText((sa + sb).bits());
        ASSERT_TRUE(same(ha - hb, sa - sb)) << at << " sub " << bitsText((sa - sb).bits());
        ASSERT_TRUE(same(ha * hb, sa * sb)) << at << " mul " << bitsText((sa * sb).bits());
        ASSERT_TRUE(same(ha / hb, sa / sb)) << at << " div " << bitsText((sa / sb).bits());
        ASSERT_TRUE(same(ha.sqrt(), sa.sqrt())) << at << " sqrt " << bitsText(sa.sqrt().bits());
        ASSERT_EQ(ha < hb, sa < sb) << at;
        ASSERT_EQ(ha == hb, sa == sb) << at;
        ASSERT_EQ(ha.toInt64(), sa.toInt64()) << at;
        const double hd = ha.toDouble(), sd = sa.toDouble();
        // Compares bit patterns because == would accept -0 for +0 and reject two NaNs.
        ASSERT_TRUE(std::isnan(hd) ? std::isnan(sd)
                                   : std::bit_cast<std::uint64_t>(hd) == std::bit_cast<std::uint64_t>(sd))
            << at;
        const float hf = ha.toFloat(), sf = sa.toFloat();
        ASSERT_TRUE(std::isnan(hf) ? std::isnan(sf)
                                   : std::bit_cast<std::uint32_t>(hf) == std::bit_cast<std::uint32_t>(sf))
            << at;
        const auto n = static_cast<std::int64_t>(rng());
        ASSERT_EQ(Extended(n).bits(), SoftExtended(n).bits()) << n;
        // Random bits cover subnormal and infinite doubles too. NaNs are left out because their
        // payload is not compared.
        const double d = std::bit_cast<double>(rng());
        if (!std::isnan(d))
            ASSERT_EQ(Extended(d).bits(), SoftExtended(d).bits()) << d;
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (!std::isnan(f))
            ASSERT_EQ(Extended(f).bits(), SoftExtended(f).bits()) << f;
    }
}
#endif
