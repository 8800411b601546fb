// The main window's side of the component properties window: opening it for the cabinet the
// commands work on, the hooks through which it follows every cabinet's selection and pointer,
// and the rebinding when a screen window goes.
#include "editors/colourmodifier.h"
#include "editors/discreel/discreeleditor.h"
#include "editors/lookalike/imageconvert.h"
#include "editors/mask/gradient.h"
#include "editors/mask/lampmask.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/zidproperties.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
constexpr int kPropertiesStatusMs = 6000;

bool propertiesReelType(unsigned type)
{
    return type == 3 || type == 6 || type == 8 || type == 39 || type == 45;
}
} // namespace

// The tools the properties window hands its pictures to. Its lamp mask and gradient tools are its
// own (their results go back to the window, not to the lamp creator's tools of the same kind) and
// live as long as the window's slots.
void MainWindow::fillPropertiesImageTools(ZidProperties& p)
{
    ZidProperties::ImageTools& t = p.imageTools;
    t.preview = [this](const QImage& picture) { showPreviewPicture(picture); };
    t.modifyColour = [](QWidget* target, std::function<void(std::uint32_t)> callback, QWidget* parent) {
        return ColourModifier::exec(ColourModifier::state(), target, std::move(callback), parent);
    };
    auto mask = std::make_shared<std::unique_ptr<LampMaskTool>>();
    t.lampMask = [this, mask](const ZidProperties::LampMaskHooks& hooks, std::uint64_t id, int w, int h,
                              int cw, int ch, int slot, const ZidProperties::MaskSettings* settings) {
        if (!*mask) {
            LampMaskTool::Hooks to;
            to.lampForMask = hooks.lampForMask;
            auto apply = hooks.apply;
            to.apply = [apply](std::uint64_t gen, const Img32& image, int s, const LampMaskTool::Record& r) {
                if (apply)
                    apply(gen, image, s,
                          ZidProperties::MaskSettings{r.originX, r.originY, r.diameter, r.fade,
                                                      r.maskColour & 0xFFFFFF,
                                                      r.backgroundColour & 0xFFFFFF});
            };
            to.modifyColour = hooks.pickColour;
            to.message = hooks.message;
            *mask = std::make_unique<LampMaskTool>(this, std::move(to));
        }
        LampMaskTool::Record record;
        if (settings) {
            record.originX = (*settings)[0];
            record.originY = (*settings)[1];
            record.diameter = (*settings)[2];
            record.fade = (*settings)[3];
            record.maskColour =
                static_cast<std::int32_t>(static_cast<std::uint32_t>((*settings)[4]) | 0xFF000000u);
            record.backgroundColour =
                static_cast<std::int32_t>(static_cast<std::uint32_t>((*settings)[5]) | 0xFF000000u);
        }
        (*mask)->open(id, w, h, cw, ch, slot, settings ? &record : nullptr);
    };
    t.lampMaskVisible = [mask] { return *mask && (*mask)->isVisible(); };
    t.lampMaskClose = [mask] {
        if (*mask)
            (*mask)->close();
    };
    t.lampMaskHide = [mask] {
        if (*mask)
            (*mask)->hide();
    };
    auto gradient = std::make_shared<std::unique_ptr<GradientTool>>();
    t.gradient = [this, gradient](std::function<void(std::uint64_t, const Img32&, int)> apply,
                                  std::uint64_t id, int w, int h, int slot) {
        if (!*gradient) {
            GradientTool::Hooks hooks;
            hooks.apply = std::move(apply);
            *gradient = std::make_unique<GradientTool>(this, std::move(hooks));
        }
        (*gradient)->open(id, w, h, slot);
    };
    t.discReel = [this](int w, int h, int stops, bool fresh, std::function<void(int, const QImage&)> done) {
        const bool made = !discReelTool;
        tooldisc::DiscReelEditor* editor = discReelEditor();
        if (!editor)
            return;
        editor->setupComponent(w, h, stops, fresh || made);
        editor->applied = [done](int which, const tooldisc::Bitmap32& picture) {
            if (done)
                done(which, bitmapToQImage(picture));
        };
        editor->showModal();
    };
}

ZidProperties& MainWindow::propertiesWindow()
{
    if (!propertiesHost) {
        propertiesHost = std::make_unique<ZidProperties>(mainCabinet, this);
        ZidProperties& p = *propertiesHost;
        p.statusHook = [this](const QString& text) { showStatus(text, kPropertiesStatusMs); };
        p.messageBox = [this](int icon, const QString& title, const QString& text, int buttons, int def) {
            if (messageBox)
                return messageBox(icon, title, text, buttons, def);
            QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text,
                            static_cast<QMessageBox::StandardButtons>(buttons), propertiesHost->window());
            box.setDefaultButton(static_cast<QMessageBox::StandardButton>(def));
            return box.exec();
        };
        p.graphicEditorHook = [this](devtool::Bmp32* picture, bool editable, std::function<bool(bool)> result,
                                     std::function<void()> closed) {
            if (picture)
                editImageInGraphicEditor(*picture, editable, std::move(result), std::move(closed));
        };
        // The creator while it lives: the image tools take its sheets, which it empties on closing.
        p.lampCreatorHook = [this] { return lampCreator.get(); };
        fillPropertiesImageTools(p);
        p.filePrompt = [this](const QString& title, const QString& filter, bool save) {
            if (fileDialog)
                return fileDialog(title, QString(), filter, save);
            return save ? QFileDialog::getSaveFileName(propertiesHost->window(), title, QString(), filter)
                        : QFileDialog::getOpenFileName(propertiesHost->window(), title, QString(), filter);
        };
        p.reelNotify = [this](unsigned type) {
            if (propertiesReelType(type) && reelEditorNotify)
                reelEditorNotify(type);
        };
        mainCabinet->pointerPosHook = [this](int x, int y) {
            if (propertiesHost)
                propertiesHost->pointerMoved(x, y);
        };
    }
    return *propertiesHost;
}

void MainWindow::showProperties()
{
    ZidProperties& p = propertiesWindow();
    Cabinet* current = cabinet ? cabinet : mainCabinet;
    if (current != p.cabinet && !p.rebind(current))
        return;
    if (!p.formBuilt()) {
        current->editProperties();
        return;
    }
    p.followSelection();
    p.window()->show();
    p.window()->raise();
}

void MainWindow::installPropertiesHooks(Cabinet* c)
{
    // The Ctrl-drag of one component onto another, on the screen it happens on.
    c->canDropOntoHook = [this, c](int source, int target) {
        bool ok = false;
        withCabinet(c, [&] { ok = canDropOnto(source, target); });
        return ok;
    };
    c->dropOntoHook = [this, c](int source, int target, QPoint point) {
        withCabinet(c, [&] { dropOnto(source, target, point); });
    };
    auto previous = c->componentsChangedHook;
    c->componentsChangedHook = [this, c, previous] {
        if (previous)
            previous();
        if (propertiesHost && propertiesHost->isShown() && propertiesHost->cabinet == c)
            propertiesHost->followSelection();
    };
    auto previousPick = c->componentPickHook;
    c->componentPickHook = [this, c, previousPick](int record) {
        if (previousPick)
            previousPick(record);
        if (!propertiesHost || !propertiesHost->isShown())
            return;
        // The pick binds the window to the cabinet it was made in; edits of the old one are asked
        // about first, and a cancel leaves the window where it was.
        if (propertiesHost->cabinet != c && !propertiesHost->rebind(c))
            return;
        c->highlightItem(9, record);
        propertiesHost->followSelection();
        if (QWidget* w = propertiesHost->window())
            w->show();
    };
}

void MainWindow::propertiesCabinetGone(Cabinet* s)
{
    if (!propertiesHost || propertiesHost->cabinet != s)
        return;
    // The screen's edits have nowhere to go once it is gone: they are dropped with it.
    propertiesHost->setEdited(false);
    propertiesHost->hideWindow();
    propertiesHost->rebind(mainCabinet);
}

void MainWindow::refreshPropertiesWindow()
{
    if (propertiesHost && propertiesHost->isShown())
        propertiesHost->followSelection();
}
