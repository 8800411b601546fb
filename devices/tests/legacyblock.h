#pragma once
// Saving and reloading the fixed-size state blocks of the first-generation device records.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

template <class Record> std::vector<uint8_t> saveBlock(const Record& r)
{
    std::vector<uint8_t> block(static_cast<size_t>(Record::kStateSize) + 1, 0xEE);
    uint8_t* w = block.data();
    r.save(w);
    EXPECT_EQ(w - block.data(), Record::kStateSize);
    EXPECT_EQ(block.back(), 0xEE);
    block.pop_back();
    return block;
}

// Loading a saved block into a fresh record and saving again gives the same bytes.
template <class Record> void expectRoundTrip(const Record& r)
{
    const std::vector<uint8_t> block = saveBlock(r);
    Record copy;
    const uint8_t* c = block.data();
    copy.load(c);
    EXPECT_EQ(c - block.data(), Record::kStateSize);
    EXPECT_EQ(saveBlock(copy), block);
}
