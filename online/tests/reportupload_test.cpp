/*
 * Exercises the upload of a report against a local test server: fetching a challenge, working out
 * a nonce, posting the zip and telling the user the outcome. The ReportUpload tests first set the
 * server's two answers with answer(), then run upload() directly or through the dialog, and
 * finally read back the requests the server logged. The ReportUploadWork tests need no server and
 * call proofOfWork() and reportAddress() alone. Python's hashlib serves as an independent
 * reference for the nonces.
 */
#include "base/buildinfo.h"
#include "base/testsupport/scopedenv.h"
#include "online/problemreport.h"
#include "online/tests/localserver.h"
#include "online/tests/modalscript.h"
#include "online/tests/reportfixture.h"

#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

#include <thread>

namespace {

// Wraps the server of the base class. answer() sets both replies at once, and they stay in place
// until the next call, so a test with several cases sets them anew for each one.
class ReportUpload : public onlinetest::ServerTest {
protected:
    // The bodies travel as JSON strings and not as nested objects, so a reply that is not JSON,
    // such as "<html>", can be sent as well.
    void answer(const QByteArray& challengeBody, int challengeStatus = 200,
                const QByteArray& uploadBody = R"({"ok": true, "ref": "R1"})", int uploadStatus = 200)
    {
        QJsonObject c{{"status", challengeStatus}, {"body", QString::fromUtf8(challengeBody)}};
        QJsonObject u{{"status", uploadStatus}, {"body", QString::fromUtf8(uploadBody)}};
        server_->setAnswers(QJsonDocument(QJsonObject{{"challenge", c}, {"upload", u}}).toJson());
    }
    // The server logs one JSON object per request, in order of arrival, so a complete upload reads
    // as a GET followed by a POST.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        for (const QByteArray& line : server_->requests())
            out << QJsonDocument::fromJson(line).object();
        return out;
    }
};

// 8 bits need about 256 hashes on average, which keeps the tests quick.
const QByteArray kGoodChallenge = R"({"ok": true, "token": "tok-8", "bits": 8, "max": 100000})";

// Makes a zip of a fixed size whatever limit it is given, so a test can also produce one that is
// too large. The limit goes into asked, which must outlive the returned function.
problemreport::ZipMaker zipOf(qsizetype bytes, std::int32_t* asked = nullptr)
{
    return [bytes, asked](std::int32_t max) {
        if (asked)
            *asked = max;
        return QByteArray(bytes, 'Z');
    };
}

// Python's own answer: the first n whose SHA-256 over "token:n" starts with bits zero bits.
qint64 hashlibNonce(const QByteArray& token, int bits)
{
    // Shifting the 256-bit digest right by 256 - b leaves its top b bits, and the loop runs on
    // while they are not zero. With b = 8 the shift is 248, which leaves the first byte.
    QProcess py;
    py.start(ONLINE_PYTHON,
             {"-c",
              "import hashlib, sys\n"
              "t, b = sys.argv[1].encode(), int(sys.argv[2])\n"
              "n = 0\n"
              "while int.from_bytes(hashlib.sha256(t + b':' + str(n).encode()).digest(), 'big') >> "
              "(256 - b):\n"
              "    n += 1\n"
              "print(n)\n",
              QString::fromLatin1(token), QString::number(bits)});
    py.waitForFinished(60000);
    return py.readAllStandardOutput().trimmed().toLongLong();
}

// Follows one good upload from end to end, with and without a query in the address. The challenge
// is asked for by adding "?challenge" to a plain address and "&challenge" to one that already has
// a query; the POST goes to the address unchanged.
TEST_F(ReportUpload, SendsTheZipWithItsProofOfWork)
{
    struct Case {
        const char* name;
        QString path;
        QString challengePath;
    };
    const Case cases[] = {
        {"plain address", "/report/", "/report/?challenge"},
        {"address with a query", "/report/?lang=en", "/report/?lang=en&challenge"},
    };
    // Longer than the 16 characters that are kept, so the test shows that a long reference is cut.
    const QByteArray ref40(40, 'r');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log would otherwise still hold the requests of the case before, and the count of two
        // would be wrong.
        server_->clearRequests();
        answer(kGoodChallenge, 200, R"({"ok": true, "ref": ")" + ref40 + R"("})");
        std::atomic<bool> cancel{false};
        std::int32_t asked = 0;
        problemreport::UploadResult r;
        // The worker writes r and asked without a lock, so both may be read only after the join.
        std::thread worker(
            [&] { r = problemreport::upload(server_->url(c.path), zipOf(3000, &asked), cancel); });
        worker.join();
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.reference, QString(16, 'r'));
        EXPECT_EQ(r.zipBytes, 3000);
        EXPECT_EQ(r.bits, 8);
        // The zip maker is told the max from the challenge, which lets it fit the zip to the
        // server's limit.
        EXPECT_EQ(asked, 100000);
        // Counting starts at nonce 0, so finding nonce n takes n + 1 tries. The header sent later
        // must carry tries - 1.
        EXPECT_EQ(r.tries, hashlibNonce("tok-8", 8) + 1);
        const QList<QJsonObject> log = requests();
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[0]["method"].toString(), "GET");
        EXPECT_EQ(log[0]["path"].toString(), c.challengePath);
        EXPECT_EQ(log[1]["method"].toString(), "POST");
        EXPECT_EQ(log[1]["path"].toString(), c.path);
        EXPECT_EQ(log[1]["length"].toInt(), 3000);
        // A hash may happen to begin with more zero bits than were asked for, hence "at least".
        EXPECT_GE(log[1]["nonceBits"].toInt(), 8);
        QStringList ours;
        // Other headers are passed over; only the content type and the X-VORN- ones are compared,
        // in the order they were sent.
        for (const QJsonValue h : log[1]["headers"].toArray()) {
            const QString name = h.toArray()[0].toString();
            if (name == "Content-Type" || name.startsWith("X-VORN-"))
                ours << name + ": " + h.toArray()[1].toString();
        }
        ASSERT_EQ(ours.size(), 3);
        EXPECT_EQ(ours[0], "Content-Type: application/zip");
        EXPECT_EQ(ours[1], "X-VORN-Token: tok-8");
        EXPECT_EQ(ours[2], "X-VORN-Nonce: " + QString::number(r.tries - 1));
    }
}

// Each case must end after the challenge: the log holds the one GET and no POST.
TEST_F(ReportUpload, BadAnswersSendNothing)
{
    const QString notUnderstood = "The report server's answer was not understood.";
    struct Case {
        const char* name;
        QByteArray challenge;
        int status;
        qsizetype zipBytes;
        QString message;
    };
    // The refused values sit next to accepted ones: 31 bits fails here while the cancel test works
    // with 30, and a max of 1024 fails while 2048 gets as far as the zip, which is then one byte
    // too large at 2049. A token with a line end would start a new header line in the POST.
    // Messages from the server have their white space folded, so "  Too\nmany   reports " is shown
    // as "Too many reports".
    const Case cases[] = {
        {"bits 0", R"({"ok": true, "token": "t", "bits": 0, "max": 100000})", 200, 10, notUnderstood},
        {"bits 31", R"({"ok": true, "token": "t", "bits": 31, "max": 100000})", 200, 10, notUnderstood},
        {"max 1024", R"({"ok": true, "token": "t", "bits": 4, "max": 1024})", 200, 10, notUnderstood},
        {"token of 201",
         R"({"ok": true, "token": ")" + QByteArray(201, 'k') + R"(", "bits": 4, "max": 4096})", 200, 10,
         notUnderstood},
        {"token with a line end", R"({"ok": true, "token": "a\r\nX-Evil: 1", "bits": 4, "max": 4096})", 200,
         10, notUnderstood},
        {"zip above max", R"({"ok": true, "token": "t", "bits": 4, "max": 2048})", 200, 2049,
         "The report is larger than the server takes."},
        {"503 without message", R"({"ok": false})", 503, 10,
         "The report server is not taking reports (it answered 503)."},
        {"not JSON", "<html>", 200, 10, "The report server is not taking reports (it answered 200)."},
        {"a message", R"({"ok": false, "message": "  Too\nmany   reports "})", 429, 10, "Too many reports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->clearRequests();
        answer(c.challenge, c.status);
        std::atomic<bool> cancel{false};
        const problemreport::UploadResult r =
            problemreport::upload(server_->url("/report/"), zipOf(c.zipBytes), cancel);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        const QList<QJsonObject> log = requests();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0]["method"].toString(), "GET");
    }
}

TEST_F(ReportUpload, RefusalsAndSilenceAreTold)
{
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it is refused at once without waiting for a timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString closed = QStringLiteral("https://127.0.0.1:%1/report/").arg(probe.serverPort());
    probe.close();
    std::atomic<bool> cancel{false};
    const problemreport::UploadResult unreachable = problemreport::upload(closed, zipOf(10), cancel);
    EXPECT_TRUE(unreachable.message.startsWith(
        "The report server could not be reached (no connection could be made to it; network error "))
        << unreachable.message.toStdString();

    answer(kGoodChallenge, 200, R"({"ok": false})", 500);
    const problemreport::UploadResult refused =
        problemreport::upload(server_->url("/report/"), zipOf(10), cancel);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "The report server refused the report (it answered 500).");
    // A refused report counts as no bytes sent, although a zip of 10 bytes was made.
    EXPECT_EQ(refused.zipBytes, 0);
}

// First step of the scripts that send. Any window other than the report dialog is left alone.
bool pressSend(QWidget* w)
{
    if (w->objectName() != QLatin1String("vornReportDialog"))
        return false;
    onlinetest::named<QPushButton>(w, "vornReportSend")->click();
    return true;
}

TEST_F(ReportUpload, CancelDuringTheWorkEndsQuietly)
{
    onlinetest::ReportFixture f;
    const testsupport::ScopedEnv env("VORN_REPORT_URL", server_->url("/report/").toStdString());
    // 30 bits mean about a billion hashes on average, so the work is still going on when the
    // script presses Cancel.
    answer(R"({"ok": true, "token": "slow", "bits": 30, "max": 100000})");
    QElapsedTimer clock;
    qint64 cancelledAt = -1;
    QString label;
    onlinetest::ModalScript script({pressSend, [&](QWidget* w) {
                                        if (w->objectName() != QLatin1String("vornReportSending") ||
                                            !w->isVisible())
                                            return false;
                                        // Wait until the worker is past the challenge and hashing.
                                        if (requests().size() < 1)
                                            return false;
                                        // Waits with the event loop running, which gives the
                                        // worker time to get from the answered challenge into
                                        // hashing.
                                        QTest::qWait(200);
                                        onlinetest::named<QPushButton>(w, "vornReportSendCancel")->click();
                                        // Read straight after the click, because the label must
                                        // change at once and the window goes away when the worker
                                        // has stopped.
                                        label = qobject_cast<QProgressDialog*>(w)->labelText();
                                        cancelledAt = clock.elapsed();
                                        return true;
                                    }});
    clock.start();
    EXPECT_FALSE(problemreport::showDialog(nullptr, f.context()));
    ASSERT_TRUE(script.done());
    EXPECT_EQ(label, "Stopping...");
    // Measures from the click to after showDialog has returned, so the time the worker takes to
    // notice the cancel is included.
    EXPECT_LT(clock.elapsed() - cancelledAt, 1000);
    EXPECT_EQ(script.messageBoxes(), 0);
    const QList<QJsonObject> log = requests();
    // The challenge was fetched, but no report followed it.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0]["method"].toString(), "GET");
}

// Plays a sent and a refused report through the dialog and compares the message box, the return
// value and the debug output. A refusal offers to save the zip instead; the script takes the offer
// and then cancels the file dialog, so showDialog still returns false.
TEST_F(ReportUpload, DialogTellsTheOutcome)
{
    onlinetest::ReportFixture f;
    const testsupport::ScopedEnv env("VORN_REPORT_URL", server_->url("/report/").toStdString());
    struct Case {
        const char* name;
        QByteArray upload;
        int status;
        QString box;
        bool result;
    };
    const Case cases[] = {
        {"sent", R"({"ok": true, "ref": ")" + QByteArray(40, 'Q') + R"("})", 200,
         "The report was sent to 127.0.0.1.\n\nIts reference is  " + QString(16, 'Q') +
             "  - quote it if you write about the problem anywhere, so the two can be put together.",
         true},
        {"refused", R"({"ok": false, "message": "Full\tup"})", 503, "The report was not sent.\n\nFull up",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(R"({"ok": true, "token": "t", "bits": 4, "max": 100000})", 200, c.upload, c.status);
        QString boxText;
        bool fileDialog = false;
        // The third step is reached only after a refusal. A sent report ends with the second step,
        // which is why the test compares fileDialog with the case and does not ask for
        // script.done().
        onlinetest::ModalScript script({pressSend,
                                        [&](QWidget* w) {
                                            auto* box = qobject_cast<QMessageBox*>(w);
                                            if (!box)
                                                return false;
                                            boxText = box->text();
                                            // The refusal offers the zip instead: take the offer.
                                            for (QAbstractButton* b : box->buttons())
                                                if (b->text() == "Save the zip instead...") {
                                                    b->click();
                                                    return true;
                                                }
                                            box->accept();
                                            return true;
                                        },
                                        [&](QWidget* w) {
                                            auto* d = qobject_cast<QFileDialog*>(w);
                                            if (!d)
                                                return false;
                                            fileDialog = true;
                                            d->reject();
                                            return true;
                                        }});
        const testsupport::ScopedEnv debug("VORN_SHELL_DEBUG", "1");
        const onlinetest::StderrCapture err;
        EXPECT_EQ(problemreport::showDialog(nullptr, f.context()), c.result);
        EXPECT_EQ(boxText.toStdString(), c.box.toStdString());
        // The log line carries the same shortened reference and the same folded message as the
        // box: "Full\tup" becomes "Full up".
        const std::string line =
            "[vorn] report: upload to " + server_->url("/report/").toStdString() + ": " +
            (c.result ? "sent, reference " + std::string(16, 'Q') : std::string("not sent: Full up"));
        EXPECT_NE(err.text().find(line), std::string::npos) << err.text();
        EXPECT_NE(err.text().find("challenge 4 bits, "), std::string::npos) << err.text();
        EXPECT_EQ(fileDialog, !c.result);
    }
}

TEST(ReportUploadWork, ProofOfWorkMatchesHashlibAndStops)
{
    ZENDRY_REQUIRE_TOOLS(ONLINE_PYTHON);
    std::atomic<bool> cancel{false};
    for (const int bits : {1, 8, 12}) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(problemreport::proofOfWork("abc", bits, cancel).toLongLong(), hashlibNonce("abc", bits));
    }
    cancel = true;
    // One bit would be solved within a few hashes, so an empty result shows that a cancel set
    // beforehand wins over a quick answer.
    EXPECT_TRUE(problemreport::proofOfWork("abc", 1, cancel).isEmpty());
    // A cancel is seen within 4,096 hashes of the moment it is set.
    cancel = false;
    std::atomic<std::int64_t> hashes{0};
    std::int64_t atCancel = 0;
    std::thread stopper([&] {
        // Lets the work get well under way before cancelling, so the test covers a cancel in
        // mid-loop and not one at the start.
        while (hashes.load() < 20000)
            std::this_thread::yield();
        cancel = true;
        // Read after the flag is set, so the hashes counted from here on were all made with the
        // cancel already in place.
        atCancel = hashes.load();
    });
    // 60 bits are out of reach in practice, so only the cancel can end this call.
    const QByteArray nonce = problemreport::proofOfWork("abc", 60, cancel, &hashes);
    // atCancel is a plain integer written by the other thread; the join makes it readable here.
    stopper.join();
    EXPECT_TRUE(nonce.isEmpty());
    EXPECT_GE(atCancel, 20000);
    EXPECT_LE(hashes.load() - atCancel, 4096);
}

TEST(ReportUploadWork, AddressTakesOnlySafeSchemes)
{
    struct Case {
        const char* name;
        const char* env; // nullptr: unset
        QString address;
    };
    const Case cases[] = {
        {"built in", nullptr, QString::fromLatin1(vorn::kReportAddress)},
        {"https anywhere", "https://reports.example/r/", "https://reports.example/r/"},
        {"http on localhost", "http://localhost:8080/r/", "http://localhost:8080/r/"},
        {"http on 127.0.0.1", "http://127.0.0.1:9/r/", "http://127.0.0.1:9/r/"},
        {"http elsewhere", "http://reports.example/r/", ""},
        {"empty", "", ""},
        {"no host", "https:///r/", ""},
        {"another scheme", "ftp://127.0.0.1/r/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ScopedEnv env("VORN_REPORT_URL", c.env);
        EXPECT_EQ(problemreport::reportAddress(), c.address);
    }
}

} // namespace
