#pragma once
// The lamp wizard: the tool window over the lamp creator's four sheets (mask, off, on, on 2) that
// turns white mask areas, selected areas or a free-hand outline into picture lamps of the main
// cabinet's layout, and deletes them again. It reaches the layout only through its Host. Made
// anew by the main window each time the lamp creator opens it, destroyed one event-loop turn
// after its window closes; GUI thread only.
#include "editors/bmp32.h"
#include "editors/layoutrec.h"

#include <QCursor>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

class LampWizard {
public:
    struct Host : layoutrec::Host {
        // Called when the window closes; the owner destroys the wizard later, never inside it.
        std::function<void()> closed;
    };
    // The pointer shapes the wizard shows, by name ("add", "delete"); the main window lends its
    // design cursors. Without it the wizard keeps the application's own cursor.
    using CursorSource = std::function<QCursor(const QString& name)>;

    class Impl;

    LampWizard(QWidget* parent, Host host, CursorSource cursors = {});
    ~LampWizard();
    LampWizard(const LampWizard&) = delete;
    LampWizard& operator=(const LampWizard&) = delete;

    // True when the form text was read and the window built.
    bool isBuilt() const;
    // Takes the creator's sheets (not owned; they must outlive the wizard) and shows the window.
    void setSheets(devtool::Bmp32* mask, devtool::Bmp32* off, devtool::Bmp32* on, devtool::Bmp32* on2);
    // Reloads every working picture from the sheets; lamps made so far count as loaded.
    void refresh();

    QWidget* widget() const;
    Impl& impl() const { return *d; }

private:
    Impl* d;
};
