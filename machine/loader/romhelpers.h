#pragma once
// Helpers the platform branches of the loader share to turn a game's files and the layout's
// reel table into device state: the reel bank, a chip's sample stream, sound ROM sets, a slave
// processor's 64 KB image, YMZ280B sample memory, the MSM6376 phrase table and file tails.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/loader/reelentry.h"

struct Z20Reels;
class Z20CoreStream;
class Z20Ymz280b;
class Sample;

// Fits reels 0-9 from the table (at most count entries; absent or stepless entries stay
// unfitted) and places them at the game's REEL positions when given (-1 = unset).
void setupReelBank(Z20Reels& reels, const ReelEntry* table, int count, int reelType, int drawOffset,
                   const std::array<std::int32_t, 10>* reelOptions);

// A chip's band-limited sample stream for the host's sample rate and the chip's clock.
void initSoundStream(Z20CoreStream& stream, std::int32_t sampleRate, std::int32_t clock);

// What the first file of a sound ROM set says the set is.
enum class SoundRomSet { None, Upd7759, Oki };
// None without files or when the first cannot be read; Upd7759 when bytes 1-4 are the speech
// header 0x5A 0xA5 0x69 0x55; Oki otherwise.
SoundRomSet soundRomSetKind(const std::vector<std::string>& files);
// Loads an OKI set into the engine at 16,000 samples per second (nothing for a speech set,
// which its board loads, nor for sound type 7 without one); the set's kind.
SoundRomSet loadSoundRoms(Sample& engine, const std::vector<std::string>& files, int soundType);
// Sample slots of the engine holding a decoded sample.
int countLoadedSamples(const Sample& engine);

// Lays the files back to back at the top of the 64 KB image in reverse list order (the first
// listed ends at 0xFFFF); true when any byte was read.
bool loadSlaveRomImage(std::uint8_t* memory64k, const std::vector<std::string>& files);

// The YMZ280B's sample memory: every byte of every listed file in order; voices reset.
void loadYmz280bSampleRom(Z20Ymz280b& chip, const std::vector<std::string>& files);
void loadYmz280bSamples(Z20Ymz280b& chip, const std::vector<std::string>& files, int panMode);

// The phrase table of an OKI MSM6376 sound ROM set.
struct Msm6376PhraseTable {
    static constexpr int kPhrases = 120;
    struct Phrase {
        std::uint32_t address = 0;
        std::uint8_t rateCode = 8;
        bool valid = false;
    };
    std::vector<std::uint8_t> memory;
    bool bankFound = false;
    std::size_t bankStart = 0;
    std::array<Phrase, kPhrases> phrases{};

    // From at most the first four images; without a bank the table stays empty.
    void build(const std::vector<std::vector<std::uint8_t>>& images);
};

// The last length bytes of basePath + "." + extension (the whole file when shorter) into the
// buffer; the bytes read, or -1 (buffer untouched) when the file does not open.
long readFileTail(const std::string& basePath, const std::string& extension, std::uint8_t* buffer,
                  std::size_t length);

// A three-value link sender (port, byte, extra) that calls the four-value one with 0 last.
using LinkSender4 = std::function<void(int, int, int, int)>;
using LinkSender3 = std::function<void(int, int, int)>;
void wrapLinkSender(LinkSender3& target, const LinkSender4& sender);
