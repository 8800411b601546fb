// Component groups: components saved to a ".grp" file with a picture of them, loaded back into
// a layout, browsed in the Group Browser and dragged onto the layout. The file is a container
// read and written under the fixed group key text (a compatibility constant of the format, not
// a secret); the payload is layout/groupfile.h's.
#include "forms/form.h"
#include "layout/container.h"
#include "layout/groupfile.h"
#include "layout/layout.h"
#include "machine/host/settingsstore.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSettings>

namespace {

constexpr std::uint32_t kGroupBlockType = 29;
constexpr std::uint32_t kGroupBorderType = 27;
const QString kGroupFilter = QStringLiteral("TAMB Component Group (*.grp)");
const QString kGroupMimeType = QStringLiteral("application/x-tamb-group");

// There is no separate error result here: callers judge the payload by its size or by parsing it.
tamb::Bytes readGroupPayload(const QString& path)
{
    return tamb::readContainerWithKey(path.toLocal8Bit().toStdString(), tamb::kGroupKeyText);
}

// Per byte: second - ((weight * (second - first) + 127) >> 8).
std::uint32_t groupBlend(std::uint32_t first, std::uint32_t second, int weight)
{
    // Works on all four bytes, alpha included. Weight 0 gives second and 256 gives first. With
    // weight 182, first 215 and second 240: 182 * 25 + 127 = 4677, shifted to 18, so the result is
    // 222.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int f = int((first >> shift) & 0xFF), s = int((second >> shift) & 0xFF);
        out |= std::uint32_t((s - ((weight * (s - f) + 127) >> 8)) & 0xFF) << shift;
    }
    return out;
}

// The stored text as it is, possibly empty or naming a folder that is gone. The file dialogs are
// given this; groupDir adds the fallbacks.
QString rawGroupDirSetting()
{
    return vorn::openSettings()->value(QStringLiteral("GroupDir")).toString();
}

void setGroupDirSetting(const QString& folder)
{
    vorn::openSettings()->setValue(QStringLiteral("GroupDir"), folder);
}

} // namespace

QImage groupPicture(const QString& path)
{
    const tamb::Bytes payload = readGroupPayload(path);
    if (payload.size() < tamb::kGroupHeaderSize)
        return {};
    // Skips the rectangle that writeGroupFile puts ahead of the picture. The rest starts with a
    // BMP header and runs on into the component records, so the picture is normally shorter than
    // this buffer.
    const tamb::Bytes picture(payload.begin() + 16, payload.end());
    const std::uint64_t w = std::uint64_t(picture[18]) | std::uint64_t(picture[19]) << 8 |
                            std::uint64_t(picture[20]) << 16 | std::uint64_t(picture[21]) << 24;
    // The height of a BMP is signed, negative meaning rows stored from the top. It is widened to
    // 64 bits so that negating the smallest 32-bit value does not overflow.
    const std::int64_t h = std::int32_t(std::uint32_t(picture[22]) | std::uint32_t(picture[23]) << 8 |
                                        std::uint32_t(picture[24]) << 16 | std::uint32_t(picture[25]) << 24);
    const std::uint64_t absH = std::uint64_t(h < 0 ? -h : h);
    // Dividing instead of multiplying keeps damaged sizes from overflowing 64 bits; after this
    // test 4 * w * absH fits. A zero width is let past to avoid dividing by it.
    if (w != 0 && absH > (picture.size() / 4) / w)
        return {};
    // A BMP with these headers has 54 bytes before its pixels: 100 x 50 needs 54 + 20000 bytes.
    // The picture is decoded only when that many are there.
    if (54 + 4 * w * absH > picture.size())
        return {};
    return imageFromBmpBytes(picture);
}

// Starts a drag of the chosen group file from the browser's picture.
class MainWindow::DragSource : public QObject {
public:
    // Being a child of the window, the filter is deleted with it, so window_ stays valid for the
    // filter's lifetime.
    explicit DragSource(MainWindow* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        auto* label = qobject_cast<QLabel*>(watched);
        const QString path = window_->selectedGroupFile();
        // A drag needs a picture on show, a cabinet in edit mode and a selected file; otherwise
        // the press goes on to the label as usual.
        if (!label || label->pixmap().isNull() || !window_->cabinet || !window_->cabinet->editMode ||
            path.isEmpty())
            return false;
        auto* drag = new QDrag(label);
        auto* data = new QMimeData;
        // The drag carries the file's path, not its contents; dropGroup reads the file when given
        // that path.
        data->setData(kGroupMimeType, path.toUtf8());
        drag->setMimeData(data);
        // Runs its own event loop and returns once the drag has been dropped or cancelled. The
        // press is then reported as handled, so the label does not get it.
        drag->exec(Qt::CopyAction);
        return true;
    }

private:
    MainWindow* window_;
};

QString MainWindow::groupDir()
{
    // Three cases: nothing stored gives the current directory, a stored folder that exists is
    // used, and one that no longer exists gives the program's own folder.
    const QString folder = rawGroupDirSetting();
    if (folder.isEmpty())
        return QDir::currentPath();
    if (QFileInfo(folder).isDir())
        return folder;
    return QCoreApplication::applicationDirPath();
}

void MainWindow::saveGroupClick()
{
    Cabinet* c = cabinet;
    if (!c || (c->layout.headerInt(150, 0) & 3) != 0 || c->editTargets().empty())
        return;
    const QString path =
        layoutFileDialog(*this, QStringLiteral("Save"), rawGroupDirSetting(), kGroupFilter, true);
    if (path.isEmpty())
        return;
    if (!writeGroupFile(path))
        layoutBox(*this, QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Cannot save ") + path,
                  QMessageBox::Ok);
    setGroupDirSetting(QFileInfo(path).absolutePath());
}

// Builds the payload in the order its readers expect: bounding rectangle, picture header, 32-bit
// pixels, then the records. The picture is cut from what the cabinet shows at this moment. The
// result tells saveGroupClick whether to warn.
bool MainWindow::writeGroupFile(const QString& path)
{
    Cabinet* c = cabinet;
    if (!c)
        return false;
    const std::vector<int> chosen = c->editTargets();
    if (chosen.empty())
        return false;
    // The union of the chosen components' rectangles. Null ones are left out, and if all are null
    // the bounds stay empty, which is why the picture below is made at least 1 x 1.
    QRect bounds;
    for (int r : chosen) {
        const QRect cr = c->componentRect(r);
        if (!cr.isNull())
            bounds = bounds.isNull() ? cr : bounds.united(cr);
    }
    tamb::Bytes payload = tamb::groupRectBytes(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    QImage picture(std::max(bounds.width(), 1), std::max(bounds.height(), 1), QImage::Format_ARGB32);
    const QRgb button = QApplication::palette().color(QPalette::Button).rgb() | 0xFF000000u;
    picture.fill(button);
    // The index is checked against the record list before it is used. A single component of this
    // type gets a flat blended colour instead of a piece of the screen.
    const bool oneBlock = chosen.size() == 1 && chosen[0] >= 0 &&
                          std::size_t(chosen[0]) < c->layout.records.size() &&
                          c->layout.records[std::size_t(chosen[0])].type == kGroupBlockType;
    if (oneBlock) {
        picture.fill(QColor::fromRgba(groupBlend(0xB6D7D7D7u, button, 182)));
    } else {
        QPixmap grab;
        // Without usable sizes the layout's area in the widget cannot be worked out, so the whole
        // widget is taken.
        if (c->layoutWidth <= 0 || c->layoutHeight <= 0 || c->layout.width <= 0 || c->layout.height <= 0) {
            grab = c->grab();
        } else {
            const ViewMapping m = c->viewMapping();
            // A scaleY of 0 means the same scale both ways. For an 800 x 600 layout at scale 1.5
            // and offset (100, 0), the area grabbed starts at (100, 0) and is 1200 x 900.
            const double sy = m.scaleY == 0 ? m.scaleX : m.scaleY;
            grab = c->grab(QRect(int(m.offsetX), int(m.offsetY), int(c->layout.width * m.scaleX),
                                 int(c->layout.height * sy)));
        }
        // Scaled back to layout size so that component rectangles can be used directly as source
        // areas, whatever the zoom or stretch on screen.
        const QImage view = grab.toImage()
                                .scaled(std::max(c->layout.width, 1), std::max(c->layout.height, 1),
                                        Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
        QPainter p(&picture);
        // Replaces the pixels, alpha included, instead of blending them over the button colour.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (int r : chosen) {
            const QRect cr = c->componentRect(r);
            // A component at (120, 80) in bounds starting at (100, 50) lands at (20, 30). Gaps
            // between components keep the button colour.
            if (!cr.isNull())
                p.drawImage(cr.topLeft() - bounds.topLeft(), view, cr);
        }
    }
    const tamb::Bytes header = tamb::groupPictureHeader(picture.width(), picture.height());
    payload.insert(payload.end(), header.begin(), header.end());
    // Four bytes a pixel make each row a multiple of four, as BMP requires, so no padding is
    // written.
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            tamb::appendLe32(payload, line[x]);
    }
    // One chosen component can give several records, its members included; they are written in the
    // order they are collected.
    for (int r : chosen) {
        std::vector<tamb::LayoutRecord> records;
        c->appendRecordWithMembers(r, true, records);
        for (const tamb::LayoutRecord& rec : records)
            tamb::appendGroupRecord(payload, rec);
    }
    return tamb::writeContainer(payload, c->layoutPath, tamb::kGroupKeyText,
                                path.toLocal8Bit().toStdString());
}

void MainWindow::openGroupClick()
{
    const QString path =
        layoutFileDialog(*this, QStringLiteral("Open"), rawGroupDirSetting(), kGroupFilter, false);
    if (path.isEmpty())
        return;
    loadGroupFile(path);
    setGroupDirSetting(QFileInfo(path).absolutePath());
}

void MainWindow::loadGroupFile(const QString& path)
{
    Cabinet* c = cabinet;
    if (!c)
        return;
    tamb::GroupPayload group;
    // A payload that parses but holds no records is refused too, before the layout is touched.
    if (!tamb::parseGroupPayload(readGroupPayload(path), group) || group.records.empty()) {
        layoutBox(*this, QMessageBox::Information, QStringLiteral("TAMB"),
                  path + QStringLiteral(" is not a valid group file"), QMessageBox::Ok);
        return;
    }
    // A negative x marks that there is no menu point; the group then goes to the layout's top left
    // corner.
    const QPoint origin = c->menuPoint.x() < 0 ? QPoint(0, 0) : c->menuPoint;
    std::vector<int> added;
    for (const tamb::LayoutRecord& source : group.records) {
        tamb::RecTags t;
        // A record that does not decode cannot be placed or checked: it stays out.
        if (!source.decode(t))
            continue;
        // Moves each component by the same amount, so the arrangement is kept: with the group's
        // left at 100 and the origin at 300, a component at 130 goes to 330.
        tamb::setTagInt(t.base, 1, origin.x() + (tamb::tagInt(t.base, 1, 0) - group.left));
        tamb::setTagInt(t.base, 2, origin.y() + (tamb::tagInt(t.base, 2, 0) - group.top));
        // The group lands on the screen it is loaded onto.
        tamb::setTagInt(t.base, 61, c->layout.group);
        // The changed tags are written into a copy of the source record; if they cannot be
        // encoded, the record is left out and gets no index in added.
        tamb::LayoutRecord rec = source;
        if (!rec.fromRecTags(t))
            continue;
        c->layout.records.push_back(std::move(rec));
        // Indices are kept rather than pointers, because a later push_back may move the records.
        added.push_back(int(c->layout.records.size()) - 1);
    }
    c->refreshComponentIds();
    // A second pass, made once all the records are in the layout, since a border may stand in the
    // file before the components it encloses.
    for (int i : added)
        if (c->layout.records[std::size_t(i)].type == kGroupBorderType)
            c->gatherBorderMembers(i, &added);
    c->refreshAfterRecordEdit(true);
    c->setSelection(added);
    if (c->layoutEditedHook)
        c->layoutEditedHook();
}

void MainWindow::groupBrowserOpen()
{
    Cabinet* c = cabinet;
    if (!c || !c->editMode)
        return;
    // The form is built and wired once. Later calls only show and raise it, so it comes back with
    // the folder it last listed.
    if (!groupBrowserForm) {
        groupBrowserForm = std::make_unique<dfm::Form>(QStringLiteral("TGROUPBROWSER"), this, false);
        // A form that got no window is thrown away, so the next call tries again instead of using
        // a half-made one.
        if (!groupBrowserForm->window) {
            groupBrowserForm.reset();
            return;
        }
        dfm::Form& f = *groupBrowserForm;
        if (auto* e = qobject_cast<QLineEdit*>(f.find(QStringLiteral("Path"))))
            e->setText(groupDir());
        f.bind(QStringLiteral("ResetClick"), [this] { fillGroupBrowser(groupDir()); });
        f.bind(QStringLiteral("BrowseClick"), [this] {
            const QString folder = QFileDialog::getExistingDirectory(groupBrowserForm->window,
                                                                     QStringLiteral("Select Group Folder"),
                                                                     groupDir(), QFileDialog::ShowDirsOnly);
            if (folder.isEmpty())
                return;
            setGroupDirSetting(folder);
            if (auto* e = qobject_cast<QLineEdit*>(groupBrowserForm->find(QStringLiteral("Path"))))
                e->setText(folder);
            fillGroupBrowser(folder);
        });
        f.bind(QStringLiteral("FileListBox1Click"), [this] {
            auto* viewer = qobject_cast<QLabel*>(groupBrowserForm->find(QStringLiteral("Viewer")));
            if (!viewer)
                return;
            const QImage picture = groupPicture(selectedGroupFile());
            if (picture.isNull()) {
                viewer->clear();
                return;
            }
            QPixmap pixmap = QPixmap::fromImage(picture);
            // Only a picture too large for the viewer is scaled: 400 x 100 in a 200 x 200 viewer
            // becomes 200 x 50. Smaller ones keep their size.
            if (picture.width() > viewer->width() || picture.height() > viewer->height())
                pixmap = pixmap.scaled(viewer->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            viewer->setPixmap(pixmap);
        });
        f.bind(QStringLiteral("LoadtoClip1Click"), [this] { copyGroupToClipboard(); });
        f.bind(QStringLiteral("Delete1Click"), [this] {
            const QString path = selectedGroupFile();
            // The list is refilled only when the file was really removed, and from the folder on
            // show, which may differ from the stored one.
            if (!path.isEmpty() && QFile::remove(path))
                fillGroupBrowser(groupBrowserFolder);
        });
        // absolutePath resolves the ".." entry: from /games/groups it leads to /games. Moving
        // about this way does not change the stored folder, unlike the Browse button.
        if (auto* dirs = qobject_cast<QListWidget*>(f.find(QStringLiteral("DirectoryListBox1"))))
            connect(dirs, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
                fillGroupBrowser(
                    QDir(QDir(groupBrowserFolder).absoluteFilePath(item->text())).absolutePath());
            });
        if (QObject* viewer = f.find(QStringLiteral("Viewer")))
            viewer->installEventFilter(new DragSource(this));
        c->setAcceptDrops(true);
        c->groupDropHook = [this](const QString& path, QPoint point) { dropGroup(path, point); };
        fillGroupBrowser(groupDir());
    }
    groupBrowserForm->window->show();
    groupBrowserForm->window->raise();
}

void MainWindow::fillGroupBrowser(const QString& folder)
{
    // Must match the lists at all times: they hold bare names, which selectedGroupFile and the
    // folder double click resolve against this folder.
    groupBrowserFolder = folder;
    if (!groupBrowserForm)
        return;
    dfm::Form& f = *groupBrowserForm;
    const QDir dir(folder);
    if (auto* dirs = qobject_cast<QListWidget*>(f.find(QStringLiteral("DirectoryListBox1")))) {
        // Keeps clearing and refilling the list from sending its signals to connected slots.
        const QSignalBlocker block(dirs);
        dirs->clear();
        if (!dir.isRoot())
            dirs->addItem(QStringLiteral(".."));
        dirs->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
    }
    if (auto* files = qobject_cast<QListWidget*>(f.find(QStringLiteral("FileListBox1")))) {
        files->clear();
        QDir d(folder);
        d.setNameFilters({QStringLiteral("*.grp")});
        d.setFilter(QDir::Files);
        d.setSorting(QDir::Name | QDir::IgnoreCase);
        files->addItems(d.entryList());
    }
    // Refilling the file list drops the selection, so the old picture would no longer belong to
    // any chosen file.
    if (auto* viewer = qobject_cast<QLabel*>(f.find(QStringLiteral("Viewer"))))
        viewer->clear();
}

QString MainWindow::selectedGroupFile()
{
    auto* files = groupBrowserForm
                      ? qobject_cast<QListWidget*>(groupBrowserForm->find(QStringLiteral("FileListBox1")))
                      : nullptr;
    // An empty path means there is no form, no list or no current item; starting a drag and
    // deleting both check for it.
    if (!files || !files->currentItem())
        return {};
    return QDir(groupBrowserFolder).absoluteFilePath(files->currentItem()->text());
}

namespace {

// Fills the Cabinet's component clipboard from a group payload; false when it is no group.
bool groupToClipboard(Cabinet& c, const tamb::Bytes& payload)
{
    // Parsed into a local first, so a payload that is no group leaves the clipboard as it was.
    tamb::GroupPayload group;
    if (!tamb::parseGroupPayload(payload, group))
        return false;
    c.clipboard.clear();
    // QRect takes inclusive corners from two points, hence the - 1: left 10 and right 60 give a
    // width of 50.
    c.clipboardRect = QRect(QPoint(group.left, group.top), QPoint(group.right - 1, group.bottom - 1));
    for (tamb::LayoutRecord& r : group.records)
        c.clipboard.push_back(std::move(r));
    c.clipboardFull = !c.clipboard.empty();
    return true;
}

} // namespace

void MainWindow::copyGroupToClipboard()
{
    if (cabinet)
        groupToClipboard(*cabinet, readGroupPayload(selectedGroupFile()));
}

void MainWindow::dropGroup(const QString& path, QPoint layoutPoint)
{
    Cabinet* c = cabinet;
    const tamb::Bytes payload = readGroupPayload(path);
    // Leaves before the clipboard is touched when there is no cabinet or the file is too short to
    // hold a group header.
    if (!c || payload.size() < tamb::kGroupHeaderSize)
        return;
    // The user's own clipboard is put back whole after the drop pasted through it.
    std::vector<tamb::LayoutRecord> keptRecords = c->clipboard;
    // The rectangle and the flag are kept along with the records, because groupToClipboard
    // overwrites all three and they describe one clipboard together.
    const QRect keptRect = c->clipboardRect;
    const bool keptFull = c->clipboardFull;
    groupToClipboard(*c, payload);
    c->clipboardFull = true;
    c->pasteAt(layoutPoint);
    c->clipboard = std::move(keptRecords);
    c->clipboardRect = keptRect;
    c->clipboardFull = keptFull;
}
