#pragma once
// Two processors of one machine sharing each 10 ms of machine time: each has a cycle budget for
// the period, time is counted in common units (the least common multiple of the two budgets
// divided by each budget, per cycle), and in one step the main processor runs when it is not
// ahead of the second or the second's budget is spent, then the second runs when it is not ahead
// of the main one or the main budget is spent. A debugger gate may hold either processor; a held
// step counts as one cycle. The driver keeps the budgets and times (they are machine state).
#include <cstdint>
#include <numeric>

#include "base/debuggate.h"

struct TwoProcessorInterleave {
    int32_t periodA = 1; // cycles of each processor in one period
    int32_t periodB = 1;
    // Time units of a cycle of each, worked out once: the step asks for them on every instruction.
    int64_t unitA_ = 1;
    int64_t unitB_ = 1;

    constexpr TwoProcessorInterleave(int32_t a, int32_t b)
        : periodA(a), periodB(b), unitA_(std::lcm(int64_t{a}, int64_t{b}) / a),
          unitB_(std::lcm(int64_t{a}, int64_t{b}) / b)
    {
    }

    int64_t unitA() const { return unitA_; }
    int64_t unitB() const { return unitB_; }

    // One step; stepA and stepB run one instruction of each processor and answer its cycles,
    // heldA is told when the gate held the main processor. The main processor's cycles, 0 when
    // it did not run.
    template <class StepA, class StepB, class HeldA>
    int32_t step(Z20DebugGate* gate, int32_t& budgetA, int32_t& budgetB, int64_t& timeA, int64_t& timeB,
                 StepA&& stepA, StepB&& stepB, HeldA&& heldA) const
    {
        if (budgetA <= 0 && budgetB <= 0) {
            budgetA += periodA;
            budgetB += periodB;
            timeA = timeB = 0;
        }
        int32_t a = 0;
        if (budgetA >= 1 && (timeB >= timeA || budgetB <= 0)) {
            if (gate && !gate->beforeStep(0)) {
                heldA();
                a = 1;
            } else {
                a = stepA();
                if (gate)
                    gate->afterStep(0, static_cast<uint32_t>(a));
            }
            budgetA -= a;
            timeA += unitA() * a;
        }
        if (budgetB >= 1 && (timeA >= timeB || budgetA <= 0)) {
            int32_t b = 1;
            if (!gate || gate->beforeStep(1)) {
                b = stepB();
                if (gate)
                    gate->afterStep(1, static_cast<uint32_t>(b));
            }
            budgetB -= b;
            timeB += unitB() * b;
        }
        return a;
    }
};
