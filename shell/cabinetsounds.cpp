// The copy of TAMB's cabinet effect sounds and the dialogs around it.
#include "shell/cabinetsounds.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "machine/host/settingsstore.h"
#include "sound/core/effecttable.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <memory>
#include <string>

namespace vorn {

namespace {

const QString kSoundsTitle = QStringLiteral("Cabinet sound effects");
const QString kDefaultSounds = QStringLiteral("DefaultSounds");
// Both keys name values kept in the settings between runs, so renaming one would lose what users
// have stored: the dismissed offer, or the folder of the last successful copy.
const char* const kDismissedKey = "cabinetSoundsOfferDismissed";
const char* const kFromKey = "cabinetSoundsFrom";

QString fromLocal(const std::string& s)
{
    return QString::fromLocal8Bit(s.c_str());
}

QString chooseTitle()
{
    return QStringLiteral("Choose your TAMB folder (the one with DefaultSounds in it)");
}

QString successText(const SoundFolderScan& scan, const SoundCopyResult& result)
{
    // The target must end in a separator, because DefaultSounds is joined straight onto it. The
    // two paths are filled in by one arg call, so a %3 inside the first path is not mistaken for
    // the second placeholder.
    QString text =
        QStringLiteral("%1 sound files copied from\n%2\nto\n%3DefaultSounds\n\nThese are TAMB's own "
                       "sounds, copied from your installation. They play from the next game you "
                       "start.")
            .arg(result.count)
            .arg(QDir::toNativeSeparators(scan.defaultSounds), result.target);
    if (!result.beside)
        text += QStringLiteral("\n\nThe VORN program folder cannot be written, so they are in VORN's data "
                               "folder; VORN reads them there.");
    if (!scan.missing.isEmpty()) {
        // At most four names are listed: with 6 missing, the text gives the count, four names and
        // an ellipsis.
        const qsizetype missing = scan.missing.size();
        text += QStringLiteral("\n\n%1 of TAMB 20.1's %2 effect sounds were not in that folder (%3%4); those "
                               "effects stay silent.")
                    .arg(missing)
                    .arg(knownSoundNames().size())
                    .arg(QStringList(scan.missing.mid(0, 4)).join(QStringLiteral(", ")),
                         missing >= 5 ? QStringLiteral(" ...") : QString());
    }
    return text;
}

} // namespace

const QStringList& knownSoundNames()
{
    // The list is built from the effect table on the first call and then kept, so the returned
    // reference stays valid for later callers.
    static const QStringList names = [] {
        QStringList list;
        for (const Z20FxSample& s : kFxSampleTable)
            list.append(QLatin1String(s.file));
        return list;
    }();
    return names;
}

QString findSubfolder(const QString& folder, const QString& name)
{
    // Entries are compared one by one so that letter case is ignored even where the file system
    // respects it. Hidden folders are included, the first match wins, and no match gives an empty
    // string.
    const QDir dir(folder);
    for (const QString& entry :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

SoundFolderScan findSoundFolder(const QString& chosen)
{
    SoundFolderScan scan;
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return scan;
    // Cleaning removes a trailing slash. Without it the file name of "TAMB/DefaultSounds/" would
    // be empty and the folder would not be recognised as the sounds folder itself.
    const QString cleanChosen = QDir::cleanPath(chosen);
    if (QFileInfo(cleanChosen).fileName().compare(kDefaultSounds, Qt::CaseInsensitive) == 0)
        scan.defaultSounds = chosen;
    else
        scan.defaultSounds = findSubfolder(chosen, kDefaultSounds);
    // When the chosen folder neither is nor holds DefaultSounds, its direct subfolders are
    // searched too. This lets the user pick the folder above TAMB's; nothing deeper is looked at.
    if (scan.defaultSounds.isEmpty()) {
        const QDir dir(chosen);
        for (const QString& entry :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
            scan.defaultSounds = findSubfolder(dir.filePath(entry), kDefaultSounds);
            if (!scan.defaultSounds.isEmpty())
                break;
        }
    }
    // An empty defaultSounds tells the caller that no folder was found, and the counts keep their
    // initial values.
    if (scan.defaultSounds.isEmpty())
        return scan;
    scan.defaultSounds = QDir::cleanPath(scan.defaultSounds);
    QDir sounds(scan.defaultSounds);
    sounds.setNameFilters({QStringLiteral("*.wav")});
    sounds.setFilter(QDir::Files | QDir::Hidden);
    sounds.setSorting(QDir::Unsorted);
    // The name filters of QDir ignore letter case, as the search for known names must.
    const QStringList wavs = sounds.entryList();
    // wavCount includes files the effect table does not know, while knownCount below covers just
    // the table's names.
    scan.wavCount = static_cast<int>(wavs.size());
    for (const QString& known : knownSoundNames()) {
        // Each known name is either counted or listed as missing, so the two add up to the size of
        // the table. A file called "coinin.wav" counts for CoinIn.wav.
        if (wavs.contains(known, Qt::CaseInsensitive))
            ++scan.knownCount;
        else
            scan.missing.append(known);
    }
    return scan;
}

SoundCopyResult copyCabinetSounds(const QString& source)
{
    SoundCopyResult result;
    const std::string targetFolder = soundsTargetFolder();
    result.target = QDir::toNativeSeparators(fromLocal(targetFolder));
    // Tells whether the sounds went to the program's base folder; when they did not, the success
    // text explains where they are.
    result.beside = targetFolder == baseFolder();
    std::string error;
    // The source path is passed in the local 8-bit encoding, the same one fromLocal uses to read
    // paths and errors back. A negative result means failure, with the reason in error.
    const int n =
        copyDefaultSounds(QDir::toNativeSeparators(source).toLocal8Bit().toStdString(), targetFolder, &error);
    result.count = n > 0 ? n : 0;
    // A copied file is not enough: the installed sounds must also be found afterwards. A result of
    // -1 gives a count of 0, ok false and the copy's own error text.
    result.ok = n > 0 && defaultSoundsInstalled();
    if (n < 0)
        result.error = fromLocal(error);
    else if (!result.ok)
        result.error = QStringLiteral("no sound files were copied");
    if (environmentSet("VORN_SHELL_DEBUG"))
        std::fprintf(stderr, "[vorn] sounds: copied %d from '%s' to '%sDefaultSounds' beside %d ok %d %s\n",
                     n, source.toLocal8Bit().constData(), result.target.toLocal8Bit().constData(),
                     result.beside ? 1 : 0, result.ok ? 1 : 0, result.error.toLocal8Bit().constData());
    return result;
}

bool cabinetSoundsOfferDismissed()
{
    const std::unique_ptr<QSettings> s = openSettings();
    // If the settings cannot be opened, the offer counts as not dismissed.
    return s && s->value(QLatin1String(kDismissedKey), false).toBool();
}

void dismissCabinetSoundsOffer()
{
    // With no settings to write to, the dismissal is not remembered and nothing is reported.
    if (const std::unique_ptr<QSettings> s = openSettings())
        s->setValue(QLatin1String(kDismissedKey), true);
}

bool offerCabinetSounds(QWidget* parent, const ShellDialogs& dialogs)
{
    const bool present = defaultSoundsInstalled();
    ShellBox intro;
    intro.icon = QMessageBox::Information;
    intro.title = kSoundsTitle;
    intro.text =
        QStringLiteral(
            "Cabinet sound effects are the sounds of the machine itself: the reels stepping, coins dropping, "
            "the buttons, the meters and the payout. They play beside the game's own sound.\n\nThey are "
            "TAMB's own sound files - its DefaultSounds folder - and VORN does not include or download them. "
            "If you have TAMB, choose its folder and VORN copies the sounds from your installation. Your "
            "TAMB folder is only read.%1")
            .arg(present
                     ? QStringLiteral("\n\nVORN already has a DefaultSounds folder; copying again replaces "
                                      "its files with yours.")
                     : QString());
    intro.buttons = {QStringLiteral("Find my TAMB folder..."), QStringLiteral("Cancel")};
    intro.defaultButton = 0;
    // Button 0 goes on to the folder choice; every other answer ends the offer before a folder is
    // read.
    if (dialogs.runBox(parent, intro) != 0)
        return false;

    QString start;
    if (const std::unique_ptr<QSettings> s = openSettings())
        start = s->value(QLatin1String(kFromKey)).toString();
    // The chooser opens at the folder of the last successful copy, or at the home folder when none
    // is stored or it no longer exists.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    QString chosen = dialogs.runChooseFolder(parent, chooseTitle(), start);
    if (chosen.isEmpty())
        return false;
    // Each pass checks one chosen folder. A folder without usable sounds leads to another choice,
    // while a cancelled dialog or an attempted copy ends the loop.
    for (;;) {
        // Keeps the folder just tried, so that after a refusal the chooser opens there again.
        start = chosen;
        const SoundFolderScan scan = findSoundFolder(chosen);
        QString problem;
        // The two refusals differ in the folder they name: the chosen one when no DefaultSounds
        // was found, or the DefaultSounds found when it holds no known file. One known file is
        // enough to go on, and the missing ones are then listed in the report.
        if (scan.defaultSounds.isEmpty())
            problem =
                QStringLiteral("There is no DefaultSounds folder in\n%1\n\nChoose the folder TAMB.exe is "
                               "in: its DefaultSounds folder is beside it.")
                    .arg(QDir::toNativeSeparators(chosen));
        else if (scan.knownCount == 0)
            problem =
                QStringLiteral("%1\nhas none of TAMB's sound files (CoinIn.wav, Stepper.wav, ButtonDown.wav "
                               "...).\n\nChoose the folder TAMB.exe is in.")
                    .arg(QDir::toNativeSeparators(scan.defaultSounds));
        if (problem.isEmpty()) {
            const SoundCopyResult result = copyCabinetSounds(scan.defaultSounds);
            ShellBox report;
            report.title = kSoundsTitle;
            report.buttons = {QStringLiteral("OK")};
            if (result.ok) {
                // Stored only after a successful copy. It is the folder the user picked, not the
                // DefaultSounds found below it, so the next offer starts from the same choice.
                if (const std::unique_ptr<QSettings> s = openSettings())
                    s->setValue(QLatin1String(kFromKey), chosen);
                report.icon = QMessageBox::Information;
                report.text = successText(scan, result);
                dialogs.runBox(parent, report);
                return true;
            }
            report.icon = QMessageBox::Warning;
            report.text = QStringLiteral("The sounds could not be copied to\n%1DefaultSounds\n\n%2")
                              .arg(result.target, result.error);
            dialogs.runBox(parent, report);
            // The source had already passed the checks, so a failed copy ends the offer instead of
            // asking for another folder.
            return false;
        }
        if (environmentSet("VORN_SHELL_DEBUG"))
            std::fprintf(stderr, "[vorn] sounds: '%s' refused (DefaultSounds '%s', known %d)\n",
                         chosen.toLocal8Bit().constData(), scan.defaultSounds.toLocal8Bit().constData(),
                         scan.knownCount);
        ShellBox refusal;
        refusal.icon = QMessageBox::Warning;
        refusal.title = kSoundsTitle;
        refusal.text = problem;
        refusal.buttons = {QStringLiteral("Choose another folder..."), QStringLiteral("Cancel")};
        // Any answer but the first button gives up, and so does an empty path from the chooser
        // that follows.
        if (dialogs.runBox(parent, refusal) != 0)
            return false;
        chosen = dialogs.runChooseFolder(parent, chooseTitle(), start);
        if (chosen.isEmpty())
            return false;
    }
}

} // namespace vorn
