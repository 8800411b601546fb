/*
 * Leads the user through an import in modal steps: look for older settings, ask, copy, report. A
 * step that fails or is refused returns -1 before the next one starts. Finding and copying are
 * left to the settings store; the code here talks to the user.
 */
#include "ui/settingsimport.h"

#include "machine/host/settingsstore.h"

#include <QMessageBox>

namespace {

const QString kImportTitle = QStringLiteral("Import TAMB 20.1 settings");

} // namespace

int offerOlderSettingsImport(QWidget* parent)
{
    if (!vorn::hasOlderSettings()) {
        QMessageBox::information(parent, kImportTitle,
                                 QStringLiteral("No TAMB 20.1 settings were found on this PC."),
                                 QMessageBox::Ok);
        return -1;
    }
    const auto answer = QMessageBox::question(
        parent, kImportTitle,
        QStringLiteral(
            "Copy TAMB 20.1's settings into VORN?\n\nIts options, recent games and Game Manager folders "
            "are copied where VORN has no setting of its own. TAMB's settings are only read - TAMB is "
            "not changed. VORN keeps its own game list even for the same folders; to copy TAMB's game "
            "list as well, use Library menu > Import a Game Manager list."),
        QMessageBox::Yes | QMessageBox::No);
    // Anything but a Yes, closing the box included, ends here before a setting is copied.
    if (answer != QMessageBox::Yes)
        return -1;
    const unsigned copied = vorn::importOlderSettings(nullptr);
    // The failure mark comes back in the same unsigned result as the count, so it has to be sorted
    // out before the number is shown or cast to int.
    if (copied == vorn::kImportFailed) {
        QMessageBox::information(parent, kImportTitle,
                                 QStringLiteral("TAMB 20.1's settings could not be read."), QMessageBox::Ok);
        return -1;
    }
    QMessageBox::information(parent, kImportTitle,
                             QStringLiteral("%1 setting(s) copied from TAMB 20.1 (TAMB's own settings are "
                                            "unchanged).\n\nStart VORN again so that all of them apply.")
                                 .arg(copied),
                             QMessageBox::Ok);
    return static_cast<int>(copied);
}
