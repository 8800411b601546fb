// Checks that the ColdFire 5206e core allocates nothing once it runs: every opcode on both models,
// then a batch with the page caches and a timer interrupt, under a counting operator new. A program
// of its own, because replacing operator new would affect every other test.
#include "cpu/tests/mcf5206e_board.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_cfAllocations{0};
}

void* operator new(std::size_t n)
{
    ++g_cfAllocations;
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
    using namespace cftest;
    auto b = std::make_unique<CfBoard>();
    b->logging = false;
    b->start();
    b->pages = true;
    b->exceptionsSeen.reserve(1u << 18); // the test board's own record of exceptions
    const long before = g_cfAllocations.load();
    if (before == 0) {
        std::fprintf(stderr, "the counting operator new is not in use\n");
        return 1;
    }
    for (uint32_t model : {mcf5206e::kModel5206e, mcf5206e::kModel5372}) {
        for (uint32_t op = 0; op < 0x10000; ++op) {
            b->m68k_cpu.mode = model;
            b->m68k_cpu.stopped = 0;
            b->m68k_cpu.vbr = 0;
            b->setStatusRegister(0x2700);
            b->setPc(kCfCode);
            b->a(7) = kCfStack;
            b->code({static_cast<uint16_t>(op), 0x0800, 0, 0xFFFF});
            b->execute();
        }
    }
    // Timer interrupts and a batch over the page caches.
    b->m68k_cpu.mode = mcf5206e::kModel5206e;
    b->setPc(kCfCode);
    b->code({0x5280, 0x60FC});
    b->code({0x4E73}, cfHandler(29));
    b->sim.regs[0x1C] = 5 << 2;
    b->sim.regs[0x36] = 0x3D;
    b->timer.setReg16(1, 4, 99);
    b->timer.setReg16(1, 0, 0x001B);
    b->setStatusRegister(0x2000);
    b->timer.lazy = 1;
    b->batchMode = 1;
    uint64_t total = 0;
    for (int i = 0; i < 1000; ++i) {
        b->batchBudget = b->cyclesUntilModuleEvent();
        if (!b->batchBudget) {
            total += b->execute();
            continue;
        }
        uint32_t steps = 0, last = 0;
        if (b->runBatch(total, 100000, steps, total, 0xFFFFFFFF, last))
            b->clockPeripherals(last);
    }
    const long during = g_cfAllocations.load() - before;
    if (during != 0) {
        std::fprintf(stderr, "the core allocated %ld times while running\n", during);
        return 1;
    }
    return 0;
}
