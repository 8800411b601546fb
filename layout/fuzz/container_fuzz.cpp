// Container bytes from anywhere must never crash the reader or make it allocate without bound.
#include "layout/container.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tamb::Bytes file(data, data + size);
    tamb::decodeContainer(file);
    const std::string key = tamb::kGroupKeyText;
    tamb::decodeContainer(std::move(file), &key);
    return 0;
}
