/*
 * Carries out one report upload: it fetches a challenge, does the hash work the server asks for,
 * and posts the zip with the token and the nonce found. The challenge has to come first, since its
 * answer gives the token, the difficulty and the largest size, and the zip is built to that size.
 * reportAddress decides beforehand whether there is an address to use at all. upload blocks
 * through all of this, and a failure comes back as a sentence in UploadResult::message.
 */
#include "online/http.h"
#include "online/problemreport.h"

#include "base/buildinfo.h"
#include "base/diagswitch.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace problemreport {

namespace {

constexpr std::int32_t kChallengeTimeoutMs = 15000;
constexpr std::int32_t kUploadTimeoutMs = 30000;
constexpr std::uint64_t kAnswerBytes = 4096;
// The search looks at the cancel flag once per this many hashes, so the atomic read costs next to
// nothing and a cancel still takes effect quickly.
constexpr std::int64_t kCancelEvery = 4096;
constexpr qsizetype kLongestToken = 200;
// An answer offering less than this is refused as not understood; so is one without a max, since
// wholeNumber turns that into 0.
constexpr std::int64_t kSmallestMax = 2048;

// A body that is not JSON, or is JSON but not an object, gives an empty object. Lookups in it
// return their defaults, so callers need no separate parse check.
QJsonObject answerObject(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

// Takes both a status of 200 and a JSON true. toBool() does not convert, so "ok": 1 or "ok":
// "true" counts as a refusal.
bool answered(const HttpResult& r, const QJsonObject& o)
{
    return r.status == 200 && o.value(QStringLiteral("ok")).toBool(false);
}

// A whole number of the answer, 0 when it is missing or not whole.
std::int64_t wholeNumber(const QJsonObject& o, const char* name)
{
    const double v = o.value(QLatin1String(name)).toDouble(0);
    // The bound lies just below 2^53 (about 9.007e15), up to which a double holds whole numbers
    // exactly, so the cast loses nothing and cannot overflow. 20 gives 20; 20.5 and the string
    // "20" give 0.
    if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9.0e15)
        return 0;
    return std::int64_t(v);
}

// An empty result tells the caller to use a sentence of its own.
QString serverMessage(const QJsonObject& o)
{
    const QJsonValue m = o.value(QStringLiteral("message"));
    return m.isString() && !m.toString().isEmpty() ? cleanServerText(m.toString()) : QString();
}

// The token goes into a header line: printable ASCII without blanks only, so that a server's
// answer cannot add lines or headers of its own to the upload.
bool tokenFitsAHeader(const QString& token)
{
    if (token.isEmpty() || token.size() > kLongestToken)
        return false;
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Counts from the top bit of the first byte. A digest starting 00 1F gives 8 for the zero byte
// plus 3 for 00011111, so 11.
int leadingZeroBits(const unsigned char* digest, unsigned size)
{
    int n = 0;
    for (unsigned i = 0; i < size; ++i) {
        if (digest[i] == 0) {
            n += 8;
            continue;
        }
        // Ends because the byte is not zero here: some set bit reaches the top within seven
        // shifts.
        for (unsigned char b = digest[i]; !(b & 0x80); b = static_cast<unsigned char>(b << 1))
            ++n;
        break;
    }
    return n;
}

// Lets the early returns in proofOfWork free both contexts.
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

} // namespace

QString reportAddress()
{
    QString address = QString::fromLatin1(vorn::kReportAddress);
    const std::optional<std::string> setting = vorn::environmentText("VORN_REPORT_URL");
    const bool overridden = setting.has_value();
    // Replaces the built-in address outright: if the override has no host or an unsuitable scheme,
    // the result is empty and not the built-in one.
    if (overridden)
        address = QString::fromLocal8Bit(setting->c_str());
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return address;
    // Plain http only for a test server on this machine.
    if (scheme == QLatin1String("http") && overridden &&
        (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost")))
        return address;
    return {};
}

// Tries 0, 1, 2 and so on. Each further bit doubles the expected work: 20 bits take about a
// million hashes on average. An OpenSSL failure also gives an empty result.
QByteArray proofOfWork(const QByteArray& token, int bits, const std::atomic<bool>& cancel,
                       std::atomic<std::int64_t>* hashes)
{
    const MdCtx prefix(EVP_MD_CTX_new());
    const MdCtx work(EVP_MD_CTX_new());
    if (!prefix || !work || EVP_DigestInit_ex(prefix.get(), EVP_sha256(), nullptr) != 1)
        return {};
    // The part that stays the same is hashed once; each try copies this state and adds only its
    // digits, so the token's length does not slow the search.
    EVP_DigestUpdate(prefix.get(), token.constData(), std::size_t(token.size()));
    EVP_DigestUpdate(prefix.get(), ":", 1);
    unsigned char digest[EVP_MAX_MD_SIZE];
    char digits[24];
    for (std::int64_t n = 0; n < std::numeric_limits<std::int64_t>::max(); ++n) {
        if (hashes)
            hashes->store(n, std::memory_order_relaxed);
        // 0 is a multiple too, so a flag set beforehand ends the search before the first hash.
        // Relaxed order is enough, as no other data depends on the flag.
        if (n % kCancelEvery == 0 && cancel.load(std::memory_order_relaxed))
            return {};
        int len = 0;
        // The digits come out last one first: 120 gives "021" and is turned round below. The test
        // after the store makes 0 come out as "0", and the largest int64 has 19 digits, so 24
        // places suffice.
        char reversed[24];
        for (std::int64_t v = n;; v /= 10) {
            reversed[len++] = char('0' + v % 10);
            if (v < 10)
                break;
        }
        for (int i = 0; i < len; ++i)
            digits[i] = reversed[len - 1 - i];
        unsigned size = 0;
        if (EVP_MD_CTX_copy_ex(work.get(), prefix.get()) != 1 ||
            EVP_DigestUpdate(work.get(), digits, std::size_t(len)) != 1 ||
            EVP_DigestFinal_ex(work.get(), digest, &size) != 1)
            return {};
        if (leadingZeroBits(digest, size) >= bits)
            return QByteArray(digits, len);
    }
    return {};
}

// Each way out with ok false leaves a message for the player.
UploadResult upload(const QString& address, const ZipMaker& zipFor, const std::atomic<bool>& cancel)
{
    UploadResult result;
    // "/r" becomes "/r?challenge", and "/r?k=1" becomes "/r?k=1&challenge".
    const QString challengeAt = address + (address.contains(QLatin1Char('?')) ? QStringLiteral("&challenge")
                                                                              : QStringLiteral("?challenge"));
    const HttpResult challenge =
        httpRequest(QStringLiteral("GET"), challengeAt, {}, {}, kChallengeTimeoutMs, kAnswerBytes);
    if (cancel.load()) {
        result.message = QStringLiteral("Cancelled.");
        return result;
    }
    const QJsonObject c = answerObject(challenge.body);
    if (!answered(challenge, c)) {
        // Status 0 means that no HTTP answer came, so the network error is told. With a status,
        // the server's own message goes first and the number is the fallback.
        if (challenge.status != 0) {
            result.message = serverMessage(c);
            if (result.message.isEmpty())
                result.message = QStringLiteral("The report server is not taking reports (it answered %1).")
                                     .arg(challenge.status);
        } else {
            result.message = QStringLiteral("The report server could not be reached (%1).")
                                 .arg(cleanServerText(challenge.error));
        }
        return result;
    }
    const QString tokenText = c.value(QStringLiteral("token")).toString();
    const std::int64_t bits = wholeNumber(c, "bits");
    const std::int64_t max = wholeNumber(c, "max");
    // Kept for the debug line even when refused just below; the clamp only makes it fit 32 bits.
    // The test uses the unclamped value.
    result.bits = std::int32_t(std::clamp<std::int64_t>(bits, -1, 1000));
    // The upper limit of 30 bits, about a billion hashes on average, keeps a server from setting
    // endless work.
    if (!tokenFitsAHeader(tokenText) || bits < 1 || bits > 30 || max < kSmallestMax) {
        result.message = QStringLiteral("The report server's answer was not understood.");
        return result;
    }
    // Lossless, since tokenFitsAHeader let only ASCII through: the bytes hashed are the ones sent
    // in the header.
    const QByteArray token = tokenText.toLatin1();
    // max can go far beyond 32 bits, and zipFor takes an int32. It is at least kSmallestMax here,
    // so it cannot turn into the "no limit" value.
    const std::int32_t limit =
        std::int32_t(std::min<std::int64_t>(max, std::numeric_limits<std::int32_t>::max()));
    const QByteArray zip = zipFor(limit);
    // Possible despite the limit, because makeReportZip shortens only the log and not the report
    // text. Checked before the hash work so that none is done for a zip that cannot go.
    if (zip.size() > max) {
        result.message = QStringLiteral("The report is larger than the server takes.");
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    const QByteArray nonce = proofOfWork(token, int(bits), cancel);
    result.workMs = std::int32_t(clock.elapsed());
    if (nonce.isEmpty()) {
        result.message = QStringLiteral("Cancelled.");
        return result;
    }
    // Counting starts at 0, so nonce 41 means 42 hashes.
    result.tries = nonce.toLongLong() + 1;
    const QStringList headers{QStringLiteral("Content-Type: application/zip"),
                              QStringLiteral("X-VORN-Token: ") + tokenText,
                              QStringLiteral("X-VORN-Nonce: ") + QString::fromLatin1(nonce)};
    // The cancel flag is not read from here on; a report on its way is seen through to the answer.
    const HttpResult sent =
        httpRequest(QStringLiteral("POST"), address, headers, zip, kUploadTimeoutMs, kAnswerBytes);
    const QJsonObject a = answerObject(sent.body);
    if (answered(sent, a)) {
        result.ok = true;
        result.reference = cleanServerText(a.value(QStringLiteral("ref")).toString()).left(16);
        result.zipBytes = std::int32_t(zip.size());
    } else if (sent.status != 0) {
        result.message = serverMessage(a);
        if (result.message.isEmpty())
            result.message =
                QStringLiteral("The report server refused the report (it answered %1).").arg(sent.status);
    } else {
        result.message =
            QStringLiteral("The report server stopped answering (%1).").arg(cleanServerText(sent.error));
    }
    return result;
}

} // namespace problemreport
