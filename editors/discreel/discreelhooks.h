#pragma once
// The hooks a desktop host hands the Disc Reel Editor: Qt's colour and open dialogs, the picture
// readers, the colour clipboard shared with the properties window and a critical message box.
#include "editors/discreel/discreeleditor.h"

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace tooldisc {

// The clipboard type of a colour, written as RGB hex ("ff0000" for red).
inline constexpr const char* kDiscReelColourMime = "application/x-tamb-colour";

struct DiscReelHostParts {
    // The window the host's dialogs belong to; null for none.
    std::function<QWidget*()> dialogParent;
    // Replaces the colour dialog when set (true with the chosen colour).
    std::function<bool(QColor& colour, const QString& title)> colourChooser;
    // Replaces the open dialog when set: the chosen path, or empty for none.
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)> fileChooser;
    // Replaces the critical message box when set.
    std::function<void(const QString& title, const QString& message)> errorBox;
};

DiscReelEditor::Hooks discReelDesktopHooks(DiscReelHostParts parts);

// Qt's colour dialog starting at colour; true with the chosen colour, false when cancelled.
bool discReelColourDialog(QColor& colour, const QString& title, QWidget* parent);

// Reads a picture file: a ".bmp" name of any case through the BMP decoder alone, anything else
// through Qt's readers. False, with image untouched, when it cannot be read.
bool loadDiscReelPicture(const QString& path, Img32& image);

} // namespace tooldisc
