/*
 * Asks the player what happened, shows the report text beforehand, and takes the answer either to
 * a zip on disk or to the report server. showDialog runs the window and, once it has closed, acts
 * on its result code by calling sendZip or saveZip. A send that fails can come back as 0, and
 * control then goes on to saveZip with the same typed text. sendZip runs upload on a worker thread
 * while the GUI thread keeps an event loop turning; the two share an atomic cancel flag and a
 * result that is read after the worker has ended. The only thing kept between runs is the folder
 * of the last saved zip.
 */
#include "online/problemreport.h"

#include "base/diagswitch.h"
#include "machine/host/settingsstore.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace problemreport {

namespace {

const vorn::DiagSwitch kShellDebug("VORN_SHELL_DEBUG", vorn::EnvMeaning::Set);

const QString kTitle = QStringLiteral("Report a problem");
// Has to match the sentence in the report text character for character, line break included.
// showDialog swaps it in the preview with replace(), which does nothing when the text is not
// found, and the preview would then say "only saved" even to a player about to send.
constexpr const char* kSavedSentence = "Nothing was sent anywhere:\nthis zip was only saved on the PC.";
// The preview is made before the player chooses between sending and saving, so with an address
// its outcome line says which it will tell.
constexpr const char* kOutcomeToComeSentence =
    "(This line will say whether it\nwas sent to VORN or only saved on the PC.)";
// Goes into a rich text label, so a < or & written here would be read as markup.
constexpr const char* kQuestion =
    "What happened? What you did, step by step; what VORN did; what the real machine or "
    "TAMB does instead; and whether it happens every time.";
// The settings key for the folder of the last zip that was written: saveZip stores it and
// proposedFolder reads it back.
constexpr const char* kSettingDir = "problemReportDir";
// Codes for QDialog::done(). They must differ from each other and from 0, which is
// QDialog::Rejected and is what Cancel, Esc and closing the window give.
constexpr int kResultSave = 1;
constexpr int kResultSend = 2;

// Tries the remembered folder, then the desktop, then the home folder. The first two are taken
// only if they exist now, since a remembered folder may have been deleted or be on a drive that is
// no longer there.
QString proposedFolder()
{
    const std::unique_ptr<QSettings> settings = vorn::openSettings();
    const QString stored = settings->value(QLatin1String(kSettingDir)).toString();
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

QFont previewFont(const QWidget& dialog)
{
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Courier New")});
    // When none of the named families is installed, the hint makes Qt look for another fixed-width
    // font, so that columns in the report text stay aligned.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // pointSize() is -1 for a font whose size was set in pixels, and setPointSize() refuses values
    // below 1; 9 is used then.
    const int points = dialog.font().pointSize();
    font.setPointSize(points < 1 ? 9 : points);
    return font;
}

} // namespace

// Returns false both when the player leaves the file dialog and when the write fails; only the
// failure shows a message. True means that the file was committed, whatever the player does in the
// closing message box.
bool saveZip(QWidget* parent, const Context& context, const QString& whatHappened)
{
    // In the format MM is the month and mm the minute, so the case of the letters matters. With
    // the year first the names sort by time; two saves within one minute get the same proposal.
    const QString proposal =
        QDir(proposedFolder())
            .filePath(QStringLiteral("VORN-problem-report-") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")) +
                      QStringLiteral(".zip"));
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save the problem report"), proposal,
                                                QStringLiteral("Zip files (*.zip)"));
    if (path.isEmpty())
        return false;
    // A typed "bug" becomes "bug.zip", while "bug.ZIP" stays as it is.
    if (!path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");
    // Built only once there is a name, so leaving the file dialog costs nothing. The false selects
    // the wording for a saved report, and limit 0 puts the whole error log in.
    const QByteArray zip = makeReportZip(context, whatHappened, false, 0);
    // A failed save leaves any older file of that name as it was. Unbuffered, because a buffered
    // QSaveFile whose last flush fails still commits the file cut short.
    QSaveFile file(path);
    // The order counts: each step runs only if the one before it succeeded. write() may return -1
    // or fewer bytes than asked, hence the comparison with the full size, and the target name gets
    // the new content only at commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(zip) != zip.size() ||
        !file.commit()) {
        QMessageBox::warning(parent, kTitle,
                             QStringLiteral("The zip could not be saved as\n") +
                                 QDir::toNativeSeparators(path));
        return false;
    }
    // Stored after the commit, so a folder that could not be written to does not become the next
    // proposal.
    vorn::openSettings()->setValue(QLatin1String(kSettingDir), QFileInfo(path).absolutePath());
    if (kShellDebug.on())
        std::fprintf(stderr, "[vorn] report: saved %s (%d bytes)\n", path.toLocal8Bit().constData(),
                     int(zip.size()));
    QMessageBox box(QMessageBox::Information, kTitle,
                    QStringLiteral("The report is saved as\n") + QDir::toNativeSeparators(path) +
                        QStringLiteral("\n\nNothing was sent. Attach that file to your post or e-mail (add a "
                                       "screenshot if you have one)."),
                    QMessageBox::Ok, parent);
    QPushButton* show = nullptr;
    // Calling an empty std::function throws, so the button exists only when there is a function
    // behind it; show stays null otherwise and the test after exec() fails.
    if (context.showInFolder)
        show = box.addButton(QStringLiteral("Show in folder"), QMessageBox::ActionRole);
    box.exec();
    if (show && box.clickedButton() == show)
        context.showInFolder(path);
    return true;
}

// Does not return until the worker has ended. The lambdas below rely on that: they hold references
// to this function's arguments and locals and run, in part, on the other thread.
int sendZip(QWidget* parent, const Context& context, const QString& whatHappened, const QString& address)
{
    // Used for the wording only; the request itself goes to the full address.
    const QString host = QUrl(address, QUrl::TolerantMode).host();
    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("vornReportSending"));
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setLabelText(
        QStringLiteral("Sending the report to ") + host +
        QStringLiteral("...\n\nThe server asks each sender's PC for a few seconds of work first."));
    // A range of 0 to 0 shows a busy bar: nobody knows beforehand how many hashes the search will
    // take. Auto close and auto reset are turned off so that the window's end is decided here and
    // not by a progress value.
    progress.setRange(0, 0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), &progress);
    cancelButton->setObjectName(QStringLiteral("vornReportSendCancel"));
    progress.setCancelButton(cancelButton);
    progress.setMinimumDuration(0);
    // Set on the GUI thread and read on the worker. It is a request, not a stop: upload looks at
    // it after the challenge answer and during the hash search, so a network request already under
    // way first runs to its end or its timeout.
    std::atomic<bool> cancel{false};
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] {
        cancel.store(true);
        progress.setLabelText(QStringLiteral("Stopping..."));
    });
    progress.show();

    // Written by the worker and read here only after wait(), which is why it needs no lock.
    UploadResult result;
    // The zip's report text reads the screens: it is made on this thread while the worker waits.
    const ZipMaker zipFor = [&](std::int32_t limit) {
        QByteArray zip;
        // progress lives on the GUI thread, so the inner lambda runs there while the worker blocks
        // until zip is filled. This needs the event loop below to be running, and calling zipFor
        // from the GUI thread itself would deadlock.
        QMetaObject::invokeMethod(
            &progress, [&] { zip = makeReportZip(context, whatHappened, true, limit); },
            Qt::BlockingQueuedConnection);
        return zip;
    };
    std::unique_ptr<QThread> worker(QThread::create([&] { result = upload(address, zipFor, cancel); }));
    QEventLoop loop;
    // Connected before start(), or a worker that fails at once could finish unnoticed. The signal
    // comes from another thread and is queued for this one.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // A worker that is already done needs no loop. If it finishes between this test and exec(),
    // the queued quit is delivered as soon as the loop runs, so the loop still ends.
    if (!worker->isFinished())
        loop.exec();
    // finished is emitted shortly before the thread has really ended, and destroying a QThread
    // that still runs aborts the program. The join also makes the worker's writes to result
    // visible here.
    worker->wait();
    worker.reset();
    // Closing the progress window counts as its cancel: the send is over by now.
    QObject::disconnect(&progress, &QProgressDialog::canceled, nullptr, nullptr);
    progress.close();

    if (kShellDebug.on())
        std::fprintf(
            stderr,
            "[vorn] report: upload to %s: %s %s (%d bytes; challenge %d bits, %lld hashes in %d ms)\n",
            address.toLocal8Bit().constData(), result.ok ? "sent, reference" : "not sent:",
            (result.ok ? result.reference : result.message).toLocal8Bit().constData(), int(result.zipBytes),
            int(result.bits), static_cast<long long>(result.tries), int(result.workMs));
    // Tested before the cancel flag: when the player cancels after the upload has gone through,
    // the report is with the server and its reference must still be shown.
    if (result.ok) {
        QMessageBox::information(
            parent, kTitle,
            QStringLiteral("The report was sent to ") + host + QStringLiteral(".\n\nIts reference is  ") +
                result.reference +
                QStringLiteral("  - quote it if you write about the problem anywhere, so the "
                               "two can be put together."));
        return 1;
    }
    // After the player's own cancel a failure is no news, so no box appears. The flag can be
    // trusted to mean that because the signal was disconnected before progress.close().
    if (cancel.load())
        return -1;
    QMessageBox box(QMessageBox::Warning, kTitle,
                    QStringLiteral("The report was not sent.\n\n") + result.message, QMessageBox::NoButton,
                    parent);
    // The message can contain the server's own words; as plain text, tags in them are shown and
    // not interpreted.
    box.setTextFormat(Qt::PlainText);
    QPushButton* save = box.addButton(QStringLiteral("Save the zip instead..."), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // 0 sends showDialog on to saveZip. Esc or closing the box counts as its Cancel button and
    // gives -1.
    return box.clickedButton() == save ? 0 : -1;
}

// The follow-up windows get parent and not dialog as their owner, because dialog is already hidden
// when they open.
bool showDialog(QWidget* parent, const Context& context)
{
    kShellDebug.refresh();
    // An empty address turns the window into a save-only one: other wording in the intro, no note
    // about sending and no Send button.
    const QString address = reportAddress();
    const bool canSend = !address.isEmpty();
    const QString host = QUrl(address, QUrl::TolerantMode).host();

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("vornReportDialog"));
    dialog.setWindowTitle(kTitle);
    dialog.resize(720, 660);
    auto* layout = new QVBoxLayout(&dialog);

    auto* intro = new QLabel(&dialog);
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    // The brackets around the choice are needed: without them the question would be appended to
    // the second text only. The host is escaped because the label reads its text as HTML.
    intro->setText(
        (canSend
             ? QStringLiteral("This makes one small zip for a bug report. <b>Send to VORN</b> sends it to ") +
                   host.toHtmlEscaped() +
                   QStringLiteral(
                       " - the only time VORN uses the internet, and only when you press that button. "
                       "<b>Save the zip...</b> keeps it on this PC instead, to attach to a post or an "
                       "e-mail yourself.<br><br>")
             : QStringLiteral(
                   "This makes one zip file that you can attach to a forum post or an e-mail. "
                   "<b>Nothing is sent anywhere</b>: VORN only saves the file where you choose.<br><br>")) +
        QString::fromLatin1(kQuestion));
    layout->addWidget(intro);

    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("vornReportText"));
    text->setPlaceholderText(QStringLiteral("1. I loaded ...\n2. I pressed ...\nIt showed ... - the real "
                                            "machine ...\nEvery time / sometimes / once"));
    text->setMinimumHeight(120);
    // The stretch factors, 1 here and 2 for the preview, give the preview two thirds of the height
    // left over when the window grows.
    layout->addWidget(text, 1);

    auto* holds = new QLabel(&dialog);
    holds->setTextFormat(Qt::RichText);
    holds->setWordWrap(true);
    QString holdsText =
        QStringLiteral("The zip will hold the text below and VORN's error log. It names the game's files "
                       "with their sizes and "
                       "checksums; <b>no ROM, layout, RAM or .gam file is put in it</b>. Your home folder is "
                       "written as ~, so your "
                       "user name is not in the paths. What you write above goes in as you wrote it.");
    if (canSend)
        holdsText +=
            QStringLiteral(" Sending shows the server your internet address, as visiting any website does; "
                           "the report itself holds no address, and it is read only by VORN's author - it "
                           "is never published.");
    holds->setText(holdsText);
    layout->addWidget(holds);

    auto* preview = new QPlainTextEdit(&dialog);
    preview->setObjectName(QStringLiteral("vornReportPreview"));
    preview->setReadOnly(true);
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview->setMinimumHeight(220);
    preview->setFont(previewFont(dialog));
    QString previewText = buildReportText(context, QStringLiteral("(what you write above)"), false);
    if (canSend)
        previewText.replace(QLatin1String(kSavedSentence), QLatin1String(kOutcomeToComeSentence));
    preview->setPlainText(previewText);
    layout->addWidget(preview, 2);

    // Buttons with ActionRole raise neither accepted nor rejected, so Send and Save each end the
    // dialog through their own connection; Cancel goes through rejected.
    auto* buttons = new QDialogButtonBox(&dialog);
    if (canSend) {
        QPushButton* send = buttons->addButton(QStringLiteral("Send to VORN"), QDialogButtonBox::ActionRole);
        send->setObjectName(QStringLiteral("vornReportSend"));
        send->setDefault(true);
        QObject::connect(send, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kResultSend); });
    }
    QPushButton* save = buttons->addButton(QStringLiteral("Save the zip..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("vornReportSave"));
    QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kResultSave); });
    buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    text->setFocus();
    const int result = dialog.exec();
    // Can be read after exec() because the dialog is a local that is hidden, not destroyed, when
    // it closes.
    const QString told = text->toPlainText();
    if (result == kResultSend) {
        // A return of 0 matches neither test below, so control falls through to the save step with
        // result still at kResultSend; that is why the save condition accepts both codes.
        const int sent = sendZip(parent, context, told, address);
        if (sent == 1)
            return true;
        if (sent == -1)
            return false;
    }
    if (result == kResultSend || result == kResultSave)
        return saveZip(parent, context, told);
    return false;
}

} // namespace problemreport
