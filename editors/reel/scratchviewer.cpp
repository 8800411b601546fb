// The scratchpad browser's window, its scan of the scratchpad folder into one sheet of rows, the
// labels under them, picking a row with the mouse and the folder buttons.
#include "editors/reel/scratchviewer.h"

#include "base/files.h"
#include "forms/form.h"
#include "forms/imgview.h"
#include "machine/host/settingsstore.h"
#include "render/dibcanvas.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace toolreel {

namespace {

// The 16 pixels a 128-pixel row has left below its 112-pixel thumbnail band. Thumbnails and label
// must add up to exactly kRowHeight, because select() finds a row by dividing by that height.
constexpr int kViewerLabelHeight = ScratchViewer::kRowHeight - ScratchViewer::kThumbBand;

QPointer<ScratchViewer>& viewerInstance()
{
    // A QPointer turns null when the parent destroys the viewer, so the next call makes a fresh
    // one instead of returning a dangling pointer.
    static QPointer<ScratchViewer> instance;
    return instance;
}

} // namespace

ScratchViewer* scratchViewer(QWidget* parent)
{
    QPointer<ScratchViewer>& v = viewerInstance();
    // The parent counts only when a viewer is made; while one lives, a different parent is
    // ignored.
    if (!v)
        v = new ScratchViewer(parent);
    return v.data();
}

ScratchViewer::ScratchViewer(QObject* parent) : QObject(parent)
{
    form =
        std::make_unique<dfm::Form>(QStringLiteral("TSCRATCHPADFORM"), qobject_cast<QWidget*>(parent), false);
    if (form->window) {
        form->fallback = [](const dfm::Event&) {};
        if (auto* holder = qobject_cast<QLabel*>(form->find(QStringLiteral("Strips")))) {
            holder->setFrameStyle(0);
            holder->clear();
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* v = new dfm::Gr32ImgView(holder);
            layout->addWidget(v);
            v->setScaleMode(2);
            v->setScale(1.0f);
            v->setCentered(false);
            v->setSizeGrip(1);
            v->setScrollBarVisibility(0);
            view = v;
            auto* c = new ImageContent;
            c->setObjectName(QStringLiteral("StripsContent"));
            v->setContentWidget(c);
            content = c;
            // Three widgets are watched because a mouse press may arrive at the content, the view
            // or the widget between them; eventFilter() maps each to the same view coordinates.
            c->installEventFilter(this);
            v->installEventFilter(this);
            if (c->parentWidget())
                c->parentWidget()->installEventFilter(this);
        }
        form->window->installEventFilter(this);
        form->bind(QStringLiteral("FormShow"), [this] {
            if (view)
                view->setFocus();
            // The folder is scanned at the first show, not at construction, since reading a large
            // folder is slow. Later shows keep the sheet until a button asks for a new scan.
            if (needsScan) {
                needsScan = false;
                refresh();
            }
        });
        form->bind(QStringLiteral("ResetClick"), [this] { reset(); });
        form->bind(QStringLiteral("BrowseClick"), [this] { browse(); });
        form->bind(QStringLiteral("RefreshClick"), [this] { refresh(); });
        // The event filter does the work of these.
        for (const char* name : {"FormDestroy", "FormMouseWheel", "StripsMouseDown", "StripsDblClick"})
            form->bind(QLatin1String(name), [] {});
    }
    showFolder();
}

ScratchViewer::~ScratchViewer()
{
    // Deleted in the destructor's body, while the members that the bound handlers and the event
    // filter use still exist.
    if (form && form->window)
        delete form->window.data();
}

void ScratchViewer::showFolder()
{
    if (auto* path = form ? qobject_cast<QLineEdit*>(form->find(QStringLiteral("Path"))) : nullptr)
        path->setText(scratchFolder());
}

void ScratchViewer::appendLabel(const QString& text)
{
    // The strip is as wide as the sheet, so its pixels can be appended as 16 complete lines. A
    // narrower one would shift every line after it.
    devtool::Bmp32 band;
    band.setSize(kRowWidth, kViewerLabelHeight);
    band.fill(0xFFFFFFFFu);
    {
        DibCanvas canvas(band);
        copyStyleToCanvas(labelStyle, canvas);
        canvas.textOut(5, 0, text.toStdU16String(), true);
        canvas.takeBack();
    }
    sheetPixels_.insert(sheetPixels_.end(), band.pixels.begin(), band.pixels.end());
}

void ScratchViewer::addFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // An unreadable or empty file leaves before anything is appended, so it takes no row and
    // rowCount can end below the number of paths found.
    if (bytes.isEmpty())
        return;
    // From here on the file has a row: its name, its thumbnails and its label are all appended,
    // which keeps the index in fileNames equal to the row's index in the sheet.
    fileNames << path;
    devtool::Bmp32& row = row_;
    row.setSize(kRowWidth, kThumbBand);
    std::fill(row.pixels.begin(), row.pixels.end(), 0u);
    for (ScratchRecord& r : readScratchRecords(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size()))) {
        // The band holds 25 columns of 80 by 2 lines of 56, which is 50 places, so an index above
        // 49 would fall outside it.
        if (r.index > 49 || r.picture.isEmpty())
            continue;
        // Places fill downwards first, then to the right: index 7 goes to column 3, lower line, so
        // left is 240 and top is 56.
        const int left = 80 * static_cast<int>(r.index / 2), top = 56 * static_cast<int>(r.index % 2);
        devtool::Bmp32 picture;
        static_cast<Img32&>(picture) = std::move(r.picture);
        picture.stretchFilter = 2;
        // The whole picture is stretched to 80 by 56, whatever its own proportions.
        devtool::drawTo(picture, row, devtool::Rect(left, top, left + 80, top + 56),
                        devtool::Rect(0, 0, picture.width, picture.height));
    }
    // Rows go straight into the sheet's pixels: holding each row apart as well would double the
    // memory of a big folder.
    sheetPixels_.insert(sheetPixels_.end(), row.pixels.begin(), row.pixels.end());
    appendLabel(path);
    ++rowCount;
}

void ScratchViewer::scanFolder(const QString& folder, QSet<QString>& visited)
{
    const QFileInfo here(folder);
    // The canonical path is empty for a folder that does not exist, which ends the scan with no
    // rows.
    const QString canonical = here.canonicalFilePath();
    // A folder reached twice (a bind mount, a link given as the start) is scanned once.
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    // Folders and files are sorted together by name, so a subfolder's files come at the place of
    // its name among its neighbours.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // Linked folders are not followed: a link to a parent would never end.
            if (!entry.isSymLink())
                scanFolder(entry.absoluteFilePath(), visited);
            continue;
        }
        if (entry.suffix().toLower() != QLatin1String("scr"))
            continue;
        // The walk goes on past the limit, without storing paths, so that leftOut gets the full
        // number for the closing label. Files that later turn out unreadable count towards the
        // limit too.
        if (paths_.size() >= maxRows) {
            ++leftOut;
            continue;
        }
        paths_ << QDir::toNativeSeparators(entry.absoluteFilePath());
    }
}

void ScratchViewer::refresh()
{
    rowCount = 0;
    leftOut = 0;
    fileNames.clear();
    paths_.clear();
    QSet<QString> visited;
    scanFolder(scratchFolder(), visited);
    // The whole sheet at once: growing it row by row would copy it over and over.
    std::vector<std::uint32_t>().swap(sheetPixels_);
    // Room for every row plus one extra label strip, the one that tells how many files were left
    // out. One row is 2000 * 128 pixels of 4 bytes, so 500 rows need about 512 MB.
    sheetPixels_.reserve(static_cast<std::size_t>(kRowWidth) *
                         (static_cast<std::size_t>(paths_.size()) * kRowHeight + kViewerLabelHeight));
    for (const QString& path : std::as_const(paths_))
        addFile(path);
    paths_.clear();
    // This strip is not counted in rowCount, so a click on it selects nothing.
    if (leftOut > 0)
        appendLabel(QStringLiteral("%1 more scratchpad files not shown").arg(leftOut));
    sheet.setSize(0, 0);
    // The pixels are moved in, not copied, so width and height have to be set by hand to match.
    // Everything appended was a whole number of 2000-pixel lines, so the division leaves no
    // remainder.
    sheet.pixels = std::move(sheetPixels_);
    sheet.width = kRowWidth;
    sheet.height = static_cast<std::int32_t>(sheet.pixels.size() / kRowWidth);
    std::vector<std::uint32_t>().swap(sheetPixels_);
    if (!content)
        return;
    QImage image(sheet.width, sheet.height, QImage::Format_RGB32);
    for (int y = 0; y < sheet.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* src = sheet.pixels.data() + static_cast<std::size_t>(y) * sheet.width;
        // Places without a picture hold 0 and come out black; Format_RGB32 expects the top byte to
        // be 0xFF.
        for (int x = 0; x < sheet.width; ++x)
            line[x] = src[x] | 0xFF000000u;
    }
    content->image = image;
    content->resize(image.size());
    content->update();
    if (view)
        view->setImageSize(image.size());
}

void ScratchViewer::select(int y)
{
    // Division rounds towards zero, so y = -5 would give row 0; the test of y itself keeps it out.
    // y = 130 gives row 1, and a click on a label counts for the row above it.
    const int row = y / kRowHeight;
    selectedFile = y >= 0 && row < rowCount ? fileNames.value(row) : QString();
}

void ScratchViewer::accept()
{
    auto* dialog = form ? qobject_cast<QDialog*>(form->window.data()) : nullptr;
    if (!selectedFile.isEmpty() && dialog)
        dialog->done(1);
}

void ScratchViewer::reset()
{
    std::string group;
    QString folder;
    // A stored group folder that no longer exists is passed over for the program's folder. Unlike
    // browse(), this writes no setting.
    if (vorn::settingsGet("GroupDir", group) && !group.empty() &&
        QFileInfo(QString::fromLocal8Bit(group.c_str())).isDir())
        folder = QString::fromLocal8Bit(group.c_str());
    else
        folder = QString::fromLocal8Bit(vorn::programDirectory().c_str());
    scratchFolder() = withTrailingSeparator(folder);
    showFolder();
    refresh();
}

void ScratchViewer::browse()
{
    QString chosen;
    if (chooseFolder) {
        chosen = chooseFolder(scratchFolder());
    } else {
        QWidget* owner = form ? form->window.data() : nullptr;
        chosen = QFileDialog::getExistingDirectory(owner, QStringLiteral("Select Scratchpad Folder"),
                                                   scratchFolder(), QFileDialog::ShowDirsOnly);
    }
    // A cancelled dialog leaves the folder, the setting and the sheet as they were.
    if (chosen.isEmpty())
        return;
    scratchFolder() = withTrailingSeparator(chosen);
    showFolder();
    const QByteArray setting = scratchFolder().toLocal8Bit();
    vorn::settingsSet("ScratchPadDir",
                      std::string_view(setting.constData(), static_cast<std::size_t>(setting.size())));
    refresh();
}

bool ScratchViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // Handled ahead of the widget test below, so the wheel also scrolls from elsewhere on the
        // window. One usual notch of 120 gives -30: turning up moves the view 30 pixels up.
        if (view)
            view->scrollBy(0, static_cast<QWheelEvent*>(event)->angleDelta().y() / -4);
        return true;
    }
    QWidget* contentParent = content ? content->parentWidget() : nullptr;
    if (!watched->isWidgetType() ||
        (watched != content.data() && watched != view.data() && watched != contentParent))
        return false;
    if (event->type() == QEvent::MouseButtonPress && view) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const QPoint inView = static_cast<QWidget*>(watched)->mapTo(view.data(), m->position().toPoint());
        select(view->controlToBitmap(inView).y());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // Qt sends a press before the double click, so the row under the mouse is already selected
        // here.
        accept();
    }
    return false;
}

QString ScratchViewer::test(const QString& command)
{
    if (command.startsWith(QLatin1String("pick:"))) {
        bool ok = false;
        const int n = command.mid(5).toInt(&ok);
        // The pick goes through select() with a height one pixel inside row N, as a click would; a
        // bad number clears the selection.
        if (ok && n >= 0 && n < rowCount)
            select(n * kRowHeight + 1);
        else
            selectedFile.clear();
        return QStringLiteral("chosen ") + selectedFile;
    }
    if (command == QLatin1String("dbl")) {
        accept();
        return QStringLiteral("dbl");
    }
    return QStringLiteral("strips %1 names %2").arg(rowCount).arg(fileNames.join(QLatin1Char(',')));
}

} // namespace toolreel
