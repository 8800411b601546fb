// Bands into and out of the Reel Editor: Undo of one reel, Load Band and Load Images from picture
// files, the bitmap clipboard, preview windows and the round trip through the graphic editor.
#include "base/files.h"
#include "editors/lookalike/imageconvert.h"
#include "editors/reel/reeleditorimpl.h"
#include "forms/form.h"
#include "machine/host/settingsstore.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>

#include <algorithm>

namespace toolreel {

namespace {

// Paste looks for this type alone, so a picture offered just as an ordinary image type does not
// enable it.
const QString kReelBitmapMime = QStringLiteral("application/x-tamb-bitmap");
const QString kReelImagesFilter = QStringLiteral("Reel Images (*.bmp, *.jpg, *.png)|*.bmp;*.jpg;*.png");

// Reel number, symbol number and occurrence from a symbol file's name ("fruit-105a.bmp"); false
// for a name that names no symbol 1 to 924.
bool reelSymbolFromName(const QByteArray& name, int& reel, int& symbol, int& occurrence)
{
    // The digits are looked for after the first hyphen. A name without one puts i at the end, v
    // stays 0 and the name is refused.
    qsizetype i = name.indexOf('-');
    i = i < 0 ? name.size() : i + 1;
    long long v = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
        // The cap keeps a long run of digits from overflowing, and at 100000 it is still far above
        // 924, so such a name is refused.
        v = std::min<long long>(v * 10 + (name[i] - '0'), 100000);
        ++i;
    }
    const char next = i < name.size() ? name[i] : '\0';
    // 'a' is 97, so it means occurrence 2, 'b' means 3, and no letter means 1. dumpState adds the
    // same 95 to get the letter back.
    occurrence = next >= 'a' && next <= 'z' ? next - 95 : 1;
    if (v < 1 || v > 924)
        return false;
    // "fruit-105a.bmp" gives 105: reel 1, symbol 5, occurrence 2. A round number such as 100 gives
    // symbol 0, which loadImages turns away.
    reel = static_cast<int>(v / 100);
    symbol = static_cast<int>(v % 100);
    return true;
}

} // namespace

// Returns a reference to one static string, so Load Band and Load Images share the folder and
// change it by plain assignment. It lasts as long as the process.
QString& bandFolder()
{
    // The band dialogs start where the export dialogs do, until the user picks a folder.
    static QString folder = defaultBrowseFolder();
    return folder;
}

QString folderOfFile(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath() + QLatin1Char('/'));
}

// Goes by content, not by name: a leading "BM" picks the BMP decoder and other bytes go to Qt, so
// a PNG renamed to .bmp still loads. If the BMP decoder fails, Qt is not tried.
bool loadBmpOrImage(const QString& path, Img32& picture)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() > 1 && bytes.startsWith("BM"))
        return decodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()), picture) > 0;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return false;
    picture = img32FromQImage(image);
    return true;
}

// The suffix decides here, without regard to case. Names other than bmp, jpg and png are refused
// before the file is opened.
bool loadImageFile(const QString& path, Img32& picture)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return loadBmpOrImage(path, picture);
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("png"))
        return false;
    const QImage image(path);
    if (image.isNull())
        return false;
    picture = img32FromQImage(image);
    // JPEG stores no alpha, so the picture is made fully opaque.
    if (suffix == QLatin1String("jpg"))
        picture.forceOpaque();
    return true;
}

// The PNG keeps pixels and alpha without loss, but not the drawing settings of the bitmap, which
// pasteBitmap therefore sets itself.
void copyBitmapToClipboard(const devtool::Bmp32& bitmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmapToQImage(bitmap).save(&buffer, "PNG");
    auto* data = new QMimeData;
    data->setData(kReelBitmapMime, bytes);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

bool clipboardHasBitmap()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(kReelBitmapMime);
}

// The target is written after the picture has decoded, so a false answer means it is unchanged.
// pasteIntoBand relies on that.
bool pasteBitmap(devtool::Bmp32& target)
{
    if (!clipboardHasBitmap())
        return false;
    const QImage image =
        QImage::fromData(QApplication::clipboard()->mimeData()->data(kReelBitmapMime), "PNG");
    if (image.isNull())
        return false;
    // The assignment replaces just the Img32 part. The drawing settings would otherwise stay from
    // the old picture, so they are reset next.
    static_cast<Img32&>(target) = img32FromQImage(image);
    target.drawMode = 0;
    target.stretchFilter = 0;
    target.masterAlpha = 255;
    return true;
}

// When the messageBox hook is set it answers in place of the dialog. Icon and buttons are passed
// as QMessageBox values in plain ints, and the result is the button chosen.
int ReelEditor::Impl::ask(int icon, const QString& title, const QString& text, int buttons, int defaultButton)
{
    if (messageBox)
        return messageBox(icon, title, text, buttons, defaultButton);
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text,
                    static_cast<QMessageBox::StandardButtons>(buttons), window);
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    return box.exec();
}

void ReelEditor::Impl::warn(const QString& text)
{
    ask(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, QMessageBox::Ok);
}

// Picture, orientation and symbol size describe one another and go back together. Symbol count and
// mode are not restored.
void ReelEditor::Impl::restoreSaved(ReelEntry& e)
{
    e.band = e.savedBand;
    e.horizontal = e.savedHorizontal;
    updateCaptionColour(e);
    e.symbolHeight = e.savedSymbolHeight;
    e.symbolWidth = e.savedSymbolWidth;
}

void ReelEditor::Impl::undoReel()
{
    ReelEntry* r = popupReel();
    if (!r)
        return;
    restoreSaved(*r);
    // The other reels may still hold edits: Apply stays offered, the whole Undo does not.
    if (QWidget* w = control(QStringLiteral("Apply")))
        w->setEnabled(true);
    if (QWidget* w = control(QStringLiteral("Undo")))
        w->setEnabled(false);
}

void ReelEditor::Impl::loadBand()
{
    ReelEntry* r = popupReel();
    if (!r)
        return;
    pictureRequest.initialDir = bandFolder();
    pictureRequest.filter = QStringLiteral("Reel Band (*.bmp, *.jpg, *.png)|*.bmp;*.jpg;*.png");
    pictureRequest.defaultExt = QStringLiteral("bmp");
    pictureRequest.fileName.clear();
    if (!runFileDialog(pictureRequest))
        return;
    const QString file = pictureRequest.fileName;
    // Remembered before the file is read, so the next dialog opens here even if this file cannot
    // be loaded.
    bandFolder() = folderOfFile(file);
    // A file that gives no picture with an area leaves the band as it was: a band without area
    // would be written back as a 0 x 0 picture with no symbol height left.
    Img32 loaded;
    if (!loadImageFile(file, loaded) || loaded.isEmpty()) {
        warn(QStringLiteral("Cannot read ") + QDir::toNativeSeparators(file));
        return;
    }
    static_cast<Img32&>(r->band) = std::move(loaded);
    adoptNewBand(*r);
    // This warns without refusing: 16 symbols of 50 rows make 800, so a band 810 high is reported,
    // kept and marked as edited. The product is taken in 64 bits so that it cannot overflow.
    if (static_cast<long long>(r->symbolCount) * r->symbolHeight != r->band.height)
        warn(QStringLiteral("Band size is not a round multiple of symbol size!"));
    markEdited();
}

void ReelEditor::Impl::loadImages(bool popupOnly)
{
    // With popupOnly the files go to the reel under the menu, and the reel number and occurrence
    // in their names are ignored; otherwise these two pick the reel.
    ReelEntry* only = popupOnly ? popupReel() : nullptr;
    if (popupOnly && !only)
        return;
    pictureRequest.filter = kReelImagesFilter;
    pictureRequest.defaultExt = QStringLiteral("bmp");
    pictureRequest.initialDir = bandFolder();
    if (!runFileDialog(pictureRequest))
        return;
    bandFolder() = folderOfFile(pictureRequest.files.value(0));
    bool placed = false;
    QStringList unreadable;
    for (const QString& file : pictureRequest.files) {
        if (file.toLocal8Bit().size() < 7)
            continue;
        int reelNo = 0, symbol = 0, occurrence = 1;
        if (!reelSymbolFromName(QFileInfo(file).fileName().toLocal8Bit(), reelNo, symbol, occurrence))
            continue;
        ReelEntry* target = only;
        // The test of target inside the loop keeps the first match if two reels share number and
        // occurrence.
        if (!target)
            for (const auto& e : reels)
                if (!target && e->reelNumber == reelNo && e->occurrence == occurrence)
                    target = e.get();
        // Symbols count from 1 in file names and from 0 in placeSymbol. The check drops symbol 0
        // and numbers beyond the reel's count.
        if (!target || symbol < 1 || symbol > target->symbolCount)
            continue;
        devtool::Bmp32 picture;
        if (!loadImageFile(file, picture) || picture.isEmpty()) {
            // Collected so that one warning at the end names the bad files, while the others are
            // still placed.
            unreadable << QDir::toNativeSeparators(file);
            continue;
        }
        placeSymbol(symbol - 1, *target, picture, false);
        placed = true;
    }
    if (placed)
        markEdited();
    if (!unreadable.isEmpty())
        warn(QStringLiteral("Cannot read ") + unreadable.join(QStringLiteral(", ")));
}

void ReelEditor::Impl::pasteIntoBand()
{
    ReelEntry* r = popupReel();
    // Without a picture on the clipboard the band stays as it is: adopting the held band again
    // would take a turned horizontal band for a vertical one.
    if (!r || !pasteBitmap(r->band))
        return;
    adoptNewBand(*r);
    markEdited();
}

// A horizontal band is held turned in memory. This returns an upright copy for copying and
// preview; geWritten makes the opposite turn.
devtool::Bmp32 bandAsStored(const ReelEntry& entry)
{
    if (!entry.horizontal)
        return entry.band;
    devtool::Bmp32 turned;
    rotateCounterClockwise(entry.band, turned);
    return turned;
}

void ReelEditor::Impl::copyReel()
{
    if (ReelEntry* r = popupReel())
        copyBitmapToClipboard(bandAsStored(*r));
}

void ReelEditor::Impl::previewReel()
{
    ReelEntry* r = popupReel();
    if (r && !r->band.isEmpty())
        showPreviewWindow(bandAsStored(*r));
}

void ReelEditor::Impl::showPreviewWindow(const devtool::Bmp32& bitmap)
{
    if (!host.previewWindow)
        return;
    // The window objects are kept in previewWindows; a null answer from the host is not.
    if (QObject* p = host.previewWindow(window.data(), bitmapToQImage(bitmap)))
        previewWindows.emplace_back(p);
}

void ReelEditor::Impl::graphicEditorOnBand()
{
    ReelEntry* r = popupReel();
    // Tells geWritten which reel takes the result. The graphic editor works on geCopy, so the band
    // stays as it is until a write is reported.
    geReel = r;
    if (!popupImage || popupImage->isEmpty() || !host.openGraphicEditor || !r)
        return;
    if (!geCopy)
        geCopy = std::make_shared<devtool::Bmp32>();
    geOpen = true;
    if (r->horizontal)
        rotateCounterClockwise(r->band, *geCopy);
    else
        *geCopy = r->band;
    openGe(geCopy.get());
}

void ReelEditor::Impl::graphicEditorOnView()
{
    // With no reel set geWritten returns at once: here the graphic editor draws straight into the
    // preview or the overlay that popupImage points to.
    geReel = nullptr;
    if (!popupImage || !host.openGraphicEditor)
        return;
    geOpen = true;
    openGe(popupImage);
}

void ReelEditor::Impl::openGe(devtool::Bmp32* bitmap)
{
    std::weak_ptr<int> token = alive;
    // The graphic editor may outlive this editor: both callbacks look at the token first, and the
    // written one keeps the working copy alive while the graphic editor holds it.
    auto written = [this, token, keep = geCopy](bool probe) {
        // A probe asks just whether this editor still exists and changes nothing. A real write
        // always answers false.
        if (probe)
            return !token.expired();
        if (!token.expired()) {
            geWritten();
            // The editor can be alive without a form, and then there are no views to redraw.
            if (form)
                refreshViews();
        }
        return false;
    };
    auto closed = [this, token] {
        if (!token.expired())
            geOpen = false;
    };
    host.openGraphicEditor(bitmap, written, closed);
}

void ReelEditor::Impl::geWritten()
{
    if (!geReel || !geCopy)
        return;
    // Undoes the counter-clockwise turn made in graphicEditorOnBand, so the band returns in the
    // orientation it is held in.
    if (geReel->horizontal)
        rotateClockwise(*geCopy, *geCopy);
    geReel->band = *geCopy;
    updateCaptionColour(*geReel);
    markEdited();
}

} // namespace toolreel
