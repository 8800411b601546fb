#pragma once
// A board's sound fill in chunks of its scratch buffer: `mix(buffer, n)` adds n samples of the
// board's streams into the zeroed buffer, and each sum goes out clamped to 16 bits. Every sample
// asked for is written, however many that is.
#include <algorithm>
#include <cstdint>
#include <vector>

template <class Mix>
void fillInChunks(int16_t* out, int count, int chunk, std::vector<int32_t>& scratch, Mix mix)
{
    if (scratch.size() < static_cast<size_t>(chunk))
        scratch.resize(static_cast<size_t>(chunk));
    for (int done = 0; done < count;) {
        const int m = std::min(count - done, chunk);
        std::fill_n(scratch.begin(), m, 0);
        mix(scratch.data(), m);
        for (int i = 0; i < m; ++i)
            out[done + i] = static_cast<int16_t>(std::clamp(scratch[static_cast<size_t>(i)], -32768, 32767));
        done += m;
    }
}
