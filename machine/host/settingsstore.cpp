#include "machine/host/settingsstore.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"

#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace vorn {

namespace {

struct StoreNames {
    std::string app;
    std::string key;
    std::string older;
    std::string file;
};

std::string envOr(const char* name, const char* fallback)
{
    const auto v = vorn::environmentText(name);
    return v && !v->empty() ? *v : std::string(fallback);
}

const StoreNames& names()
{
    static const StoreNames n = [] {
        StoreNames s;
        s.app = envOr("VORN_SETTINGS_APP", "Zendry");
        s.key = "Software\\TAMB\\" + s.app;
        s.older = envOr("VORN_TAMB_SETTINGS_KEY", "Software\\HVK\\TAMB");
        s.file = userDataDir() + "settings.ini";
        return s;
    }();
    return n;
}

// A registry key path as a settings group: "\" and "/" both separate, empty parts dropped.
QString groupOf(std::string_view key)
{
    QStringList parts = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))
                            .split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

QString qtext(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Qt parses a settings file once per process and reports a parse error only to the object that
// parsed it, and its sync would write the file anew without the lines it could not read. So a
// file once found broken stays closed to writes until it changes on disk.
struct BrokenMark {
    bool broken = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};

bool sameFile(const BrokenMark& m, const struct stat& st)
{
    return m.dev == st.st_dev && m.ino == st.st_ino && m.size == st.st_size &&
           m.mtime.tv_sec == st.st_mtim.tv_sec && m.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

struct OpenStore {
    std::unique_ptr<QSettings> settings;
    bool writable = false;
};

std::mutex& noticeMutex()
{
    static std::mutex m;
    return m;
}
std::string& pendingNotice()
{
    static std::string text;
    return text;
}

// A file Qt cannot parse would never be written again, and every setting changed from then on
// would be lost. It is moved aside as ".bad" (the user can still look into it) and a fresh file
// takes what did parse, so that only the unreadable lines are gone. False when the file could
// not be moved or the fresh one not written; the broken file then stays where it was.
bool setBrokenFileAside(QSettings& broken, const std::string& path)
{
    const QStringList keys = broken.allKeys();
    std::vector<std::pair<QString, QVariant>> kept;
    kept.reserve(static_cast<std::size_t>(keys.size()));
    for (const QString& k : keys)
        kept.emplace_back(k, broken.value(k));
    const std::string aside = path + ".bad";
    if (::rename(path.c_str(), aside.c_str()) != 0)
        return false;
    QSettings fresh(QString::fromStdString(path), QSettings::IniFormat);
    for (const auto& [k, v] : kept)
        fresh.setValue(k, v);
    fresh.sync();
    if (fresh.status() != QSettings::NoError) {
        (void)::rename(aside.c_str(), path.c_str());
        return false;
    }
    const std::string text = "the settings file " + path + " could not be read; it was kept as " + aside +
                             " and a new one was written with the " + std::to_string(kept.size()) +
                             " setting(s) that could be read";
    logError(text);
    std::lock_guard lock(noticeMutex());
    pendingNotice() = text;
    return true;
}

OpenStore openFile()
{
    static std::mutex markMutex;
    static BrokenMark mark;
    const std::string path = toHostPath(names().file);
    OpenStore o;
    o.settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
    // The file is parsed on first access; only then does the status tell.
    (void)o.settings->childGroups();
    std::lock_guard lock(markMutex);
    if (o.settings->status() == QSettings::FormatError && mayWriteUserData() &&
        setBrokenFileAside(*o.settings, path)) {
        o.settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
        (void)o.settings->childGroups();
    }
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (o.settings->status() == QSettings::FormatError) {
        mark = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    } else if (mark.broken && !(exists && sameFile(mark, st))) {
        mark.broken = false;
    }
    o.writable = o.settings->status() == QSettings::NoError && !mark.broken;
    return o;
}

// Text, numbers and truth values are kept as text in the file; lists, bytes and other typed
// values are not text and count as absent.
bool asText(const QVariant& v, std::string& out)
{
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double: out = v.toString().toStdString(); return true;
    default: return false;
    }
}

// Names match without regard to letter case, as the registry's did: a value stored as
// "TrackballResolution" is the one asked for as "TrackBallResolution". The spelling first stored
// is kept.
QString storedKey(QSettings& s, const QString& group, std::string_view name)
{
    const QString wanted = qtext(name);
    if (s.contains(group + QLatin1Char('/') + wanted))
        return group + QLatin1Char('/') + wanted;
    s.beginGroup(group);
    const QStringList keys = s.childKeys();
    s.endGroup();
    for (const QString& k : keys)
        if (k.compare(wanted, Qt::CaseInsensitive) == 0)
            return group + QLatin1Char('/') + k;
    return group + QLatin1Char('/') + wanted;
}

bool readText(QSettings& s, const QString& group, std::string_view name, std::string& out)
{
    if (group.isEmpty() || name.empty())
        return false;
    QVariant v = s.value(storedKey(s, group, name));
    std::string text;
    if (!v.isValid() || !asText(v, text))
        return false;
    out = std::move(text);
    return true;
}

bool writeText(QSettings& s, const QString& group, std::string_view name, std::string_view value)
{
    if (group.isEmpty() || name.empty() || !mayWriteUserData() || !isValidUtf8(value) || !isValidUtf8(name))
        return false;
    s.setValue(storedKey(s, group, name), qtext(value));
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace

std::string settingsAppName()
{
    return names().app;
}
std::string settingsKey()
{
    return names().key;
}
std::string olderSettingsKey()
{
    return names().older;
}
std::string settingsFilePath()
{
    return names().file;
}

bool readRegistryText(std::string_view subKey, std::string_view name, std::string& out)
{
    // What did parse of a broken file is still read.
    return readText(*openFile().settings, groupOf(subKey), name, out);
}

bool settingsGet(std::string_view name, std::string& out)
{
    return readRegistryText(names().key, name, out);
}

bool settingsSet(std::string_view name, std::string_view value)
{
    OpenStore o = openFile();
    return o.writable && writeText(*o.settings, groupOf(names().key), name, value);
}

bool hasOlderSettings()
{
    OpenStore o = openFile();
    QString older = groupOf(names().older);
    if (older.isEmpty())
        return false;
    o.settings->beginGroup(older);
    return !o.settings->childKeys().isEmpty();
}

unsigned importOlderSettings(std::vector<std::string>* copied)
{
    OpenStore o = openFile();
    QSettings* s = o.settings.get();
    QString older = groupOf(names().older);
    if (!o.writable || older.isEmpty())
        return kImportFailed;
    s->beginGroup(older);
    QStringList olderNames = s->childKeys();
    bool exists = !olderNames.isEmpty() || !s->childGroups().isEmpty();
    s->endGroup();
    if (!exists)
        return kImportFailed;
    const QString own = groupOf(names().key);
    unsigned count = 0;
    for (const QString& qname : olderNames) {
        // The older program's developer switch must not turn this program's developer
        // environment on behind the user's back.
        if (qname.isEmpty() || qname.compare(QLatin1String("DeveloperFeatures"), Qt::CaseInsensitive) == 0)
            continue;
        std::string name = qname.toStdString();
        std::string present, text;
        if (readText(*s, own, name, present) || !readText(*s, older, name, text))
            continue;
        if (writeText(*s, own, name, text)) {
            ++count;
            if (copied)
                copied->push_back(name);
        }
    }
    return count;
}

std::string takeSettingsNotice()
{
    std::lock_guard lock(noticeMutex());
    return std::exchange(pendingNotice(), std::string());
}

std::unique_ptr<QSettings> openSettings()
{
    // A broken file is set aside first, so that Qt's writers below get a file they can write.
    (void)openFile();
    auto s =
        std::make_unique<QSettings>(QString::fromStdString(toHostPath(names().file)), QSettings::IniFormat);
    s->beginGroup(groupOf(names().key));
    return s;
}

} // namespace vorn
