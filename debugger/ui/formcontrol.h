#pragma once
// Looks a control of a built form up by name and kind; null when the form text lacks it.
#include "forms/form.h"

namespace debugui {

template <class T> T* control(const dfm::Form& form, const char* name)
{
    return qobject_cast<T*>(form.find(QLatin1String(name)));
}

} // namespace debugui
