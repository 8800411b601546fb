/*
 * Turns a stream of timed ticks into test steps and the lamps each one lights. feed() holds back
 * the ticks of a new text until it has stood for kSettleMs, then enter() chooses the record they
 * belong to, or recognises a bulb check, and count() adds them. The conclusions are worked out
 * afresh from the records on request: ownLamps() feeds buttonLamps(), entries() takes those button
 * lamps away, and learnedRows() merges runs and sorts the result into kinds. Ticks must arrive
 * with rising time, as others are dropped.
 */
#include "designer/lamplearner.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {

// The ticks a step needs before it counts lamps: a step of two ticks or fewer may be a text the
// test flashed on its way past.
constexpr int kLearnerMinSamples = 2;

bool learnerEnough(int samples)
{
    return samples > kLearnerMinSamples;
}

// A lamp is a step's own when lit in at least a fifth of its ticks and at least twice.
double learnerThreshold(int samples)
{
    // The floor of two rules up to 10 ticks; at 11 ticks 2.2 rounds up to 3, so a lamp needs
    // three.
    return std::max(2.0, std::ceil(0.2 * samples));
}

} // namespace

std::string trimSpaces(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    // A text of nothing but blanks stops here, since substr() would throw on npos.
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::vector<std::string> splitWords(const std::string& s)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        // find() gives npos for the last word; the clamp makes the end the string's size, which
        // also ends the loop.
        const std::size_t end = std::min(s.find(' ', i), s.size());
        words.push_back(s.substr(i, end - i));
        i = end;
    }
    return words;
}

TestNumberSplit splitTestNumber(const std::string& text)
{
    const std::string s = trimSpaces(text);
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9')
        ++digits;
    // The limit of five digits keeps std::stoi within int. "123456 X" therefore comes back whole
    // with -1.
    if (digits >= 1 && digits <= 5 && digits < s.size() && s[digits] == ' ')
        return {std::stoi(s.substr(0, digits)), trimSpaces(s.substr(digits))};
    return {-1, s};
}

std::string mergeNames(const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    std::vector<std::vector<std::string>> words;
    words.reserve(names.size());
    for (const std::string& n : names)
        words.push_back(splitWords(n));
    // The shared count starts at the first name's length and can only shrink: "REEL 1 TOP" and
    // "REEL 1 MID" leave 2.
    std::size_t shared = words.front().size();
    for (const auto& w : words) {
        std::size_t k = 0;
        while (k < shared && k < w.size() && w[k] == words.front()[k])
            ++k;
        shared = k;
    }
    // A name made up of the shared words alone would leave an empty tail. "HOLD" and "HOLD 2"
    // share one word, so the count drops to 0 and the result is "HOLD/HOLD 2". A single name also
    // ends here and comes back unchanged.
    for (const auto& w : words)
        if (w.size() == shared)
            shared = 0;
    auto joinSlash = [](const std::vector<std::string>& parts) {
        std::string out;
        for (std::size_t i = 0; i < parts.size(); ++i)
            out += (i ? "/" : "") + parts[i];
        return out;
    };
    if (shared == 0)
        return joinSlash(names);
    std::string head;
    for (std::size_t k = 0; k < shared; ++k)
        head += (k ? " " : "") + words.front()[k];
    std::vector<std::string> tails;
    for (const std::string& n : names) {
        // Past the shared words as they stand in the name, and the blanks after them.
        std::size_t i = 0;
        for (std::size_t k = 0; k < shared; ++k) {
            while (i < n.size() && n[i] == ' ')
                ++i;
            while (i < n.size() && n[i] != ' ')
                ++i;
        }
        while (i < n.size() && n[i] == ' ')
            ++i;
        tails.push_back(n.substr(i));
    }
    return head + " " + joinSlash(tails);
}

std::vector<LearnedEntry> mergeRuns(const std::vector<LearnedEntry>& entries)
{
    std::vector<LearnedEntry> out;
    std::size_t i = 0;
    while (i < entries.size()) {
        const LearnedEntry& first = entries[i];
        if (first.enough && first.testNumber >= 0 && first.lamps.size() == 1) {
            std::vector<std::size_t> run{i};
            std::vector<std::size_t> passed;
            for (std::size_t j = i + 1; j < entries.size(); ++j) {
                const LearnedEntry& e = entries[j];
                // An entry with too few ticks doesn't end the run; it is set aside so that it
                // isn't lost.
                if (!e.enough) {
                    passed.push_back(j);
                    continue;
                }
                if (e.testNumber < 0 || e.lamps != first.lamps)
                    break;
                run.push_back(j);
            }
            if (run.size() >= 2) {
                LearnedEntry merged;
                merged.testNumber = first.testNumber;
                merged.lamps = first.lamps;
                merged.enough = first.enough;
                merged.steps = static_cast<int>(run.size());
                std::vector<std::string> names;
                for (std::size_t k = 0; k < run.size(); ++k) {
                    const LearnedEntry& e = entries[run[k]];
                    merged.text += (k ? "/" : "") + e.text;
                    merged.samples += e.samples;
                    names.push_back(e.name);
                }
                merged.name = mergeNames(names);
                out.push_back(std::move(merged));
                // Entries set aside after the run's last member are left to the outer loop, which
                // resumes just past that member. With a run of 0 and 2 and short entries 1 and 3,
                // entry 1 is added here and entry 3 on the next round, so neither appears twice.
                for (std::size_t p : passed)
                    if (p < run.back())
                        out.push_back(entries[p]);
                i = run.back() + 1;
                continue;
            }
        }
        out.push_back(first);
        ++i;
    }
    return out;
}

bool mostlyNumbered(const std::vector<LearnedEntry>& entries)
{
    int counted = 0, numbered = 0;
    for (const LearnedEntry& e : entries)
        if (e.enough) {
            ++counted;
            numbered += e.testNumber >= 0 ? 1 : 0;
        }
    // Exactly half is not enough: 3 of 6 gives false, 4 of 6 true. No counted entries gives false
    // as well.
    return numbered * 2 > counted;
}

void LampLearner::feed(double ms, const std::string& text, std::vector<int> lit)
{
    // A repeated or earlier time is ignored, so a tick isn't counted twice. If the clock goes
    // back, ticks are lost until it passes lastMs or reset() is called.
    if (hasLast && ms <= lastMs)
        return;
    hasLast = true;
    lastMs = ms;
    std::string t = trimSpaces(text);
    // A blank display is no new text: the current step goes on, its settling time keeps running
    // and its lamps are still counted.
    if (!t.empty() && t != currentText) {
        currentText = std::move(t);
        textSinceMs = ms;
        settled = false;
        // Ticks of a text that went away before settling are thrown away, so a flashed text leaves
        // no record.
        pending.clear();
    }
    if (currentText.empty())
        return;
    if (settled) {
        if (sampling)
            count(lit);
        return;
    }
    pending.push_back({ms, std::move(lit)});
    // A text first seen at 1000 ms settles on the first tick at 1050 or later. The held ticks,
    // this one included, are then counted, so the step doesn't lose its beginning.
    if (ms - textSinceMs >= kSettleMs) {
        settled = true;
        enter(currentText);
        if (sampling)
            for (const Sample& s : pending)
                count(s.lit);
        pending.clear();
    }
}

void LampLearner::enter(const std::string& t)
{
    // Reached when another text flashed by without settling. sampling and atCheck stay as they
    // were, so a step already at its check isn't counted further.
    if (current >= 0 && t == records[static_cast<std::size_t>(current)].text)
        return;
    if (lastNumbered >= 0) {
        const StepRecord& r = records[static_cast<std::size_t>(lastNumbered)];
        const int n = splitTestNumber(t).testNumber;
        // After "12 HOLD 2", both "HOLD 2" and "12 PRESS" match, by name and by number. The step's
        // own full text is excluded, so that coming back to it from an unnumbered text resumes its
        // record below.
        if (t != r.text && (t == r.name || (n >= 0 && n == r.testNumber))) {
            // The test shows the step's name or number alone while it waits at its bulb check.
            if (current != lastNumbered || !atCheck) {
                // A display alternating between the full text and the short one remains one check,
                // because the early return above leaves current and atCheck alone. The check dates
                // from when its text appeared, not from when it settled.
                checkSinceMs = textSinceMs;
                ++checks;
            }
            current = lastNumbered;
            sampling = false;
            atCheck = true;
            return;
        }
    }
    // A text seen before continues its old record, so a second pass through the test adds ticks
    // rather than steps. The index holds positions, which stay valid when the vector grows.
    auto it = index.find(t);
    if (it == index.end()) {
        StepRecord r;
        r.text = t;
        TestNumberSplit split = splitTestNumber(t);
        r.testNumber = split.testNumber;
        r.name = std::move(split.name);
        records.push_back(std::move(r));
        it = index.emplace(t, static_cast<int>(records.size()) - 1).first;
    }
    current = it->second;
    sampling = true;
    atCheck = false;
    // An unnumbered text leaves lastNumbered alone, so a check of the previous numbered step can
    // still be recognised after it.
    if (records[static_cast<std::size_t>(current)].testNumber >= 0)
        lastNumbered = current;
}

void LampLearner::count(const std::vector<int>& lit)
{
    if (current < 0)
        return;
    StepRecord& r = records[static_cast<std::size_t>(current)];
    // The tick counts even with no lamp lit, as the threshold is a share of all sampled ticks. A
    // lamp must appear once per tick in lit, or it is counted twice.
    ++r.samples;
    for (int lamp : lit)
        ++r.litCount[lamp];
}

// Replacing the whole object also clears hasLast and lastMs, so machine time may start again from
// a lower value.
void LampLearner::reset()
{
    *this = LampLearner();
}

std::vector<int> LampLearner::ownLamps(const StepRecord& r)
{
    std::vector<int> own;
    if (!learnerEnough(r.samples))
        return own;
    const double need = learnerThreshold(r.samples);
    for (const auto& [lamp, lit] : r.litCount)
        if (lit >= need)
            own.push_back(lamp);
    return own;
}

std::vector<int> LampLearner::buttonLamps() const
{
    int steps = 0;
    std::map<int, int> stepsLit;
    for (const StepRecord& r : records) {
        if (!learnerEnough(r.samples))
            continue;
        ++steps;
        for (int lamp : ownLamps(r))
            ++stepsLit[lamp];
    }
    std::vector<int> buttons;
    // With a single step, each of its lamps would be lit in all steps and be taken for a button,
    // leaving the step without any.
    if (steps < 2)
        return buttons;
    // A lamp must be a step's own in more than half of the steps: 3 of 4, or 3 of 5. Walking the
    // map yields ascending numbers, which the binary search in entries() needs.
    for (const auto& [lamp, n] : stepsLit)
        if (n * 2 > steps)
            buttons.push_back(lamp);
    return buttons;
}

std::vector<LearnedEntry> LampLearner::entries() const
{
    const std::vector<int> buttons = buttonLamps();
    std::vector<LearnedEntry> out;
    out.reserve(records.size());
    for (const StepRecord& r : records) {
        // Positional initialisation: the values must follow the field order of LearnedEntry.
        LearnedEntry e{r.text, r.testNumber, r.name, {}, r.samples, learnerEnough(r.samples), 1};
        for (int lamp : ownLamps(r))
            if (!std::binary_search(buttons.begin(), buttons.end(), lamp))
                e.lamps.push_back(lamp);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<LearnedRow> LampLearner::learnedRows() const
{
    const std::vector<LearnedEntry> merged = mergeRuns(entries());
    // Judged after merging, so a merged run weighs as one entry.
    const bool numbered = mostlyNumbered(merged);
    std::vector<LearnedRow> rows;
    for (const LearnedEntry& e : merged) {
        if (!e.enough)
            continue;
        LearnedRow row;
        static_cast<LearnedEntry&>(row) = e;
        // A missing number outranks the lamp count, so a row of kind 3 may hold no lamp, one or
        // several.
        if (numbered && e.testNumber < 0)
            row.kind = 3;
        else
            row.kind = e.lamps.size() == 1 ? 0 : e.lamps.empty() ? 1 : 2;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace placement
