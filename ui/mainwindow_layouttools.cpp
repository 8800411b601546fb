// Design-mode tools over the whole layout: the grid window, the title of an extra screen,
// unpacking blended lamps into one lamp each, and the font check with the game's font files.
#include "base/errorlog.h"
#include "forms/form.h"
#include "layout/rectags.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designcommands.h"
#include "ui/designer/records.h"
#include "ui/fontcheckform.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenwindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// The base tags of the source that the first unpacked lamp keeps: the two keyboard shortcuts,
// the coin flags, lock, inhibit, button, coin and effect.
// The data window's category of the general messages, where the font check reports.
constexpr int kFontCheckLogCategory = 176;

// The numbers are looked up in the base tag list. The type tags are a separate list in which the
// same number can mean something else: 23 is read from both lists in this file.
constexpr std::array<int, 11> kUnpackKeptBaseTags = {21, 22, 42, 43, 25, 41, 74, 23, 24, 73, 72};

// The box of the canvas pixels whose mask colour is lit where the picture is not transparent;
// empty when there is none.
QRect unpackLitBox(const QImage& canvas, const QImage& picture)
{
    // The minimums start past the right and bottom edges and the maximums at -1, so the first lit
    // pixel sets all four, and a maxX still at -1 afterwards means that no pixel was lit.
    int minX = canvas.width(), minY = canvas.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            // The mask's alpha is ignored, so opaque black counts as unlit. The picture is not
            // scaled to the canvas and may be smaller, so the bounds tests must come before
            // picture.pixel; canvas pixels beyond the picture count as unlit.
            if ((canvas.pixel(x, y) & 0xFFFFFFu) == 0 || x >= picture.width() || y >= picture.height() ||
                qAlpha(picture.pixel(x, y)) == 0)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    // Both ends are inclusive, hence the +1: lit pixels from x 3 to 7 on the single row 2 give the
    // box (3, 2) with size 5 by 1.
    return maxX < 0 ? QRect() : QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

void unpackCopyKeptTags(tamb::RecTags& lamp, const tamb::RecTags& source)
{
    // A tag the source lacks is not written at all, so it stays absent in the new lamp instead of
    // becoming a zero.
    for (int tag : kUnpackKeptBaseTags)
        if (const tamb::RecTagEntry* e = tamb::findTag(source.base, tag))
            tamb::setTag(lamp.base, tag, e->value);
}

} // namespace

// ---- the grid window

void MainWindow::snapForm()
{
    dfm::Form* form = newSelfClosingForm(QStringLiteral("TSNAPFORM"), this);
    if (!form)
        return;
    QWidget* window = form->window;
    auto* x = qobject_cast<QLineEdit*>(form->find(QStringLiteral("X")));
    auto* y = qobject_cast<QLineEdit*>(form->find(QStringLiteral("Y")));
    auto* show = qobject_cast<QCheckBox*>(form->find(QStringLiteral("ShowGrid1")));
    auto* snap = qobject_cast<QCheckBox*>(form->find(QStringLiteral("SnapToGrid1")));
    Cabinet* c = mainCabinet;
    // The controls get their start values before Change is bound below, so filling them does not
    // run the handler and write the settings back.
    if (x)
        x->setText(QString::number(c->gridX));
    if (y)
        y->setText(QString::number(c->gridY));
    if (show)
        show->setChecked(c->showGrid);
    if (snap)
        snap->setChecked(c->snapToGrid);
    form->bind(QStringLiteral("Change"), [c, form, show, snap] {
        // A spacing of 0 (or one being typed) keeps the grid as it is; the boxes count anyway.
        const int gx = formEditInt(*form, QStringLiteral("X")), gy = formEditInt(*form, QStringLiteral("Y"));
        // The two spacings are taken only as a pair: X 12 with Y 0 leaves both as they were, while
        // the two boxes are still stored and saved.
        if (gx > 0 && gy > 0) {
            c->gridX = gx;
            c->gridY = gy;
        }
        c->showGrid = show && show->isChecked();
        c->snapToGrid = snap && snap->isChecked();
        // There is no apply or cancel step: each change event saves the settings and repaints the
        // cabinet at once.
        c->writeGridSettings();
        c->update();
    });
    snapWindow = window;
    // The modality has to be set before show(), because Qt does not apply a change of it to a
    // window that is already visible.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

// ---- the screen title

void MainWindow::editScreenTitle()
{
    const int screen = editCabinet()->screenIndex;
    if (screen <= 0)
        return;
    const int index = findScreenRecord(screen);
    tamb::ScreenHeader header;
    if (index < 0 || !mainCabinet->layout.records[std::size_t(index)].toScreenHeader(header))
        return;
    dfm::Form form(QStringLiteral("TDIPLABELFORM"), this, false);
    auto* dialog = qobject_cast<QDialog*>(form.window.data());
    auto* edit = qobject_cast<QLineEdit*>(form.find(QStringLiteral("Label")));
    if (!dialog || !edit) {
        delete form.window.data();
        return;
    }
    dialog->setWindowTitle(QStringLiteral("Screen Title"));
    if (auto* label = qobject_cast<QLabel*>(form.find(QStringLiteral("DIPNumber"))))
        label->setText(QStringLiteral("Title"));
    edit->setMaxLength(100);
    const QString before = QString::fromStdU16String(header.title);
    edit->setText(before);
    // Only this handler ends the dialog with 1. Closing it or pressing Escape gives 0, and the
    // typed title is then dropped.
    form.bind(QStringLiteral("ApplyClick"), [dialog] { dialog->done(1); });
    dialog->adjustSize();
    // Centring needs the final size, so it follows adjustSize: a frame at left 100 and 800 wide
    // puts a dialog 300 wide at 100 + 250 = 350.
    const QRect frame = frameGeometry();
    dialog->move(frame.left() + (frame.width() - dialog->width()) / 2,
                 frame.top() + (frame.height() - dialog->height()) / 2);
    screenTitleDialog = dialog;
    const int result = dialog->exec();
    // The text is copied out before the dialog is deleted, since the edit field goes with it.
    const QString title = edit->text();
    delete dialog;
    // An unchanged title is not stored, so confirming without typing does not mark the layout as
    // edited.
    if (result == 1 && title != before)
        setScreenTitle(screen, title);
}

void MainWindow::setScreenTitle(int screen, const QString& title)
{
    const int index = findScreenRecord(screen);
    tamb::ScreenHeader header;
    // The header is read afresh from the record, so replacing the title keeps its other fields.
    if (index < 0 || !mainCabinet->layout.records[std::size_t(index)].toScreenHeader(header))
        return;
    header.title = title.toStdU16String();
    // The same index is used in the layout of each cabinet. The range and type tests leave a
    // cabinet alone when its list has no screen header at that place.
    auto store = [index, &header](Cabinet& c) {
        auto& records = c.layout.records;
        if (std::size_t(index) >= records.size() ||
            records[std::size_t(index)].type != tamb::kScreenHeaderType)
            return;
        tamb::LayoutRecord made = tamb::LayoutRecord::fromScreenHeader(header);
        // The rebuilt record takes over the id of the one it replaces, so the entry keeps its
        // identity in the list.
        made.id = records[std::size_t(index)].id;
        records[std::size_t(index)] = std::move(made);
    };
    store(*mainCabinet);
    for (const ScreenWin& s : screens)
        if (s.window && s.cabinet && s.cabinet != mainCabinet)
            store(*s.cabinet);
    layoutEdited = true;
    updateWindowTitle();
}

// ---- unpacking blended lamps

void MainWindow::unpackBlendedLamps(const std::vector<int>& indices, bool selectionMode)
{
    // The loop only reads the records and collects new lamps in made. Sources are erased and lamps
    // added after it, so the caller's indices and the records reference stay valid throughout.
    Cabinet* c = editCabinet();
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    std::vector<int> unpacked;
    std::vector<tamb::LayoutRecord> made;
    auto append = [&made](const tamb::RecTags& t) {
        if (std::optional<tamb::LayoutRecord> r = tamb::encodeRecord(t)) {
            made.push_back(std::move(*r));
            return true;
        }
        return false;
    };
    for (int index : indices) {
        if (index < 0 || std::size_t(index) >= records.size())
            continue;
        tamb::RecTags source;
        // Only records of type 4 with a nonzero type tag 23 are unpacked; others are passed over,
        // which lets a caller hand in the indices of a whole layout.
        if (!records[std::size_t(index)].decode(source) || source.type != 4 ||
            tamb::tagInt(source.typeTags, 23, 0) == 0)
            continue;
        // Slot p keeps its picture in tag p + 2 and its mask in tag p + 17. Slot 0's picture is
        // the last fallback for the masked slots, so a lamp without it is left alone.
        const QImage firstPicture = tamb::image(source, 2);
        if (firstPicture.isNull())
            continue;
        const int x = tamb::tagInt(source.base, 1, 0), y = tamb::tagInt(source.base, 2, 0);
        // Width and height are at least 1, so the canvas below is never a null image.
        const int w = std::max(1, tamb::tagInt(source.base, 4, 1)),
                  h = std::max(1, tamb::tagInt(source.base, 3, 1));
        const bool severalLamps = tamb::tagInt(source.base, 28, 0) > 1;
        const std::vector<int> slots = source.lampSlots(12);
        bool madeAny = false;
        for (int p = 0; p < 12; ++p) {
            const int n = slots[std::size_t(p)];
            if (n < 0)
                continue;
            const QImage mask = tamb::image(source, p + 17);
            tamb::RecTags lamp;
            if (mask.isNull()) {
                // A single lamp with no mask already is its component.
                if (p == 0 && !severalLamps)
                    continue;
                // Without a mask the component covers the source's whole box and uses the slot's
                // own picture.
                designer::unpackedLampRecord(lamp, QRect(x, y, w, h), n, source);
                if (p == 0)
                    unpackCopyKeptTags(lamp, source);
                tamb::setImage(lamp, 2, tamb::image(source, p + 2), true);
                tamb::setTransparent(lamp, true, true);
                // The |= does not short-circuit, so append runs for this component even when an
                // earlier one has already succeeded.
                madeAny |= append(lamp);
                continue;
            }
            QImage canvas(w, h, QImage::Format_ARGB32);
            canvas.fill(0);
            QImage scaledMask = mask.convertToFormat(QImage::Format_ARGB32);
            // The bottom left mask pixel is made opaque black before scaling, whatever it held.
            // The conversion comes first because setPixel takes a colour only in a 32-bit format;
            // in an indexed image it takes a palette index.
            scaledMask.setPixel(0, scaledMask.height() - 1, 0xFF000000u);
            {
                // Source mode replaces the canvas pixels, alpha included, instead of blending over
                // them. The block ends the painter before the canvas is read.
                QPainter painter(&canvas);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRect(0, 0, w, h), scaledMask);
            }
            // Each lamp shows its own picture, or the nearest earlier lamp's that there is.
            QImage picture = firstPicture;
            // With p = 3 and pictures in slots 0 and 2 only, the loop ends with the picture of
            // slot 2.
            for (int i = 1; i <= p; ++i)
                if (const QImage own = tamb::image(source, i + 2); !own.isNull())
                    picture = own;
            picture = picture.convertToFormat(QImage::Format_ARGB32);
            const QRect box = unpackLitBox(canvas, picture);
            // An empty box means nothing of this component would be visible. A full box on a lamp
            // that is not several lamps would only reproduce the source.
            if (box.isEmpty() || (box == QRect(0, 0, w, h) && !severalLamps))
                continue;
            // The box is relative to the source: (3, 2) with size 5 by 1 in a lamp at (100, 50)
            // becomes (103, 52) with the same size. Mask and picture are cropped by the same box,
            // so they stay aligned.
            designer::unpackedLampRecord(lamp, box.translated(x, y), n, source);
            tamb::setTagByte(lamp.typeTags, 9, 1);
            tamb::setImage(lamp, 17, canvas.copy(box), true);
            if (p == 0)
                unpackCopyKeptTags(lamp, source);
            tamb::setImage(lamp, 2, picture.copy(box), true);
            madeAny |= append(lamp);
        }
        // A source is removed only when at least one component was encoded; otherwise it stays in
        // the layout.
        if (madeAny)
            unpacked.push_back(index);
    }
    // Sorting and erasing from the highest index down keeps the lower ones valid: with 2 and 5,
    // erasing 5 leaves 2 in place. Dropping repeats keeps a second erase from hitting a neighbour.
    std::sort(unpacked.begin(), unpacked.end());
    unpacked.erase(std::unique(unpacked.begin(), unpacked.end()), unpacked.end());
    for (auto it = unpacked.rbegin(); it != unpacked.rend(); ++it)
        records.erase(records.begin() + *it);
    for (tamb::LayoutRecord& r : made)
        records.push_back(std::move(r));
    if (selectionMode)
        c->selection.clear();
    c->picked = false;
    c->refreshAfterRecordEdit(true);
    if (!unpacked.empty() && c->layoutEditedHook)
        c->layoutEditedHook();
    const QString title = QStringLiteral("Unpack Blended Lamps");
    // The count is of source lamps, not of the lamps made from them: one source split into four
    // reports 1. The message also appears with 0, when the edit hook is not called.
    const QString text = QStringLiteral("%1 Lamp(s) Unpacked").arg(unpacked.size());
    if (messageBox)
        messageBox(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
    else
        QMessageBox::information(this, title, text, QMessageBox::Ok);
}

// ---- fonts

QStringList MainWindow::fontFiles()
{
    QStringList folders;
    const std::string game = gameFilePath();
    if (!game.empty()) {
        const QString folder = QFileInfo(QString::fromLocal8Bit(game.c_str())).absolutePath();
        folders << folder << folder + QStringLiteral("/Fonts");
    }
    // "Fonts" is joined without a slash, so this relies on userDataDir ending in a separator.
    folders << QString::fromLocal8Bit(vorn::userDataDir().c_str()) + QStringLiteral("Fonts");
    QStringList files;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QDir dir(folder);
        // Names are sorted within a folder, while the folders keep their order, the game's first.
        // Subfolders are not searched, and a font present in two folders is listed twice.
        for (const QFileInfo& f :
             dir.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.fon")},
                               QDir::Files, QDir::Name))
            files << f.absoluteFilePath();
    }
    return files;
}

void MainWindow::buildFontCheck()
{
    FontCheckForm::Host host;
    // The layout is fetched through the callback on each use, so the check sees the current one
    // and not a copy from the time the form was built.
    host.layout = [this]() -> const tamb::Layout& { return mainCabinet->layout; };
    host.report = [this](const QString& line) {
        if (neighbours.dataWindowLog)
            neighbours.dataWindowLog(kFontCheckLogCategory, line.toStdString());
    };
    host.fontFiles = [this] { return fontFiles(); };
    fontCheck = std::make_unique<FontCheckForm>(this, std::move(host));
}

void MainWindow::bindLayoutTools(dfm::Form& f)
{
    f.bind(QStringLiteral("SnapToGridClick"), [this] { snapForm(); });
    f.bind(QStringLiteral("EditScreenTitleClick"), [this] { editScreenTitle(); });
    f.bindEvent(QStringLiteral("UnpackBlendedLamp1Click"), [this](const dfm::Event& e) {
        // The targets are worked out inside the callable, so they are those at the time
        // runEditCommand runs it.
        runEditCommand(e, [this] { unpackBlendedLamps(commandTargets(), true); });
    });
    f.bindEvent(QStringLiteral("UnpackBlendedLamps3Click"), [this](const dfm::Event& e) {
        runEditCommand(e, [this] {
            std::vector<int> all(editCabinet()->layout.records.size());
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i] = int(i);
            unpackBlendedLamps(all, false);
        });
    });
    f.bind(QStringLiteral("CheckFonts1Click"), [this] {
        if (fontCheck)
            fontCheck->refresh(true);
    });
}
