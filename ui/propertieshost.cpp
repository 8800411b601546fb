// The main window's side of the component properties window: opening it for the cabinet the
// commands work on, the hooks through which it follows every cabinet's selection and pointer,
// and the rebinding when a screen window goes.
#include "ui/cabinet/cabinet.h"
#include "ui/designer/zidproperties.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QMessageBox>

namespace {
constexpr int kPropertiesStatusMs = 6000;

bool propertiesReelType(unsigned type)
{
    return type == 3 || type == 6 || type == 8 || type == 39 || type == 45;
}
} // namespace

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
