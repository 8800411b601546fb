// Any bytes as a stream of input reports from the USB I/O board (65 bytes each, the last one
// short): every key released was pressed before, no key is pressed twice without a release or
// its repeat, and the reports going out keep their fixed bytes.
#include "hardware/pacio.h"
#include "hardware/tests/fakehid.h"

#include <cstdint>
#include <cstdlib>
#include <map>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto hid = std::make_shared<FakeHidTransport>();
    hid->present = {"/dev/hidraw0"};
    PacIo pac;
    pac.libraryFolder = "/nonexistent/";
    pac.hidTransport = hid;
    pac.messageHook = [](const std::string&) {};
    std::map<int, bool> down;
    pac.keySender = [&down](int key, bool press) {
        if (!press && !down[key])
            std::abort();
        down[key] = press;
    };
    if (pac.discoverBoards() != 1)
        std::abort();
    // Every input of the first 40 carries a key of its own.
    for (int n = 1; n <= 40; ++n) {
        PacAssignment e;
        e.output = n;
        e.key = uint16_t(100 + n);
        pac.addEntry(e);
    }
    pac.rebuildOutputMap();
    for (size_t at = 0; at < size; at += 65) {
        std::array<uint8_t, 65> r{};
        std::copy(data + at, data + std::min(size, at + 65), r.begin());
        {
            const std::lock_guard lock(hid->state->mutex);
            hid->state->reads.push_back(r);
        }
        pac.pollOnce();
    }
    for (const auto& w : hid->state->writes(0x83))
        if (w[0] != 0 || w[43] != 0x0F)
            std::abort();
    return 0;
}
