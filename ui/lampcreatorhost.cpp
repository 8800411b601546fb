// The lamp creator's host: the main Cabinet's current screen lent to the creator (its Background
// picture and size, the component records with their lamp pictures), the main window's picture
// loading, boxes, preview and graphic editor, and the creator's own lifetime.
#include "editors/lamp/lampcreator.h"
#include "layout/rectags.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QMessageBox>
#include <QTimer>

namespace {

constexpr std::uint32_t kCreatorScreenHeader = 42;

QImage creatorPicture(const tamb::Bytes& bmp)
{
    return bmp.empty() ? QImage() : imageFromBmpBytes(std::span<const std::uint8_t>(bmp.data(), bmp.size()));
}

} // namespace

LampCreator::Host MainWindow::lampCreatorHost()
{
    // The record behind a component index, decoded; null for an index outside the list, an entry
    // that no longer names a record, or a record that does not decode.
    auto recordAt = [this](int i, tamb::RecTags& tags) -> tamb::LayoutRecord* {
        if (i < 0 || static_cast<std::size_t>(i) >= lampCreatorRecords.size())
            return nullptr;
        auto& records = mainCabinet->layout.records;
        const int r = lampCreatorRecords[static_cast<std::size_t>(i)];
        if (r < 0 || static_cast<std::size_t>(r) >= records.size())
            return nullptr;
        tamb::LayoutRecord& record = records[static_cast<std::size_t>(r)];
        return record.decode(tags) ? &record : nullptr;
    };
    auto backgroundAt = [this](tamb::RecTags& tags) -> tamb::LayoutRecord* {
        const int index = backgroundComponentIndex(*mainCabinet);
        if (index < 0)
            return nullptr;
        tamb::LayoutRecord& record = mainCabinet->layout.records[static_cast<std::size_t>(index)];
        return record.decode(tags) ? &record : nullptr;
    };
    // Every setter ends here: the cabinet rebuilds from its records and keeps its selection.
    auto refresh = [this] {
        Cabinet& c = *mainCabinet;
        std::vector<int> kept = c.selection;
        c.refreshAfterRecordEdit(true);
        const int count = static_cast<int>(c.layout.records.size());
        std::erase_if(kept, [count](int r) { return r < 0 || r >= count; });
        c.setSelection(std::move(kept));
    };
    auto store = [refresh](tamb::LayoutRecord& record, const tamb::RecTags& tags) {
        if (record.fromRecTags(tags))
            refresh();
    };

    LampCreator::Host h;
    h.background = [backgroundAt] {
        tamb::RecTags t;
        if (!backgroundAt(t))
            return devtool::Bmp32();
        return devtool::fromQImage(creatorPicture(tamb::RecTags::bytes(t.typeTags, 3)));
    };
    h.setBackground = [backgroundAt, store](const devtool::Bmp32& picture) {
        tamb::RecTags t;
        tamb::LayoutRecord* record = backgroundAt(t);
        if (!record)
            return;
        // The Background is drawn opaque: it is stored as a plain picture.
        const tamb::Bytes bmp =
            picture.isEmpty()
                ? tamb::Bytes()
                : imageToBmpBytes(devtool::toQImage(picture).convertToFormat(QImage::Format_RGB32));
        if (bmp.empty())
            tamb::removeTag(t.typeTags, 3);
        else
            tamb::setTag(t.typeTags, 3, bmp);
        store(*record, t);
    };
    h.setLayoutSize = [this, backgroundAt, store](int width, int height) {
        if (width < 1 || height < 1)
            return;
        tamb::RecTags t;
        tamb::LayoutRecord* record = backgroundAt(t);
        if (!record)
            return;
        tamb::setTagInt(t.base, 4, width);
        tamb::setTagInt(t.base, 3, height);
        store(*record, t);
        mainCabinet->fitWindowToLayout();
    };
    h.componentCount = [this] {
        lampCreatorRecords.clear();
        const auto& records = mainCabinet->layout.records;
        const int group = mainCabinet->layout.group;
        for (std::size_t r = 0; r < records.size(); ++r)
            if (records[r].type != kCreatorScreenHeader && records[r].group() == group)
                lampCreatorRecords.push_back(static_cast<int>(r));
        return static_cast<int>(lampCreatorRecords.size());
    };
    h.component = [recordAt](int i) {
        LampCreator::Comp c;
        tamb::RecTags t;
        if (!recordAt(i, t))
            return c;
        c.type = t.type;
        c.x = tamb::tagInt(t.base, 1, 0);
        c.y = tamb::tagInt(t.base, 2, 0);
        c.width = tamb::tagInt(t.base, 4, 0);
        c.height = tamb::tagInt(t.base, 3, 0);
        c.bounds = devtool::Rect(c.x, c.y, c.x + c.width, c.y + c.height);
        c.imageLamp = t.type == 4 && tamb::tagInt(t.typeTags, 7, 0) != 0;
        c.transparent = t.type == 4 && tamb::tagInt(t.typeTags, 9, 0) != 0;
        c.hasPicture = tamb::findTag(t.base, 54) != nullptr;
        return c;
    };
    h.lampImage = [recordAt](int i, int slot) {
        tamb::RecTags t;
        if (!recordAt(i, t))
            return devtool::Bmp32();
        return devtool::fromQImage(tamb::image(t, slot));
    };
    h.hasLampImage = [recordAt](int i, int slot) {
        tamb::RecTags t;
        return recordAt(i, t) && tamb::imageTagFor(t.type, slot) != 0;
    };
    h.setLampImage = [recordAt, store](int i, int slot, const devtool::Bmp32& picture) {
        tamb::RecTags t;
        tamb::LayoutRecord* record = recordAt(i, t);
        if (!record || tamb::imageTagFor(t.type, slot) == 0)
            return;
        // Lamp pictures keep their alpha: their transparent pixels are cut out of the glass.
        tamb::setImage(t, slot, picture.isEmpty() ? QImage() : devtool::toQImage(picture), true);
        store(*record, t);
    };
    h.setLampTransparent = [recordAt, store](int i, bool on) {
        tamb::RecTags t;
        tamb::LayoutRecord* record = recordAt(i, t);
        if (!record)
            return;
        if (on)
            tamb::setTagByte(t.typeTags, 9, 1);
        else
            tamb::removeTag(t.typeTags, 9);
        store(*record, t);
    };
    h.componentImage = [recordAt](int i) {
        tamb::RecTags t;
        if (!recordAt(i, t))
            return devtool::Bmp32();
        return devtool::fromQImage(creatorPicture(tamb::RecTags::bytes(t.base, 54)));
    };
    h.setComponentImage = [recordAt, store](int i, const devtool::Bmp32& picture) {
        tamb::RecTags t;
        tamb::LayoutRecord* record = recordAt(i, t);
        if (!record)
            return;
        if (picture.isEmpty())
            tamb::removeTag(t.base, 54);
        else
            tamb::setTag(t.base, 54, imageToBmp32Bytes(devtool::toQImage(picture)));
        store(*record, t);
    };
    // beforeRemask stays empty: the window has nothing to prepare.
    h.layoutChanged = refresh;
    h.refreshProperties = [this] { refreshPropertiesWindow(); };
    h.markModified = [this] {
        if (mainCabinet->layoutEditedHook)
            mainCabinet->layoutEditedHook();
    };
    h.loadImage = [this](const QString& path, devtool::Bmp32& out) {
        return graphicEditorHost(this).load(path, out);
    };
    h.errorBox = [this](const QString& text, const QString& caption) {
        if (messageBox) {
            messageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
            return;
        }
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
        box.exec();
    };
    h.preview = [this](const devtool::Bmp32& picture) { showPreviewPicture(devtool::toQImage(picture)); };
    h.openGraphicEditor = [this](devtool::Bmp32* target, bool applyAllowed, std::function<bool(bool)> onApply,
                                 std::function<void()> onApplied) {
        if (!target)
            return;
        if (hosts.openGraphicEditor) {
            editImageInGraphicEditor(*target, applyAllowed, std::move(onApply), std::move(onApplied));
            return;
        }
        // The sheet lives in the creator: once its window is gone, Apply writes nowhere.
        const QObject* owner = lampCreator ? lampCreator->widget() : nullptr;
        openGraphicEditor(this, target, owner, {}, applyAllowed, std::move(onApply), std::move(onApplied));
    };
    h.openLampWizard = [this](devtool::Bmp32* mask, devtool::Bmp32* off, devtool::Bmp32* on,
                              devtool::Bmp32* on2) {
        QWidget* parent = lampCreator ? lampCreator->widget() : nullptr;
        if (!parent)
            return false;
        LampWizard::Host wh;
        static_cast<layoutrec::Host&>(wh) = layoutRecHost();
        // Names the wizard this host belongs to, so that a late close of one wizard never takes
        // another made meanwhile.
        auto self = std::make_shared<const LampWizard*>(nullptr);
        wh.closed = [this, self] {
            // The wizard's close handler is still running: the wizard goes on the next turn.
            QTimer::singleShot(0, this, [this, self] {
                if (!lampWizard || lampWizard.get() != *self)
                    return;
                lampWizard.reset();
                if (lampCreator)
                    lampCreator->wizardClosed();
            });
        };
        lampWizard.reset();
        lampWizard = std::make_unique<LampWizard>(parent, std::move(wh), designCursor);
        *self = lampWizard.get();
        if (!lampWizard->isBuilt()) {
            lampWizard.reset();
            return false;
        }
        lampWizard->setSheets(mask, off, on, on2);
        return true;
    };
    h.maskChanged = [this] {
        if (lampWizard)
            lampWizard->refresh();
    };
    h.closed = [this] {
        if (!lampCreator)
            return;
        // From the event loop, so that the creator's close handler returns before it is deleted.
        // The creator is named by its flag, whose record outlives it: one made again meanwhile has
        // another and stays.
        std::weak_ptr<bool> closing = lampCreator->alive;
        QTimer::singleShot(0, this, [this, closing] {
            if (lampCreator && !closing.owner_before(lampCreator->alive) &&
                !lampCreator->alive.owner_before(closing)) {
                // The wizard works on the creator's sheets and lives in its window.
                lampWizard.reset();
                lampCreator.reset();
            }
        });
    };
    return h;
}

void MainWindow::openLampCreator()
{
    // A creator whose window closed waits only for its deletion: a use before that makes a new one.
    if (lampCreator && !(lampCreator->alive && *lampCreator->alive)) {
        lampWizard.reset();
        lampCreator.reset();
    }
    if (!lampCreator) {
        lampCreator = std::make_unique<LampCreator>(this, lampCreatorHost());
        // A new creator opens centred on the main window.
        if (QWidget* w = lampCreator->widget()) {
            const QRect frame = frameGeometry();
            w->move(frame.left() + (frame.width() - w->width()) / 2,
                    frame.top() + (frame.height() - w->height()) / 2);
        }
    }
    lampCreator->showWindow();
}
