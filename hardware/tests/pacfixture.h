/*
 * Lets a test add entries, drive polls by hand and read back both ends: the states that reached
 * the writer and the messages that came through the hook. Entries added after construction need
 * another rebuildOutputMap() or a worker start before they act. The log has its own mutex because
 * a running worker can deliver messages while the test thread reads them.
 */
#pragma once
// A cabinet hardware object with one recorded board of two groups (outputs 1 to 32) and its log
// lines kept.
#include "hardware/pacio.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PacFixture {
    PacIo pac;
    std::shared_ptr<FakeBoardWriter> writer = std::make_shared<FakeBoardWriter>();
    std::mutex logMutex;
    std::vector<std::string> log;

    explicit PacFixture(int groups = 2)
    {
        pac.messageHook = [this](const std::string& text) {
            const std::lock_guard lock(logMutex);
            log.push_back(text);
        };
        pac.installBoard(1, 0, groups, writer);
        pac.rebuildOutputMap();
    }
    std::vector<std::string> lines()
    {
        const std::lock_guard lock(logMutex);
        return log;
    }
    bool logged(const std::string& text)
    {
        for (const std::string& l : lines())
            if (l == text)
                return true;
        return false;
    }
    void polls(int n)
    {
        for (int i = 0; i < n; ++i)
            pac.pollOnce();
    }
    // The channel as the board shows it.
    bool channelOn(int output)
    {
        // Outputs count from 1, 16 to a group: output 20 gives group 1, bit 3. A negative last
        // state reads as off.
        const int g = (output - 1) / 16;
        const int state = writer->lastState(0, g);
        return state >= 0 && (state >> ((output - 1) % 16) & 1);
    }
};

inline PacAssignment pacEntry(int output, PacKind kind, int value = 0, int value2 = 0, uint16_t key = 0,
                              const char* label = "")
{
    PacAssignment e;
    e.output = output;
    e.kind = int32_t(kind);
    e.value = value;
    e.value2 = value2;
    e.key = key;
    std::strncpy(e.label, label, sizeof e.label - 1);
    return e;
}
