#include "ui/cabinet/machinewidget.h"

#include "ui/cabinet/cabinet.h"

#include <QKeyEvent>

namespace machinewidget {

Cabinet* active(Cabinet* mainCabinet, bool linkedSet, const std::vector<QPointer<Cabinet>>& stations,
                const QPointer<Cabinet>& lastFocused)
{
    if (!linkedSet)
        return mainCabinet;
    if (lastFocused)
        for (const QPointer<Cabinet>& s : stations)
            if (s == lastFocused)
                return lastFocused.data();
    for (const QPointer<Cabinet>& s : stations)
        if (s && s->hasNoteInput())
            return s.data();
    return mainCabinet;
}

bool forwardKey(Cabinet* mainCabinet, QKeyEvent* event)
{
    if (!mainCabinet || !event)
        return false;
    // Straight to the Cabinet's handler: sent through the application, a key it ignores would
    // travel up to the main window again and be forwarded once more.
    event->setAccepted(true);
    static_cast<QObject*>(mainCabinet)->event(event);
    return event->isAccepted();
}

} // namespace machinewidget
