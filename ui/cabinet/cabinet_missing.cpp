// The notice that tells which of a loaded game's files were not found and where they belong.
#include "base/errorlog.h"
#include "base/files.h"
#include "ui/cabinet/cabinet.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

void Cabinet::showMissingFiles()
{
    reportMissingFiles(missingFiles(), loadWarnings());
}

// The text is built in two parts, missing files first and other problems after them, and either
// part may be absent. With both lists empty nothing is logged or shown.
void Cabinet::reportMissingFiles(const std::vector<std::string>& files,
                                 const std::vector<std::string>& problems)
{
    if (files.empty() && problems.empty())
        return;
    const std::string gamePath = gameFilePath();
    // Only the folder part of the game's path is shown, made absolute and written with the
    // platform's own separators.
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(QString::fromLocal8Bit(gamePath.c_str())).absolutePath());
    QString text;
    if (!files.empty()) {
        text = QStringLiteral(
            "Some of this game's files are missing, so it may not start or may have no sound:\n\n");
        for (const std::string& name : files) {
            text += QStringLiteral("    ") + decodeLayoutText(name) + QLatin1Char('\n');
            vorn::logError("missing file for " + vorn::printable(gamePath) + ": " + vorn::printable(name));
        }
        text += QStringLiteral("\nVORN looked for them in:\n    ") + folder +
                QStringLiteral("\n\nCopy the files into that folder, then load the game again.\n");
    }
    // The loader logged these already; the user sees them here.
    if (!problems.empty()) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QStringLiteral("Problems with this game's files:\n\n");
        for (const std::string& p : problems)
            text += QStringLiteral("    ") + QString::fromStdString(vorn::printable(p)) + QLatin1Char('\n');
    }
    // The return stands after the loop above, so a batch run still logs its missing files but
    // opens no window.
    if (pictureBatch)
        return;
    // A hook takes the finished text in place of the message box.
    if (missingFilesBoxHook) {
        missingFilesBoxHook(text);
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Warning, files.empty() ? QStringLiteral("Game files") : QStringLiteral("Missing files"),
        text, QMessageBox::Ok, this);
    // Plain text keeps Qt from reading angle brackets in a file name as markup.
    box->setTextFormat(Qt::PlainText);
    // The box is not modal and outlives this call, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
