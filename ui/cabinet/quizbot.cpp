/*
 * Plays a quiz machine unattended by reading its memory and lamps and pressing its switches
 * through the callbacks in machine. Each step() configures the bot on first use, runs one pass of
 * stepBody if the bot is on, and flushes the log text that say() gathered. A pass advances the
 * clock from the machine's cycle counter, releases a held switch when due, and then tries coin and
 * start, the end-game button, the grid and the answer buttons in that order. One switch is held at
 * a time: press() notes it and a later pass lets it go, so a pass must not press twice.
 */
#include "ui/cabinet/quizbot.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// The score orders the outcomes for booksPick, where a higher one is preferred. DISQUALIFIED has
// -1, so it ranks even below an unknown code, which itemScore gives 0.
struct TrailItem {
    const char* name;
    int score;
};
constexpr TrailItem kItems[] = {
    {"BONUS LETTER", 9},  {"BONUS ANSWER", 3},      {"CHANGE DIRECTION", 6}, {"TRY AGAIN", 4},
    {"DISQUALIFIED", -1}, {"PRIZE UP", 8},          {"LOSE TRY AGAIN", 0},   {"PASS", 4},
    {"HARP", 7},          {"LOSE BONUS ANSWER", 0}, {"SKILL STOP", 5},       {"cash (a GBP amount)", 1},
};
// The order matters: entries 0 to 5 match the bit numbers of the lit letters that categoryPick
// tests, and 6 to 8 match the special cases in its ranking.
constexpr const char* kSquares[] = {"G", "U", "I", "N", "E", "S", "harp", "PRIZE UP", "?", "plain"};

const char* itemName(int code)
{
    return code >= 0 && code <= 11 ? kItems[code].name : "?";
}
int itemScore(int code)
{
    return code >= 0 && code <= 11 ? kItems[code].score : 0;
}
// An unknown kind reads "?!" because a plain "?" is the name of a real square.
const char* squareName(int kind)
{
    return kind >= 0 && kind <= 9 ? kSquares[kind] : "?!";
}

} // namespace

// Created on the first call and never deleted, so no destructor runs at program exit while other
// code might still use the bot.
QuizBot& quizBot()
{
    static QuizBot* bot = new QuizBot();
    return *bot;
}

void QuizBot::say(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what fitted. A text of 1500
    // characters returns 1500 but only 1023 are in the buffer, so the length is capped; an error
    // gives a negative number and adds nothing.
    if (n > 0)
        out.append(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// With a write callback the text goes there and stdout stays untouched; a pass that logged nothing
// does not call it.
void QuizBot::flush()
{
    if (machine.write) {
        if (!out.empty())
            machine.write(out);
    } else {
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    out.clear();
}

// Returns at once; stepBody releases the switch in the first pass at or after releaseTime. It
// overwrites heldSwitch, so a call while another switch is held would leave that one pressed.
void QuizBot::press(int sw, double seconds)
{
    heldSwitch = sw;
    if (machine.pressSwitch)
        machine.pressSwitch(sw);
    releaseTime = time + seconds;
}

// Reads the settings once. The trail, end-game, grid and play settings are looked at only if
// QUIZ_BOT gave three buttons that each have a lamp.
void QuizBot::configure()
{
    configured = true;
    const auto lampOf = [this](int sw) { return machine.buttonLamp ? machine.buttonLamp(sw) : -1; };
    if (const auto q = variable("QUIZ_BOT")) {
        unsigned address = 0;
        int a = -1, b = -1, c = -1;
        double d = -1.0;
        // The address is hexadecimal and the three buttons are decimal; the delay may be left out.
        // "100,4,5,6,1.5" sets address 0x100, buttons 4, 5 and 6 and a delay of 1.5 s, while
        // "100,4,5,6" keeps the default delay.
        if (std::sscanf(q->c_str(), "%x,%d,%d,%d,%lf", &address, &a, &b, &c, &d) >= 4) {
            answerAddress = static_cast<std::int32_t>(address);
            answerButtons[0] = a, answerButtons[1] = b, answerButtons[2] = c;
            if (d >= 0)
                delay = d;
            for (int i = 0; i < 3; ++i)
                answerLamps[i] = lampOf(answerButtons[i]);
            on = answerLamps[0] >= 0 && answerLamps[1] >= 0 && answerLamps[2] >= 0;
            say("quiz bot %s: answer byte 0x%X, buttons %d %d %d, lamps %d %d %d, delay %.2f s\n",
                on ? "on" : "OFF (a button lamp is missing)", static_cast<unsigned>(answerAddress), a, b, c,
                answerLamps[0], answerLamps[1], answerLamps[2], delay);
        }
    }
    if (on) {
        if (const auto t = variable("QUIZ_BOT_TRAIL"); t && t->rfind("gbr", 0) == 0) {
            trailOn = true;
            // A ",q" anywhere in the value raises the rank of the "?" square in categoryPick, as
            // in "gbr,q".
            trailPrefersQuestion = t->find(",q") != std::string::npos;
            say("quiz bot trail: Guinness (PRIZE UP, a missing letter, any other, ? last)\n");
        }
        if (const auto e = variable("QUIZ_BOT_END")) {
            int sw = -1, minimum = 0;
            double from = 0.0;
            unsigned condition = 0;
            // Switch and start time are required. The condition address and minimum are optional,
            // and an address of 0 means that no byte is checked.
            if (std::sscanf(e->c_str(), "%d,%lf,%x,%d", &sw, &from, &condition, &minimum) >= 2) {
                const int lamp = lampOf(sw);
                if (lamp >= 0) {
                    endButton = sw, endLamp = lamp, endFrom = from;
                }
                endConditionAddress = static_cast<std::int32_t>(condition);
                endMinimum = minimum;
                say("quiz bot end-game button %d (lamp %d) from %.0f s%s", sw, lamp, from,
                    lamp < 0 ? ": no lamp, OFF" : "");
                if (endConditionAddress != 0)
                    say(", only with the byte at 0x%X >= %d", condition, minimum);
                say("\n");
            }
        }
        if (const auto g = variable("QUIZ_BOT_GRID")) {
            unsigned right = 0, selections = 0;
            int v[8] = {0, 0, -1, -1, -1, -1, -1, -1};
            const int n = std::sscanf(g->c_str(), "%x,%d,%d,%d,%d,%d,%d,%d,%d,%x", &right, &v[0], &v[1],
                                      &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &selections);
            // The product is formed in 64 bits because two large ints could overflow before the
            // comparison with the limit. Nine fields are needed; the tenth, the address of the
            // selections, turns on the check after each select press.
            if (n >= 9 && v[0] > 0 && v[1] > 0 && static_cast<std::int64_t>(v[0]) * v[1] <= kMaxBoxes) {
                gridOn = true;
                rightBoxesAddress = static_cast<std::int32_t>(right);
                rows = v[0], columns = v[1], liveLamp = v[2], selectSwitch = v[3];
                upSwitch = v[4], downSwitch = v[5], leftSwitch = v[6], rightSwitch = v[7];
                selectionsAddress = n >= 10 ? static_cast<std::int32_t>(selections) : 0;
                say("quiz bot grid: right boxes at 0x%X, %d x %d, live lamp %d, select %d, up %d down %d "
                    "left %d "
                    "right %d, selections %s\n",
                    right, rows, columns, liveLamp, selectSwitch, upSwitch, downSwitch, leftSwitch,
                    rightSwitch, selectionsAddress != 0 ? "checked" : "not checked");
            } else if (n >= 9 && v[0] > 0 && v[1] > 0) {
                say("quiz bot grid: %d x %d boxes are more than %lld; OFF\n", v[0], v[1],
                    static_cast<long long>(kMaxBoxes));
            }
        }
        if (const auto p = variable("QUIZ_BOT_PLAY")) {
            int coin = -1, start = -1;
            double at = -1.0, again = 0.0;
            // The fourth field may be missing; againAfter is then 0 and no further game is
            // started.
            if (std::sscanf(p->c_str(), "%d,%d,%lf,%lf", &coin, &start, &at, &again) >= 3) {
                coinIndex = coin, startSwitch = start, playAt = at, againAfter = again;
                say("quiz bot play: coin index %d at %.0f s, start switch %d", coin, at, start);
                if (againAfter > 0)
                    say(", again after %.0f s with no category, end game or box to play", againAfter);
                say("\n");
            }
        }
    }
    if (const auto f = variable("QUIZ_BOT_FORCE")) {
        unsigned x[3] = {0, 0, 0};
        if (std::sscanf(f->c_str(), "%x,%x,%x", &x[0], &x[1], &x[2]) == 3) {
            forceOn = true;
            for (int i = 0; i < 3; ++i)
                forced[i] = static_cast<int>(x[i] & 0xFF);
        }
    }
    // Takes the counter as the starting point, so that cycles run before configuration do not
    // count as bot time.
    lastCycles = machine.totalCycles ? machine.totalCycles() : 0;
}

void QuizBot::step()
{
    if (!configured)
        configure();
    if (on)
        stepBody();
    flush();
}

// Returns false only while a pressed switch is still being held, and true in every other case,
// whether or not something was pressed.
bool QuizBot::stepBody()
{
    const std::uint32_t cycles = machine.totalCycles ? machine.totalCycles() : 0;
    const std::int32_t rate = machine.clockRate ? machine.clockRate() : 0;
    if (rate > 0)
        time += static_cast<double>(static_cast<std::uint32_t>(cycles - lastCycles)) / rate;
    lastCycles = cycles;

    if (forceOn) {
        int now[3];
        for (int i = 0; i < 3; ++i)
            now[i] = peek(kOutcomes + static_cast<std::uint32_t>(i));
        // The first values seen are just recorded. A later change after 25 s is overwritten with
        // the forced bytes unless it already equals them, and the bytes are then read back so that
        // the bot's own write is not taken for a new change in the next pass.
        if (!seenBefore || !std::equal(now, now + 3, lastSeen)) {
            if (seenBefore && !std::equal(now, now + 3, forced) && time > 25.0) {
                for (int i = 0; i < 3; ++i)
                    if (machine.writeByte)
                        machine.writeByte(kOutcomes + static_cast<std::uint32_t>(i), forced[i]);
                say("t=%6.2f  quiz bot force: outcomes %02X %02X %02X -> %02X %02X %02X\n", time, now[0],
                    now[1], now[2], forced[0], forced[1], forced[2]);
                for (int i = 0; i < 3; ++i)
                    now[i] = peek(kOutcomes + static_cast<std::uint32_t>(i));
            }
            std::copy(now, now + 3, lastSeen);
            seenBefore = true;
        }
    }
    // While a switch is down the pass ends here, which is what guarantees that press() finds no
    // other switch held.
    if (heldSwitch >= 0) {
        if (time < releaseTime)
            return false;
        if (machine.releaseSwitch)
            machine.releaseSwitch(heldSwitch);
        heldSwitch = -1;
    }
    // playState runs from 0, coin due, through 1, coin given, to 2, started. It moves on even when
    // the coin had no path, so the coin is not tried on every pass.
    if (playAt >= 0 && playState == 0 && time >= playAt) {
        const bool done = machine.coinAction && machine.coinAction(coinIndex);
        say("t=%6.2f  quiz bot: coin index %d%s\n", time, coinIndex, done ? "" : " (no path)");
        playState = 1;
    }
    // lastActivity is moved on by the start press, the trail picks and the grid presses. Once it
    // is too old, playAt becomes the current time and the state returns to 0, so the next pass
    // gives the coin and the start follows 4 s after playAt.
    if (playAt >= 0 && playState == 2 && againAfter > 0 && time - lastActivity > againAfter) {
        ++gamesOver;
        say("t=%6.2f  quiz bot: game %d over (nothing to play for %.0f s): coin and start\n", time, gamesOver,
            againAfter);
        playAt = lastActivity = time;
        playState = 0;
    }
    if (playAt >= 0 && playState == 1 && time >= playAt + 4) {
        press(startSwitch, 0.15);
        playState = 2;
        lastActivity = time;
        say("t=%6.2f  quiz bot: start (switch %d)\n", time, startSwitch);
        return true;
    }
    if (endButton >= 0 && time >= endFrom && time >= endNext && lit(endLamp) &&
        (endConditionAddress == 0 || peek(static_cast<std::uint32_t>(endConditionAddress)) >= endMinimum)) {
        press(endButton, 0.15);
        // The lamp may stay lit after the press, so the button is not pressed again for 2 s.
        endNext = time + 2;
        say("t=%6.2f  quiz bot: end-game button (switch %d)\n", time, endButton);
        return true;
    }
    if (gridOn && time >= gridNext) {
        gridStep();
        if (heldSwitch >= 0)
            return true;
    }
    // litSince marks when the three lamps came on together. Gaps of up to 1 s do not restart it,
    // so flashing lamps count as one question; after a longer gap the next lighting is a new one.
    if (lit(answerLamps[0]) && lit(answerLamps[1]) && lit(answerLamps[2])) {
        if (time - lastAllLit > 1.0)
            litSince = time;
        lastAllLit = time;
    }
    if (litSince >= 0 && litSince <= 1e8 && time >= litSince + delay) {
        // The huge value marks this lighting as dealt with. It fails the 1e8 test above until the
        // lamps have been out together long enough to set a new litSince.
        litSince = 1e9;
        // The order matters: a pick returns true after pressing a button, which stops the later
        // choices from pressing a second one. If neither applies, the lamps are taken for an
        // ordinary question.
        if (trailOn && (booksPick() || categoryPick()))
            return true;
        answer();
    }
    return true;
}

void QuizBot::answer()
{
    const int value = peek(static_cast<std::uint32_t>(answerAddress));
    // The byte indexes answerButtons, so anything outside 0 to 2 is logged and nothing is pressed.
    // It is not tried again until the lamps light up anew.
    if (value < 0 || value > 2) {
        say("t=%6.2f  quiz bot: answer byte %d, not an answer\n", time, value);
        return;
    }
    press(answerButtons[value], 0.15);
    ++answers;
    say("t=%6.2f  quiz bot %d: answer byte %d -> %c (switch %d)\n", time, answers, value, 'A' + value,
        answerButtons[value]);
    // A list of hexadecimal address and decimal count pairs, dumped after each answer:
    // "100:2,200:3" logs two bytes from 0x100 and then three from 0x200. The first item that does
    // not match ends the list, and so does the empty item after a trailing comma.
    const std::optional<std::string> peeks = variable("QUIZ_BOT_PEEK");
    if (!peeks)
        return;
    std::size_t from = 0;
    while (from <= peeks->size()) {
        const std::size_t comma = peeks->find(',', from);
        const std::string item =
            peeks->substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        unsigned address = 0;
        int count = 0;
        if (std::sscanf(item.c_str(), "%x:%d", &address, &count) != 2)
            break;
        say("    %X:", address);
        for (int i = 0; i < std::min(count, kMaxPeekBytes); ++i)
            say(" %02X", peek(address + static_cast<std::uint32_t>(i)) & 0xFF);
        say("\n");
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
}

// Finds the shuffle number by walking the chain of stack frames from the frame register, then maps
// each button to its outcome and presses the best. Returns false without pressing when there is no
// register or no matching frame, which lets categoryPick try next.
bool QuizBot::booksPick()
{
    if (!frameRegisterLooked) {
        // Set before the search, so a search that fails is not repeated on every call.
        frameRegisterLooked = true;
        frameRegister = machine.findFrameRegister ? machine.findFrameRegister() : -1;
    }
    if (frameRegister < 0 || !machine.readRegister)
        return false;
    // Joins four bytes with the highest first, so 12 34 56 78 in memory reads as 0x12345678.
    const auto be32 = [this](std::uint32_t a) {
        return static_cast<std::uint32_t>(peek(a) & 0xFF) << 24 |
               static_cast<std::uint32_t>(peek(a + 1) & 0xFF) << 16 |
               static_cast<std::uint32_t>(peek(a + 2) & 0xFF) << 8 |
               static_cast<std::uint32_t>(peek(a + 3) & 0xFF);
    };
    std::uint32_t frame = machine.readRegister(frameRegister);
    int shuffle = -1;
    // The first word of a frame leads to the next one. The address range ends the walk at a zero
    // or stray link, and the limit of 8 ends it if the links form a loop.
    for (int i = 0; i < 8 && frame >= 1 && frame <= 0x7FFFF; ++i) {
        if (be32(frame + 4) == 0x10D8E8) {
            shuffle = peek(be32(frame) - 68);
            break;
        }
        frame = be32(frame);
    }
    if (shuffle < 0 || shuffle > 2)
        return false;
    int codes[3];
    int pick = 0;
    for (int i = 0; i < 3; ++i) {
        // The table holds three bytes per shuffle, so shuffle 2 and button B read offset 3 * 2 + 1
        // = 7. The mask keeps the slot within 0 to 3.
        const int slot = peek(0x127B90 + static_cast<std::uint32_t>(3 * shuffle + i)) & 3;
        codes[i] = peek(kOutcomes + static_cast<std::uint32_t>(slot));
        // Only a strictly better score replaces the pick, so a tie goes to the earlier button.
        // Codes 4, 2 and 0 score -1, 6 and 9, which picks C.
        if (itemScore(codes[i]) > itemScore(codes[pick]))
            pick = i;
    }
    say("t=%6.2f  quiz bot books: shuffle %d; A %s, B %s, C %s; picks %c\n", time, shuffle,
        itemName(codes[0]), itemName(codes[1]), itemName(codes[2]), 'A' + pick);
    press(answerButtons[pick], 0.15);
    lastActivity = time;
    return true;
}

// Works out the trail square each button leads to, ranks the three and presses the best.
bool QuizBot::categoryPick()
{
    int steps[3], ids[3];
    for (int i = 0; i < 3; ++i) {
        steps[i] = peek(0x82550 + static_cast<std::uint32_t>(i));
        ids[i] = peek(0x8205C + static_cast<std::uint32_t>(i));
    }
    char key[96];
    std::snprintf(key, sizeof key, "%d %d %d %d %d %d", steps[0], steps[1], steps[2], ids[0], ids[1], ids[2]);
    // The same steps and ids as last time mean that no new category choice is offered. Returning
    // false then lets stepBody treat the lit buttons as a question.
    if (lastTrailKey == key)
        return false;
    lastTrailKey = key;
    const int square = peek(0x8060A);
    const bool backwards = peek(0x82A30) != 0;
    const int extra = peek(0x824CC) != 0 ? 1 : 0;
    const int letters = (peek(0x8025E) & 0xFF) << 8 | (peek(0x8025F) & 0xFF);
    // By default PRIZE UP ranks 4, a missing letter or the harp 3, a lit letter or another square
    // 2, and "?" 1. With trailPrefersQuestion, "?" moves to 2 and the lit letters and other
    // squares drop to 1. A letter is missing when its bit is 0.
    const auto rank = [this, letters](int kind) {
        if (kind >= 0 && kind <= 5)
            return (letters >> kind & 1) == 0 ? 3 : trailPrefersQuestion ? 1 : 2;
        if (kind == 6)
            return 3;
        if (kind == 7)
            return 4;
        if (kind == 8)
            return trailPrefersQuestion ? 2 : 1;
        return trailPrefersQuestion ? 1 : 2;
    };
    say("t=%6.2f  quiz bot category: square %d%s, letters lit %02X; ", time, square,
        backwards ? " backwards" : "", letters & 0x3F);
    int pick = 0, best = -1;
    for (int i = 0; i < 3; ++i) {
        const int t =
            ((backwards ? square + (extra - steps[i]) : square + (steps[i] - extra)) % 31 + 31) % 31;
        const int kind = peek(0x127766 + static_cast<std::uint32_t>(t));
        const int r = rank(kind);
        // Starting from -1 lets the first button always take the lead; equal ranks leave the
        // earlier button in place.
        if (r > best)
            best = r, pick = i;
        say("%c: id %02X step %d -> square %d %s%s", 'A' + i, ids[i], steps[i], t, squareName(kind),
            i < 2 ? ", " : "");
    }
    say("; picks %c\n", 'A' + pick);
    press(answerButtons[pick], 0.15);
    lastActivity = time;
    return true;
}

// One digit per box, so a position in the string is a box number and gridStep can compare two
// readings character by character.
std::string QuizBot::readSelections() const
{
    std::string digits;
    for (int b = 0; b < rows * columns; ++b)
        digits +=
            static_cast<char>('0' + (peek(static_cast<std::uint32_t>(selectionsAddress + b)) & 0xFF) % 10);
    return digits;
}

// Presses up and left as often as the grid has rows and columns, at least one more than needed, so
// the cursor reaches box 0 from wherever it is. This relies on the cursor stopping at the edges.
void QuizBot::queueCorner()
{
    for (int i = 0; i < rows; ++i)
        actionQueue.push_back(upSwitch);
    for (int i = 0; i < columns; ++i)
        actionQueue.push_back(leftSwitch);
    cursor = 0;
}

// The moves start from cursor, which stands for the place after everything already queued, so
// calls can be chained. With 4 columns, cursor 1 and box 10, it queues down, down, right and then
// the code.
void QuizBot::queueMovesTo(int box, std::int32_t code)
{
    const int row = box / columns, column = box % columns;
    int r = cursor / columns, c = cursor % columns;
    for (; r < row; ++r)
        actionQueue.push_back(downSwitch);
    for (; r > row; --r)
        actionQueue.push_back(upSwitch);
    for (; c < column; ++c)
        actionQueue.push_back(rightSwitch);
    for (; c > column; --c)
        actionQueue.push_back(leftSwitch);
    actionQueue.push_back(code);
    cursor = box;
}

// Handles one thing per call, in this order: judge the last select press, send the next queued
// press, or look for a new board. The queue mixes switch numbers, which are 0 or more, with
// negative codes that stand for a select press on a given box.
void QuizBot::gridStep()
{
    const auto removePending = [this](int box) {
        pendingBoxes.erase(std::remove(pendingBoxes.begin(), pendingBoxes.end(), box), pendingBoxes.end());
    };
    if (pendingCheck != 0) {
        const std::string digits = readSelections();
        std::vector<int> changed;
        for (std::size_t i = 0; i < digits.size(); ++i)
            if (i >= selectionsBefore.size() || digits[i] != selectionsBefore[i])
                changed.push_back(static_cast<int>(i));
        const std::int32_t code = pendingCheck;
        pendingCheck = 0;
        // A code is -1000 minus the box to select it, or -2000 minus the box to clear it: -1007
        // selects box 7 and -2007 clears it.
        const bool select = code > -2000;
        const int b = select ? -1000 - code : -2000 - code;
        if (changed.size() == 1 && changed[0] == b) {
            cursor = b;
            if (select)
                removePending(b);
            say("t=%6.2f  quiz bot grid: box %d %s\n", time, b, select ? "selected" : "cleared");
        } else if (changed.size() == 1) {
            const int p = changed[0];
            // The press landed on another box, so the cursor was not where the bot believed. The
            // one that changed shows the real position, and the queued moves, planned from the
            // wrong place, are dropped.
            actionQueue.clear();
            cursor = p;
            const bool isOne = digits[static_cast<std::size_t>(p)] == '1';
            if (!isOne || std::find(pendingBoxes.begin(), pendingBoxes.end(), p) == pendingBoxes.end()) {
                say("t=%6.2f  quiz bot grid: box %d changed instead of %d - changing it back\n", time, p, b);
                // No moves are needed first, since the cursor already stands on this box.
                actionQueue.push_back(isOne ? clearCode(p) : selectCode(p));
            } else {
                removePending(p);
                say("t=%6.2f  quiz bot grid: box %d selected instead of %d (a right one, kept)\n", time, p,
                    b);
            }
            // An unfinished clear must be queued again here. A missed select need not be, because
            // its box is still in pendingBoxes and is taken up from there.
            if (!select)
                queueMovesTo(b, code);
        } else if (changed.size() > 1) {
            // One press changes one box, so several changes at once mean the board is no longer in
            // play, and the remaining work is dropped.
            say("t=%6.2f  quiz bot grid: the board is judged (%d boxes changed)\n", time,
                static_cast<int>(changed.size()));
            actionQueue.clear();
            pendingBoxes.clear();
            return;
        } else {
            say("t=%6.2f  quiz bot grid: select for box %d changed nothing; again from the corner\n", time,
                b);
            actionQueue.clear();
            // Nothing shows where the cursor is now, so it is driven to the corner, the one place
            // that can be reached without knowing the start.
            queueCorner();
            queueMovesTo(b, code);
        }
        // The next box is planned only once the queue is empty, so a correction is finished and
        // checked first.
        if (actionQueue.empty() && !pendingBoxes.empty())
            queueMovesTo(pendingBoxes.front(), selectCode(pendingBoxes.front()));
    }
    if (!actionQueue.empty()) {
        const std::int32_t entry = actionQueue.front();
        actionQueue.pop_front();
        int sw = entry;
        if (entry < 0) {
            if (selectionsAddress != 0) {
                // The reading must be taken before the press; the next call compares against it,
                // at the earliest 0.6 s later, when the machine has had time to react.
                selectionsBefore = readSelections();
                pendingCheck = entry;
            }
            sw = selectSwitch;
        }
        press(sw, 0.08);
        gridNext = time + 0.6;
        lastActivity = time;
        return;
    }
    if (!lit(liveLamp))
        return;
    std::string board;
    for (int b = 0; b < rows * columns; ++b)
        board += peek(static_cast<std::uint32_t>(rightBoxesAddress + b)) != 0 ? '1' : '0';
    // An unchanged board has already been played, and one without any right box gives nothing to
    // select.
    if (board == lastBoard || board.find('1') == std::string::npos)
        return;
    lastBoard = board;
    ++gridRounds;
    pendingBoxes.clear();
    pendingCheck = 0;
    actionQueue.clear();
    // Boxes are taken from the bottom row up and from left to right within a row. On 3 rows of 4,
    // the boxes 1, 6 and 9 are visited as 9, 6, 1.
    for (int r = rows - 1; r >= 0; --r)
        for (int c = 0; c < columns; ++c)
            if (board[static_cast<std::size_t>(r * columns + c)] == '1')
                pendingBoxes.push_back(r * columns + c);
    queueCorner();
    // When selections can be read back, just the first box is queued and each later one waits for
    // the check of the one before. Otherwise all moves are queued at once, and pendingBoxes is
    // emptied because nothing will be checked off.
    if (selectionsAddress != 0) {
        queueMovesTo(pendingBoxes.front(), selectCode(pendingBoxes.front()));
    } else {
        for (int b : pendingBoxes)
            queueMovesTo(b, selectCode(b));
        pendingBoxes.clear();
    }
    say("t=%6.2f  quiz bot grid %d: right boxes %s\n", time, gridRounds, board.c_str());
    gridNext = time + 1;
}
