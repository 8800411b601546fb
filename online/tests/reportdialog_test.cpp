/*
 * Drives the report dialog through whole modal sessions and compares what it shows, returns, saves
 * and remembers. A test prepares a ReportFixture and the address variable, builds a ModalScript
 * whose steps act on the windows as they come up, and then calls showDialog, which returns when
 * the session is over. The script must therefore exist before that call, and the results the steps
 * leave in captured variables are compared after it. A step returns false for a window that is not
 * the one it handles. In the saving test the stored folder carries over from one case to the next,
 * so the order of its cases matters.
 */
#include "base/testsupport/scopedenv.h"
#include "machine/host/settingsstore.h"
#include "online/problemreport.h"
#include "online/tests/modalscript.h"
#include "online/tests/reportfixture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>

#include <sys/resource.h>

namespace {

using onlinetest::ModalScript;
using onlinetest::named;

// Caps the size of any file this process writes while it lives; writes past it fail with EFBIG
// instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // RLIM_INFINITY stands for "no cap": nothing is changed and active_ stays false, so the
    // destructor has nothing to undo. This lets a table of cases build the object unconditionally.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        if (bytes == RLIM_INFINITY)
            return;
        active_ = true;
        // Ignored before the limit goes down, since the default action of SIGXFSZ ends the
        // process.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit is copied unchanged, because a process
        // without privileges could not raise it again in the destructor.
        rlimit cap = saved_;
        cap.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    // Undoes the constructor in reverse: the limit goes back up first and the signal handler
    // returns after it, so there is no moment with the cap in force and the signal armed.
    ~FileSizeLimit()
    {
        if (!active_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time, so copying is ruled out.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    bool active_ = false;
    void (*oldHandler_)(int) = SIG_DFL;
};

bool isReportDialog(QWidget* w)
{
    return w->objectName() == QLatin1String("vornReportDialog");
}

// The result doubles as the result of a script step: false when the window has no Cancel button,
// true once it was clicked.
bool pressCancel(QWidget* w)
{
    auto* box = w->findChild<QDialogButtonBox*>();
    if (!box || !box->button(QDialogButtonBox::Cancel))
        return false;
    box->button(QDialogButtonBox::Cancel)->click();
    return true;
}

// Joins the text of the labels at any depth below the window, so a test can look for a phrase
// without knowing which label holds it. The text comes with its markup, which is why the expected
// phrases contain <b> tags.
QString labelsOf(QWidget* w)
{
    QString all;
    for (const QLabel* l : w->findChildren<QLabel*>())
        all += l->text() + "\n";
    return all;
}

TEST(ProblemReport, DialogOffersSendingOnlyWithAnAddress)
{
    onlinetest::ReportFixture f;
    struct Case {
        const char* name;
        const char* address;
        bool send;
    };
    // Nothing needs to listen at the second address: the session ends with Cancel, before any
    // upload.
    const Case cases[] = {{"no address", "", false}, {"an address", "https://127.0.0.1:9/report/", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ScopedEnv env("VORN_REPORT_URL", c.address);
        // Set inside the step, so that a dialog that never came up cannot pass as one whose checks
        // all held.
        bool seen = false;
        ModalScript script({[&](QWidget* w) {
            if (!isReportDialog(w))
                return false;
            seen = true;
            auto* send = named<QPushButton>(w, "vornReportSend");
            auto* preview = named<QPlainTextEdit>(w, "vornReportPreview");
            EXPECT_NE(named<QPlainTextEdit>(w, "vornReportText"), nullptr);
            EXPECT_NE(named<QPushButton>(w, "vornReportSave"), nullptr);
            // The Send button is absent without an address, not merely disabled.
            EXPECT_EQ(send != nullptr, c.send);
            EXPECT_TRUE(preview && preview->isReadOnly());
            const QString text = preview ? preview->toPlainText() : QString();
            const QString labels = labelsOf(w);
            // The user's own words are not known yet, so the preview carries a placeholder under
            // the heading's rule.
            EXPECT_TRUE(text.contains("-------------\n(what you write above)\n"));
            EXPECT_TRUE(labels.contains("so your user name is not in the paths"));
            if (c.send) {
                EXPECT_TRUE(send->isDefault());
                EXPECT_TRUE(labels.contains("<b>Send to VORN</b> sends it to 127.0.0.1 - the only time"));
                EXPECT_TRUE(labels.contains("Sending shows the server your internet address"));
                EXPECT_TRUE(text.contains(
                    "(This line will say whether it\nwas sent to VORN or only saved on the PC.)"));
                // The outcome is still open while the preview is shown, so it must not already
                // claim that nothing was sent.
                EXPECT_FALSE(text.contains("Nothing was sent anywhere"));
            } else {
                EXPECT_TRUE(labels.contains("<b>Nothing is sent anywhere</b>: VORN only saves the file"));
                EXPECT_FALSE(labels.contains("Sending shows"));
                EXPECT_TRUE(text.contains("Nothing was sent anywhere:\nthis zip was only saved on the PC."));
            }
            return pressCancel(w);
        }});
        EXPECT_FALSE(problemreport::showDialog(nullptr, f.context()));
        EXPECT_TRUE(seen && script.done());
        EXPECT_EQ(script.messageBoxes(), 0);
    }
}

// Runs four saves against one settings store. The first is offered the temporary folder and stores
// reports/ by succeeding; the other three are then offered reports/, even after a failure. A
// failing case placed first would break the expectations, as expectedProposal moves on to reports/
// after the first pass whatever its outcome.
TEST(ProblemReport, DialogSavesTheZipAndRemembersTheFolder)
{
    onlinetest::ReportFixture f;
    const testsupport::ScopedEnv env("VORN_REPORT_URL", "");
    const QString folder = f.dir.path() + "/reports";
    ASSERT_TRUE(QDir().mkpath(folder));
    // A plain file used as a folder makes afile/x.zip impossible to create whatever the user's
    // rights are, which permission bits would not do for root.
    onlinetest::writeFile(f.dir.path() + "/afile", "not a folder");
    // The first proposal is the stored folder; after the save into reports/, reports/ it is.
    const QString start = QDir(f.dir.path()).absolutePath();
    vorn::openSettings()->setValue("problemReportDir", start);
    QString expectedProposal = start;
    struct Case {
        const char* name;
        QString chosen;
        QString saved;       // empty: the save fails
        QByteArray old = {}; // a file already there under the chosen name
        // 64 bytes is less than any zip can be: one entry already needs 30 + 46 + 22 = 98 bytes of
        // headers before its name and contents.
        rlim_t sizeLimit = RLIM_INFINITY;
    };
    // A file size limit makes the write itself fail part way, with the old file in place, even
    // for root.
    const Case cases[] = {
        {"no extension", folder + "/mine", folder + "/mine.zip"},
        {"upper-case extension", folder + "/OTHER.ZIP", folder + "/OTHER.ZIP"},
        {"unwritable", f.dir.path() + "/afile/x.zip", QString()},
        {"write fails over an old file", folder + "/old.zip", QString(), "the old report", 64},
    };
    QStringList shown;
    problemreport::Context context = f.context();
    // Records the path in place of showing a folder, so the test can tell which file the button
    // pointed at.
    context.showInFolder = [&shown](const QString& path) { shown << path; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        QString proposed;
        QString boxText;
        ModalScript script(
            {[&](QWidget* w) {
                 if (!isReportDialog(w))
                     return false;
                 named<QPlainTextEdit>(w, "vornReportText")->setPlainText("It froze at the gamble.");
                 named<QPushButton>(w, "vornReportSave")->click();
                 return true;
             },
             [&](QWidget* w) {
                 // The step depends on the file dialog made of Qt widgets, whose name field is
                 // called fileNameEdit; without that field it returns false. The accept further
                 // down goes through a QDialog pointer because QFileDialog declares its own
                 // accept() as protected.
                 auto* d = qobject_cast<QFileDialog*>(w);
                 if (!d)
                     return false;
                 proposed = d->directory().absolutePath();
                 EXPECT_TRUE(d->selectedFiles().value(0).contains("VORN-problem-report-"));
                 auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                 if (!name)
                     return false;
                 name->setText(c.chosen);
                 // Accepted from the event loop, so that a question it asks reaches the script.
                 QTimer::singleShot(0, d, [d] { static_cast<QDialog*>(d)->accept(); });
                 return true;
             },
             [&](QWidget* w) {
                 // One step serves two kinds of box: the question about replacing a file, which
                 // only the case with an old file may raise, and the final message. After
                 // answering the question it returns false, so that it is still there for the
                 // final message.
                 auto* box = qobject_cast<QMessageBox*>(w);
                 if (!box)
                     return false;
                 // The file dialog asks first whether an old file may be replaced.
                 if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                     EXPECT_FALSE(c.old.isEmpty());
                     yes->click();
                     return false;
                 }
                 // The message after a good save has a "Show in folder" button, and clicking it
                 // leads to context.showInFolder. A failure message has no such button and is
                 // simply accepted.
                 boxText = box->text();
                 for (QAbstractButton* b : box->buttons())
                     if (b->text() == "Show in folder") {
                         b->click();
                         return true;
                     }
                 box->accept();
                 return true;
             }});
        // Written before the size limit is in force, so the old file is complete when the save
        // begins.
        if (!c.old.isEmpty())
            onlinetest::writeFile(c.chosen, c.old);
        const testsupport::ScopedEnv debug("VORN_SHELL_DEBUG", "1");
        const onlinetest::StderrCapture err;
        bool sent = false;
        {
            // The inner block ends the limit as soon as the dialog returns, so that it covers the
            // save and not the checks that follow.
            const FileSizeLimit limit(c.sizeLimit);
            sent = problemreport::showDialog(nullptr, context);
        }
        // An empty saved path marks a case that must fail, so it also gives the expected return
        // value.
        EXPECT_EQ(sent, !c.saved.isEmpty());
        EXPECT_TRUE(script.done());
        EXPECT_EQ(proposed, expectedProposal);
        expectedProposal = QDir(folder).absolutePath();
        // A failed save keeps the folder of the last good one.
        EXPECT_EQ(vorn::openSettings()->value("problemReportDir").toString(), expectedProposal);
        if (c.saved.isEmpty()) {
            EXPECT_EQ(boxText, "The zip could not be saved as\n" + QDir::toNativeSeparators(c.chosen));
            if (c.old.isEmpty()) {
                EXPECT_FALSE(QFileInfo::exists(c.chosen));
            } else {
                QFile old(c.chosen);
                ASSERT_TRUE(old.open(QIODevice::ReadOnly));
                // A failed write must leave the earlier report byte for byte as it was.
                EXPECT_EQ(old.readAll(), c.old);
                // No half-written temporary file is left beside it.
                EXPECT_EQ(QDir(folder).entryList({"old.zip*"}, QDir::Files), QStringList{"old.zip"});
            }
            continue;
        }
        // Exactly one call, with the final name: choosing reports/mine must show reports/mine.zip.
        EXPECT_EQ(shown, QStringList{c.saved});
        EXPECT_TRUE(boxText.startsWith("The report is saved as\n" + QDir::toNativeSeparators(c.saved) +
                                       "\n\nNothing was sent."))
            << boxText.toStdString();
        QFile zip(c.saved);
        ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
        // The size in the log line is compared with the size of the file on disk, so the whole zip
        // must have been written by then.
        EXPECT_NE(err.text().find("[vorn] report: saved " + c.saved.toStdString() + " (" +
                                  std::to_string(zip.size()) + " bytes)\n"),
                  std::string::npos)
            << err.text();
        const QByteArray bytes = zip.readAll();
        EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
        // Plain text can be searched for in the zip because its entries are stored without
        // compression. The line ends have become CRLF on the way in.
        EXPECT_TRUE(bytes.contains("It froze at the gamble.\r\n"));
        EXPECT_TRUE(bytes.contains("Nothing was sent anywhere:\r\nthis zip"));
    }
}

// The stored folder is never created, so the proposal must fall back. Cancelling the file dialog
// then ends the session with false and without a message.
TEST(ProblemReport, ForgottenFolderGivesWayToTheDesktopOrHome)
{
    onlinetest::ReportFixture f;
    const testsupport::ScopedEnv env("VORN_REPORT_URL", "");
    vorn::openSettings()->setValue("problemReportDir", f.dir.path() + "/gone");
    QString proposed;
    ModalScript script({[&](QWidget* w) {
                            if (!isReportDialog(w))
                                return false;
                            named<QPushButton>(w, "vornReportSave")->click();
                            return true;
                        },
                        [&](QWidget* w) {
                            auto* d = qobject_cast<QFileDialog*>(w);
                            if (!d)
                                return false;
                            proposed = d->directory().absolutePath();
                            d->reject();
                            return true;
                        }});
    EXPECT_FALSE(problemreport::showDialog(nullptr, f.context()));
    EXPECT_TRUE(script.done());
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The expected folder depends on the machine: the desktop where that folder exists, otherwise
    // the home folder. The test applies the same choice so that it also holds on a system without
    // a desktop.
    EXPECT_EQ(proposed, QFileInfo(desktop).isDir() ? QDir(desktop).absolutePath() : QDir::homePath());
    EXPECT_EQ(script.messageBoxes(), 0);
}

} // namespace
