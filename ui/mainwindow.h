#pragma once
// The desktop program's one top-level window: the main Cabinet with the meter toolbar above it and
// the status bar below, the SEC window, the machine's hooks and, outside deterministic runs, the
// worker thread that runs the default machine. Owns its forms, its worker and its Cabinet (as Qt
// child); the neighbours it cannot build yet are reached through `neighbours`.
#include "base/debugreport.h"
#include "base/errorlog.h"
#include "editors/discreel/discreeleditor.h"
#include "editors/graphic/grapheditor.h"
#include "editors/lamp/lampcreator.h"
#include "editors/lamp/lampexport.h"
#include "editors/lamp/lampwizard.h"
#include "editors/led/discoform.h"
#include "editors/mask/gradient.h"
#include "editors/mask/lampmask.h"
#include "editors/reel/reeleditor.h"
#include "machine/host/machinecalls.h"
#include "ui/gamepictures.h"
#include "ui/layoutwork.h"
#include "ui/neighbours.h"
#include "ui/screenmodes.h"
#include "ui/tools/unpackrom.h"
#include "ui/windowlink.h"

#include <QAbstractNativeEventFilter>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWindow>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ZidProperties;
namespace placement {
class Panel;
struct Editor;
} // namespace placement
namespace reellamps {
struct Lamps;
} // namespace reellamps
class AutoPlayForm;
class EffectsForm;
class RomLoader;
class Cabinet;
class ConfigForm;
class DataWindow;
class FontCheckForm;
class PreviewForm;
class SpriteViewer;
class MainCabinet;
class MachineLink;
struct InstanceOptions;
struct StartActionSwitches;
class MachineWorker;
class PacIo;
class QAbstractButton;
class QAction;
class QColor;
class QImage;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class QTimer;
class QTreeWidget;
namespace layoutrec {
struct Host;
}
namespace tamb {
class Layout;
struct RecTags;
} // namespace tamb
namespace dfm {
class Form;
struct Event;
} // namespace dfm

// The SEC meter unit's counters in a small tool window (form text TSECFORM). Owned by its window.
class SecForm {
public:
    explicit SecForm(QWidget* parent, MachineCalls* machine);
    ~SecForm();
    SecForm(const SecForm&) = delete;
    SecForm& operator=(const SecForm&) = delete;

    bool built() const;
    // Counter index 0-30 shown; a negative index removes every row; above 30 nothing happens.
    void showCounter(int index);
    void updateTitle();
    QWidget* window() const;
    // The rows shown: index -> (name field, value field).
    struct Row {
        QLabel* name = nullptr;
        QLabel* value = nullptr;
    };
    const std::map<int, Row>& rows() const { return rows_; }

private:
    void layoutRows();

    std::unique_ptr<dfm::Form> form_;
    MachineCalls* machine_;
    std::map<int, Row> rows_;
};

class OkiEditor;
class EmEditorWindow;
class MainWindow : public QMainWindow, public MachineCalls {
public:
    // Feeds raw pointer input to the trackball capture; never swallows a message.
    class TrackFilter : public QAbstractNativeEventFilter {
    public:
        bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    };

    struct KeyButton {
        int type = -1;
        QAbstractButton* button = nullptr;
    };

    // The neighbours' slots are taken at construction (the window asks some of them there).
    MainWindow(const char* gamePath, const char* assetsFolder, WindowNeighbours neighboursIn = {});
    ~MainWindow() override;

    // ---- members, in the order their destruction must reverse
    Cabinet* cabinet = nullptr;
    MainCabinet* mainCabinet = nullptr;
    DesktopShell* shell = nullptr;
    QMenuBar* shellMenuBar = nullptr;
    QRect normalGeometry;
    bool wasMaximized = false;
    std::unique_ptr<dfm::Form> mainForm;
    bool layoutEdited = false;
    TrackFilter trackFilter;
    bool cropSelecting = false;
    bool muted = false;
    std::map<int, int> reelArcState;
    bool geometryChanged = false;
    bool restoringGeometry = false;
    QToolBar* meterToolBar = nullptr;
    std::unique_ptr<SecForm> secForm;
    // Tool windows built once with the window; the video viewers and the picture preview are
    // made on demand.
    std::unique_ptr<AutoPlayForm> autoPlayForm;
    std::unique_ptr<SpriteViewer> spriteViewer;
    std::unique_ptr<DataWindow> dataWindow;
    // The OKI sound-ROM editor: made on first use, kept while the window lives.
    std::unique_ptr<OkiEditor> okiEditor;
    OkiEditor& ensureOkiEditor();
    // The circuit editor: made on first use, deleted when it asks to be released.
    std::unique_ptr<EmEditorWindow> emEditor;
    void emEditorClick();
    // Lets the editor go of the running game's circuit; every path that ends or replaces the
    // game calls it first.
    void detachEmEditor();
    QPointer<PreviewForm> previewForm;
    // The ROM loader is built with the window and kept; the sample player on first use.
    std::unique_ptr<RomLoader> romLoader;
    std::unique_ptr<EffectsForm> effectsForm;
    // The unpack command's boxes and chooser; tests put their own in.
    unpackrom::Dialogs unpackDialogs;
    void buildRomLoader();
    void bindRomTools(dfm::Form& f);
    // The loader's Stop: the game closes and an empty layout is left.
    void stopRomLoaderGame();
    // The unpack command's view of the loaded game.
    unpackrom::Host unpackHost();
    void unpackRomClick();
    EffectsForm& effects();
    void buildToolWindows();
    void bindToolWindows(dfm::Form& f);
    // Shows a tool window, centred on this one the first time.
    void showToolWindow(QWidget* w);
    // Shows a picture in the preview, making the preview on first use.
    void showPreviewPicture(const QImage& picture);
    void pictureViewer();
    bool autoplayOn = false;
    bool profitLossShown = false;
    int screenMode = 0;
    bool meterPanelShown = true;
    std::vector<KeyButton> toolbarButtons;
    int ccTalkPairingShown = 0;
    std::string toolbarGameName;
    WindowNeighbours neighbours;
    std::unique_ptr<MachineWorker> worker;
    // Launch placement: the command line's or the game's Position line (linked play).
    QPoint linkedPosition;
    QSize linkedSize;
    bool positionGiven = false;
    bool sizeGiven = false;
    bool keepLinkedPosition = false;
    // The command line's screen mode, -1 when none was given.
    int launchScreenMode = -1;
    // The top box that started this instance and whether it follows it: a game load resets the
    // window link, and the machine link's start after each load gives these back.
    long long launchLeaderPid = 0;
    bool launchFollowing = false;

    // ---- construction helpers
    QMenuBar* activeMenuBar();
    bool launchRomLoaderGame(const QString& system, const QList<QString>& roms, const QList<QString>& sounds,
                             const QList<QString>& videoRoms, const QList<QString>& slaveRoms);
    // The ROM loader's game file; empty until the first launch wrote one.
    QString romLoaderGamePath;
    // The ROM loader's game runs without saving; the next game loaded saves as before it.
    bool romLoaderNoSave = false, romLoaderNoSaveBefore = false;
    void exitGame();

    // ---- machine attachment
    void attachMachine(MachineContext* machine, TicketMutex* lock);
    void registerMachineHooks();
    void pacStart();
    // The cabinet hardware for the game on show: template, the layout's assignment tags, the
    // bindings. After pacStart and after every game load.
    void configurePacIo();
    // The lamps of the layout button whose shortcut is the key (the lookup of the button-lamp
    // assignment); false when no button has it.
    bool pacButtonLamps(uint16_t key, int& lamp1, int& lamp2) const;
    // The cabinet hardware object; null before pacStart.
    PacIo* cabinetHardware() const { return pac.get(); }
    // The template of the cabinet's output assignments from the program's folder, read again.
    void reloadPacTemplate();
    std::unique_ptr<PacIo> pac;

    // ---- extras and about
    // The "&Extras" menu after the window's own menus.
    void buildZendryMenu();
    // Fills the cabinet slots of the Extras menu that the caller left empty with this window's
    // own Cabinet.
    void wireCabinetExtras();
    void wireDesignerSlots();
    void showAbout();
    void reportProblem();
    void openIoMonitor();
    // The I/O monitor of this build, as neighbours.openIoMonitor opens it: made once, then shown.
    void showIoMonitor();
    QPointer<QDialog> ioMonitor;
    void openPlacement();
    void saveLayoutAsDat();
    // The Extras menu's cabinet commands (also reached by tests).
    void fillCabinetMenu(QMenu* menu);
    void chooseCabinetColour();
    void cabinetColourAsPhotographed();
    void portSettings();
    // Runs the port settings dialog on the window's machine; true when it asks for the reset.
    bool openConfigDialog();
    // The game configuration window: made on first use and kept; filled again at each opening
    // while it is hidden. Without its form text the port settings dialog stands in for it.
    void openConfigForm();
    std::unique_ptr<ConfigForm> configForm;

    // ---- start-up, preferences and recent games
    void openPreferences();
    // The command line's placement: a position or size given exactly once each, the screen mode,
    // and staying on top for a slave instance. A position without a size keeps the window's size,
    // cut so that it ends on the screen it starts on.
    void applyLaunchOptions(const InstanceOptions& options);
    // After every game load and once at start: the game's Position line, then the machine link.
    void startMachineLink(MachineLink& link, const QString& layoutArgument);
    // The library at start: back to a window when in a full-screen mode, focus in its search.
    void startInLibrary();
    void closeInProcessSet(bool save);
    // The developer self-tests of TAMB_FORMSTEST and TAMB_UITEST; a line says when one is missing.
    void formsTest(const QString& argument);
    void scheduleUiTestScript(const QString& script);
    void updateManagerGame();

    // ---- title and status bar
    void updateWindowTitle();
    void buildStatusBar();
    void showMachineStatus(int code);

    // ---- toolbar and keys
    void buildToolbar();
    void refreshToolbar();
    bool cabinetKey(int letter, bool pressed);
    void releaseLatchedKeys();
    // The ccTalk pairing state as the refresh reads it; tests put their own in.
    std::function<int()> pairingState;

    // ---- meters
    void refreshMeters();
    void fitMeterPanel();
    void cycleReelArc();
    void stepMagnifier(int step);
    // The magnifier scale the cabinet was last given.
    int magnifierScale = 10;

    // Opens a neighbour's tool through its slot; an empty slot says the tool is not available.
    bool openTool(const QString& tool, const std::function<void(MainWindow&)>& slot);
    // Shows a status-bar text, for ms milliseconds (0 = until replaced).
    void showStatus(const QString& text, int ms);
    // The status-bar hint for a command that edits component records on a layout without them.
    void tellNeedsZ20Layout();
    // The designer's background commands: a picture file or a colour for the layout's
    // background, chosen in Qt's own dialogs (mainwindow_design.cpp).
    void chooseBackgroundImage();
    void chooseBackgroundColour();
    // The technician device dialog (1 ball unit, 2 ticket dispenser, 3 graphic LCD) of the
    // layout on show, and the ticket picture put beside a system layout (ui/techdevices.h).
    void editTechDevice(int device);
    bool placeTicketPicture(const QString& source, QString* fileName, QString* error, bool* copied = nullptr);
    // The device's context menu in design mode ("Properties..." and "Delete"), and the delete.
    void installTechDeviceMenu();
    void deleteTechDevice(int device);
    // The design commands that add a device (1 ball unit, 2 ticket dispenser, 3 graphic LCD) at
    // the last right-click point; they live only in the program's own layout, which is offered
    // first. Their three items go at the end of the form's "NewMenu".
    void addTechDevice(int device);
    void bindTechDeviceAdds();
    // ---- the layout edit menus (mainwindow_editmenus.cpp): the design popups' handlers, their
    // item states as they open, the new components and matrices, and the refresh after an edit.
    struct NewComponentRow {
        const char* handler;
        int type, width, height;
        int numberKind; // 2 first free reel, 3 the number 3, 5 first free alpha, else 0
        bool edited, follow;
    };
    static const std::vector<NewComponentRow>& newComponentRows();
    void bindEditMenus();
    // Runs a design command; a classic layout (records none, layout loaded) takes only the
    // components its typed lists can hold, through the design-mode add.
    void runEditCommand(const dfm::Event& e, std::function<void()> command);
    // The main Cabinet refreshed after an edit, its selection kept exactly as it was.
    void refreshAfterLayoutEdit();
    // The selection, else the highlighted record, else nothing.
    std::vector<int> commandTargets() const;
    void propertiesMenuPopup();
    void groupMenuPopup();
    void newMenuPopup();
    // The text of an Apply item for the property set held; empty when the mask has no name.
    QString applyCaption(bool groupMenu) const;
    // The property set a copy command holds for the Apply items: the parts mask, and whether it
    // came from a picture slot (the mask then carries 0x400 and the slot).
    struct CopiedProperties {
        bool held = false;
        int parts = 0;
        bool fromBitmap = false;
        // The whole record copied and the index it was copied from.
        tamb::LayoutRecord record;
        int source = -1;
    } copiedProperties;
    // Positions before the last arrangement, for its undo: the component's id and top-left. Ids
    // follow their components when records move; an entry whose component has gone is skipped.
    std::vector<std::pair<std::uint32_t, QPoint>> alignUndo;
    // The numbers of one kind (0 lamps, 1 LED lamps, 2 reels, 3 buttons, 4 digits, 5 alphas)
    // that the current cabinet's records use.
    std::set<int> numbersInUse(int kind) const;
    // The design point of the last right press, the origin while there is none.
    QPoint designPoint() const;
    void newComponent(const NewComponentRow& row);
    int newLamp(int lampNumber, QPoint point, bool led, bool rebuild);
    int newButton(int buttonNumber, QPoint point, const QString& caption, bool rebuild);
    int newLed(int number, QPoint point, bool led, bool rebuild);
    // The single components of the NewMenu by handler name; false for another name.
    bool newSingleComponent(const QString& handler);
    void newSevenSegBlock();
    void newFrame();
    void addLampMatrix(int perRow, int rows, int firstLamp, bool sequential, bool includeUsed);
    void addButtonMatrix(int perRow, int rows, int firstButton, int rowStride, const QString& prefix,
                         int captionStyle);
    // The fixed lamp and LED matrices: 0 the M1A lamps, 1 every unused lamp, 2 the 512 LEDs.
    void addFixedMatrix(int which);
    void addAwdsLadder();
    // The added record, highlighted, shown by the properties window when that is on show.
    void followNewComponent(int record);
    bool classicLayoutShown() const;
    // An item of a design popup by its handler, or a submenu by its caption; null when absent.
    QAction* popupItem(const char* menu, const char* handler, const char* caption = nullptr) const;
    // ---- component edits (mainwindow_componentedits.cpp): delete, undo, copy and paste,
    // drawing order, visibility, saved positions, swap, off-screen deletes and layout sizes.
    void bindComponentEdits(dfm::Form& f);
    // The Cabinet a design command acts on: a screen window's while its command runs.
    Cabinet* editCabinet() const;
    // The refresh after an edit (refreshAfterLayoutEdit) on that Cabinet, selection kept.
    void refreshEditedCabinet(Cabinet* c);
    // A record's rectangle in the component index; false when the index has no entry for it
    // (a component of another screen, a screen header).
    static bool indexedRect(const Cabinet& c, int record, QRect& out);
    // The highlighted component (when it is not selected) or the selection to the front or back.
    void moveHighlighted(bool toFront);
    void moveSelection(bool toFront);
    void toggleVisibility();
    void setSelectionVisible(bool visible);
    void setAllVisible();
    void groupAll();
    void savePositions();
    void restorePositions();
    void swapPositions();
    void deleteOffScreenComponents();
    // The window-size items by Tag: 0 to 11 a window size, 12 the Adjust Size window, 13 the
    // background picture's size.
    void windowSize(int tag);
    // The whole window's size of a window-size Tag (0 to 11); an empty size for another Tag.
    QSize windowSizeTarget(int tag) const;
    void resizeLayoutToBackground();
    // Top-left points saved by "Save" of the Position items, by component id.
    std::map<std::uint32_t, QPoint> savedPositions;
    // What the window's frame adds to its size; the frame's own margins when unset (tests set it).
    std::function<QSize()> frameMarginsHook;
    // ---- arrangement and the size and renumber forms (mainwindow_arrange.cpp)
    void saveAlignUndo();
    void undoAlign();
    // Modes as the alignment window's radio items: 0 none, 1 left or top, 2 centres, 3 right or
    // bottom, 4 space equally, 5 space by pixels, 6 centre in the window.
    void alignSelection(int horizontal, int spaceX, int vertical, int spaceY);
    void flipSelection(bool leftRight);
    void rotateSelection(bool clockwise);
    // Modes 1 smallest, 2 largest, 3 the given size, 0 unchanged.
    void sizeSelection(int widthMode, int width, int heightMode, int height);
    void alignmentForm();
    // The modal "Size" dialog, built on first use and kept.
    void sizeForm();
    std::unique_ptr<dfm::Form> sizeDialog;
    int sizeFormValue(const QString& control) const;
    void openAdjustSizeForm();
    void setLayoutSize(int width, int height);
    void renumberForm(QWidget* owner, int slot);
    // Adds offset to lamp slot `slot` of the target Lamps; the number of records changed.
    int renumberLamps(int slot, int offset);
    // The window each form last opened (tests drive them).
    QPointer<QWidget> alignmentWindow, adjustSizeWindow, renumberWindow;
    // ---- layout tools (mainwindow_layouttools.cpp): the grid window, the screen title,
    // unpacking blended lamps and the font check
    void bindLayoutTools(dfm::Form& f);
    // The "Snap To Grid" window over the main Cabinet's grid, a new one each time.
    void snapForm();
    // The title of the extra screen the current Cabinet shows, asked in a modal dialog.
    void editScreenTitle();
    // The header of that screen retitled in the main layout and every open screen window's.
    void setScreenTitle(int screen, const QString& title);
    // Each blended lamp among the records replaced by one blended lamp per lamp number, cut to
    // what its mask lights; the new lamps go after all the records. Selection mode clears the
    // selection afterwards.
    void unpackBlendedLamps(const std::vector<int>& indices, bool selectionMode);
    // ---- conversions, copied properties, drops and the Misc Tools (mainwindow_conversions.cpp)
    // A converter is told the index of the record it converts.
    using RecordConverter = std::function<bool(int record, const tamb::RecTags& in, tamb::RecTags& out)>;
    // Binds a handler that runs the command with the sender's Tag; refused with the not-ported
    // text on a layout without component records.
    void bindTagCommand(dfm::Form& f, const QString& handler, std::function<void(int)> command);
    void bindEditOps(dfm::Form& f);
    void bindEditOps2(dfm::Form& f);
    void bindMiscTools(dfm::Form& f);
    // The listed records (empty: the command targets) replaced by what the converter makes of
    // them, appended in order at the end; the selection follows the same components.
    void convertComponents(const RecordConverter& converter, std::vector<int> indices = {});
    void convertButtonsLamps();
    // Indices, ascending, of the records of the type on the current screen.
    std::vector<int> recordsOfType(int type) const;
    // The first edit target's record kept with the parts for a later Apply.
    void copyProperties(int parts);
    // The kept parts applied to the command targets but the untouched source.
    void applyCopiedProperties();
    bool canDropOnto(int source, int target) const;
    void dropOnto(int source, int target, QPoint point);
    // The Misc Tools; each returns whether it changed the layout (amalgamating, how many lamps
    // it merged).
    bool convertButtonsToLampsTool();
    int amalgamateLamps();
    bool clearLampNumbersTool();
    bool rebaseLampsTool();
    bool deleteShortcutsTool();
    bool copyImagesToBackground(int which);
    bool convertAlphaTool();
    bool reverseReelsTool(bool allKinds);
    bool moveMux2LampsTool();
    // ---- attribute edits on a selection and the blended lamp (mainwindow_selectionedits.cpp)
    // The rule run over each command target that decodes, changed records encoded back, then the
    // Cabinet refreshed keeping its selection (also without targets); true when a record changed.
    bool editEachTarget(const std::function<bool(tamb::RecTags&)>& rule);
    // LampBlend switched on every lamp of every screen, then the refresh after an edit.
    void setLampBlend(bool on);
    // Exactly two command targets, both decoding; false (outputs not to be used) otherwise.
    bool twoTargets(tamb::RecTags& a, tamb::RecTags& b) const;
    // The two records stored back at the targets' indices, then the refresh after an edit.
    void storeTwoTargets(const tamb::RecTags& a, const tamb::RecTags& b);
    void swapLampNumbers();
    void swapButtonNumbers();
    void swapTexts();
    // The default lamp mask into mask slot `mask` of every target lamp that does not blend;
    // nothing at all when the program folder's mask picture does not load.
    void setDefaultMasks(int mask);
    // Transparent pixels of one lamp picture copied into another (the Tag names the pair).
    void maskFrom(int which);
    // Graphic lamps moved one pixel right and cut one column narrower, pictures with them.
    void fixOverlap();
    // One new graphic blend lamp over the targeted graphic lamps (limit 1: the first twelve
    // drawn and numbered).
    void createBlendedLamp(int limit);
    // Where DefaultMasks and DefaultLayouts are looked up; empty for the program's own folder.
    QString programFolder;
    QString programFolderPath() const;
    // A canvas the designer may make; a status message and false for one too large.
    bool designerCanvasFits(int width, int height);
    // The attribute edits, the swaps and the blended lamp bound by handler name.
    void bindAttributeEdits(dfm::Form& f);
    // ---- overlays, blocks, borders and picture housekeeping (mainwindow_overlays.cpp)
    void createOverlay();
    void deleteOverlay();
    void deleteAllOverlays();
    void createBlock();
    void unBlock();
    void createBorder(int kind);
    void deleteAllBorders();
    void deleteUnusedBitmaps();
    void optimiseLampSizes();
    void setReelBounce();
    void toggleBackgroundVisible();
    void unpublishLayout();
    void openStarterLayout();
    // The font files of the game's folder, its Fonts folder and the user data's Fonts folder.
    QStringList fontFiles();
    void buildFontCheck();
    std::unique_ptr<FontCheckForm> fontCheck;
    QPointer<QWidget> snapWindow, screenTitleDialog;
    // ---- menus, design mode and the game life cycle (mainwindow_menus.cpp)
    // The status-bar notice of a menu handler that has no command in this version.
    void showNotPorted(const dfm::Event& e);
    void setEditMode(bool on);
    // A form item as an action (a menu as its menu action); null when the form has none.
    QAction* formAction(const QString& name) const;
    // Opens one of the form's design popup menus at a global point.
    void popupDesignMenu(const QString& name, const QPoint& global);
    // The popup menu last opened and the menu object, for tests.
    QString lastPopupMenu;
    // A lamp record cut from a picture in the current cabinet's layout; its index or -1.
    int addLampFromImage(const QRect& area, const QImage& image, bool transparent);
    // A design-mode test press of a button record on the current cabinet.
    void testPress(int record);
    // ---- screen modes (screenmodes.cpp): every change of frame, chrome or placement
    void setScreenMode(int mode);
    void showChrome(bool on);
    double layoutAspect() const;
    void placeCabinetAt(const QRect& r);
    int findScreenRecord(int screenNumber) const;
    void showScreenModeHint();
    void applyBackgroundTransparency(bool allowed);
    void setColourKeyTransparency(bool on, std::uint32_t key);
    // The picture around the layout in modes 3 and 4.
    void chooseSurroundPicture();
    std::vector<int> gameSettingInts(const std::string& name);
    int previousScreenMode = 0;
    QRect layoutScreenRect;
    QRect borderlessRect;
    QImage surroundPicture;
    bool surroundTiled = false;
    QImage tilePicture, backdropPicture;
    bool colourKeyOn = false;
    std::uint32_t colourKey = 0;
    bool colourKeyNoticeGiven = false;
    ScreenModeHint lastScreenModeHint;

    // ---- display placement (displaysettings.cpp), run once after each game load
    void applyDisplaySettings();
    bool displaySettingsPending = false;
    // The game's "LoadMode" line, -1 when absent.
    int loadMode = -1;
    // This window leads a linked set (the window link sets it); a leader with screen placements
    // starts borderless.
    bool leadingLinkedSet = false;

    // ---- extra screen windows (screenwindows.cpp, ui/screenwindow.h)
    class ScreenWindow;
    struct ScreenWin {
        QPointer<ScreenWindow> window;
        Cabinet* cabinet = nullptr;
        // The Cabinet's top-left in global coordinates as last seen.
        QPoint topLeft;
    };
    std::vector<ScreenWin> screens;
    // A screen window whose outer frame lies on r, for screen number number.
    ScreenWin& addScreenWindow(int number, const QRect& r);
    void wireScreen(Cabinet* s);
    // Runs action with `cabinet` set to s, restored afterwards also when action throws.
    void withCabinet(Cabinet* s, const std::function<void()>& action);
    void toggleScreensHidden();
    // Every layout load: one window per screen header of the main Cabinet's layout.
    void rebuildScreenWindows();
    void closeScreenWindows();
    void screenClosed(Cabinet* s);
    // Takes screen s out of the layout: its header and components go, higher screens move down.
    void removeScreen(Cabinet* s);
    // Copies a changed layout into the main Cabinet and every other screen.
    void mirrorLayoutToViews(Cabinet* source);
    bool mirroring = false;
    // The design command: a 1024 x 768 screen centred on the window's screen.
    void newScreen();
    // A screen window moved or resized in design mode: its Background takes the window's size and
    // a move leaves the screen's components where they were on the desktop.
    void syncScreenWindow(Cabinet* screen);

    // ---- trackball capture (trackballcapture.cpp)
    void readTrackballLayout();
    void setTrackballCapture(bool on);
    void setupTrackball();
    void clipCursorToWindow(bool on);
    // The captured mouse as trackball motion and buttons; true when consumed.
    bool trackballMouse(int kind, Qt::MouseButton button, QPoint p);
    // Escape gives the captured mouse back; the arrow keys are the trackball's directions.
    bool trackballKey(int key, Qt::KeyboardModifiers modifiers, bool pressed);

    // ---- crop and pointer (cropview.cpp)
    void setCropped(bool on);
    QRect geometryBeforeCrop;
    void bindCropMenus(dfm::Form& f);
    void installPointerHooks();
    void startCropSelection();
    void endCropSelection();
    void uncrop();
    // The Cabinet's mouse: kind 0 press, 1 release, 2 move; true when consumed.
    bool cropMouse(int kind, Qt::MouseButton button, Qt::MouseButtons held, QPoint p);
    bool hotCorner(int kind, Qt::MouseButton button, QPoint p);
    void pointerActivity();
    void wheelStep(int step);
    int magnifierSize() const;
    QPoint cropAnchor;
    QRect cropDrag;
    bool hotCornerShown = false;
    QTimer* hideCursorTimer = nullptr;
    // The status-bar time of the last notice, for tests.
    int lastStatusMs = 0;
    QString lastStatusText;

    // ---- game file commands (mainwindow_files.cpp); 1 goes on, 2 cancels
    int confirmLeaveGame(bool askExit);
    bool loadGameFile(const std::string& path, bool saveCurrent);
    void loadGameClick();
    void loadRecentGame(int index);
    void randomGame();
    void loadLayoutClick();
    // An empty path asks for the target in a dialog, with the rename question.
    void saveGame(const QString& path);
    void showGameInExplorer();
    // The commands' boxes and dialogs; tests put their own in. The box gets a QMessageBox icon,
    // its standard buttons and default button, and answers the standard button chosen.
    std::function<int(int icon, const QString& title, const QString& text, int buttons, int defaultButton)>
        messageBox;
    // An open (save false) or save dialog; an empty answer is a cancel.
    std::function<QString(const QString& caption, const QString& start, const QString& filter, bool save)>
        fileDialog;
    // Where an open dialog starts: the folder last chosen in it (kept under the setting named),
    // else the running game's folder, else the home folder; never the folder the run works in.
    QString dialogStartFolder(const char* setting);
    void rememberDialogFolder(const char* setting, const QString& chosenFile);
    // The layout save command, true when the layout was written; empty while this version has none.
    std::function<bool()> layoutSaver;
    // The move of the game file and its companions to a new name; empty: the machine's own.
    std::function<bool(const std::string& target)> renameGameFiles;
    // Opens a folder in the desktop's file manager; tests record it.
    std::function<bool(const QString& folder)> openFolder;
    // Gives a file's owner and user write permission; false when it could not. Tests put their
    // own in (a process that may change every file's permissions cannot be refused here).
    std::function<bool(const QString& file)> makeFileWritable;
    bool makeWritable(const QString& file);

    // ---- layout save and export (layoutsave.cpp)
    tamb::Layout layoutToSave();
    bool saveWithProgress(const tamb::Layout& layout, const std::string& templatePath,
                          const std::string& outPath);
    // True when the layout was written.
    bool saveLayoutDialog();
    bool saveLayoutTo(const QString& path);
    bool saveEditedLayout();
    void exportClassicLayout();
    void publishLayout();
    bool publishing = false;
    // A save runs (the progress hooks serve events meanwhile): a second one and closing wait.
    bool savingLayout = false;
    std::unique_ptr<dfm::Form> progressForm;
    // The encoding percentages the last save painted into its bar.
    std::vector<int> progressPainted;
    // ---- own layout packages (ownlayout.cpp)
    bool saveOwnLayout();
    QString writeNativeLayoutCopy(QString& error);
    QString writeDesignerLayoutPackage(const QString& folder, const QString& name,
                                       const QString& designerProject, QString& error);
    bool ensureNativeLayout(const QString& kind);
    // ---- designer import and undo (designerimport.cpp, placementundo.cpp)
    DesignerSlots designer;
    GlassArtwork glassArtwork;
    double artworkScale = 0.0;
    // The artwork's blackout picture drawn over the layout, as last handed to setArtworkOverlay.
    QImage artworkOverlay;
    bool loadArtworkPackage(const QString& path, bool fitLayout);
    QString designerPackageKey();
    std::vector<NativeLampLight> readDesignerPlacements(const QString& path, QString& error);
    QString learnedLampName(int lamp);
    void makeDesignerLayout();
    QString layoutNamesFile();
    void sendLampNamesToPanel();
    // The panel just opened: a fresh history, the lamp names, the game's remembered artwork.
    void openedPlacement();
    void designerRun(const QString& game);
    void cabinetMakerRun(const QString& description);
    // One step of the history (placementSnapshot names the window-position copy).
    PlacementState placementUndoSnapshot();
    void pushPlacementUndo();
    void placementEdited();
    void stepPlacementHistory(std::vector<PlacementState>& from, std::vector<PlacementState>& to);
    void resetPlacementUndo();
    std::vector<PlacementState> undoStates, redoStates;
    PlacementState lastState;
    bool restoringState = false;
    // ---- the layout designer panel (placementpanel.cpp): made on first opening and kept
    placement::Panel* placementPanel = nullptr;
    bool placementHooksChained = false;
    placement::Editor makePlacementEditor();
    void showPlacementPanel();
    void refreshPlacementPanel();
    void wirePlacementPanel();
    void placeDrop(const QString& text, QPoint point);
    void placeDigit(int digit, QPoint point);
    // Edits the lamp set of the main Cabinet's reel record: change says whether it changed
    // anything; only then is the set written back and the Cabinet rebuilt (one undo step), and
    // true returned. A record that is no decodable reel is left alone.
    bool editReelLamps(int index, const std::function<bool(reellamps::Lamps&)>& change);
    // The round light of a colour that a reel record keeps behind each lamp (a BMP file).
    static std::vector<std::uint8_t> pictureOfColour(std::uint32_t colour);
    // ---- component groups (componentgroups.cpp)
    class DragSource;
    void groupBrowserOpen();
    void saveGroupClick();
    void openGroupClick();
    void loadGroupFile(const QString& path);
    bool writeGroupFile(const QString& path);
    QString groupDir();
    void fillGroupBrowser(const QString& folder);
    QString selectedGroupFile();
    void copyGroupToClipboard();
    void dropGroup(const QString& path, QPoint layoutPoint);
    std::unique_ptr<dfm::Form> groupBrowserForm;
    QString groupBrowserFolder;
    // ---- layout notes (layoutnotes.cpp)
    void notesOpen();
    void showNotesWindow();
    void refreshNotesForm();
    void showNotesOnLoad();
    std::unique_ptr<dfm::Form> notesForm;
    int notesUpdating = 0;
    int notesView = 1;
    // ---- the components list (componentslist.cpp): every record of the main Cabinet's layout in
    // one sortable table, which follows the pointer on the Cabinet. The form is built on the
    // first open in design mode and kept; rows carry their record index as the data of column 0.
    void compOpen();
    void compRefresh(bool sortByFirstColumn);
    QStringList compRowTexts(int record) const;
    std::vector<int> compSelectedIndices() const;
    void compSort(int column);
    void compTitle();
    QTreeWidget* compListView() const;
    void compHover(int record);
    void compPopup();
    void compDelete();
    void compToggleVisible();
    void compToggleGroup();
    void compMoveToEnd(bool toFront);
    void compProperties();
    void compDeleteNotInView();
    std::unique_ptr<dfm::Form> componentsForm;
    int compSortColumn = -1;
    bool compDescending = false;
    int compHovered = -1;
    // Binds the layout commands above to the main form's handlers.
    void bindLayoutCommands();

    // ---- recent games (recentgames.cpp): absolute paths, most recent first, at most ten
    QList<QString> recentGames;
    void loadRecentGames();
    void addRecentGame(const QString& path);
    void updateHistoryMenu(bool changed);
    void saveRecentGames();

    // ---- per-game window lines (windowsettings.cpp)
    // What the save-settings hook writes, as the GUI thread last saw it: the hook runs on the
    // machine's thread and reads only this copy, under its mutex.
    struct PlacementSnapshot {
        QString title, version;
        QRect crop;          // layout coordinates, empty for none
        QRect croppedWindow; // relative to its screen; empty when none
        QRect display;       // relative to its screen
        bool displayChanged = false;
        int seed = 0;
        // The Instance lines a leader writes; only when instancesValid.
        std::vector<std::string> instances;
        bool instancesValid = false;
        // The Position line's point and size, while the window keeps its linked position.
        bool keepPosition = false;
        QRect position;
        int loadMode = -1;
        bool hadTitle = false, hadVersion = false;
    };
    void snapshotPlacement();
    PlacementSnapshot placementSnapshot() const;
    // Writes Game, Version, Position, DisplayPosition, CroppedPosition and LoadMode into the game
    // file.
    void saveWindowSettings();
    QRect croppedGeometry;

    // ---- linked play from the window (mainwindow_link.cpp)
    std::unique_ptr<WindowLink> windowLink;
    QPointer<QWidget> toastWindow;
    bool peersEmbedded = false;
    bool embeddedInHost = false;
    int savedScreenMode = 0;
    QRect hostGeometry;
    QRect savedWindowRect;
    QTimer* geometryAnnounceTimer = nullptr;
    QTimer* linkArrangeTimer = nullptr;
    // The native id of the window that owns this one while it is embedded; 0 for none.
    std::size_t ownerWindow = 0;
    // The leader's window as a foreign window of this process, the owner of an embedded follower
    // under X11.
    QPointer<QWindow> ownerHandle;
    // Installs the window link's callbacks, then makes it listen.
    void linkSetup();
    // Types a key that a peer forwarded or a test script asked for into the open volume window,
    // else into the main cabinet.
    void typeForwardedKey(int vk, int modifiers);
    void showToast(const QString& text);
    void setOwnerHandle(std::size_t owner);
    WindowLink::Geometry linkGeometry();
    QRect displayRect();
    void scheduleGeometryAnnounce();
    void scheduleLinkedScreens();
    void arrangeLinkedScreens();
    bool linkReady() const;
    // What the keys, the hosts and the volume window reach the linked windows through: the stand-in
    // in hosts.linkPort when one is set, else the window link.
    LinkPort* linkPort() const;
    QString windowStateLine() const;
    // Embeds this window in a leader's display area (a valid rectangle) or releases it (an empty one).
    void embedInHost(const QRect& rect, std::size_t hostWindow);
    int linkType();
    // The Instance lines of a leader whose every follower is known; false (out untouched) otherwise.
    bool instanceLines(std::vector<std::string>& out);
    void writeInstanceLines();
    // What linked play asks of neighbours not in this build; each optional.
    struct LinkHooks {
        std::function<QWidget*()> volumeWindow;
        // Types one key into a widget as the key hooks see the virtual-key code vk.
        std::function<void(QWidget* receiver, int vk, int modifiers)> sendKey;
        std::function<bool()> inProcessSetOpen;
        std::function<void()> arrangeInProcessSet;
        std::function<void(const QRect& area, const QRect& own)> setLinkedArea;
        std::function<QRect(const QRect&)> mapLinkedRect;
        std::function<void(std::size_t hostWindow, bool topmost)> setWindowOwner;
        std::function<bool(const QString& path)> libraryHasGame;
        std::function<void(const QString& path, int in, int out, int played)> updateMeters;
        // The Instance lines written into the game file; the machine's own when unset.
        std::function<bool(const std::vector<std::string>& lines)> setInstanceLines;
    } linkHooks;

    // ---- game pictures (gamepictures.cpp)
    bool picturesRunning = false;
    bool picturesFirstGame = false;
    bool picturesSwitching = false;
    QList<QString> pictureQueue;
    int picturesTotal = 0, picturesMade = 0, picturesLinked = 0;
    // Whether the machine saved before the run, which runs its games without saving.
    bool picturesNoSaveBefore = false;
    QString pictureWatchedGame;
    // Milliseconds on pictureClockMs when the game finished loading and when it became ready;
    // -1 when not running.
    qint64 pictureGameStart = -1;
    qint64 pictureReadyStart = -1;
    QPointer<QWidget> pictureProgress;
    QTimer* pictureTimer = nullptr;
    PictureLibrary pictureLibrary;
    std::function<qint64()> pictureClockMs;
    // A scripted run takes no picture of a normal load.
    bool picturesScripted = vorn::isScriptedRun();
    // The run's last report, as the closing box showed it.
    QString lastPictureReport;
    void makeMissingPictures(bool ask);
    void makeNextPicture();
    void armPictureWatch();
    void pictureTick();
    QImage grabGamePicture();
    void finishPictures(bool stopped);

    // ---- timed start-up actions (startactions.cpp), run once at the end of the menus' build
    void startTimedActions();
    void runStartActions(const StartActionSwitches& switches);
    // The forms whose handler parity the parity file's second stage appends (prefix, form); the
    // properties and configuration forms, which this build does not have yet.
    std::function<std::vector<std::pair<QString, dfm::Form*>>()> parityForms;
    // Single-shot timers of the start-up actions; tests take them instead.
    std::function<void(int ms, std::function<void()>)> startActionTimer;
    // Neighbours of the start-up follow-up; each optional.
    std::function<void(const QString& gamePath)> addGameToManager;
    std::function<void()> openDesignerAutomation;
    std::function<void(const QString& path)> makeTestCabinet;

    // Hook hand-overs posted and not yet run (for tests and the benchmark).
    int pendingHandOvers() const { return pendingHandOvers_.load(); }

    // ---- hot keys (mainwindow_hotkeys.cpp): the key hooks of every Cabinet the window shows
    void installKeyHooks(Cabinet* c);
    bool handleKeyPress(QKeyEvent* event);
    void handleFunctionKey(QKeyEvent* event);
    bool handleKeyRelease(QKeyEvent* event);
    void setReelHighlight(bool on);
    bool reelHighlightOn = false;
    // The window link's slots and the other neighbours of this group (ui/hosts.h).
    WindowHosts hosts;
    // ---- shortcut hints (keyhints.cpp): the hint windows shown, owned, in the order made
    void showKeyHints(bool show);
    QList<QWidget*> keyHints;
    // ---- volume window (volumewindow.cpp)
    class FnFilter;
    void volumeWindow();
    void refreshVolumeWindow();
    void volumeShellStyle(QWidget* window);
    void setVolumeFromBar(int value);
    void volumeKey(const dfm::Event& e);
    // One volume step up or down for a volume key; false for any other key.
    bool stepVolumeByKey(int vk, bool shift);
    std::unique_ptr<dfm::Form> volumeForm;
    QTimer* volumeTimer = nullptr;
    // ---- snapshot reminder and screenshots (screenshots.cpp)
    void armSnapReminder();
    void snapReminder();
    void closeSnapReminder();
    // The picture file written, empty when none was.
    QString takeScreenshot();
    QTimer* snapReminderTimer = nullptr;
    std::unique_ptr<dfm::Form> snapshotForm;
    // ---- the layout record host of the image and lamp tools (recordhost.cpp): the main Cabinet's
    // records lent to a tool, edited in place.
    layoutrec::Host layoutRecHost();
    // One record of the main Cabinet's layout decoded; false for an index outside the records or
    // a record that does not decode (out is then not to be used).
    bool decodeRecordAt(int index, tamb::RecTags& out) const;
    // The graphic editor on a picture edited in place: hosts.openGraphicEditor when set, else the
    // window's own layered editor.
    void openGraphicEditor(devtool::Bmp32& picture, const NamedPicture& second, bool editable,
                           std::function<bool(bool)> result, std::function<void()> closed);
    // A picture of the properties window or the lamp creator in the graphic editor, with an empty
    // second picture; the callbacks go on unchanged.
    void editImageInGraphicEditor(devtool::Bmp32& picture, bool editable, std::function<bool(bool)> result,
                                  std::function<void()> closed);
    // Makes the component properties window, when shown, follow the selection again.
    void refreshPropertiesWindow();
    // ---- the component properties window (propertieshost.cpp): made on the first "Properties",
    // kept until the window goes, bound to the cabinet the commands work on.
    void showProperties();
    // The window, made (not shown) when there is none yet.
    ZidProperties& propertiesWindow();
    void fillPropertiesImageTools(ZidProperties& p);
    // The selection, pick and pointer hooks through which the window follows a cabinet.
    void installPropertiesHooks(Cabinet* c);
    // A screen's cabinet going away: the window bound to it goes back to the main cabinet.
    void propertiesCabinetGone(Cabinet* s);
    std::unique_ptr<ZidProperties> propertiesHost;
    // The reel band editor's notice that a record of a reel type was applied.
    std::function<void(unsigned type)> reelEditorNotify;
    // ---- the reel band editor's host (reelhost.cpp): made by the designer's command in design
    // mode, kept until its window closed, then deleted on a later turn of the event loop.
    void reelEditorClick();
    toolreel::ReelEditor::Host reelEditorHost();
    void bindReelEditor(dfm::Form& f);
    std::unique_ptr<toolreel::ReelEditor> reelEditor;
    // ---- the LED array tool's host (discohost.cpp): the tool is made on first use and kept; its
    // hooks act on the main Cabinet.
    tooldisco::DiscoForm* disco();
    void bindDiscoTool(dfm::Form& f);
    std::unique_ptr<tooldisco::DiscoForm> discoTool;
    // ---- the disc reel editor's host (discreelhost.cpp): the editor is made on first use with its
    // desktop hooks and kept; an opener sets it up for its component and sets applied.
    tooldisc::DiscReelEditor* discReelEditor();
    std::unique_ptr<tooldisc::DiscReelEditor> discReelTool;
    // ---- the graphic editor's host (graphichost.cpp): a new editor for every opening, deleted
    // from the event loop after its window closes.
    GraphicEditor::Host graphicEditorHost(QWidget* parent);
    // Apply writes into target only while targetOwner (when given) lives: an opener whose picture
    // goes away with an object names it here, and a late Apply then writes nothing.
    GraphicEditor* openGraphicEditor(QWidget* parent, devtool::Bmp32* target, const QObject* targetOwner,
                                     const GraphicEditor::EditSource& source, bool applyAllowed,
                                     std::function<bool(bool)> onApply, std::function<void()> onApplied);
    // The size dialog of Resize Bitmap: true with the new size when applied.
    bool askBitmapSize(QWidget* parent, int& width, int& height);
    std::vector<std::unique_ptr<GraphicEditor>> graphicEditors;
    // The lamp mask tool lent to the graphic editors: made on first use and kept; its Apply goes to
    // the editor that opened it last.
    std::unique_ptr<LampMaskTool> lampMaskTool;
    std::function<void(const devtool::Bmp32&)> lampMaskDone;
    // ---- the lamp creator's host (lampcreatorhost.cpp): the creator is made on first use and
    // deleted from the event loop after its window closes; a later use makes a new one. Its
    // callbacks work on the main Cabinet's current screen.
    LampCreator::Host lampCreatorHost();
    void openLampCreator();
    std::unique_ptr<LampCreator> lampCreator;
    // The lamp wizard the creator opened: made anew for every opening (one still held goes
    // first), parented to the creator's window, destroyed one event-loop turn after it closes.
    // Declared after the creator so that it goes before the creator's window.
    std::unique_ptr<LampWizard> lampWizard;
    // The records the creator's component indices name, renewed on every count it asks for.
    std::vector<int> lampCreatorRecords;
    // ---- the lamp export window's host (lampexporthost.cpp): made on first use under the
    // window and kept; it works on the main Cabinet's current screen.
    LampExport& lampExportForm();
    std::unique_ptr<LampExport> lampExport;
    // The reel gradient tool, kept the same way.
    std::unique_ptr<GradientTool> gradientTool;
    std::function<void(const devtool::Bmp32&)> gradientDone;
    // The colour chooser of the tool hosts: the colour it starts at in, the chosen one out, false
    // when cancelled. Empty: Qt's colour dialog. Tests put their own in.
    std::function<bool(QColor& colour, const QString& title)> colourChooser;
    // ---- Game Manager and update hosts (managerhost.cpp)
    void managerHost();
    gamemgr::ManagerHost managerCallbacks;
    void updateHost(updatecheck::Host& host);
    bool fillLiveGame(gamemgr::LiveGame& live);
    void noteLayoutTitles();
    void showGameListNotice(QWidget* parent);
    void showLibrary();
    void requestLibrary(bool toPeer);
    // The loaded layout carried a title or a version: a title removed since removes the game
    // file's line too.
    bool layoutHadTitle = false, layoutHadVersion = false;
    // ---- debugger windows (debuggerhost.cpp)
    void openDebugger(int slot);
    // The classic debugger form of this build, as hosts.makeDebugForm makes it.
    static std::unique_ptr<DebugFormSlot> makeClassicDebugForm(MainWindow& window, int slot,
                                                               DebugFormSlot::Host host);
    void openMachineDebugger();
    void debugNotify();
    // Puts in (or takes out) the core's stop notice and report lines for the debugger windows.
    void setDebugHooks(bool on);
    void setReportSinkHook(bool on);
    debugger::ReportSink reportSinkToLog();
    // finalNotice: the last of the core's two notices for one stop; only it queues a reaction of
    // the machine debugger, so each stop consumes one pending step.
    void debugStopped(int slot, bool finalNotice = true);
    // After every game load: the classic forms follow the game, and the visible machine debugger
    // rebuilds its processor list without holding.
    void refreshDebuggers();
    // The machine debugger of this build, as hosts.makeMachineDebugger makes it.
    static MachineDebuggerSlot* makeVornDebugger(MainWindow& window);
    // Game loads and closes reach both classic debugger forms that exist.
    void debugFormsFollowGame(bool loaded);
    std::array<std::unique_ptr<DebugFormSlot>, 2> debugForms;
    MachineDebuggerSlot* machineDebugger = nullptr;
    QPointer<QWidget> machineDebuggerWidget;
    bool debugNotifyInstalled = false;
    bool reportSinkInstalled = false;
    // ---- desktop shell wiring (shellwiring.cpp)
    void shellWire();
    void refreshShell();
    void refreshShellLibrary();
    // The shell's library follows the Game Manager's list from now on (the manager may be
    // installed after the window is built).
    void connectShellLibrary();
    bool sizeShellWindow();
    bool shellIdle() const;
    void showInFolder(const QString& path);
    QTimer* shellTimer = nullptr;
    bool shellWindowSized = false;
    QPointer<QWidget> focusedStation;
    // Runs release (which deletes a hosted tool and empties its member) on the next turn after
    // the tool's window closed or was destroyed, so that the handler that closed it returns first.
    void deleteAfterClose(QWidget* window, std::function<void()> release);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void bindMenuHandlers();
    // The commands of the hot keys, hosts and debugger in the menus, and the window's key hooks.
    void bindHostCommands();
    void installHotKeys();
    void installDesignHooks();
    void installLifeCycleHooks();
    void startWorker();
    // Runs action on the GUI thread: at once when called there, else posted without waiting.
    void handOver(std::function<void()> action);
    // Runs action on the GUI thread later, from any thread, in order with the posts above.
    void queueHandOver(std::function<void()> action);
    QAbstractButton* keyButton(int type) const;
    void applyDoor(int type, bool open);
    void keyDown(const dfm::Event& e);
    void keyUp(const dfm::Event& e);
    // A toolbar key of that type pressed and let go (a latching key turns on its release); the
    // release answers the button when the key was usable.
    void toolbarKeyDown(int type);
    QAbstractButton* toolbarKeyUp(int type);
    bool keepAspect(QResizeEvent* event);

    // Actions handed over by the machine's thread, in order. The post that runs them carries
    // nothing itself: every action goes through this queue and its lock, so what the machine's
    // thread wrote is seen by the GUI thread through a lock of ours, not only one inside Qt.
    void runHandOvers();
    std::mutex handOverMutex_;
    std::deque<std::function<void()>> handOvers_;
    QObject* handOverReceiver_ = nullptr;
    std::atomic<int> pendingHandOvers_{0};
    mutable std::mutex placementMutex_;
    PlacementSnapshot placement_;
    QTimer* placementTimer_ = nullptr;
    bool sizing_ = false;
    // The size mode 0 goes back to: the window system's report of it is taken as it is, not
    // fitted to the layout again (the Cabinet's size lags behind while the chrome comes back).
    QSize restoringSize_;
    QTimer* toolbarTimer_ = nullptr;
};

// The title base of a cabinet: its layout's title, or "VORN Desktop".
QString cabinetTitle(const Cabinet& cabinet);
// A path as files are told apart here: canonical when the file exists, else absolute and clean;
// letter case counts.
QString samePathKey(const QString& path);
// The name the game library shows for a game file: its "Game" line, else the file's base name.
QString gameDisplayName(const std::string& gamePath);
// This installation's layout seed: the setting "LayoutSeed" (its leading digits), drawn once
// at random when it is absent or empty.
unsigned int layoutSeed();
// Whether the layout notes open on their own after a load.
bool notesOnLoadEnabled();
// A title as a game-file line may hold it: CR, LF and NUL become blanks, trailing blanks go.
QString gameLineText(const QString& text);
// Key type of an object name ("TestLabel" -> 4), -1 for none.
int keyTypeOfName(const QString& name);
// A game's Position line as the launch position: x and y, each put back to 0 when the window
// (width w, height h) would lie outside the desktop on that axis; false for fewer than two numbers.
bool linkedPositionOf(const std::string& line, const QRect& desktop, QPoint& position);
// The shell window's first rectangle on an available screen area; sizeText is VORN_SHELL_SIZE's
// "WxH", used when it holds two integers above 0.
QRect shellWindowRect(const QRect& available, const QString& sizeText);
// Whether the Game Manager's list notice is due for a main game folder: once per folder, kept
// in the setting "GameListNotice".
bool takeGameListNotice(const QString& folder);
// Sends one key press and its release to target as virtual key vk, with the packed modifiers
// (Shift 1, Alt 2, Ctrl 4); syntheticKeyCode holds vk meanwhile.
void sendSyntheticKey(QObject* target, int vk, int modifiers);
// Only the press (down) or only the release of a virtual key, as a held key sends them.
void sendSyntheticKeyEdge(QObject* target, int vk, int modifiers, bool down);
// A key event's modifiers packed the same way.
int packedModifiers(Qt::KeyboardModifiers m);
// One Instance line: the follower's game path relative to the leader's game folder (written with
// backslashes), its offset from the leader's position, its mode and its size.
QString instanceLineText(const QString& relativePath, QPoint offset, int mode, QSize size);
// Whether a deterministic run keeps the machine on the GUI thread's clock.
bool deterministicRun();
// The ROM loader's game file text; false (and no text) when a name holds CR, LF or NUL.
bool romLoaderGameText(const QString& system, const QList<QString>& roms, const QList<QString>& sounds,
                       const QList<QString>& videoRoms, const QList<QString>& slaveRoms, QByteArray& out);
