// The main window's service to the layout designer: an artwork package fitted onto the layout,
// a standalone designer project read into light sources, the Make VORN layout command, lamp
// names handed to the panel, and the developer runs that drive the designer and the cabinet
// maker without a user. The panel, the artwork reader and the cabinet maker are reached through
// the window's designer slots.
#include "base/diagswitch.h"
#include "layout/layout.h"
#include "machine/host/settingsstore.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>

#include <cmath>
#include <cstdio>

namespace {

// Tells loadArtworkPackage which layout records may be moved onto a reel window. A record type
// missing from this list keeps its old rectangle even when its number matches.
bool isReelType(std::uint32_t type)
{
    return type == 3 || type == 6 || type == 8 || type == 39 || type == 45;
}

// A whole number for a lamp: an integral JSON number, a fraction 0, anything else -1.
int lampIndexOf(const QJsonObject& placement)
{
    const QJsonValue v = placement.value(QStringLiteral("tambIndex"));
    if (!v.isDouble())
        return -1;
    const double d = v.toDouble();
    // The strict bound keeps the cast to int defined: 12.0 gives 12, while 12.5 and 3000000000
    // both give 0. A negative whole number passes through, and readDesignerPlacements treats it
    // like a missing index.
    return d == std::floor(d) && std::abs(d) < 2147483647.0 ? int(d) : 0;
}

// An unset variable gives a null string, so callers that must tell unset from empty ask
// environmentSet as well.
QString designerEnv(const char* name)
{
    const std::optional<std::string> v = vorn::environmentText(name);
    return v ? QString::fromLocal8Bit(v->c_str()) : QString();
}

} // namespace

QString artworkSourceFor(const QString& picked, const std::function<QString(const QString&)>& findLastBlack)
{
    const QFileInfo info(picked);
    if (info.fileName().compare(QLatin1String("prepared-assets.json"), Qt::CaseInsensitive) == 0)
        return info.absolutePath();
    const QString lastBlack = findLastBlack ? findLastBlack(picked) : QString();
    return lastBlack.isEmpty() ? QString() : picked + QLatin1Char('|') + lastBlack;
}

QString artworkDisplayName(const QString& path)
{
    // A bar marks the joined form from artworkSourceFor, and the part before it names the artwork:
    // "C:/art/a.png|C:/art/b.png" shows as a.png. Without a bar the path is taken as a folder and
    // its last part is shown.
    const int bar = path.indexOf(QLatin1Char('|'));
    if (bar > 0)
        return QFileInfo(path.left(bar)).fileName();
    return QDir(path).dirName();
}

// The key holds the full game path, so each game remembers its own package and a game moved
// elsewhere starts with none.
QString MainWindow::designerPackageKey()
{
    return QStringLiteral("designerPackage/") + QString::fromLocal8Bit(gameFilePath().c_str());
}

// Works in two ways. Without fitting, just the overlay and the scale are set and the layout
// records stay as they are. With fitting, the background record is replaced, reel records are
// moved onto the artwork's windows and the path is remembered for the game. False means nothing
// was loaded and the earlier artwork is still in place.
bool MainWindow::loadArtworkPackage(const QString& path, bool fitLayout)
{
    GlassArtwork art = designer.loadGlassArtwork ? designer.loadGlassArtwork(path) : GlassArtwork{};
    if (!designer.loadGlassArtwork)
        art.error = notAvailableText(QStringLiteral("The artwork reader"));
    // The size check also protects the divisions by art.width further down.
    if (!art.ok || art.width < 1 || art.height < 1) {
        showStatus(QStringLiteral("Artwork not loaded: ") + art.error, 8000);
        return false;
    }
    Cabinet* c = mainCabinet;
    const bool panel = designer.panelExists && designer.panelExists();
    // A layout with no records or no width has nothing to scale against, so it is fitted even when
    // the caller asked for no fitting.
    const bool fit = fitLayout || c->layout.records.empty() || c->layout.width < 1;
    if (!fit) {
        // Width alone sets the scale, and the height follows it: artwork of 1600 by 1200 on a
        // layout 800 wide gives 0.5 and an overlay of 800 by 600.
        artworkScale = double(c->layout.width) / art.width;
        const int hs = int(std::lround(art.height * artworkScale));
        // The floor of 1 keeps very flat artwork from rounding to height zero, which would scale
        // to a null image.
        artworkOverlay = art.blackout.scaled(c->layout.width, std::max(hs, 1), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
        if (designer.setArtworkOverlay)
            designer.setArtworkOverlay(artworkOverlay);
        // The move leaves art unusable, so the overlay is made before it and the status text below
        // reads glassArtwork.
        glassArtwork = std::move(art);
        if (panel && designer.setArtworkStatus)
            designer.setArtworkStatus(QStringLiteral("Artwork: %1 \u00b7 %2 openings")
                                          .arg(artworkDisplayName(path))
                                          .arg(glassArtwork.openingMap.size()));
        return true;
    }
    // An empty layout starts at half the artwork's size, which makes the scale about 0.5.
    if (c->layout.records.empty())
        c->newLayout(art.width / 2, art.height / 2);
    const int w = c->layout.width < 1 ? art.width / 2 : c->layout.width;
    const int h = c->layout.height < 1 ? art.height / 2 : c->layout.height;
    const double scale = double(w) / art.width;
    const int hs = int(std::lround(art.height * scale));
    // Tall enough for both the layout and the scaled artwork, so neither is cut off at the bottom.
    QImage background(w, std::max(h, hs), QImage::Format_RGB32);
    background.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // bytes are taken from it.
        QPainter p(&background);
        // The present background goes down first and the artwork covers it from the top. With a
        // layout of 800 by 700 and artwork scaled to 600 high, rows 600 to 699 keep the old
        // picture.
        p.drawImage(0, 0, c->backgroundImage(QRect(0, 0, w, h)));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, w, hs), art.off);
    }
    const tamb::Bytes bmp = imageToBmpBytes(background);
    c->setBackgroundRecord(&bmp, background.width(), background.height(), nullptr);
    int placed = 0;
    // Reel records are numbered in the artwork's reading order of its reel windows.
    for (std::size_t k = 0; k < art.reels.size(); ++k) {
        const QRect o = art.reels[k].bounds;
        // A window without a valid rectangle is skipped but still uses up its number, so the later
        // windows keep matching their own records.
        if (!o.isValid())
            continue;
        for (std::size_t i = 0; i < c->layout.records.size(); ++i) {
            const tamb::LayoutRecord& r = c->layout.records[i];
            tamb::RecTags t;
            // Tag 5 of the base block must equal the window's index. A record without that tag
            // reads as -1, which no index equals.
            if (!isReelType(r.type) || !r.decode(t) || tamb::tagInt(t.base, 5, -1) != int(k))
                continue;
            // Artwork pixels become layout units: at scale 0.5 a window at x 200, 120 wide, lands
            // at x 100, 60 wide. The reference r is not used after this call.
            c->setComponentRect(int(i), int(std::lround(o.x() * scale)), int(std::lround(o.y() * scale)),
                                int(std::lround(o.width() * scale)), int(std::lround(o.height() * scale)));
            ++placed;
            // The first matching record takes the window, and later records with the same number
            // stay where they are.
            break;
        }
    }
    // Done once, after the background and all reel moves, so the rebuild sees the finished
    // records.
    rebuildAfterRecordChange(*c);
    artworkOverlay = art.blackout.scaled(w, std::max(hs, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (designer.setArtworkOverlay)
        designer.setArtworkOverlay(artworkOverlay);
    artworkScale = scale;
    // Counted before art is moved away, because the status text needs the number afterwards.
    const std::size_t openings = art.openingMap.size();
    glassArtwork = std::move(art);
    // This is what openedPlacement reads back. Only the fitting path stores it.
    vorn::openSettings()->setValue(designerPackageKey(), path);
    if (panel && designer.setArtworkStatus)
        designer.setArtworkStatus(QStringLiteral("Artwork: %1 \u00b7 %2 openings \u00b7 %3 reels placed")
                                      .arg(artworkDisplayName(path))
                                      .arg(openings)
                                      .arg(placed));
    showStatus(QStringLiteral("Artwork loaded"), 4000);
    return true;
}

// Relies on artworkScale from an earlier loadArtworkPackage to turn artwork coordinates into
// layout ones. The error is set only when the file cannot be opened; content that is not a JSON
// object gives an empty list.
std::vector<NativeLampLight> MainWindow::readDesignerPlacements(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read ") + path;
        return {};
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // One brightness serves the whole project, 1.0 when the project gives none.
    const double brightness = root.value(QStringLiteral("illumination"))
                                  .toObject()
                                  .value(QStringLiteral("brightness"))
                                  .toDouble(1.0);
    const QJsonObject placements = root.value(QStringLiteral("placements")).toObject();
    const QJsonObject clones = root.value(QStringLiteral("clones")).toObject();
    std::vector<NativeLampLight> lights;
    int waiting = 0;
    for (auto it = placements.begin(); it != placements.end(); ++it) {
        const QJsonObject p = it.value().toObject();
        // Lamps that belong to a reel are counted for the status message and not made into light
        // sources.
        if (p.contains(QStringLiteral("reelId"))) {
            ++waiting;
            continue;
        }
        int lamp = lampIndexOf(p);
        // A clone may carry no lamp number of its own, so its source placement is asked. This goes
        // one step only: if the source has no number either, the placement is dropped.
        if (lamp < 0) {
            const QString source =
                clones.value(it.key()).toObject().value(QStringLiteral("sourceId")).toString();
            lamp = lampIndexOf(placements.value(source).toObject());
            if (lamp < 0)
                continue;
        }
        NativeLampLight l;
        l.output = lamp;
        l.name = learnedLampName(lamp);
        l.x = p.value(QStringLiteral("x")).toDouble(0) * artworkScale;
        l.y = p.value(QStringLiteral("y")).toDouble(0) * artworkScale;
        l.brightness = brightness;
        // A quarter of the mean of width and height, scaled, and at least 2. The default 60 by 60
        // at scale 0.5 gives 120 * 0.25 * 0.5 * 0.5 = 7.5.
        l.spread = std::max(
            2.0, (p.value(QStringLiteral("w")).toDouble(60) + p.value(QStringLiteral("h")).toDouble(60)) *
                     0.25 * 0.5 * artworkScale);
        l.fill = 0.15;
        const QColor colour(p.value(QStringLiteral("colour")).toString(QStringLiteral("#fff4e0")));
        // Colour text that cannot be parsed falls back to the same warm white that a missing
        // colour gets.
        l.colour = colour.isValid() ? (colour.rgb() | 0xFF000000u) : 0xFFFFF4E0u;
        l.domain = 0;
        l.filter = 0;
        lights.push_back(l);
    }
    showStatus(QStringLiteral("Imported %1 lamps as light sources (%2 reel lamps wait for the drum reels)")
                   .arg(lights.size())
                   .arg(waiting),
               8000);
    return lights;
}

// Names come from the open panel, so without one, or for a lamp it does not know, the name is
// empty.
QString MainWindow::learnedLampName(int lamp)
{
    if (!designer.panelExists || !designer.panelExists() || !designer.panelLampNames)
        return {};
    const std::map<int, QString> names = designer.panelLampNames();
    const auto it = names.find(lamp);
    return it == names.end() ? QString() : it->second;
}

// Runs in a fixed order: check artwork and layout, ask for a project, write the package, load it,
// then offer it as the game's layout. Each failure before the last question ends the run with a
// message, and the game file is touched only after a Yes.
void MainWindow::makeDesignerLayout()
{
    const QString title = QStringLiteral("Make VORN layout");
    if (!glassArtwork.ok || artworkScale <= 0) {
        layoutBox(*this, QMessageBox::Information, title,
                  QStringLiteral("Load the artwork package first (Load artwork...)."), QMessageBox::Ok);
        return;
    }
    if (mainCabinet->layout.records.empty()) {
        tellNeedsZ20Layout();
        return;
    }
    const QString game = QString::fromLocal8Bit(gameFilePath().c_str());
    const QString folder = ownLayoutFolderFor(game);
    QString project;
    // Derived artwork skips the question, and the package is then written with an empty project
    // path.
    if (!glassArtwork.derived) {
        QDir above(glassArtwork.folder);
        // The dialog starts beside the artwork folder: for C:/Art/Pack it opens at
        // C:/Art/Workspace/projects.
        above.cdUp();
        project =
            layoutFileDialog(*this, QStringLiteral("Lamps from a standalone designer project (Cancel: none)"),
                             above.path() + QStringLiteral("/Workspace/projects"),
                             QStringLiteral("Designer project (*.json)"), false);
    }
    QString error;
    const QString path =
        writeDesignerLayoutPackage(folder, QFileInfo(game).completeBaseName(), project, error);
    // An empty path is the sign of failure, and error then holds the text to show.
    if (path.isEmpty()) {
        layoutBox(*this, QMessageBox::Critical, title, error, QMessageBox::Ok);
        return;
    }
    if (!mainCabinet->loadLayoutFile(path.toLocal8Bit().toStdString())) {
        layoutBox(*this, QMessageBox::Critical, title,
                  QStringLiteral("Made ") + path + QStringLiteral(" but it did not load."), QMessageBox::Ok);
        return;
    }
    ownLayoutLoaded(*this);
    // The && makes makeGameLayout run only on Yes, so the warning appears only when that call was
    // made and returned false.
    if (layoutBox(*this, QMessageBox::Question, title,
                  QStringLiteral("Made ") + path + QStringLiteral(" with ") +
                      QString::number(mainCabinet->nativeLayout.lamps.size()) +
                      QStringLiteral(
                          " light sources.\n\nMake it this game's layout? (the .gam is kept as .gam.bak)"),
                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        !makeGameLayout(*this, path))
        layoutBox(*this, QMessageBox::Warning, title,
                  QStringLiteral("Cannot copy ") + game +
                      QStringLiteral(" to its .bak: the game file is not changed."),
                  QMessageBox::Ok);
}

void MainWindow::openedPlacement()
{
    resetPlacementUndo();
    sendLampNamesToPanel();
    // Artwork already loaded in this window is kept, and the remembered package is not read again.
    if (glassArtwork.ok)
        return;
    const QString remembered = vorn::openSettings()->value(designerPackageKey()).toString();
    // Passing false keeps reopening from rewriting the background and reel positions of a layout
    // that already has records and a width.
    if (!remembered.isEmpty())
        loadArtworkPackage(remembered, false);
}

QString MainWindow::layoutNamesFile()
{
    const Cabinet* c = mainCabinet;
    if (!c->nativeLayoutActive || c->nativeLayout.names.isEmpty())
        return {};
    return zendryLayoutPath(c->nativeLayout.path, c->nativeLayout.names);
}

// Does nothing unless the panel exists and a native layout is active. The names file is offered
// first, then the names held by the layout's own lamps are added.
void MainWindow::sendLampNamesToPanel()
{
    if (!designer.panelExists || !designer.panelExists() || !mainCabinet->nativeLayoutActive)
        return;
    const QString names = layoutNamesFile();
    // A names file the panel already has is left alone.
    if (designer.panelHasNamesFile && !designer.panelHasNamesFile() && !names.isEmpty() && designer.setGame)
        designer.setGame(QString::fromLocal8Bit(gameFilePath().c_str()), names);
    std::map<int, QString> map;
    for (const NativeLampLight& l : mainCabinet->nativeLayout.lamps)
        if (!l.name.isEmpty())
            map[l.output] = l.name;
    if (designer.addLampNames)
        designer.addLampNames(map);
}

void MainWindow::designerRun(const QString& game)
{
    const QString loaded = QFileInfo(QString::fromLocal8Bit(gameFilePath().c_str())).fileName();
    // The filter applies only when the argument ends in .gam: "D:/games/Foo.gam" runs with foo.gam
    // loaded and returns with Bar.gam loaded. Any other text lets the run go on with whatever game
    // is loaded.
    if (game.endsWith(QLatin1String(".gam"), Qt::CaseInsensitive) &&
        loaded.compare(QFileInfo(game).fileName(), Qt::CaseInsensitive) != 0 &&
        loaded.compare(game, Qt::CaseInsensitive) != 0)
        return;
    openPlacement();
    const QString pkgValue = designerEnv("TAMB_DESIGNER_PKG");
    if (vorn::environmentSet("TAMB_DESIGNER_PKG")) {
        QString package = pkgValue;
        // Only a plain file needs its last black picture looked up. A folder or a value that
        // already has a bar is passed on unchanged.
        if (!pkgValue.contains(QLatin1Char('|')) && QFileInfo(pkgValue).isFile()) {
            package = artworkSourceFor(pkgValue, designer.findLastBlackPicture);
            // A result without a bar is the folder of a prepared-assets.json. The other branch
            // reports a found pair, printing what follows the picked path and its bar, or that
            // none was found.
            if (!package.contains(QLatin1Char('|')) && !package.isEmpty())
                std::fprintf(stderr, "[designer] package %s\n", qPrintable(package));
            else
                std::fprintf(stderr, "[designer] last black for %s: %s\n",
                             qPrintable(QFileInfo(pkgValue).fileName()),
                             package.isEmpty() ? "none found" : qPrintable(package.mid(pkgValue.size() + 1)));
        }
        if (!package.isEmpty())
            loadArtworkPackage(package, true);
    }
    if (vorn::environmentSet("TAMB_DESIGNER_MAKE")) {
        // The value is "folder" or "folder|project". The split gives at least one part even for
        // empty text, so parts[0] is always there.
        const QStringList parts = designerEnv("TAMB_DESIGNER_MAKE").split(QLatin1Char('|'));
        const QString project = parts.size() >= 2 ? parts[1] : QString();
        QString error;
        const QString path = writeDesignerLayoutPackage(
            parts[0], QFileInfo(QString::fromLocal8Bit(gameFilePath().c_str())).completeBaseName(), project,
            error);
        if (path.isEmpty()) {
            std::fprintf(stderr, "[designer] make: %s\n", qPrintable(error));
        } else if (mainCabinet->loadLayoutFile(path.toLocal8Bit().toStdString())) {
            ownLayoutLoaded(*this);
            std::fprintf(stderr, "[designer] made %s with %zu sources\n", qPrintable(path),
                         mainCabinet->nativeLayout.lamps.size());
        }
    }
    if (vorn::environmentSet("TAMB_DESIGNER_DROP")) {
        // The value is a list such as "lamp@120,80;reel@300,200", handed to placeDrop one by one
        // in order. An item without exactly one @ and one comma after it is skipped, and a
        // coordinate that is not a number becomes 0.
        const QStringList items =
            designerEnv("TAMB_DESIGNER_DROP").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& item : items) {
            const QStringList at = item.split(QLatin1Char('@'));
            if (at.size() != 2)
                continue;
            const QStringList xy = at[1].split(QLatin1Char(','));
            if (xy.size() != 2)
                continue;
            if (designer.placeDrop)
                designer.placeDrop(at[0], QPoint(xy[0].toInt(), xy[1].toInt()));
        }
    }
}

void MainWindow::cabinetMakerRun(const QString& description)
{
    QString id, error;
    // The left test guards the call: an unset slot would throw when called. Inside, the same test
    // picks between the fixed text and the error the maker filled in.
    if (!designer.makeCabinetProfile || !designer.makeCabinetProfile(description, id, error)) {
        if (!designer.makeCabinetProfile)
            error = notAvailableText(QStringLiteral("The cabinet maker"));
        std::fprintf(stderr, "[cabmaker] %s\n", qPrintable(error));
        return;
    }
    std::fprintf(stderr, "[cabmaker] saved %s\n", qPrintable(id));
    mainCabinet->resetCabinetLook();
    const NativeLayout& n = mainCabinet->nativeLayout;
    // The new profile is applied at once only to an active native layout that already names a
    // cabinet profile and a top. Otherwise it is just saved, and a failure to apply it is printed
    // without undoing the save.
    if (mainCabinet->nativeLayoutActive && !n.cabinetProfile.isEmpty() && !n.top.isEmpty()) {
        QString setError;
        if (!mainCabinet->setCabinetProfile(id, &setError))
            std::fprintf(stderr, "[cabmaker] %s\n", qPrintable(setError));
    }
}
