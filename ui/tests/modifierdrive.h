#pragma once
// Drives the process's colour modifier while a hook runs it modally: the drive works on the open
// dialog and may end it; a drive that does not is closed, so that a test never hangs in it.
#include "editors/colourmodifier.h"
#include "forms/form.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace modifiertest {

inline void drive(const std::function<void(dfm::Form&)>& body)
{
    QTimer::singleShot(0, [body] {
        ColourModifier::State& s = ColourModifier::state();
        ASSERT_TRUE(s.form && s.form->window);
        body(*s.form);
        if (s.form && s.form->window && s.form->window->isVisible())
            s.form->window->close();
    });
}

// Types the text over the whole of one of the dialog's edits, as a user would.
inline void type(dfm::Form& f, const char* edit, const QString& text)
{
    auto* e = qobject_cast<QLineEdit*>(f.find(QLatin1String(edit)));
    ASSERT_NE(e, nullptr) << edit;
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace modifiertest
