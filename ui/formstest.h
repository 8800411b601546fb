#pragma once
// The forms self-test of the main window and the layout designer: drives menu actions, the design
// view and the tool windows in a fixed order, saves screenshots into an output folder and reports
// one fact a line beginning "[FORMSTEST] ". It judges nothing.
#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class MainWindow;
class QAction;
namespace dfm {
class Form;
}

// TAMB_FORMSTEST_KPW names the older-format layout of the phases that need one.
void runFormsTest(MainWindow& window, const QString& folder);
// With layoutFile not empty, the phases that save, reload and edit a real layout run as well.
void runFormsTest(MainWindow& window, const QString& folder, const QString& layoutFile);
// The insertion point of item i of the test's list of new components: seven to a row.
inline void formsTestGridPoint(int i, int& x, int& y)
{
    x = (i % 7) * 125 + 10;
    y = (i / 7) * 130 + 10;
}
// A menu item of a form by its object name, else the first item whose OnClick handler is the name
// followed by "Click" (the form texts name many items by number only); null when there is none.
QAction* formItemAction(const dfm::Form& form, const QString& name);
// The NewMenu items the test adds, in order.
const std::vector<const char*>& formsTestNewMenuItems();
