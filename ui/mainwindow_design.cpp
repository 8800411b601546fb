// The main window's layout design commands that act on its Cabinet.
#include "ui/cabinet/cabinet.h"
#include "ui/mainwindow.h"

#include <QColorDialog>
#include <QFileDialog>

void MainWindow::chooseBackgroundImage()
{
    if (!cabinet)
        return;
    QFileDialog chooser(this, QStringLiteral("Set Background Image"), QString(),
                        QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif)"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    if (cabinet->setBackgroundImage(chooser.selectedFiles().front()))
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
    const std::uint32_t current = cabinet->layout.backgroundColour & 0xFFFFFF;
    QColorDialog chooser(QColor::fromRgb(0xFF000000u | current), this);
    chooser.setWindowTitle(QStringLiteral("Background Colour"));
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    if (chooser.exec() == QDialog::Accepted && chooser.selectedColor().isValid())
        cabinet->setBackgroundColour(chooser.selectedColor().rgb() & 0xFFFFFF);
    cabinet->setFocus();
}
