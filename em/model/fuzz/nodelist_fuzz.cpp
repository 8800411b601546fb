// A node list from a game folder can hold anything: reading, resetting, settling and writing it
// back must never crash.
#include "em/model/emmodel.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    z20em::Model m;
    int messages = 0;
    m.reporter = [&](const char*) { ++messages; };
    m.readNodeListText(std::string(reinterpret_cast<const char*>(data), size));
    m.reset();
    m.energise();
    std::string text = m.nodeListText();
    z20em::Model again;
    again.readNodeListText(text);
    again.energise();
    return 0;
}
