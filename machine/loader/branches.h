#pragma once
// The platform branches of this build, one per emulated driver.
#include "base/boardwiring.h"
#include "machine/loader/driverfactory.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// How far ahead of the end of a coin pulse the boards already see its switch bit: the host holds
// a coin switch for the pulse less this.
inline constexpr int kCoinBitLeadMs = 30;

// The MPU4 board (TMPU4_20).
bool loadMpu4(LoadContext& load);
inline constexpr DriverBranch kMpu4Branch = &loadMpu4;

// The MPU4 plasma machine (TMPU4PLASMA): the MPU4 board beside the plasma board's 68000.
bool loadMpu4Plasma(LoadContext& load);
inline constexpr DriverBranch kMpu4PlasmaBranch = &loadMpu4Plasma;

// The ELECTRO machine (TELECTRO20): no ROM, its node list is its program.
bool loadElectro(LoadContext& load);
inline constexpr DriverBranch kElectroBranch = &loadElectro;

// The MPU1 board (TMPU1): no layout, no NVRAM file.
bool loadMpu1(LoadContext& load);
inline constexpr DriverBranch kMpu1Branch = &loadMpu1;

// The MPU2 board (TMPU2_20): no NVRAM file.
bool loadMpu2(LoadContext& load);
inline constexpr DriverBranch kMpu2Branch = &loadMpu2;

// The MPU3 board (TMPU3): 1 KB of NVRAM.
bool loadMpu3(LoadContext& load);
inline constexpr DriverBranch kMpu3Branch = &loadMpu3;

namespace tamb {
class Layout;
}
class MachineHost;
class TMPU3;
class TSystem;
struct ReelEntry;
struct Z20LayoutReel;
struct Z20Reels;
// A layout reel record as the boards' reel banks take it.
Z20LayoutReel layoutReelOf(const ReelEntry& e);
// The layout's first count reel records as the boards' reel banks take them.
std::vector<Z20LayoutReel> layoutReels(const tamb::Layout& layout, int count);
// The game's DIP banks copied into the machine's own, the rest cleared; boards keep a pointer to
// them, so they live with the machine, not the load.
std::uint8_t* loadDipBanks(LoadContext& load);
// For a board that copies the banks at its set-up: how it takes them again when one changes.
void copyDipBanksOnChange(LoadContext& load, const TSystem* driver,
                          std::function<void(const std::uint8_t*)> copy);
struct ClassicLampArray;
struct lamps;
// The first-generation boards' lamp record as the machine's classic lamp array: lit or not, and
// the time lit.
void mirrorClassicLamps(const lamps& from, ClassicLampArray& to);
struct alpha;
// Offers the host the classic lamp array and alpha cells, cleared; the step it gives copies the
// board's lamp record and alpha display into them, once a slice.
std::function<void()> offerClassicDisplays(MachineHost& host, BoardWiring& w, const lamps& lamp,
                                           const alpha& display);

// The BLACKBOX board (TBLACKBOX20): 64 bytes of NVRAM at the end of a longer RAM file.
bool loadBlackbox(LoadContext& load);
inline constexpr DriverBranch kBlackboxBranch = &loadBlackbox;
class TBLACKBOX20;
// The one-line diagnostic state of a running BLACKBOX.
std::string blackboxStatusLine(const TBLACKBOX20& d);

// The SYS83 board (TSYS83_20): 2 KB of NVRAM at the end of a longer RAM file.
bool loadSys83(LoadContext& load);
inline constexpr DriverBranch kSys83Branch = &loadSys83;
class TSYS83_20;
// What an alphanumeric display shows now (its cells' codes in the low bytes), one character a cell.
std::string alphaText(std::span<const std::int32_t> cells);
// The one-line diagnostic state of a running SYS83.
std::string sys83StatusLine(const TSYS83_20& d);

// The SCORPION1 board (TSCORPION1_20): 8 KB of NVRAM at the end of a longer RAM file.
bool loadScorpion1(LoadContext& load);
inline constexpr DriverBranch kScorpion1Branch = &loadScorpion1;
class mc6809;
// The 6809 register dump of the status bar, two lines: PC, A, B, D, X, Y, then U, S, DP, CC.
std::string formatM6809Registers(const mc6809& cpu);
class mc68000;
// The 68000-family register dump of the status bar, two lines: PC and D0-D7, then A0-A7 (A7 the
// active stack pointer), the flags XNZVC, S or U, T or -, the interrupt mask and the level of the
// interrupt the board holds pending (the core takes or refuses a request at once, so only the
// board knows one that waits).
std::string formatM68kRegisters(const mc68000& cpu, unsigned pendingLevel = 0);

// The SYS85 board (TSYS85_20): 8 KB of NVRAM at the end of a longer RAM file.
bool loadSys85(LoadContext& load);
inline constexpr DriverBranch kSys85Branch = &loadSys85;
class TSYS85_20;
// The one-line diagnostic state of a running SYS85.
std::string sys85StatusLine(const TSYS85_20& d);

// The second-generation SCORPION2 boards (TSCORPION2_20, TSCORPION2V with the Adder 2): 8 KB
// of NVRAM at the end of a longer RAM file.
bool loadScorpion2(LoadContext& load);
inline constexpr DriverBranch kScorpion2Branch = &loadScorpion2;
class TSCORPION2_20;
// The one-line diagnostic state of a running SCORPION2, with the Adder 2's part on the video one.
std::string scorpion2StatusLine(const TSCORPION2_20& d);

// The M1AB board (TM1A) with its dot-matrix board: 8 KB of NVRAM at the end of a longer RAM file.
bool loadM1ab(LoadContext& load);
inline constexpr DriverBranch kM1abBranch = &loadM1ab;

// The first-generation spACE board (TSPACE, with TAMB_SPACE_2005): its RAM's first 2 KB as NVRAM.
bool loadSpace(LoadContext& load);
inline constexpr DriverBranch kSpaceBranch = &loadSpace;

// The default spACE board (TSPACE20): 8 KB of NVRAM at the end of a longer RAM file, the reel
// controller's program looked for beside the "Carry On" program.
bool loadSpace20(LoadContext& load);
inline constexpr DriverBranch kSpace20Branch = &loadSpace20;
class Z20SoundManager;
// The game's Sound files into a spACE board's own sound-object manager: reset, full level, the
// uPD7759 set or (unless the sound type is 7) OKI banks at a eighth of the OKI rate.
void loadSpaceSoundRoms(Z20SoundManager& manager, const std::vector<std::string>& soundFiles, int soundType,
                        int okiRate);

// The one-line diagnostic state of a running MPU3.
std::string mpu3StatusLine(const TMPU3& d);
class TMPU2_20;
// The reel hooks over a board's reel bank: positions of reels 0-9, steps and drawn positions of
// the fitted ones, the bank itself.
void installReelBankHooks(BoardWiring& board, Z20Reels& reels);
// The MPU2 diagnostic dump of a layout's raw header: tag/length pairs and the values of a few
// array tags, one line.
std::string mpu2HeaderDump(const std::vector<std::uint8_t>& header);
// The one-line diagnostic state of a running MPU2.
std::string mpu2StatusLine(const TMPU2_20& d);

class mc6800;
class TMPU1;
// The 6800 register line of the status bar: A, B, X, S and CC.
std::string formatM6800Registers(const mc6800& cpu);
// The one-line diagnostic state of a running MPU1.
std::string mpu1StatusLine(const TMPU1& d);

struct GameFileInfo;
// Why a game cannot be built before anything of the running game changes (the ELECTRO node list
// missing, unreadable or empty); empty when the branch can go ahead.
std::string branchRefusal(const DriverEntry& entry, const GameFileInfo& game);
std::string electroNodeListProblem(const GameFileInfo& game);

// The first-generation MPU4 (TMPU4) that TAMB_MPU4_2005 picks: 2 KB of NVRAM.
bool loadMpu4Classic(LoadContext& load);
inline constexpr DriverBranch kMpu4ClassicBranch = &loadMpu4Classic;

// The first-generation SCORPION2 (TSCORPION2) that TAMB_SC2_2005 picks: 8 KB of NVRAM.
bool loadScorpion2Classic(LoadContext& load);
inline constexpr DriverBranch kScorpion2ClassicBranch = &loadScorpion2Classic;

// The MPU5 board (TMPU5): 64 KB of NVRAM, its own Barbus and ccTalk set held by the machine.
bool loadMpu5(LoadContext& load);
inline constexpr DriverBranch kMpu5Branch = &loadMpu5;
class TMPU5;
class Z20Mpu5Barbus;
struct Z20Mpu5CcTalk;
// The one-line diagnostic state of a running MPU5 (Barbus and ccTalk parts when it has them).
std::string mpu5StatusLine(const TMPU5& d, const Z20Mpu5Barbus* bus, const Z20Mpu5CcTalk* cc);

// The PLUTO5 board (TPluto5) with its FPGA, and the Calypso 16 card when the game has VIDROM
// files: 64 KB of NVRAM, cleared when there is no RAM file.
bool loadPluto5(LoadContext& load);
inline constexpr DriverBranch kPluto5Branch = &loadPluto5;

// The seven early Z80 machines on the SYS1Z80 board base (MMM, INDER, WHITTAKER, TRIDENT,
// CLEARTONE, SUMMITVIDEO, MARIANVIDEO): processor and memory only.
bool loadLeastZ80(LoadContext& load);
inline constexpr DriverBranch kLeastZ80Branch = &loadLeastZ80;
// Why one of them cannot load before anything changes (its program ROMs do not fit its ROM
// area); empty for any other row or when it can.
std::string leastZ80Refusal(const DriverEntry& entry, const GameFileInfo& game);

// The HD6303 machines MACH2000A (TMACH2000A20) and MACH2000E (TMACH2000E20 with its sub board):
// processors and memory only.
bool loadMach2000(LoadContext& load);
inline constexpr DriverBranch kMach2000Branch = &loadMach2000;
// Why one of them cannot load before anything changes (ROM or SLAVEROM images past the ROM
// area); empty for any other row or when it can.
std::string mach2000Refusal(const DriverEntry& entry, const GameFileInfo& game);
// ACEVIDEO (TACEVIDEO20) and the first-generation ACE1 and Proconn drivers (TACE1, TProconn) on
// the Z80 board base: processor and memory only.
bool loadAceZ80(LoadContext& load);
inline constexpr DriverBranch kAceZ80Branch = &loadAceZ80;

// The second-generation SYS1 (TSYS1_20) and PROCONN (TPROCONN20) machines, COINMASTER
// (TCOINMASTER20) and ELECTROCOIN (TECOIN20) on Z80 boards: processors and memory only.
bool loadSys1Z80(LoadContext& load);
inline constexpr DriverBranch kSys1Z80Branch = &loadSys1Z80;
// Why a COINMASTER or ELECTROCOIN game cannot load before anything changes (character, question
// or sound program images past their memories); empty for any other row or when it can.
std::string sys1Z80Refusal(const DriverEntry& entry, const GameFileInfo& game);
// The money-table tag of a layout's raw header: the last of the tags 11, 34, 58, 105 and 160 the
// header walk visits; 0 without one.
int proconnMoneyTableTag(const std::uint8_t* header, std::size_t size);
// The PROCONN graphic LCD's character ROM: the first of its two files in the game's folder that
// yields 1024 bytes; false, with rom 1024 zero bytes, when neither does.
bool proconnCharacterRom(const std::string& gameFolder, std::vector<std::uint8_t>& rom);

// The PHOENIX family (TPHOENIX20, TPHOENIX2_20, TOXO) on the Z180 board PHOENIX20: processor and
// memory only; 8 KiB of NVRAM.
bool loadPhoenix(LoadContext& load);
inline constexpr DriverBranch kPhoenixBranch = &loadPhoenix;

// The IGT S+ machine (TIGTSPLUS_20) on its 8051 board: processor and memory only; 8 KiB of NVRAM
// and the EEPROM in the ".eep" file beside the RAM file.
bool loadIgtsPlus(LoadContext& load);
inline constexpr DriverBranch kIgtsPlusBranch = &loadIgtsPlus;

// The M1VIDEO machine (TM1VIDEO): the 68000 video board and the 8051 reel board; 128 KB of NVRAM.
bool loadM1Video(LoadContext& load);
inline constexpr DriverBranch kM1VideoBranch = &loadM1Video;

// The MPU4 video machine (TMPU4VID): the MPU4 board's 2 KB of NVRAM, the video board beside it.
bool loadMpu4Video(LoadContext& load);
inline constexpr DriverBranch kMpu4VideoBranch = &loadMpu4Video;
// TAMB_VOICE_MUTE, read once: bit 0 silences the MPU4 board, bit 1 the video board.
int mpu4VideoVoiceMute();

// The IMPACT board (TIMPACT): 64 KB of NVRAM, the whole RAM.
bool loadImpact(LoadContext& load);
inline constexpr DriverBranch kImpactBranch = &loadImpact;
class TIMPACT;
// The one-line diagnostic state of a running IMPACT.
std::string impactStatusLine(const TIMPACT& d);

// The GUAB board (TGUAB): 4 KB of NVRAM, its game on a floppy disk image.
bool loadGuab(LoadContext& load);
inline constexpr DriverBranch kGuabBranch = &loadGuab;
class TGUAB;
// The one-line diagnostic state of a running GUAB.
std::string guabStatusLine(const TGUAB& d);

// The MAYGAYM2 board (TMAYGAYM2): 16 KB of NVRAM, its I/O and sound PICs' programs on its
// SLAVEROM lines and its data ROMs on its VIDROM lines.
bool loadMaygayM2(LoadContext& load);
inline constexpr DriverBranch kMaygayM2Branch = &loadMaygayM2;

// The SYS5 board (TSYS5): 16 KB of NVRAM, its speech ROMs in the order of their paths.
bool loadSys5(LoadContext& load);
inline constexpr DriverBranch kSys5Branch = &loadSys5;
class TSYS5;
// The one-line diagnostic state of a running SYS5.
std::string sys5StatusLine(const TSYS5& d);
// The SYS5VIDEO board (TSYS5V): SYS5 with its video board and touch screen.
bool loadSys5Video(LoadContext& load);
inline constexpr DriverBranch kSys5VideoBranch = &loadSys5Video;
class TSYS5V;
// The one-line diagnostic state of a running SYS5VIDEO.
std::string sys5VideoStatusLine(const TSYS5V& d);

// The MPU6 bring-up board (TMPU6, with TAMB_MPU6_OLD): ColdFire code on the 68000-family core;
// its 512 KB battery-backed RAM is the RAM file.
bool loadMpu6Old(LoadContext& load);
inline constexpr DriverBranch kMpu6OldBranch = &loadMpu6Old;
class TMPU6;
// The one-line diagnostic state of a running MPU6 bring-up board.
std::string mpu6OldStatusLine(const TMPU6& d);

// The MPU6 board (TMPU6_20): the ColdFire 5372 with its Barbus units; its 512 KB battery RAM
// is the RAM file, with the ".msp", ".mux6" and ".rc" files beside it.
bool loadMpu6(LoadContext& load);
inline constexpr DriverBranch kMpu6Branch = &loadMpu6;
class TMPU6_20;
// The one-line diagnostic state of a running MPU6.
std::string mpu6StatusLine(const TMPU6_20& d);

// The ASTRASYSA1 board (TSYSA1): 64 KB of NVRAM, its six reels, both displays' rings and the link.
bool loadSysa1(LoadContext& load);
inline constexpr DriverBranch kSysa1Branch = &loadSysa1;
class TSYSA1;
// The one-line diagnostic state of a running ASTRASYSA1.
std::string sysa1StatusLine(const TSYSA1& d);

// The SCORPION5 board (TSCORPION5_20) and, with its video board, ADDER5: 64 KB of NVRAM and the
// two EEPROM files beside it.
bool loadScorpion5(LoadContext& load);
inline constexpr DriverBranch kScorpion5Branch = &loadScorpion5;

// The SCORPION4 board (TSCORPION4): 64 KB of NVRAM, the Adder4 with VIDROM files, the display
// board with SLAVEROM files, and the clock and serial memories as companion files.
bool loadScorpion4(LoadContext& load);
inline constexpr DriverBranch kScorpion4Branch = &loadScorpion4;
class TSCORPION4;
// The companion files "rtc", "eep" and "rpk" beside base: a longer file gives its last bytes.
void loadScorpion4Companions(TSCORPION4& d, const std::string& base);
// Writes each of the three whose memory changed since the load.
void saveScorpion4Companions(const TSCORPION4& d, const std::string& base);

// The PLUTO6 board (TPluto6), configured from its built-in game table.
bool loadPluto6(LoadContext& load);
inline constexpr DriverBranch kPluto6Branch = &loadPluto6;
class TPluto6;
// The one-line diagnostic state of a running PLUTO6.
std::string pluto6StatusLine(const TPluto6& d);
