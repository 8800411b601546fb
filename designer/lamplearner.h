#pragma once
// The lamp-name learner: fed the machine time, the alphanumeric display's text and the lit lamps
// every learning tick while the game runs its own lamp test, it recognises the test's steps by
// their texts, counts the lamps lit during each, notices the bulb checks at which the test waits,
// and concludes which lamp each name on the display belongs to. Held by the designer panel; free
// of Qt so that its rules can be tested and measured on plain streams.
#include <map>
#include <string>
#include <vector>

namespace placement {

// One learned test step (or a merged run of steps); the names file writer takes name, the one
// lamp and testNumber.
struct LearnedEntry {
    std::string text;
    int testNumber = -1;
    std::string name;
    std::vector<int> lamps;
    int samples = 0;
    bool enough = false;
    int steps = 1;
};

// An entry with what the review makes of it: 0 named (one lamp), 1 to choose (no lamp), 2 group
// (several lamps), 3 not numbered (a step without a number among numbered steps).
struct LearnedRow : LearnedEntry {
    int kind = 0;
};

struct TestNumberSplit {
    int testNumber = -1;
    std::string name;
};

// The text without leading and trailing blanks (only ' ' counts as one).
std::string trimSpaces(const std::string& s);
// The words between blanks, empty words dropped.
std::vector<std::string> splitWords(const std::string& s);
// "12 HOLD 2" -> 12 and "HOLD 2": one to five digits followed by a blank; else -1 and the text.
TestNumberSplit splitTestNumber(const std::string& text);
// The names with their shared leading words written once: "REEL 1 TOP/MID"; joined by "/" when
// they share none or one of them is nothing but the shared words.
std::string mergeNames(const std::vector<std::string>& names);
// Consecutive numbered steps that light the same single lamp become one entry; steps with too
// few ticks between them follow it.
std::vector<LearnedEntry> mergeRuns(const std::vector<LearnedEntry>& entries);
// More than half of the entries with enough ticks carry a test number.
bool mostlyNumbered(const std::vector<LearnedEntry>& entries);

class LampLearner {
public:
    struct StepRecord {
        std::string text;
        std::string name;
        int testNumber = -1;
        int samples = 0;
        std::map<int, int> litCount;
    };
    struct Sample {
        double ms = 0;
        std::vector<int> lit;
    };

    // A text has to stay this long (machine time) before it is taken as a step.
    static constexpr double kSettleMs = 50;

    void feed(double ms, const std::string& text, std::vector<int> lit);
    void reset();
    std::vector<int> buttonLamps() const;
    std::vector<LearnedEntry> entries() const;
    std::vector<LearnedRow> learnedRows() const;

    std::vector<StepRecord> records;
    std::map<std::string, int> index;
    std::string currentText;
    double textSinceMs = 0;
    bool settled = false;
    std::vector<Sample> pending;
    int current = -1;
    bool sampling = false;
    int lastNumbered = -1;
    bool atCheck = false;
    double checkSinceMs = 0;
    int checks = 0;
    bool hasLast = false;
    double lastMs = 0;

private:
    void enter(const std::string& text);
    void count(const std::vector<int>& lit);
    // The lamps a record counts as its own, ascending; none for a record of 2 ticks or fewer.
    static std::vector<int> ownLamps(const StepRecord& r);
};

} // namespace placement
