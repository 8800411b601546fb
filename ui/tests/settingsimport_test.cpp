/*
 * Drives the import of older settings through its real message boxes and checks texts, result and
 * stored values. A poll timer answers the boxes while the import blocks, and the import's return
 * value comes back through a reference. The steps build on each other: no older settings, then one
 * to copy, then the same one already copied.
 */
#include "ui/settingsimport.h"

#include "base/files.h"
#include "machine/host/settingsstore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include <QObject>
#include <functional>

namespace {

// Answers every box the import shows, Yes where it is asked, and records their texts.
QStringList answerImportBoxes(std::function<int()> run, int& result)
{
    QStringList texts;
    QTimer poll;
    // run() blocks inside a modal box, so the answers have to come from a timer that the box's own
    // event loop serves.
    QObject::connect(&poll, &QTimer::timeout, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Only the first line is kept, so the tests do not depend on further text in a box.
        texts << box->text().section(QLatin1Char('\n'), 0, 0);
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->button(QMessageBox::Ok)->click();
    });
    poll.start(5);
    result = run();
    return texts;
}

} // namespace

TEST(GeneralSettings, OlderSettingsImportIsOfferedOnce)
{
    const QString file = QString::fromStdString(vorn::toHostPath(vorn::settingsFilePath()));
    {
        QSettings s(file, QSettings::IniFormat);
        s.remove(QStringLiteral("Software/HVK/TAMB"));
        // Written out before the second settings object works on the same settings.
        s.sync();
        auto own = vorn::openSettings();
        own->remove(QStringLiteral("ImportedOnce"));
        own->sync();
    }
    int result = 0;
    EXPECT_EQ(answerImportBoxes([] { return offerOlderSettingsImport(nullptr); }, result),
              QStringList{"No TAMB 20.1 settings were found on this PC."});
    // -1 means nothing was found, while 0 means found but nothing copied.
    EXPECT_EQ(result, -1);
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("Software/HVK/TAMB/ImportedOnce"), QStringLiteral("7"));
        s.sync();
    }
    const QStringList first = answerImportBoxes([] { return offerOlderSettingsImport(nullptr); }, result);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0], QStringLiteral("Copy TAMB 20.1's settings into VORN?"));
    EXPECT_TRUE(first[1].endsWith(
        QStringLiteral("setting(s) copied from TAMB 20.1 (TAMB's own settings are unchanged).")));
    EXPECT_GE(result, 1);
    std::string value;
    EXPECT_TRUE(vorn::settingsGet("ImportedOnce", value));
    EXPECT_EQ(value, "7");
    const QStringList second = answerImportBoxes([] { return offerOlderSettingsImport(nullptr); }, result);
    ASSERT_EQ(second.size(), 2);
    EXPECT_TRUE(second[1].startsWith(QStringLiteral("0 setting(s) copied"))) << second[1].toStdString();
    EXPECT_EQ(result, 0);
}
