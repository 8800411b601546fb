// Reads arbitrary bytes as a ".mux6" flash file: every length and id is checked before use, and
// whatever was taken must be written back the same way.
#include "devices/barbus6.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Z20Mux6Flashes flash;
    for (auto& f : flash) {
        f.image.clear();
        f.version = 0;
        f.imageChanged = false;
    }
    const Mux6FileResult r = parseMux6File(data, size, flash);
    for (const auto& f : flash) {
        if (f.image.size() > static_cast<size_t>(Z20Mux6Flash::kSize)) {
            std::abort();
        }
    }
    if (r.records > 0) {
        flash[0].imageChanged = true;
        std::vector<uint8_t> out;
        if (buildMux6File(flash, out)) {
            Z20Mux6Flashes again;
            const Mux6FileResult back = parseMux6File(out.data(), out.size(), again);
            if (!back.error.empty()) {
                std::abort();
            }
            for (int id = 0; id < 8; ++id) {
                if (flash[id].version && again[id].image != flash[id].image) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
