// Checks that the 68000-family core allocates nothing once it runs: every opcode on every model,
// with interrupts and traps in between, under a counting operator new. Exits non-zero on the first
// allocation. A program of its own, because replacing operator new would affect every other test.
#include "cpu/tests/m68000_board.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n)
{
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

int main()
{
    using namespace m68ktest;
    auto b = std::make_unique<TestBoard>();
    b->logging = false;
    b->start(1);
    const long before = g_allocations.load();
    if (before == 0) {
        std::fprintf(stderr, "the counting operator new is not in use\n");
        return 1;
    }
    for (uint32_t model : {1u, 2u, 4u, 8u}) {
        b->setCpuType(model);
        for (uint32_t op = 0; op < 0x10000; ++op) {
            b->m68k_cpu.stopped = 0;
            b->setSr(0x2000);
            b->setPc(kCode);
            b->a(7) = kStack;
            for (int i = 0; i < 7; ++i)
                b->a(i) = 0x3000 + 0x100 * i;
            b->code({static_cast<uint16_t>(op), 0x0130, 0x0000, 0x0004, 0x0000});
            b->execute();
            if ((op & 0xFF) == 0)
                b->raiseInterrupt(1 + (op >> 8) % 7, 24 + (op >> 8) % 8);
            b->execute();
        }
    }
    const long used = g_allocations.load() - before;
    if (used != 0) {
        std::fprintf(stderr, "execute allocated %ld times\n", used);
        return 1;
    }
    std::printf("no allocation in 524288 instructions\n");
    return 0;
}
