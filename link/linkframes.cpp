/*
 * Builds and parses the two frame layouts of the link, 16-bit fields low byte first; readFrame()
 * takes one frame and reports its size, so the caller walks a buffer by advancing and calling
 * again.
 */
#include "link/linkframes.h"

namespace linkframes {

QByteArray makeDataFrame(int kind, uint8_t data, uint16_t param)
{
    QByteArray f(4, '\0');
    f[0] = static_cast<char>(kind & 0xFF);
    f[1] = static_cast<char>(data);
    f[2] = static_cast<char>(param & 0xFF);
    f[3] = static_cast<char>(param >> 8);
    return f;
}

QByteArray makeControlFrame(uint8_t type, const QByteArray& payload)
{
    if (static_cast<std::size_t>(payload.size()) > kMaxPayload)
        return {};
    QByteArray f;
    f.reserve(static_cast<qsizetype>(kHeaderSize) + payload.size());
    f.append(static_cast<char>(kControlMark));
    f.append(static_cast<char>(type));
    f.append(static_cast<char>(payload.size() & 0xFF));
    f.append(static_cast<char>((payload.size() >> 8) & 0xFF));
    f.append(payload);
    return f;
}

ReadResult readFrame(const char* bytes, std::size_t size, bool skipControl, Frame& out, std::size_t& consumed)
{
    // Stays zero unless a whole frame is returned, so nothing is used up on the other results.
    consumed = 0;
    if (size < kHeaderSize)
        return ReadResult::NeedMore;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    if (b[0] == kControlMark) {
        // Decided before the length is looked at, so a control frame also holds back the data
        // frames behind it.
        if (skipControl)
            return ReadResult::ControlWaiting;
        // Bytes 0x2C 0x01 give 300, so 304 bytes must be present before the frame is taken.
        const std::size_t length = b[2] | (static_cast<std::size_t>(b[3]) << 8);
        if (size < kHeaderSize + length)
            return ReadResult::NeedMore;
        out = Frame{};
        out.control = true;
        out.type = b[1];
        out.payload = QByteArray(bytes + kHeaderSize, static_cast<qsizetype>(length));
        consumed = kHeaderSize + length;
        return ReadResult::Frame;
    }
    out = Frame{};
    out.kind = b[0];
    out.data = b[1];
    out.param = static_cast<uint16_t>(b[2] | (b[3] << 8));
    consumed = kHeaderSize;
    return ReadResult::Frame;
}

} // namespace linkframes
