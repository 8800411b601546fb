// One layout parse or first rebuild in a fresh process, for the cold layout benchmarks: a fresh
// process has no freed memory to reuse, so every page the parse writes is touched for the first
// time, which is what a user meets when opening a layout after start-up.
//
//   zendry_layout_cold FILE parse|rebuild [COUNT]
//   zendry_layout_cold --make MB FILE
//
// reads the z20 stream FILE (not timed), then times COUNT (default 1) parses of it, or one parse
// (not timed) and COUNT rebuilds, and prints the nanoseconds of each on its own line. The first
// line is the cold figure, the others warm ones of the same process. --make writes the
// benchmarks' synthetic layout of about MB megabytes to FILE, for timing by hand.
#include "bench/layoutgen.h"
#include "layout/layout.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
        const tamb::Bytes s = layoutgen::streamOfMb(std::max(1, std::atoi(argv[2])));
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
        return out ? 0 : 1;
    }
    if (argc < 3 || (std::strcmp(argv[2], "parse") != 0 && std::strcmp(argv[2], "rebuild") != 0)) {
        std::fprintf(stderr, "usage: %s FILE parse|rebuild [COUNT]\n", argv[0]);
        return 2;
    }
    const bool rebuild = std::strcmp(argv[2], "rebuild") == 0;
    const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    std::ifstream in(argv[1], std::ios::binary);
    // Shared, as a reader of layout files hands it over: the layout keeps views into it.
    const auto bytes = std::make_shared<const tamb::Bytes>((std::istreambuf_iterator<char>(in)),
                                                           std::istreambuf_iterator<char>());
    if (bytes->empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    auto ns = [](Clock::time_point a, Clock::time_point b) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
    };
    tamb::Layout L;
    if (rebuild && !tamb::parseZ20(bytes, L)) {
        std::fprintf(stderr, "the layout does not parse\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        bool ok;
        const auto t0 = Clock::now();
        if (rebuild) {
            ok = L.rebuild();
        } else {
            tamb::Layout fresh;
            ok = tamb::parseZ20(bytes, fresh);
        }
        const auto t1 = Clock::now();
        if (!ok) {
            std::fprintf(stderr, "the layout does not parse\n");
            return 1;
        }
        std::printf("%lld\n", ns(t0, t1));
    }
    return 0;
}
