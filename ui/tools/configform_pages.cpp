// The configuration window's pages: the option table, the platform page table, the lists the
// window builds once, and the tab bar and page placement.
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "layout/layout.h"
#include "ui/tools/configform.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QWidget>

namespace {

// The form's object is a container, and the QTabBar sits somewhere inside it. A null object, one
// that is no widget or one without a bar gives null, which both callers test for.
QTabBar* configTabBar(QObject* select)
{
    auto* w = qobject_cast<QWidget*>(select);
    return w ? w->findChild<QTabBar*>() : nullptr;
}

// Every descendant of the named panels whose "Tag" is below count, by Tag.
template <std::size_t N, class Keep>
void collectByTag(dfm::Form& form, std::initializer_list<const char*> panels, std::array<QWidget*, N>& out,
                  Keep keep)
{
    // A panel the form lacks is skipped, and slots for which no widget is found keep what they
    // held, so users of the arrays test each pointer.
    for (const char* name : panels) {
        auto* panel = qobject_cast<QWidget*>(form.find(QLatin1String(name)));
        if (!panel)
            continue;
        // The search goes through all levels below the panel. When two kept widgets share a Tag,
        // the later one takes the slot.
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            // A widget without a Tag property leaves ok false. Without that test it would read as
            // Tag 0 and take the first slot. The range test keeps larger and negative Tags from
            // writing outside the array.
            bool ok = false;
            const int tag = w->property("Tag").toInt(&ok);
            if (ok && tag >= 0 && std::size_t(tag) < N && keep(w))
                out[std::size_t(tag)] = w;
        }
    }
}

} // namespace

// Each row holds a control's name, a number and the name of its form handler. The numbers do not
// rise steadily: Channels has 162 between 33 and 38, and CoinSetType and NoteSetType, 93 and 98,
// stand at the end, so neither a binary search nor an index by number would find a row. The
// handler is spelled out because it does not follow from the control's name: ReelsType goes with
// ReelsClick, but MPU2Triac with MPU2TriacChange.
const std::vector<ConfigForm::OptionRow>& ConfigForm::optionTable()
{
    // Built at the first call and kept until the program ends, so references and pointers into it
    // stay valid.
    static const std::vector<OptionRow> table = {
        {"ReelsType", 6, "ReelsClick"},
        {"PayoutType", 7, "PayoutClick"},
        {"ExtenderType", 10, "ExtenderClick"},
        {"LVD", 22, "LVDClick"},
        {"CoinMech", 25, "CoinMechClick"},
        {"THopperMPU5Type", 28, "THopperMPU5Click"},
        {"Aux", 33, "AuxClick"},
        {"Channels", 162, "ChannelsClick"},
        {"sys5sound", 38, "sys5soundClick"},
        {"MPU4Type", 40, "MPU4TypeClick"},
        {"NoteAcc", 49, "NoteAccClick"},
        {"EpochHop", 50, "EpochHopClick"},
        {"MUX5E", 51, "MUX5EClick"},
        {"S4LEDS", 56, "S4LEDSClick"},
        {"Paging_Type", 59, "PagingClick"},
        {"RotaryCtl", 61, "RotaryCtlClick"},
        {"AceExtender", 66, "AceExtenderClick"},
        {"AutoLampTest", 72, "AutoLampTestClick"},
        {"RNG", 74, "RNGClick"},
        {"ProconnType", 75, "ProconnTypeClick"},
        {"Palette_Type", 76, "Palette_TypeClick"},
        {"xram", 77, "xramClick"},
        {"PCKeyLoc", 82, "PCKeyLocClick"},
        {"EncryptionType", 83, "EncryptionClick"},
        {"SampledSound", 84, "SampledSoundClick"},
        {"MPU2Triac", 89, "MPU2TriacChange"},
        {"MPS2Specific", 92, "MPS2SpecificClick"},
        {"BBNVRam", 100, "BBNVRamClick"},
        {"BBReelType", 101, "BBReelTypeClick"},
        {"ECoinLED", 102, "ECoinLEDClick"},
        {"BBSoundType", 104, "BBSoundTypeClick"},
        {"ccTalkEn", 110, "ccTalkEnClick"},
        {"MachineID", 111, "MachineIDClick"},
        {"MPU4Alpha", 112, "MPU4AlphaClick"},
        {"ProconnDisplay", 114, "ProconnDisplayClick"},
        {"NetId", 117, "NetIdChange"},
        {"BBMotorType", 121, "BBMotorTypeClick"},
        {"BBRelayType", 122, "BBRelayTypeClick"},
        {"BBTestRunType", 123, "BBTestRunTypeClick"},
        {"A1HopperType", 126, "A1HopperTypeClick"},
        {"ID_Detect", 127, "ID_DetectClick"},
        {"MODType", 128, "MODTypeClick"},
        {"MAXI_ReelType", 130, "MAXI_ReelTypeClick"},
        {"SYS1Stepper", 131, "SYS1StepperClick"},
        {"AstraDM", 137, "AstraDMClick"},
        {"VolumeControl", 138, "VolumeControlClick"},
        {"ShowTime", 146, "ShowTimeClick"},
        {"AstraR5Optos", 153, "AstraR5OptosClick"},
        {"S4SerialPort", 155, "S4SerialPortClick"},
        {"SYS85Irq", 159, "SYS85IrqClick"},
        {"Sys5CoinIf", 161, "Sys5CoinIfClick"},
        {"S5Alpha", 165, "S5AlphaClick"},
        {"Reelsmoothing", 166, "ReelsmoothingClick"},
        {"MPU5Ramsize", 170, "MPU5RamsizeClick"},
        {"CoinSetType", 93, "CoinSetTypeChange"},
        {"NoteSetType", 98, "NoteSetTypeChange"},
    };
    return table;
}

// A row holds the platform's number, the caption of its tab, whether it has an Effects tab, the
// mask of its switch rows, an optional third cabinet style and the places of its panels. The
// numbers have gaps, 8 and 21 among them, so a row's position is not its platform; go through
// pageOf. The caption does not identify a platform either, as 17 and 22 are both "MACH2000".
const std::vector<ConfigForm::PlatformPage>& ConfigForm::platformPages()
{
    // A placement reads "panel x y" with single spaces, and bare commas divide the placements;
    // showPage splits on exactly these characters. Long texts are adjacent literals, joined with
    // nothing between them, so a break may fall inside a placement: "Aux 441 " and "157" make "Aux
    // 441 157". Without the space before the break it would have two parts, and showPage would
    // skip the panel.
    static const std::vector<PlatformPage> table = {
        {1, "MPU3", true, 13, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,PayoutSense 311 5,Switches 441 58,Aux 441 "
         "157,Reelsmoothing 311 106"}, // MPU3
        {2, "MPU4", true, 4111, "Genesis",
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,Payout 311 5,Extender 311 56,Switches 422 "
         "5,Misc 422 150,StakePrize 4 292,Paging 4 369,LVD 116 369,SegmentDisplay 311 107,Reels 311 "
         "158,Snd 311 209,Encryption 311 260,DataPak 311 362,MPU4Alpha 422 227,VolumeControl 191 "
         "292,MPU4Type 178 369,MODType 422 286,AutoLampTest 248 369,CabinetType 422 339"}, // MPU4
        {3, "IMPACT", true, 4167, "Electra",
         "DIPSwitch1 4 5,Switches 311 5,StakePrize 4 98,THoppers 4 175,CoinMech 100 175,TSECFitted "
         "176 175,DataPak 238 175,Meters 4 236,CabinetType 349 175"}, // IMPACT
        {4, "M1A/B", true, 31, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,StakePrize 4 191,Meters 4 268,OKIRate 4 369,CoinMech 191 "
         "191,Switches 311 5,THoppers 267 191,DataPak 363 191"}, // M1AB
        {5, "MPS2", true, 0, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,THoppers 4 191,RotarySwitch 100 191,DataPak 191 191,Meters "
         "4 252,MPS2Specific 311 5"}, // MPS2
        {6, "SYS1", true, 15, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,Switches 311 5,Sys1ReelType 422 5,SYS1Stepper "
         "422 82"}, // SYS1
        {7, "SCORPION 2", true, 12039, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,Switches 311 5,StakePrize 4 292,DataPak 311 "
         "219"}, // SCORPION2
        {9, "SYS80", true, 31, nullptr,
         "DIPSwitch1 4 5,DIPSwitch3 4 98,RotarySwitch 191 98,Meters 4 191,IOMapping 311 5,Switches 4 "
         "292"}, // SYSTEM80
        {10, "SYS5", true, 16399, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,RotarySwitch 4 292,sys5sound 95 292,Sys5CoinIf "
         "186 292,Switches 311 5"}, // SYS5
        {11, "MPU4Video", true, 13, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,Switches 311 5,SegmentDisplay 422 5,Extender "
         "422 56,Mouse_Mode 311 104,VideoBrightness 311 211,StakePrize 4 292,Paging 4 369,MPU4Type "
         "227 369,DataPak 297 369,PCKeyLoc 408 369,Palette_Type 191 292,xram 290 292"}, // MPU4VIDEO
        {12, "SCORPION 1", true, 12047, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,Switches 311 5,StakePrize 4 292,DataPak 311 "
         "242,Encryption 191 292,SampledSound 302 292"}, // SCORPION1
        {13, "SYS85", true, 16399, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,Switches 311 5,SYS85Irq 4 292"}, // SYS85
        {14, "SPACE", true, 7, nullptr,
         "DIPSwitch1 4 5,Switches 311 5,DIPSwitch2 4 98,Meters 4 191,OKIRate 4 292,AceExtender 319 "
         "191,DataPak 410 191"}, // spACE
        {15, "PROCONN", true, 31, nullptr,
         "DIPSwitch1 4 5,Meters 4 98,Switches 311 5,ProconnType 4 199,DataPak 103 199,THoppers 214 "
         "199,ProconnDisplay 310 199"}, // PROCONN
        {16, "SCORPION 4", true, 12295, "Eclipse",
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,StakePrize 311 5,THoppers 4 292,RotaryCtl 100 "
         "292,S4SerialPort 199 292,Switches 311 82,Network 422 82,S4LEDS 4 353,DataPak 293 "
         "292,Channels 106 353,TSECFitted 208 353,RNG 270 353,CoinMech 354 353,NoteAcc 430 "
         "353,CabinetType 505 353"}, // SCORPION4
        {17, "MACH2000", true, 7, nullptr,
         "DIPSwitch1 4 5,Switches 311 5,DIPSwitch2 4 98,Meters 4 191"}, // MACH2000E
        {18, "MPU5", true, 4295, "Genesis",
         "DIPSwitch1 4 5,DIPSwitch2 4 98,StakePrize 4 191,Network 191 191,Meters 4 268,Switches 311 "
         "5,Reel5Jumpers 422 5,Reel5Jumpers2 422 162,THopperMPU5 311 173,ShowTime 422 319,DataPak 4 "
         "369,AutoLampTest 115 369,NoteAcc 190 369,J2 265 369,MUX5E 333 369,TSECFitted 393 "
         "369,CoinMech 455 369,MPU5Ramsize 522 319,CabinetType 311 290"},                          // MPU5
        {19, "SRU", true, 7, nullptr, "Meters 4 5,IOMapping 319 5,PitchBox 4 106,Switches 4 168"}, // SRU
        {20, "EPOCH", true, 4111, "Elegance",
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,StakePrize 4 292,ReelBoard 191 292,EpochHop "
         "272 292,NoteAcc 383 292,DataPak 4 369,AutoLampTest 115 369,Switches 311 5,CabinetType 311 "
         "150"}, // EPOCH
        {22, "MACH2000", true, 7, nullptr,
         "DIPSwitch1 4 5,Switches 311 5,DIPSwitch2 4 98,Meters 4 191"}, // MACH2000A
        {23, "MMM", true, 0, nullptr, "Meters 4 5"},                    // MMM
        {24, "MPU2", true, 5, nullptr,
         "Meters 4 5,Switches 319 5,MPU2Relay 4 106,BBReelType 119 106,Reelsmoothing 218 106"}, // MPU2
        {25, "IGT S+", true, 0, nullptr, "DIPSwitch1 4 5,Meters 4 98"},                         // IGTS+
        {26, "SCORPION 5", true, 0, "Eclipse",
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,ccTalk 4 292,StakePrize 311 5,Network 311 "
         "82,Channels 311 148,CabinetType 311 218,S4LEDS 424 82,DataPak 424 149,Adder5Screens 424 "
         "268,S5Alpha 311 286"}, // SCORPION5
        {27, "ADDER 5", true, 0, "Eclipse",
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,ccTalk 4 292,StakePrize 311 5,Network 311 "
         "82,Channels 311 148,CabinetType 311 218,S4LEDS 424 82,DataPak 424 149,Adder5Screens 424 "
         "268"}, // ADDER5
        {28, "SYS83", true, 16397, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,Switches 311 5"},                     // SYS83
        {29, "IGT S2000", true, 0, nullptr, "Meters 4 5"},                                  // IGTS2000
        {31, "ACE Video", true, 0, nullptr, "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191"}, // ACEVIDEO
        {32, "MPU4Plasma", true, 4111, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,Payout 311 5,Extender 311 56,Switches 422 "
         "5,Misc 422 150,StakePrize 4 292,Paging 4 369,LVD 116 369,SegmentDisplay 311 107,Reels 311 "
         "158,Snd 311 209,Encryption 311 260,DataPak 311 362,MPU4Alpha 422 227,VolumeControl 191 "
         "292,MPU4Type 178 369,MODType 422 286,AutoLampTest 248 369"}, // MPU4PLASMA
        {33, "MPU6", true, 0, "Horizon",
         "Meters 4 5,StakePrize 4 106,Reel5Jumpers 319 5,Reel5Jumpers2 319 162,MUX5E 4 183,ccTalk 4 "
         "242,AutoLampTest 64 183,DataPak 139 183,CabinetType 250 183"}, // MPU6
        {34, "Electrocoin", true, 15, nullptr,
         "DIPSwitch1 4 5,Meters 4 98,Switches 311 5,ECoinHopper 422 5,DataPak 4 199,ECoinLED 311 "
         "127"}, // ELECTROCOIN
        {36, "Coinmaster EVF", true, 15, nullptr, "DIPSwitch1 4 5,Meters 4 98,Switches 319 98"}, // COINMASTER
        {37, "SYSA1", true, 4111, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,StakePrize 4 292,Switches 311 5,IOType 311 "
         "150,Network 422 5,DataPak 422 71,FPGAType 422 122,TSECFitted 422 175,AstraDM 422 "
         "242,AstraR5Optos 422 295,A1HopperType 311 201,ID_Detect 311 283,NoteAcc 311 349"}, // ASTRASYSA1
        {38, "PLUTO5", true, 4111, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,StakePrize 4 292,Switches 311 5,IOType 311 "
         "150,Network 422 5,DataPak 422 71,FPGAType 422 122,TSECFitted 422 175,AstraDM 422 "
         "242,AstraR5Optos 422 295,A1HopperType 311 201,ID_Detect 311 283,NoteAcc 311 349"}, // PLUTO5
        {39, "Phoenix", true, 15, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,StakePrize 4 292,Switches 311 5"}, // PHOENIX
        {40, "BlackBox", true, 32781, nullptr,
         "Meters 4 5,Switches 319 5,BBNVRam 4 106,BBReelType 103 106,BBSoundType 202 106,BBMotorType "
         "4 167,BBRelayType 93 167,BBTestRunType 202 176"},              // BLACKBOX
        {41, "Electro", false, 5, nullptr, "Meters 4 5,Switches 319 5"}, // ELECTRO
        {42, "M1 Video", true, 15, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,StakePrize 4 292,Switches 311 5,DataPak 191 "
         "292"},                                                                              // M1VIDEO
        {44, "INDER", true, 0, nullptr, "DIPSwitch1 4 5,Meters 4 98"},                        // INDER
        {45, "MAXI PCL", true, 13, nullptr, "Meters 4 5,Switches 319 5,MAXI_ReelType 430 5"}, // PCLMAXI
        {47, "Phoenix2", true, 15, nullptr,
         "DIPSwitch1 4 5,DIPSwitch2 4 98,Meters 4 191,StakePrize 4 292,Switches 311 5"}, // PHOENIX2
    };
    return table;
}

// Searches by number and gives null for a platform without a row, which showPlatform and showPage
// both allow for. The pointer leads into the static table and stays valid.
const ConfigForm::PlatformPage* ConfigForm::pageOf(int platformNumber)
{
    for (const PlatformPage& p : platformPages())
        if (p.platform == platformNumber)
            return &p;
    return nullptr;
}

// Collects the widgets that showPage and showSwitchRows work from and fills the combo boxes whose
// items do not depend on the platform. The form has to be built before this runs, and a page
// should be shown after it, since until then the arrays hold no widgets from here.
void ConfigForm::initControls()
{
    dfm::Form& f = *form;
    const auto dipPanels = {"DIPSwitch1", "DIPSwitch2", "DIPSwitch3"};
    // The switches and their labels lie in the same panels and are numbered alike by Tag, so the
    // object name tells them apart. The comparison minds the case: "DIPLabel3" does not start with
    // "Dip", and so cannot land among the switches.
    collectByTag(f, dipPanels, dipSwitches,
                 [](QWidget* w) { return w->objectName().startsWith(QLatin1String("Dip")); });
    collectByTag(f, dipPanels, dipLabels,
                 [](QWidget* w) { return w->objectName().startsWith(QLatin1String("DIPLabel")); });
    // Here the edit and the label of a row share the panel and the Tag range, and the widget's
    // class separates them. Both arrays are indexed by row, which is also the bit number in a
    // platform's switch mask.
    collectByTag(f, {"Switches"}, switchEdits,
                 [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr; });
    collectByTag(f, {"Switches"}, switchLabels,
                 [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; });

    // An item's data is its position in the list, taken from the size before the item is added.
    // The blank item is 0, the meters are 1 to 16, the triacs 17 to 32 and the secs 33 to 64, so
    // "Triac 1" has 17 and "Sec 1" has 33. An item put in the middle would renumber those after
    // it.
    std::vector<Item> sources = {{QString(), 0}};
    for (int i = 1; i <= 16; ++i)
        sources.push_back({QStringLiteral("Meter %1").arg(i), int(sources.size())});
    for (int i = 1; i <= 16; ++i)
        sources.push_back({QStringLiteral("Triac %1").arg(i), int(sources.size())});
    for (int i = 1; i <= 32; ++i)
        sources.push_back({QStringLiteral("Sec %1").arg(i), int(sources.size())});
    for (const char* name : {"CashInSource", "TokenInSource", "CashInSource2", "CashOutSource",
                             "TokenOutSource", "CashOutSource2"})
        fillCombo(QLatin1String(name), sources);
    // The data is again the position and not the factor itself: "10" has 5 and "50" has 7.
    std::vector<Item> multipliers = {{QString(), 0}};
    for (const char* m : {"1", "2", "4", "5", "10", "25", "50"})
        multipliers.push_back({QLatin1String(m), int(multipliers.size())});
    // Filled before the negative factors are appended, so the three "in" boxes offer the positive
    // ones alone.
    for (const char* name : {"CashInMult", "TokenInMult", "CashInMult2"})
        fillCombo(QLatin1String(name), multipliers);
    // Appended at the end, so the positive factors have the same data in the "in" and "out" boxes;
    // "-1" has 8 and "-10" has 12.
    for (const char* m : {"-1", "-2", "-4", "-5", "-10"})
        multipliers.push_back({QLatin1String(m), int(multipliers.size())});
    for (const char* name : {"CashOutMult", "TokenOutMult", "CashOutMult2"})
        fillCombo(QLatin1String(name), multipliers);

    // The data is the effect's number plus one; 0 is no effect.
    triacEffectItems = {{QString(), 0},
                        {QStringLiteral("2p Slide"), 42},
                        {QStringLiteral("10p Slide"), 5},
                        {QStringLiteral("20p Slide"), 18},
                        {QStringLiteral("50p Slide"), 19},
                        {QStringLiteral("\u00A31 Slide"), 34},
                        {QStringLiteral("Misc Slide"), 35},
                        {QStringLiteral("Token Slide"), 6},
                        {QStringLiteral("Meter"), 13},
                        {QStringLiteral("Lockout On"), 16},
                        {QStringLiteral("Lockout Off"), 17},
                        {QStringLiteral("Sol/Wiper On"), 20},
                        {QStringLiteral("Sol/Wiper Off"), 21},
                        {QStringLiteral("Motor On"), 1},
                        {QStringLiteral("Solenoid On"), 2},
                        {QStringLiteral("Solenoid Off"), 3}};
    // Boxes 1 to 32 take the full effect list, while boxes 33 to 64 below get a list with just the
    // blank and the meter item.
    for (int i = 1; i <= 32; ++i)
        fillCombo(QStringLiteral("ComboBox%1").arg(i), triacEffectItems);
    // "Meter" has the same data, 13, as in the full list, so the number means the same effect in
    // all 64 boxes.
    const std::vector<Item> meterEffects = {{QString(), 0}, {QStringLiteral("Meter"), 13}};
    for (int i = 33; i <= 64; ++i)
        fillCombo(QStringLiteral("ComboBox%1").arg(i), meterEffects);

    // A reel box's item i is the reel's jumper (i % 3: none, second, first of its pair) and its
    // selection group (i / 3: none, second, third).
    std::vector<Item> reelItems;
    // The outer loop runs over the groups and the inner one over the jumpers, which gives each
    // item the number group * 3 + jumper. "B3" is 2 * 3 + 1 = 7, and back again 7 % 3 = 1 is the
    // jumper and 7 / 3 = 2 the group. Swapping the loops or adding a jumper would break this
    // split.
    for (const char* group : {"", "2", "3"})
        for (const char* jumper : {"-", "B", "A"})
            reelItems.push_back({QLatin1String(jumper) + QLatin1String(group), int(reelItems.size())});
    // The second pattern puts the number behind "Reel2", so the names run from Reel21 to Reel25
    // beside Reel1 to Reel5.
    for (int k = 1; k <= 5; ++k) {
        fillCombo(QStringLiteral("Reel%1").arg(k), reelItems);
        fillCombo(QStringLiteral("Reel2%1").arg(k), reelItems);
    }

    jackpotItems = {{QString(), 0},
                    {QStringLiteral("\u00A33"), 9},
                    {QStringLiteral("\u00A34"), 10},
                    {QStringLiteral("\u00A35"), 1},
                    {QStringLiteral("\u00A36"), 11},
                    {QStringLiteral("\u00A36T"), 12},
                    {QStringLiteral("\u00A38"), 3},
                    {QStringLiteral("\u00A38T"), 2},
                    {QStringLiteral("\u00A310"), 4},
                    {QStringLiteral("\u00A315"), 5},
                    {QStringLiteral("\u00A325"), 6},
                    {QStringLiteral("\u00A325LBO"), 13},
                    {QStringLiteral("\u00A335"), 7},
                    {QStringLiteral("\u00A370"), 8},
                    {QStringLiteral("\u00A3100"), 14}};
    fillCombo(QStringLiteral("JackpotKey"), jackpotItems);
}

// Makes the given platform the current one and rebuilds the tabs for it. The number is kept even
// when the tab bar is missing, and showPage reads it from there.
void ConfigForm::showPlatform(int platformNumber)
{
    platform = platformNumber;
    QTabBar* bar = configTabBar(find(QStringLiteral("Select")));
    if (!bar)
        return;
    {
        // Removing and adding tabs changes the current tab several times. With the bar silent none
        // of these steps can switch pages, and the one call of showPage at the end does it when
        // the tabs are complete.
        const QSignalBlocker block(bar);
        while (bar->count() > 0)
            bar->removeTab(0);
        // The platform's own tab goes first, since showPage takes index 0 for it, and the PAC tab
        // goes last. A platform without a row gets the PAC tab alone, which then has index 0
        // itself.
        if (const PlatformPage* row = pageOf(platformNumber)) {
            bar->addTab(QString::fromLatin1(row->caption));
            if (row->effects)
                bar->addTab(QStringLiteral("Effects"));
        }
        bar->addTab(QStringLiteral("PAC Drive"));
        bar->setCurrentIndex(0);
    }
    // Passing false means that panels already visible are not hidden by this call.
    showPage(false);
}

// Shows the panels of the current tab. The tab is told by its text, except for the platform's own,
// whose caption differs from platform to platform and which is therefore told by index 0. With
// hideFirst the panels of the former page are hidden beforehand; without a tab bar or a current
// tab nothing is placed.
void ConfigForm::showPage(bool hideFirst)
{
    if (hideFirst)
        for (QWidget* panel : panels())
            panel->hide();
    QTabBar* bar = configTabBar(find(QStringLiteral("Select")));
    const int current = bar ? bar->currentIndex() : -1;
    const QString page = current >= 0 ? bar->tabText(current) : QString();
    auto place = [this](const QString& name, int x, int y) {
        QWidget* panel = widget(name);
        // The result is null for a panel the form lacks; the Effects page uses it to decide where
        // the second panel goes.
        if (!panel)
            return panel;
        // Through the layouter, so that a resize of the page area keeps the page's places.
        dfm::setControlRect(panel, QRect(QPoint(x, y), panel->size()));
        panel->show();
        panel->raise();
        return panel;
    };
    // The text has to be tested as well as the index, because the PAC tab is at index 0 when the
    // platform has no row.
    if (current == 0 && page != QLatin1String("PAC Drive")) {
        // Goes back to a common state first, with switch rows 0 to 3 and all DIP switches shown,
        // because the platform shown before may have hidden some of them. A platform without a row
        // stops at this state.
        showSwitchRows(15);
        for (int i = 0; i < kDipCount; ++i) {
            if (QWidget* lamp = dipSwitches[std::size_t(i)])
                lamp->show();
            if (QWidget* label = dipLabels[std::size_t(i)])
                label->show();
        }
        const PlatformPage* row = pageOf(platform);
        if (!row)
            return;
        showSwitchRows(row->switchMask);
        // Platforms 7 and 12 do without the switches of Tag 0 and Tag 8. The loop above shows them
        // again when another platform follows.
        if (platform == 7 || platform == 12) {
            for (int t : {0, 8}) {
                if (QWidget* lamp = dipSwitches[std::size_t(t)])
                    lamp->hide();
                if (QWidget* label = dipLabels[std::size_t(t)])
                    label->hide();
            }
        }
        // The cabinet box is shared by the platforms and just its third style differs. Setting the
        // items anew loses the choice, so the index is read back from header tag 143 afterwards,
        // with 0 when the tag is absent. Platforms without a third style leave the box alone.
        if (row->thirdCabinetStyle) {
            if (QObject* styles = find(QStringLiteral("CabinetType"))) {
                dfm::setControlItems(styles, {QStringLiteral("Default"), QStringLiteral("Rio"),
                                              QString::fromLatin1(row->thirdCabinetStyle)});
                dfm::setControlIndex(styles, layout().headerInt(143, 0));
            }
        }
        // "Meters 4 191" splits into three parts and puts the panel Meters at x 4, y 191, in its
        // present size. A text with another number of parts is skipped. Each panel is raised as it
        // is placed, so where two overlap the later one lies on top.
        for (const QString& entry : QString::fromLatin1(row->placements).split(QLatin1Char(','))) {
            const QStringList parts = entry.split(QLatin1Char(' '));
            if (parts.size() != 3)
                continue;
            place(parts[0], parts[1].toInt(), parts[2].toInt());
        }
    } else if (page == QLatin1String("Effects")) {
        // The meter panel stands 8 pixels to the right of the triac panel's width. If the triac
        // panel is missing, 247 takes the place of its width and the meter panel lands at x = 255.
        QWidget* triacs = place(QStringLiteral("TriacEffects"), 4, 5);
        place(QStringLiteral("MeterEffects"), (triacs ? triacs->width() : 247) + 8, 5);
    } else if (page == QLatin1String("PAC Drive")) {
        place(QStringLiteral("USBDriver"), 4, 5);
    }
}

// Bit n of the mask shows row n, and the rows shown move together without gaps. Mask 13 is binary
// 1101 and shows rows 0, 2 and 3 at y = 19, 42 and 65; row 1 is hidden and takes no space.
// Positions are worked out afresh on each call, so the result does not depend on the mask used
// before.
void ConfigForm::showSwitchRows(int mask)
{
    int y = 19;
    for (int row = 0; row < kSwitchRows; ++row) {
        QWidget* edit = switchEdits[std::size_t(row)];
        QWidget* label = switchLabels[std::size_t(row)];
        // The shift binds tighter than the bitwise and, so this reads (mask >> row) & 1.
        const bool shown = (mask >> row & 1) != 0;
        if (shown) {
            // Only y is set; x and the size stay as they are. The label sits 4 pixels lower than
            // its edit.
            if (edit)
                dfm::setControlRect(edit, QRect(QPoint(edit->x(), y), edit->size()));
            if (label)
                dfm::setControlRect(label, QRect(QPoint(label->x(), y + 4), label->size()));
            // Counts for a shown row even if its edit or label is missing, so the rows below keep
            // their places.
            y += 23;
        }
        for (QWidget* w : {edit, label})
            if (w)
                w->setVisible(shown);
    }
    // The group box ends 7 pixels below the place for the next row: with mask 13 y has reached 88
    // and the height is 95, and with mask 0 it is 19 + 7 = 26.
    if (QWidget* group = widget(QStringLiteral("Switches")))
        dfm::setControlRect(group, QRect(group->pos(), QSize(group->width(), y + 7)));
}
