// Any bytes as read from a window-link connection: whole messages are taken in order, what is left
// is a message's start, a bad length empties the input, and no record reader reads past its payload.
#include "link/windowwire.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype before = input.size();
    const wlink::Taken t = wlink::takeMessages(input);
    qsizetype used = 0;
    for (const wlink::Message& m : t.messages) {
        used += wlink::kHeaderSize + m.payload.size();
        if (m.payload.size() > wlink::kMaxLength - wlink::kMinLength)
            std::abort();
        wlink::AnnounceRecord a;
        wlink::GameStatsRecord s;
        QRect r;
        std::int32_t mode = 0;
        wlink::readAnnounce(m.payload, a);
        wlink::readGameStats(m.payload, s);
        wlink::readGeometry(m.payload, r, mode);
        wlink::readHostRect(m.payload, r);
    }
    if (t.invalid ? !input.isEmpty() : used + input.size() != before)
        std::abort();
    if (!t.invalid && input.size() >= 4 && wlink::takeMessages(input).messages.size() != 0)
        std::abort();
    return 0;
}
