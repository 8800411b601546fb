/*
 * Builds WAV images in memory from the inside out: put16 and put32 write little-endian numbers,
 * chunk wraps a body, riff wraps the joined chunks, and wav combines these for a plain mono 16-bit
 * file. Tests can stop at any layer to make a malformed file, then pass the bytes on directly or
 * through writeFile.
 */
#pragma once
// Small fixtures shared by the sound tests: WAV files written into a temporary folder, and
// frequency measurement on rendered output.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace soundtest {

inline void put16(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// UINT32_MAX as declared means that the body's own size is written; another value goes out as
// given, so header and body can disagree. id must have four characters, which is why "fmt " ends
// in a space.
inline void chunk(std::vector<std::uint8_t>& b, const char* id, const std::vector<std::uint8_t>& body,
                  std::uint32_t declared = UINT32_MAX)
{
    b.insert(b.end(), id, id + 4);
    put32(b, declared == UINT32_MAX ? static_cast<std::uint32_t>(body.size()) : declared);
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte keeps the next chunk on an even offset and is not counted in the size: a 3-byte
    // body takes 8 + 3 + 1 bytes and declares 3.
    if (body.size() & 1)
        b.push_back(0);
}

inline std::vector<std::uint8_t> fmtBody(unsigned tag, std::uint32_t rate)
{
    std::vector<std::uint8_t> f;
    put16(f, tag);
    put16(f, 1);
    put32(f, rate);
    put32(f, rate * 2);
    put16(f, 2);
    put16(f, 16);
    return f;
}

// A format chunk of any tag, channel count and depth.
inline std::vector<std::uint8_t> fmtBodyOf(unsigned tag, unsigned channels, unsigned bits, std::uint32_t rate)
{
    std::vector<std::uint8_t> f;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    // Multiplying before dividing keeps depths under a byte: 8000 Hz mono at 4 bits gives 4000,
    // where bits / 8 first would give 0.
    put32(f, rate * channels * bits / 8);
    put16(f, channels * bits / 8);
    put16(f, bits);
    return f;
}

inline std::vector<std::uint8_t> pcmBody(const std::vector<std::int16_t>& s)
{
    std::vector<std::uint8_t> d;
    for (std::int16_t v : s)
        put16(d, static_cast<std::uint16_t>(v));
    return d;
}

inline std::vector<std::uint8_t> riff(const std::vector<std::uint8_t>& chunks)
{
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
    put32(b, static_cast<std::uint32_t>(chunks.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

inline std::vector<std::uint8_t> wav(std::uint32_t rate, const std::vector<std::int16_t>& s)
{
    std::vector<std::uint8_t> c;
    chunk(c, "fmt ", fmtBody(1, rate));
    chunk(c, "data", pcmBody(s));
    return riff(c);
}

// A fresh folder per test under the test temporary directory.
inline std::filesystem::path tempFolder()
{
    // There is a current test only while one is running, so call this from a test body. A second
    // call in the same test empties the same folder again.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path p = std::filesystem::path(testing::TempDir()) /
                              (std::string("zsound_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

inline void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Frequency of a signal from its rising crossings of its own mean.
template <class T> double measuredFrequency(const std::vector<T>& s, double rate)
{
    if (s.size() < 2)
        return 0;
    double mean = 0;
    for (T v : s)
        mean += static_cast<double>(v);
    mean /= static_cast<double>(s.size());
    std::size_t first = 0, last = 0, n = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        // Strictly below and then at or above, so a sample equal to the mean is counted once.
        if (static_cast<double>(s[i - 1]) < mean && static_cast<double>(s[i]) >= mean) {
            if (n == 0)
                first = i;
            last = i;
            ++n;
        }
    }
    if (n < 2)
        return 0;
    // n crossings enclose n - 1 whole periods: crossings at 10, 110 and 210 at 8000 Hz give 2 x
    // 8000 / 200 = 80 Hz.
    return static_cast<double>(n - 1) * rate / static_cast<double>(last - first);
}

} // namespace soundtest
