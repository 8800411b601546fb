// Writing the program's own layout packages: the package on show saved back into its folder, a
// new package beside the game from the layout on show, and one from the designer's artwork.
// Every file goes in through a temporary beside it; the manifest is written last, so a package
// is complete only once it has one.
#include "base/files.h"
#include "layout/layout.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <cmath>

namespace {

// The default name of the component stream inside a package folder. The manifest stores whichever
// name was used, so a loaded package may carry another one.
const QString kComponentsName = QStringLiteral("components.z20");

// The window keeps the game's path as bytes in the local 8-bit encoding. File calls here convert
// back with toLocal8Bit, so both directions must keep using the same encoding.
QString gamePathOf(MainWindow& w)
{
    return QString::fromLocal8Bit(w.gameFilePath().c_str());
}

// The game's placement names file: beside the game, base name + ".placement.tsv".
QString placementNamesFile(const QString& game)
{
    // completeBaseName drops only the last suffix, so "Lucky.v2.gam" gives
    // "Lucky.v2.placement.tsv" in the same folder.
    const QFileInfo info(game);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral(".placement.tsv");
}

bool writeBytesAtomic(const QString& path, const tamb::Bytes& bytes)
{
    return vorn::writeFileAtomic(path.toLocal8Bit().toStdString(), bytes.data(), bytes.size());
}

// Step 5 of both new-package writers: the names file copied in when the game has one.
bool copyNamesFile(MainWindow& w, const QString& folder, NativeLayout& manifest, QString& error)
{
    // A game without a names file is no error: the manifest's names entry is left as it was and
    // the writer goes on.
    const QString names = placementNamesFile(gamePathOf(w));
    if (!QFileInfo::exists(names))
        return true;
    if (!copyFileAtomic(names.toLocal8Bit().toStdString(),
                        (folder + QStringLiteral("/names.tsv")).toLocal8Bit().toStdString())) {
        error = QStringLiteral("Cannot copy ") + names + QStringLiteral(" into ") + folder;
        return false;
    }
    // Set only after the copy succeeded, so the manifest does not name a file that failed to
    // arrive.
    manifest.names = QStringLiteral("names.tsv");
    return true;
}

// A picture goes in as its PNG bytes through a temporary beside it: a save that fails or is
// cut short leaves the picture of an earlier package in the folder whole.
bool savePictureAtomic(const QImage& picture, const QString& path)
{
    // The whole PNG is encoded in memory first, so an empty picture or a failing encoder is found
    // before the disk is touched.
    QByteArray png;
    QBuffer buffer(&png);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return false;
    return vorn::writeFileAtomic(path.toLocal8Bit().toStdString(), png.constData(), std::size_t(png.size()));
}

// Takes a crop from artwork pixels to layout pixels: 10,20 sized 100x50 at scale 0.5 and origin
// 0,0 becomes 5,10 sized 50x25. An invalid rectangle gives an empty one with no origin added, so
// an absent crop stays absent.
QRectF scaledRect(const QRect& r, double scale, QPointF origin)
{
    if (!r.isValid())
        return QRectF();
    return QRectF(r.x() * scale + origin.x(), r.y() * scale + origin.y(), r.width() * scale,
                  r.height() * scale);
}

} // namespace

// To be called after an own layout has been loaded into the main cabinet. The undo history goes
// first, because its steps describe the layout that was there before. The designer slots may be
// empty, and a panel that was never made needs no telling.
void ownLayoutLoaded(MainWindow& w)
{
    w.resetPlacementUndo();
    const DesignerSlots& d = w.designer;
    if (!d.panelExists || !d.panelExists())
        return;
    if (d.setLightsEditable)
        d.setLightsEditable(true);
    if (d.refresh)
        d.refresh();
}

// Points the game file at the manifest and returns false, with the game file unchanged, when the
// backup copy fails.
bool makeGameLayout(MainWindow& w, const QString& manifest)
{
    const QFileInfo game(QFileInfo(gamePathOf(w)).absoluteFilePath());
    // The game file changes only once its copy is safe.
    const std::string path = game.absoluteFilePath().toLocal8Bit().toStdString();
    if (!copyFileAtomic(path, path + ".bak"))
        return false;
    // The path is stored relative to the game's folder: for /games/Foo.gam and
    // /games/Foo_zendry/Foo.tzk the setting becomes "Foo_zendry/Foo.tzk", so the two can be moved
    // together.
    return w.setGameSetting("Layout",
                            game.absoluteDir().relativeFilePath(manifest).toLocal8Bit().toStdString());
}

// Picks a folder name that does not exist yet, so a new package does not land in an earlier one.
// For Foo.gam it tries "Foo_zendry", then "Foo_zendry_2", "Foo_zendry_3" and so on. It only
// returns the name; the caller makes the folder.
QString ownLayoutFolderFor(const QString& gamePath)
{
    const QFileInfo info(gamePath);
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    QString folder = base + QStringLiteral("_zendry");
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = info.absolutePath() + QStringLiteral("/%1_zendry_%2").arg(info.completeBaseName()).arg(n);
    return folder;
}

// Writes the component stream first and the manifest second, each with its previous state kept as
// .bak. Any failure is told in a box here, so callers need only the result and should not report
// it again.
bool MainWindow::saveOwnLayout()
{
    Cabinet* c = mainCabinet;
    NativeLayout& manifest = c->nativeLayout;
    if (manifest.components.isEmpty())
        manifest.components = kComponentsName;
    // Encoded before any file is replaced, so the writing step only has finished bytes to put
    // down.
    const tamb::Bytes stream = layoutToSave().encode();
    // An empty result means the manifest's entry gives no usable path. It is handled as a failed
    // write, and the message then shows the raw entry instead of a path.
    const QString components = zendryLayoutPath(manifest.path, manifest.components);
    const auto backupOf = [](const QString& p) {
        return (p + QStringLiteral(".bak")).toLocal8Bit().toStdString();
    };
    std::string reason;
    if (components.isEmpty() ||
        !replaceWithBackup(
            components.toLocal8Bit().toStdString(), backupOf(components),
            [&](const std::string& tmp) { return vorn::writeFileAtomic(tmp, stream.data(), stream.size()); },
            &reason)) {
        layoutBox(*this, QMessageBox::Critical, QStringLiteral("Save layout"),
                  QStringLiteral("Cannot write ") + (components.isEmpty() ? manifest.components : components),
                  QMessageBox::Ok);
        return false;
    }
    // The canvas may have been resized since the package was loaded, so the manifest takes the
    // present size.
    manifest.size = QSize(c->layout.width, c->layout.height);
    // The manifest keeps its previous state as .bak too; its own writer renames it in.
    if (QFileInfo::exists(manifest.path))
        copyFileAtomic(manifest.path.toLocal8Bit().toStdString(), backupOf(manifest.path));
    QString error;
    if (!manifest.save(error)) {
        layoutBox(*this, QMessageBox::Critical, QStringLiteral("Save layout"), error, QMessageBox::Ok);
        return false;
    }
    // Cleared only once both files are written; after a failure the layout still counts as edited.
    // The title is updated after the flag.
    layoutEdited = false;
    updateWindowTitle();
    return true;
}

// Returns the new manifest's path, or an empty string with the reason in error. It neither loads
// the package nor changes the game file: ensureNativeLayout does both afterwards.
QString MainWindow::writeNativeLayoutCopy(QString& error)
{
    const QString game = gamePathOf(*this);
    const QString folder = ownLayoutFolderFor(game);
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot make ") + folder;
        return {};
    }
    const tamb::Layout& layout = mainCabinet->layout;
    NativeLayout manifest;
    manifest.path = folder + QLatin1Char('/') + QFileInfo(game).completeBaseName() + QStringLiteral(".tzk");
    manifest.size = QSize(layout.width, layout.height);
    // There is no separate glass picture here, so the glass covers the whole canvas.
    manifest.glassRect = QRect(0, 0, layout.width, layout.height);
    manifest.components = kComponentsName;
    const QString components = folder + QLatin1Char('/') + kComponentsName;
    if (!writeBytesAtomic(components, layoutToSave().encode())) {
        error = QStringLiteral("Cannot write ") + kComponentsName;
        return {};
    }
    if (!copyNamesFile(*this, folder, manifest, error))
        return {};
    if (!manifest.save(error))
        return {};
    return manifest.path;
}

// Writes pictures, components, names, cabinet areas and lights in that order, with the manifest
// last. Returns its path, or an empty string with the reason in error.
QString MainWindow::writeDesignerLayoutPackage(const QString& folder, const QString& name,
                                               const QString& designerProject, QString& error)
{
    // Must start empty: further down a non-empty error is the sign that reading the designer's
    // placements failed.
    error.clear();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot make ") + folder;
        return {};
    }
    const GlassArtwork& art = glassArtwork;
    const QString glass = folder + QStringLiteral("/glass.png"),
                  lastBlack = folder + QStringLiteral("/lastblack.png");
    // Derived artwork exists as pictures in memory and is encoded from there; otherwise the two
    // source files are copied. QFile::copy does not overwrite, so that branch needs a folder
    // without these two pictures.
    if (art.derived) {
        if (!savePictureAtomic(art.workGlass, glass) || !savePictureAtomic(art.workLastBlack, lastBlack)) {
            error = QStringLiteral("Cannot write the glass art / last black into ") + folder;
            return {};
        }
    } else if (!QFile::copy(art.artPath, glass) || !QFile::copy(art.transmissionPath, lastBlack)) {
        error = QStringLiteral("Cannot copy the glass art / last black into ") + folder;
        return {};
    }
    const tamb::Layout& layout = mainCabinet->layout;
    NativeLayout manifest;
    manifest.path = folder + QLatin1Char('/') + name + QStringLiteral(".tzk");
    manifest.size = QSize(layout.width, layout.height);
    // The glass takes the artwork's scaled height, rounded to the nearest pixel: 1001 at 0.5 gives
    // 501. Canvas below that is where the button areas are looked for.
    manifest.glassRect = QRect(0, 0, layout.width, int(std::lround(art.height * artworkScale)));
    manifest.art = QStringLiteral("glass.png");
    manifest.lastBlack = QStringLiteral("lastblack.png");
    manifest.offLevel = 0.6;
    manifest.components = kComponentsName;
    if (!writeBytesAtomic(folder + QLatin1Char('/') + kComponentsName, layoutToSave().encode())) {
        error = QStringLiteral("Cannot write ") + kComponentsName;
        return {};
    }
    if (!copyNamesFile(*this, folder, manifest, error))
        return {};
    // A valid top crop is what marks artwork with a cabinet around it; without one the manifest's
    // cabinet entries keep their defaults.
    if (art.topCrop.isValid()) {
        const QRect g = manifest.glassRect;
        const QPointF origin = g.topLeft();
        manifest.cabinetProfile = art.cabinetId.isEmpty() ? QStringLiteral("genesis") : art.cabinetId;
        manifest.top = scaledRect(art.topCrop, artworkScale, origin);
        manifest.lower = scaledRect(art.lowerCrop, artworkScale, origin);
        manifest.coin = scaledRect(art.coinCutout, artworkScale, origin);
        QRectF deck, strip;
        // The last pixel row of the glass: top 0 and height 600 give 599. A button 30 high at y
        // 580 has its centre at 595 and is skipped; at y 590 its centre is 605 and it counts.
        const int glassBottom = g.top() + g.height() - 1;
        for (const tamb::LayoutButton& b : layout.buttons) {
            const QRectF r(b.x, b.y, b.width, b.height);
            if (r.center().y() < glassBottom)
                continue;
            // Buttons with a lamp make up the deck and those without one the strip. Each area
            // grows to the rectangle around all its buttons, and stays empty when there are none.
            QRectF& unionRect = b.lamp >= 0 ? deck : strip;
            unionRect = unionRect.isEmpty() ? r : unionRect.united(r);
        }
        manifest.deck = deck;
        manifest.strip = strip;
    }
    if (!designerProject.isEmpty())
        manifest.lamps = readDesignerPlacements(designerProject, error);
    // Stops before the manifest is saved, so unreadable placements do not leave a finished package
    // behind.
    if (!error.isEmpty())
        return {};
    if (!manifest.save(error))
        return {};
    return manifest.path;
}

// Returns true when the caller may add its component to an own layout, making and loading one
// first if the user agrees. A false result has already been explained in a box or was the user's
// own choice.
bool MainWindow::ensureNativeLayout(const QString& kind)
{
    if (cabinet && cabinet->nativeLayoutActive)
        return true;
    // A conversion needs the main cabinet on show, component records to convert and a loaded game,
    // whose path decides where the folder goes.
    if (cabinet != mainCabinet || mainCabinet->layout.records.empty() || !isGameLoaded()) {
        layoutBox(
            *this, QMessageBox::Information, kind,
            kind + QStringLiteral(" is a VORN component: it is kept in VORN's own layout (.tzk). Open it on "
                                  "the running game's own layout."),
            QMessageBox::Ok);
        return false;
    }
    const QString layoutName = QFileInfo(QString::fromLocal8Bit(cabinet->layoutPath.c_str())).fileName();
    if (layoutBox(
            *this, QMessageBox::Question, kind,
            kind +
                QStringLiteral(" is a VORN component: it is kept in VORN's own layout (.tzk), which TAMB "
                               "cannot read. This game's layout is a TAMB layout (") +
                layoutName +
                QStringLiteral(").\n\nMake a VORN layout from it now - its components as they are, in a new "
                               "folder beside the .gam - and add it there? The TAMB layout is not changed."),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    QString error;
    const QString path = writeNativeLayoutCopy(error);
    if (path.isEmpty()) {
        layoutBox(*this, QMessageBox::Critical, kind, error, QMessageBox::Ok);
        return false;
    }
    // The package is complete on disk at this point, so a failed load leaves it there and the
    // message names it.
    if (!mainCabinet->loadLayoutFile(path.toLocal8Bit().toStdString())) {
        layoutBox(*this, QMessageBox::Critical, kind,
                  QStringLiteral("Made ") + path + QStringLiteral(" but it did not load."), QMessageBox::Ok);
        return false;
    }
    ownLayoutLoaded(*this);
    // The game file is touched only on Yes, since && skips makeGameLayout otherwise. Answering No
    // still ends in true: the new layout is already loaded and can take the component.
    if (layoutBox(*this, QMessageBox::Question, kind,
                  QStringLiteral("Made ") + path +
                      QStringLiteral(".\n\nMake it this game's layout? (the .gam is kept as .gam.bak)"),
                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        !makeGameLayout(*this, path))
        layoutBox(*this, QMessageBox::Warning, kind,
                  QStringLiteral("Cannot copy ") + gamePathOf(*this) +
                      QStringLiteral(" to its .bak: the game file is not changed."),
                  QMessageBox::Ok);
    return true;
}
