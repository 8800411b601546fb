/*
 * Loads WAV data into sound manager samples by walking the RIFF chunk list. The path functions
 * read the whole file and pass the bytes to the in-memory functions, where the checking happens.
 * parseWavMono16 combines the other two parsers: probeWavBytes supplies the layout, parseWav
 * extracts the raw words, and the result is then reshaped to mono 16-bit. A sample is filled in
 * only after every check has passed.
 */
#include "sound/core/wavfile.h"

#include "base/files.h"

#include <cstring>

std::vector<std::uint8_t> readFileBytes(const std::string& path)
{
    std::vector<std::uint8_t> out;
    // A pipe or a device in place of a sound file would block or never end.
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok())
        return out;
    std::vector<std::uint8_t> piece(65536);
    for (;;) {
        const std::size_t n = std::fread(piece.data(), 1, piece.size(), f.file);
        // A zero count ends the loop at the end of the file and on a read error alike, so an error
        // yields the bytes read so far.
        if (n == 0)
            break;
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::fclose(f.file);
    return out;
}

namespace {

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

bool parseWav(const std::uint8_t* bytes, std::size_t size, Z20SoundManager::SampleData& sample)
{
    if (!bytes || size <= 11)
        return false;
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    std::int32_t rate = 0;
    // Every length read from the file is checked in 64 bits against what remains.
    std::uint64_t pos = 12;
    // A chunk needs its 8-byte id and length in full; fewer bytes left over at the end are
    // ignored.
    while (pos + 8 <= size) {
        const std::uint8_t* id = bytes + pos;
        const std::uint64_t len = le32(bytes + pos + 4);
        const std::uint64_t body = pos + 8;
        // A chunk that claims more than the file holds is cut to what is there: a length of 1000
        // with 600 bytes left gives present = 600, thus 300 values.
        const std::uint64_t present = size - body < len ? size - body : len;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (present < 16)
                return false;
            const unsigned tag = bytes[body] | bytes[body + 1] << 8;
            if (tag != 1)
                return false;
            rate = static_cast<std::int32_t>(le32(bytes + body + 4));
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // Samples without a format before them have no rate or meaning.
            if (!haveFormat)
                return false;
            // An odd last byte is dropped, and a data chunk with less than one whole value is
            // refused.
            const std::size_t count = static_cast<std::size_t>(present / 2);
            if (count == 0)
                return false;
            std::vector<std::int16_t> data(count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* p = bytes + body + 2 * i;
                data[i] = static_cast<std::int16_t>(p[0] | p[1] << 8);
            }
            sample.data = std::move(data);
            sample.rate = rate;
            sample.clock = 0;
            sample.divisor = 0;
            sample.loaded = 1;
            return true;
        }
        // RIFF chunks are padded to an even length, which the length field does not count: a body
        // of 5 bytes is followed by one pad byte, so the walk moves on by 6. Even an empty chunk
        // has moved pos by its 8-byte header, so the loop ends.
        pos = body + len + (len & 1);
    }
    return false;
}

bool readWavFile(const std::string& path, Z20SoundManager::SampleData& sample)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    // An empty or unopened file gives size 0, which parseWav refuses before it looks at any byte.
    return parseWav(bytes.data(), bytes.size(), sample);
}

bool probeWavBytes(const std::uint8_t* bytes, std::size_t size, WavFormat& format)
{
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0)
        return false;
    if (size < 20 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    std::uint64_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint64_t len = le32(bytes + pos + 4);
        if (std::memcmp(bytes + pos, "fmt ", 4) == 0) {
            // Needs 8 bytes of chunk header plus the 16 bytes of the basic format, since the bit
            // depth is read from body offsets 14 and 15.
            if (len < 16 || size < pos + 24)
                return false;
            const std::uint8_t* f = bytes + pos + 8;
            format.tag = f[0] | f[1] << 8;
            format.channels = f[2] | f[3] << 8;
            format.bits = f[14] | f[15] << 8;
            return true;
        }
        pos += 8 + len + (len & 1);
    }
    return false;
}

bool probeWav(const std::string& path, WavFormat& format)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    return probeWavBytes(bytes.data(), bytes.size(), format);
}

bool parseWavMono16(const std::uint8_t* bytes, std::size_t size, Z20SoundManager::SampleData& sample)
{
    WavFormat format;
    if (!probeWavBytes(bytes, size, format) || format.tag != 1)
        return false;
    if ((format.bits != 8 && format.bits != 16) || (format.channels != 1 && format.channels != 2))
        return false;
    // Parsed into a local, so the caller's sample stays untouched if a later step refuses the
    // file.
    Z20SoundManager::SampleData read;
    if (!parseWav(bytes, size, read))
        return false;
    // parseWav took the data as 16-bit words; undo that for 8-bit files from the raw bytes.
    std::vector<std::int16_t> values;
    if (format.bits == 8) {
        values.reserve(read.data.size() * 2);
        for (std::int16_t w : read.data) {
            const auto u = static_cast<std::uint16_t>(w);
            // The low byte came first in the file, so it is pushed first. Unsigned 0 becomes
            // -32768, 128 becomes 0 and 255 becomes 32512.
            values.push_back(static_cast<std::int16_t>(((u & 0xFF) - 128) * 256));
            values.push_back(static_cast<std::int16_t>(((u >> 8) - 128) * 256));
        }
    } else {
        values = std::move(read.data);
    }
    if (format.channels == 2) {
        std::vector<std::int16_t> mono(values.size() / 2);
        // The two values are added as int, so loud channels cannot overflow before the halving:
        // 30000 and 32000 give 31000. A last value without a partner is dropped.
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = static_cast<std::int16_t>((values[2 * i] + values[2 * i + 1]) / 2);
        values = std::move(mono);
    }
    // Reached when a 16-bit stereo file holds a single value, which makes no whole frame.
    if (values.empty())
        return false;
    sample.data = std::move(values);
    sample.rate = read.rate;
    sample.clock = 0;
    sample.divisor = 0;
    sample.loaded = 1;
    return true;
}

bool readWavMono16(const std::string& path, Z20SoundManager::SampleData& sample)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    return parseWavMono16(bytes.data(), bytes.size(), sample);
}
