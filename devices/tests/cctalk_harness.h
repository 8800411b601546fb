#pragma once
// A byte-level stand-in for the game's side of a ccTalk line: builds frames, feeds them to a bus
// with cycle stamps, ticks the bus and collects reply frames. Also a fake of the cabinet sounds.
#include "devices/cctalk.h"
#include "devices/cctalkcrypto.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes plainFrame(uint8_t dest, uint8_t header, const Bytes& data = {}, uint8_t source = 1)
{
    Bytes f{dest, uint8_t(data.size()), source, header};
    for (uint8_t b : data)
        f.push_back(b);
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = uint8_t(sum + b);
    f.push_back(uint8_t(-sum));
    return f;
}

inline Bytes encryptedFrame(const uint8_t* key, uint8_t dest, uint8_t header, const Bytes& data = {})
{
    Bytes f{dest, uint8_t(data.size()), 0, header};
    for (uint8_t b : data)
        f.push_back(b);
    f.push_back(0);
    uint16_t crc = ccTalkCrc16(f.data(), f.size() - 1, true);
    f[2] = uint8_t(crc);
    f.back() = uint8_t(crc >> 8);
    ccTalkSerialEncrypt(key, f.data() + 2, f.size() - 2);
    return f;
}

// Deciphers a reply in place; false when its CRC does not hold.
inline bool openEncryptedReply(const uint8_t* key, Bytes& f)
{
    if (f.size() < 5)
        return false;
    ccTalkSerialDecrypt(key, f.data() + 2, f.size() - 2);
    uint16_t crc = ccTalkCrc16(f.data(), f.size() - 1, true);
    return f[2] == uint8_t(crc) && f.back() == uint8_t(crc >> 8);
}

struct Line {
    Z20CcTalkBus& bus;
    uint32_t now = 1000;
    uint32_t byteGap = 1000;

    void send(const Bytes& frame)
    {
        for (uint8_t b : frame) {
            bus.receiveByte(b, now, 0);
            now += byteGap;
        }
    }
    void tick(int32_t cycles)
    {
        bus.tick(cycles);
        now += uint32_t(cycles);
    }
    Bytes read()
    {
        Bytes out;
        uint8_t b;
        while (bus.nextReplyByte(b))
            out.push_back(b);
        return out;
    }
    // Sends a frame, lets the reply delay pass and reads whatever came back.
    Bytes ask(const Bytes& frame, int32_t wait = 40000)
    {
        send(frame);
        tick(wait);
        return read();
    }
    Bytes ask(uint8_t dest, uint8_t header, const Bytes& data = {})
    {
        return ask(plainFrame(dest, header, data));
    }
    // Data bytes of a plain reply (empty when none or malformed).
    static Bytes data(const Bytes& reply)
    {
        if (reply.size() < 5)
            return {};
        return Bytes(reply.begin() + 4, reply.end() - 1);
    }
};

inline bool isAck(const Bytes& r)
{
    return r.size() == 5 && r[1] == 0 && r[3] == 0;
}
inline bool isNak(const Bytes& r)
{
    return r.size() == 5 && r[1] == 0 && r[3] == 5;
}

struct FakeSounds : CabinetSounds {
    bool on = true;
    bool canStart = true;
    struct Play {
        int sample;
        std::function<int()> onEnd;
    };
    std::deque<Play> playing;
    std::vector<int> started;
    std::vector<std::pair<std::string, int>> reports;
    std::vector<std::pair<int, int>> effects;
    std::vector<int> stopped;

    bool active() const override { return on; }
    bool playSample(int sample, std::function<int()> onEnd) override
    {
        if (!canStart)
            return false;
        started.push_back(sample);
        playing.push_back({sample, std::move(onEnd)});
        return true;
    }
    void playEffect(int event, int slot) override { effects.emplace_back(event, slot); }
    void stopEffectSlot(int slot) override { stopped.push_back(slot); }
    void report(const char* text, int code) override { reports.emplace_back(text, code); }

    // Ends the oldest playing sample; a next sample it names plays without a continuation.
    bool finishOne()
    {
        if (playing.empty())
            return false;
        Play p = std::move(playing.front());
        playing.pop_front();
        if (p.onEnd) {
            int next = p.onEnd();
            if (next >= 0)
                playSample(next, {});
        }
        return true;
    }
    void finishAll()
    {
        while (finishOne()) {
        }
    }
};
