#pragma once
// A program image as the two byte lanes of a ROM pair (even bytes, odd bytes), the way boards
// with 16-bit buses take their ROM files. Header-only, for the tests and benchmarks that build
// such games.
#include <utility>

template <class Bytes> std::pair<Bytes, Bytes> byteLanes(const Bytes& image)
{
    std::pair<Bytes, Bytes> lanes;
    for (size_t i = 0; i < image.size(); ++i)
        (i & 1 ? lanes.second : lanes.first).push_back(image[i]);
    return lanes;
}
