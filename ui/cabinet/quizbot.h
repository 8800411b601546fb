#pragma once
// The developer's automatic player of quiz machines: watches the default machine's lamps and
// memory, answers questions, inserts coins and starts games, presses an end-game button, works
// through a grid board of boxes and steers one quiz trail, every action a line on the standard
// output. Free of Qt: the machine, the layout's button lamps and the variables reach it through
// QuizBotMachine. One per process (quizBot), never freed before exit.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct QuizBotMachine {
    std::function<std::uint32_t()> totalCycles;
    std::function<std::int32_t()> clockRate;
    std::function<int(std::uint32_t)> peekByte;
    std::function<void(std::uint32_t, int)> writeByte;
    std::function<bool(int)> lampOn;
    std::function<void(int)> pressSwitch, releaseSwitch;
    // The coin button function of an index; false when it was not carried out.
    std::function<bool(int)> coinAction;
    // The lamp of the first layout button with this switch and a lamp of 0 or more; -1 none.
    std::function<int(int)> buttonLamp;
    // Processor 0's register whose name ends in "A6": its index, -1 without one; and a value.
    std::function<int()> findFrameRegister;
    std::function<std::uint32_t(int)> readRegister;
    std::function<std::optional<std::string>(const char*)> variable;
    // Where the lines go (the standard output, flushed after every step, when unset).
    std::function<void(const std::string&)> write;
};

class QuizBot {
public:
    QuizBotMachine machine;

    bool on = false;
    double time = 0.0;
    std::uint32_t lastCycles = 0;
    bool configured = false;
    std::int32_t answerAddress = 0;
    std::int32_t answerButtons[3] = {-1, -1, -1};
    std::int32_t answerLamps[3] = {-1, -1, -1};
    double delay = 0.5;
    double litSince = -1.0;
    double lastAllLit = -10.0;
    std::int32_t answers = 0;
    std::int32_t heldSwitch = -1;
    double releaseTime = 0.0;
    std::int32_t endButton = -1, endLamp = -1;
    double endFrom = 0.0, endNext = 0.0;
    std::int32_t endConditionAddress = 0, endMinimum = 0;
    bool gridOn = false;
    std::int32_t rightBoxesAddress = 0, rows = 0, columns = 0, liveLamp = -1, selectSwitch = -1,
                 upSwitch = -1, downSwitch = -1, leftSwitch = -1, rightSwitch = -1;
    std::deque<std::int32_t> actionQueue;
    double gridNext = 0.0;
    std::string lastBoard;
    std::int32_t gridRounds = 0;
    std::int32_t selectionsAddress = 0;
    std::vector<std::int32_t> pendingBoxes;
    std::int32_t cursor = 0;
    std::int32_t pendingCheck = 0;
    std::string selectionsBefore;
    std::int32_t coinIndex = -1, startSwitch = -1;
    double playAt = -1.0;
    std::int32_t playState = 0;
    double againAfter = 0.0;
    double lastActivity = 0.0;
    std::int32_t gamesOver = 0;
    bool trailOn = false, trailPrefersQuestion = false;
    std::string lastTrailKey;

    // Outcome forcing: the three bytes to force, and those last seen.
    bool forceOn = false;
    int forced[3] = {0, 0, 0};
    int lastSeen[3] = {0, 0, 0};
    bool seenBefore = false;
    // The frame register of the books pick: looked up once, -1 none.
    bool frameRegisterLooked = false;
    int frameRegister = -1;

    // Boards larger than this are refused: the board text is one character a box.
    static constexpr std::int64_t kMaxBoxes = 4096;
    // A peek item dumps at most this many bytes: a mistyped count must not fill the memory.
    static constexpr int kMaxPeekBytes = 4096;
    static constexpr std::uint32_t kOutcomes = 0x824B8;

    void step();
    void configure();
    // The queue codes of a box: select and clear.
    static std::int32_t selectCode(int box) { return -1000 - box; }
    static std::int32_t clearCode(int box) { return -2000 - box; }
    void queueCorner();
    void queueMovesTo(int box, std::int32_t code);

private:
    std::string out;
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();
    int peek(std::uint32_t a) const { return machine.peekByte ? machine.peekByte(a) : 0; }
    bool lit(int lamp) const { return lamp >= 0 && machine.lampOn && machine.lampOn(lamp); }
    std::optional<std::string> variable(const char* name) const
    {
        return machine.variable ? machine.variable(name) : std::nullopt;
    }
    void press(int sw, double seconds);
    bool stepBody();
    void gridStep();
    std::string readSelections() const;
    bool booksPick();
    bool categoryPick();
    void answer();
};

// The process's quiz bot, made on first use.
QuizBot& quizBot();
