// The update information: its fields and bounds, the signature check with a key made at test
// time, the server's address rule, and the fetch from the local HTTPS server with every outcome.
#include "online/tests/updatefixture.h"

#include "base/testsupport/scopedenv.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>

using updatecheck::Manifest;
using namespace updatetestkit;

namespace {

// Reduces a parser result to the short reason in its brackets, so the tables can compare words
// instead of whole sentences. A good manifest gives "ok", and an error with another beginning
// gives "other".
const char* reasonOf(const Manifest& m)
{
    // The returned pointer leads into this buffer, so it holds until the next call that stores a
    // reason; compare it before calling again.
    static QByteArray kept;
    const QString prefix = QStringLiteral("The update information is not in a form this VORN understands (");
    if (m.ok)
        return "ok";
    if (!m.error.startsWith(prefix))
        return "other";
    // Drops the prefix and the closing bracket and full stop: "... understands (its date)."
    // becomes "its date".
    kept = m.error.mid(prefix.size()).chopped(2).toUtf8();
    return kept.constData();
}

} // namespace

// Each row spoils at most one field of a good document, so the reason reported must belong to that
// field. The limits are tried on both sides: a size passes from 1048576 (1 MiB) to 419430400 (400
// MiB), and notes pass at 8000 characters but not at 8001.
TEST(UpdateInfo, ParseManifestTable)
{
    // change is a std::function and not a plain function pointer because some rows capture the
    // system's name.
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> change;
        const char* reason;
    };
    const QString system = updatecheck::systemName();
    const Case cases[] = {
        {"as made", [](QJsonObject&) {}, "ok"},
        {"v 0", [](QJsonObject& o) { o["v"] = 0; }, "another format version"},
        {"v 2", [](QJsonObject& o) { o["v"] = 2; }, "another format version"},
        {"v as text", [](QJsonObject& o) { o["v"] = "1"; }, "another format version"},
        {"another platform", [](QJsonObject& o) { o["platform"] = "windows-x64"; }, "for another system"},
        {"platform in capitals", [&](QJsonObject& o) { o["platform"] = system.toUpper(); },
         "for another system"},
        {"version with a blank", [](QJsonObject& o) { o["version"] = "9.8 7"; }, "no version"},
        {"build 0", [](QJsonObject& o) { o["build"] = 0; }, "no version"},
        {"build 1.5", [](QJsonObject& o) { o["build"] = 1.5; }, "no version"},
        {"no date", [](QJsonObject& o) { o.remove("date"); }, "ok"},
        {"a date with a time", [](QJsonObject& o) { o["date"] = "2026-12-01T10:00"; }, "its date"},
        {"file in capitals", [&](QJsonObject& o) { o["file"] = "VORN-Desktop-9.8.7-" + system + ".ZIP"; },
         "its package's name"},
        {"file for another system", [](QJsonObject& o) { o["file"] = "VORN-Desktop-9.8.7-windows-x64.zip"; },
         "its package's name"},
        {"file with a path", [&](QJsonObject& o) { o["file"] = "../VORN-Desktop-9.8.7-" + system + ".zip"; },
         "its package's name"},
        {"size 1048575", [](QJsonObject& o) { o["size"] = 1048575; }, "its package's size"},
        {"size 1048576", [](QJsonObject& o) { o["size"] = 1048576; }, "ok"},
        {"size 419430400", [](QJsonObject& o) { o["size"] = 419430400; }, "ok"},
        {"size 419430401", [](QJsonObject& o) { o["size"] = 419430401; }, "its package's size"},
        {"no size", [](QJsonObject& o) { o.remove("size"); }, "its package's size"},
        {"digest of 63", [](QJsonObject& o) { o["sha256"] = QString(63, QLatin1Char('b')); }, "its checksum"},
        {"digest of 65", [](QJsonObject& o) { o["sha256"] = QString(65, QLatin1Char('b')); }, "its checksum"},
        {"digest not text", [](QJsonObject& o) { o["sha256"] = 5; }, "its checksum"},
        {"notes of 8000", [](QJsonObject& o) { o["notes"] = QString(8000, QLatin1Char('n')); }, "ok"},
        {"notes of 8001", [](QJsonObject& o) { o["notes"] = QString(8001, QLatin1Char('n')); },
         "its change log"},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so one row's change does not reach the next.
        QJsonObject o = goodDocument(42);
        c.change(o);
        const Manifest m = updatecheck::parseManifest(bytesOf(o));
        EXPECT_STREQ(reasonOf(m), c.reason) << c.what << ": " << m.error.toStdString();
    }
    const Manifest good = updatecheck::parseManifest(bytesOf(goodDocument(42)));
    EXPECT_TRUE(good.ok);
    EXPECT_TRUE(good.error.isEmpty());
    EXPECT_EQ(good.version, QStringLiteral("9.8.7"));
    EXPECT_EQ(good.build, 42);
    EXPECT_EQ(good.size, 12345678);
    // The 64 digits "a" of the document are decoded in pairs, which gives 32 bytes of 0xAA.
    EXPECT_EQ(good.sha256, QByteArray(32, '\xAA'));
    EXPECT_EQ(good.notes, QStringLiteral("Faster reels."));

    // A failed check keeps what was read before it.
    QJsonObject late = goodDocument(42);
    // The notes are checked after the build and the file name, so both are already filled in when
    // this document fails. Callers must look at ok, not at whether fields are set.
    late["notes"] = QString(8001, QLatin1Char('n'));
    const Manifest kept = updatecheck::parseManifest(bytesOf(late));
    EXPECT_FALSE(kept.ok);
    EXPECT_EQ(kept.build, 42);
    EXPECT_EQ(kept.file, "VORN-Desktop-9.8.7-" + system + ".zip");

    // Four ways to have no JSON object at all: plain words, an array, nothing, and an object cut
    // off before its closing brace. They share one reason because no field can be looked at.
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(), QByteArray("{\"v\":1")})
        EXPECT_STREQ(reasonOf(updatecheck::parseManifest(bad)), "not readable") << bad.constData();
}

// verifySignature gives 1 for a good signature and 0 for a bad one. One valid signature is shown
// to pass first, so each refusal after it comes from the single thing changed.
TEST(UpdateInfo, SignaturesMadeWithOpenssl)
{
    ZENDRY_REQUIRE_TOOLS("openssl");
    SigningKey key;
    ASSERT_TRUE(key.ready);
    updatecheck::updatetest::setPublicKey(key.publicHex);
    const QByteArray document = bytesOf(goodDocument(42));
    const QString signature = key.sign(document);
    // Two numbers of 32 bytes, r and s, at two digits a byte make 128. sign() returns an empty
    // string when openssl fails, which this also catches.
    ASSERT_EQ(signature.size(), 128);

    EXPECT_EQ(updatecheck::verifySignature(document, signature), 1);
    EXPECT_EQ(updatecheck::verifySignature(document, "  " + signature + "\n"), 1) << "white space around";
    // Extra digits make the signature bad; they are not cut off, even though the first 128 are
    // right.
    EXPECT_EQ(updatecheck::verifySignature(document, signature + "00"), 0) << "130 digits";
    EXPECT_EQ(updatecheck::verifySignature(document, signature.left(126)), 0);
    QByteArray changed = document;
    // Flips the lowest bit, which always gives a different byte while the length stays the same.
    changed[10] = static_cast<char>(changed[10] ^ 1);
    EXPECT_EQ(updatecheck::verifySignature(changed, signature), 0) << "one byte of the document changed";
    QString flipped = signature;
    // Picks a digit sure to differ: 0 becomes 1, and anything else becomes 0. The text stays 128
    // hexadecimal digits, so the refusal comes from the arithmetic and not from the form.
    flipped[0] = flipped[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(updatecheck::verifySignature(document, flipped), 0);

    // A key of another length is no key; a point off the curve signs nothing.
    updatecheck::updatetest::setPublicKey(key.publicHex.left(124));
    // 124 digits are 62 bytes, two short of the 64 that X and Y need.
    EXPECT_EQ(updatecheck::verifySignature(document, signature), 0);
    // This key has the right length, so the length rule cannot be what refuses it; the point
    // itself has to be checked.
    updatecheck::updatetest::setPublicKey(QString(128, QLatin1Char('1')));
    EXPECT_EQ(updatecheck::verifySignature(document, signature), 0);
    const QByteArray digest = QCryptographicHash::hash(document, QCryptographicHash::Sha256);
    // verifyP256 takes raw bytes and the document's digest, with the key as an argument, so the
    // unusable key set just above plays no part here.
    EXPECT_EQ(updatecheck::verifyP256(QByteArray::fromHex(key.publicHex.toLatin1()), digest,
                                      QByteArray::fromHex(signature.toLatin1())),
              1);
    // A key of 63 bytes must give 0 before its bytes are used as a point.
    EXPECT_EQ(updatecheck::verifyP256(QByteArray(63, 'k'), digest, QByteArray::fromHex(signature.toLatin1())),
              0);

    // Without a test key the built-in one is ours, under which this signature is not good.
    updatecheck::updatetest::setPublicKey({});
    EXPECT_EQ(updatecheck::verifySignature(document, signature), 0);
}

TEST(UpdateInfo, BaseUrlTable)
{
    struct Case {
        const char* value; // nullptr: unset
        const char* base;
    };
    const Case cases[] = {
        {"http://localhost:8080/test", "http://localhost:8080/test/"},
        {"http://127.0.0.1:9/u/", "http://127.0.0.1:9/u/"},
        {"https://updates.example/x", "https://updates.example/x/"},
        {"http://updates.example/", ""},
        {"http://127.0.0.2/", ""},
        {"ftp://localhost/", ""},
        {"", ""},
        {"just words", ""},
        {nullptr, "https://zendry.org/"},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv url("VORN_UPDATE_URL");
        // A null pointer unsets the variable, which is the one row that reaches the built-in
        // address. That row needs setBuiltInAddress to have been reset by earlier tests.
        url.set(c.value);
        EXPECT_EQ(updatecheck::baseUrl().toStdString(), c.base) << (c.value ? c.value : "(unset)");
    }
}

// Needs just the local server of ServerTest; settings, windows and notices play no part in a
// fetch.
class UpdateFetch : public onlinetest::ServerTest {};

// Lays out three folders on the server (signed, unsigned and changed), takes the good path first
// and then goes through the failures, each with its exact words and its number of log lines.
TEST_F(UpdateFetch, EveryOutcomeOfTheFetch)
{
    ZENDRY_REQUIRE_TOOLS("openssl");
    SigningKey key;
    ASSERT_TRUE(key.ready);
    updatecheck::updatetest::setPublicKey(key.publicHex);
    const QString files = servers_->dir.path() + "/files/";
    const QString name = "update/" + updatecheck::systemName() + ".json";
    const QByteArray document = bytesOf(goodDocument(77));
    ASSERT_TRUE(writeAll(files + "signed/" + name, document));
    // The line end after the signature is deliberate: a signature file that ends in a newline must
    // still check.
    ASSERT_TRUE(writeAll(files + "signed/" + name + ".sig", key.sign(document).toLatin1() + "\n"));
    // Has no .sig file beside it. The missing signature must be reported as unsigned information,
    // not with the words for a 404 on the information itself.
    ASSERT_TRUE(writeAll(files + "unsigned/" + name, document));
    QByteArray changed = document;
    // Both words have six letters and the JSON still parses, so nothing but the signature, made
    // for the original text below, can give the change away.
    changed.replace("Faster", "Slower");
    ASSERT_TRUE(writeAll(files + "changed/" + name, changed));
    ASSERT_TRUE(writeAll(files + "changed/" + name + ".sig", key.sign(document).toLatin1()));

    std::atomic<bool> no{false}, yes{true};
    const Manifest good = updatecheck::fetchManifest(server_->url("/files/signed/"), no);
    EXPECT_TRUE(good.ok) << good.error.toStdString();
    EXPECT_FALSE(good.unverified);
    EXPECT_EQ(good.build, 77);
    // An absolute count, so it has to come before the failing cases add their own requests.
    ASSERT_EQ(server_->requests().size(), 2) << "the information, then its signature";
    EXPECT_TRUE(server_->requests()[0].contains("/files/signed/" + name.toLatin1() + "\""));

    const QString unsignedText = QStringLiteral("The update information on the server is not signed by VORN, "
                                                "so it was ignored. Nothing was downloaded.");
    struct Case {
        const char* what;
        QString base;
        // A reference, because an atomic cannot be copied. The flag yes is already set when its
        // fetch begins, so that row ends as cancelled although the folder is good.
        const std::atomic<bool>& cancel;
        QString error;
        int logLines;
    };
    // The row without an answer relies on nothing listening on port 1 of this machine; network
    // error 1 is Qt's code for a refused connection. Just the two signature failures are expected
    // to leave a line in the error log.
    const Case cases[] = {
        {"404", server_->url("/nothing/"), no,
         "There is no update information for this system on the server.", 0},
        {"500", server_->url("/status/500/"), no, "The update server answered 500.", 0},
        {"no answer", QStringLiteral("https://127.0.0.1:1/"), no,
         "The update server could not be reached (no connection could be made to it; network error 1).", 0},
        {"no signature", server_->url("/files/unsigned/"), no, unsignedText, 1},
        {"one changed byte", server_->url("/files/changed/"), no, unsignedText, 1},
        {"cancelled", server_->url("/files/signed/"), yes, "Cancelled.", 0},
    };
    for (const Case& c : cases) {
        // The log also holds lines from earlier rows, so each row compares the count before and
        // after its own fetch.
        const int before = errorLogLines("update check: the update file's signature did not check");
        const Manifest m = updatecheck::fetchManifest(c.base, c.cancel);
        EXPECT_FALSE(m.ok) << c.what;
        EXPECT_EQ(m.error.toStdString(), c.error.toStdString()) << c.what;
        // Unlike parseManifest, which keeps the fields read before a failure, a failed fetch must
        // not hand on data that was not accepted. The changed document carries build 77, yet 0 is
        // expected.
        EXPECT_EQ(m.build, 0) << c.what << ": a failed fetch holds only its error";
        EXPECT_EQ(errorLogLines("update check: the update file's signature did not check") - before,
                  c.logLines)
            << c.what;
    }
    // The key override outlives the test, so it is taken back here; the fixture has no TearDown of
    // its own to do it.
    updatecheck::updatetest::setPublicKey({});
}
