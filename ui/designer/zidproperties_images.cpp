// The pictures of the shown record: reading and storing an image field, the image menu's rule and
// commands, the pixel tools and the hand-offs to the editor windows, whose results are taken back
// only while the window still shows what they were opened for.
#include "editors/bmp32.h"
#include "editors/lamp/lampcreator.h"
#include "editors/lookalike/imageconvert.h"
#include "forms/form.h"
#include "forms/imgview.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/fields.h"
#include "ui/designer/zidproperties.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kZimBitmapMime = "application/x-tamb-bitmap";
constexpr const char* kZimColourMime = "application/x-tamb-colour";
// A pasted PNG is decoded under this many megabytes of pixels.
constexpr int kZimPasteLimitMb = 256;

// The name goes into status messages, so a null object yields an empty string instead of a crash.
QString zimName(const QObject* o)
{
    return o ? o->objectName() : QString();
}

bool zimNameIs(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// A null picture becomes an empty byte list, which storeImageField takes as a request to remove
// the field. Other pictures are converted to ARGB32 first, so the encoder gets one pixel layout.
tamb::Bytes zimBytes(const QImage& image)
{
    return image.isNull() ? tamb::Bytes{} : imageToBmp32Bytes(image.convertToFormat(QImage::Format_ARGB32));
}

// The reverse of zimBytes. An absent field arrives as empty bytes and comes back as a null QImage,
// so callers test isNull() and need no separate check for a missing tag.
QImage zimDecode(const tamb::Bytes& b)
{
    return b.empty() ? QImage() : imageFromBmpBytes(std::span<const std::uint8_t>(b.data(), b.size()));
}

QImage zimFilled(int w, int h, QRgb colour)
{
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(colour);
    return out;
}

// The menu's item of that name, or the item of the submenu of that name.
QAction* zimItem(dfm::Form& form, const char* name)
{
    QMenu* menu = form.findMenu(QStringLiteral("ImageMenu"));
    if (!menu)
        return nullptr;
    const QString n = QLatin1String(name);
    // Entries of the menu itself are tried before the deeper search below, and an entry counts as
    // a match by its own name or by the name of the submenu it carries.
    for (QAction* a : menu->actions()) {
        if (a->objectName() == n)
            return a;
        if (a->menu() && a->menu()->objectName() == n)
            return a;
    }
    // findChild searches the object tree recursively, which reaches actions owned by nested menus.
    // It returns null when there is no such action, and the callers skip that case.
    return menu->findChild<QAction*>(n);
}

// An item that the form does not have is ignored, so prepareImageMenu can name items without
// checking for them first.
void zimEnable(dfm::Form& form, const char* name, bool on)
{
    if (QAction* a = zimItem(form, name))
        a->setEnabled(on);
}

void zimShow(dfm::Form& form, const char* name, bool on)
{
    if (QAction* a = zimItem(form, name))
        a->setVisible(on);
}

QByteArray zimPng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The clipboard's colour text as a number; false for text that is no base-16 number.
bool zimClipboardColour(std::uint32_t& colour)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QLatin1String(kZimColourMime)))
        return false;
    bool ok = false;
    const std::uint32_t v =
        QString::fromLatin1(data->data(QLatin1String(kZimColourMime))).trimmed().toUInt(&ok, 16);
    if (!ok)
        return false;
    colour = v;
    return true;
}

bool zimClipboardHas(const char* mime)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QLatin1String(mime));
}

// The colour panels whose colour is the caption font's.
constexpr std::pair<int, const char*> kZimTextPanels[] = {
    {4, "LampTextColour"}, {5, "ButtonTextColour"}, {10, "LabelTextColour"}, {20, "CheckboxTextColour"}};

// A panel's "Tag"; the text colour panels carry none in the form text and count as 14, the tag
// their colour has in the lamp's colour list.
int zimPanelTag(const QObject* panel, int type)
{
    const int t = controlTag(panel);
    if (t == 0 && panel)
        for (const auto& [ty, control] : kZimTextPanels)
            if (ty == type && panel->objectName() == QLatin1String(control))
                return 14;
    return t;
}

} // namespace

// Turns a lamp's picture slot into the field tag that holds it in typeTags. Slot 1 gives 3, slot
// 21 gives 58 and slot 31 gives 90. Slots outside 0 to 31, and the gaps in the table, give 0,
// which takeEditedImage treats as no field to write.
std::uint8_t lampImageTag(int slot)
{
    static constexpr std::uint8_t tags[32] = {0, 3,  1,  2,  15, 16, 54, 55, 56, 57, 70, 71, 72, 73, 0, 0,
                                              0, 17, 18, 19, 20, 58, 59, 60, 61, 74, 75, 76, 77, 0,  0, 90};
    return slot >= 0 && slot < 32 ? tags[slot] : 0;
}

// Reads the dynamic "Tag" property of a form control or menu action. A null object and a missing
// property both read as 0, so a caller cannot tell them from a real Tag of 0.
int controlTag(const QObject* object)
{
    if (!object)
        return 0;
    const QVariant v = object->property("Tag");
    return v.isValid() ? v.toInt() : 0;
}

// A file that cannot be read gives a null image, which is passed on without conversion, so the
// failure shows in the returned bitmap and not as an error here.
devtool::Bmp32 bmp32FromImageFile(const QString& path)
{
    QImage image(path);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32);
    return devtool::fromQImage(image);
}

// ---- image fields

bool ZidProperties::isLampOnImage(const QObject* control)
{
    return nameIn(control, {"OnImage1", "OnImage2", "OnImage3", "OnImage4"});
}

bool ZidProperties::isLampMask(const QObject* control)
{
    return nameIn(control, {"Mask1", "Mask2", "Mask3", "Mask4"});
}

bool ZidProperties::nameIn(const QObject* control, std::initializer_list<const char*> names)
{
    return control && zimNameIs(control->objectName(), names);
}

// The on-image and mask controls of a type 4 record are shared by several lamps, so firstLamp
// shifts their Tag to the lamps now shown. A mask Tag of 17 with firstLamp 4 gives slot 21. Other
// controls use their Tag unchanged.
int ZidProperties::imageSlot(const QObject* control) const
{
    int slot = controlTag(control);
    if (shownRecord.type == 4 && (isLampOnImage(control) || isLampMask(control)))
        slot += firstLamp;
    return slot;
}

// The width is field 4 of the base list. Missing, zero and negative values come back as 1, so code
// that fills or scales to this size gets a positive side.
int ZidProperties::componentWidth() const
{
    const int w = tamb::tagInt(shownRecord.base, 4, 1);
    return w < 2 ? 1 : w;
}

// The height is field 3 of the base list, with the same lower bound of 1 as the width.
int ZidProperties::componentHeight() const
{
    const int h = tamb::tagInt(shownRecord.base, 3, 1);
    return h < 2 ? 1 : h;
}

// setText emits textChanged, so the callers that write a size back set `loading` to true around
// this call and restore it afterwards.
void ZidProperties::setEditNumber(const QString& name, int value)
{
    if (QLineEdit* e = findLineEdit(name))
        e->setText(QString::number(value));
}

// Finds the descriptor that ties a control to its picture field. It fails for a null control, for
// a control without a descriptor and for a descriptor whose kind is not 'b'. `tag` is set on
// success alone, so callers must check the result before using it.
bool ZidProperties::imageRow(const QObject* control, designer::PropertyDescriptor& row, int& tag) const
{
    if (!control ||
        !designer::findDescriptor(shownRecord, recordDecoded, control->objectName().toStdString(), row) ||
        row.kind != 'b')
        return false;
    // A descriptor has one tag for each of three lamp pages, and firstLamp selects the page. The
    // clamp keeps the index within 0 to 2 even if the page number falls outside.
    tag = row.pageTags[static_cast<std::size_t>(std::clamp(designer::lampPageOf(firstLamp), 0, 2))];
    return true;
}

// Checked before a canvas of a computed size is allocated and before a loaded picture is stored.
// Both sides must be positive and within the layout limit, and the area within the preview limit.
// A refusal is reported through statusHook, so callers just return.
bool ZidProperties::canvasFits(int width, int height)
{
    if (width > 0 && height > 0 && width <= Cabinet::kMaxLayoutSide && height <= Cabinet::kMaxLayoutSide &&
        std::int64_t{width} * height <= kMaxPreviewPixels)
        return true;
    if (statusHook)
        statusHook(
            QStringLiteral("A picture of %1 x %2 is too large for the designer").arg(width).arg(height));
    return false;
}

// Reads the picture behind a control from the record, not from the widget. The result is null for
// a missing control, an undecoded record, an absent field or a control without an image
// descriptor.
QImage ZidProperties::controlImage(QObject* control)
{
    if (!control || !recordDecoded)
        return {};
    const QString name = control->objectName();
    // The combined overlay has no descriptor lookup here; its picture is read straight from field
    // 54 of the base list, as setControlImage writes it.
    if (name == QLatin1String("CombinedOverlay"))
        return zimDecode(tamb::RecTags::bytes(shownRecord.base, 54));
    // The combined picture is not a stored field. It is grabbed from the preview widget at the
    // moment of the call, so it shows whatever the preview draws then.
    if (name == QLatin1String("Combined")) {
        if (!previewCabinet)
            return {};
        return previewCabinet->grab().toImage();
    }
    designer::PropertyDescriptor row;
    int tag = 0;
    if (!imageRow(control, row, tag))
        return {};
    return zimDecode(tamb::RecTags::bytes(row.store == 'b' ? shownRecord.base : shownRecord.typeTags, tag));
}

// The common way in for commands that change a picture: it updates the form, stores the field and
// marks the record edited. A null image removes the field. With resizeLamp set, a type 4 record
// also takes on the picture's size.
void ZidProperties::setControlImage(QObject* control, const QImage& image, bool resizeLamp)
{
    if (!control || !recordDecoded)
        return;
    if (control->objectName() == QLatin1String("CombinedOverlay")) {
        if (image.isNull())
            tamb::removeTag(shownRecord.base, 54);
        else
            tamb::setTag(shownRecord.base, 54, zimBytes(image));
        recordEdited();
        return;
    }
    // The picture is encoded once, so the form and the record receive the same bytes.
    const tamb::Bytes bytes = zimBytes(image);
    if (formBuilt())
        designer::showImageField(*form, control->objectName(), bytes);
    storeImageField(control, bytes);
    // Nothing is written when the size already matches. A null image has no size to copy, and for
    // other record types resizeLamp has no effect.
    if (resizeLamp && shownRecord.type == 4 && !image.isNull() &&
        (image.width() != componentWidth() || image.height() != componentHeight())) {
        tamb::setTagInt(shownRecord.base, 4, image.width());
        tamb::setTagInt(shownRecord.base, 3, image.height());
        // The earlier value is saved and put back instead of setting false, so a call made while
        // the form is already loading does not end that state too soon.
        const bool was = loading;
        loading = true;
        setEditNumber(QStringLiteral("PosWidth"), image.width());
        setEditNumber(QStringLiteral("PosHeight"), image.height());
        loading = was;
        // storeImageField reported the edit before the size fields changed, so the new size needs
        // its own call.
        recordEdited();
    }
}

// Writes already encoded bytes to the field of a control. The descriptor's store letter selects
// the list, 'b' for the base list and otherwise the type's own list, the same choice controlImage
// makes when reading. Empty bytes remove the tag.
void ZidProperties::storeImageField(QObject* control, const tamb::Bytes& bytes)
{
    designer::PropertyDescriptor row;
    int tag = 0;
    if (imageRow(control, row, tag)) {
        tamb::TagList& list = row.store == 'b' ? shownRecord.base : shownRecord.typeTags;
        if (bytes.empty())
            tamb::removeTag(list, tag);
        else
            tamb::setTag(list, tag, bytes);
        recordEdited();
        return;
    }
    if (statusHook)
        statusHook(QStringLiteral("%1: the field of this image is not ported yet").arg(zimName(control)));
}

// Takes the result of a mask or gradient window that was opened earlier. The slot, not the current
// menu control, decides which field is written, because the menu may since have been opened on
// another control of the same record.
void ZidProperties::takeEditedImage(std::uint64_t gen, const Img32& bitmap, int slot,
                                    const MaskSettings* settings)
{
    // `gen` is the generation passed out when the window was opened. If the panel's generation has
    // changed since, the result belongs to something no longer shown and is dropped without a
    // message.
    if (gen != generation || shownKind != 9 || !recordDecoded || !imageMenuControl)
        return;
    const tamb::Bytes bytes = zimBytes(bitmapToQImage(bitmap));
    // For type 4 the slot already includes firstLamp, added by imageSlot, so the table gives the
    // field directly and no page choice is needed.
    if (shownRecord.type == 4) {
        if (const std::uint8_t tag = lampImageTag(slot))
            tamb::setTag(shownRecord.typeTags, tag, bytes);
    } else if (formBuilt()) {
        // Other types have no slot table. The first image descriptor of this type whose form
        // control has a Tag equal to the slot is taken, and the search stops there.
        for (const designer::PropertyDescriptor& row : designer::propertyDescriptors()) {
            if (row.type != shownRecord.type || row.kind != 'b')
                continue;
            QObject* c = form->find(QLatin1String(row.control));
            if (!c || controlTag(c) != slot)
                continue;
            const int tag =
                row.pageTags[static_cast<std::size_t>(std::clamp(designer::lampPageOf(firstLamp), 0, 2))];
            tamb::setTag(row.store == 'b' ? shownRecord.base : shownRecord.typeTags, tag, bytes);
            break;
        }
    }
    // The form is refreshed only if the menu control still stands for this slot; otherwise the new
    // picture would appear in the wrong control.
    if (slot == imageSlot(imageMenuControl) && formBuilt())
        designer::showImageField(*form, imageMenuControl->objectName(), bytes);
    // Mask settings are kept for slots 17 to 28 and 31 of type 4, the same slots from which
    // createLampMask reads them back. The gradient window passes null, so its result leaves stored
    // settings as they were.
    if (settings && shownRecord.type == 4 && ((slot >= 17 && slot <= 28) || slot == 31)) {
        tamb::Bytes raw(24);
        for (std::size_t i = 0; i < 6; ++i) {
            // Six 32-bit numbers are packed into 24 bytes, low byte first. The value 0x01020304 is
            // stored as 04 03 02 01, whatever the byte order of the machine.
            const auto v = static_cast<std::uint32_t>((*settings)[i]);
            for (std::size_t b = 0; b < 4; ++b)
                raw[i * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
        // The settings sit at slot + 75, so slot 17 uses tag 92 and slot 28 uses tag 103. Slot 31
        // would give 106 by that sum but has its own tag, 104.
        tamb::setTag(shownRecord.typeTags, slot == 31 ? 104 : slot + 75, raw);
    }
    recordEdited();
}

// ---- the menu

void ZidProperties::bindImageTools()
{
    if (!form)
        return;
    dfm::Form& f = *form;
    f.bindEvent(QStringLiteral("ImageMenuPopup"),
                [this](const dfm::Event& e) { prepareImageMenu(designer::popupComponentOf(e)); });
    // Several load items share this event. For kind 9 the sender's Tag is passed as the variant
    // that loadImageField acts on; for other kinds the picture goes to the classic path, which
    // uses the clicked component and no variant.
    f.bindEvent(QStringLiteral("LoadBitmap1Click"), [this](const dfm::Event& e) {
        if (shownKind == 9)
            loadImageField(controlTag(e.sender));
        else
            loadClassicImage(designer::popupComponentOf(e));
    });
    f.bind(QStringLiteral("LoadOverlay1Click"), [this] { loadOverlay(); });
    f.bind(QStringLiteral("Split1Click"), [this] { doubleUp(); });
    f.bind(QStringLiteral("SaveBitmap1Click"), [this] { saveBitmap(); });
    f.bind(QStringLiteral("ResizeComponentClick"), [this] { resizeComponentToBitmap(); });
    f.bind(QStringLiteral("ResizeBitmapClick"), [this] { resizeBitmapToComponent(); });
    f.bind(QStringLiteral("Copy1Click"), [this] { copyImage(); });
    f.bind(QStringLiteral("Paste1Click"), [this] { pasteImage(); });
    f.bind(QStringLiteral("PasteColourClick"), [this] { pasteColourImage(); });
    f.bind(QStringLiteral("FillWithColourClick"), [this] { fillWithColour(); });
    f.bind(QStringLiteral("Preview1Click"), [this] { previewImage(); });
    f.bind(QStringLiteral("DiscReelEditorClick"), [this] { discReelEditorClick(); });
    f.bind(QStringLiteral("GraphicEditor1Click"), [this] { openInGraphicEditor(); });
    f.bind(QStringLiteral("ExtractFromLampCreator1Click"), [this] { extractFromLampCreator(); });
    // The sender's Tag is a set of bits here, one for each source picture, as maskFrom reads it.
    f.bindEvent(QStringLiteral("MaskImage"), [this](const dfm::Event& e) { maskFrom(controlTag(e.sender)); });
    f.bind(QStringLiteral("RemoveTransparencyClick"), [this] { removeTransparency(); });
    f.bindEvent(QStringLiteral("SetTransClick"),
                [this](const dfm::Event& e) { setTransparency(controlTag(e.sender)); });
    // Three menu items share captureImage. The first argument is handed on to the cabinet, and the
    // second sends the picture to the combined overlay in place of the menu control.
    f.bind(QStringLiteral("CreateOverlayClick"), [this] { captureImage(false, true); });
    f.bind(QStringLiteral("ExtractBackgroundClick"), [this] { captureImage(false, false); });
    f.bind(QStringLiteral("CaptureAllClick"), [this] { captureImage(true, false); });
    f.bind(QStringLiteral("DefaultBitmapClick"), [this] { defaultImage(); });
    f.bind(QStringLiteral("CreateLampMask1Click"), [this] { createLampMask(); });
    f.bind(QStringLiteral("CreateGradientMask1Click"), [this] { createGradientMask(); });
    f.bind(QStringLiteral("Clear1Click"), [this] { clearImage(); });
    f.bindEvent(QStringLiteral("ColourMenuPopup"),
                [this](const dfm::Event& e) { prepareColourMenu(designer::popupComponentOf(e)); });
    f.bindEvent(QStringLiteral("SetColourClick"),
                [this](const dfm::Event& e) { pickColour(designer::popupComponentOf(e)); });
    f.bind(QStringLiteral("CopyClick"), [this] { copyColour(); });
    f.bind(QStringLiteral("PasteClick"), [this] { pasteColour(); });
    f.bind(QStringLiteral("DefaultClick"), [this] { defaultColour(); });
    f.bind(QStringLiteral("ModifyColourClick"), [this] { modifyColour(); });
}

// Remembers the clicked control and sets the state of the menu items for it. The order matters:
// later blocks override earlier ones, from the control's name, through the record type and special
// tags, to the clipboard, a missing picture and missing windows.
void ZidProperties::prepareImageMenu(QObject* control)
{
    // Stored before the early return, so a popup without a control also clears the previous target
    // and the commands then do nothing.
    imageMenuControl = control;
    // By the time an item is clicked the cursor has moved into the menu, so the position is taken
    // now. setTransparency uses it to find the pixel that was under the cursor.
    menuCursorPos = QCursor::pos();
    if (!control || !formBuilt())
        return;
    dfm::Form& f = *form;
    const QString name = control->objectName();
    const QImage image = controlImage(control);
    const bool lampMask = isLampMask(control);
    const bool onImage = isLampOnImage(control);
    // Decides what clearImage will do. For the five names listed here the picture is painted white
    // at its present size; for other controls the field is removed.
    clearRemoves =
        !zimNameIs(name, {"BitmapImage", "ReelBand", "BandReelBand", "AlphaNewCharset", "FlipReelBand"});
    const bool lampImage = onImage || name == QLatin1String("OffImage");
    zimEnable(f, "RemoveTransparency", onImage);
    zimEnable(f, "FillWithColour", name == QLatin1String("BitmapImage"));
    zimShow(f, "LoadImageandResize1", lampImage || name == QLatin1String("BitmapImage"));
    zimShow(f, "LoadImageandMask1", lampImage);
    // The item is hidden once the picture is twice as wide as the component, which is the width
    // doubleUp produces. With a component 40 wide, a picture 80 wide hides it.
    zimShow(f, "Split1", lampImage && image.width() != 2 * componentWidth());
    zimEnable(f, "DefaultBitmap",
              zimNameIs(name, {"ReelLampMask", "ReelLampMask2", "ReelLampMask3", "ReelGradient",
                               "BandReelMask", "BandReelMask2", "ButtonMask1", "ButtonMask2", "RBMask",
                               "DiscLampMask", "DiscLampMask1", "DiscLampMask2", "DiscLampMask3",
                               "FlipReelMask1", "FlipReelMask2", "FlipReelMask3"}));
    zimShow(f, "CreateLampMask1",
            lampMask || zimNameIs(name, {"BrightMask", "ButtonMask1", "ButtonMask2", "ReelLampMask",
                                         "ReelLampMask2", "ReelLampMask3", "BandReelMask", "BandReelMask2",
                                         "DiscLampMask", "DiscLampMask1", "DiscLampMask2", "DiscLampMask3",
                                         "FlipReelMask1", "FlipReelMask2", "FlipReelMask3"}));
    zimShow(f, "DiscReelEditor", zimNameIs(name, {"Disc", "Overlay"}));
    zimShow(f, "CreateGradientMask1",
            lampMask || zimNameIs(name, {"ReelGradient", "PrismMask1", "PrismMask2", "ButtonMask1",
                                         "ButtonMask2", "FlipReelMask1", "FlipReelMask2", "FlipReelMask3"}));
    zimEnable(f, "GraphicEditor1", name != QLatin1String("Combined"));
    zimEnable(f, "SaveBitmap1", true);
    zimEnable(f, "Copy1", true);
    zimEnable(f, "Transparency1", true);
    const bool hasColour = zimClipboardHas(kZimColourMime);
    const bool hasBitmap = zimClipboardHas(kZimBitmapMime);
    // Field 23 of a type 4 record switches this state on; loading a picture with variant 2 sets it
    // to 1. While it is on, the lamp masks cannot be pasted, loaded or copied from the menu, and
    // MaskWith stays off.
    const bool blend = shownRecord.type == 4 && tamb::tagInt(shownRecord.typeTags, 23, 0) != 0;
    if (lampMask) {
        if (blend) {
            for (const char* n : {"Paste1", "LoadBitmap1", "PasteColour", "Copy1", "Transparency1"})
                zimEnable(f, n, false);
        } else {
            for (const char* n : {"DefaultBitmap", "Paste1", "LoadBitmap1"})
                zimEnable(f, n, true);
            zimEnable(f, "PasteColour", hasColour);
        }
    } else if (name != QLatin1String("BrightMask")) {
        for (const char* n : {"Paste1", "LoadBitmap1", "FillWithColour"})
            zimEnable(f, n, true);
        zimEnable(f, "PasteColour", hasColour);
    } else {
        zimEnable(f, "LoadBitmap1", false);
        zimEnable(f, "Transparency1", false);
    }
    zimEnable(f, "ResizeComponent", name == QLatin1String("BitmapImage"));
    zimEnable(f, "ResizeBitmap", name == QLatin1String("BitmapImage") || lampImage);
    // Capturing and extracting are turned off for type 1 whatever control was clicked. For other
    // types they depend on the control's name and on the lamp creator being available.
    if (shownRecord.type == 1) {
        for (const char* n : {"CreateOverlay", "ExtractBackground", "CaptureAll", "ExtractFromLampCreator1"})
            zimEnable(f, n, false);
    } else {
        zimEnable(f, "CreateOverlay", name == QLatin1String("CombinedOverlay"));
        // The hook is called as well as tested, because it can exist and still return no lamp
        // creator.
        zimEnable(f, "ExtractFromLampCreator1",
                  lampCreatorHook && lampCreatorHook() &&
                      zimNameIs(name, {"OffImage", "OnImage1", "OnImage2"}));
        const bool capture =
            lampImage || zimNameIs(name, {"Overlay", "CombinedOverlay", "Disc", "BitmapImage", "PrismImage1",
                                          "PrismImage2", "PrismOffImage", "ButtonOffImage", "ButtonOnImage1",
                                          "ButtonOnImage2"});
        zimEnable(f, "ExtractBackground", capture);
        zimEnable(f, "CaptureAll", capture);
    }
    zimEnable(f, "Preview1", true);
    zimEnable(f, "Clear1", true);
    // MaskWith starts off here and is turned on near the end, once its conditions on the record
    // have been checked.
    zimEnable(f, "MaskWith", false);
    if (name == QLatin1String("LampPositions")) {
        for (const char* n : {"LoadBitmap1", "Copy1", "Paste1", "PasteColour", "ResizeComponent",
                              "ResizeBitmap", "ExtractBackground", "CaptureAll", "Clear1", "Transparency1"})
            zimEnable(f, n, false);
    } else if (controlTag(control) == -1) {
        for (const char* n :
             {"LoadBitmap1", "SaveBitmap1", "Copy1", "Paste1", "ResizeComponent", "ResizeBitmap",
              "ExtractBackground", "CaptureAll", "Clear1", "PasteColour", "Transparency1"})
            zimEnable(f, n, false);
        zimEnable(f, "Preview1", true);
    }
    // The earlier blocks enable Paste1 by control alone. This test comes after them so that the
    // item needs a picture in this program's own clipboard format as well.
    if (!hasBitmap)
        zimEnable(f, "Paste1", false);
    // With no picture there is nothing to save, show, copy, clear or take a size from. Coming this
    // late, it also overrides the Preview1 setting made for a Tag of -1.
    if (image.isNull())
        for (const char* n : {"SaveBitmap1", "ResizeComponent", "Preview1", "Copy1", "Clear1"})
            zimEnable(f, n, false);
    // Masking from other pictures needs fields 7 and 9 to be set and field 23 to be clear, so it
    // excludes the state that loading with variant 2 leaves behind.
    if (name != QLatin1String("BrightMask") && shownRecord.type == 4 &&
        tamb::tagInt(shownRecord.typeTags, 7, 0) != 0 && tamb::tagInt(shownRecord.typeTags, 9, 0) != 0 &&
        !blend)
        zimEnable(f, "MaskWith", true);
    // The tool items whose window the main window did not lend stay off.
    if (!graphicEditorHook)
        zimEnable(f, "GraphicEditor1", false);
    if (!imageTools.preview)
        zimEnable(f, "Preview1", false);
    if (!imageTools.lampMask)
        zimEnable(f, "CreateLampMask1", false);
    if (!imageTools.gradient)
        zimEnable(f, "CreateGradientMask1", false);
    if (!imageTools.discReel)
        zimEnable(f, "DiscReelEditor", false);
}

// ---- loading and saving

namespace {

// The image menu's control and its picture; false when either is missing.
bool zimMenuPicture(ZidProperties& p, QObject*& control, QImage& image)
{
    control = p.imageMenuControl;
    if (!control)
        return false;
    image = p.controlImage(control);
    return !image.isNull();
}

void zimUnreadable(ZidProperties& p, const QString& path)
{
    if (p.statusHook)
        p.statusHook(QStringLiteral("%1 could not be read as a picture").arg(QDir::toNativeSeparators(path)));
}

// The chosen path, or empty.
QString zimAsk(ZidProperties& p, const QString& title, const QString& filter, bool save)
{
    if (p.filePrompt)
        return p.filePrompt(title, filter, save);
    return save ? QFileDialog::getSaveFileName(p.window(), title, QString(), filter)
                : QFileDialog::getOpenFileName(p.window(), title, QString(), filter);
}

} // namespace

// Loads a file into the clicked control. Variants 1 and 2 also resize a type 4 record to the
// picture, and variant 2 goes on to build a mask from the picture's alpha. Other variants store
// the picture only.
void ZidProperties::loadImageField(int variant)
{
    QObject* control = imageMenuControl;
    if (!control || !recordDecoded)
        return;
    const QString path =
        zimAsk(*this, QStringLiteral("Open"), QStringLiteral("Images (*.bmp *.jpg *.png)"), false);
    if (path.isEmpty())
        return;
    QImage image(path);
    if (image.isNull()) {
        zimUnreadable(*this, path);
        return;
    }
    // The check comes before anything is stored, so a refused picture leaves the record unchanged.
    if (!canvasFits(image.width(), image.height()))
        return;
    image = image.convertToFormat(QImage::Format_ARGB32);
    setControlImage(control, image, variant == 1 || variant == 2);
    if (variant != 2 || shownRecord.type != 4)
        return;
    designer::PropertyDescriptor row;
    int tag = 0;
    int d = -1;
    // The descriptor's index plus firstLamp gives the number of the lamp picture across pages, and
    // imageRow must succeed before row.index may be used.
    if (isLampOnImage(control) && imageRow(control, row, tag))
        d = row.index + firstLamp;
    else if (control->objectName() == QLatin1String("OffImage"))
        d = 1;
    // Adding 15 turns 2 to 13 into slots 17 to 28, which lampImageTag maps to nonzero tags.
    // Numbers outside this range have no mask made for them.
    if (d < 2 || d > 13)
        return;
    QImage mask(image.width(), image.height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
        // The alpha value is copied into red, green and blue and the mask itself is opaque. Alpha
        // 128 gives 0xFF808080, alpha 0 gives black and alpha 255 gives white.
        for (int x = 0; x < image.width(); ++x)
            out[x] = 0xFF000000u | static_cast<QRgb>(qAlpha(in[x])) * 0x010101u;
    }
    // For d = 2 the slot is 17 and the mask goes to field 17; for d = 6 the slot is 21 and the
    // field is 58.
    tamb::setTag(shownRecord.typeTags, lampImageTag(d + 15), zimBytes(mask));
    setTypeScalar(9, 1);
    setTypeScalar(23, 1);
    setTypeScalar(7, 1);
    setTypeScalar(8, 0);
    const bool was = loading;
    // The record's new mask and switches must appear in the form, and showRecord refills it.
    // `loading` is held true meanwhile, and recordEdited runs once it has its earlier value again.
    loading = true;
    showRecord();
    loading = was;
    recordEdited();
}

// A classic picture is not written to the record. Its bytes wait in pendingImages under the
// control's name, the form shows them, and the panel is marked as edited.
void ZidProperties::loadClassicImage(QObject* control)
{
    if (!control || !formBuilt())
        return;
    const QString path = zimAsk(*this, QStringLiteral("Load Bitmap"),
                                QStringLiteral("Images (*.bmp *.png *.jpg *.jpeg *.gif)"), false);
    if (path.isEmpty())
        return;
    const QImage image(path);
    if (image.isNull()) {
        zimUnreadable(*this, path);
        return;
    }
    if (!canvasFits(image.width(), image.height()))
        return;
    // A classic layout keeps its pictures without alpha.
    const tamb::Bytes bytes = imageToBmpBytes(image);
    // Keyed by control name, so loading a second picture into the same control replaces the one
    // that was waiting.
    pendingImages[control->objectName()] = bytes;
    designer::showImageField(*form, control->objectName(), bytes);
    setEdited(true);
}

// Draws a loaded picture over the present one from the top left corner. The present size is kept,
// so a larger overlay is cut off at the right and bottom. Without a present picture, the overlay's
// own size is used on a transparent canvas.
void ZidProperties::loadOverlay()
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    const QString path =
        zimAsk(*this, QStringLiteral("Open"), QStringLiteral("Images (*.bmp *.jpg *.png)"), false);
    if (path.isEmpty())
        return;
    const QImage loaded(path);
    if (loaded.isNull()) {
        zimUnreadable(*this, path);
        return;
    }
    QImage base = controlImage(control);
    if (base.isNull()) {
        if (!canvasFits(loaded.width(), loaded.height()))
            return;
        base = zimFilled(loaded.width(), loaded.height(), 0);
    } else {
        base = base.convertToFormat(QImage::Format_ARGB32);
    }
    {
        // The inner block destroys the painter before the picture is passed on, so drawing has
        // ended by the time the picture is encoded.
        QPainter painter(&base);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, loaded);
    }
    setControlImage(control, base, false);
}

// Builds a picture two components wide with the present one in both halves, each copy scaled to
// the component's size. A 40 by 30 component gives an 80 by 30 picture; the component's own size
// stays as it is.
void ZidProperties::doubleUp()
{
    QObject* control = nullptr;
    QImage image;
    if (!zimMenuPicture(*this, control, image))
        return;
    const int w = componentWidth(), h = componentHeight();
    if (!canvasFits(2 * w, h))
        return;
    QImage out = zimFilled(2 * w, h, 0);
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, w, h), image);
        painter.drawImage(QRect(w, 0, w, h), image);
    }
    setControlImage(control, out, false);
}

void ZidProperties::saveBitmap()
{
    QObject* control = nullptr;
    QImage image;
    if (!zimMenuPicture(*this, control, image))
        return;
    QString path = zimAsk(*this, QStringLiteral("Save"), QStringLiteral("Bitmaps (*.bmp)"), true);
    if (path.isEmpty())
        return;
    // The ending is added, not exchanged, so "lamp.png" becomes "lamp.png.bmp" and the name
    // matches the format written.
    if (!path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        path += QLatin1String(".bmp");
    // Written beside the target and renamed in: a failed save leaves the old file whole.
    QSaveFile file(path);
    // The chain stops at the first failure. Without a successful commit, QSaveFile discards what
    // was written.
    const bool ok = file.open(QIODevice::WriteOnly) && image.save(&file, "BMP") && file.commit();
    if (!ok && statusHook)
        statusHook(QStringLiteral("Could not save %1").arg(QDir::toNativeSeparators(path)));
}

// Changes the record's size fields and leaves the picture alone, the opposite of
// resizeBitmapToComponent. A matching size returns early, so the record is not marked edited for
// nothing.
void ZidProperties::resizeComponentToBitmap()
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    const QImage image = controlImage(control);
    if (image.isNull() || (image.width() == componentWidth() && image.height() == componentHeight()))
        return;
    tamb::setTagInt(shownRecord.base, 4, image.width());
    tamb::setTagInt(shownRecord.base, 3, image.height());
    const bool was = loading;
    // The two edits are filled in from the record here, so the panel is put in its loading state
    // while their text changes.
    loading = true;
    setEditNumber(QStringLiteral("PosWidth"), image.width());
    setEditNumber(QStringLiteral("PosHeight"), image.height());
    loading = was;
    recordEdited();
}

void ZidProperties::resizeBitmapToComponent()
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    const QImage image = controlImage(control);
    const int w = componentWidth(), h = componentHeight();
    if (image.isNull() || (image.width() == w && image.height() == h) || !canvasFits(w, h))
        return;
    // Both sides are stretched independently to fit, so the picture's proportions change when they
    // differ from the component's.
    setControlImage(control, image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), false);
}

// Puts the picture on the clipboard as PNG data under a private format name, the one pasteImage
// and the menu's check look for.
void ZidProperties::copyImage()
{
    QObject* control = nullptr;
    QImage image;
    if (!zimMenuPicture(*this, control, image))
        return;
    auto* data = new QMimeData;
    data->setData(QLatin1String(kZimBitmapMime), zimPng(image));
    // The clipboard takes ownership of the QMimeData object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void ZidProperties::pasteImage()
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QLatin1String(kZimBitmapMime)))
        return;
    QByteArray png = data->data(QLatin1String(kZimBitmapMime));
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // The limit is a static setting in Qt, so it also holds for pictures read after this one. It
    // must be set before read(), which is where the pixels are allocated.
    reader.setAllocationLimit(kZimPasteLimitMb);
    // The size comes from the PNG header, which lets an oversized picture be refused before its
    // pixels are decoded. An unreadable header gives an invalid size, and the read below then
    // decides.
    const QSize size = reader.size();
    if (size.isValid() && !canvasFits(size.width(), size.height()))
        return;
    const QImage image = reader.read();
    if (image.isNull()) {
        if (statusHook)
            statusHook(QStringLiteral("The clipboard's picture could not be read"));
        return;
    }
    // Checked again on the decoded picture, because the first test is skipped when the header gave
    // no size.
    if (!canvasFits(image.width(), image.height()))
        return;
    setControlImage(control, image.convertToFormat(QImage::Format_ARGB32), false);
}

// Replaces the picture with a plain area of the clipboard's colour. The size is the component's,
// not that of the picture it replaces.
void ZidProperties::pasteColourImage()
{
    QObject* control = imageMenuControl;
    if (!control || !zimClipboardHas(kZimColourMime))
        return;
    std::uint32_t colour = 0;
    if (!zimClipboardColour(colour)) {
        if (statusHook)
            statusHook(QStringLiteral("The clipboard's colour is not a hexadecimal number"));
        return;
    }
    if (!canvasFits(componentWidth(), componentHeight()))
        return;
    // The alpha bits are forced on, so the text "102030" fills with opaque 0xFF102030.
    setControlImage(control, zimFilled(componentWidth(), componentHeight(), colour | 0xFF000000u), false);
}

// Like pasteColourImage, but the colour comes from the prompt or the colour dialog.
void ZidProperties::fillWithColour()
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    QColor chosen;
    if (colourPrompt) {
        if (!colourPrompt(QColor(Qt::white), chosen))
            return;
    } else {
        chosen = QColorDialog::getColor(Qt::white, window(), QStringLiteral("Colour"));
    }
    // A cancelled QColorDialog returns an invalid colour, which ends the command here before the
    // picture is touched.
    if (!chosen.isValid() || !canvasFits(componentWidth(), componentHeight()))
        return;
    setControlImage(control, zimFilled(componentWidth(), componentHeight(), chosen.rgb() | 0xFF000000u),
                    false);
}

void ZidProperties::previewImage()
{
    QObject* control = imageMenuControl;
    if (!control || !imageTools.preview)
        return;
    const QImage image = controlImage(control);
    if (!image.isNull())
        imageTools.preview(image);
}

void ZidProperties::defaultImage()
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    const QString folder = imageTools.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                              : imageTools.programFolder;
    // Two default files serve all the controls: these three names take the gradient mask, and
    // others take the lamp mask.
    const bool gradient = nameIn(control, {"ReelGradient", "PrismMask1", "PrismMask2"});
    const QString path = folder + (gradient ? QLatin1String("/DefaultMasks/ReelGradientMask.bmp")
                                            : QLatin1String("/DefaultMasks/ReelLampMask.bmp"));
    const QImage image(path);
    if (image.isNull()) {
        zimUnreadable(*this, path);
        return;
    }
    setControlImage(control, image.convertToFormat(QImage::Format_ARGB32), false);
}

// Either removes the picture or paints it white, as prepareImageMenu decided when the menu opened
// on this control.
void ZidProperties::clearImage()
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    if (clearRemoves) {
        setControlImage(control, QImage(), false);
        designer::PropertyDescriptor row;
        int tag = 0;
        if (shownRecord.type == 4 && isLampMask(control) && imageRow(control, row, tag)) {
            // The settings that belong to a removed lamp mask stay in the record, but their first
            // 16 bytes, four of the six numbers, become zero. The last two numbers keep their
            // values. The minimum guards against a field shorter than 16 bytes.
            if (tamb::RecTagEntry* e = tamb::findTag(shownRecord.typeTags, row.index + firstLamp + 75)) {
                std::fill_n(e->value.begin(), std::min<std::size_t>(16, e->value.size()), std::uint8_t{0});
                recordEdited();
            }
        }
        return;
    }
    QImage image = controlImage(control);
    if (image.isNull())
        return;
    // Opaque white at the picture's present size, so the field continues to exist with the same
    // dimensions.
    image = zimFilled(image.width(), image.height(), 0xFFFFFFFFu);
    setControlImage(control, image, false);
}

// ---- pixel tools

void ZidProperties::maskFrom(int bits)
{
    QObject* control = imageMenuControl;
    if (!control || shownRecord.type != 4)
        return;
    QImage target = controlImage(control);
    if (target.isNull())
        return;
    target = target.convertToFormat(QImage::Format_ARGB32);
    std::vector<QImage> sources;
    for (int i = 0; i < 5; ++i) {
        if (!(bits & (1 << i)))
            continue;
        const QImage s = zimDecode(tamb::RecTags::bytes(shownRecord.typeTags, lampImageTag(i + 1)));
        // The loops below read the sources at the target's coordinates, so a picture of another
        // size has to be left out.
        if (!s.isNull() && s.size() == target.size())
            sources.push_back(s.convertToFormat(QImage::Format_ARGB32));
    }
    if (sources.empty())
        return;
    bool changed = false;
    for (int y = 0; y < target.height(); ++y) {
        auto* t = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            bool clear = true;
            // In ARGB32 the alpha is the top byte, so a value above 0x00FFFFFF has some opacity. A
            // single source with alpha 1 at this place is enough to keep the target's pixel.
            for (const QImage& s : sources)
                if (reinterpret_cast<const QRgb*>(s.constScanLine(y))[x] > 0x00FFFFFFu)
                    clear = false;
            const QRgb first = reinterpret_cast<const QRgb*>(sources.front().constScanLine(y))[x];
            // The copied pixel comes from the first source and has alpha 0 here, so the target
            // turns transparent at this place and takes that source's colour bits.
            if (clear && t[x] != first) {
                t[x] = first;
                changed = true;
            }
        }
    }
    // With no pixel changed the record is not written, so it is not marked edited.
    if (changed)
        setControlImage(control, target, false);
}

// Fills the fully transparent pixels of the clicked picture from field 3, the picture of lamp slot
// 1. Only the area both pictures share is processed; the rest keeps its transparency.
void ZidProperties::removeTransparency()
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    QImage target = controlImage(control);
    const QImage source = zimDecode(tamb::RecTags::bytes(shownRecord.typeTags, 3));
    if (target.isNull() || source.isNull())
        return;
    target = target.convertToFormat(QImage::Format_ARGB32);
    const QImage s = source.convertToFormat(QImage::Format_ARGB32);
    const int h = std::min(target.height(), s.height()), w = std::min(target.width(), s.width());
    for (int y = 0; y < h; ++y) {
        auto* t = reinterpret_cast<QRgb*>(target.scanLine(y));
        const auto* src = reinterpret_cast<const QRgb*>(s.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (t[x] <= 0x00FFFFFFu)
                t[x] = src[x];
    }
    setControlImage(control, target, false);
}

// Tag 3 makes the whole picture opaque. The other tags pick a key pixel and make its colour
// transparent throughout: 0 takes the bottom left corner, 1 the centre, and other values the pixel
// that was under the cursor when the menu opened.
void ZidProperties::setTransparency(int tag)
{
    QObject* control = imageMenuControl;
    if (!control)
        return;
    QImage image = controlImage(control);
    if (image.isNull())
        return;
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (tag == 3) {
        for (int y = 0; y < image.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                p[x] |= 0xFF000000u;
        }
        setControlImage(control, image, false);
        return;
    }
    QPoint key;
    if (tag == 0) {
        key = QPoint(0, image.height() - 1);
    } else if (tag == 1) {
        key = QPoint(image.width() / 2, image.height() / 2);
    } else {
        if (!overlayView)
            return;
        // The saved screen position is first mapped into the view and then to a pixel of its
        // bitmap. A position outside the picture has no key colour, so the command ends without a
        // change.
        key = overlayView->controlToBitmap(overlayView->mapFromGlobal(menuCursorPos));
        if (!image.rect().contains(key))
            return;
    }
    // Colours are compared without alpha, so half transparent pixels of the key colour match too.
    // With the key 0xFFFF00FF, matching pixels become 0x00FF00FF: alpha 0, with the colour bits
    // kept.
    const QRgb rgb = image.pixel(key) & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((p[x] & 0x00FFFFFFu) == rgb)
                p[x] = rgb;
    }
    setControlImage(control, image, false);
}

void ZidProperties::captureImage(bool all, bool intoOverlay)
{
    QObject* control = imageMenuControl;
    if (!control || shownKind != 9 || shownIndex < 0 || !cabinet)
        return;
    // shownRecordIndex() is preferred, and shownIndex serves when it gives a negative number.
    const int index = shownRecordIndex() >= 0 ? shownRecordIndex() : shownIndex;
    const QImage picture = cabinet->componentImage(index, all);
    if (picture.isNull())
        return;
    if (!intoOverlay) {
        setControlImage(control, picture, false);
        return;
    }
    // The overlay control is looked up by name in the form, with overlayView as the fallback. If
    // neither exists, setControlImage receives null and does nothing.
    QObject* overlay = form ? form->find(QStringLiteral("CombinedOverlay")) : nullptr;
    if (!overlay)
        overlay = overlayView;
    setControlImage(overlay, picture, false);
}

// Cuts the component's area out of the lamp creator's sheet that matches the clicked control.
// OffImage, OnImage1 and OnImage2 have a sheet; other controls are left unchanged.
void ZidProperties::extractFromLampCreator()
{
    QObject* control = imageMenuControl;
    LampCreator* creator = lampCreatorHook ? lampCreatorHook() : nullptr;
    if (!creator || !control || shownKind != 9)
        return;
    devtool::Bmp32 source;
    const QString name = control->objectName();
    if (name == QLatin1String("OffImage"))
        source = creator->offSheet;
    else if (name == QLatin1String("OnImage1"))
        source = creator->onSheet;
    else if (name == QLatin1String("OnImage2"))
        source = creator->on2Sheet;
    else
        return;
    if (source.width <= 0 || source.height <= 0)
        return;
    const int w = componentWidth(), h = componentHeight();
    if (!canvasFits(w, h))
        return;
    devtool::Bmp32 target = devtool::fromQImage(zimFilled(w, h, 0));
    // Fields 1 and 2 of the base list are the component's left and top. At 10, 20 with a size of
    // 40 by 30, the source rectangle runs from 10, 20 to 50, 50.
    const int x = tamb::tagInt(shownRecord.base, 1, 0), y = tamb::tagInt(shownRecord.base, 2, 0);
    devtool::drawTo(source, target, devtool::Rect{0, 0, w, h}, devtool::Rect{x, y, x + w, y + h});
    setControlImage(control, bitmapToQImage(target), false);
}

// Hands a copy of the picture to the editor, together with a callback that stores it back. The
// control may have no picture yet; the editor then gets the bitmap made from a null image.
void ZidProperties::openInGraphicEditor()
{
    QObject* control = imageMenuControl;
    if (!control || !graphicEditorHook)
        return;
    QImage image = controlImage(control);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32);
    // The editor receives a plain pointer, while the callback holds a share of the bitmap. The
    // bitmap therefore lives as long as some copy of the callback does, and the pointer must not
    // be used after that.
    auto bitmap = std::make_shared<devtool::Bmp32>(devtool::fromQImage(image));
    const std::uint64_t opened = generation;
    // QPointer becomes null when the control is destroyed, so a late save cannot reach a deleted
    // object.
    const QPointer<QObject> target = control;
    auto saveBack = [this, opened, bitmap, target](bool check) {
        // The callback has two uses. With `check` true it reports whether the edited control is
        // still the one shown and changes nothing; with false it stores the bitmap if the
        // generation and control still hold.
        if (check)
            return recordDecoded && generation == opened && !target.isNull();
        if (target && generation == opened)
            setControlImage(target, bitmapToQImage(*bitmap), false);
        return true;
    };
    graphicEditorHook(bitmap.get(), control->objectName() != QLatin1String("Combined"), saveBack, {});
}

// Collects the callbacks that the lamp mask window uses to reach this panel. They capture `this`,
// so they must not be called after the panel is gone.
ZidProperties::LampMaskHooks ZidProperties::lampMaskHooks()
{
    LampMaskHooks h;
    h.lampForMask = [this](int index) {
        if (index < 0)
            return -2;
        const std::vector<int> slots = shownRecord.lampSlots(index + 1);
        const int v =
            static_cast<std::size_t>(index) < slots.size() ? slots[static_cast<std::size_t>(index)] : -1;
        // The answer is -2 for a negative index, an index past the end of the list and a negative
        // entry alike, so the window has one value to test for no lamp.
        return v < 0 ? -2 : v;
    };
    h.apply = [this](std::uint64_t id, const Img32& image, int slot, const MaskSettings& settings) {
        takeEditedImage(id, image, slot, &settings);
    };
    // The window picks a colour for one of its own panels. No change callback is passed, so
    // nothing is stored in the record, and a result of 1 counts as accepted.
    h.pickColour = [this](QWidget* panel) {
        if (!panel || !imageTools.modifyColour)
            return false;
        return imageTools.modifyColour(panel, {}, panel->window()) == 1;
    };
    h.message = [this](const QString& text) {
        if (statusHook)
            statusHook(text);
    };
    return h;
}

// Opens the mask window with the settings last stored for this slot, if there are any. The result
// comes back through the apply hook to takeEditedImage, which checks the generation passed here.
void ZidProperties::createLampMask()
{
    QObject* control = imageMenuControl;
    if (shownKind != 9 || !recordDecoded || !control || !imageTools.lampMask)
        return;
    const int slot = imageSlot(control);
    std::array<std::uint8_t, 24> buffer{};
    bool found = false;
    if (shownRecord.type == 4 && ((slot >= 17 && slot <= 28) || slot == 31)) {
        // Settings can be held in a 24-byte or a 16-byte field. Slot 17 reads tag 92 with 24 bytes
        // or tag 42 with 16; slot 25 reads 100 with 24, or 62 or 86 with 16. If several are
        // present, the later entry in the list overwrites the bytes it covers.
        for (const tamb::RecTagEntry& e : shownRecord.typeTags) {
            std::size_t n = 0;
            if (slot == 31)
                n = e.tag == 104 ? 24 : e.tag == 91 ? 16 : 0;
            else if (e.tag == slot + 75)
                n = 24;
            else if ((slot <= 24 && e.tag == slot + 25) ||
                     (slot >= 25 && (e.tag == slot + 37 || e.tag == slot + 61)))
                n = 16;
            if (n == 0)
                continue;
            // A value shorter than expected is copied only as far as it goes, and bytes not filled
            // by any field remain zero from the buffer's initial state.
            n = std::min(n, e.value.size());
            std::memcpy(buffer.data(), e.value.data(), n);
            found = true;
        }
    }
    MaskSettings settings{};
    // Low byte first, the reverse of the packing in takeEditedImage. A 16-byte field alone fills
    // the first four numbers and leaves the last two at 0.
    for (std::size_t i = 0; i < 6; ++i)
        settings[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(buffer[i * 4]) |
                                                static_cast<std::uint32_t>(buffer[i * 4 + 1]) << 8 |
                                                static_cast<std::uint32_t>(buffer[i * 4 + 2]) << 16 |
                                                static_cast<std::uint32_t>(buffer[i * 4 + 3]) << 24);
    const QImage image = controlImage(control);
    // Null for the settings tells the window that none were stored, as opposed to stored zeros.
    // The pointer is to a local variable, so it is valid only during this call and the values must
    // be copied if they are needed later.
    imageTools.lampMask(lampMaskHooks(), generation, image.isNull() ? 0 : image.width(),
                        image.isNull() ? 0 : image.height(), tamb::tagInt(shownRecord.base, 4, 0),
                        tamb::tagInt(shownRecord.base, 3, 0), slot, found ? &settings : nullptr);
}

void ZidProperties::createGradientMask()
{
    QObject* control = imageMenuControl;
    if (shownKind != 9 || !recordDecoded || !control || !imageTools.gradient)
        return;
    const QImage image = controlImage(control);
    int w = image.width(), h = image.height();
    // A null picture reports a size of 0, so the component's size from the record is used for a
    // mask that does not exist yet.
    if (w <= 0 || h <= 0) {
        w = tamb::tagInt(shownRecord.base, 4, 0);
        h = tamb::tagInt(shownRecord.base, 3, 0);
    }
    // Passes null for the settings, so only the picture field is written when the result arrives.
    imageTools.gradient([this](std::uint64_t id, const Img32& picture,
                               int slot) { takeEditedImage(id, picture, slot, nullptr); },
                        generation, w, h, imageSlot(control));
}

void ZidProperties::discReelEditorClick()
{
    if (!recordDecoded || !imageTools.discReel)
        return;
    const int w = std::max(1, tamb::tagInt(shownRecord.base, 4, 1));
    const int h = std::max(1, tamb::tagInt(shownRecord.base, 3, 1));
    const int stops = tamb::tagInt(shownRecord.typeTags, 2, 12);
    // True for the first opening only, since the flag is set right after and is not reset in this
    // function.
    const bool fresh = !discReelOpened;
    discReelOpened = true;
    imageTools.discReel(w, h, stops, fresh, [this](int which, const QImage& picture) {
        if (!imageMenuControl || !formBuilt())
            return;
        // The target is looked up when a picture arrives, not when the window opens, so it is
        // taken from the form as it is then. Zero selects the disc and other numbers the overlay.
        QObject* c = form->find(which != 0 ? QStringLiteral("Overlay") : QStringLiteral("Disc"));
        if (c)
            setControlImage(c, picture, false);
    });
}

// ---- the colour menu

void ZidProperties::prepareColourMenu(QObject* panel)
{
    colourMenuControl = panel;
    if (!formBuilt())
        return;
    if (QMenu* menu = form->findMenu(QStringLiteral("ColourMenu")))
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("Paste"))
                a->setEnabled(zimClipboardHas(kZimColourMime));
            if (a->objectName() == QLatin1String("ModifyColour"))
                a->setEnabled(static_cast<bool>(imageTools.modifyColour));
        }
}

void ZidProperties::copyColour()
{
    QObject* panel = colourMenuControl;
    if (!panel)
        return;
    // The colour is read from the panel's "rgb" property. A panel without one has no colour to
    // copy, and the clipboard keeps its contents.
    const QVariant rgb = panel->property("rgb");
    if (!rgb.isValid())
        return;
    auto* data = new QMimeData;
    // Written as base 16 text with the alpha bits set, so 0x00FF8000 becomes "ffff8000".
    // zimClipboardColour reads the same form back.
    data->setData(QLatin1String(kZimColourMime), QByteArray::number(rgb.toUInt() | 0xFF000000u, 16));
    QGuiApplication::clipboard()->setMimeData(data);
}

void ZidProperties::pasteColour()
{
    auto* panel = qobject_cast<QWidget*>(colourMenuControl.data());
    if (!panel || shownKind != 9 || !zimClipboardHas(kZimColourMime))
        return;
    std::uint32_t colour = 0;
    if (!zimClipboardColour(colour)) {
        if (statusHook)
            statusHook(QStringLiteral("The clipboard's colour is not a hexadecimal number"));
        return;
    }
    // The panel shows the colour first and then the record receives it; defaultColour ends with
    // the same two steps.
    designer::setPanelColour(panel, colour);
    storeColour(panel, colour);
}

// Picks the default by record type and panel tag. Types or tags without a default return before
// the panel or the record is touched.
void ZidProperties::defaultColour()
{
    auto* panel = qobject_cast<QWidget*>(colourMenuControl.data());
    if (!panel || shownKind != 9)
        return;
    const int t = zimPanelTag(panel, shownRecord.type);
    const std::uint32_t face = tamb::buttonFaceColour() | 0xFF000000u;
    std::uint32_t c = 0;
    switch (shownRecord.type) {
    case 1: c = face; break;
    case 4:
        // The lamp's text colour panel has no Tag of its own, so zimPanelTag gives it 14 and it
        // falls in the black group. Tags 2 to 13 become yellow.
        if (t == 1)
            c = face;
        else if (t >= 2 && t <= 13)
            c = 0xFFFFFF00u;
        else if ((t >= 14 && t <= 22) || t == 26)
            c = 0xFF000000u;
        else
            return;
        break;
    case 5: c = t == 1 ? face : (t == 2 || t == 3) ? 0xFFFFFF00u : 0xFF000000u; break;
    case 7: c = 0xFF00FF00u; break;
    case 38: {
        static constexpr std::uint32_t led[8] = {0xFFC0C0C0u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u,
                                                 0xFF0000FFu, 0xFFFF00FFu, 0xFF00FFFFu, 0xFFFFFFFFu};
        if (t < 1 || t > 8)
            return;
        // Tags count from 1 while the table counts from 0, so tag 2 takes the second entry, red.
        // The range check above keeps the index within the eight entries.
        c = led[t - 1];
        break;
    }
    default: return;
    }
    designer::setPanelColour(panel, c);
    storeColour(panel, c);
}

// Opens the colour window on the panel. Colours sent to the callback are stored and previewed at
// once by applyModifiedColour, while the record is marked edited here, and only for a result of 1.
void ZidProperties::modifyColour()
{
    auto* panel = qobject_cast<QWidget*>(colourMenuControl.data());
    if (!panel || shownKind != 9 || !imageTools.modifyColour)
        return;
    const int t = zimPanelTag(panel, shownRecord.type);
    // The callback holds a QPointer, so if the panel is destroyed while the window is open it
    // passes null, and applyModifiedColour returns.
    const QPointer<QWidget> target = panel;
    const int result = imageTools.modifyColour(
        panel, [this, target, t](std::uint32_t colour) { applyModifiedColour(target.data(), colour, t); },
        window());
    if (result == 1)
        recordEdited();
}

void ZidProperties::applyModifiedColour(QWidget* panel, std::uint32_t colour, int tag)
{
    if (!panel || !recordDecoded)
        return;
    const QString name = panel->objectName();
    // These panels have no colour field of their own: their colour is part of the caption's font
    // entry, so the font is read, changed and written back whole.
    for (const auto& [type, control] : kZimTextPanels)
        if (shownRecord.type == type && name == QLatin1String(control)) {
            if (tag != 14)
                return;
            // A lamp has several texts, and the current text tab selects which font is changed.
            // The other types use position 0.
            const int p = type == 4 ? textTabPosition() : 0;
            designer::FontField font;
            if (!designer::readFont(shownRecord, p, font))
                return;
            // The font keeps red in its lowest byte, the opposite of the panel's order, so red and
            // blue change places and the alpha is dropped: 0xFF102030 becomes 0x00302010.
            font.colour = static_cast<std::int32_t>(((colour & 0xFF) << 16) | (colour & 0xFF00) |
                                                    ((colour >> 16) & 0xFF));
            storeFontEntry(shownRecord, p, font);
            renderPreview();
            return;
        }
    designer::PropertyDescriptor row;
    // Other panels need a descriptor of kind 'c'. Without one nothing is stored and the preview is
    // not drawn again. The stored value is made opaque whatever alpha came in.
    if (designer::findDescriptor(shownRecord, recordDecoded, name.toStdString(), row) && row.kind == 'c') {
        storeDescriptorValue(row, static_cast<std::int32_t>((colour & 0xFFFFFFu) | 0xFF000000u));
        renderPreview();
    }
}
