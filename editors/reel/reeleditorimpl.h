#pragma once
// The reel band editor's state, for its own sources and its tests: the window's members, the reel
// entries and their views, the pictures, the file requests and the scripted commands.
#include "editors/bmp32.h"
#include "editors/reel/reeleditor.h"
#include "editors/reelband/reelband.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDrag;
class QEvent;
class QLabel;
class QObject;
class QPaintEvent;
class QScrollArea;
class DibCanvas;

namespace dfm {
class Form;
}

namespace toolreel {

// One reel component as the editor holds it. Horizontal bands are held turned a quarter turn
// clockwise, so every held band runs top to bottom with symbol 0 at the top.
struct ReelEntry {
    QLabel* strip = nullptr;   // owned: deleted with the entry
    QLabel* caption = nullptr; // likewise
    std::uint32_t recordSerial = 0;
    std::int32_t componentType = 0;
    std::uint8_t symbolMode = 0;
    devtool::Bmp32 band;
    devtool::Bmp32 savedBand;
    std::int32_t symbolHeight = 0;
    std::int32_t symbolWidth = 0;
    std::int32_t reelNumber = 0;
    std::int32_t occurrence = 1;
    std::int32_t symbolCount = 1;
    bool horizontal = false;
    bool savedHorizontal = false;
    std::int32_t savedSymbolHeight = 0, savedSymbolWidth = 0;

    ReelEntry() = default;
    ReelEntry(const ReelEntry&) = delete;
    ReelEntry& operator=(const ReelEntry&) = delete;
    ~ReelEntry();
    // The reel number, then 'a', 'b', ... from the second entry of that number on.
    QString name() const;
};

// What a file command asks for, and afterwards the files chosen.
struct FileRequest {
    QString filter; // descriptions and patterns alternating, separated by "|"
    QString defaultExt;
    QString initialDir;
    QString fileName;
    QStringList files;
    bool save = false;
    bool multiSelect = false;
};

// The name filters of a request's filter text: "description (patterns)" per pair of parts.
QStringList nameFilters(const QString& filter);
// Two decimal numbers separated by ","; 0 for a missing or unreadable one.
void parsePair(const QString& text, int& x, int& y);

// A widget showing one image at its natural size from the top left (the scratchpad browser's view).
class ImageContent : public QWidget {
public:
    explicit ImageContent(QWidget* parent = nullptr);
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A font choice of the symbol and text tools. Colours are 0x00BBGGRR, negative a system colour.
struct FontSpec {
    QString family = QStringLiteral("MS Sans Serif");
    std::int32_t height = -11; // negative: character height in pixels; positive: cell height
    std::int32_t style = 0;    // 1 bold, 2 italic, 4 underline, 8 strike-out
    std::int32_t charset = 1;
    std::int32_t colour = 0;
};

// The drawing settings of the symbol tools, copied into a canvas for each drawing.
struct CanvasStyle {
    std::int32_t penColour = 0; // 0x00BBGGRR
    std::int32_t penWidth = 1;
    std::int32_t brushColour = 0xFFFFFF; // also the background of text
    bool brushClear = false;             // no fill, and text on a transparent background
    std::u16string fontName = u"Tahoma";
    std::int32_t fontHeight = -11; // as FontSpec::height
    std::int32_t charset = 1;
    std::int32_t fontStyle = 0; // as FontSpec::style
    std::int32_t fontColour = 0;

    // Face, height, style and character set; the colour with a system colour resolved.
    void setFont(const FontSpec& spec);
};

// The style's pen, brush, font and text colour become the canvas's.
void copyStyleToCanvas(const CanvasStyle& style, DibCanvas& canvas);

// The Qt font of a choice: a cell height is taken as four fifths of it in characters.
QFont fontFromSpec(const FontSpec& spec);
// The panel shows the font in its colour.
void showFont(QWidget* panel, const FontSpec& spec);
// A memory size: "%f" bytes below 1024, else "%3.1f KB" below 1 MB, else "%3.1f MB".
QString memoryText(std::int64_t bytes);

struct ReelEditor::Impl {
    static constexpr int kScratchSlots = 50;

    ReelEditor* owner;
    Host host;
    QPointer<QWidget> parent;
    QPointer<QWidget> window; // owned
    std::unique_ptr<dfm::Form> form;
    QScrollArea* scrollArea = nullptr;
    QPointer<QWidget> stripArea;
    QObject* filterObject = nullptr; // child of the window
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    QPointer<QWidget> pressTarget, dragSource;
    FileRequest pictureRequest, saveRequest, scratchRequest;
    QStringList queuedFiles;
    std::vector<ReelSignature> signature;
    // Preview windows the host made over this window; deleted with the editor unless gone before.
    std::vector<QPointer<QObject>> previewWindows;
    int lastScratchFilled = -1;
    bool geOpen = false;

    std::vector<std::unique_ptr<ReelEntry>> reels;
    QHash<QLabel*, ReelEntry*> reelByStrip;
    int reelCount = 0;
    std::vector<QLabel*> rowLabels; // owned
    devtool::Bmp32 preview, overlay, scratchStrip;
    std::array<std::unique_ptr<devtool::Bmp32>, kScratchSlots> scratchSlots;
    int dragSymbol = 0;
    ReelEntry* dragReel = nullptr;
    int previewTop = 0;
    int scratchDragColumn = 0, scratchDragRow = 0;
    int borderX = 0, borderY = 0;
    std::shared_ptr<devtool::Bmp32> geCopy;
    devtool::Bmp32* popupImage = nullptr;
    ReelEntry* geReel = nullptr;
    ReelEntry* wheelReel = nullptr;
    FontSpec symbolFont, textFont;
    CanvasStyle drawStyle;
    // The form text the window is built from; another name lets a test build a window without one.
    QString formClass = QStringLiteral("TREELEDITORFORM");
    // The close question's answer (a QMessageBox::StandardButton); empty asks with a message box.
    std::function<int()> confirmClose;
    // Every other box of the editor (icon, title, text, buttons, default button) answered with a
    // QMessageBox::StandardButton; empty shows a message box over the window.
    std::function<int(int icon, const QString& title, const QString& text, int buttons, int defaultButton)>
        messageBox;
    // Runs a drag the editor started and returns when it ended; empty runs the drag itself.
    std::function<void(QDrag& drag)> execDrag;

    Impl(ReelEditor* o, QWidget* parentWidget, Host h);
    ~Impl();

    bool hasForm() const;
    void build();
    // The window, its form and everything shown in it go; the pictures stay.
    void dropWindow();
    // Apply and Undo both on or both off.
    void setApplyUndo(bool on);
    void bindAll();
    void show();
    void layoutChanged();
    void componentEdited(unsigned type);
    void freeReels();
    bool eventFilter(QObject* watched, QEvent* event);

    // Model and views.
    tamb::Layout* layout() const;
    void loadReels(bool resetViews);
    std::vector<ReelSignature> currentSignature() const;
    void refreshViews();
    void refreshStrip(const ReelEntry& entry) const;
    void showBitmap(QLabel* label, const devtool::Bmp32& bitmap, std::int32_t background, int scaling,
                    bool centred, int checkerSize) const;
    void fitStripArea();
    void markEdited();
    bool hasUnappliedEdits() const;
    void setActionEnabled(const QString& name, bool on);
    devtool::Bmp32 extractSymbol(int index, const ReelEntry& entry) const;
    void updateCaptionColour(ReelEntry& entry);
    void adoptNewBand(ReelEntry& entry);
    void apply();
    void undoAll();
    void undoReel();
    void restoreSaved(ReelEntry& entry);
    int ask(int icon, const QString& title, const QString& text, int buttons, int defaultButton);
    void warn(const QString& text);

    // Bands in and out: files, clipboard, preview windows and the graphic editor.
    void loadBand();
    void loadImages(bool popupOnly);
    void pasteIntoBand();
    void copyReel();
    void previewReel();
    void showPreviewWindow(const devtool::Bmp32& bitmap);
    void graphicEditorOnBand();
    void graphicEditorOnView();
    void openGe(devtool::Bmp32* bitmap);
    void geWritten();

    // Dragging symbols between strips, the preview, the overlay and the scratchpad.
    bool canStartDrag(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    bool isOtherCell(QWidget* target, QWidget* source, int x, int y) const;
    void dropOnView(QWidget* target, QWidget* source, int y);
    void dropOnScratch(QWidget* source, int x, int y);
    bool placeSymbol(int slot, ReelEntry& entry, const devtool::Bmp32& picture, bool withBorder);
    void fitBandToSymbol(ReelEntry& entry, const devtool::Bmp32& picture);
    void rollPreview(int direction);
    void rollOverlay(int direction);
    void loadPreviewImage();
    void copySymbolsToScratch();
    void loadSymbolsToScratch();
    void putThumbnail(int slot, const devtool::Bmp32& picture);
    bool widgetEvent(QWidget* widget, QEvent* event);
    void startDrag(QWidget* widget);

    // Popups and the handlers bound here.
    QWidget* popupComponent(const QString& menuName) const;
    ReelEntry* popupReel() const;
    devtool::Bmp32* bigReelMenuImage() const;
    QLabel* bigReelLabel() const;
    QLabel* overlayLabel() const;
    void imageMenuPopup();
    void bigReelMenuPopup();

    bool runFileDialog(FileRequest& request);

    // Band transforms: rolls by a pixel or a symbol, reversing, splitting and turning horizontal.
    void rollBand(bool byPixel, int delta);
    void rotatePixels(ReelEntry& entry, bool down);
    void rotateSymbols(ReelEntry& entry, bool down);
    void reverseSymbols(ReelEntry& entry);
    void splitBand(ReelEntry& entry, int part, int parts);
    void convertToHorizontal(ReelEntry& entry, int percent);

    // The band size tool.
    void shrinkBand();
    std::int32_t componentWidth(const ReelEntry& entry) const;

    // Decorations of the preview, the font and colour choices, and numbered default bands.
    QString editText(const QString& name) const;
    void addBox();
    void addNumber();
    void addText();
    void chooseFont(QWidget* swatch, FontSpec& spec);
    bool chooseColour(std::uint32_t& colour);
    void chooseSwatchColour(QWidget* swatch);
    void chooseDefaultBackground();
    void defaultAllBands();
    void defaultBand(bool horizontal);

    // Symbols and bands out to picture files, and the scratchpad to and from its own file.
    void exportSymbols();
    void exportBands();
    void exportBand();
    void saveScratchpad();
    void chooseScratchpad();
    void browseScratchpads();
    // False, slots unchanged, when the file cannot be read or holds no scratchpad record.
    bool loadScratchpad(const QString& path);
    QWidget* scratchWidget() const;

    QString test(const QString& command);
    QString testDrag(const QStringList& parts);
    QString dumpState() const;
    QString testPopup(const QString& menuName, QWidget* target, const QString& item);
    QWidget* testTarget(const QString& name) const;

    QWidget* control(const QString& name) const;
};

// The renderers' BMP reader, then Qt's for what it refuses (made opaque).
std::size_t decodeBmp(const std::uint8_t* bytes, std::size_t length, Img32& out);
void rotateClockwise(const devtool::Bmp32& source, devtool::Bmp32& target);
void rotateCounterClockwise(const devtool::Bmp32& source, devtool::Bmp32& target);

// The band the way the layout stores it: a horizontal one turned back to wide.
devtool::Bmp32 bandAsStored(const ReelEntry& entry);

// The drag type of the editor's own drags; the data is not read.
inline constexpr const char* kReelDragMime = "application/x-vorn-reeleditor-drag";

// The one folder the band and symbol file commands start in, shared by every editor: at first
// the library's main game folder when it exists, else the program's folder.
QString& bandFolder();
// The library's main game folder ("BrowseDir") when it names a folder, else the program's
// folder; with a trailing separator.
QString defaultBrowseFolder();
// The folder the scratchpad dialogs and the browser start in, shared by every editor: made on
// first use from initialScratchFolder().
QString& scratchFolder();
// "ScratchPadDir" when it names a folder, else defaultBrowseFolder().
QString initialScratchFolder();
// A folder text with a trailing separator, in native separators; empty stays empty.
QString withTrailingSeparator(const QString& folder);

// The records of a scratchpad file, BMPs the renderers' reader refuses read by Qt's.
std::vector<ScratchRecord> readScratchRecords(const std::uint8_t* bytes, std::size_t length);
// The file of the slots that hold a picture, in slot order; empty for an empty scratchpad.
std::vector<std::uint8_t> scratchpadBytes(const std::array<std::unique_ptr<devtool::Bmp32>, 50>& slots);

// The chosen file's folder, absolute, with a trailing separator, in native separators.
QString folderOfFile(const QString& path);
// A picture file by its suffix: "bmp" (either coding), "jpg" (made opaque) or "png" (alpha kept);
// false, picture unchanged, for any other suffix or a file that cannot be read.
bool loadImageFile(const QString& path, Img32& picture);
// A BMP when the file starts with "BM" (a BMP neither reader takes gives an empty picture), else
// any format Qt reads; false when the file cannot be read.
bool loadBmpOrImage(const QString& path, Img32& picture);
// Bitmaps on the clipboard travel as PNG under "application/x-tamb-bitmap", alone.
void copyBitmapToClipboard(const devtool::Bmp32& bitmap);
// False, target unchanged, when the clipboard holds no readable picture of that type.
bool pasteBitmap(devtool::Bmp32& target);
bool clipboardHasBitmap();
// The bottom-left pixel's colour becomes transparent, every other pixel opaque.
void makeColourKeyTransparent(devtool::Bmp32& bitmap);
// The picture fitted keeping its aspect, centred on a white 80 x 56 thumbnail.
void drawThumbnail(const devtool::Bmp32& picture, devtool::Bmp32& thumbnail);

} // namespace toolreel
