/*
 * Holds the look as one constant style sheet: the QWidget rule sets the base colours, and the
 * rules for narrower types or states, such as a disabled tool button, override them where both
 * match.
 */
#include "designer/panelstyle.h"

namespace placement {

QString panelStyleSheet()
{
    return QStringLiteral(
        "QWidget { background:#1a222d; color:#e5e9ef; } QLineEdit,QListWidget,QComboBox,QDoubleSpinBox { "
        "background:#101822; padding:5px; } QPushButton { padding:7px; } QListWidget::item { padding:9px; } "
        "QDoubleSpinBox,QComboBox { min-height:24px; padding:2px 5px; } QListWidget::item:selected { "
        "background:#675424; } QToolBar { background:#1a222d; border:0; spacing:4px; padding:4px; } QToolBar "
        "QToolButton { background:#24303e; color:#e5e9ef; padding:7px 14px; border:0; } QToolBar "
        "QToolButton:hover { background:#2f3e50; } QToolBar QToolButton:disabled { color:#6b7684; } "
        "QDockWidget { border:0; }");
}

} // namespace placement
