// The machine database's store: the JSON file, its folder, and the indexes rebuilt from the
// machine list after every load and import.
#include "library/machinedatabase.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <map>

namespace {

// Keeps the list of real machines in memory and in one JSON file, and derives lookup tables from
// it. The constructor runs load, which fills machines_ and then calls rebuildIndexes;
// replaceMachines and forget go through the same rebuild, because the tables hold positions in
// machines_ and would otherwise point at the wrong machines. save writes the list in the form load
// reads, and the format text defined here is what load asks for before it takes anything from the
// file.
const QString kDatabaseFormat = QStringLiteral("vorn-machine-database");
const QString kDatabaseFile = QStringLiteral("machine_database.json");
// The stored time: local, to the second, without a zone.
const QString kImportedFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString databasePath()
{
    return libraryFolder() + kDatabaseFile;
}

} // namespace

QString libraryFolder()
{
    const std::optional<std::string> dir = vorn::environmentText("VORN_LIBRARY_DIR");
    if (dir && !dir->empty())
        return QFileInfo(QString::fromLocal8Bit(dir->c_str())).absoluteFilePath() + QLatin1Char('/');
    return QString::fromLocal8Bit(vorn::userDataDir().c_str()) + QStringLiteral("library/");
}

MachineDatabase& machineDatabase()
{
    // Built on the first call, so the file is read then and not at program start.
    static MachineDatabase database;
    return database;
}

MachineDatabase::MachineDatabase()
{
    load();
}

void MachineDatabase::load()
{
    QFile file(databasePath());
    if (file.open(QIODevice::ReadOnly)) {
        // Text that is no valid JSON gives an empty object, whose format does not match, so
        // nothing is taken from it.
        const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
        if (top.value(QStringLiteral("format")).toString() == kDatabaseFormat) {
            source_ = top.value(QStringLiteral("source")).toString();
            imported_ = QDateTime::fromString(top.value(QStringLiteral("imported")).toString(), Qt::ISODate);
            const QJsonArray list = top.value(QStringLiteral("machines")).toArray();
            machines_.reserve(std::size_t(list.size()));
            for (const QJsonValue& v : list) {
                const QJsonObject o = v.toObject();
                // A key that save left out for an empty field reads back as an empty text.
                machines_.push_back(
                    {o.value(QStringLiteral("n")).toString(), o.value(QStringLiteral("t")).toString(),
                     o.value(QStringLiteral("p")).toString(), o.value(QStringLiteral("m")).toString(),
                     o.value(QStringLiteral("y")).toString(), o.value(QStringLiteral("c")).toString()});
            }
        }
    }
    rebuildIndexes();
}

bool MachineDatabase::save() const
{
    const QString folder = libraryFolder();
    QDir().mkpath(folder);
    QJsonArray list;
    for (const MachineRecord& m : machines_) {
        QJsonObject o;
        o.insert(QStringLiteral("n"), m.name);
        const std::pair<const char*, const QString*> optional[] = {
            {"t", &m.type}, {"p", &m.platform}, {"m", &m.manufacturer}, {"y", &m.year}, {"c", &m.cabinet}};
        for (const auto& [key, value] : optional)
            if (!value->isEmpty())
                o.insert(QLatin1String(key), *value);
        list.append(o);
    }
    QJsonObject top;
    top.insert(QStringLiteral("format"), kDatabaseFormat);
    top.insert(QStringLiteral("version"), 1);
    top.insert(QStringLiteral("source"), source_);
    top.insert(QStringLiteral("imported"),
               imported_.isValid() ? imported_.toString(kImportedFormat) : QString());
    top.insert(QStringLiteral("machines"), list);
    QSaveFile file(folder + kDatabaseFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result is not tested here because QSaveFile remembers a failed write; commit then
    // returns false and leaves the old file in place.
    file.write(QJsonDocument(top).toJson(QJsonDocument::Compact));
    return file.commit();
}

void MachineDatabase::forget()
{
    machines_.clear();
    source_.clear();
    imported_ = QDateTime();
    rebuildIndexes();
    QFile::remove(databasePath());
}

void MachineDatabase::replaceMachines(std::vector<MachineRecord> machines, const QString& source,
                                      const QDateTime& imported)
{
    machines_ = std::move(machines);
    source_ = source;
    imported_ = imported;
    rebuildIndexes();
}

void MachineDatabase::rebuildIndexes()
{
    byName_.clear();
    byNameNoClub_.clear();
    preferredForms_.clear();
    knownMakers_.clear();
    // Lower-cased value -> written form -> count; the ordered inner map makes the tie-break the
    // plain order of the forms.
    QHash<QString, std::map<QString, int>> tally;
    const QString club = QStringLiteral("club");
    for (int i = 0; i < count(); ++i) {
        const MachineRecord& m = machines_[std::size_t(i)];
        const QString maker = normalizeMaker(m.manufacturer);
        // Makers shorter than three characters after normalising are left out of the known ones.
        if (maker.size() >= 3)
            knownMakers_.insert(maker);
        const QString key = normalizeTitle(m.name, false);
        byName_[key].append(i);
        // Whole words only: "club" counts, "clubman" does not. A machine of type Club is entered
        // as well, even when its name lacks the word.
        const bool clubWord = key.split(QLatin1Char(' ')).contains(club);
        if (clubWord || m.type.compare(club, Qt::CaseInsensitive) == 0)
            byNameNoClub_[withoutClubWord(key)].append(i);
        // Manufacturers and types share one tally, so equal texts from both are counted together.
        for (const QString* form : {&m.manufacturer, &m.type})
            if (!form->isEmpty())
                ++tally[form->toLower()][*form];
    }
    for (auto it = tally.cbegin(); it != tally.cend(); ++it) {
        // Set in every round, as a tally entry exists only once a form was counted in it.
        const QString* best = nullptr;
        int most = 0;
        // The strict comparison keeps the first form on a tie: with "CLUB" and "Club" used three
        // times each, "CLUB" comes first in the map and stays.
        for (const auto& [form, n] : it.value())
            if (n > most) {
                best = &form;
                most = n;
            }
        preferredForms_.insert(it.key(), *best);
    }
}

QString MachineDatabase::preferredForm(const QString& text) const
{
    const auto it = preferredForms_.constFind(text.toLower());
    return it == preferredForms_.cend() ? text : it.value();
}
