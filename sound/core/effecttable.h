/*
 * Holds two constant tables joined by position: an effect number picks a row of kFxEventTable,
 * whose sample indices pick rows of kFxSampleTable. Z20CabinetEffects stores effect numbers
 * one-based, with 0 for none, and subtracts 1 before using them. Row order is therefore part of
 * what a layout's numbers mean: a row inserted or moved changes what existing assignments play.
 */
#pragma once
// The cabinet's mechanical effect samples and the events that play them. The sound manager reads
// the files and the loop/untracked flags; the cabinet effects and the effect log read the names.
#include <array>

// A row is identified by its index alone. The strings are literals that last as long as the
// program, so nothing here is ever freed.
struct Z20FxSample {
    const char* file; // file name inside the sound folders
    // Names with a pound sign spell it as two UTF-8 bytes and close the literal there, because a
    // hex escape would otherwise swallow the digit 1 that follows.
    const char* name; // display name
    // triacEffects reads this to decide whether a release with no off effect must silence the
    // slot.
    bool loop;        // repeats until stopped
    // No row sets this together with loop: a loop that its slot does not record would have nothing
    // to stop it.
    bool untracked;   // a one-shot that its slot does not record: always plays to its end
};

struct Z20FxEvent {
    const char* name;
    // Entries of sample past this count are padding. The padding 0 is also a valid index, the
    // looping Motor On, so code that ignored count would take a plain solenoid for a loop.
    int count;     // samples played: 1 or 2
    int sample[2]; // sample indices, in pair order
};

// Extra rows fail to compile, but missing ones become zero-filled rows with null strings, so
// change this together with the table.
constexpr int kFxSampleCount = 55;
// Two more than the samples, for the Sol/Wiper pair at 19 and 20. Events 0-18 match their sample
// index; from 21 on, the sample is the event minus 2.
constexpr int kFxEventCount = 57;
// Must stay above 39, the highest slot triacEffects uses.
constexpr int kFxSlotCount = 45;

// clang-format off
inline constexpr std::array<Z20FxSample, kFxSampleCount> kFxSampleTable = {{
    {"MotorOn.wav", "Motor On", true, false},
    {"SolenoidOn.wav", "Solenoid On", false, false},
    {"SolenoidOff.wav", "Solenoid Off", false, false},
    {"Wiper.wav", "Wiper", true, false},
    {"10pSlide.wav", "10p Slide", false, true},
    {"TokenSlide.wav", "Token Slide", false, true},
    {"Buzzer.wav", "Buzzer", true, false},
    {"BellOn.wav", "Bell On", true, false},
    {"BellOff.wav", "Bell Off", false, true},
    {"ButtonDown.wav", "Button Down", false, false},
    {"ButtonUp.wav", "Button Up", false, false},
    {"Sounder.wav", "Sounder", false, false},
    {"Meter.wav", "Meter", false, true},
    {"RelayOn.wav", "Relay On", false, false},
    {"RelayOff.wav", "Relay Off", false, false},
    {"LockoutOn.wav", "Lockout On", false, false},
    {"LockoutOff.wav", "Lockout Off", false, false},
    {"20pSlide.wav", "20p Slide", false, true},
    {"50pSlide.wav", "50p Slide", false, true},
    {"Stepper.wav", "Stepper", true, false},
    {"HopperMotor1.wav", "Hopper Motor1", true, false},
    {"HopperCoin1.wav", "Hopper Coin1", false, false},
    {"CoinIn.wav", "Coin In", false, false},
    {"CoinInSwitch.wav", "Coin In Switch", false, false},
    {"CoinInRejected.wav", "Coin In Rejected", false, false},
    {"NoteIn.wav", "Note In", false, false},
    {"NoteInStack.wav", "Note In Stack", false, false},
    {"S1Locked.wav", "S1 Locked", false, false},
    {"CoinInDrop.wav", "Coin In Drop", false, false},
    {"CoinDropReject.wav", "Coin Drop Reject", false, false},
    {"NoteInReject.wav", "Note In Reject", false, false},
    {"PoundSlide.wav", "\xC2\xA3" "1 Slide", false, true},
    {"MiscSlide.wav", "Misc Slide", false, true},
    {"HopperMotor2.wav", "Hopper Motor2", true, false},
    {"HopperCoin2.wav", "Hopper Coin2", false, false},
    {"CoinInS10.wav", "Coin In S10", false, false},
    {"CoinInS10Token.wav", "Coin In S10 Tok", false, false},
    {"PrizeMotor.wav", "Prize Motor", true, false},
    {"PrizeVend.wav", "Prize Vend", false, false},
    {"2pSlide.wav", "2p Slide", false, true},
    {"CoinInS10Switch.wav", "S10 Switch", false, true},
    {"CoinInS10TokenSwitch.wav", "S10 Token Switch", false, true},
    {"CoinInS10Rejected.wav", "S10 Rejected", false, false},
    {"CoinInS10TokenRejected.wav", "S10 Token Rejected", false, false},
    {"TokenIn.wav", "Token In", false, false},
    {"TokenInSwitch.wav", "Token In Switch", false, false},
    {"TokenInRejected.wav", "Token In Rejected", false, false},
    {"CoinInS1.wav", "Coin In S1", false, false},
    {"CoinInS1Token.wav", "Coin In S1 Tok", false, false},
    {"CoinInS1Switch.wav", "S1 Switch", false, true},
    {"CoinInS1TokenSwitch.wav", "S1 Token Switch", false, true},
    {"PullHandleSlow.wav", "Handle Pull Slow", false, true},
    {"PullHandleNormal.wav", "Handle Pull Normal", false, true},
    {"PullHandleFast.wav", "Handle Pull Fast", false, true},
    {"PullHandleRelease.wav", "HandleRelease", false, true},
}};

// Match rows to samples by index, since some names differ between the tables. Layout value 25 is
// row 24, Coin In, which plays sample 22, CoinIn.wav. Sol/Wiper Off needs only the solenoid
// sample, because triacEffects stops the slot, and with it the wiper loop, before playing an off
// effect.
inline constexpr std::array<Z20FxEvent, kFxEventCount> kFxEventTable = {{
    {"Motor On", 1, {0, 0}}, {"Solenoid On", 1, {1, 0}}, {"Solenoid Off", 1, {2, 0}},
    {"Wiper/Reel", 1, {3, 0}}, {"10p Slide", 1, {4, 0}}, {"Token Slide", 1, {5, 0}},
    {"Buzzer", 1, {6, 0}}, {"Bell On", 1, {7, 0}}, {"Bell Off", 1, {8, 0}},
    {"Button Down", 1, {9, 0}}, {"Button Up", 1, {10, 0}}, {"Sounder", 1, {11, 0}},
    {"Meter", 1, {12, 0}}, {"Relay On", 1, {13, 0}}, {"Relay Off", 1, {14, 0}},
    {"Lockout On", 1, {15, 0}}, {"Lockout Off", 1, {16, 0}}, {"20p Slide", 1, {17, 0}},
    {"50p Slide", 1, {18, 0}}, {"Sol/Wiper On", 2, {1, 3}}, {"Sol/Wiper Off", 1, {2, 0}},
    {"Stepper", 1, {19, 0}}, {"Hopper Motor1", 1, {20, 0}}, {"Hopper Coin1", 1, {21, 0}},
    {"Coin In", 1, {22, 0}}, {"Coin In Switch", 1, {23, 0}}, {"Coin In Rejected", 1, {24, 0}},
    {"Note In", 1, {25, 0}}, {"Note In Stack", 1, {26, 0}}, {"S1 Locked", 1, {27, 0}},
    {"Coin In Drop", 1, {28, 0}}, {"Coin Drop Reject", 1, {29, 0}}, {"Note In Reject", 1, {30, 0}},
    {"\xC2\xA3" "1 Slide", 1, {31, 0}}, {"Misc Slide", 1, {32, 0}}, {"Hopper Motor2", 1, {33, 0}},
    {"Hopper Coin2", 1, {34, 0}}, {"Coin In S10", 1, {35, 0}}, {"Coin In S10 Token", 1, {36, 0}},
    {"Prize Motor", 1, {37, 0}}, {"Prize Vend", 1, {38, 0}}, {"2p Slide", 1, {39, 0}},
    {"Coin In S10 Switch", 1, {40, 0}}, {"Coin In S10 Token Switch", 1, {41, 0}},
    {"Coin In S10 Rejected", 1, {42, 0}}, {"Coin In S10 Token Rejected", 1, {43, 0}},
    {"Token In", 1, {44, 0}}, {"Token In Switch", 1, {45, 0}}, {"Token In Rejected", 1, {46, 0}},
    {"Coin In S1", 1, {47, 0}}, {"Coin In S1 Token", 1, {48, 0}}, {"Coin In S1 Switch", 1, {49, 0}},
    {"Coin In S1 Token Switch", 1, {50, 0}}, {"Handle Slow", 1, {51, 0}},
    {"Handle Normal", 1, {52, 0}}, {"Handle Fast", 1, {53, 0}}, {"Handle Release", 1, {54, 0}},
}};
// clang-format on
