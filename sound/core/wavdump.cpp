/*
 * Builds a mono 16-bit WAV file block by block. The first append opens the file and writes a
 * header with a zero data length; each accepted block is converted to little-endian bytes, written
 * at the end, and then both length fields are rewritten in place. One mutex covers the handle, the
 * flags and the byte count. The flags are sticky: after a failure or a block over the limit, later
 * appends return false without writing.
 */
#include "sound/core/wavdump.h"

#include "base/diagswitch.h"
#include "base/files.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void put16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

} // namespace

void Z20WavDump::writeHeader(std::uint8_t* h, int rate, std::uint32_t dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    // The RIFF length leaves out its own first 8 bytes, so the 44-byte header counts as 36: 1000
    // data bytes give 1036.
    put32(h + 4, dataBytes + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 1);
    put32(h + 24, static_cast<std::uint32_t>(rate));
    put32(h + 28, static_cast<std::uint32_t>(rate) * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

Z20WavDump::~Z20WavDump()
{
    if (file_)
        std::fclose(file_);
}

bool Z20WavDump::append(const std::string& path, int rate, const std::int16_t* samples, int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
        // Set before the open is tried, so a bad path is tried and reported once; the path and
        // rate of later calls are ignored.
        started_ = true;
        file_ = path.empty() ? nullptr : vorn::openFileStr(path, "wb");
        if (!file_) {
            failed_ = true;
            std::fprintf(stderr, "[audio] the WAV dump %s cannot be created; nothing is dumped\n",
                         path.c_str());
            return false;
        }
        std::uint8_t h[44];
        writeHeader(h, rate, 0);
        if (std::fwrite(h, 1, 44, file_) != 44) {
            failed_ = true;
            return false;
        }
    }
    if (!file_ || failed_ || full_ || !samples || count <= 0)
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 2;
    // The block is refused whole, and full_ then turns away even a smaller one that would still
    // fit.
    if (data_ + bytes > maxData_) {
        full_ = true;
        std::fprintf(stderr, "[audio] the WAV dump reached its size limit; dumping stops\n");
        return false;
    }
    std::vector<std::uint8_t> le(static_cast<std::size_t>(bytes));
    for (int i = 0; i < count; ++i)
        put16(le.data() + 2 * i, static_cast<std::uint16_t>(samples[i]));
    if (std::fwrite(le.data(), 1, le.size(), file_) != le.size()) {
        failed_ = true;
        return false;
    }
    data_ += bytes;
    std::uint8_t size[4];
    put32(size, static_cast<std::uint32_t>(data_));
    std::fseek(file_, 40, SEEK_SET);
    std::fwrite(size, 1, 4, file_);
    put32(size, static_cast<std::uint32_t>(data_ + 36));
    std::fseek(file_, 4, SEEK_SET);
    std::fwrite(size, 1, 4, file_);
    // The next block is written at the current position, so without this seek it would overwrite
    // the header from offset 8.
    std::fseek(file_, 0, SEEK_END);
    std::fflush(file_);
    return true;
}

std::uint64_t Z20WavDump::dataBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
}

bool Z20WavDump::failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

Z20WavDump& Z20WavDump::process()
{
    static Z20WavDump dump;
    return dump;
}

const std::string& Z20WavDump::processPath()
{
    static const std::string path = vorn::environmentText("TAMB_WAVDUMP").value_or("");
    return path;
}
