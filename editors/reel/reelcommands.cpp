// The Reel Editor's handler bindings and popup steps, its file requests, and the text commands
// and state dump of scripted runs.
#include "editors/lookalike/vclctl.h"
#include "editors/reel/reeleditorimpl.h"
#include "editors/reel/scratchviewer.h"
#include "forms/form.h"
#include "layout/layout.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <algorithm>

namespace toolreel {

namespace {

// The colour travels under this type as hexadecimal ARGB text.
const QString kColourMimeType = QStringLiteral("application/x-tamb-colour");

// The clipboard may have no data object at all, so the pointer is tested first.
bool reelClipboardHas(const QString& mime)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(mime);
}

// A submenu is represented by its menuAction, so callers can test and trigger it like a plain
// item. Other objects, and null, give null.
QAction* reelActionOf(QObject* o)
{
    if (auto* menu = qobject_cast<QMenu*>(o))
        return menu->menuAction();
    return qobject_cast<QAction*>(o);
}

// Pads to eight digits, so 0x1a reads 0000001a and dumps line up.
QString reelHex8(std::uint32_t v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

} // namespace

// Turns "label|patterns" pairs into Qt's form: "Reel Band (*.bmp)|*.bmp;*.png" becomes "Reel Band
// (*.bmp) (*.bmp *.png)". A last label without patterns is dropped by the i + 1 test.
QStringList nameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return out;
}

void parsePair(const QString& text, int& x, int& y)
{
    // "12, 7" gives 12 and 7, "12" gives 12 and 0. A missing or unreadable half counts as 0, so
    // the caller gets two numbers whatever the text.
    const QStringList parts = text.split(QLatin1Char(','));
    bool ok = false;
    x = parts.value(0).trimmed().toInt(&ok);
    if (!ok)
        x = 0;
    y = parts.value(1).trimmed().toInt(&ok);
    if (!ok)
        y = 0;
}

bool ReelEditor::Impl::runFileDialog(FileRequest& request)
{
    // Three sources are tried in order: a queued answer of a scripted run, the host's hook, then
    // Qt's dialog. On success they leave the choice in files and its first entry in fileName.
    // False means that nothing was chosen, and the request's lists should then not be used.
    if (!queuedFiles.isEmpty()) {
        // One queued entry is used up per dialog and may name several files, separated by '|'.
        request.files = queuedFiles.takeFirst().split(QLatin1Char('|'));
        // An empty answer stays empty: it chooses nothing rather than a file named ".scr".
        if (request.save && !request.defaultExt.isEmpty() && !request.files.isEmpty() &&
            !request.files.first().isEmpty() && QFileInfo(request.files.first()).suffix().isEmpty())
            request.files.first() += QLatin1Char('.') + request.defaultExt;
        request.fileName = request.files.value(0);
        return !request.fileName.isEmpty();
    }
    if (host.chooseFiles) {
        // No value from the hook means that it declines, and Qt's dialog follows. An empty list is
        // an answer: nothing was chosen.
        if (const std::optional<QStringList> chosen =
                host.chooseFiles(nameFilters(request.filter).join(QStringLiteral(";;")), request.save)) {
            request.files = *chosen;
            // Empty names go first, so the extension below is not added to an empty one.
            request.files.removeAll(QString());
            // For saving only: with the default "bmp" a chosen "reel1" becomes "reel1.bmp", while
            // a name that has a suffix keeps it.
            if (request.save && !request.defaultExt.isEmpty() && !request.files.isEmpty() &&
                QFileInfo(request.files.first()).suffix().isEmpty())
                request.files.first() += QLatin1Char('.') + request.defaultExt;
            request.fileName = request.files.value(0);
            return !request.fileName.isEmpty();
        }
    }
    QString start = request.initialDir;
    // A relative name is placed in the initial folder; an absolute one overrides that folder.
    if (!request.fileName.isEmpty())
        start = QFileInfo(request.fileName).isAbsolute()
                    ? request.fileName
                    : QDir(request.initialDir).filePath(request.fileName);
    QFileDialog dialog(window, QString(), start);
    dialog.setNameFilters(nameFilters(request.filter));
    // The labels already spell out their patterns, and without this the dialog could show them
    // twice.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(QFileInfo(request.fileName).fileName());
    // A cancelled dialog leaves before files is cleared, so the list may still hold an earlier
    // choice. Callers must go by the return value.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.files.clear();
    // Qt returns forward slashes; the rest of the editor is given native separators.
    for (const QString& f : dialog.selectedFiles())
        request.files << QDir::toNativeSeparators(f);
    request.fileName = request.files.value(0);
    return !request.fileName.isEmpty();
}

// The menu's PopupComponent property holds the widget the menu was opened on. The result is null
// without a form, without that menu, or before a widget was recorded.
QWidget* ReelEditor::Impl::popupComponent(const QString& menuName) const
{
    QMenu* menu = form ? form->findMenu(menuName) : nullptr;
    if (!menu)
        return nullptr;
    return qobject_cast<QWidget*>(menu->property("PopupComponent").value<QObject*>());
}

// The commands of the image menu find their reel here: strip label to entry through reelByStrip.
// Null means the menu was not opened on a reel, and callers then do nothing.
ReelEntry* ReelEditor::Impl::popupReel() const
{
    auto* strip = qobject_cast<QLabel*>(popupComponent(QStringLiteral("ImageMenu")));
    return strip ? reelByStrip.value(strip, nullptr) : nullptr;
}

// Points into this object's own preview or overlay, with no ownership passed on. The casts are
// there because the method is const while Paste and the graphic editor write through the pointer.
devtool::Bmp32* ReelEditor::Impl::bigReelMenuImage() const
{
    QWidget* w = popupComponent(QStringLiteral("BigReelMenu"));
    if (!w)
        return nullptr;
    if (w == bigReelLabel())
        return const_cast<devtool::Bmp32*>(&preview);
    if (w == overlayLabel())
        return const_cast<devtool::Bmp32*>(&overlay);
    return nullptr;
}

void ReelEditor::Impl::imageMenuPopup()
{
    ReelEntry* reel = popupReel();
    // Kept for commands that run after the menu has closed. graphicEditorOnBand does nothing while
    // this is null.
    popupImage = reel ? &reel->band : nullptr;
    if (reel) {
        // Scrolling by symbols needs symbols of whole height: 1120 rows for 20 symbols make 56
        // each, 1130 would not divide. The count is tested first to avoid dividing by zero.
        const bool whole = reel->symbolCount != 0 && reel->band.height % reel->symbolCount == 0;
        setActionEnabled(QStringLiteral("ScrollUp"), whole);
        setActionEnabled(QStringLiteral("ScrollDown"), whole);
    }
    setActionEnabled(QStringLiteral("Paste"), clipboardHasBitmap());
    // Offered while at least one scratch slot is free.
    setActionEnabled(QStringLiteral("CopyToScratch"),
                     std::any_of(scratchSlots.begin(), scratchSlots.end(), [](const auto& s) { return !s; }));
    setActionEnabled(QStringLiteral("ConvertToHorizontal1"), reel && !reel->horizontal);
    // geOpen stays set until the graphic editor reports that it closed, so one session runs at a
    // time.
    setActionEnabled(QStringLiteral("GraphicEditor1"), !geOpen);
}

void ReelEditor::Impl::bigReelMenuPopup()
{
    // Must be set before the enabling below, which reads it. Null when the menu was opened on
    // neither the preview nor the overlay.
    popupImage = bigReelMenuImage();
    const bool paste = clipboardHasBitmap();
    setActionEnabled(QStringLiteral("Paste"), paste);
    setActionEnabled(QStringLiteral("Paste2"), paste);
    setActionEnabled(QStringLiteral("GraphicEditor2"), !geOpen && popupImage && !popupImage->isEmpty());
}

void ReelEditor::Impl::bindAll()
{
    // The names below are looked up by the form's text, so they have to match it letter for
    // letter, odd spellings included.
    dfm::Form& f = *form;
    // Every command ends with the strips and views redrawn.
    auto plain = [this, &f](const char* name, std::function<void()> op) {
        // The form is tested after the command has run, so a command that leaves no form behind
        // skips the redraw.
        f.bind(QLatin1String(name), [this, op = std::move(op)] {
            op();
            if (form)
                refreshViews();
        });
    };
    auto withEvent = [this, &f](const char* name, std::function<void(const dfm::Event&)> op) {
        // As above, for handlers that need the event to learn which control sent it.
        f.bindEvent(QLatin1String(name), [this, op = std::move(op)](const dfm::Event& e) {
            op(e);
            if (form)
                refreshViews();
        });
    };
    // The sender's Tag tells the controls of one handler apart.
    auto tagOf = [](const dfm::Event& e, int fallback) {
        // The fallback covers a call without a sender. A sender without a Tag gives 0, since an
        // unset property converts to 0.
        return e.sender ? e.sender->property("Tag").toInt() : fallback;
    };
    plain("ApplyClick", [this] { apply(); });
    plain("UndoClick", [this] { undoAll(); });
    withEvent("RollClick", [this, tagOf](const dfm::Event& e) { rollPreview(tagOf(e, 0)); });
    withEvent("RollClickOverlay", [this, tagOf](const dfm::Event& e) { rollOverlay(tagOf(e, 0)); });
    plain("LoadImagesClick", [this] { loadImages(false); });
    plain("LoadImages2Click", [this] { loadImages(true); });
    plain("LoadBand2Click", [this] { loadBand(); });
    plain("CopyClick", [this] { copyReel(); });
    plain("PasteClick", [this] { pasteIntoBand(); });
    plain("Undo1Click", [this] { undoReel(); });
    plain("PreviewClick", [this] { previewReel(); });
    plain("GraphicEditor1Click", [this] { graphicEditorOnBand(); });
    plain("GraphicEditor2Click", [this] { graphicEditorOnView(); });
    plain("MenuItem1Click", [this] { loadPreviewImage(); });
    plain("Copy2Click", [this] {
        if (devtool::Bmp32* image = bigReelMenuImage())
            copyBitmapToClipboard(*image);
    });
    // With no bitmap on the clipboard pasteBitmap returns false and the image stays, so the answer
    // needs no check here.
    plain("Paste2Click", [this] {
        if (devtool::Bmp32* image = bigReelMenuImage())
            pasteBitmap(*image);
    });
    // Uses popupImage as the last popup step left it, so that step has to have run before.
    plain("Preview1Click", [this] {
        if (popupImage && !popupImage->isEmpty())
            showPreviewWindow(*popupImage);
    });
    plain("CopyToScratchClick", [this] { copySymbolsToScratch(); });
    plain("SaveImagesClick", [this] { exportSymbols(); });
    plain("SaveBands1Click", [this] { exportBands(); });
    plain("SaveBand1Click", [this] { exportBand(); });
    plain("SaveScratchpad1Click", [this] { saveScratchpad(); });
    plain("LoadScratcthpad1Click", [this] { chooseScratchpad(); });
    plain("BrowserClick", [this] { browseScratchpads(); });
    plain("LoadBitmaps1Click", [this] { loadSymbolsToScratch(); });
    withEvent("ImageMenuPopup", [this](const dfm::Event&) { imageMenuPopup(); });
    withEvent("BigReelMenuPopup", [this](const dfm::Event&) { bigReelMenuPopup(); });
    // Runs on each change of the text, so half-typed input is parsed too, with 0 as the default. A
    // missing edit counts as empty text.
    auto border = [this](const char* edit, int& into) {
        auto* e = qobject_cast<QLineEdit*>(control(QLatin1String(edit)));
        into = devtool::parseIntDef(e ? e->text() : QString(), 0);
    };
    plain("BorderXChange", [this, border] { border("BorderX", borderX); });
    plain("BorderYChange", [this, border] { border("BorderY", borderY); });
    // Makes an opaque white band 80 wide with 56 rows per symbol, so 20 symbols give 80 x 1120.
    // The height is a whole multiple of the count, and adoptNewBand comes last, once size and
    // pixels are final.
    auto clearBand = [this](ReelEntry& e) {
        e.band.setSize(80, e.symbolCount * 56);
        e.band.fill(0xFFFFFFFFu);
        adoptNewBand(e);
    };
    plain("Clear1Click", [this, clearBand] {
        if (ReelEntry* r = popupReel()) {
            clearBand(*r);
            markEdited();
        }
    });
    plain("ClearClick", [this, clearBand] {
        for (auto it = reels.rbegin(); it != reels.rend(); ++it)
            clearBand(**it);
        // One mark after the loop covers the whole set of reels.
        markEdited();
    });
    plain("Clear2Click", [this] {
        if (popupImage)
            popupImage->setSize(0, 0);
    });
    plain("Rotate1801Click", [this] {
        if (ReelEntry* r = popupReel()) {
            // Pixels lie row after row without gaps, so reversing the whole array swaps top with
            // bottom and left with right at once: a b / c d becomes d c / b a.
            std::reverse(r->band.pixels.begin(), r->band.pixels.end());
            markEdited();
        }
    });
    plain("Flip1Click", [this] {
        if (ReelEntry* r = popupReel()) {
            Img32& b = r->band;
            for (int y = 0; y < b.height; ++y) {
                // Reversing within one row at a time mirrors left to right and leaves the rows in
                // place. The offset is widened before multiplying so that a large picture does not
                // overflow int.
                auto row = b.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.width;
                std::reverse(row, row + b.width);
            }
            markEdited();
        }
    });
    // Draws into the preview itself, so the overlay becomes part of its pixels.
    plain("AddOverlay1Click", [this] { overlay.drawAt(preview, 0, 0); });
    plain("Clear3Click", [this] {
        // Slots and strip are separate: emptying the slots alone would leave the old pictures
        // visible on the strip.
        for (auto& slot : scratchSlots)
            slot.reset();
        scratchStrip.fill(0xFFFFFFFFu);
    });
    plain("Copy1Click", [this] {
        QWidget* panel = popupComponent(QStringLiteral("ColourMenu"));
        if (!panel)
            return;
        const std::uint32_t ref = vclctl::colourRef(panel);
        // A colour reference holds blue in the high byte and red in the low one, so the two trade
        // places and alpha is set to opaque: 0x00332211 becomes 0xFF112233.
        const std::uint32_t argb = 0xFF000000u | (ref & 0xFFu) << 16 | (ref & 0xFF00u) | (ref >> 16 & 0xFFu);
        auto* data = new QMimeData;
        data->setData(kColourMimeType, QByteArray::number(argb, 16));
        QApplication::clipboard()->setMimeData(data);
    });
    plain("Paste1Click", [this] {
        QWidget* panel = popupComponent(QStringLiteral("ColourMenu"));
        if (!panel || !reelClipboardHas(kColourMimeType))
            return;
        bool ok = false;
        std::uint32_t argb =
            QApplication::clipboard()->mimeData()->data(kColourMimeType).trimmed().toUInt(&ok, 16);
        // Text that is not a hexadecimal number gives black.
        if (!ok)
            argb = 0;
        // The reverse swap, with alpha dropped: 0xFF112233 becomes 0x00332211.
        vclctl::setColourRef(panel, (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16);
    });
    // The band transforms act on the reel the image menu was opened on.
    auto onPopupReel = [this](const std::function<void(ReelEntry&)>& op) {
        if (ReelEntry* r = popupReel())
            op(*r);
    };
    withEvent("ScrollClick", [this, onPopupReel, tagOf](const dfm::Event& e) {
        // Tag 1 means down, other values mean up.
        onPopupReel([this, down = tagOf(e, 0) == 1](ReelEntry& r) { rotateSymbols(r, down); });
    });
    withEvent("RollUpClick", [this, onPopupReel, tagOf](const dfm::Event& e) {
        onPopupReel([this, down = tagOf(e, 0) == 1](ReelEntry& r) { rotatePixels(r, down); });
    });
    plain("ReverseClick", [this, onPopupReel] { onPopupReel([this](ReelEntry& r) { reverseSymbols(r); }); });
    withEvent("SplitTwoClick", [this, onPopupReel, tagOf](const dfm::Event& e) {
        // The Tag picks the part of the split, and the last argument is the number of parts.
        onPopupReel([this, part = tagOf(e, 0)](ReelEntry& r) { splitBand(r, part, 2); });
    });
    withEvent("SplitThreeClick", [this, onPopupReel, tagOf](const dfm::Event& e) {
        onPopupReel([this, part = tagOf(e, 0)](ReelEntry& r) { splitBand(r, part, 3); });
    });
    withEvent("ConvertToHorizontal1Click", [this, onPopupReel](const dfm::Event& e) {
        // An item without a Tag, like a call without a sender, keeps the whole width.
        const int tag = e.sender ? e.sender->property("Tag").toInt() : 0;
        // A Tag of 75 passes 75 percent, and 0 becomes 100.
        onPopupReel(
            [this, percent = tag != 0 ? tag : 100](ReelEntry& r) { convertToHorizontal(r, percent); });
    });
    plain("ResizeBand1Click", [this] { shrinkBand(); });
    plain("AddBoxClick", [this] { addBox(); });
    plain("AddNumberClick", [this] { addNumber(); });
    plain("AddTextClick", [this] { addText(); });
    plain("SymbolFontClick", [this] { chooseFont(control(QStringLiteral("SymFont")), symbolFont); });
    plain("TxtFontClick", [this] { chooseFont(control(QStringLiteral("TextFont")), textFont); });
    withEvent("FontBGClick", [this](const dfm::Event& e) {
        // The sender may be a non-visual object, and the static_cast holds just for widgets.
        if (e.sender && e.sender->isWidgetType())
            chooseSwatchColour(static_cast<QWidget*>(e.sender));
    });
    plain("DefaultBGColourClick", [this] { chooseDefaultBackground(); });
    plain("SetColour1Click", [this] { chooseDefaultBackground(); });
    plain("DefaultClick", [this] { defaultAllBands(); });
    plain("DefaultVertClick", [this] { defaultBand(false); });
    plain("DefaultHorzClick", [this] { defaultBand(true); });
    // The event filter does the work of these.
    for (const char* name : {"FormShow", "FormClose", "FormCloseQuery", "ImageDrop", "ReelDragOver",
                             "BigReelMouseDown", "OverlayMouseDown", "ScratchDrop", "ScratchDrag",
                             "ScratchMouseDown", "BigReelChange", "OverlayChange"})
        f.bind(QLatin1String(name), [] {});
}

// Turns a name from a script into a widget: one of the three views, or "colN" for the strip of the
// reel at index N, counted from 0. Null for other names.
QWidget* ReelEditor::Impl::testTarget(const QString& name) const
{
    if (name == QLatin1String("BigReel") || name == QLatin1String("Overlay") ||
        name == QLatin1String("Scratch"))
        return control(name);
    if (!name.startsWith(QLatin1String("col")) || name.size() < 4)
        return nullptr;
    const QString digits = name.mid(3);
    // toInt would also accept a sign or spaces, so "col-1" has to be stopped before it.
    if (!std::all_of(digits.begin(), digits.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return nullptr;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // ok is false for a number too long for an int; the upper bound guards the index below.
    if (!ok || n < 0 || n >= static_cast<int>(reels.size()))
        return nullptr;
    return reels[static_cast<std::size_t>(n)]->strip;
}

// Plays a menu opening without showing it. The form must exist, which test() has checked. A null
// target is allowed and leads to a menu opened on no reel.
QString ReelEditor::Impl::testPopup(const QString& menuName, QWidget* target, const QString& item)
{
    QMenu* menu = form->findMenu(menuName);
    if (!menu)
        return QStringLiteral("no menu");
    menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(target));
    // Runs the popup step, which enables the items and sets popupImage from the target just
    // stored. Left out, the enabled test below would judge the state of the previous opening.
    Q_EMIT menu->aboutToShow();
    QAction* action = reelActionOf(form->find(item));
    if (!action)
        return QStringLiteral("no item ") + item;
    if (!action->isEnabled())
        return item + QStringLiteral(" disabled");
    action->trigger();
    return item + QStringLiteral(" done");
}

// One line of text with " | " between the parts: first the reels as the editor holds them, then
// its general state, then the records of the layout. Edits not yet applied can be seen by
// comparing the first with the last.
QString ReelEditor::Impl::dumpState() const
{
    QStringList lines;
    for (std::size_t i = 0; i < reels.size(); ++i) {
        const ReelEntry& e = *reels[i];
        lines << QStringLiteral("col%1 reel=%2%3 cls=%4 S=%5 mode=%6 cell=%7x%8 hz=%9 C=%10x%11 sum=%12")
                     .arg(i)
                     .arg(e.reelNumber)
                     .arg(e.occurrence >= 2 ? QString(QChar(e.occurrence + 95)) : QString())
                     .arg(e.componentType)
                     .arg(e.symbolCount)
                     .arg(e.symbolMode)
                     .arg(e.symbolWidth)
                     .arg(e.symbolHeight)
                     .arg(e.horizontal ? 1 : 0)
                     .arg(e.band.width)
                     .arg(e.band.height)
                     .arg(reelHex8(pixelChecksum(e.band)));
    }
    QWidget* undo = control(QStringLiteral("Undo"));
    const auto filled =
        std::count_if(scratchSlots.begin(), scratchSlots.end(), [](const auto& s) { return s != nullptr; });
    lines << QStringLiteral("big=%1x%2 over=%3x%4 apply=%5 undo=%6 scratchSlots=%7 rows=%8 ge=%9")
                 .arg(preview.width)
                 .arg(preview.height)
                 .arg(overlay.width)
                 .arg(overlay.height)
                 .arg(hasUnappliedEdits() ? 1 : 0)
                 .arg(undo && undo->isEnabled() ? 1 : 0)
                 .arg(filled)
                 .arg(rowLabels.size())
                 .arg(geOpen ? 1 : 0);
    if (const tamb::Layout* l = layout()) {
        // Reads the stored records and not the reel entries. Records of other types, and those
        // that do not decode, are left out.
        for (const tamb::LayoutRecord& r : l->records) {
            const int type = static_cast<int>(r.type);
            if (!isBandType(type))
                continue;
            tamb::RecTags tags;
            if (!r.decode(tags))
                continue;
            const tamb::RecTagEntry* pic = tamb::findTag(tags.typeTags, pictureTag(type));
            lines << QStringLiteral("rec serial=%1 cls=%2 num=%3 band=%4 bytes sum=%5")
                         .arg(r.id)
                         .arg(type)
                         .arg(tamb::tagInt(tags.base, 5, 0))
                         .arg(pic ? static_cast<qint64>(pic->value.size()) : qint64{-1})
                         .arg(reelHex8(pic ? byteChecksum(pic->value.data(), pic->value.size()) : 0));
        }
    }
    return lines.join(QStringLiteral(" | "));
}

QString ReelEditor::Impl::test(const QString& command)
{
    // The branches below use form and window without testing them again.
    if (!hasForm())
        return QStringLiteral("no editor");
    const QStringList parts = command.split(QLatin1Char(':'));
    const QString op = parts.value(0);
    // The answer is an argument and so is worked out first; the dump then shows the state after
    // the command.
    auto withDump = [this](const QString& answer) { return answer + QStringLiteral(" || ") + dumpState(); };
    if (op == QLatin1String("dump"))
        return dumpState();
    if (op == QLatin1String("file")) {
        // Takes everything after "file:" unsplit, because a path may contain a colon of its own.
        // It has to be queued before the command that opens the dialog.
        queuedFiles << command.mid(5);
        return QStringLiteral("file queued");
    }
    // "popup:0:Paste" opens the image menu on the first reel and triggers Paste.
    if (op == QLatin1String("popup"))
        return withDump(testPopup(QStringLiteral("ImageMenu"),
                                  testTarget(QStringLiteral("col") + parts.value(1)), parts.value(2)));
    if (op == QLatin1String("bigpopup"))
        return withDump(testPopup(QStringLiteral("BigReelMenu"), testTarget(parts.value(1)), parts.value(2)));
    if (op == QLatin1String("scratchpopup"))
        return withDump(testPopup(QStringLiteral("ScratchPadMenu"), testTarget(QStringLiteral("Scratch")),
                                  parts.value(1)));
    if (op == QLatin1String("colourpopup"))
        return withDump(testPopup(QStringLiteral("ColourMenu"), control(QStringLiteral("DefaultBGColour")),
                                  parts.value(1)));
    if (op == QLatin1String("menu")) {
        // Triggers the item without a popup step, so popupReel and popupImage still refer to
        // whatever the last popup left.
        QAction* a = reelActionOf(form->find(parts.value(1)));
        if (!a)
            return withDump(QStringLiteral("no item"));
        a->trigger();
        return withDump(QStringLiteral("done"));
    }
    if (op == QLatin1String("click")) {
        QAbstractButton* b = nullptr;
        // Keeps the first button found under that name.
        for (QAbstractButton* c : window->findChildren<QAbstractButton*>(parts.value(1)))
            if (!b)
                b = c;
        if (!b)
            return withDump(QStringLiteral("no button"));
        b->click();
        // The state is read after the click, so a button that its own command turns off answers
        // "disabled" although the click took effect.
        return withDump(b->isEnabled() ? QStringLiteral("clicked") : QStringLiteral("disabled"));
    }
    if (op == QLatin1String("text")) {
        const QString rest = command.mid(5);
        // Splits at the first '=', so "text:BorderX=4" sets 4 and a value may itself contain '='
        // or ':'. Without '=' the whole rest serves as both name and value.
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? rest : rest.left(eq);
        const QString value = eq < 0 ? rest : rest.mid(eq + 1);
        auto* edit = qobject_cast<QLineEdit*>(form->find(name));
        if (!edit)
            return QStringLiteral("no edit");
        edit->setText(value);
        // If the form lists the edit as a non-visual node with an OnChange handler, that handler
        // is dispatched from here.
        if (const dfm::Node* node = form->nonVisualNode(name))
            if (const std::string* handler = node->findProp("OnChange"))
                form->dispatch(dfm::propertyText(*handler), QStringLiteral("OnChange"), edit, nullptr);
        return withDump(QStringLiteral("text set"));
    }
    if (op == QLatin1String("drag"))
        return testDrag(parts);
    if (op == QLatin1String("wheel")) {
        auto* strip = qobject_cast<QLabel*>(testTarget(QStringLiteral("col") + parts.value(1)));
        ReelEntry* reel = strip ? reelByStrip.value(strip, nullptr) : nullptr;
        if (!reel)
            return QStringLiteral("no column");
        // rollBand takes no reel as an argument, so the target has to be set here first. The form
        // is "wheel:0:120:shift", with the last part optional.
        wheelReel = reel;
        bool ok = false;
        int delta = parts.value(2).toInt(&ok);
        if (!ok)
            delta = 0;
        rollBand(parts.value(3) == QLatin1String("shift"), delta);
        // This path does not go through the wrappers of bindAll, so it redraws the views itself.
        refreshViews();
        return withDump(QStringLiteral("wheel"));
    }
    if (op == QLatin1String("mode")) {
        auto* strip = qobject_cast<QLabel*>(testTarget(QStringLiteral("col") + parts.value(1)));
        ReelEntry* reel = strip ? reelByStrip.value(strip, nullptr) : nullptr;
        if (!reel)
            return QStringLiteral("no column");
        const int m = parts.value(2).toInt();
        // Modes other than 1 and 2 are stored as 0, so "mode:0:5" sets 0, as does text that is not
        // a number.
        reel->symbolMode = static_cast<std::uint8_t>(m == 1 || m == 2 ? m : 0);
        return withDump(QStringLiteral("mode set"));
    }
    if (op == QLatin1String("viewer")) {
        ScratchViewer* viewer = scratchViewer(parent.data());
        if (!viewer)
            return QStringLiteral("no viewer");
        // Passes on everything after "viewer:" unsplit, so the viewer can parse colons itself.
        return withDump(viewer->test(command.mid(7)));
    }
    if (op == QLatin1String("close")) {
        // Answers without a dump, so no editor state is read once the window has been told to
        // close.
        window->close();
        return QStringLiteral("closed");
    }
    return QStringLiteral("unknown op");
}

} // namespace toolreel
