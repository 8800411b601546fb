// The window's commands that write the loaded layout back to disk: Save Layout on a container
// template, the in-place save with its backup, the .dat transcription, the classic export and
// Publish. Every file is written beside its target and renamed in, so a failed or killed save
// leaves the previous layout whole.
#include "base/diagswitch.h"
#include "base/files.h"
#include "forms/form.h"
#include "forms/layouter.h"
#include "layout/datsave.h"
#include "layout/layout.h"
#include "layout/layoutexport.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

namespace {

// Turns the layout in memory into files and keeps the window's state in step with the result. For
// a container save, layoutToSave builds a trimmed copy, saveWithProgress writes it through a
// template while serving events, and replaceWithBackup puts the finished file in place of the
// target. The .dat and classic exports instead take the cabinet's own layout after storing its
// positions. Publishing marks the main layout's header, runs the dialog save and undoes the mark
// if that save fails or is cancelled. The flags savingLayout and publishing bar a nested save and
// choose the backup's name.
constexpr int kBlockType = 29;
const QString kKpwFilter = QStringLiteral("TAMB Layout (*.kpw)");
const QString kTemplateCaption = QStringLiteral("Container template (.kpw)");

bool endsWithNoCase(const std::string& s, const char* suffix)
{
    return QString::fromLocal8Bit(s.c_str()).endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Draws the bar as a picture the size of its label: with 200 columns, a value of 50 out of 100
// fills 100. A value above the maximum fills the whole bar, and a maximum of zero leaves it empty.
// The product is taken in 64 bits because done counts times width may pass the range of int.
void paintBar(dfm::Form* form, const char* name, int value, int maximum)
{
    auto* label = form ? qobject_cast<QLabel*>(form->find(QLatin1String(name))) : nullptr;
    if (!label)
        return;
    // At least one pixel each way, since a QImage with a zero side is null and cannot be painted.
    QImage image(std::max(label->width(), 1), std::max(label->height(), 1), QImage::Format_RGB32);
    image.fill(QColor(255, 176, 176));
    if (maximum > 0) {
        const int filled = value < 1 ? 0 : int(qint64(image.width()) * std::min(value, maximum) / maximum);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < filled; ++x)
                image.setPixel(x, y, qRgb(0, 255, 0));
    }
    label->setPixmap(QPixmap::fromImage(image));
}

void setFormLabel(dfm::Form* form, const char* name, const QString& text)
{
    if (QObject* o = form ? form->find(QLatin1String(name)) : nullptr)
        dfm::setLabelText(o, text);
}

} // namespace

// Returns the number of the button pressed. A messageBox hook on the window takes the place of the
// real box and must answer with the same button values, because publishLayout compares the result
// with Yes.
int layoutBox(MainWindow& w, int icon, const QString& title, const QString& text, int buttons,
              int defaultButton)
{
    if (w.messageBox)
        return w.messageBox(icon, title, text, buttons, defaultButton);
    QMessageBox box(QMessageBox::Icon(icon), title, text, QMessageBox::StandardButtons(buttons), &w);
    // File names and error texts go into these boxes; as plain text, characters such as < show as
    // they are instead of being read as markup.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != 0)
        box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    return box.exec();
}

// An empty result means the user cancelled, and callers stop there. The window's fileDialog hook,
// when set, has to keep to that.
QString layoutFileDialog(MainWindow& w, const QString& caption, const QString& start, const QString& filter,
                         bool save)
{
    if (w.fileDialog)
        return w.fileDialog(caption, start, filter, save);
    return save ? QFileDialog::getSaveFileName(&w, caption, start, filter)
                : QFileDialog::getOpenFileName(&w, caption, start, filter);
}

bool copyFileAtomic(const std::string& from, const std::string& to)
{
    QFile in(QString::fromLocal8Bit(from.c_str()));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // readAll gives back what it got even after a read error, so without this test a cut-off copy
    // could pass as complete.
    if (in.error() != QFileDevice::NoError)
        return false;
    return vorn::writeFileAtomic(to, bytes.constData(), std::size_t(bytes.size()));
}

// The order is what protects the target: the new file is written in full, then the old one is
// copied to the backup, and only then does the rename replace it. Until that last step the target
// keeps its name and content, so write may still read it, for instance as its template. Every
// failure removes the temporary file and returns false. An empty backup name, or a target that
// does not exist yet, skips the backup; error may be null.
bool replaceWithBackup(const std::string& path, const std::string& backup,
                       const std::function<bool(const std::string& tmp)>& write, std::string* error)
{
    const auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    // A name of our own beside the target: the rename in stays on one file system.
    const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
    // For a.kpw and the random number 1f this gives .a.kpw.0000001f.saving in the same folder.
    const QString tmpName =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() +
        QStringLiteral(".%1.saving").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const std::string tmp = tmpName.toLocal8Bit().toStdString();
    if (!write(tmp)) {
        std::remove(tmp.c_str());
        return fail("the new file cannot be written");
    }
    // A copy, not a rename: moving the old file away would leave no target at all if the next step
    // failed.
    if (!backup.empty() && info.exists() && !copyFileAtomic(path, backup)) {
        std::remove(tmp.c_str());
        return fail("the backup cannot be written");
    }
    if (!vorn::replaceFile(tmp, path)) {
        std::remove(tmp.c_str());
        return fail("the new file cannot be renamed in");
    }
    return true;
}

// Does two things in order: it first writes the screen windows' present frames into the live
// layout, then returns a copy cut down for the file. The first part stays in memory even if the
// save is cancelled or fails later.
tamb::Layout MainWindow::layoutToSave()
{
    for (const ScreenWin& s : screens) {
        if (!s.window || !s.cabinet)
            continue;
        const QRect r = nativeFrameRect(s.window);
        const int index = findScreenRecord(s.cabinet->screenIndex);
        if (index < 0)
            continue;
        auto& rec = mainCabinet->layout.records[std::size_t(index)];
        tamb::ScreenHeader h;
        // A header record that cannot be decoded is left as it is rather than overwritten with
        // default values.
        if (!rec.toScreenHeader(h))
            continue;
        h.width = r.width(), h.height = r.height(), h.left = r.x(), h.top = r.y();
        rec.props = tamb::LayoutRecord::fromScreenHeader(h).props;
        // The other screens' cabinets hold record lists of their own, so the new frame is put into
        // each at the same index. This relies on those lists having the same order as the main
        // one.
        for (const ScreenWin& other : screens)
            if (other.cabinet && other.cabinet->layout.records.size() > std::size_t(index))
                other.cabinet->layout.records[std::size_t(index)].props = rec.props;
    }
    // From here on only the copy changes. Sorting or erasing in the live layout would shift the
    // record indices that the cabinets work with.
    tamb::Layout copy = mainCabinet->layout;
    copy.orderRecords();
    std::erase_if(copy.records, [](const tamb::LayoutRecord& r) { return r.type == kBlockType; });
    copy.removeHeaderTag(107);
    copy.removeHeaderTag(108);
    return copy;
}

// Runs one container save with the progress form on show. Events are served between steps, so the
// window stays alive but user actions can arrive in the middle; savingLayout is set before the
// first of them can run and cleared after the hooks are gone.
bool MainWindow::saveWithProgress(const tamb::Layout& layout, const std::string& templatePath,
                                  const std::string& outPath)
{
    // The hooks serve events in the middle of the save: a second save started from one of them
    // would write the same files under the first.
    if (savingLayout) {
        showStatus(QStringLiteral("A layout save is already running"), 5000);
        return false;
    }
    savingLayout = true;
    progressPainted.clear();
    // The form is built once and used again by later saves, which is why closing its window must
    // only hide it.
    if (!progressForm) {
        progressForm = std::make_unique<dfm::Form>(QStringLiteral("TPROGRESSFORM"), this, false);
        if (QWidget* pw = progressForm->window) {
            pw->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            pw->setAttribute(Qt::WA_DeleteOnClose, false);
        }
    }
    dfm::Form* form = progressForm.get();
    // An event served during the save may destroy the window; the QPointer then turns null and the
    // hooks stop painting.
    QPointer<QWidget> window = form->window;
    if (window) {
        paintBar(form, "Bar1", 0, 1);
        paintBar(form, "Bar2", 0, 1);
        setFormLabel(form, "Size", QString());
        setFormLabel(form, "CompSize", QString());
        window->move(x() + (width() - window->width()) / 2, y() + (height() - window->height()) / 2);
        window->show();
        window->raise();
        // Lets the form appear and paint itself before the save takes over this thread.
        QApplication::processEvents();
    }
    // No percentage equals -1, so the first report is painted even when it is 0.
    int lastEncode = -1, lastContainer = -1;
    tamb::SaveProgressHooks& hooks = tamb::saveProgressHooks();
    // Repaints only when the whole percentage changes: 3 of 12 gives 25, and further reports that
    // still round down to 25 return at once. Without this, serving events for every report would
    // slow the save. The percentages painted are also kept in progressPainted, which starts empty
    // for each save.
    hooks.encode = [&](int done, int total, std::uint64_t bytes) {
        const int percent = total <= 0 ? 0 : int(qint64(done) * 100 / total);
        if (!window || percent == lastEncode)
            return;
        lastEncode = percent;
        progressPainted.push_back(percent);
        paintBar(form, "Bar1", done, total);
        setFormLabel(form, "Size", QString::number(bytes));
        QApplication::processEvents();
    };
    hooks.container = [&](int percent, std::uint64_t compressed) {
        if (!window || percent == lastContainer)
            return;
        lastContainer = percent;
        paintBar(form, "Bar2", percent, 100);
        setFormLabel(form, "CompSize", QString::number(compressed));
        QApplication::processEvents();
    };
    const bool ok = layout.saveContainer(templatePath, outPath);
    // The hooks live outside this function but refer to its local variables, so they must be
    // emptied before it returns.
    hooks.encode = nullptr;
    hooks.container = nullptr;
    // The form stays up one more second. The timer holds its own QPointer, since the window may be
    // gone by then.
    if (window)
        QTimer::singleShot(1000, this, [window] {
            if (window)
                window->hide();
        });
    savingLayout = false;
    return ok;
}

// Asks for a target and saves there; false stands for no cabinet, a cancelled dialog or a failed
// write, and publishLayout treats these alike. An existing target is backed up only while
// publishing.
bool MainWindow::saveLayoutDialog()
{
    Cabinet* c = cabinet;
    if (!c)
        return false;
    // The container template supplies the file's header. The loaded file serves when it is a .kpw;
    // otherwise the user has to pick one before the target is asked for.
    std::string templatePath = c->layoutPath;
    if (!endsWithNoCase(templatePath, ".kpw")) {
        layoutBox(*this, QMessageBox::Information, QStringLiteral("Save Layout"),
                  QStringLiteral("Pick an existing .kpw to use as the container template (it supplies the "
                                 "ECL/AACS header)."),
                  QMessageBox::Ok);
        const QString chosen = layoutFileDialog(*this, kTemplateCaption, QString(), kKpwFilter, false);
        if (chosen.isEmpty())
            return false;
        templatePath = chosen.toLocal8Bit().toStdString();
    }
    QString path = layoutFileDialog(*this, QStringLiteral("Save Layout"),
                                    QString::fromLocal8Bit(c->layoutPath.c_str()), kKpwFilter, true);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".kpw"), Qt::CaseInsensitive))
        path += QStringLiteral(".kpw");
    // Publishing over an existing layout keeps the unpublished one beside it.
    const QFileInfo target(path);
    // completeBaseName cuts only the last suffix: fruit.v2.kpw gives fruit.v2_unpub.kpw.bak.
    const QString backup = publishing ? target.absolutePath() + QLatin1Char('/') + target.completeBaseName() +
                                            QStringLiteral("_unpub.kpw.bak")
                                      : QString();
    const tamb::Layout layout = layoutToSave();
    // Template and target may be the same file. That works because the writer gets a temporary
    // name and the target is replaced only after it has finished.
    const bool ok = replaceWithBackup(
        path.toLocal8Bit().toStdString(), backup.toLocal8Bit().toStdString(),
        [&](const std::string& tmp) { return saveWithProgress(layout, templatePath, tmp); }, nullptr);
    if (ok) {
        // A layout that already has a path keeps it, so saving under another name does not
        // redirect later in-place saves. saveLayoutTo, in contrast, takes over its target's path.
        if (c->layoutPath.empty())
            c->layoutPath = path.toLocal8Bit().toStdString();
        showStatus(QStringLiteral("Saved layout to ") + path, 5000);
    } else {
        layoutBox(*this, QMessageBox::Warning, QStringLiteral("Save Layout"),
                  QStringLiteral("Failed to write the layout."), QMessageBox::Ok);
    }
    c->setFocus();
    return ok;
}

// Saves to a known path without asking for a target. An ordinary save of a.kpw keeps the old file
// as a.kpw.bak, a publishing one as a_unpub.kpw.bak. Only after success does it adopt the path,
// clear the edited mark and renew the title, so a failed save still counts as unsaved work.
bool MainWindow::saveLayoutTo(const QString& path)
{
    Cabinet* c = cabinet;
    if (!c)
        return false;
    std::string templatePath = c->layoutPath;
    const std::string target = path.toLocal8Bit().toStdString();
    const QFileInfo info(path);
    const QString backup = publishing ? info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                            QStringLiteral("_unpub.kpw.bak")
                                      : path + QStringLiteral(".bak");
    // The template is asked for before anything moves: a cancel leaves every file as it was.
    if (!endsWithNoCase(templatePath, ".kpw") && !endsWithNoCase(templatePath, ".bak")) {
        const QString chosen = layoutFileDialog(*this, kTemplateCaption, QString(), kKpwFilter, false);
        if (chosen.isEmpty())
            return false;
        templatePath = chosen.toLocal8Bit().toStdString();
    }
    const tamb::Layout layout = layoutToSave();
    std::string error;
    const bool ok = replaceWithBackup(
        target, backup.toLocal8Bit().toStdString(),
        [&](const std::string& tmp) { return saveWithProgress(layout, templatePath, tmp); }, &error);
    if (!ok) {
        layoutBox(*this, QMessageBox::Critical, QStringLiteral("Error"),
                  QStringLiteral("Cannot save layout file!"), QMessageBox::Ok);
        return false;
    }
    c->layoutPath = target;
    layoutEdited = false;
    updateWindowTitle();
    showStatus(QStringLiteral("Saved layout to ") + path, 5000);
    return true;
}

// Saves only when there are unsaved edits, by saveOwnLayout when the main Cabinet shows a native
// layout and in place otherwise. False can mean that there was nothing to save as well as that the
// save failed.
bool MainWindow::saveEditedLayout()
{
    if (mainCabinet->nativeLayoutActive)
        return layoutEdited && saveOwnLayout();
    // Saving in place needs component records and a path; a classic layout without records is not
    // written here.
    Cabinet* c = cabinet;
    if (c && !c->layout.records.empty() && !c->layoutPath.empty() && layoutEdited)
        return saveLayoutTo(QString::fromLocal8Bit(c->layoutPath.c_str()));
    return false;
}

// A handler set in neighbours takes over the whole command. Otherwise the cabinet's layout is
// written directly, without the trimmed copy and the progress form that the container saves use.
void MainWindow::saveLayoutAsDat()
{
    if (neighbours.saveLayoutAsDat) {
        neighbours.saveLayoutAsDat(*this);
        return;
    }
    Cabinet* c = cabinet;
    if (!c)
        return;
    if (!c->hasLayout || c->layoutPath.empty()) {
        layoutBox(*this, QMessageBox::Information, QStringLiteral("Save Layout"),
                  QStringLiteral("No editable layout is loaded (this game uses a manifest/asset fallback)."),
                  QMessageBox::Ok);
        return;
    }
    // The suggested name sits beside the loaded file with the suffix changed, so a.kpw offers
    // a.dat.
    const QFileInfo info(QString::fromLocal8Bit(c->layoutPath.c_str()));
    const QString path = layoutFileDialog(*this, QStringLiteral("Save Layout (.dat)"),
                                          info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                              QStringLiteral(".dat"),
                                          QStringLiteral("TAMB Layout (*.dat)"), true);
    if (path.isEmpty())
        return;
    // Must come before the write: it puts the cabinet's present positions into the layout, which
    // is all that saveDatLayout is given.
    c->storePositionsInLayout();
    std::string why;
    if (tamb::saveDatLayout(c->layout, c->layoutPath, path.toLocal8Bit().toStdString(), &why))
        showStatus(QStringLiteral("Saved layout to ") + path, 4000);
    else
        layoutBox(*this, QMessageBox::Warning, QStringLiteral("Save Layout"),
                  QStringLiteral("The layout was not saved as ") + QDir::toNativeSeparators(path) +
                      QStringLiteral(":\n") + QString::fromStdString(vorn::printable(why)) + QLatin1Char('.'),
                  QMessageBox::Ok);
    c->setFocus();
}

// Writes the cabinet's layout as a .kpw and needs only a loaded layout, not component records, so
// the save and publish commands fall back to it for layouts without any.
void MainWindow::exportClassicLayout()
{
    Cabinet* c = cabinet;
    if (!c)
        return;
    if (!c->hasLayout) {
        layoutBox(*this, QMessageBox::Information, QStringLiteral("Export .kpw"),
                  QStringLiteral("No layout is loaded."), QMessageBox::Ok);
        return;
    }
    std::string templatePath = c->layoutPath;
    // A .dat can serve as the template here too, unlike in the container saves, so a layout loaded
    // from one needs no question.
    if (!endsWithNoCase(templatePath, ".kpw") && !endsWithNoCase(templatePath, ".dat")) {
        layoutBox(
            *this, QMessageBox::Information, QStringLiteral("Export .kpw"),
            QStringLiteral("Pick an existing .kpw/.dat to use as the container template (it supplies the "
                           "ECL/AACS header)."),
            QMessageBox::Ok);
        const QString chosen =
            layoutFileDialog(*this, QStringLiteral("Container template (.kpw/.dat)"), QString(),
                             QStringLiteral("TAMB Layout (*.kpw *.dat)"), false);
        if (chosen.isEmpty())
            return;
        templatePath = chosen.toLocal8Bit().toStdString();
    }
    QString path =
        layoutFileDialog(*this, QStringLiteral("Export TAMB Layout (.kpw)"), QString(), kKpwFilter, true);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".kpw"), Qt::CaseInsensitive))
        path += QStringLiteral(".kpw");
    // Done after the last dialog, so a cancel leaves the layout in memory as it was.
    c->storePositionsInLayout();
    if (tamb::exportLayout(c->layout, templatePath, path.toLocal8Bit().toStdString()))
        showStatus(QStringLiteral("Exported TAMB .kpw to ") + path, 5000);
    else
        layoutBox(*this, QMessageBox::Warning, QStringLiteral("Export .kpw"),
                  QStringLiteral("Failed to write the .kpw."), QMessageBox::Ok);
    c->setFocus();
}

// Publishing is a dialog save made while tag 150 holds 3. The mark goes on the main Cabinet's
// layout because layoutToSave copies from there, and the earlier state of the tag is kept so that
// it can be put back. A layout without records is exported instead and gets no mark.
void MainWindow::publishLayout()
{
    Cabinet* c = cabinet;
    if (!c)
        return;
    if (c->layout.records.empty()) {
        exportClassicLayout();
        return;
    }
    // Either of the two low bits counts as published: 1, 2 and 3 do, 4 does not. Only the first
    // publishing asks for confirmation.
    const bool wasPublished = (c->layout.headerInt(150, 0) & 3) != 0;
    if (!wasPublished) {
        if (layoutBox(
                *this, QMessageBox::Warning, QStringLiteral("Warning"),
                QStringLiteral("Publishing will permanently lock the caption and notes\r\nAre you sure?"),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // The lock goes on the copy that is saved; the layout in memory counts as published only
    // once that save has written it.
    publishing = true;
    tamb::Layout& source = mainCabinet->layout;
    // The raw bytes are kept, not the number, together with whether the tag was there at all, so
    // that undoing restores the header exactly.
    tamb::Bytes oldTag;
    const bool hadTag = source.findHeaderTag(150, oldTag);
    source.setHeaderInt(150, 3);
    const bool saved = saveLayoutDialog();
    if (saved) {
        // When another screen's cabinet is current, its layout is a separate one and needs the
        // mark as well; the action states below are read from it.
        if (c != mainCabinet)
            c->layout.setHeaderInt(150, 3);
    } else if (!wasPublished) {
        // A layout that had no tag must lose it again, since putting back empty bytes would not be
        // the same as removing it.
        if (hadTag)
            source.setHeaderBytes(150, oldTag);
        else
            source.removeHeaderTag(150);
    }
    publishing = false;
    const bool published = (c->layout.headerInt(150, 0) & 3) != 0;
    // Once published, the command stays checked and disabled; after a cancel it can be used again.
    if (QAction* a = formAction(QStringLiteral("PublishLayout"))) {
        a->setCheckable(true);
        a->setChecked(published);
        a->setEnabled(!published);
    }
    if (QAction* a = formAction(QStringLiteral("ClearPublished1"))) {
        // This can reveal the action but does not hide one that is already visible.
        a->setVisible(published || a->isVisible());
        a->setEnabled(published);
    }
}

// Connects the main form's layout commands, so the form and the main Cabinet must exist before the
// call. It is meant to run once: a second call would wrap the change hook again, and each change
// would then be pushed to the undo history twice.
void MainWindow::bindLayoutCommands()
{
    dfm::Form& f = *mainForm;
    // One handler serves two commands: a sender whose Tag is 1 publishes. For the others, a layout
    // without records goes to the classic export and the rest to the dialog save.
    f.bindEvent(QStringLiteral("SaveLayoutClick"), [this](const dfm::Event& e) {
        if (e.sender && e.sender->property("Tag").toInt() == 1)
            publishLayout();
        else if (cabinet && cabinet->layout.records.empty())
            exportClassicLayout();
        else
            saveLayoutDialog();
    });
    // The group commands are design commands on the component records: a classic layout has
    // none, and hears that the command is not there for it.
    auto recordCommand = [this](void (MainWindow::*command)()) {
        // The check runs at each click, not when the command is bound, because the current cabinet
        // and its layout change over time.
        return [this, command](const dfm::Event& e) {
            if (!cabinet || cabinet->layout.records.empty()) {
                showNotPorted(e);
                return;
            }
            (this->*command)();
        };
    };
    f.bindEvent(QStringLiteral("SaveToFile1Click"), recordCommand(&MainWindow::saveGroupClick));
    f.bindEvent(QStringLiteral("LoadGroupClick"), recordCommand(&MainWindow::openGroupClick));
    f.bind(QStringLiteral("GroupBrowser1Click"), [this] { groupBrowserOpen(); });
    f.bind(QStringLiteral("Notes1Click"), [this] { notesOpen(); });
    bindTechDeviceAdds();
    // A saver that was set earlier stays in place.
    if (!layoutSaver)
        layoutSaver = [this] { return saveEditedLayout(); };
    // The designer's history follows every change of the main Cabinet's records.
    mainCabinet->layoutChangedHook = [this, before = mainCabinet->layoutChangedHook](Cabinet* changed) {
        // The hook that was there before is kept and runs first, so its work is done before the
        // undo step is taken.
        if (before)
            before(changed);
        // Changes reported for other cabinets still reach the earlier hook but add no undo step.
        if (changed == mainCabinet)
            pushPlacementUndo();
    };
    // The developer run of the designer, once the window stands (the cabinet maker's self-test
    // is one of the start actions).
    if (const auto game = vorn::environmentText("TAMB_DESIGNER"))
        QTimer::singleShot(1500, this, [this, g = QString::fromLocal8Bit(game->c_str())] { designerRun(g); });
}
