#pragma once
// What the main window's layout commands (saving, own packages, the designer's import and undo,
// component groups, notes) share: the designer neighbours they reach through slots, one step of
// the designer's undo history, and the boxes and dialogs they ask through the window's hooks.
#include "designer/glassartwork.h"
#include "layout/nativelayout.h"
#include "layout/rectags.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class Cabinet;
class MainWindow;

// The layout designer's neighbours: the panel (a later build), the artwork reader and the cabinet
// maker. The main window fills the reader's and the maker's slots where they are still empty;
// an empty slot does nothing.
struct DesignerSlots {
    std::function<GlassArtwork(const QString& path)> loadGlassArtwork;
    std::function<QString(const QString& glassPicture)> findLastBlackPicture;
    // The panel: whether it exists and is visible, its lamp names and its names file.
    std::function<bool()> panelExists, panelVisible, panelHasNamesFile;
    std::function<std::map<int, QString>()> panelLampNames;
    std::function<void(const std::map<int, QString>&)> addLampNames;
    std::function<void(const QString& gamePath, const QString& namesFile)> setGame;
    std::function<void(bool)> setLightsEditable;
    std::function<void(const QString&)> setArtworkStatus;
    std::function<void()> refresh;
    std::function<void(const QString& kind, QPoint point)> placeDrop;
    // The cabinet maker: a test description read into a canvas and saved as a profile.
    std::function<bool(const QString& description, QString& profileId, QString& error)> makeCabinetProfile;
    // The Cabinet's artwork overlay picture.
    std::function<void(const QImage&)> setArtworkOverlay;
    // The glass lighting level after an undo restored the off level.
    std::function<void(double)> setGlassLevel;
};

// One step of the designer's undo history: the whole records and lights, not the edit.
struct PlacementState {
    std::vector<tamb::LayoutRecord> records;
    std::vector<NativeLampLight> lamps;
    double offLevel = 0.6;
    double lampBrightness = 1.0;
    double lampSpread = 1.0;
};

// Boxes and dialogs through the window's replaceable hooks (Qt's own when unset). icon is a
// QMessageBox::Icon, buttons and the answer QMessageBox::StandardButton values.
int layoutBox(MainWindow& w, int icon, const QString& title, const QString& text, int buttons,
              int defaultButton = 0);
QString layoutFileDialog(MainWindow& w, const QString& caption, const QString& start, const QString& filter,
                         bool save);

// Writes a file through write(tmp) into a temporary beside path, then keeps the previous file
// as backup (when given and path exists) and renames the new one in, so path always holds the
// old or the new file whole. False with a reason; the previous file is then untouched.
bool replaceWithBackup(const std::string& path, const std::string& backup,
                       const std::function<bool(const std::string& tmp)>& write, std::string* error);
// Copies a file whole to target through a temporary, replacing target; false when either fails.
bool copyFileAtomic(const std::string& from, const std::string& to);

// After a designer command loaded a new own layout into the main Cabinet: the undo history
// starts afresh and the panel (when there is one) hears that the layout has light sources.
void ownLayoutLoaded(MainWindow& w);
// Makes the manifest the game's layout: the game file's ".bak" copy first, then its "Layout"
// line. False when the copy failed, the game file then unchanged.
bool makeGameLayout(MainWindow& w, const QString& manifest);
// Refreshes a Cabinet after its records changed: ids, layout, the changed hook, renderers,
// index, repaint and the edited hook.
void rebuildAfterRecordChange(Cabinet& c);

// The first free own-layout folder beside a game: base + "_zendry", then "_zendry_2", ...
QString ownLayoutFolderFor(const QString& gamePath);
// The plain text shown for a layout's notes bytes (RTF or plain).
QString rtfToPlainText(const QByteArray& bytes);
// The version title of the notes window from the builder-version tags.
QString notesVersionText(int tag167, int tag136, const std::string& tag168);
// The picture of a group file; null when the file is no group or its picture claims more bytes
// than the file holds.
QImage groupPicture(const QString& path);
// The artwork source for a file the user picked: a package's "prepared-assets.json" gives its
// folder, a glass picture "glass|lastblack" with the last black findLastBlack finds beside it,
// and empty when it finds none (the user is then asked for it).
QString artworkSourceFor(const QString& picked, const std::function<QString(const QString&)>& findLastBlack);
// artworkDisplayName: the glass picture's file name, or the package folder's name.
QString artworkDisplayName(const QString& path);
