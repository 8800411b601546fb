// Symbols and bands out to BMP files that Load Images takes back, and the scratchpad to and from
// its ".scr" file: the records, the folder it starts in, and the browser the editor opens.
#include "base/files.h"
#include "editors/reel/reeleditorimpl.h"
#include "editors/reel/scratchviewer.h"
#include "forms/form.h"
#include "machine/host/settingsstore.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace toolreel {

namespace {

// The export commands fill the shared saveRequest, hand it to runFileDialog and go no further when
// that answers false. Pictures come from the entries as the editor holds them, so edits not yet
// applied to the layout are exported too. The scratchpad is held twice, as pictures in
// scratchSlots and as thumbnails in scratchStrip, and loadScratchpad replaces both together. The
// file chooser and the browser both end in loadScratchpad, which checks the file before it clears
// anything.
const QString kExportBmpFilter = QStringLiteral("BMP files (*.bmp)|*.bmp");
const QString kScratchpadFilter = QStringLiteral("Scratchpad (*.scr)|*.scr");

// A setting that names an existing folder, else empty.
QString exportFolderSetting(const char* name)
{
    std::string value;
    if (!vorn::settingsGet(name, value) || value.empty())
        return QString();
    // The stored value is taken as bytes in the local encoding; a path that names a file is
    // treated like a missing setting.
    const QString dir = QString::fromLocal8Bit(value.c_str());
    return QFileInfo(dir).isDir() ? dir : QString();
}

// The letter of the second and later reels that share a reel number; nothing for the first.
QString occurrenceSuffix(const ReelEntry& entry)
{
    // Occurrence 2 gives 'a' and 3 gives 'b', so three reels numbered 4 end in 4, 4a and 4b.
    return entry.occurrence >= 2 ? QString(QChar('a' + entry.occurrence - 2)) : QString();
}

// Cells of 80 x 56 fill two columns row by row: slot 5 is column 1 of row 2, from (80, 112) to
// (160, 168). The 50 slots take 25 rows, which is the 1400 pixels loadScratchpad gives the strip.
devtool::Rect scratchpadCell(int slot)
{
    const int left = 80 * (slot % 2), top = 56 * (slot / 2);
    return {left, top, left + 80, top + 56};
}

} // namespace

QString withTrailingSeparator(const QString& folder)
{
    // A separator added to an empty text would turn "no folder" into the root folder.
    if (folder.isEmpty())
        return folder;
    // Converted before the test, so that a folder already ending in "/" does not get a second
    // separator on a platform whose own is different.
    QString out = QDir::toNativeSeparators(folder);
    if (!out.endsWith(QDir::separator()))
        out += QDir::separator();
    return out;
}

QString defaultBrowseFolder()
{
    const QString browse = exportFolderSetting("BrowseDir");
    return withTrailingSeparator(browse.isEmpty() ? QString::fromLocal8Bit(vorn::programDirectory().c_str())
                                                  : browse);
}

QString initialScratchFolder()
{
    const QString own = exportFolderSetting("ScratchPadDir");
    return own.isEmpty() ? defaultBrowseFolder() : withTrailingSeparator(own);
}

QString& scratchFolder()
{
    // The setting is read once, on the first call; after that the folder changes by assignment
    // through the returned reference, as in chooseScratchpad.
    static QString folder = initialScratchFolder();
    return folder;
}

std::vector<std::uint8_t> scratchpadBytes(const std::array<std::unique_ptr<devtool::Bmp32>, 50>& slots)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i])
            continue;
        // A record is the slot number in four bytes, lowest first, followed directly by its BMP:
        // slot 7 starts 07 00 00 00. No length or record count is written, so a reader has to find
        // the end of each BMP from the BMP itself.
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<std::uint8_t>(i >> (8 * b)));
        const std::vector<std::uint8_t> bmp = encodeBmp(*slots[i]);
        out.insert(out.end(), bmp.begin(), bmp.end());
    }
    return out;
}

void ReelEditor::Impl::exportSymbols()
{
    saveRequest.filter = kExportBmpFilter;
    saveRequest.defaultExt = QStringLiteral("bmp");
    saveRequest.save = true;
    saveRequest.multiSelect = false;
    if (!runFileDialog(saveRequest))
        return;
    const QFileInfo chosen(saveRequest.fileName);
    const QString folder = folderOfFile(saveRequest.fileName);
    QString name = chosen.fileName();
    // Only the part before the last dot is kept: "fruit.bmp" gives the prefix "fruit-". A name
    // without a dot gives no prefix, and the files are then named by their numbers alone.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    name = dot < 0 ? QString() : name.left(dot);
    if (!name.isEmpty())
        name += QLatin1Char('-');
    QStringList failed;
    for (const auto& reel : reels) {
        for (int i = 0; i < reel->symbolCount; ++i) {
            // Reel number, symbol number from 1 in at least two digits, then the letter: symbol 5
            // of the second reel numbered 3 becomes "fruit-305a.bmp".
            const QString file = folder + name + QString::number(reel->reelNumber) +
                                 QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')) +
                                 occurrenceSuffix(*reel) + QStringLiteral(".bmp");
            // A failed write does not stop the rest; the names are gathered for one message at the
            // end.
            if (!extractSymbol(i, *reel).saveBmp(file, false))
                failed << file;
        }
    }
    if (!failed.isEmpty())
        warn(QStringLiteral("Cannot write:\n") + failed.join(QLatin1Char('\n')));
}

void ReelEditor::Impl::exportBands()
{
    saveRequest.filter = kExportBmpFilter;
    // The chosen name is a stem that gets the reel number and ".bmp" below; a default extension
    // would end up in the middle, as in "band.bmp3.bmp".
    saveRequest.defaultExt.clear();
    saveRequest.initialDir = bandFolder();
    saveRequest.fileName = QStringLiteral("band");
    saveRequest.save = true;
    saveRequest.multiSelect = false;
    if (!runFileDialog(saveRequest))
        return;
    const QString base = folderOfFile(saveRequest.fileName) + QFileInfo(saveRequest.fileName).fileName();
    QStringList failed;
    // Reels sharing a number are told apart by their letter, so every band gets a file of its own.
    for (auto it = reels.rbegin(); it != reels.rend(); ++it) {
        const ReelEntry& reel = **it;
        const QString file =
            base + QString::number(reel.reelNumber) + occurrenceSuffix(reel) + QStringLiteral(".bmp");
        // The reels are walked from last to first, so prepending puts the failures back in reel
        // order.
        if (!bandAsStored(reel).saveBmp(file, false))
            failed.prepend(file);
    }
    if (!failed.isEmpty())
        warn(QStringLiteral("Cannot write:\n") + failed.join(QLatin1Char('\n')));
}

void ReelEditor::Impl::exportBand()
{
    ReelEntry* reel = popupReel();
    if (!reel)
        return;
    saveRequest.filter = kExportBmpFilter;
    saveRequest.defaultExt = QStringLiteral("bmp");
    saveRequest.initialDir = bandFolder();
    saveRequest.fileName = QStringLiteral("band") + QString::number(reel->reelNumber);
    saveRequest.save = true;
    saveRequest.multiSelect = false;
    if (!runFileDialog(saveRequest))
        return;
    // Remembered before the write, so the next band command starts here even when this save fails.
    bandFolder() = folderOfFile(saveRequest.fileName);
    if (!bandAsStored(*reel).saveBmp(saveRequest.fileName, false))
        warn(QStringLiteral("Cannot write:\n") + QDir::toNativeSeparators(saveRequest.fileName));
}

void ReelEditor::Impl::saveScratchpad()
{
    saveRequest.filter = kScratchpadFilter;
    saveRequest.defaultExt = QStringLiteral("scr");
    saveRequest.initialDir = scratchFolder();
    saveRequest.save = true;
    saveRequest.multiSelect = false;
    if (!runFileDialog(saveRequest))
        return;
    const std::vector<std::uint8_t> bytes = scratchpadBytes(scratchSlots);
    // The writer takes its path as bytes, so the name goes through Qt's file name encoding first.
    const QByteArray target = QFile::encodeName(saveRequest.fileName);
    if (!vorn::writeFileAtomic(std::string_view(target.constData(), static_cast<std::size_t>(target.size())),
                               bytes.data(), bytes.size()))
        warn(QStringLiteral("Cannot write:\n") + QDir::toNativeSeparators(saveRequest.fileName));
}

bool ReelEditor::Impl::loadScratchpad(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("Cannot read ") + QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // An empty file, which is what an empty scratchpad saves as, is turned down without a message
    // and the slots stay as they are.
    if (bytes.isEmpty())
        return false;
    // Parsed aside first: a damaged or foreign file must not wipe symbols that were never saved.
    std::vector<ScratchRecord> records = readScratchRecords(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    if (records.empty()) {
        warn(QDir::toNativeSeparators(path) + QStringLiteral(" is not a scratchpad"));
        return false;
    }
    // Slots the file does not mention must end up empty, so all are cleared and the strip is
    // painted opaque white before any record is placed.
    for (auto& slot : scratchSlots)
        slot.reset();
    scratchStrip.setSize(160, 1400);
    scratchStrip.fill(0xFFFFFFFFu);
    for (ScratchRecord& r : records) {
        // The number comes from the file and indexes a fixed array, so anything from 50 up is
        // skipped. When a number occurs twice, the later record keeps the slot.
        if (r.index >= static_cast<std::uint32_t>(kScratchSlots))
            continue;
        auto picture = std::make_unique<devtool::Bmp32>();
        static_cast<Img32&>(*picture) = std::move(r.picture);
        // An empty picture still takes its slot but leaves the cell white. Drawing has to come
        // before the move below, which leaves picture null.
        if (!picture->isEmpty())
            devtool::drawTo(*picture, scratchStrip, scratchpadCell(static_cast<int>(r.index)),
                            devtool::Rect(0, 0, picture->width, picture->height));
        scratchSlots[r.index] = std::move(picture);
    }
    return true;
}

void ReelEditor::Impl::chooseScratchpad()
{
    scratchRequest.filter = kScratchpadFilter;
    scratchRequest.defaultExt = QStringLiteral("scr");
    scratchRequest.initialDir = scratchFolder();
    scratchRequest.fileName.clear();
    scratchRequest.save = false;
    scratchRequest.multiSelect = false;
    if (!runFileDialog(scratchRequest))
        return;
    // The folder is kept whether or not the file turns out to be a scratchpad.
    scratchFolder() = folderOfFile(scratchRequest.fileName);
    loadScratchpad(scratchRequest.fileName);
}

void ReelEditor::Impl::browseScratchpads()
{
    QPointer<ScratchViewer> viewer = scratchViewer(parent.data());
    auto* dialog = viewer && viewer->form ? qobject_cast<QDialog*>(viewer->form->window.data()) : nullptr;
    if (!dialog)
        return;
    // A local weak copy, because after exec() even reading a member would touch freed memory if
    // the editor was deleted meanwhile; the token expires when alive goes with the Impl.
    const std::weak_ptr<int> token = alive;
    const int result = dialog->exec();
    // The editor may have gone while the dialog ran its own event loop.
    if (token.expired() || !viewer)
        return;
    // 1 is QDialog::Accepted; any other result leaves the scratchpad alone.
    if (result == 1 && !viewer->selectedFile.isEmpty())
        loadScratchpad(viewer->selectedFile);
}

QWidget* ReelEditor::Impl::scratchWidget() const
{
    return control(QStringLiteral("Scratch"));
}

} // namespace toolreel
