#pragma once
// The frames of the machine link between program instances, on a plain byte buffer: 4-byte data
// frames carrying one link byte each, and control frames (0xF0, type, 16-bit length, payload)
// carrying the set's pause, save and resume steps. No sockets here, so the reader can be fed
// anything (the fuzz target does).
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace linkframes {

constexpr uint8_t kControlMark = 0xF0;
constexpr uint8_t kHello = 0;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kMaxPayload = 65535;

enum ControlType : uint8_t {
    Pause = 1,
    Paused = 2,
    SavePart = 3,
    SaveResult = 4,
    ResumeResult = 5,
    Run = 6,
};

// {kind, data, param low, param high}; the kind is written as its low 8 bits.
QByteArray makeDataFrame(int kind, uint8_t data, uint16_t param);
// {0xF0, type, length low, length high} and the payload; empty when the payload is too long.
QByteArray makeControlFrame(uint8_t type, const QByteArray& payload);

struct Frame {
    bool control = false;
    uint8_t kind = 0; // data frames
    uint8_t data = 0;
    uint16_t param = 0;
    uint8_t type = 0; // control frames
    QByteArray payload;
};

enum class ReadResult {
    Frame,          // out holds one frame; consumed says how many bytes it took
    NeedMore,       // the buffer ends inside a frame (or holds less than a header)
    ControlWaiting, // a whole or partial control frame is next and control frames are skipped
};

// Reads the frame at the start of [bytes, bytes + size).
ReadResult readFrame(const char* bytes, std::size_t size, bool skipControl, Frame& out,
                     std::size_t& consumed);

} // namespace linkframes
