#pragma once
// The diagnostic WAV dump of rendered machine sound: one file per process that every machine
// appends to, its header patched after each block so that the file is playable at any moment.
// Machines of an in-process set render on their own threads, so appends are serialised; the dump
// stops before the file outgrows what a WAV header can describe.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class Z20WavDump {
public:
    static constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

    explicit Z20WavDump(std::uint64_t maxDataBytes = kMaxDataBytes) : maxData_(maxDataBytes) {}
    ~Z20WavDump();
    Z20WavDump(const Z20WavDump&) = delete;
    Z20WavDump& operator=(const Z20WavDump&) = delete;

    // Appends count samples; the first call creates the file at path with rate in its header.
    // False when nothing was written (the file could not be created, or the size limit is reached).
    bool append(const std::string& path, int rate, const std::int16_t* samples, int count);
    std::uint64_t dataBytes() const;
    bool failed() const;

    // The process's dump, named by TAMB_WAVDUMP (read once); empty when unset.
    static Z20WavDump& process();
    static const std::string& processPath();

    // The 44-byte header of a 16-bit mono file.
    static void writeHeader(std::uint8_t* header, int rate, std::uint32_t dataBytes);

private:
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool started_ = false;
    bool failed_ = false;
    bool full_ = false;
    std::uint64_t data_ = 0;
    std::uint64_t maxData_;
};
