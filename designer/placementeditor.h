#pragma once
// The callbacks through which the main window lends the layout designer panel its layout, cabinet,
// glass lighting and running machine. The window fills the record once and moves it into the
// panel; any member may be empty, and the panel then leaves the feature it serves alone.
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace placement {

struct Editor {
    // One layout component as the panel sees it.
    struct Info {
        bool valid = false;
        int type = 0; // 3 reel, 4 lamp
        QRect rect;
        int firstLamp = -1;
        bool led = false;
        int colour = 0; // 0xRRGGBB
    };
    // One light source of the system's own layout; the not-valid values are also the defaults of
    // a light made by a drop.
    struct Source {
        bool valid = false;
        int output = -1;
        double x = 0, y = 0;
        double brightness = 1.0;
        double spread = 22.0;
        double fill = 0.15;
        int colour = 0xFFF4E0;
        int domain = 0; // 0 = the opening under the bulb
        int filter = 0; // 0 none, 1 red legend, 2 green legend
    };
    // A reel component's lamps: cell = light * 5 + row, any negative = empty.
    struct Reel {
        bool valid = false;
        int reelNumber = -1;
        std::array<int, 15> lamps{};
        std::array<int, 3> colours{};
        int unlit = 70;
        std::array<bool, 3> boardColour{};
    };

    std::function<std::set<int>(int kind)> placedNumbers;
    std::function<std::vector<int>(int number, bool led)> recordsUsing;
    std::function<Info(int record)> recordInfo;
    std::function<void(int record)> selectRecord;
    std::function<void(int record, QRect rect)> setRecordRect;
    std::function<void(int record, int lamp)> setRecordLamp;
    std::function<void(int record, unsigned rgb)> setRecordColour;
    std::function<void(const std::vector<int>& records)> removeRecords;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> saveLayout;
    std::function<void()> saveLayoutAs;
    std::function<void()> closeDesigner;
    std::function<void()> loadArtwork;
    std::function<void(double opacity)> setBlackout;
    std::function<bool()> isNativeLayout;
    std::function<std::vector<int>(int output)> sourcesWithOutput;
    std::function<Source(int index)> source;
    std::function<void(int index, const Source&)> setSource;
    std::function<void(int index)> selectSource;
    std::function<void(int index)> removeSource;
    std::function<double()> offGlass;
    std::function<void(double level, bool commit)> setOffGlass;
    std::function<double(int which)> allLamps;
    std::function<void(int which, double factor, bool commit)> setAllLamps;
    std::function<Reel(int record)> reel;
    std::function<void(int record, int cell, int lamp)> setReelLamp;
    std::function<void(int record, int light, unsigned rgb)> setReelLightColour;
    std::function<void(int record, int light, bool on)> setReelBoardColour;
    std::function<void(int record, int value, bool commit)> setReelUnlit;
    std::function<void()> makeNativeLayout;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    std::function<QString()> displayText;
    std::function<bool()> displayIsDots;
    std::function<std::map<int, QString>()> buttonCaptions;
    std::function<std::vector<std::pair<int, QString>>()> stepButtons;
    std::function<bool(int switchNumber)> pressButton;
    std::function<QString()> gameName;
    std::function<QString()> techPanelName;
    std::function<QString()> addTechPanel;
};

} // namespace placement
