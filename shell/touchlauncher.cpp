/*
 * Shows the games folder as a grid of picture tiles, where a firm press plays a game and a longer
 * hold opens a menu for deleting its files. A reload walks the folder, reads the game headers,
 * sorts them by title and builds the tiles, reusing icons from caches that outlive the view. A
 * press passes through the viewport's event filter, then the list's pressed signal, and ends in a
 * click, in the hold timer or in a scroll that cancels it. These steps share the fields set at the
 * press, so a reload during a press is put off until the release. Deletion first waits for the
 * snapshot writer, then removes just the files that the folder's other games don't name.
 */
#include "shell/touchlauncher.h"

#include "base/diagswitch.h"
#include "library/portablelibrary.h"
#include "machine/host/machineapi.h"
#include "shell/look.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/touchsettings.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScroller>
#include <QScrollerProperties>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace touchui {

namespace {

// Logical size of a full tile picture. The drawing in tileIcon is laid out in these same 340 by
// 230 units, so the two must change together.
constexpr QSize kLauncherPicture(340, 230);
// Room a grid cell has beyond its picture, mainly for the title under it: a full-size cell is at
// least 340 + 28 = 368 wide and 230 + 78 = 308 high.
constexpr int kLauncherCellExtraW = 28, kLauncherCellExtraH = 78;

// Icons for games without a picture, keyed by the game's system, so that games of one system share
// a single drawing. Nothing here removes an entry.
QMap<QString, QIcon>& launcherPlaceholders()
{
    static QMap<QString, QIcon> cache;
    return cache;
}

// Tiles drawn from a picture, by the picture's path, kept while the file keeps its time and size:
// the library is read again at every return to the foreground, and decoding every picture each
// time would make that wait seconds.
struct LauncherPictureTile {
    // Time and size of the file when the icon was drawn. Both must still match for the icon to be
    // used again, so a picture replaced under the same name is decoded afresh.
    QDateTime modified;
    qint64 size = -1;
    QIcon icon;
};

// Shared by every view in the process. reload drops the entries whose picture no longer belongs to
// a listed game, which keeps the cache from growing with deleted games.
QHash<QString, LauncherPictureTile>& launcherPictureTiles()
{
    static QHash<QString, LauncherPictureTile> cache;
    return cache;
}

// Raised only when a picture was decoded and drawn, not when its icon came from the cache.
int& launcherPictureDraws()
{
    static int n = 0;
    return n;
}

int& launcherPlaceholderCount()
{
    static int n = 0;
    return n;
}

bool launcherKeysLog()
{
    return vorn::environmentSet("TAMB_KEYS");
}

// The families are tried in order, and Qt falls back to another font when neither is installed.
// The size is in pixels, so it doesn't follow the screen's dots per inch.
QFont launcherFont(int pixels, int weight)
{
    QFont f;
    f.setFamilies({QStringLiteral("Bahnschrift"), QStringLiteral("Avenir Next Condensed")});
    f.setPixelSize(pixels);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Game files may hold paths with backslashes, so both separators are treated alike:
// "roms\set\a.bin" gives "a.bin". With no separator lastIndexOf gives -1 and the whole name is
// returned.
QString launcherLastComponent(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// Every value of the given keys' lines in a game file.
QStringList launcherLineValues(const QString& gamFile, std::initializer_list<const char*> keys)
{
    // A file that can't be opened gives an empty list, the same as one with no matching lines.
    QStringList out;
    QFile in(gamFile);
    if (!in.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& raw : in.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        // Only the first space splits key from value, so a file name containing spaces stays
        // whole: "Sound my tune.bin" gives the key "Sound" and the value "my tune.bin". A line
        // without a space is skipped, and keys must match in case.
        const int space = line.indexOf(' ');
        if (space < 1)
            continue;
        const QByteArray key = line.left(space);
        for (const char* k : keys)
            if (key == k)
                out << launcherLastComponent(QString::fromLatin1(line.mid(space + 1).trimmed()));
    }
    return out;
}

// Guards the deletion of a layout: a Layout line that leads to another kind of file must not get
// that file deleted.
bool launcherIsLayoutFile(const QString& path)
{
    const QString s = QFileInfo(path).suffix().toLower();
    return s == QLatin1String("kpw") || s == QLatin1String("tzk") || s == QLatin1String("dat");
}

} // namespace

// Searches subfolders too. The order is whatever the file system gives, so callers that show the
// games must sort them. An empty folder name returns before any directory is walked.
QStringList launcherGameFiles(const QString& folder)
{
    QStringList out;
    if (folder.isEmpty())
        return out;
    QDirIterator it(folder, {QStringLiteral("*.gam"), QStringLiteral("*.GAM")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// ---- deleting a game

std::function<void()>& snapshotWriterWait()
{
    // Handed out by reference so that the wait can be replaced. It may also be set empty, which is
    // why callers test it before calling it.
    static std::function<void()> wait = [] { machineapi::waitSnapshotWriter(); };
    return wait;
}

// Removes a game with its RAM, saved state, pictures, settings and library entry, then its layout
// and folder where nothing else needs them. ROM and sound files are not looked for here.
void deleteGame(const QString& gamePath)
{
    // The wait comes before any removal: a snapshot still being written could otherwise put a file
    // back after it was deleted.
    if (snapshotWriterWait())
        snapshotWriterWait()();
    const QFileInfo gi(gamePath);
    const QString folder = gi.absolutePath();
    const QDir dir(folder);

    // The other games of the folder and every file they name: none of those goes with this one.
    QStringList others;
    // Only this folder's own .gam files count, not those in subfolders. The paths compare equal
    // because the folder was made absolute above.
    for (const QString& n : dir.entryList({QStringLiteral("*.gam"), QStringLiteral("*.GAM")}, QDir::Files))
        if (dir.filePath(n) != gi.absoluteFilePath())
            others << dir.filePath(n);
    QStringList named;
    for (const QString& o : others)
        named << launcherLineValues(o, {"ROM", "Sound", "Layout"});
    // Decides by bare file name and without regard to case, so "Fruit.kpw" is kept when another
    // game names "layouts\FRUIT.KPW". A .gam file is always kept, so no companion list can take
    // another game with it.
    const auto keep = [&](const QString& file) {
        const QString name = QFileInfo(file).fileName();
        if (name.endsWith(QLatin1String(".gam"), Qt::CaseInsensitive))
            return true;
        return std::any_of(named.begin(), named.end(),
                           [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    };
    const auto removeIfThere = [&](const QString& file) {
        if (!file.isEmpty() && !keep(file) && QFileInfo::exists(file))
            QFile::remove(file);
    };

    // These lists are built from the game's path and may hold names that don't exist;
    // removeIfThere skips those, and also the ones that another game needs.
    QStringList companions = ramFiles(gamePath, folder);
    companions << stateFiles(gamePath) << tileJpegPath(gamePath) << tilePngPath(gamePath);
    for (const QString& f : companions)
        removeIfThere(f);
    forgetOverlaySettings(gamePath);
    const QString folderOfGames = gamesFolder();
    portableLibrary(folderOfGames).removeGame(libraryKey(gamePath, folderOfGames));
    // The layout's name is read from the .gam file, so this must come before the .gam file is
    // removed.
    QString layout = findInFolder(folder, gamFileValue(gamePath, QStringLiteral("Layout")));
    if (!launcherIsLayoutFile(layout))
        layout.clear();
    // Removed directly, because removeIfThere refuses every .gam file.
    QFile::remove(gamePath);

    // While other games remain the folder stays, and the layout goes only if none of them names
    // it.
    if (!others.isEmpty()) {
        if (!layout.isEmpty())
            removeIfThere(layout);
        return;
    }
    removeIfThere(layout);
    // Hidden and system files count as contents, so the folder goes only when it is truly empty; a
    // ROM left in it keeps it.
    if (dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        QDir().rmdir(folder);
}

// ---- the view

GameManagerView::GameManagerView(QWidget* parent) : QWidget(parent)
{
    // A child widget doesn't paint its palette's window brush unless this is set, and the texture
    // below is put on screen through that brush.
    setAutoFillBackground(true);
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.setDevicePixelRatio(1);
    tile.fill(QColor(28, 30, 34));
    {
        // The inner scope ends the painter before the image is handed to the brush.
        QPainter p(&tile);
        vorn::drawTextureOverlay(p, QRectF(0, 0, 256, 256), 0.6);
    }
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(tile));
    pal.setColor(QPalette::All, QPalette::WindowText, QColor(232, 232, 230));
    setPalette(pal);

    logoLabel = new QLabel(this);
    countLabel = new QLabel(this);
    QFont cf = launcherFont(20, 600);
    cf.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    countLabel->setFont(cf);
    countLabel->setStyleSheet(QStringLiteral("color: #a6a9ad;"));
    infoLabel = new QLabel(this);
    infoLabel->setFont(launcherFont(16, 400));
    infoLabel->setWordWrap(true);
    infoLabel->setStyleSheet(QStringLiteral("color: #a6a9ad;"));

    list = new QListWidget(this);
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setUniformItemSizes(true);
    list->setWordWrap(true);
    list->setIconSize(kLauncherPicture);
    list->setGridSize(QSize(kLauncherPicture.width() + kLauncherCellExtraW,
                            kLauncherPicture.height() + kLauncherCellExtraH));
    list->setSpacing(6);
    // Selection and keyboard focus are off, as a tile is only something to press; which one is
    // pressed is tracked in this class's own fields.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    list->setFont(launcherFont(18, 600));
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: #e8e8e6; }"
                                       "QListWidget::item { color: #e8e8e6; padding: 4px; }"));

    // The list's mouse events arrive at its viewport, not at the list itself, so the filter has to
    // sit there.
    list->viewport()->installEventFilter(this);
    QScroller::grabGesture(list->viewport(), QScroller::TouchGesture);
    if (QScroller* s = QScroller::scroller(list->viewport())) {
        QScrollerProperties props = s->scrollerProperties();
        // By default the scroller holds a press back for a moment to see whether it becomes a
        // drag. With no delay the tile hears of the press at once, so the held time is counted
        // from the real touch.
        props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
        s->setScrollerProperties(props);
        connect(s, &QScroller::stateChanged, this, [this](QScroller::State st) { scrollerStateChanged(st); });
    }
    holdTimer.setSingleShot(true);
    // A child of the viewport, so that it can be placed with the rectangle visualItemRect gives.
    // It asks for the progress through the callback.
    holdBar = new TileHoldBar(list->viewport(), [this] { return holdProgress(); });
    connect(&holdTimer, &QTimer::timeout, this, [this] { holdFired(); });
    connect(list, &QListWidget::itemPressed, this, [this](QListWidgetItem* i) { itemPressed(i); });
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { itemClicked(i); });

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(24, 14, 24, 8);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(logoLabel);
    heading->addStretch();
    heading->addWidget(countLabel);
    box->addLayout(heading);
    box->addWidget(infoLabel);
    box->addWidget(list, 1);

    // Comes last, because reload fills the labels and the list, and fitTiles reads the margins of
    // the layout built above.
    reload();
    launcherSwitches();
}

GameManagerView::~GameManagerView() = default;

// Milliseconds for measuring presses; only differences between two calls mean anything. A clock
// set in clockMs takes precedence. The built-in one is monotonic, so a change of the system's time
// during a press can't shorten or lengthen it.
std::int64_t GameManagerView::nowMs() const
{
    if (clockMs)
        return clockMs();
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

int GameManagerView::placeholdersDrawn()
{
    return launcherPlaceholderCount();
}

int GameManagerView::picturesDrawn()
{
    return launcherPictureDraws();
}

// Returns the cached icon when there is a valid one, and otherwise draws a framed tile. Without a
// picture file the cache is looked up by system, with one by path, time and size.
QIcon GameManagerView::tileIcon(const GameHeader& game)
{
    const QString pictureFile = tilePicturePath(game.path);
    QFileInfo pictureInfo;
    if (pictureFile.isEmpty()) {
        const auto it = launcherPlaceholders().constFind(game.system);
        if (it != launcherPlaceholders().constEnd())
            return *it;
    } else {
        pictureInfo = QFileInfo(pictureFile);
        const auto it = launcherPictureTiles().constFind(pictureFile);
        if (it != launcherPictureTiles().constEnd() && it->modified == pictureInfo.lastModified() &&
            it->size == pictureInfo.size())
            return it->icon;
    }
    // Twice the logical size with a pixel ratio of 2: the drawing below works in 340 by 230 units
    // and stays sharp on dense screens.
    QImage img(680, 460, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF outer = QRectF(0, 0, 340, 230).adjusted(2, 2, -2, -2);
    QLinearGradient grad(outer.topLeft(), outer.bottomLeft());
    grad.setColorAt(0, QColor(58, 62, 68));
    grad.setColorAt(1, QColor(26, 28, 32));
    QPainterPath frame;
    frame.addRoundedRect(outer, 3, 3);
    p.fillPath(frame, grad);
    // The frame leaves an opening from 9 to 331 across and 9 to 221 down, which is 322 by 212.
    const QRectF inner = outer.adjusted(7, 7, -7, -7);
    p.fillRect(inner, QColor(6, 6, 7));
    QImage picture;
    if (!pictureFile.isEmpty())
        picture.load(pictureFile);
    if (!picture.isNull()) {
        p.save();
        p.setClipRect(inner);
        // The picture is fitted to the whole tile, not to the opening, and the clip cuts off what
        // lies under the frame. An 800 by 600 picture becomes about 307 by 230, starts about 17
        // units in, and loses 9 units at the top and bottom.
        const QSizeF fit = QSizeF(picture.size()).scaled(QSizeF(340, 230), Qt::KeepAspectRatio);
        const QRectF target(QPointF((340 - fit.width()) / 2, (230 - fit.height()) / 2), fit);
        p.drawImage(target, picture);
        p.restore();
    } else {
        // Reached both when there is no picture file and when the file can't be decoded.
        p.setFont(launcherFont(28, 700));
        p.setPen(QColor(166, 169, 173));
        p.drawText(QRectF(0, 0, 340, 230), Qt::AlignCenter,
                   game.system.isEmpty() ? QStringLiteral("TAMB") : game.system);
    }
    p.setPen(QPen(QColor(42, 45, 50), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
    p.end();
    const QIcon icon(QPixmap::fromImage(img));
    // A picture file that failed to decode enters neither cache, so it is tried again at the next
    // reload, for example once it has been written completely.
    if (pictureFile.isEmpty()) {
        ++launcherPlaceholderCount();
        launcherPlaceholders().insert(game.system, icon);
    } else if (!picture.isNull()) {
        ++launcherPictureDraws();
        launcherPictureTiles().insert(pictureFile, {pictureInfo.lastModified(), pictureInfo.size(), icon});
    }
    return icon;
}

// Rebuilds the whole grid from the disk. Every list item is deleted and made anew, so no item
// pointer may be kept across a call.
void GameManagerView::reload()
{
    const QString folder = gamesFolder();
    std::vector<GameHeader> games;
    PortableLibrary& names = portableLibrary(folder);
    for (const QString& f : launcherGameFiles(folder)) {
        GameHeader g = readGameHeader(f);
        // The user's own name for the game wins over the one in its file.
        if (const QString name = names.gameName(libraryKey(f, folder)); !name.isEmpty())
            g.title = name;
        games.push_back(g);
    }
    // Equal titles are ordered by path, so two copies of a game keep their places from one reload
    // to the next.
    std::sort(games.begin(), games.end(), [](const GameHeader& a, const GameHeader& b) {
        const int c = a.title.compare(b.title, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.path < b.path;
    });
    // The press is dropped before the list is cleared, since pressedItem points at an item that
    // clear deletes. A release that arrives later then finds no active press and plays nothing.
    holdTimer.stop();
    active = false;
    pressedItem = nullptr;
    list->clear();
    QSet<QString> shownPictures;
    for (const GameHeader& g : games)
        shownPictures.insert(tilePicturePath(g.path));
    // erase returns the next valid position, so the loop steps forward itself only when it keeps
    // an entry.
    for (auto it = launcherPictureTiles().begin(); it != launcherPictureTiles().end();)
        it = shownPictures.contains(it.key()) ? std::next(it) : launcherPictureTiles().erase(it);
    for (const GameHeader& g : games) {
        auto* item = new QListWidgetItem(tileIcon(g), g.title);
        // The absolute path is the tile's identity: presses, clicks and the menu read it back from
        // here, while the text is only for show.
        item->setData(Qt::UserRole, QFileInfo(g.path).absoluteFilePath());
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setSizeHint(list->gridSize());
        list->addItem(item);
    }
    // The new items took the grid's present cell size, so this does work only if the view's width
    // now calls for another one.
    fitTiles();

    const QString edition =
        QString::fromStdString(vorn::environmentText("VORN_EDITION").value_or(std::string())).toUpper() ==
                QLatin1String("PORTABLE")
            ? QStringLiteral("PORTABLE")
            : QStringLiteral("DESKTOP");
    // The wordmark's width is known only after drawing it, so it is drawn once on a scratch image
    // for the value returned and then on an image made to fit. At a pixel ratio of 1 that image is
    // 1.6 * 40 = 64 pixels high.
    const double h = 40, d = devicePixelRatioF();
    double right = 0;
    {
        QImage scratch(4, 4, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scratch);
        right = vorn::drawWordmark(p, QPointF(0.1 * h, 0), h, edition);
    }
    QImage mark(int(std::ceil((0.2 * h + right) * d)), int(std::ceil(1.6 * h * d)),
                QImage::Format_ARGB32_Premultiplied);
    mark.setDevicePixelRatio(d);
    mark.fill(Qt::transparent);
    {
        QPainter p(&mark);
        vorn::drawWordmark(p, QPointF(0.1 * h, 0.3 * h), h, edition);
    }
    QPixmap pm = QPixmap::fromImage(mark);
    pm.setDevicePixelRatio(d);
    logoLabel->setPixmap(pm);

    const int n = int(games.size());
    countLabel->setText(QStringLiteral("%1 GAME%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("S")));
    if (n == 0)
        infoLabel->setText(QStringLiteral("No games in ") +
                           (folder.isEmpty() ? QStringLiteral("(no games folder: set TAMB_GAMES)") : folder));
    else
        infoLabel->setText(
            QStringLiteral(
                "Press a game firmly to play it; hold it a second for its menu (saved state, RAM, "
                "delete). In a game, hold the grey Exit button for half a second to come back here; tap "
                "the %1 button to put in a coin. Drag either button to move it (it stays there for that "
                "game).")
                .arg(QStringLiteral("\u00a3"
                                    "1")));
}

// A reload in the middle of a press would delete the tile under the finger, so it is only noted
// here, and eventFilter carries it out after the release.
void GameManagerView::reloadWhenIdle()
{
    if (active) {
        reloadPending = true;
        return;
    }
    reload();
}

void GameManagerView::showInfo(const QString& text)
{
    infoLabel->setText(text);
}

// Chooses the number of columns and spreads the spare width over the cells. At a width of 1180,
// 1180 - 48 - 8 = 1124 is available, which holds 3 columns of 368, and each cell becomes 374 by
// 308.
void GameManagerView::fitTiles()
{
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    const int avail = width() - m.left() - m.right() - 8;
    // Too narrow for a useful tile, so the last sizes stay.
    if (avail < 120)
        return;
    // A view narrower than one full cell gets a smaller picture: with 324 available it shrinks to
    // 296 by 200, in a single cell of 324 by 278.
    QSize picture = kLauncherPicture;
    if (avail < kLauncherPicture.width() + kLauncherCellExtraW)
        picture = kLauncherPicture.scaled(avail - kLauncherCellExtraW, kLauncherPicture.height(),
                                          Qt::KeepAspectRatio);
    const int columns = std::max(1, avail / (picture.width() + kLauncherCellExtraW));
    const QSize cell(avail / columns, picture.height() + kLauncherCellExtraH);
    // Leaves early when nothing changes, which spares a new layout on resizes that don't alter the
    // cell.
    if (list->gridSize() == cell && list->iconSize() == picture)
        return;
    list->setIconSize(picture);
    list->setGridSize(cell);
    // Each item carries its own size hint, which would otherwise keep the old cell size.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(cell);
    list->doItemsLayout();
}

void GameManagerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTiles();
}

// Returns -1 when there is no hold to show, which includes the first kBarFromMs of a press, so
// short taps don't flash the bar. After that it is the held share of kHoldMs, at most 1.
double GameManagerView::holdProgress() const
{
    if (!holdTimer.isActive() || !active || pressAtMs < 0)
        return -1.0;
    const std::int64_t held = nowMs() - pressAtMs;
    if (held < kBarFromMs)
        return -1.0;
    return std::min(1.0, double(held) / kHoldMs);
}

void GameManagerView::scrollerStateChanged(QScroller::State state)
{
    if (launcherKeysLog())
        std::fprintf(stderr, "[gm] scroller state %d\n", int(state));
    // Once the list moves, the press was a scroll: clearing active makes the later release play
    // nothing, and the stopped timer opens no menu.
    if (state == QScroller::Dragging || state == QScroller::Scrolling) {
        active = false;
        holdTimer.stop();
        holdBar->hide();
    }
}

void GameManagerView::itemPressed(QListWidgetItem* item)
{
    // scroller() would create a scroller where there is none, so hasScroller is asked first.
    QScroller* s = QScroller::hasScroller(list->viewport()) ? QScroller::scroller(list->viewport()) : nullptr;
    const QScroller::State st = s ? s->state() : QScroller::Inactive;
    // Notes whether the list stood still when the press came. A press that catches a list still
    // gliding is meant to stop it, so it neither plays nor opens the menu.
    idle = st == QScroller::Inactive || st == QScroller::Pressed;
    pressedPath = item ? item->data(Qt::UserRole).toString() : QString();
    pressedTitle = item ? item->text() : QString();
    if (launcherKeysLog())
        std::fprintf(stderr, "[gm] pressed %s scroller=%d\n", qPrintable(pressedTitle), s ? int(st) : 0);
    active = !pressedPath.isEmpty();
    menuOpened = false;
    pressAtMs = nowMs();
    pressedItem = item;
    // pressAtMs is set above first, because holdProgress measures from it as soon as the timer
    // runs.
    if (active && idle) {
        holdTimer.start(kHoldMs);
        holdBar->setGeometry(list->visualItemRect(item));
    }
}

void GameManagerView::holdFired()
{
    holdTimer.stop();
    holdBar->hide();
    if (launcherKeysLog())
        std::fprintf(stderr, "[gm] hold timer: active=%d idle=%d\n", active, idle);
    if (active && idle && !pressedPath.isEmpty()) {
        // Set before the menu opens, so that the release ending this same hold isn't taken as a
        // click that plays the game.
        menuOpened = true;
        openMenu(pressedPath, pressedTitle);
    }
}

// Plays only if the press is still active, began on a resting list, opened no menu, ended on the
// tile where it started and was firm. Any other click ends the press without effect.
void GameManagerView::itemClicked(QListWidgetItem* item)
{
    holdTimer.stop();
    holdBar->hide();
    const std::int64_t held = pressAtMs < 0 ? 0 : nowMs() - pressAtMs;
    const QString path = item ? item->data(Qt::UserRole).toString() : QString();
    // The firm-press rule keeps a brushing finger from starting a game; a mouse click is meant.
    const bool firm = pressByMouse || held >= kFirmPressMs;
    const bool plays = active && idle && !menuOpened && path == pressedPath && firm;
    if (launcherKeysLog())
        std::fprintf(stderr, "[gm] clicked held=%lld active=%d idle=%d menu=%d -> %s\n",
                     static_cast<long long>(held), active, idle, menuOpened, plays ? "play" : "ignored");
    active = false;
    // The call waits for the event loop, so the list has finished with its click before the game
    // starts. The callback is tested again because it may have been cleared by then, and a
    // destroyed view cancels the call.
    if (plays && play)
        QTimer::singleShot(0, this, [this, path] {
            if (play)
                play(path);
        });
}

// Sees the viewport's events before the list does, so pressByMouse is already right for this press
// when itemPressed and itemClicked run.
bool GameManagerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list->viewport()) {
        const QEvent::Type t = event->type();
        if (launcherKeysLog() && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                                  t == QEvent::TouchBegin || t == QEvent::TouchEnd))
            std::fprintf(stderr, "[gm] viewport event %d\n", int(t));
        if (t == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            const QInputDevice* dev = me->device();
            // A press that Qt made out of a touch is marked as synthesized or comes from a touch
            // device, and so must pass the firm-press rule.
            pressByMouse = me->source() == Qt::MouseEventNotSynthesized &&
                           (!dev || dev->type() == QInputDevice::DeviceType::Mouse);
            // A right click is the mouse's hold: the game's menu at once.
            if (pressByMouse && me->button() == Qt::RightButton) {
                if (QListWidgetItem* item = list->itemAt(me->position().toPoint())) {
                    // Ends any hold under way, so that the timer can't open a second menu over
                    // this one.
                    holdTimer.stop();
                    active = false;
                    openMenu(item->data(Qt::UserRole).toString(), item->text());
                }
                // Swallowed, as is the matching release below, so the list never reports a right
                // click as a pressed or clicked tile.
                return true;
            }
        } else if (t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
            // A rescan asked for during the press comes after the release has been handled.
            if (t == QEvent::MouseButtonRelease && reloadPending) {
                reloadPending = false;
                // The list hasn't yet seen this release. Reloading at once would clear the press
                // and delete the tile before itemClicked could judge it.
                QTimer::singleShot(0, this, [this] { reload(); });
            }
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::RightButton)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the game menu

void GameManagerView::openMenu(const QString& path, const QString& title)
{
    // Only one menu is open at a time.
    if (menu_)
        menu_->close();
    auto* dlg = new QDialog(this);
    menu_ = dlg;
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(title);
    dlg->setStyleSheet(QStringLiteral(
        "QDialog { background: #1d2024; border: 2px solid #a88352; } QLabel { color: white; } QPushButton { "
        "font-family: Bahnschrift; font-size: 20px; padding: 16px; min-width: 420px; color: white; "
        "background: "
        "qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #34373c, stop:1 #1a1c20); border: 1.5px solid #3e4147; "
        "border-radius: 4px; }QPushButton:pressed { background: #16181b; border-color: #a88352; }"));
    auto* box = new QVBoxLayout(dlg);
    box->setSpacing(14);
    box->setContentsMargins(28, 24, 28, 24);
    auto* heading = new QLabel(title, dlg);
    QFont hf = heading->font();
    hf.setPixelSize(22);
    hf.setWeight(QFont::Bold);
    heading->setFont(hf);
    heading->setWordWrap(true);
    heading->setObjectName(QStringLiteral("menuTitle"));
    auto* message = new QLabel(dlg);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #b8bccb; font-size: 16px;"));
    message->setObjectName(QStringLiteral("menuMessage"));
    auto* stateButton = new QPushButton(QStringLiteral("Delete saved state (keep RAM)"), dlg);
    auto* ramButton = new QPushButton(QStringLiteral("Clear RAM (and saved state)"), dlg);
    auto* deleteButton = new QPushButton(QStringLiteral("Delete game"), dlg);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), dlg);
    stateButton->setObjectName(QStringLiteral("menuState"));
    ramButton->setObjectName(QStringLiteral("menuRam"));
    deleteButton->setObjectName(QStringLiteral("menuDelete"));
    closeButton->setObjectName(QStringLiteral("menuClose"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{heading, message, stateButton, ramButton, deleteButton, closeButton})
        box->addWidget(w);
    box->addStretch();

    const QString folder = QFileInfo(path).absolutePath();
    // The owner hears of the removal first, and then pending snapshots are waited for, so a write
    // already under way is over before the files go.
    const auto beforeRemoving = [this, path] {
        if (aboutToRemoveFiles)
            aboutToRemoveFiles(path);
        if (snapshotWriterWait())
            snapshotWriterWait()();
    };
    // True when at least one file was really removed; it chooses between the two messages shown
    // afterwards.
    const auto removeAll = [](const QStringList& files) {
        bool any = false;
        for (const QString& f : files)
            if (QFileInfo::exists(f) && QFile::remove(f))
                any = true;
        return any;
    };
    const QString armedStyle = QStringLiteral("background: #8a1f2a; border-color: #ff6a5a;");

    connect(stateButton, &QPushButton::clicked, dlg, [=] {
        beforeRemoving();
        message->setText(
            removeAll(stateFiles(path))
                ? QStringLiteral("Saved state deleted: the game powers on next time, with its RAM kept.")
                : QStringLiteral("This game has no saved state."));
    });
    connect(ramButton, &QPushButton::clicked, dlg, [=] {
        // The first tap only arms the button and explains the loss. The flag is kept as a property
        // on the button, so a newly opened menu always starts unarmed.
        if (!ramButton->property("armed").toBool()) {
            ramButton->setProperty("armed", true);
            ramButton->setText(QStringLiteral("Tap again to clear the RAM"));
            ramButton->setStyleSheet(armedStyle);
            message->setText(QStringLiteral("The RAM holds the game's setup from the desktop's test menu "
                                            "(volume, percentage). Clearing it "
                                            "starts the game from scratch (some games then play silently); "
                                            "copy a fresh .ram from the desktop "
                                            "to set it up again."));
            return;
        }
        // Disarmed before the work, so clearing again in the same menu takes two taps once more.
        ramButton->setProperty("armed", false);
        ramButton->setText(QStringLiteral("Clear RAM (and saved state)"));
        ramButton->setStyleSheet(QString());
        beforeRemoving();
        const bool any = removeAll(ramFiles(path, folder) + stateFiles(path));
        message->setText(any ? QStringLiteral("RAM cleared: the game powers on next time with empty RAM.")
                             : QStringLiteral("This game has no RAM or saved state yet."));
    });
    connect(deleteButton, &QPushButton::clicked, dlg, [=, this] {
        if (!deleteButton->property("armed").toBool()) {
            deleteButton->setProperty("armed", true);
            deleteButton->setText(QStringLiteral("Tap again to delete ") + title +
                                  QStringLiteral(" and its files"));
            deleteButton->setStyleSheet(armedStyle);
            message->setText(QStringLiteral("This removes the game's .gam, RAM, saved state and screenshot "
                                            "(and its folder when it is the "
                                            "folder's last game). It cannot be undone."));
            return;
        }
        // Only the owner is told here, because deleteGame waits for the snapshot writer itself.
        if (aboutToRemoveFiles)
            aboutToRemoveFiles(path);
        deleteGame(path);
        dlg->accept();
        reload();
        // Must come after accept and reload: both rebuild the tiles, accept through the finished
        // signal, and each rebuild overwrites the info line.
        showInfo(title + QStringLiteral(" deleted."));
    });
    connect(closeButton, &QPushButton::clicked, dlg, &QDialog::accept);
    // However the menu closes, the tiles show what is left.
    connect(dlg, &QDialog::finished, this, [this] { reload(); });
    dlg->setWindowModality(Qt::WindowModal);
    dlg->setModal(true);
    // Returns at once with the menu showing, so the timer or mouse handler that called it runs to
    // its end.
    dlg->open();
}

// Takes a picture of the launcher and quits, when TAMB_LAUNCHER_SHOT asks for it as a file name
// with an optional delay in seconds: "a.png,2" waits 2000 ms, and "a.png" alone waits 3000.
void GameManagerView::launcherSwitches()
{
    const auto shot = vorn::environmentText("TAMB_LAUNCHER_SHOT");
    if (!shot || shot->empty())
        return;
    QString value = QString::fromLocal8Bit(shot->c_str());
    int delayMs = 3000;
    // The last comma splits off the delay, so a file name that itself contains a comma must be
    // followed by one.
    const int comma = value.lastIndexOf(QLatin1Char(','));
    if (comma > 0) {
        delayMs = int(value.mid(comma + 1).toDouble() * 1000);
        value = value.left(comma);
    }
    const QString file = value;
    QTimer::singleShot(delayMs, this, [this, file] {
        // An open menu is pictured by itself; with no modal window the whole top-level window is.
        QWidget* target = QApplication::activeModalWidget();
        if (!target)
            target = window();
        if (!target->grab().save(file))
            std::fprintf(stderr, "TAMB_LAUNCHER_SHOT: cannot write %s\n", qPrintable(file));
        // Quits even when the picture couldn't be written, so a run doesn't hang on a bad path.
        QApplication::quit();
    });
    if (const auto menuGame = vorn::environmentText("TAMB_LAUNCHER_MENU"); menuGame && !menuGame->empty()) {
        const QString path = QString::fromLocal8Bit(menuGame->c_str());
        // Opens the menu at half the delay, so it is up when the picture is taken: with ",2" the
        // menu comes at 1000 ms and the picture at 2000.
        QTimer::singleShot(delayMs / 2, this, [this, path] { openMenu(path, readGameHeader(path).title); });
    }
}

} // namespace touchui
