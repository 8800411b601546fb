#pragma once
// The one-time copy of the older program's settings, asked of the user.
class QWidget;

// Tells when there is nothing to import; otherwise asks, copies what this program lacks and says
// how many settings were copied. Returns the count, or -1 when nothing was copied or the older
// settings could not be read.
int offerOlderSettingsImport(QWidget* parent);
