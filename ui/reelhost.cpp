// The reel band editor's host: the editor is made by the designer's reel-editor command while the
// main Cabinet is in design mode, kept until its window closes, and lent the main Cabinet's layout
// and the services below.
#include "base/errorlog.h"
#include "editors/bmp32.h"
#include "editors/reel/reeleditor.h"
#include "editors/reel/reeleditorimpl.h"
#include "forms/form.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/zidproperties.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/tools/smallwindows.h"

#include <QMessageBox>
#include <QTimer>

toolreel::ReelEditor::Host MainWindow::reelEditorHost()
{
    toolreel::ReelEditor::Host h;
    h.layout = [this]() -> tamb::Layout* { return mainCabinet ? &mainCabinet->layout : nullptr; };
    // The serials are the records' run-time ids, from the counter every Cabinet shares.
    h.numberRecords = [this] {
        if (mainCabinet)
            Cabinet::assignComponentIds(mainCabinet->layout.records);
    };
    h.markModified = [this] {
        if (mainCabinet && mainCabinet->layoutEditedHook)
            mainCabinet->layoutEditedHook();
    };
    h.rebuildCabinet = [this] {
        if (!mainCabinet)
            return;
        Cabinet& c = *mainCabinet;
        const std::vector<int> kept = c.selection;
        c.layout.rebuild();
        if (c.onLayoutLoaded)
            c.onLayoutLoaded();
        c.refreshRenderers();
        c.selection = kept;
        c.update();
    };
    h.tagChanged = [this](int recordIndex, std::uint8_t tag, const std::vector<std::uint8_t>& bytes) {
        ZidProperties* p = propertiesHost.get();
        if (!p || !p->isShown() || p->cabinet != mainCabinet || p->shownKind != 9 || !p->recordDecoded ||
            p->shownIndex != recordIndex)
            return;
        tamb::setTag(p->shownRecord.typeTags, tag, tamb::Bytes(bytes.begin(), bytes.end()));
        p->loading = true;
        p->showRecord();
        p->loading = false;
        p->renderPreview();
    };
    h.openGraphicEditor = [this](devtool::Bmp32* picture, std::function<bool(bool)> written,
                                 std::function<void()> closed) {
        if (picture)
            editImageInGraphicEditor(*picture, true, std::move(written), std::move(closed));
    };
    // The editor keeps its previews and deletes them with itself.
    h.previewWindow = [](QWidget* parent, const QImage& image) -> QObject* {
        auto* p = new PreviewForm(parent, true);
        if (!p->built()) {
            delete p;
            return nullptr;
        }
        p->setImage(image);
        p->window()->show();
        return p;
    };
    // The window's own chooser when it has one (tests and scripted runs put theirs there).
    h.chooseFiles = [this](const QString& filter, bool save) -> std::optional<QStringList> {
        if (!fileDialog)
            return std::nullopt;
        return QStringList{fileDialog(QStringLiteral("Reel Editor"), QString(), filter, save)};
    };
    // Only the editor that closed goes: the command may have made a new one since.
    h.closed = [this] {
        QTimer::singleShot(0, this, [this, gone = reelEditor.get()] {
            if (reelEditor.get() == gone)
                reelEditor.reset();
        });
    };
    return h;
}

void MainWindow::reelEditorClick()
{
    if (!mainCabinet || !mainCabinet->editMode)
        return;
    if (!reelEditor) {
        reelEditor = std::make_unique<toolreel::ReelEditor>(this, reelEditorHost());
        // The close question goes through the window's boxes. A scripted run has no one to answer
        // it (the application's quit closes the editor too) and saves nothing: it discards.
        reelEditor->impl().confirmClose = [this] {
            const QString title = QStringLiteral("Confirm"),
                          text = QStringLiteral("Symbols Edited, Apply Changes?");
            const int buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            if (messageBox)
                return messageBox(QMessageBox::Warning, title, text, buttons, QMessageBox::Yes);
            if (vorn::isScriptedRun())
                return int(QMessageBox::No);
            QWidget* parent = reelEditor ? reelEditor->window() : this;
            QMessageBox box(QMessageBox::Warning, title, text,
                            static_cast<QMessageBox::StandardButtons>(buttons), parent);
            box.setDefaultButton(QMessageBox::Yes);
            return box.exec();
        };
        // The editor's other boxes go through the window's boxes too; a scripted run without
        // them takes each box's default answer.
        reelEditor->impl().messageBox = [this](int icon, const QString& title, const QString& text,
                                               int buttons, int defaultButton) {
            if (messageBox)
                return messageBox(icon, title, text, buttons, defaultButton);
            if (vorn::isScriptedRun())
                return defaultButton;
            QWidget* parent = reelEditor ? reelEditor->window() : this;
            QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text,
                            static_cast<QMessageBox::StandardButtons>(buttons), parent);
            box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
            return box.exec();
        };
    }
    reelEditor->show();
}

void MainWindow::bindReelEditor(dfm::Form& f)
{
    f.bind(QStringLiteral("ReelEditor1Click"), [this] { reelEditorClick(); });
    reelEditorNotify = [this](unsigned type) {
        if (reelEditor)
            reelEditor->componentEdited(type);
    };
}
