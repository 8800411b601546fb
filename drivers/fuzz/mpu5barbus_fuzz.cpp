// Any Barbus frame the program may send: the board's own decoder and the two reel nodes keep
// every write inside their buffers, whatever the lengths, channels and program codes say, and
// the nodes' programs run to an end.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/machineglobals.h"
#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tmpu5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MachineGlobalsStore store(false);
    static MachineGlobals table = [] {
        MachineGlobals t;
        MachineGlobals::bindContext(t, store);
        return t;
    }();
    static auto d = std::make_unique<TMPU5>("", "", nullptr, table);
    MPU5& b = d->board;
    // Frames of up to 60 bytes one after the other, as the serial module hands them over.
    size_t at = 0;
    while (at < size) {
        const size_t n = std::min<size_t>(data[at] % 61, size - at - 1);
        b.decodeBarbusFrame(data + at + 1, static_cast<int>(n));
        at += n + 1;
        for (int t = 0; t < 4; ++t) {
            b.reelp.tick();
            b.reel2.tick();
        }
    }
    // A wait in a program's last byte leaves the next byte one past the buffer until it ends.
    for (const reel5* node : {&b.reelp, &b.reel2})
        for (const auto& ch : node->reels)
            romfuzz::check(ch.pos == reel5::kIdle || ch.pos <= reel5::kProgram);
    // A reel frame straight to a node: the reply never outgrows its buffer.
    std::vector<uint8_t> frame(data, data + std::min<size_t>(size, 64));
    frame.resize(std::max<size_t>(frame.size(), reel5::kMaxReply) + 8, 0);
    reel5 node;
    const int reply = node.message(frame.data(), static_cast<int>(std::min<size_t>(size, 64)));
    romfuzz::check(reply >= 0 && reply <= reel5::kMaxReply);
    return 0;
}
