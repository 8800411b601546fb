#pragma once
// The drawing engine of the Calypso card's graphics controller: the program writes a list of
// 32-bit command words into video memory and starts it through a host register. Commands are
// split by their first word; rectangle fill, 1-bit bitmap expansion, rectangle copies and blocks
// of drawing-register writes are performed with clipping and sixteen raster operations in 8-bit
// or 16-bit pixels; the other commands are skipped by their length. Bound to its card's memory.
#include <cstddef>
#include <cstdint>
#include <vector>

class CremsonDisplayList {
public:
    // The card's draw register bank (64 KB), its video memory (a power of two) and its host
    // interrupt status byte.
    void bind(uint8_t* draw, uint8_t* gmem, uint32_t gmemSize, uint8_t* hostStatus);

    // Runs the list at a byte address of video memory (masked, low 2 bits clear), `words` long.
    // The list is read where it lies: nothing is copied.
    void run(uint32_t address, uint32_t words);
    // The command's length in words from its first word; 0 when it does not fit what is left.
    static size_t commandLength(uint32_t first, size_t available);
    // One command whose words are given.
    void execute(const uint32_t* words, size_t length);

    uint32_t rasterOp(uint32_t s, uint32_t d) const;
    bool clipped(int64_t x, int64_t y) const;
    void fillRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void expandBitmap(const uint32_t* bits, size_t count, uint32_t x, uint32_t y, uint32_t width,
                      uint32_t height);
    void copyRect(uint32_t srcBase, uint32_t srcStride, uint32_t sx, uint32_t sy, uint32_t dstBase,
                  uint32_t dstStride, uint32_t dx, uint32_t dy, uint32_t width, uint32_t height);

    bool log = false;
    // No command touches more pixels than video memory holds: a larger one would only pass over
    // the same bytes again.
    uint64_t pixelLimit() const { return gmemSize_; }

private:
    uint32_t reg32(uint32_t offset) const;
    uint32_t reg16(uint32_t offset) const;
    bool wide() const { return (draw_[0x421] & 0x80) != 0; }
    uint32_t word(uint32_t address, size_t index) const;
    uint32_t pixel(uint32_t base, uint32_t stride, uint32_t x, uint32_t y) const;
    void setPixel(uint32_t base, uint32_t stride, uint32_t x, uint32_t y, uint32_t value);
    // The pixel's byte address, or -1 when its bytes pass the end of video memory.
    int64_t pixelAddress(uint32_t base, uint32_t stride, uint32_t x, uint32_t y) const;

    uint8_t* draw_ = nullptr;
    uint8_t* gmem_ = nullptr;
    uint32_t gmemSize_ = 0;
    uint8_t* hostStatus_ = nullptr;
    std::vector<uint32_t> command_;
};
