// Drives the standard ccTalk set with a stream of operations taken from the input: raw bytes at any
// spacing, well-formed plain and enciphered frames with any header and data (so that the command
// handlers are reached, not just the checksum), long ticks, coin and note insertions, sound
// endings, model changes, game key texts and pairing. Nothing may crash, read out of bounds or hit
// undefined behaviour, and every reply must be a whole frame.
#include "devices/cctalkcrypto.h"
#include "devices/cctalkset.h"
#include "devices/coinentry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Cursor over the fuzz input. When nothing is left, byte() returns 0 and leaves p alone, so an
// operation may ask for more bytes than remain; the main loop tests n to stop.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    // Joins four bytes, first one highest: 01 02 03 04 gives 0x01020304. If the input ends after
    // 01 02, the rest read as zero and the result is 0x01020000.
    uint32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }
};

// Plays nothing, but keeps each sample's end callback in a queue. The input then decides, through
// finishOne(), when a sound ends relative to frames, ticks and model changes.
struct Sounds : CabinetSounds {
    bool on = true;
    std::deque<std::function<int()>> playing;
    bool active() const override { return on; }
    bool playSample(int, std::function<int()> onEnd) override
    {
        // Up to 65 callbacks can wait; after that the sample is refused, which also exercises the
        // callers' path for a sound that cannot start.
        if (playing.size() > 64)
            return false;
        playing.push_back(std::move(onEnd));
        return true;
    }
    void playEffect(int, int) override {}
    void stopEffectSlot(int) override {}
    void report(const char*, int) override {}
    void finishOne()
    {
        if (playing.empty())
            return;
        // The callback is taken off the queue before it runs, because it may call playSample() and
        // push onto the same deque.
        auto f = std::move(playing.front());
        playing.pop_front();
        // Calling an empty std::function would throw, so a sample queued without an end action is
        // just dropped.
        if (f)
            f();
    }
};

// Must keep eight entries, since the frame operation picks one with a mask of 7.
const uint8_t kAddresses[] = {2, 3, 4, 40, 0, 1, 5, 255};

// Fills in the check bytes of f and sends it. The caller supplies destination, length, source,
// header, data and one spare byte at the end. The key is used only when encrypt is set, and now
// keeps its advanced value for later operations.
void sendFrame(Z20Mpu5CcTalk& set, uint32_t& now, std::vector<uint8_t> f, bool encrypt, const uint8_t* key)
{
    if (encrypt) {
        // The CRC must be taken before encryption and before f[2] is replaced. A CRC of 0x1234
        // puts 0x34 in the source position and 0x12 in the last byte. Encryption starts at byte 2,
        // so destination and length stay readable.
        uint16_t crc = ccTalkCrc16(f.data(), f.size() - 1, true);
        f[2] = uint8_t(crc);
        f.back() = uint8_t(crc >> 8);
        ccTalkSerialEncrypt(key, f.data() + 2, f.size() - 2);
    } else {
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < f.size(); ++i)
            sum = uint8_t(sum + f[i]);
        // Makes the whole frame add up to 0 modulo 256: bytes 2, 0, 1, 254 sum to 257, kept as 1,
        // so the last byte becomes 255.
        f.back() = uint8_t(-sum);
    }
    for (uint8_t b : f)
        set.transmit(b, now += 500);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    Sounds sounds;
    auto set = buildMpu5CcTalk();
    set->bus.effects = &sounds;
    Z20CoinEntry entry(&sounds);
    Z20CcTalkPairing pairing;
    uint32_t desMask = 0x0F;
    // The host holds pointers to the set's bus and to desMask, so pairing may run only while the
    // set exists.
    CcTalkPairingHost host;
    host.bus = &set->bus;
    host.desMask = &desMask;
    host.driverLoaded = [] { return true; };
    host.log = [](const std::string&) {};
    uint8_t matrix[32] = {};
    Z20CoinMech mech;
    mech.matrix = matrix;
    mech.period = 100;
    uint32_t now = 0;
    uint32_t noteLog = 0;
    // Borrowed pointers, valid until set.reset() after the loop.
    Z20CcTalkDevice* devices[4] = {set->coin.get(), set->hopper1.get(), set->hopper2.get(), set->note.get()};

    // Each operation takes at least one byte, so the loop ends with the input; the cap of 4000
    // also bounds the time spent on a long one.
    for (int ops = 0; in.n && ops < 4000; ++ops) {
        switch (in.byte() % 14) {
        case 0: set->transmit(in.byte(), now += in.word() % 400000); break;
        case 1:
        case 2: {
            // Two of the fourteen operation values lead here, so frames come up twice as often.
            // The length byte always matches the data count, which gives frames of 5 to 260 bytes,
            // padded with zeros if the input runs out.
            uint8_t dest = kAddresses[in.byte() & 7];
            uint8_t header = in.byte();
            uint8_t len = in.byte();
            std::vector<uint8_t> f{dest, len, 1, header};
            for (int i = 0; i < len; ++i)
                f.push_back(in.byte());
            f.push_back(0);
            Z20CcTalkDevice* d = nullptr;
            // Looks the address up in the devices' current records rather than assuming fixed
            // ones. If two devices share it, the last in the list decides the encryption; if none
            // has it, the frame goes out plain.
            for (Z20CcTalkDevice* x : devices)
                if (x->r.address == dest)
                    d = x;
            bool enc = d && d->r.encrypted;
            sendFrame(*set, now, std::move(f), enc, d ? d->r.bnvKey : nullptr);
            break;
        }
        case 3: {
            // The mask keeps the tick non-negative as a signed value. Adding the same amount to
            // now keeps the times given to transmit() in step with the bus.
            int32_t cycles = int32_t(in.word() & 0x0FFFFFFF);
            set->bus.tick(cycles);
            now += uint32_t(cycles);
            break;
        }
        case 4: {
            uint8_t b;
            // A ccTalk frame has at most 255 data bytes and five others, 260 in all, so 300 leaves
            // some margin.
            int frameBytes = 0;
            while (set->receive(b)) {
                if (++frameBytes > 300)
                    std::abort(); // a reply longer than any frame
            }
            break;
        }
        // Gives -1 to 18, so that numbers below zero are tried too.
        case 5: set->coin->insertCoin(int(in.byte() % 20) - 1); break;
        case 6: set->note->insertNote(int(in.byte() % 20) - 1); break;
        case 7: sounds.finishOne(); break;
        case 8: {
            // Bit 0 is the DES setting passed to all four devices and bit 1 turns the sounds on or
            // off. Tables and types are stored before the configure() calls, and table numbers may
            // be negative.
            uint8_t which = in.byte();
            set->coinTable = int32_t(int8_t(in.byte()));
            set->coinType = in.byte() % 3;
            set->noteTable = int32_t(int8_t(in.byte()));
            set->noteType = in.byte() % 5;
            set->hopperType[0] = in.byte() % 5;
            set->hopperType[1] = in.byte() % 5;
            bool des = which & 1;
            set->coin->configure(des);
            set->note->configure(des);
            set->hopper1->configure(int32_t(in.word() % 300000), des);
            set->hopper2->configure(int32_t(in.word() % 300000), des);
            set->bus.trustedMask = in.byte() & 15;
            sounds.on = which & 2;
            break;
        }
        case 9: {
            // Bit 0 decides whether the reset line is set at all and bit 1 gives its level: 3
            // passes true, 1 passes false.
            uint8_t what = in.byte();
            if (what & 1)
                set->bus.setHwReset(what & 2);
            if (what & 4)
                set->bus.restoreAddresses();
            if (what & 8)
                for (Z20CcTalkDevice* d : devices)
                    d->loadKeys();
            break;
        }
        case 10: {
            // Up to 23 bytes of any value. A zero byte among them ends the text early, because it
            // is passed on as a C string.
            std::string text;
            for (int i = in.byte() % 24; i > 0; --i)
                text.push_back(char(in.byte()));
            int slot = int(in.byte() % 6) - 1;
            // A separate bus takes the keys, with slots from -1 to 4, so the set being driven is
            // not touched.
            Z20CcTalkBus keys;
            keys.setSerialKey(slot, text.c_str());
            keys.setDesKey(slot, text.c_str());
            break;
        }
        case 11: {
            int32_t position = int32_t(int8_t(in.byte()));
            mech.configure(position, in.byte(), in.byte(), in.byte());
            mech.insertCoin(in.word(), in.byte() % 12);
            mech.advance(int32_t(in.word() % 100000000));
            break;
        }
        case 12: pairing.run(host, double(in.word() % 100000)); break;
        case 13: {
            int code = int(in.byte() % 80);
            // Runs when a sound ends, which may be after the set is gone.
            auto insert = [&](int c) { return set && set->coin->insertCoin(c % 17); };
            entry.slotKind = in.byte() % 9;
            switch (in.byte() % 3) {
            case 0: entry.coinEntry(code, insert); break;
            case 1:
                entry.coinButton(
                    code, in.byte() % 9, [] { return false; }, insert);
                break;
            default:
                // These lambdas may be kept by a sound that ends later. What they capture by
                // reference is declared outside the loop, so it still exists then; the last one
                // takes input bytes whenever it is called.
                entry.noteButton(
                    code, 5, [] { return false; },
                    [&](int) { return noteAccepted(set->note.get(), 1, noteLog); }, insert,
                    [&] { return int(in.byte() % 4); });
                break;
            }
            break;
        }
        }
    }
    // Sounds still playing end after the set is gone.
    set.reset();
    // After reset() the variable set still exists and is null, so a late insert callback returns
    // false instead of reaching a destroyed device. The queue is tested anew each time because a
    // callback may add another sound.
    while (!sounds.playing.empty())
        sounds.finishOne();
    return 0;
}
