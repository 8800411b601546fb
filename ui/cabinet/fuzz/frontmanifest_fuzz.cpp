// A front description text from anywhere: every item read has all its pattern's fields, no name
// is longer than a name may be, and a caption never keeps the line's carriage return.
#include "ui/cabinet/manifestlines.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const cabinetmanifest::Item& item : cabinetmanifest::parseText(text)) {
        if (item.numbers.size() != item.texts.size() || item.numbers.empty() || item.matched < 0 ||
            static_cast<std::size_t>(item.matched) > item.numbers.size())
            std::abort();
        if (!item.caption.empty() && item.caption.back() == '\r')
            std::abort();
        for (const std::string& name : item.texts)
            if (name.size() > cabinetmanifest::kMaxName)
                std::abort();
    }
    return 0;
}
