#pragma once
// The component properties window of the layout designer: one tool window built from the form
// text "TPROPERTIESFORM" that shows the highlighted item of one Cabinet, a component record with
// a live preview, and writes the user's edits back on Apply. It is a MachineCalls bound like its
// Cabinet (a plain copy of the handle and lock), so that the seven-segment test can read the
// machine's digit. GUI thread only; owned by the main window, its tool windows and preview by it.
#include "layout/layouttypes.h"
#include "layout/rectags.h"
#include "machine/host/machinecalls.h"
#include "ui/designer/fields.h"
#include "ui/designer/proptable.h"
#include "ui/tools/textnumbers.h"

#include "render/core/img32.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

class Cabinet;
class LampCreator;
class QColor;
class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

namespace devtool {
struct Bmp32;
} // namespace devtool

namespace dfm {
class Form;
class Gr32ImgView;
struct Event;
} // namespace dfm

class ZidProperties : public MachineCalls {
public:
    // Calls its callback on every close of the watched window; never consumes an event.
    class CloseHook : public QObject {
    public:
        explicit CloseHook(std::function<void()> onClose, QObject* parent = nullptr)
            : QObject(parent), callback(std::move(onClose))
        {
        }
        bool eventFilter(QObject* watched, QEvent* event) override;
        std::function<void()> callback;
    };
    // Installed on the application: a wheel event over any widget of the window is consumed and
    // zooms the preview.
    class WheelFilter : public QObject {
    public:
        explicit WheelFilter(ZidProperties& owner) : window(owner) {}
        bool eventFilter(QObject* watched, QEvent* event) override;
        ZidProperties& window;
    };

    // The key capture of one shortcut edit, parented to it: a key pressed there becomes the
    // shortcut's virtual-key code.
    class KeyHook : public QObject {
    public:
        KeyHook(ZidProperties& owner, QObject* parent) : QObject(parent), window(owner) {}
        bool eventFilter(QObject* watched, QEvent* event) override;
        ZidProperties& window;
    };

    // A record wider or higher than the Cabinet's layout cap (Cabinet::kMaxLayoutSide), or of more
    // pixels than this (256 MiB of them), is not drawn.
    static constexpr std::int64_t kMaxPreviewPixels = std::int64_t{64} * 1024 * 1024;
    static constexpr int kSegmentTestMs = 200;

    ZidProperties(Cabinet* cabinet, QWidget* parent);
    ~ZidProperties();
    ZidProperties(const ZidProperties&) = delete;
    ZidProperties& operator=(const ZidProperties&) = delete;

    // ---- members
    CloseHook* closeHook = nullptr;
    std::function<void(const QString&)> statusHook;
    std::function<void(unsigned)> reelNotify;
    Cabinet* cabinet = nullptr;
    std::unique_ptr<dfm::Form> form;
    // -1 classic background, 0 to 8 a classic kind, 9 a component record.
    int shownKind = -1;
    int shownIndex = -1;
    bool loading = false;
    std::map<QString, tamb::Bytes> pendingImages;
    tamb::RecTags shownRecord;
    bool recordDecoded = false;
    // The run-time id of the record shown: Apply finds the record by it, wherever it has moved.
    std::uint32_t shownRecordId = 0;
    int firstLamp = 0;
    // Set while Apply rebuilds the cabinet: the selection notice that rebuild sends must not
    // make the window follow (and ask) again in the middle of it.
    bool applying = false;
    std::function<void(devtool::Bmp32*, bool, std::function<bool(bool)>, std::function<void()>)>
        graphicEditorHook;
    std::function<LampCreator*()> lampCreatorHook;
    std::uint64_t generation = 1;
    QTimer* testTimer = nullptr;
    int segmentTestStep = 0;
    int segmentTestSaved = 0;
    // The preview: a picture Cabinet inside the "Combined" view, the overlay label inside the
    // "CombinedOverlay" view; both live in the form's window.
    QPointer<Cabinet> previewCabinet;
    QPointer<dfm::Gr32ImgView> combinedView;
    QPointer<dfm::Gr32ImgView> overlayView;
    QPointer<QLabel> overlayLabel;
    std::unique_ptr<WheelFilter> wheelFilter;

    // The window's boxes, answered like the main window's messageBox (QMessageBox icon, standard
    // buttons and default; the answer is the standard button chosen). Unset: a real box.
    std::function<int(int icon, const QString& title, const QString& text, int buttons, int defaultButton)>
        messageBox;
    // The property control events of a record and the bounds edit; the window's own
    // (recordControlEvent, boundsEvent) unless replaced. Empty, a change reports that the
    // handler is not ported.
    std::function<void(ZidProperties&, const dfm::Event&)> recordControlChanged;
    std::function<void(ZidProperties&, const dfm::Event&)> boundsChanged;
    // The classic items' show, apply and undo copy; the window's own (showClassicItem,
    // applyClassicItem, saveClassicUndoCopy, restoreClassicUndoCopy) unless replaced. Empty, a
    // classic item shows its empty page and Apply reports that it is not ported.
    std::function<void(ZidProperties&)> showClassic, applyClassic, saveClassicUndo, restoreClassicUndo;
    // The undo copy of the classic item shown: the element of its kind, the alpha rectangle, or
    // the background's colour, picture and size.
    struct ClassicUndo {
        tamb::LayoutBitmap bitmap;
        tamb::LayoutReel reel;
        tamb::LayoutLamp lamp;
        tamb::LayoutLampImage lampImage;
        tamb::LayoutLabel label;
        tamb::LayoutSevenSeg sevenSeg;
        tamb::LayoutButton button;
        bool hasAlpha = false;
        std::int32_t alphaX = 0, alphaY = 0, alphaWidth = 0, alphaHeight = 0;
        std::uint32_t backgroundColour = 0;
        tamb::SharedBytes backgroundPicture;
        bool hasBackgroundPicture = false;
        std::int32_t width = 0, height = 0;
    };
    ClassicUndo classicUndo;
    // The form's own title, which a record shows; a classic item names itself in the title.
    QString formTitle;
    // The reel band editor's notice that it changed the shown component.
    std::function<void()> componentEdited;

    // ---- the window
    bool formBuilt() const;
    QWidget* window() const;
    bool followSelection();
    bool isShown() const;
    void hideWindow();
    void applyProperties();
    void undo();
    void saveUndoCopy();
    void showComponent();
    void stepComponent(int direction);
    bool pendingApply() const;
    void setEdited(bool on);
    void recordEdited();
    void refreshCabinet();
    void setStatusPanel(int panel, const QString& text);
    void refreshStatusBar();
    // Panel 0 from the cabinet's pointer; -1, -1 when it left the cabinet.
    void pointerMoved(int x, int y);
    // Writes the shown record into its layout record; false (edits kept, status told) when the
    // record is gone or the tags do not encode.
    bool applyRecord();
    // The record the window shows, found by its run-time id; -1 when it is gone.
    int shownRecordIndex() const;
    // Rebinding to another cabinet: asks first when edited; false when the user cancelled.
    bool rebind(Cabinet* to);
    // Answers "Component Edited, Apply Changes?"; Yes applies. False on Cancel.
    bool askApply(bool withCancel);

    // ---- form accessors (missing control or another class: nothing, or the default)
    void setCheckBox(const QString& name, bool on);
    bool checkBoxValue(const QString& name, bool fallback) const;
    void setEditText(const QString& name, const QString& text);
    // The edit's text with every "," dropped; empty without the edit.
    QString editText(const QString& name) const;
    int editInt(const QString& name, int fallback) const;
    void setColourPanel(const QString& name, std::uint32_t rgb);
    std::uint32_t panelColour(const QString& name, std::uint32_t fallback) const;
    QComboBox* findComboBox(const QString& name) const;
    QLineEdit* findLineEdit(const QString& name) const;
    void setEnabled(const QString& name, bool on);
    void setVisible(const QString& name, bool on);
    void showPage(const QString& name);

    // ---- classic items (a layout without records: its typed lists; shownIndex is the list index)
    void showClassicItem();
    void applyClassicItem();
    void saveClassicUndoCopy();
    void restoreClassicUndoCopy();
    // A bounds edit of a classic item: stored at once.
    void classicBoundsChanged();
    // The font of a classic shape lamp, label or button: stored at once.
    void pickClassicFont();
    // The rectangle of the classic item shown (kinds 0 to 6, and 8 the alpha display); false for
    // the background, a record, or an item no longer in its list. Null pointers are skipped.
    bool componentRect(std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height) const;
    // The picture loaded for the control, when there is one, replaces bytes; true then.
    bool takePendingImage(const QString& control, tamb::SharedBytes& bytes) const;
    // The cabinet's slot of a classic kind's list entry (its highlight number); the number itself
    // for the alpha display; -1 when the entry has no slot.
    int classicSlotOf(int kind, int index) const;

    // ---- showing a record
    void showRecord();
    void showField(const tamb::RecTags& record, const designer::PropertyDescriptor& row);
    void showLampPage(int first);
    void showLampShape();
    void showCoinKeyEffect();
    void fillEffectList();
    void selectEffect(int value);
    tamb::Bytes typeTagBytes(int tag, std::size_t n) const;
    void fillDigitTabs();
    int currentDigit() const;
    void showDigit();
    void fillCoinLists();

    // ---- control events of a record (the defaults of recordControlChanged and boundsChanged)
    void recordControlEvent(const dfm::Event& e);
    void boundsEvent(const dfm::Event& e);
    void recordBoundsChanged(QObject* sender);
    // Stores the sender's value through its property-table row; false without a row or for a
    // kind that cannot be stored.
    bool storeControlValue(QObject* sender);
    void storeDescriptorValue(const designer::PropertyDescriptor& row, std::int32_t value);
    // One byte or four by the tag's width for the type (base tags 5, 24, 74 always four, 23 and
    // 62 always one).
    void setBaseScalar(int tag, std::int32_t value);
    void setTypeScalar(int tag, std::int32_t value);
    void setBaseOrTypeTag(int baseTag, int typeTag, std::int32_t value);
    void setLampSlot(int index, int value, int count);
    void setByteArrayEntry(int tag, int index, std::uint8_t byte, std::size_t length);
    void setIntArrayEntry(int tag, int index, std::int32_t value, int count);
    static bool storeFontEntry(tamb::RecTags& record, int position, const designer::FontField& font);
    void resetCoin();
    // The line edit's integer, commas dropped; the fallback for another control or no number.
    int editIntValue(const QObject* sender, int fallback) const;
    // An empty box the fallback, text that is no number -1; valid from -2 to limit - 1. The
    // box's text turns red when invalid and black when valid.
    bool validateLampNumberEdit(QObject* sender, int fallback, int limit, int& value);
    // The lamp text tab shown (0 the caption; 1 to 8 a lamp's own texts).
    int textTabPosition() const;
    void showTextTab();
    void storeCaptionText(const QString& text);
    void pickColour(QWidget* panel);
    bool storeColour(QWidget* panel, std::uint32_t rgb);
    void pickFont();
    // The colour and font dialogs, answered like messageBox: true with the choice, false when
    // cancelled. Unset: Qt's dialogs titled "Colour" and "Font".
    std::function<bool(const QColor& start, QColor& out)> colourPrompt;
    std::function<bool(const QFont& start, QFont& out)> fontPrompt;

    // ---- coins, effects and shortcut keys
    void bindCoinsAndKeys();
    void coinChange();
    void effectChange();
    void clearShortcutIfEmpty(QLineEdit* edit);

    // ---- preview
    void createPreview();
    void renderPreview();
    void clearPreview();
    // One wheel step over the window: +1 toward the user, -1 away; false when nothing changed.
    bool wheelZoom(int angleY);

    // ---- tests
    void bindTests();
    void testLamp(const dfm::Event& e, bool press);
    void testBrightness(const dfm::Event& e);
    void testReelLamps(const dfm::Event& e);
    void testDiscRing(const dfm::Event& e, bool press);
    void testDiscLamp(bool press);
    void testBandReel(const dfm::Event& e, bool press);
    void testFlipReel(const dfm::Event& e, bool press);
    void sevenSegmentTest(const dfm::Event& e);
    void segmentTestTick();
    bool testsAllowed() const;
    void forceLamp(int slot, bool on, int level);

    // ---- pictures: the image fields, the image and colour menus, the pixel tools and the tools
    // The lamp mask tool's settings of one mask: origin x, origin y, diameter, fade, mask colour,
    // background colour (0x00RRGGBB), kept in a record as 24 little-endian bytes.
    using MaskSettings = std::array<std::int32_t, 6>;
    struct LampMaskHooks {
        std::function<int(int maskIndex)> lampForMask;
        std::function<void(std::uint64_t id, const Img32& image, int slot, const MaskSettings& settings)>
            apply;
        std::function<bool(QWidget* panel)> pickColour;
        std::function<void(const QString& text)> message;
    };
    // The tool windows the image menu hands pictures to, filled by the main window; an empty slot
    // disables its item (or leaves the command without effect).
    struct ImageTools {
        std::function<void(const QImage& picture)> preview;
        // The colour modifier on a panel: 1 when applied.
        std::function<int(QWidget* target, std::function<void(std::uint32_t)> callback, QWidget* parent)>
            modifyColour;
        // Opens the lamp mask tool (made on first use with the hooks) for a picture of w x h, the
        // component's size, an image slot and the saved settings (null for none).
        std::function<void(const LampMaskHooks& hooks, std::uint64_t id, int w, int h, int componentW,
                           int componentH, int slot, const MaskSettings* settings)>
            lampMask;
        std::function<bool()> lampMaskVisible;
        std::function<void()> lampMaskClose;
        std::function<void()> lampMaskHide;
        std::function<void(std::function<void(std::uint64_t id, const Img32& image, int slot)> apply,
                           std::uint64_t id, int w, int h, int slot)>
            gradient;
        // Sets the disc reel editor up for a component (fresh on this window's first opening),
        // installs the done callback (0 the disc, 1 the overlay) and runs it modally.
        std::function<void(int width, int height, int stops, bool fresh,
                           std::function<void(int which, const QImage& picture)> done)>
            discReel;
        // The folder holding "DefaultMasks"; empty for the program's own folder.
        QString programFolder;
    };
    ImageTools imageTools;
    // The open and save dialogs of the image menu: the chosen path, empty when cancelled. Unset:
    // Qt's file dialogs.
    std::function<QString(const QString& title, const QString& filter, bool save)> filePrompt;
    QPointer<QObject> imageMenuControl;
    QPoint menuCursorPos;
    bool clearRemoves = false;
    QPointer<QObject> colourMenuControl;
    bool discReelOpened = false;

    QImage controlImage(QObject* control);
    void setControlImage(QObject* control, const QImage& image, bool resizeLamp);
    void storeImageField(QObject* control, const tamb::Bytes& bytes);
    void takeEditedImage(std::uint64_t gen, const Img32& bitmap, int slot, const MaskSettings* settings);
    int imageSlot(const QObject* control) const;
    static bool isLampOnImage(const QObject* control);
    static bool isLampMask(const QObject* control);
    static bool nameIn(const QObject* control, std::initializer_list<const char*> names);
    int componentWidth() const;
    int componentHeight() const;
    void setEditNumber(const QString& name, int value);
    // The page tag of an image control's row; false without a picture row.
    bool imageRow(const QObject* control, designer::PropertyDescriptor& row, int& tag) const;
    // Whether a picture of that size fits the designer's canvas; a status message when not.
    bool canvasFits(int width, int height);

    void bindImageTools();
    void prepareImageMenu(QObject* control);
    void loadImageField(int variant);
    void loadClassicImage(QObject* control);
    void loadOverlay();
    void doubleUp();
    void saveBitmap();
    void resizeComponentToBitmap();
    void resizeBitmapToComponent();
    void copyImage();
    void pasteImage();
    void pasteColourImage();
    void fillWithColour();
    void previewImage();
    void defaultImage();
    void clearImage();
    void maskFrom(int bits);
    void removeTransparency();
    void setTransparency(int tag);
    void captureImage(bool all, bool intoOverlay);
    void extractFromLampCreator();
    void openInGraphicEditor();
    void createLampMask();
    void createGradientMask();
    void discReelEditorClick();
    LampMaskHooks lampMaskHooks();

    void prepareColourMenu(QObject* panel);
    void copyColour();
    void pasteColour();
    void defaultColour();
    void modifyColour();
    void applyModifiedColour(QWidget* panel, std::uint32_t colour, int tag);

    // ---- the self-test's probe: one edit and Apply, reported as a line
    QString applyProbe();

private:
    void closeRule();
    void buildWindow(QWidget* parent);
};

// The type tag of a Lamp's image slot; 0 for a slot without one.
std::uint8_t lampImageTag(int slot);
// The object's integer "Tag"; 0 for a missing object or property.
int controlTag(const QObject* object);
// An image file as the editors' bitmap; empty when it does not load.
devtool::Bmp32 bmp32FromImageFile(const QString& path);

// Segment patterns of the seven-segment test: 0 to 9 then the point alone, and 0 to 9 on
// sixteen segments.
const std::array<int, 11>& sevenSegmentTestPatterns();
const std::array<int, 10>& sixteenSegmentTestPatterns();
// The lamp slots of a band reel's test row t (0 to 2): twelve-slot rows, then every fourth.
std::array<int, 10> bandReelTestGroup(int row);
