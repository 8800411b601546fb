/*
 * Decides whether a game may load under the running version, checking the game file's own minimum
 * first, then the layout package's minimum, then its format number. The first failure sets the
 * error and ends the check.
 */
#include "machine/loader/versiongate.h"

#include "layout/nativelayout.h"
#include "layout/versiontext.h"
#include "machine/loader/gamefile.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {

// A manifest key as text: a text as it is, a number in its shortest form.
std::string keyText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString().toStdString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17).toStdString();
    return {};
}

// The leading decimal number of a version key, saturated.
long long leadingNumber(const std::string& text)
{
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Digits past the ninth are dropped, so the result stays at or below 999999999 and can't
        // overflow.
        n = n < 100000000 ? n * 10 + (c - '0') : n;
    }
    return n;
}

} // namespace

bool checkLayoutVersion(const GameFileInfo& game, std::string& error, std::string_view running)
{
    if (needsNewerVersion(game.minVersion, running)) {
        error = newerVersionMessage(game.minVersion, running);
        return false;
    }
    if (!hasZendryLayoutSuffix(std::string_view(game.layoutPath)))
        return true;
    QJsonObject manifest;
    // A manifest that can't be read is no reason for refusal here; this gate judges versions only.
    if (!readManifestObject(game.layoutPath, manifest))
        return true;
    const std::string minimum = keyText(manifest, "minVorn");
    if (needsNewerVersion(minimum, running)) {
        error = "its layout " + newerVersionMessage(minimum, running).substr(3);
        return false;
    }
    const QJsonValue version = manifest.value(QLatin1String("version"));
    // A number is compared as a double, so 1e300 needs no integer conversion. Text "3.1" gives 3,
    // and a missing key gives 0.
    const bool newerFormat =
        version.isDouble() ? version.toDouble() >= 3 : leadingNumber(version.toString().toStdString()) >= 3;
    if (newerFormat) {
        error = "its layout " + newerVersionMessage(minimum, running).substr(3);
        return false;
    }
    return true;
}

bool checkLayoutVersion(const GameFileInfo& game, std::string& error)
{
    return checkLayoutVersion(game, error, runningVersion());
}
