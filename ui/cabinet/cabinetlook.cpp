#include "ui/cabinet/cabinetlook.h"

#include "machine/base/errorlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 kMaxProfileBytes = 1 << 20;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QStringList& setRoots()
{
    static QStringList roots;
    return roots;
}

} // namespace

bool CabinetProfile::read(const QString& folder, CabinetProfile& out, QString* error)
{
    QFile file(QDir(folder).filePath(QStringLiteral("cabinet.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read ") + file.fileName());
        return false;
    }
    if (file.size() > kMaxProfileBytes) {
        setError(error, file.fileName() + QStringLiteral(" is too large"));
        return false;
    }
    return parse(file.readAll(), file.fileName(), folder, out, error);
}

bool CabinetProfile::parse(const QByteArray& text, const QString& name, const QString& folder,
                           CabinetProfile& out, QString* error)
{
    QJsonParseError status{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &status);
    if (status.error != QJsonParseError::NoError || !doc.isObject()) {
        setError(error, name + QStringLiteral(" is not a cabinet profile"));
        return false;
    }
    const QJsonObject o = doc.object();
    const QString id = o.value(QLatin1String("id")).toString();
    if (id.isEmpty()) {
        setError(error, name + QStringLiteral(" names no id"));
        return false;
    }
    out = CabinetProfile();
    out.id = id;
    out.label = o.value(QLatin1String("label")).toString(id);
    out.folder = folder;
    out.loaded = true;
    return true;
}

QStringList cabinetProfileRoots()
{
    if (!setRoots().isEmpty())
        return setRoots();
    return {QDir(QString::fromStdString(vorn::userDataDir())).filePath(QStringLiteral("cabinets"))};
}

void setCabinetProfileRoots(const QStringList& roots)
{
    setRoots() = roots;
}

QString findCabinetProfileFolder(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return QString();
    for (const QString& root : cabinetProfileRoots()) {
        const QString folder = QDir(root).filePath(name);
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("cabinet.json"))).isFile())
            return folder;
    }
    return QString();
}

bool CabinetFit::fit(const CabinetProfile& profile, const NativeLayout& section, QSize,
                     const std::vector<QRectF>& deck, const std::vector<QRectF>& beneath, const QImage& art,
                     const QRectF&, QString* error)
{
    clear();
    profileId = profile.id;
    deckButtons = deck;
    beneathButtons = beneath;
    glassArt = art;
    if (!profile.loaded || section.cabinetProfile.isEmpty() || section.top.isEmpty()) {
        setError(error, QStringLiteral("no cabinet"));
        return false;
    }
    setError(error, QStringLiteral("the top glass does not map onto the cabinet"));
    return false;
}
