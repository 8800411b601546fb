// The folder scan: a worker walks the folders and reads every game file it meets with the quick
// reader, posting each file to the GUI thread, where the records and the counts of the scan
// window change. The window runs modally until the user closes it or its countdown ends.
#include "forms/form.h"
#include "forms/layouter.h"
#include "library/managerimpl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QTimer>

// The form texts live in this static library; the resource is registered by name.
static void initLibraryResources()
{
    Q_INIT_RESOURCE(library);
}

namespace gamemgr {

void scanFolder(const QString& folder, const QString& excluded, const std::atomic<bool>& cancel,
                Manager::Impl* impl, const std::function<void()>& step)
{
    QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Readable);
    while (it.hasNext()) {
        if (cancel.load())
            return;
        if (step)
            step();
        if (cancel.load())
            return;
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            // A link to a folder may lead back up the tree: it is not followed.
            if (!info.isSymLink() && info.fileName() != QLatin1String("RAMBackup"))
                scanFolder(info.filePath(), excluded, cancel, impl, step);
            continue;
        }
        ScannedFile f;
        f.path = info.absoluteFilePath();
        f.folder = folder;
        f.gameFile = info.suffix().toLower() == QLatin1String("gam");
        if (f.gameFile)
            f.read = readGameSummary(f.path, excluded, f.summary);
        QMetaObject::invokeMethod(
            impl, [impl, f] { impl->onScannedFile(f); }, Qt::QueuedConnection);
    }
}

void Manager::Impl::startScan()
{
    files = found = added = 0;
    technologies.clear();
    techExcluded.clear();
    clearRecords();
    scan(QString());
    lastScan.done = true;
    lastScan.folder = nativePath(mainFolder);
    lastScan.files = files;
    lastScan.found = found;
    lastScan.added = added;
}

void Manager::Impl::scan(const QString& folder)
{
    initLibraryResources();
    Scan s;
    s.form = std::make_unique<dfm::Form>(QStringLiteral("TSCANWINDOW"), owner.window(), false);
    s.dialog = qobject_cast<QDialog*>(s.form->window.data());
    if (!s.dialog)
        return;
    QDialog* dialog = s.dialog;
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    s.button = qobject_cast<QAbstractButton*>(s.form->find(QStringLiteral("Cancel")));
    s.filesLabel = qobject_cast<QLabel*>(s.form->find(QStringLiteral("Files")));
    s.foundLabel = qobject_cast<QLabel*>(s.form->find(QStringLiteral("Found")));
    s.addedLabel = qobject_cast<QLabel*>(s.form->find(QStringLiteral("Added")));
    s.folderLabel = qobject_cast<QLabel*>(s.form->find(QStringLiteral("FolderName")));
    s.timer = qobject_cast<QTimer*>(s.form->find(QStringLiteral("Timer1")));
    dialog->setWindowTitle(QStringLiteral("Scanning - ") +
                           nativePath(folder.isEmpty() ? mainFolder : folder));
    auto setText = [](QObject* label, const QString& text) {
        if (label)
            dfm::setLabelText(label, text);
    };
    setText(s.filesLabel, QStringLiteral("0 files"));
    setText(s.addedLabel, QStringLiteral("0"));
    setText(s.folderLabel, QStringLiteral("-"));
    if (s.button)
        s.button->setText(QStringLiteral("Cancel"));

    Scan* sp = &s;
    s.form->bind(QStringLiteral("CancelClick"), [sp] {
        if (!sp->button || sp->button->text() == QLatin1String("Cancel")) {
            sp->cancel = true;
            return;
        }
        if (sp->timer)
            sp->timer->stop();
        if (sp->dialog)
            sp->dialog->done(1);
    });
    s.form->bind(QStringLiteral("Timer1Timer"), [sp] {
        --sp->countdown;
        if (sp->button)
            sp->button->setText(QStringLiteral("Close - %1").arg(sp->countdown));
        if (sp->countdown <= 0) {
            if (sp->timer)
                sp->timer->stop();
            if (sp->dialog)
                sp->dialog->done(1);
        }
    });
    s.form->bind(QStringLiteral("FormShow"), [] {});
    dialog->installEventFilter(this);
    s.busy = true;
    files = found = added = 0;
    scanning = sp;

    QStringList folders;
    if (folder.isEmpty())
        folders = QStringList{mainFolder} + additionalFolders;
    else
        folders = {folder};
    const QString excluded = excludedGamePath();
    const std::function<void()> step = owner.scanStep;
    QThread* worker = QThread::create([folders, excluded, sp, this, step] {
        for (const QString& f : folders) {
            if (sp->cancel.load())
                break;
            if (QFileInfo(f).isDir())
                scanFolder(f, excluded, sp->cancel, this, step);
        }
    });
    QObject::connect(worker, &QThread::finished, dialog, [this] { onScanFinished(); });
    worker->start(QThread::InheritPriority);
    QWidget* over = owner.isVisible() ? owner.window() : QApplication::activeWindow();
    if (over && over != dialog) {
        dialog->adjustSize();
        centreOver(dialog, over);
    }
    dialog->exec();

    s.cancel = true;
    worker->wait();
    // Every file posted and the finished notice are applied before the scan's state goes.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(dialog, QEvent::MetaCall);
    delete worker;
    scanning = nullptr;
    dialog->removeEventFilter(this);
    dialog->deleteLater();
    s.form->window = nullptr;
}

bool Manager::Impl::scanDialogEvent(QObject* watched, QEvent* event)
{
    if (scanning && watched == scanning->dialog) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        if (event->type() == QEvent::Close && scanning->busy) {
            event->ignore();
            return true;
        }
    }
    return false;
}

void Manager::Impl::onScannedFile(const ScannedFile& file)
{
    ++files;
    if (file.gameFile) {
        ++found;
        if (scanning)
            scanning->folder = file.folder;
        if (file.read) {
            const QStringList texts = summaryStrings(file.summary, file.path);
            if (GameRecord* r = findRecord(file.path)) {
                r->strings = texts;
            } else {
                addRecord(texts);
                ++added;
            }
        }
    }
    // The counts show at most every 40 ms: a fast walk posts thousands of files between two turns
    // of the event loop, and setting the labels for each would hold the window up.
    if (!scanning)
        return;
    if (!scanning->shown.isValid() || scanning->shown.elapsed() >= 40) {
        showScanCounts();
    } else if (!scanning->showPending && scanning->dialog) {
        // The last files before a pause of the walk show all the same. The manager is the
        // context: the call goes with it, and does nothing once the scan has ended.
        scanning->showPending = true;
        QTimer::singleShot(40, this, [this] {
            if (scanning)
                showScanCounts();
        });
    }
}

void Manager::Impl::showScanCounts()
{
    Scan& s = *scanning;
    s.shown.start();
    s.showPending = false;
    if (s.folderLabel && !s.folder.isEmpty())
        s.folderLabel->setText(
            QFontMetrics(s.folderLabel->font())
                .elidedText(nativePath(s.folder), Qt::ElideMiddle, s.folderLabel->width()));
    if (s.filesLabel)
        dfm::setLabelText(s.filesLabel, QStringLiteral("%1 Files").arg(files));
    if (s.foundLabel)
        dfm::setLabelText(s.foundLabel, QString::number(found));
    if (s.addedLabel)
        dfm::setLabelText(s.addedLabel, QString::number(added));
}

void Manager::Impl::onScanFinished()
{
    if (!scanning || !scanning->dialog)
        return;
    Scan& s = *scanning;
    showScanCounts();
    s.busy = false;
    if (s.folderLabel)
        s.folderLabel->setText(QString());
    s.cancel = false;
    s.countdown = 5;
    if (s.button)
        s.button->setText(QStringLiteral("Close - 5"));
    if (s.timer) {
        s.timer->setInterval(1000);
        s.timer->start();
    }
    if (added > 0) {
        dirty = true;
        rebuildTechFilter();
        fillList(true);
        refreshCurrentGame();
        if (!records.empty())
            saveList();
    }
    refreshTagList();
    notifyListChanged();
}

} // namespace gamemgr
