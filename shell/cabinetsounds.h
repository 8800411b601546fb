#pragma once
// The cabinet's mechanical effect sounds are TAMB's own WAV files from its DefaultSounds folder,
// which the program does not ship: finding that folder inside the one the user picks, copying it
// from his installation, and the library's one-line offer to do so.
#include "shell/shelldialogs.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace vorn {

// What a chosen folder holds of the sounds.
struct SoundFolderScan {
    // The DefaultSounds folder found, empty when none.
    QString defaultSounds;
    int wavCount = 0;
    // How many of knownSoundNames it holds, and the others in their order.
    int knownCount = 0;
    QStringList missing;
};

struct SoundCopyResult {
    bool ok = false;
    // The files went beside the program rather than into the user data folder.
    bool beside = false;
    // The folder that received "DefaultSounds", native separators, ending in a separator.
    QString target;
    int count = 0;
    QString error;
};

// The file names of every effect sample the machine plays, in the effect table's order.
const QStringList& knownSoundNames();
// The first sub-folder of folder named name in any letter case, joined with its own spelling;
// empty when there is none.
QString findSubfolder(const QString& folder, const QString& name);
// Looks for DefaultSounds as the chosen folder itself, in it, or one level further down.
SoundFolderScan findSoundFolder(const QString& chosen);
SoundCopyResult copyCabinetSounds(const QString& source);

// The offer line's "dismiss", kept in the settings.
bool cabinetSoundsOfferDismissed();
void dismissCabinetSoundsOffer();

// The whole dialog sequence from the explanation to the report; true when sounds were copied.
bool offerCabinetSounds(QWidget* parent, const ShellDialogs& dialogs = {});

} // namespace vorn
