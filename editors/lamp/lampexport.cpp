// The lamp export window: its form and handlers, the export of lamp pictures and sheets and
// their import. The batch tools are in lampexportbatch.cpp.
#include "editors/lamp/lampexport.h"

#include "editors/lamp/lampfilename.h"
#include "editors/lookalike/imageconvert.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "machine/desktop/tooldialogs.h"
#include "render/recimages.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

// Moves lamp pictures between the layout's current screen and BMP files. Form events reach the
// export and import methods through the bindings; these read the chosen type from the form, turn
// it into state indices with exportStatesOf and walk the result of lamps(). That result holds
// decoded copies, so an import changes a lamp only once storeRecord puts its tags back. The
// suffixes here build the file names on export and the sheet names on import, which must agree.
// The two import counters are shared: importImages resets them, importFile raises them.
const char* const LampExport::kStateSuffixes[LampExport::kStates] = {"_Off", "_On1", "_On2", "_On3", "_On4"};

namespace {

// Export type items: 0 None, 1 Background, 2..6 one state, 7 Overlapping, 8 All, 9 All + BG.
constexpr int kExportBackground = 1, kExportOverlapping = 7, kExportAllBackground = 9;
// Import type items: 0 None, 1 Background, 2..6 one state, 7 All, 8 All + BG.
constexpr int kImportBackground = 1, kImportAll = 7, kImportAllBackground = 8;
// Record type numbers: lamps() skips records that are not type 4, and backgroundSize() demands
// type 1 of the screen's first record.
constexpr int kExportLampType = 4, kExportBackgroundType = 1;
constexpr int kExportLampSlots = 12;
constexpr std::uint32_t kExportSheetWhite = 0xFFFFFFFFu;
// A picture file larger than this is no lamp picture or sheet: it is not read at all.
constexpr qint64 kExportMaxFile = qint64{4} * 1024 * 1024 * 1024;

bool exportSizeFits(std::int64_t w, std::int64_t h)
{
    // The sides are bounded before the product is taken, and the product is 64-bit, so large
    // dimensions from a record cannot overflow into an acceptable value.
    return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

// The states an export or import type stands for.
std::vector<int> exportStatesOf(int type, int firstAll, int lastAll)
{
    // Types 2 to 6 map to states 0 to 4, so type 3 gives {1}, On1. A type from firstAll to lastAll
    // gives all five states; 0 and 1 give none. The caller passes the range because "All" is item
    // 8 in the export list but 7 in the import list.
    std::vector<int> out;
    if (type >= 2 && type <= 6)
        out.push_back(type - 2);
    else if (type >= firstAll && type <= lastAll)
        for (int s = 0; s < LampExport::kStates; ++s)
            out.push_back(s);
    return out;
}

} // namespace

LampExport::LampExport(QWidget* parent, Host hostIn) : host(std::move(hostIn))
{
    // The window can fail to build. The object then exists without handlers, and the export and
    // import methods return at their isBuilt() test.
    form = std::make_unique<dfm::Form>(QStringLiteral("TLAMPEXPORTFORM"), parent, false);
    form->fallback = [](const dfm::Event&) {};
    if (form->window)
        bindHandlers();
}

LampExport::~LampExport()
{
    // The callbacks go first, so anything that runs while the window is being destroyed finds
    // changed() and edited() with nothing to call. The window is deleted while its form still
    // exists.
    host = Host();
    if (form && form->window)
        delete form->window.data();
    form.reset();
}

bool LampExport::isBuilt() const
{
    return form && form->window;
}

QWidget* LampExport::widget() const
{
    return form ? form->window.data() : nullptr;
}

void LampExport::showWindow()
{
    QWidget* w = widget();
    if (!w)
        return;
    w->show();
    // show() alone does not bring a window forward that is already open behind another one.
    w->raise();
    w->activateWindow();
}

void LampExport::bindHandlers()
{
    dfm::Form& f = *form;
    // The handlers capture this, so they must not outlive the object; the destructor deletes the
    // window for that reason before the members go.
    f.bind(QStringLiteral("FormShow"), [this] { formShow(); });
    f.bind(QStringLiteral("GameDirClick"), [this] { gameDirClick(); });
    f.bind(QStringLiteral("CurrentClick"), [this] { gameDirClick(); });
    f.bind(QStringLiteral("BrowseClick"), [this] { browseClick(); });
    f.bind(QStringLiteral("ExportTypeClick"), [this] { updateExportButtons(); });
    f.bind(QStringLiteral("ImportTypeClick"), [this] { updateImportButtons(); });
    f.bind(QStringLiteral("ExtractTypeClick"), [this] { updateApply("ExtractType", "ExtractApply"); });
    f.bind(QStringLiteral("MaskTypeClick"), [this] { updateApply("MaskType", "MaskApply"); });
    f.bind(QStringLiteral("CopyTypeClick"), [this] { updateApply("CopyType", "CopyApply"); });
    f.bind(QStringLiteral("ExportImage1Click"), [this] { exportImages(); });
    f.bind(QStringLiteral("ExportSheet1Click"), [this] { exportSheets(); });
    f.bind(QStringLiteral("ImportImage1Click"), [this] { importImages(); });
    f.bind(QStringLiteral("ImportSheet1Click"), [this] { importSheets(); });
    f.bind(QStringLiteral("ExtractApplyClick"), [this] { extractBackground(); });
    f.bind(QStringLiteral("MaskApplyClick"), [this] { maskImages(); });
    f.bind(QStringLiteral("CopyApplyClick"), [this] { copyToBackground(); });
    f.bind(QStringLiteral("SetGraphicApplyClick"), [this] { setToGraphic(); });
}

// ---- controls

int LampExport::index(const char* control) const
{
    // Callers rely on 0 meaning None and on values above 0 being a real choice.
    return dfm::controlIndex(form->find(QLatin1String(control)));
}

bool LampExport::checked(const char* control) const
{
    // The cast gives null for a missing control or one that is no button, and both read as
    // unchecked.
    auto* b = qobject_cast<QAbstractButton*>(form->find(QLatin1String(control)));
    return b && b->isChecked();
}

void LampExport::setEnabled(const char* control, bool on)
{
    if (auto* w = qobject_cast<QWidget*>(form->find(QLatin1String(control))))
        w->setEnabled(on);
}

QString LampExport::exportPath() const
{
    auto* e = qobject_cast<QLineEdit*>(form->find(QStringLiteral("ExportPath")));
    return e ? e->text() : QString();
}

void LampExport::inform(const QString& text)
{
    tooldialogs::message(widget(), QMessageBox::Information, QStringLiteral("Information"), text,
                         QMessageBox::Ok);
}

void LampExport::changed(bool clearSelection)
{
    // clearSelection is true only after an import that appended lamp records.
    if (host.layoutChanged)
        host.layoutChanged(clearSelection);
}

void LampExport::edited()
{
    if (host.markEdited)
        host.markEdited();
}

void LampExport::updateExportButtons()
{
    const int c = index("ExportType");
    setEnabled("ExportImage1", c > 0);
    // Overlapping picks single lamps, which has no sheet form; exportSheets() likewise makes no
    // state sheets for it.
    setEnabled("ExportSheet1", c > 0 && c != kExportOverlapping);
}

void LampExport::updateImportButtons()
{
    const int c = index("ImportType");
    setEnabled("ImportImage1", c > 0);
    setEnabled("ImportSheet1", c > 0);
}

void LampExport::updateApply(const char* group, const char* button)
{
    setEnabled(button, index(group) > 0);
}

void LampExport::formShow()
{
    // These lists return to None each time the window is shown, so the buttons that depend on them
    // start out disabled.
    for (const char* g : {"ExportType", "ImportType", "ExtractType", "MaskType"})
        dfm::setControlIndex(form->find(QLatin1String(g)), 0);
    updateExportButtons();
    updateImportButtons();
    updateApply("ExtractType", "ExtractApply");
    updateApply("MaskType", "MaskApply");
    // Showing the window also puts the game folder back in the path field. A folder picked with
    // Browse stays with the host and is where the next Browse starts.
    gameDirClick();
}

void LampExport::gameDirClick()
{
    QString folder = host.gameFolder ? host.gameFolder() : QString();
    // File names are later joined on with a slash, so trailing separators go: "/games//" becomes
    // "/games". The size test keeps a lone "/" intact.
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    if (auto* e = qobject_cast<QLineEdit*>(form->find(QStringLiteral("ExportPath"))))
        e->setText(QDir::toNativeSeparators(folder));
}

void LampExport::browseClick()
{
    const QString start = host.exportFolder ? host.exportFolder() : QString();
    const QString chosen = tooldialogs::chooseFolder(widget(), QStringLiteral("Select Export Folder"), start);
    // A cancelled dialog leaves both the field and the remembered folder as they were.
    if (chosen.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(chosen);
    if (host.setExportFolder)
        host.setExportFolder(native);
    if (auto* e = qobject_cast<QLineEdit*>(form->find(QStringLiteral("ExportPath"))))
        e->setText(native);
}

// ---- the lamps of the screen

std::vector<LampExport::Lamp> LampExport::lamps()
{
    // Each entry carries its index in host.records(), which storeRecord needs. It is not the
    // position in this vector, since other record types and undecodable lamps are left out.
    std::vector<Lamp> out;
    const std::vector<tamb::LayoutRecord>& records = host.records();
    for (int i : layoutrec::groupRecordIndices(host)) {
        const tamb::LayoutRecord& r = records[static_cast<std::size_t>(i)];
        if (r.type != kExportLampType)
            continue;
        Lamp l{i, {}, {}};
        if (!r.decode(l.tags))
            continue;
        l.info = layoutrec::lampInfo(r, l.tags);
        out.push_back(std::move(l));
    }
    return out;
}

bool LampExport::overlapsOtherLamp(int recordIndex)
{
    const std::vector<tamb::LayoutRecord>& records = host.records();
    // The index may come from any caller, so it is checked before use; a bad index or a record
    // that does not decode counts as not overlapping.
    if (recordIndex < 0 || static_cast<std::size_t>(recordIndex) >= records.size())
        return false;
    tamb::RecTags tags;
    const tamb::LayoutRecord& own = records[static_cast<std::size_t>(recordIndex)];
    if (!own.decode(tags))
        return false;
    const QRect r = layoutrec::lampInfo(own, tags).bounds;
    // Every call decodes the screen's lamps again, so calling this for each lamp grows with the
    // square of their number. A lamp covering x 0 to 9 does not meet one starting at x 10.
    for (const Lamp& l : lamps())
        if (l.index != recordIndex && l.info.bounds.intersects(r))
            return true;
    return false;
}

bool LampExport::backgroundSize(int& width, int& height)
{
    const std::vector<int> screen = layoutrec::groupRecordIndices(host);
    if (screen.empty())
        return false;
    // Only the first record is looked at, so a Background further down does not count. On failure
    // width and height keep the caller's values.
    const tamb::LayoutRecord& r = host.records()[static_cast<std::size_t>(screen.front())];
    tamb::RecTags tags;
    if (r.type != kExportBackgroundType || !r.decode(tags))
        return false;
    // Width is tag 4 and height is tag 3, in that order. A missing tag gives 0, which
    // exportSizeFits() refuses.
    width = tamb::tagInt(tags.base, 4, 0);
    height = tamb::tagInt(tags.base, 3, 0);
    return true;
}

QString LampExport::pictureName(int x, int y, int lamp, int state, int sequence)
{
    // The suffix brings its own underscore, hence no separator between %3 and %4: lamp 5 at (10,
    // 20), state 0, sequence 1 gives "10_20_5_Off_1.bmp". The state indexes the suffix table and
    // must be 0 to 4.
    return QStringLiteral("%1_%2_%3%4_%5.bmp")
        .arg(x)
        .arg(y)
        .arg(lamp)
        .arg(QLatin1String(kStateSuffixes[state]))
        .arg(sequence);
}

// ---- export

void LampExport::Writes::save(const devtool::Bmp32& bitmap, const QString& path)
{
    if (bitmap.saveBmp(path, false)) {
        ++written;
        return;
    }
    // The old count is tested before it rises, so only the first failure stores its path.
    if (failed++ == 0)
        firstFailed = QDir::toNativeSeparators(path);
}

QString LampExport::Writes::summary(const QString& done) const
{
    QString text = done;
    if (failed > 0)
        text += u'\n' + QStringLiteral("%1 could not be written, first %2").arg(failed).arg(firstFailed);
    return text;
}

bool LampExport::writeBackground(const QString& folder, Writes& writes)
{
    // False means there was no picture to write. A failed write still returns true and shows up in
    // the failure count instead.
    const QImage picture = host.backgroundPicture ? host.backgroundPicture() : QImage();
    if (picture.isNull())
        return false;
    writes.save(devtool::fromQImage(picture), folder + QStringLiteral("/background.bmp"));
    return true;
}

void LampExport::exportImages()
{
    if (!isBuilt())
        return;
    const int c = index("ExportType");
    const bool overwrite = checked("OverWrite");
    // The text as typed is kept for the message; the copy with forward slashes is used to build
    // paths.
    const QString shown = exportPath();
    const QString folder = QDir::fromNativeSeparators(shown);
    Writes writes;
    if (c == kExportBackground || c == kExportAllBackground)
        writeBackground(folder, writes);
    // Overlapping lies inside this range, so it yields all five states and the lamps are filtered
    // below.
    for (int s : exportStatesOf(c, kExportOverlapping, kExportAllBackground)) {
        for (const Lamp& l : lamps()) {
            if (c == kExportOverlapping && !overlapsOtherLamp(l.index))
                continue;
            // Off and On1 both go by the first lamp slot.
            std::vector<int> slots = host.lampSlots(l.tags, kExportLampSlots);
            // Padding to 12 entries makes the indexing below valid however many slots the host
            // returns; -2 is the value of an empty slot.
            slots.resize(kExportLampSlots, -2);
            // States 0 and 1 read slot 0, state 4 reads slot 3. A negative entry is no lamp
            // number, so no file is named after it.
            const int n = slots[static_cast<std::size_t>(std::max(s - 1, 0))];
            if (n < 0)
                continue;
            const QImage picture = host.image(l.tags, s + 1);
            if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
                continue;
            // Without OverWrite the sequence number climbs to the first free name: with _1 and _2
            // on disk the picture becomes _3. With it the name stays at _1, so lamps sharing
            // position, number and state write to the same file.
            int k = 1;
            QString path = folder + u'/' + pictureName(l.info.x, l.info.y, n, s, k);
            while (!overwrite && QFileInfo::exists(path))
                path = folder + u'/' + pictureName(l.info.x, l.info.y, n, s, ++k);
            writes.save(layoutrec::pictureToBmp(picture, l.info.transparent), path);
        }
    }
    // An export that found nothing to write stays silent; one with only failures still reports
    // them.
    if (writes.written > 0 || writes.failed > 0)
        inform(writes.summary(QStringLiteral("%1 image(s) exported to %2").arg(writes.written).arg(shown)));
}

void LampExport::exportSheets()
{
    if (!isBuilt())
        return;
    int w = 0, h = 0;
    if (!backgroundSize(w, h))
        return;
    const int c = index("ExportType");
    const QString shown = exportPath();
    const QString folder = QDir::fromNativeSeparators(shown);
    const std::vector<int> states =
        c == kExportOverlapping ? std::vector<int>() : exportStatesOf(c, 8, kExportAllBackground);
    // The size matters only when a sheet is drawn, and it is tested before the first write so that
    // a refused export leaves no files behind.
    if (!states.empty() && !exportSizeFits(w, h)) {
        inform(QStringLiteral("The background is %1 x %2: no sheet of that size can be made").arg(w).arg(h));
        return;
    }
    Writes writes;
    if (c == kExportBackground || c == kExportAllBackground)
        writeBackground(folder, writes);
    devtool::Bmp32 sheet;
    sheet.setSize(w, h);
    for (int s : states) {
        // One bitmap serves all states, so it is wiped each time; otherwise the lamps of the
        // previous state would show through.
        sheet.fill(kExportSheetWhite);
        bool drawn = false;
        for (const Lamp& l : lamps()) {
            devtool::Bmp32 b = layoutrec::pictureToBmp(host.image(l.tags, s + 1), l.info.transparent);
            if (b.isEmpty())
                continue;
            // The picture's corner colour is its see-through colour on the sheet.
            const std::uint32_t key =
                b.pixels[static_cast<std::size_t>(b.height - 1) * b.width] & 0x00FFFFFFu;
            // Alpha is masked off before comparing, so only RGB decides. With key 0x00FF00FF, a
            // pixel 0xFFFF00FF turns into 0x00FF00FF and vanishes, while 0x80102030 becomes the
            // solid 0xFF102030.
            for (std::uint32_t& p : b.pixels)
                p = (p & 0x00FFFFFFu) == key ? p & 0x00FFFFFFu : p | 0xFF000000u;
            b.drawMode = 1;
            // Lamps are drawn in record order, so where two overlap the later record ends up on
            // top.
            b.drawAt(sheet, l.info.x, l.info.y);
            drawn = true;
        }
        // A state for which no lamp has a picture produces no file rather than a blank white
        // sheet.
        if (!drawn)
            continue;
        // Drawing may leave mixed alpha values. They are made opaque because loadBmpFile() can
        // take alpha bytes from a file as real transparency.
        for (std::uint32_t& p : sheet.pixels)
            p |= 0xFF000000u;
        // The name carries no sequence number, so an existing sheet is replaced whatever OverWrite
        // says; importSheets() looks for exactly this name.
        writes.save(sheet, folder + QStringLiteral("/sheet") + QLatin1String(kStateSuffixes[s]) +
                               QStringLiteral(".bmp"));
    }
    if (writes.written > 0 || writes.failed > 0)
        inform(writes.summary(QStringLiteral("%1 sheet(s) exported to %2").arg(writes.written).arg(shown)));
}

// ---- import

bool LampExport::loadBmpFile(const QString& path, devtool::Bmp32& bitmap)
{
    QFile file(path);
    // The size is checked before readAll(), which would otherwise pull the whole file into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kExportMaxFile)
        return false;
    const QByteArray bytes = file.readAll();
    // The layouts' own reader first: it keeps the alpha bytes of a 32-bit BMP (Qt's reader takes
    // them as padding) unless every one is 0, as writers without alpha leave them.
    QImage image = imageFromBmpBytes(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    if (image.isNull())
        image.loadFromData(bytes);
    if (image.isNull())
        return false;
    bitmap = devtool::fromQImage(image);
    return !bitmap.isEmpty();
}

void LampExport::importImages()
{
    if (!isBuilt())
        return;
    // importFile() only adds to these, so they start from zero for each import, whether it takes
    // picked files or a whole folder.
    lampsCreated = 0;
    imagesImported = 0;
    if (checked("ImportAll")) {
        importFolder(QDir::fromNativeSeparators(exportPath()));
    } else {
        const QStringList files = tooldialogs::openFiles(widget(), QString(), exportPath(),
                                                         QStringLiteral("All (*.bmp);;Bitmaps (*.bmp)"));
        if (!files.isEmpty()) {
            edited();
            for (const QString& f : files)
                importFile(f);
        }
    }
    if (lampsCreated != 0 || imagesImported != 0) {
        inform(
            QStringLiteral("%1 image(s) imported, %2 lamp(s) created").arg(imagesImported).arg(lampsCreated));
        edited();
    }
    // Appended records make a fresh selection necessary, so it is cleared only when lamps were
    // created.
    changed(lampsCreated > 0);
}

void LampExport::importFolder(const QString& folder)
{
    // QDir treats an empty path as the working directory, which would then be walked by mistake.
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    // The order decides the result: the sequence number is not used on import, so of
    // "10_20_5_Off_1.bmp" and "10_20_5_Off_2.bmp" the second is applied last and its picture
    // stays.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            // A link may lead back to a folder above: the walk would never end.
            if (!e.isSymLink())
                importFolder(e.absoluteFilePath());
        } else if (e.suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0) {
            importFile(e.absoluteFilePath());
        }
    }
}

void LampExport::importFile(const QString& path)
{
    if (!isBuilt())
        return;
    const int c = index("ImportType");
    const QString name = QFileInfo(path).fileName();
    // This name holds no position or lamp number, so it is handled before the parser. The
    // comparison is case-sensitive.
    if (name == QLatin1String("background.bmp")) {
        if (c != kImportBackground && c != kImportAllBackground)
            return;
        devtool::Bmp32 bmp;
        if (!loadBmpFile(path, bmp))
            return;
        if (host.setBackgroundPicture)
            host.setBackgroundPicture(bitmapToQImage(bmp));
        ++imagesImported;
        return;
    }
    // The parser gets a view into these bytes, so they are held in a named variable that outlives
    // the call.
    const QByteArray bytes = name.toUtf8();
    const auto parsed =
        lampfile::parseName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!parsed)
        return;
    const int d = lampfile::stateIndex(parsed->state);
    // The import list is two ahead of the state index: an On1 file has d = 1 and needs type 3 or
    // one of the "All" types. Testing this first avoids loading pictures that are not wanted.
    if (d < 0 || (c != d + 2 && c != kImportAll && c != kImportAllBackground))
        return;
    devtool::Bmp32 bmp;
    if (!loadBmpFile(path, bmp))
        return;
    const QImage picture = bitmapToQImage(bmp);
    const int X = parsed->x, Y = parsed->y, N = parsed->lamp;

    // The position must match exactly, and the first lamp found there settles the file: each path
    // through the rest of this body returns.
    for (Lamp& l : lamps()) {
        if (l.info.x != X || l.info.y != Y)
            continue;
        std::vector<int> slots = host.lampSlots(l.tags, kExportLampSlots);
        slots.resize(kExportLampSlots, -2);
        // A count outside the slots (a damaged record) counts as none assigned.
        const int assigned = std::clamp(l.info.assigned, 0, kExportLampSlots);
        // pos counts from 1 so that it compares directly with the state index. With slots {5, 7},
        // N = 7 and an On2 file, pos and d are both 2 and the slots stay as they are.
        int pos = -1;
        for (int i = 0; i < assigned; ++i)
            if (slots[static_cast<std::size_t>(i)] == N) {
                pos = i + 1;
                break;
            }
        if (l.info.number != N && pos != d) {
            // The four On states have one slot each. With all four taken the file is dropped, and
            // no new lamp is made on top of this one.
            if (assigned >= 4)
                return;
            // The assigned count doubles as the index of the next slot. With slots {5, -2, ...},
            // one assigned and N = 7, slot 1 goes from -2 to 7 and the count becomes 2.
            // Overwriting a slot that already held a number leaves the count alone.
            const int old = slots[static_cast<std::size_t>(assigned)];
            slots[static_cast<std::size_t>(assigned)] = N;
            int count = assigned;
            if (old == -2 && N > -2)
                count = std::min(assigned + 1, kExportLampSlots);
            else if (old >= -1 && N == -2)
                count = std::max(assigned - 1, 0);
            host.setLampSlots(l.tags, slots);
            // Tag 28 holds the number of assigned slots and has to follow the change made to the
            // slots.
            tamb::setTagInt(l.tags.base, 28, count);
        }
        host.setImage(l.tags, d + 1, picture);
        // Until here only the decoded copy has changed; the file counts as imported only if the
        // record could be written back.
        if (layoutrec::storeRecord(host, l.index, l.tags))
            ++imagesImported;
        return;
    }
    if (!checked("CreateMissing"))
        return;
    // Reached only when no lamp sits at this position. The new lamp takes its size from the
    // picture.
    tamb::RecTags tags = tamb::RecTags::make(kExportLampType, X, Y, bmp.width, bmp.height, N);
    if (const int group = host.currentGroup ? host.currentGroup() : 0; group != 0)
        tamb::setTagInt(tags.base, 61, group);
    std::vector<int> slots(kExportLampSlots, -2);
    // The number goes into the first slot whatever state the file has, so a lamp created from an
    // On3 file still counts one assigned slot.
    slots[0] = N;
    host.setLampSlots(tags, slots);
    tamb::setTagInt(tags.base, 28, N > -2 ? 1 : 0);
    // The same values setToGraphic() writes for type tags 7 and 8.
    tamb::setTagByte(tags.typeTags, 7, 1);
    tamb::setTagByte(tags.typeTags, 8, 0);
    host.setTransparent(tags, true);
    host.setImage(tags, d + 1, picture);
    std::optional<tamb::LayoutRecord> record = tamb::encodeRecord(tags);
    if (!record)
        return;
    // Growing the vector can move the records, so no reference into it may be held across this
    // call. Later files of the same import can find the new lamp, because lamps() reads the
    // records afresh.
    host.records().push_back(std::move(*record));
    ++lampsCreated;
}

void LampExport::importSheets()
{
    if (!isBuilt())
        return;
    const int c = index("ImportType");
    const QString folder = QDir::fromNativeSeparators(exportPath());
    if (c == kImportBackground || c == kImportAllBackground) {
        devtool::Bmp32 bmp;
        if (loadBmpFile(folder + QStringLiteral("/background.bmp"), bmp) && host.setBackgroundPicture)
            host.setBackgroundPicture(bitmapToQImage(bmp));
    }
    const std::vector<int> states = exportStatesOf(c, kImportAll, kImportAllBackground);
    if (!states.empty()) {
        int updated = 0;
        for (int s : states) {
            devtool::Bmp32 sheet;
            // A missing or unreadable sheet skips just its own state.
            if (!loadBmpFile(folder + QStringLiteral("/sheet") + QLatin1String(kStateSuffixes[s]) +
                                 QStringLiteral(".bmp"),
                             sheet))
                continue;
            // The lamps are read again for each sheet. Tags kept from before the previous sheet
            // would write the record back without the picture that sheet had just stored.
            for (Lamp& l : lamps()) {
                const QRect b = l.info.bounds;
                // A lamp of no size or of a size no picture has keeps what it holds.
                if (!exportSizeFits(l.info.width, l.info.height))
                    continue;
                devtool::Bmp32 piece;
                piece.setSize(l.info.width, l.info.height);
                // Where the lamp reaches past the sheet the piece stays see-through, never the
                // pixels of the lamp before it.
                piece.fill(0);
                // The right and bottom edges are exclusive, so they are left + width and top +
                // height; QRect's own right() is one less. A 32 x 16 lamp at (10, 20) copies (10,
                // 20, 42, 36) to (0, 0, 32, 16).
                devtool::drawTo(sheet, piece, devtool::Rect(0, 0, b.width(), b.height()),
                                devtool::Rect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height()));
                host.setImage(l.tags, s + 1, devtool::toQImage(piece));
                // This counts stored pictures, so a lamp updated from three sheets adds three.
                if (layoutrec::storeRecord(host, l.index, l.tags))
                    ++updated;
            }
        }
        if (updated > 0)
            inform(QStringLiteral("%1 Lamp(s) updated").arg(updated));
    }
    // Sheets only refill existing lamps and append no records, so the selection can stay.
    changed(false);
    edited();
}
