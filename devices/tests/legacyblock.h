#pragma once
// Saving and reloading the fixed-size state blocks of the first-generation device records.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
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

// A fresh record loaded from a block; the load must take exactly the block. On the heap, since
// some records are large.
template <class Record> std::unique_ptr<Record> loadBlock(const std::vector<uint8_t>& block)
{
    auto out = std::make_unique<Record>();
    const uint8_t* c = block.data();
    out->load(c);
    EXPECT_EQ(c - block.data(), Record::kStateSize);
    return out;
}

// A fresh record loaded from the record's saved block.
template <class Record> std::unique_ptr<Record> reloaded(const Record& r)
{
    return loadBlock<Record>(saveBlock(r));
}

// Loading a saved block into a fresh record and saving again gives the same bytes.
template <class Record> void expectRoundTrip(const Record& r)
{
    const std::vector<uint8_t> block = saveBlock(r);
    EXPECT_EQ(saveBlock(*loadBlock<Record>(block)), block);
}
