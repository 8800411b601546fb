// asm6809: assembles one 6809 source file into a binary image.
//   asm6809 -o out.bin [-b base] [-s size] [-f fill] [-l listing.txt] source.asm
// The image holds the bytes from base (default 0) for size bytes (default: up to the highest
// byte written), unwritten bytes filled with fill (default 0xFF). Errors go to standard error
// and the exit code is 1; nothing is written then.
#include "base/files.h"
#include "tools/asm6809.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool parseNumber(const char* text, unsigned long& out)
{
    char* end = nullptr;
    out = std::strtoul(text, &end, 0);
    return end && *end == '\0' && end != text;
}

int usage()
{
    std::fprintf(stderr, "usage: asm6809 -o out.bin [-b base] [-s size] [-f fill] [-l listing] source.asm\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, listing, source;
    unsigned long base = 0, size = 0, fill = 0xFF;
    bool sizeGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-o" || a == "-b" || a == "-s" || a == "-f" || a == "-l") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "-o")
                out = v;
            else if (a == "-l")
                listing = v;
            else if (!parseNumber(v, a == "-b" ? base : a == "-s" ? size : fill))
                return usage();
            if (a == "-s")
                sizeGiven = true;
        } else if (!a.empty() && a[0] != '-' && source.empty()) {
            source = a;
        } else {
            return usage();
        }
    }
    if (out.empty() || source.empty() || base > 0xFFFF || fill > 0xFF || size > 0x10000)
        return usage();
    std::string text;
    if (!vorn::readWholeFile(source, text, 16u << 20)) {
        std::fprintf(stderr, "asm6809: cannot read %s\n", source.c_str());
        return 1;
    }
    asm6809::Result r = asm6809::assemble(text, source);
    for (const auto& e : r.errors)
        std::fprintf(stderr, "%s\n", e.message.c_str());
    if (!r.ok())
        return 1;
    if (!sizeGiven) {
        unsigned long top = r.bytes.empty() ? base : r.bytes.rbegin()->first + 1ul;
        size = top > base ? top - base : 0;
    }
    std::vector<uint8_t> image =
        r.image(static_cast<uint32_t>(base), static_cast<uint32_t>(size), static_cast<uint8_t>(fill));
    if (!vorn::writeFileAtomic(out, image.data(), image.size())) {
        std::fprintf(stderr, "asm6809: cannot write %s\n", out.c_str());
        return 1;
    }
    if (!listing.empty() && !vorn::writeFileAtomic(listing, r.listing)) {
        std::fprintf(stderr, "asm6809: cannot write %s\n", listing.c_str());
        return 1;
    }
    return 0;
}
