// The cropped view: part of the machine front shown in a window that fits it exactly.
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenmodes.h"

// Switches the window between its normal geometry and one fitted to the crop, saving the former in
// geometryBeforeCrop; asking for the current state returns early, so that saved value is not
// overwritten.
void MainWindow::setCropped(bool on)
{
    if (mainCabinet->cropEnabled == on)
        return;
    if (on) {
        geometryBeforeCrop = geometry();
        const QRect mapped = layoutRectToWidget(mainCabinet, mainCabinet->cropRect);
        // Without a valid croppedGeometry, the crop stays where it is on screen now.
        const QRect target = croppedGeometry.isValid()
                                 ? croppedGeometry
                                 : QRect(mainCabinet->mapToGlobal(mapped.topLeft()), mapped.size());
        mainCabinet->cropEnabled = true;
        placeCabinetAt(target);
    } else {
        mainCabinet->cropEnabled = false;
        if (geometryBeforeCrop.isValid())
            setGeometry(geometryBeforeCrop);
    }
    mainCabinet->update();
    updateWindowTitle();
}
