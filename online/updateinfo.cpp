// The signed update information: where the server is, the fetch of the document and its
// signature, the P-256 check against our own public key, and the document's fields with the
// bounds each must keep.
#include "online/updatecheck.h"

#include "base/buildinfo.h"
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "online/http.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

namespace updatecheck {

namespace {

// The public half of the makers' update signing key (an uncompressed P-256 point, X then Y);
// the private half is kept by the makers and is never in the source.
constexpr const char* kUpdatePublicKey = "a2d75d5d24359f75d322da019c2d05f98a8a013cc6abc077811ed664ad33b423"
                                         "caeb7e9c7ee18649bd90b120b64fe39545db2d463ffb4321bfd66eba1d2de375";
// Used unless a test override or VORN_UPDATE_URL gives another address; baseUrl holds it to the
// same https rule as the others.
constexpr const char* kUpdateAddress = "https://zendry.org/";
// The program file of a release; any other name is a developer's build, which never installs.
// Not "zendry": that is the program a build tree makes, and an update must never replace it.
constexpr const char* kReleaseProgramName = "VORN";

// Values set through the updatetest functions. An empty text or a negative releaseRecord means no
// override. The mutex is not recursive, so the functions here let go of it before calling another
// one that reads an override.
struct TestOverrides {
    std::mutex lock;
    QString key, programName, address, programFolder;
    // -1 asks the real build record, 1 claims a release, and any other value from 0 up claims a
    // developer's build.
    int releaseRecord = -1;
};
TestOverrides& overrides()
{
    static TestOverrides o;
    return o;
}

// A build made from changed sources or for another channel is a developer's too: its number
// says nothing about what it holds.
bool isReleaseRecord()
{
    {
        std::lock_guard g(overrides().lock);
        if (overrides().releaseRecord >= 0)
            return overrides().releaseRecord == 1;
    }
    // Both must hold: built from unchanged sources and for the channel "release".
    const vorn::BuildInfo& info = vorn::buildInfo();
    return !info.dirty && std::string_view(info.channel) == "release";
}

QString builtInAddress()
{
    std::lock_guard g(overrides().lock);
    return overrides().address.isEmpty() ? QString::fromLatin1(kUpdateAddress) : overrides().address;
}

// Either sign is enough: another program name, compared without regard to case, or a build record
// that is not a release's. The answer decides whether VORN_UPDATE_PUBKEY is heeded and whether
// installBlocker refuses.
bool isDeveloperBuild()
{
    return programFileName().compare(QLatin1String(kReleaseProgramName), Qt::CaseInsensitive) != 0 ||
           !isReleaseRecord();
}

// The key the signatures are checked with: a test's, then VORN_UPDATE_PUBKEY in a developer's
// build (a release ignores it, so that no environment can make it trust another signer), then
// ours.
QString publicKeyText()
{
    {
        // The inner block ends the lock before isDeveloperBuild is called below. That function
        // takes the same mutex, and holding it here would deadlock.
        std::lock_guard g(overrides().lock);
        if (!overrides().key.isEmpty())
            return overrides().key;
    }
    // Read once per process; a later change of the variable has no effect.
    static const std::optional<std::string> forced = vorn::environmentText("VORN_UPDATE_PUBKEY");
    if (forced && isDeveloperBuild()) {
        // The key is asked for at each signature check, but the log gets this notice once.
        static std::once_flag told;
        std::call_once(told, [] {
            vorn::logError(
                "update check: VORN_UPDATE_PUBKEY replaces the update key in this developer's build");
        });
        return QString::fromLocal8Bit(forced->c_str());
    }
    return QString::fromLatin1(kUpdatePublicKey);
}

// Shapes for texts that come from the server. The package name's character set has no slash or
// backslash, so the name cannot lead into another folder, and it must end in this system's name:
// on a system called linux, VORN-Desktop-1.4-linux.zip matches and the same name for another
// system does not.
struct Patterns {
    QRegularExpression version{QStringLiteral("^[0-9A-Za-z.\\-]{1,24}$")};
    QRegularExpression date{QStringLiteral("^[0-9\\-]{0,10}$")};
    QRegularExpression file{QStringLiteral("^VORN-Desktop-[0-9A-Za-z.\\-]{1,40}-") +
                            QRegularExpression::escape(systemName()) + QStringLiteral("\\.zip$")};
};
const Patterns& patterns()
{
    static const Patterns p; // thread-safe one-time initialisation
    return p;
}

// A missing field and one of another type both give an empty text. For version, file and sha256
// that fails a later check in parseManifest; date and notes may be empty.
QString textOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
// JSON numbers that are whole numbers; anything else counts as 0.
std::int64_t integerOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // 9.0e15 lies just under 2^53, up to which a double holds every whole number exactly, and it
    // keeps the cast in range. 7.5 gives 0, 42.0 gives 42.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
        return 0;
    return static_cast<std::int64_t>(d);
}

// Turns a partly read manifest into a refusal. Fields read so far stay filled in, so callers must
// look at ok before using them.
Manifest rejected(Manifest m, const char* reason)
{
    m.ok = false;
    m.error = QStringLiteral("The update information is not in a form this VORN understands (%1).")
                  .arg(QLatin1String(reason));
    return m;
}

Manifest failed(const QString& error)
{
    Manifest m;
    m.error = error;
    return m;
}

// These deleters let unique_ptr hand each OpenSSL object back to its own free function, which
// keeps the many early returns in verifyP256 from leaking.
struct EvpPkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct EvpPkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct EcdsaSigFree {
    void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

} // namespace

QString programFileName()
{
    {
        std::lock_guard g(overrides().lock);
        if (!overrides().programName.isEmpty())
            return overrides().programName;
    }
    return QString::fromStdString(vorn::fileNameOf(vorn::moduleFilePath()));
}

// Gives the folder with forward slashes and one at the end, so a file name can be appended
// directly: /opt/vorn becomes /opt/vorn/. An unknown folder stays empty instead of turning into
// "/", the root.
QString programDir()
{
    QString folder;
    {
        std::lock_guard g(overrides().lock);
        folder = overrides().programFolder;
    }
    if (folder.isEmpty())
        folder = QString::fromLocal8Bit(vorn::programFolder().c_str());
    if (folder.isEmpty())
        return {};
    folder = QDir::fromNativeSeparators(folder);
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// One text serves three places that must agree: the name of the document on the server, its
// "platform" field and the end of the package name.
QString systemName()
{
    return QString::fromLatin1(vorn::buildInfo().platform);
}

// Returns the server address with a slash at the end, or an empty text if it is not acceptable;
// check and startupCheck then return without a request or a message.
QString baseUrl()
{
    const std::optional<std::string> forced = vorn::environmentText("VORN_UPDATE_URL");
    const QString text = forced ? QString::fromLocal8Bit(forced->c_str()) : builtInAddress();
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    const bool local = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && forced && local))
        return {};
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}

// Reads the fields first and then tests them one by one; the first failure names the reason, and
// ok is set only after the last test. It does not look at the signature: fetchManifest does that
// before calling it.
Manifest parseManifest(const QByteArray& document)
{
    Manifest m;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return rejected(m, "not readable");
    const QJsonObject o = json.object();
    // A missing or non-numeric "v" reads as 0 and is refused too.
    if (integerOf(o, "v") != 1)
        return rejected(m, "another format version");
    if (textOf(o, "platform") != systemName())
        return rejected(m, "for another system");
    m.version = textOf(o, "version");
    const std::int64_t build = integerOf(o, "build");
    // A number that does not fit 32 bits becomes 0 instead of wrapping round to some other build,
    // and 0 is refused below.
    m.build = build > INT32_MAX || build < INT32_MIN ? 0 : static_cast<std::int32_t>(build);
    m.date = textOf(o, "date");
    m.file = textOf(o, "file");
    const QJsonValue size = o.value(QLatin1String("size"));
    // The bound keeps the cast to 64 bits defined; the real limits on the size are tested further
    // down.
    if (size.isDouble() && std::isfinite(size.toDouble()) && std::fabs(size.toDouble()) < 9.0e18)
        m.size = static_cast<std::int64_t>(std::trunc(size.toDouble()));
    const QString digest = textOf(o, "sha256");
    m.sha256 = QByteArray::fromHex(digest.toLatin1());
    m.notes = textOf(o, "notes");
    const Patterns& p = patterns();
    if (!p.version.match(m.version).hasMatch() || m.build <= 0)
        return rejected(m, "no version");
    if (!p.date.match(m.date).hasMatch())
        return rejected(m, "its date");
    if (!p.file.match(m.file).hasMatch())
        return rejected(m, "its package's name");
    // From 1 MiB to 400 MiB, both included: 400 * 1048576 = 419430400.
    if (m.size < 1048576 || m.size > 419430400)
        return rejected(m, "its package's size");
    // fromHex skips characters that are not hex digits, so the byte count alone is not enough: 64
    // digits with two stray letters between them still give 32 bytes, but the text is then 66 long
    // and is refused.
    if (m.sha256.size() != 32 || digest.size() != 64)
        return rejected(m, "its checksum");
    if (m.notes.size() > 8000)
        return rejected(m, "its change log");
    m.ok = true;
    return m;
}

// Takes raw bytes: X and Y as 32 each, a SHA-256 digest, and r and s as 32 each. 1 means the
// signature is good and 0 that it is not, wrong lengths included. -1 means OpenSSL could not set
// up the key import, so nothing was learnt about the signature; callers must not treat it as good.
int verifyP256(const QByteArray& key, const QByteArray& digest, const QByteArray& signature)
{
    if (key.size() != 64 || digest.size() != 32 || signature.size() != 64)
        return 0;
    // The point as OpenSSL imports it: 0x04, X, Y.
    QByteArray point(1, '\x04');
    // 1 + 64 = 65 bytes. The parameter builder keeps a pointer to this buffer rather than a copy,
    // so it must stay unchanged until OSSL_PARAM_BLD_to_param has run.
    point += key;
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> build(OSSL_PARAM_BLD_new());
    if (!build ||
        OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.constData(),
                                         static_cast<size_t>(point.size())) != 1)
        return -1;
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(build.get()));
    std::unique_ptr<EVP_PKEY_CTX, EvpPkeyCtxFree> make(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !make || EVP_PKEY_fromdata_init(make.get()) != 1)
        return -1;
    EVP_PKEY* raw = nullptr;
    // A point that is not on the curve fails here: that key can sign nothing.
    if (EVP_PKEY_fromdata(make.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1 || !raw)
        return 0;
    const std::unique_ptr<EVP_PKEY, EvpPkeyFree> pkey(raw);

    // From here a failure is this check's, not the system's: the signature counts as not good.
    std::unique_ptr<ECDSA_SIG, EcdsaSigFree> sig(ECDSA_SIG_new());
    if (!sig)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(signature.constData());
    BIGNUM* r = BN_bin2bn(bytes, 32, nullptr);
    BIGNUM* s = BN_bin2bn(bytes + 32, 32, nullptr);
    // On success sig owns r and s, and they must not be freed here. On failure they are still
    // ours; BN_free accepts null, so it does not matter which step failed.
    if (!r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return 0;
    }
    unsigned char* der = nullptr;
    // EVP_PKEY_verify expects an ECDSA signature in DER form, not as r and s side by side. OpenSSL
    // allocates the buffer because der starts as null, hence the OPENSSL_free below.
    const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
    if (derLength <= 0)
        return 0;
    std::unique_ptr<EVP_PKEY_CTX, EvpPkeyCtxFree> verify(EVP_PKEY_CTX_new(pkey.get(), nullptr));
    int result = 0;
    // The digest goes in as it is, since EVP_PKEY_verify does no hashing. It can also return
    // negative values for errors; comparing with 1 turns those into 0.
    if (verify && EVP_PKEY_verify_init(verify.get()) == 1)
        result = EVP_PKEY_verify(verify.get(), der, static_cast<size_t>(derLength),
                                 reinterpret_cast<const unsigned char*>(digest.constData()),
                                 static_cast<size_t>(digest.size())) == 1
                     ? 1
                     : 0;
    OPENSSL_free(der);
    return result;
}

// Checks the document exactly as received: the hash covers its raw bytes, so even a changed line
// ending makes the signature fail. Returns the same three values as verifyP256.
int verifySignature(const QByteArray& document, const QString& signatureText)
{
    // Trimming allows a signature file that ends in a newline. The length test on the trimmed text
    // then demands 128 characters, because fromHex would pass over stray ones.
    const QString trimmed = signatureText.trimmed();
    const QByteArray signature = QByteArray::fromHex(trimmed.toLatin1());
    const QByteArray key = QByteArray::fromHex(publicKeyText().toLatin1());
    if (signature.size() != 64 || trimmed.size() != 128 || key.size() != 64)
        return 0;
    const QByteArray digest = QCryptographicHash::hash(document, QCryptographicHash::Sha256);
    return verifyP256(key, digest, signature);
}

// For the user's check. Without an abandon flag, cancel is looked at only after each request has
// returned.
Manifest fetchManifest(const QString& base, const std::atomic<bool>& cancel)
{
    return fetchManifest(base, cancel, nullptr);
}

// Fetches the document, then its signature from the same address with ".sig" added, and parses
// only after the signature has been judged. Every failure comes back as a manifest with a text in
// error.
Manifest fetchManifest(const QString& base, const std::atomic<bool>& cancel, const std::atomic<bool>* abandon)
{
    const QString address = base + QStringLiteral("update/") + systemName() + QStringLiteral(".json");
    const HttpResult info = httpRequest(QStringLiteral("GET"), address, {}, {}, 15000, 262144, abandon);
    // Tested before the status, so a request broken off by the stop flag counts as cancelled and
    // not as a server that could not be reached.
    if (cancel)
        return failed(QStringLiteral("Cancelled."));
    if (info.status == 404)
        return failed(QStringLiteral("There is no update information for this system on the server."));
    if (info.status == 200) {
        const HttpResult sig = httpRequest(QStringLiteral("GET"), address + QStringLiteral(".sig"), {}, {},
                                           15000, 1024, abandon);
        if (cancel)
            return failed(QStringLiteral("Cancelled."));
        // A signature that could not be fetched counts like a bad one, giving 0.
        const int verdict = sig.status == 200 ? verifySignature(info.body, QString::fromLatin1(sig.body)) : 0;
        // -1 passes as well, so the user still hears of the new version, but the manifest is
        // marked unverified and installBlocker then refuses to install it.
        if (verdict != 0) {
            Manifest m = parseManifest(info.body);
            m.unverified = verdict < 0;
            return m;
        }
        vorn::logError(
            ("update check: the update file's signature did not check (" + address + ")").toStdString());
        return failed(QStringLiteral("The update information on the server is not signed by VORN, so it was "
                                     "ignored. Nothing was downloaded."));
    }
    // Any other positive status means a server did answer; without one, the request's own error
    // text is shown.
    if (info.status > 0)
        return failed(QStringLiteral("The update server answered %1.").arg(info.status));
    return failed(
        QStringLiteral("The update server could not be reached (%1).").arg(cleanServerText(info.error)));
}

// Returns the first reason against installing, as a sentence for the user, or an empty text if
// there is none. showUpdateDialog adds its hint about the download page after the sentence, so
// each one has to stand as complete.
QString installBlocker(const Manifest& manifest, const Host& host)
{
    if (manifest.unverified)
        return QStringLiteral(
            "This edition of VORN cannot check an update's signature, so it does not install "
            "one itself.");
    if (isDeveloperBuild())
        return QStringLiteral("This is a developer's build (%1), which an update does not replace.")
            .arg(programFileName());
    const QString folder = programDir();
    if (!vorn::isFolderWritable(QFile::encodeName(folder).toStdString()))
        return QStringLiteral(
                   "VORN's program folder cannot be written (%1), so the update cannot be put there.")
            .arg(QDir::toNativeSeparators(folder));
    // The host may leave this function unset, and then the test is skipped. A count of 1 does not
    // block; 2 or more does.
    if (host.otherInstances && host.otherInstances() > 1)
        return QStringLiteral("Another VORN window is open from the same folder: close it first.");
    return {};
}

namespace updatetest {
// These setters change what the functions above read from their next call on; an empty text lifts
// the override again.
void setPublicKey(const QString& hex)
{
    std::lock_guard g(overrides().lock);
    overrides().key = hex;
}
void setProgramFileName(const QString& name)
{
    std::lock_guard g(overrides().lock);
    overrides().programName = name;
}
void setBuiltInAddress(const QString& address)
{
    std::lock_guard g(overrides().lock);
    overrides().address = address;
}
void setProgramFolder(const QString& folder)
{
    std::lock_guard g(overrides().lock);
    overrides().programFolder = folder;
}
// 1 for a release, 0 for a developer's build, -1 to go back to the real record.
void setReleaseRecord(int release)
{
    std::lock_guard g(overrides().lock);
    overrides().releaseRecord = release;
}
} // namespace updatetest

} // namespace updatecheck
