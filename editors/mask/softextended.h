#pragma once
// The 80-bit extended format worked out in integers: one sign bit, a 15-bit exponent biased by
// 16383 and a 64-bit significand with its leading bit explicit, every operation rounded to nearest
// even, with gradual underflow, infinities and NaNs. The mask tools' pictures are defined by this
// arithmetic, so a build whose long double is another format computes with this class instead and
// still draws the same pixels. No Qt, no state: safe from any thread.
#include <cstdint>

namespace devmask {

struct ExtendedBits {
    bool negative = false;
    std::uint16_t exponent = 0; // biased; 0x7FFF for infinities and NaNs
    std::uint64_t significand = 0;
    bool operator==(const ExtendedBits&) const = default;
};

class SoftExtended {
public:
    SoftExtended() = default;
    explicit SoftExtended(double v);
    explicit SoftExtended(float v);
    explicit SoftExtended(std::int64_t v);
    explicit SoftExtended(std::uint64_t v);
    explicit SoftExtended(int v) : SoftExtended(static_cast<std::int64_t>(v)) {}
    static SoftExtended fromBits(const ExtendedBits& b);
    ExtendedBits bits() const { return b_; }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b, false); }
    friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, b, true); }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    friend bool operator<(SoftExtended a, SoftExtended b);
    friend bool operator==(SoftExtended a, SoftExtended b);
    SoftExtended sqrt() const;
    double toDouble() const;
    float toFloat() const;
    // Truncated towards zero; a magnitude of 2^63 or more (or no number) gives the most negative.
    std::int64_t toInt64() const;
    bool isNan() const;

private:
    static SoftExtended add(SoftExtended a, SoftExtended b, bool subtract);
    ExtendedBits b_;
};

} // namespace devmask
