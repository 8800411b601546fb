#pragma once
// The form text of the component properties window and what the window binds to it: the
// property page of each component type and the handler names its controls raise.
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QWidget;

namespace dfm {
class Form;
} // namespace dfm

namespace designer {

// Builds the window of the form text "TPROPERTIESFORM" (its resource is registered first); the
// form's window is null when the text cannot be built.
std::unique_ptr<dfm::Form> buildPropertiesForm(QWidget* parent);

// The 81 handler names of the general table, every control change of a page, in table order.
const std::array<const char*, 81>& generalHandlerNames();

// The object name of the "Pages" tab that shows a component type; "None" for a type without one.
QString propertyPageOf(int type);

} // namespace designer
