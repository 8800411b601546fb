#pragma once
// The MPU6 board's developer switches and the diagnostics a developer turns on with them while
// bringing up a game: traces on the error stream, memory dumps, a function-entry trace, a
// profiler, a catcher for the game's own printf output and a periodic hash of the machine state
// for comparing two runs. The switches are read once per process and never change; what the
// diagnostics count and remember belongs to the board they watch.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MPU6_20;

struct Mpu6DevSwitches {
    // Plain switches: on when the variable is set at all.
    bool snoopSound = false, uart1Log = false, ccRaw = false, sndLog = false, sndTab = false, ssiLog = false;
    bool speedLog = false, stateFull = false, awdsCheck = false, printfStack = false;
    bool mspDev = false, i2cLog = false, noQuietSteps = false;
    struct Window {
        bool on = false;
        double from = 0, to = 0;
    };
    Window wake;
    struct CycleWindow {
        bool on = false;
        uint64_t from = 0, to = 0;
    };
    CycleWindow qtrace;
    double hashInterval = 0; // seconds; 0 = no state hash
    double hashFrom = 0;
    struct MemDump {
        bool on = false;
        double time = 0;
        uint32_t address = 0, length = 0;
        std::string file;
    };
    MemDump memDump;
    struct SramDump {
        bool on = false;
        double time = 0;
        std::string file;
    };
    SramDump sramDump;
    struct FTrace {
        bool on = false; // only when from < to
        uint32_t from = 0, to = 0;
        int max = 3;
    };
    FTrace ftrace;
    std::vector<double> fprof; // window edges; a profile needs two
    std::vector<uint32_t> pcMarks;
    std::optional<uint32_t> argDump;
    std::optional<uint32_t> printfAt;
    // One line for each variable whose value could not be taken; that variable stays off.
    std::vector<std::string> problems;

    // Any of the diagnostics that look at every instruction.
    bool wanted() const;

    using Reader = std::function<std::optional<std::string>(const char* name)>;
    static Mpu6DevSwitches parse(const Reader& read);
    // The process's switches, read from its environment at the first call and logged once when a
    // value is malformed; later calls, from any thread, get the same record.
    static const Mpu6DevSwitches& process();
};

// FNV-1a, 32 bits, over bytes; `h` carries a running hash.
uint32_t mpu6Fnv1a(const uint8_t* bytes, size_t length, uint32_t h = 0x811C9DC5u);

// Formats a guest printf call: the format read byte by byte through `peek`, the arguments the
// longs of `args` in order. Bounded whatever the guest's text: width and precision are capped,
// strings stop after 60 characters and the format after 200.
std::string mpu6FormatGuestPrintf(const std::function<uint8_t(uint32_t)>& peek, uint32_t format,
                                  const std::function<uint32_t(int index)>& args);

class Mpu6Diagnostics {
public:
    Mpu6Diagnostics(MPU6_20& board, const Mpu6DevSwitches& switches);

    // Before each instruction while any diagnostic that looks at instructions is on.
    void beforeStep();
    // After each instruction of c cycles.
    void afterStep(uint32_t c);
    // In the board's housekeeping: the periodic state hash.
    void hashTick();
    // The first cycle count at which a hash is due; all ones when none is.
    uint64_t nextHashCycle() const { return hashCycle_; }
    // Once per machine second in the batch runner.
    void speedTick();
    // Before each block run of the batch runner.
    void passTrace();

    // The full state hash: stable between runs of one build.
    uint32_t fullStateHash() const;
    uint32_t memoryHash() const;

    const Mpu6DevSwitches& switches() const { return s_; }
    // Where the lines go; the error stream unless a test listens.
    std::function<void(std::string_view line)> out;

private:
    double now() const;
    void emit(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    uint8_t inspect8(uint32_t a) const;
    uint32_t peek32(uint32_t a) const;
    void awdsCheck();
    void dumps();
    void ftrace();
    void profile();
    void catchPrintf();
    void argumentDump();
    void wakeLog();

    MPU6_20& b_;
    const Mpu6DevSwitches& s_;
    uint32_t lastPc_ = 0xFFFFFFFFu;
    bool wasStopped_ = false;
    // AWDS check.
    double nextAwds_ = 0;
    uint32_t awdsFailing_ = 0;
    std::array<uint8_t, 160> awdsLogged_{};
    bool awdsHaveLogged_ = false;
    bool memDumped_ = false, sramDumped_ = false;
    std::vector<uint16_t> ftraceCount_;
    // Profiler: the window in progress, hits and cycles per 16-byte block.
    size_t fprofWindow_ = 0;
    std::map<uint32_t, std::pair<uint32_t, uint64_t>> fprofBlocks_;
    uint64_t fprofOutside_ = 0;
    uint64_t* fprofCell_ = nullptr;
    std::map<uint32_t, int> pcMarkCount_;
    std::string wakeSignature_;
    // State hash.
    bool hashStarted_ = false;
    double hashTime_ = 0;
    uint64_t hashCycle_ = UINT64_MAX;
    uint64_t nextSpeed_ = 0;
};
