// The picture panel of the Game Manager: the selected game's Game, Cabinet and Flyer pictures, the
// slideshow with its counter and Pause box, the image menu and the viewer windows.
#include "forms/form.h"
#include "forms/layouter.h"
#include "library/managerimpl.h"
#include "machine/host/generalsettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabWidget>
#include <QTimer>
#include <QTransform>

#include <algorithm>

namespace gamemgr {

namespace {

// The pending first tick of a set: drawn quickly first, smoothly this much later.
constexpr int kPicturesSmoothTick = 300;
// The index here is the set number used throughout the panel: 0 for the game, 1 for the cabinet, 2
// for the flyer. pictureSets follows the same order, so the two must change together.
const char* const kPicturesTabs[3] = {"GameTab", "CabinetTab", "FlyerTab"};

// The entries of a folder by their lower-case names.
QHash<QString, QString> picturesFolderIndex(const QString& folder)
{
    QHash<QString, QString> index;
    const QDir dir(folder);
    // Names that differ only in letter case share one key, so the entry listed later replaces the
    // earlier one.
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden))
        index.insert(e.toLower(), dir.filePath(e));
    return index;
}

} // namespace

// The icon is drawn on the first call and shared afterwards. That first call needs a running
// QGuiApplication, because a QPixmap cannot be made before one exists.
QIcon managerTabMark()
{
    static const QIcon mark = [] {
        QImage p(16, 16, QImage::Format_ARGB32_Premultiplied);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(32, 192, 64));
        painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12, 4.5)}));
        // Painting ends here so that no painter is still active on the image when it is turned
        // into a pixmap.
        painter.end();
        return QIcon(QPixmap::fromImage(p));
    }();
    return mark;
}

// Takes a path without extension and returns the pictures that belong to it, in slideshow order:
// the plain name first, then numbers 1 to 10. A missing number does not end the search. For
// "/g/Foo" the result may be Foo.jpg, Foo_1.png and Foo3.bmp, at most eleven files, each with the
// letter case it has on disk.
QStringList listPictureFiles(const QString& base)
{
    if (base.isEmpty())
        return {};
    const QFileInfo info(base);
    const QHash<QString, QString> index = picturesFolderIndex(info.absolutePath());
    const QString stem = info.fileName().toLower();
    const auto first = [&](const QStringList& names) -> QString {
        for (const QString& n : names)
            if (const auto it = index.constFind(n); it != index.cend())
                return it.value();
        return {};
    };
    QStringList out;
    if (const QString f = first({stem + ".jpg", stem + ".bmp", stem + ".png"}); !f.isEmpty())
        out << f;
    for (int n = 1; n <= 10; ++n) {
        const QString u = stem + QLatin1Char('_') + QString::number(n), b = stem + QString::number(n);
        // One file is taken for each number, the underscore form before the bare one. With
        // foo_2.png and foo2.bmp both present, only foo_2.png is listed. The bare form is looked
        // for as .bmp and .png, not as .jpg.
        if (const QString f = first({u + ".jpg", u + ".bmp", u + ".png", b + ".bmp", b + ".png"});
            !f.isEmpty())
            out << f;
    }
    return out;
}

// Goes by the page's object name rather than its index, so the order of the tabs does not matter.
// Any page that holds no picture set gives -1, and callers must test for that before they index
// pictureSets.
int Manager::Impl::currentSet() const
{
    if (!managerTab || !managerTab->currentWidget())
        return -1;
    const QString name = managerTab->currentWidget()->objectName();
    for (int k = 0; k < 3; ++k)
        if (name == QLatin1String(kPicturesTabs[k]))
            return k;
    return -1;
}

// A missing tab widget or page is passed over silently. Unmarking sets an empty icon.
void Manager::Impl::markTab(const char* tab, bool marked)
{
    if (!managerTab)
        return;
    if (QWidget* w = widgetNamed(QString::fromLatin1(tab)))
        if (const int at = managerTab->indexOf(w); at >= 0)
            managerTab->setTabIcon(at, marked ? managerTabMark() : QIcon());
}

// Collects the file names of all three sets but decodes only the set whose tab is open;
// restartShow decodes another one when it is needed. An empty base leaves all sets empty, which
// clears the panel.
void Manager::Impl::loadPictures(const QString& base)
{
    if (QLabel* l = labelNamed(QStringLiteral("ImageNumber")))
        dfm::setLabelText(l, QString());
    const QString name = base.isEmpty() ? QString() : QFileInfo(base).fileName();
    const QString folder = base.isEmpty() ? QString() : QFileInfo(base).absolutePath();
    const char* folders[3] = {nullptr, "Cabinets", "Flyers"};
    const char* stems[3] = {nullptr, "cabinet", "flyer"};
    for (int k = 1; k <= 2; ++k) {
        PictureSet& set = pictureSets[k];
        // A fresh set drops the last game's files and decoded images together, so the two lists
        // cannot get out of step.
        set = PictureSet{};
        if (!base.isEmpty()) {
            // The kind's folder of the main folder is found ignoring letter case as well.
            QString kindFolder = QDir(mainFolder).filePath(QString::fromLatin1(folders[k]));
            for (const QString& e : QDir(mainFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (e.compare(QLatin1String(folders[k]), Qt::CaseInsensitive) == 0)
                    kindFolder = QDir(mainFolder).filePath(e);
            // Two places are searched: the kind's folder under the game's name, then the game's
            // own folder under a fixed name. For "/g/Foo" and set 1 these are Cabinets/Foo.jpg in
            // the main folder and /g/cabinet.jpg, with their numbered variants.
            set.files << listPictureFiles(kindFolder + QLatin1Char('/') + name);
            set.files << listPictureFiles(folder + QLatin1Char('/') + QLatin1String(stems[k]));
        }
        markTab(kPicturesTabs[k], !set.files.isEmpty());
    }
    auto* memo = form ? qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("Notes"))) : nullptr;
    // The mark follows the text the memo holds at this moment. loadNotes sets the same icon from
    // the comments it reads, so whichever of the two runs later decides.
    markTab("NotesTab", memo && !memo->toPlainText().isEmpty());
    pictureSets[0] = PictureSet{};
    pictureSets[0].files = listPictureFiles(base);
    for (QLabel* l : {cabinet.data(), flyer.data()})
        if (l) {
            // A null image takes the last game's picture off the label until a new one is set.
            l->setProperty("gmImage", QImage());
            l->update();
        }
    // -1 means that no picture is shown yet; the next step of showNextPicture then lands on index
    // 0.
    picturePosition = -1;
    if (const int k = currentSet(); k >= 0)
        loadImages(k);
}

// Decodes a set once; the loaded flag turns later calls into no-ops until loadPictures replaces
// the set.
void Manager::Impl::loadImages(int kind)
{
    PictureSet& set = pictureSets[kind];
    if (set.loaded)
        return;
    for (const QString& f : set.files) {
        QImageReader reader(f);
        // The format is taken from the file's content, so a PNG that carries a .jpg name still
        // loads.
        reader.setDecideFormatFromContent(true);
        // One image is added for each file, a null one when reading fails. Equal indexes in files
        // and images are what rotatePicture and deleteImage rely on to reach the right file.
        set.images << reader.read();
    }
    set.loaded = true;
}

// Starts the open tab's slideshow from its first picture. The timer is stopped and the counter
// emptied before the early returns, so a tab without pictures ends up with neither a running show
// nor an old count.
void Manager::Impl::restartShow()
{
    if (pictureTimer)
        pictureTimer->stop();
    if (QLabel* l = labelNamed(QStringLiteral("ImageNumber")))
        dfm::setLabelText(l, QString());
    const int k = currentSet();
    if (k < 0)
        return;
    PictureSet& set = pictureSets[k];
    if (!set.files.isEmpty() && !set.loaded)
        loadImages(k);
    // With smooth off, the next pictureTick redraws the picture in place instead of moving on to
    // the next one.
    set.smooth = false;
    if (set.images.isEmpty())
        return;
    picturePosition = -1;
    showNextPicture();
    // The timer starts even for a single picture, since the smooth redraw depends on that first
    // tick; pictureTick stops it afterwards.
    if (pictureTimer) {
        pictureTimer->setInterval(kPicturesSmoothTick);
        pictureTimer->start();
    }
}

// Position 2 in a set of five reads "3 of 5". A set with one picture or none shows an empty text.
void Manager::Impl::showPictureCount()
{
    const int k = currentSet();
    QLabel* l = labelNamed(QStringLiteral("ImageNumber"));
    if (!l || k < 0)
        return;
    const qsizetype n = pictureSets[k].images.size();
    dfm::setLabelText(l, n > 1 ? QStringLiteral("%1 of %2").arg(picturePosition + 1).arg(n) : QString());
}

void Manager::Impl::showNextPicture()
{
    const int k = currentSet();
    if (k < 0 || pictureSets[k].images.isEmpty())
        return;
    const PictureSet& set = pictureSets[k];
    // Wraps at the end: with three images the position runs from -1 to 0, 1, 2 and back to 0.
    picturePosition = picturePosition + 1 >= set.images.size() ? 0 : picturePosition + 1;
    setShownPicture(set.images[picturePosition]);
    if (set.images.size() > 1)
        showPictureCount();
}

// The image goes to the view of the open tab, whichever set it came from. For the game set the
// preview is placed again before it is repainted, as the new picture may have another size.
void Manager::Impl::setShownPicture(const QImage& image)
{
    const int k = currentSet();
    if (k == 0) {
        previewPicture = image;
        placePreview();
        if (gamePreview)
            gamePreview->update();
    } else if (QLabel* view = k == 1 ? cabinet.data() : k == 2 ? flyer.data() : nullptr) {
        view->setProperty("gmImage", image);
        view->update();
    }
}

// The setting is in seconds and the result in milliseconds. Anything below 2, zero and negative
// values included, gives 1000, so the timer cannot spin; 5 gives 5000.
int Manager::Impl::slideShowInterval() const
{
    const int seconds = vorn::readSettingFlag("SlideShowTimeout");
    return (seconds < 2 ? 1 : seconds) * 1000;
}

// Works in two phases. The first tick after restartShow turns smooth drawing on and repaints the
// same picture, then either switches to the slideshow interval or stops. Later ticks find smooth
// set and just advance.
void Manager::Impl::pictureTick()
{
    const int k = currentSet();
    if (k < 0 || !pictureTimer)
        return;
    PictureSet& set = pictureSets[k];
    if (set.smooth) {
        showNextPicture();
        return;
    }
    set.smooth = true;
    if (QWidget* view = k == 0   ? gamePreview.data()
                        : k == 1 ? static_cast<QWidget*>(cabinet.data())
                                 : flyer.data())
        view->update();
    // A single picture or a ticked Pause box ends the timer here, after the smooth redraw has been
    // asked for.
    if (set.images.size() != 1 && !(frozen && frozen->isChecked())) {
        pictureTimer->setInterval(slideShowInterval());
        pictureTimer->start();
    } else {
        pictureTimer->stop();
    }
}

void Manager::Impl::frozenClick()
{
    if (!frozen || !pictureTimer)
        return;
    if (!frozen->isChecked()) {
        const int k = currentSet();
        // Fewer than two pictures give nothing to advance to, so the timer stays as it is.
        if (k >= 0 && pictureSets[k].images.size() >= 2) {
            pictureTimer->setInterval(slideShowInterval());
            pictureTimer->start();
        }
    } else if (pictureTimer->interval() != kPicturesSmoothTick) {
        pictureTimer->stop();
    }
}

// Tells the set by the widget the menu was opened on, not by the open tab. Since only the cabinet
// and flyer labels are recognised, the game's own picture cannot be rotated or deleted through
// this menu.
int Manager::Impl::popupSet() const
{
    QMenu* menu = form ? form->findMenu(QStringLiteral("ImageMenu")) : nullptr;
    QObject* on = menu ? menu->property("PopupComponent").value<QObject*>() : nullptr;
    if (on && on == cabinet)
        return 1;
    if (on && on == flyer)
        return 2;
    return -1;
}

void Manager::Impl::imageMenuPopup()
{
    const int k = popupSet();
    // The entries need a picture that stands still: a lone one, or a paused show. Otherwise the
    // slideshow could move on between opening the menu and choosing, and the command would hit
    // another picture.
    const bool enable = (k == 1 || k == 2) && picturePosition >= 0 &&
                        picturePosition < pictureSets[k].images.size() &&
                        (pictureSets[k].images.size() == 1 || (frozen && frozen->isChecked()));
    for (const char* item : {"DeleteImage", "RotateClockwise", "RotateAntiClockwise"})
        if (QAction* a = actionNamed(QString::fromLatin1(item)))
            a->setEnabled(enable);
}

void Manager::Impl::rotatePicture(const dfm::Event& e)
{
    const int k = popupSet();
    if (k < 1 || picturePosition < 0 || picturePosition >= pictureSets[k].images.size())
        return;
    PictureSet& set = pictureSets[k];
    // Both menu entries share this handler. Tag 0, or no sender at all, turns clockwise; any other
    // Tag turns the other way.
    const bool clockwise = !e.sender || e.sender->property("Tag").toInt() == 0;
    const QImage turned = set.images[picturePosition].transformed(QTransform().rotate(clockwise ? 90 : -90));
    if (savesAllowed() && picturePosition < set.files.size()) {
        const QString file = set.files[picturePosition];
        // Written whole beside the picture and renamed over it, so that a failure keeps the file.
        QSaveFile out(file);
        const QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
        const bool good =
            out.open(QIODevice::WriteOnly) && turned.save(&out, format.constData()) && out.commit();
        if (!good) {
            out.cancelWriting();
            box(ManagerDialogs::Warning, QStringLiteral("Rotate"),
                QStringLiteral("Cannot save the rotated picture in\n") + nativePath(file) +
                    QStringLiteral("\n\nThe file is unchanged."));
        }
    }
    // The view keeps the turned picture even when the file could not be saved or saving is not
    // allowed; the file's own state returns when the set is next loaded.
    set.images[picturePosition] = turned;
    setShownPicture(turned);
}

void Manager::Impl::deleteImage()
{
    const int k = popupSet();
    if (k < 1 || picturePosition < 0 || picturePosition >= pictureSets[k].images.size())
        return;
    // Without a confirm dialog to ask, nothing is deleted.
    if (!owner.dialogs.confirm ||
        !owner.dialogs.confirm(dialogParent(), QStringLiteral("Confirm Delete Image"),
                               QStringLiteral("Are you sure?")))
        return;
    PictureSet& set = pictureSets[k];
    if (savesAllowed() && picturePosition < set.files.size())
        QFile::remove(set.files[picturePosition]);
    // The name and the image leave their lists at the same index, which keeps the two lists
    // parallel.
    if (picturePosition < set.files.size())
        set.files.removeAt(picturePosition);
    set.images.removeAt(picturePosition);
    if (set.images.isEmpty()) {
        setShownPicture(QImage());
        markTab(kPicturesTabs[k], false);
    } else {
        // Steps back to the picture before the deleted one: deleting index 2 shows index 1, and
        // deleting index 0 shows the one that took its place.
        picturePosition = std::max(picturePosition - 1, 0);
        setShownPicture(set.images[picturePosition]);
    }
    if (QLabel* l = labelNamed(QStringLiteral("ImageNumber")))
        dfm::setLabelText(l, set.images.size() > 1
                                 ? QStringLiteral("%1 of %2").arg(picturePosition + 1).arg(set.images.size())
                                 : QString());
}

// The viewer holds its own QImage, so it keeps showing this picture after another game is
// selected. Out-of-range kinds or positions and unreadable pictures open no window.
void Manager::Impl::openViewer(int kind)
{
    if (kind < 1 || kind > 2 || picturePosition < 0 || picturePosition >= pictureSets[kind].images.size())
        return;
    const QImage picture = pictureSets[kind].images[picturePosition];
    if (picture.isNull())
        return;
    auto* viewer = new QWidget(nullptr, Qt::Window);
    // The window has no parent, so nothing else would delete it; it frees itself on closing. The
    // next attribute keeps an open viewer from holding the application alive.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setAttribute(Qt::WA_QuitOnClose, false);
    viewer->setObjectName(QStringLiteral("PictureViewer"));
    viewer->setWindowTitle(QStringLiteral("Viewer - %1 x %2").arg(picture.width()).arg(picture.height()));
    viewer->setProperty("gmImage", picture);
    viewer->installEventFilter(this);
    // Each side is capped separately: a 1600 x 800 picture opens a 1200 x 800 window.
    viewer->resize(std::min(picture.width(), 1200), std::min(picture.height(), 900));
    viewer->show();
}

} // namespace gamemgr
