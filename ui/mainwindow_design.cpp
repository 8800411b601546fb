// The main window's layout design commands that act on its Cabinet.
#include "ui/cabinet/cabinet.h"
#include "ui/mainwindow.h"

#include <QColorDialog>
#include <QFileDialog>

// Takes a path from the fileDialog hook when one is installed and from a Qt chooser otherwise. An
// empty path from either ends the command before anything is remembered or changed.
void MainWindow::chooseBackgroundImage()
{
    if (!cabinet)
        return;
    const QString caption = QStringLiteral("Set Background Image");
    const QString filter = QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif)");
    const QString start = dialogStartFolder("LastImageFolder");
    QString file;
    if (fileDialog) {
        file = fileDialog(caption, start, filter, false);
    } else {
        QFileDialog chooser(this, caption, start, filter);
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::ExistingFile);
        if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
            file = chooser.selectedFiles().front();
    }
    if (file.isEmpty())
        return;
    // The folder is remembered before the load is tried, so it sticks even when the picture turns
    // out to be unreadable.
    rememberDialogFolder("LastImageFolder", file);
    if (cabinet->setBackgroundImage(file))
        showStatus(QStringLiteral("Background set \u2014 canvas resized to the artwork"), 4000);
    else
        neighbours.warningBox(this, QStringLiteral("Set Background"),
                              QStringLiteral("Couldn't load that image."));
    cabinet->setFocus();
}

void MainWindow::chooseBackgroundColour()
{
    if (!cabinet)
        return;
    // The mask keeps the low 24 bits and the top byte is then set to 0xFF for QColor: 0x12AB34CD
    // becomes 0xAB34CD, then 0xFFAB34CD. The same mask strips that byte again before the colour is
    // stored.
    const std::uint32_t current = cabinet->layout.backgroundColour & 0xFFFFFF;
    if (colourChooser) {
        // picked goes into the hook holding the present colour and is read back afterwards.
        QColor picked = QColor::fromRgb(0xFF000000u | current);
        if (colourChooser(picked, QStringLiteral("Background Colour")) && picked.isValid())
            cabinet->setBackgroundColour(picked.rgb() & 0xFFFFFF);
        cabinet->setFocus();
        return;
    }
    QColorDialog chooser(QColor::fromRgb(0xFF000000u | current), this);
    chooser.setWindowTitle(QStringLiteral("Background Colour"));
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    if (chooser.exec() == QDialog::Accepted && chooser.selectedColor().isValid())
        cabinet->setBackgroundColour(chooser.selectedColor().rgb() & 0xFFFFFF);
    cabinet->setFocus();
}
