/*
 * Consumes Escape key presses before the watched object sees them; other events pass.
 */
#include "editors/lookalike/noescape.h"

#include <QKeyEvent>

namespace tooldisc {

bool NoEscape::eventFilter(QObject*, QEvent* event)
{
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

} // namespace tooldisc
