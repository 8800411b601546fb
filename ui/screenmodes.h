#pragma once
// The geometry of the screen modes (0 window, 1 full screen, 2 borderless, 3 borderless full
// screen, 4 enlarged, 5 stretched, 6 library view; 7 asks for the previous mode), as plain
// functions over rectangles so that every screen size can be checked without one.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

class Cabinet;
class QImage;
class QScreen;
class QWidget;

// The screens a mode may use: the window's screen geometry and available area, the virtual
// desktop and the primary screen's available area.
struct ScreenAreas {
    QRect geometry;
    QRect available;
    QRect virtualGeometry;
    QRect primaryAvailable;
};

// The area a mode covers: the available area below mode 3, the whole screen from 3; with the
// whole desktop, the virtual desktop, cut below mode 3 to the primary screen's available height
// (or, when that fits, its available width).
QRect screenTargetRectOf(const ScreenAreas& areas, bool wholeDesktop, int mode);
// Mode 4's view rectangle in a target of size target on a screen of size screen: the front
// scaled with aspect kept and centred. portraitFront says the front was higher than wide.
QRect enlargedViewRect(QSize target, QSize screen, double aspect, bool portraitFront);
// Mode 1 without the shell: the window's new top-left and client size. area is the mode's
// target, screen the screen's geometry, frame the window's frame geometry, client the window's
// size and chrome the height of menu bar, toolbar and status bar together.
struct FittedWindow {
    QPoint topLeft;
    QSize size;
};
FittedWindow fitFullScreenWindow(const QRect& area, const QRect& screen, const QRect& frame, QSize client,
                                 int chrome, double aspect);

QScreen* windowScreen(const QWidget* widget);
QScreen* screenAtPoint(const QWidget* widget, QPoint point);
// The areas of the widget's screen as ScreenAreas.
ScreenAreas screenAreasOf(QWidget* widget);
QRect screenTargetRect(QWidget* widget, int mode);
// The window's outer rectangle as the window system reports it, else its frame geometry.
QRect nativeFrameRect(QWidget* widget);
// A layout rectangle in the Cabinet's widget pixels, truncated.
QRect layoutRectToWidget(const Cabinet* cabinet, const QRect& r);

// The shell's hint after entering a borderless mode: Escape is free when neither key map of the
// main Cabinet holds it; a follower whose Escape is taken gets no hint.
struct ScreenModeHint {
    bool shown = false;
    QString keyText;
    QString message;
};
ScreenModeHint screenModeHintOf(bool escapeFree, bool following);

// A game line's numbers: split at blanks, each part a decimal int (0 when not a number).
std::vector<int> gameSettingIntsOf(const std::string& value);
// A random picture (*.bmp, *.jpg, *.png) of a folder, null when it has none; by name, a folder
// of the program folder.
QImage randomFolderImage(const QString& folder);
QImage randomFolderImage(const char* name);

// A game's DisplayPosition numbers as a window rectangle on a screen: empty unless there are
// five numbers, the fifth is this installation's seed, the stored place is not ignored and the
// size is positive; a rectangle off the screen moves to its top-left corner.
QRect displayPositionRect(const std::vector<int>& d, int seed, bool ignoreStored, const QRect& screen);
// The natural size scaled down to fit the available size, never up; sides rounded.
QSize scaledNaturalSize(QSize natural, QSize available);
// The command line's mode, else the game's LoadMode, else the setting (each when 0 or more).
int chosenScreenMode(int launchMode, int loadMode, int settingMode);

// The hot corner's side: 20 pixels in borderless normal mode, 60 otherwise.
int hotCornerSize(int screenMode);
// The crop drag from anchor to point, inside bounds.
QRect cropDragRect(QPoint anchor, QPoint point, const QRect& bounds);
// The magnifier's side: a tenth of the frame's shorter screen axis plus 300.
int magnifierSizeFor(QSize screen, QSize frame);
