// The Extras menu's cabinet items reach the window's own Cabinet when nobody else took their
// slots: the profile list and choice, the cabinet view, the display look, the paint colour and the
// properties dialog.
#include "windowfixture.h"

#include "layout/nativelayout.h"
#include "ui/cabinet/cabinetlook.h"
#include "ui/cabinet/displaylook.h"
#include "ui/cabinet/tests/cabinetfixture.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <fstream>
#include <string>

namespace {

// The user's "oak" (labelled) and an installed "elm" (no label), both the fixture's cabinet.
struct CabinetMenuRig {
    // The order of these members matters: the folders exist before the window is built, and
    // manifest takes its path from the window's game directory.
    cabinettest::CabinetFolders folders;
    windowtest::RigWindow w;
    std::string manifest = w.game.dir.file("look.tzk");

    // The profiles are written after the window exists. The menu still finds them because it is
    // refilled when it is about to show. The manifest names "oak" and carries no colour, which the
    // colour test relies on.
    CabinetMenuRig()
    {
        cabinettest::writeProfile(folders.userRoot(), QStringLiteral("oak"),
                                  cabinettest::profileJson("oak", "oak upright"),
                                  cabinettest::standardFrame());
        // The empty label makes the menu fall back to the id, so this entry reads "elm" while the
        // other reads "oak upright". One profile lies in the user's folder and one in the
        // installed folder, so both places are searched.
        std::string elm = cabinettest::profileJson("elm", "");
        cabinettest::writeProfile(folders.baseRoot(), QStringLiteral("elm"), elm,
                                  cabinettest::standardFrame());
        std::ofstream(manifest)
            << R"({"format":"tamb-zendry-layout","version":1,"size":[200,150],"cabinet":{"profile":"oak","top":[0,0,200,80]}})";
    }
    Cabinet& cab() const { return *w.window->mainCabinet; }
    // Matches the whole text, including the & of the shortcut key, and gives null when the menu or
    // the item is absent.
    QAction* item(const QString& text) const
    {
        auto* extras = w.window->findChild<QMenu*>(QStringLiteral("ExtrasMenu"));
        for (QAction* a : extras ? extras->actions() : QList<QAction*>{})
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // The profile entries of the "Cabine&t" sub-menu as it is about to show: label, enabled, checked.
    QStringList profileEntries() const
    {
        auto* menu = w.window->findChild<QMenu*>(QStringLiteral("CabinetMenu"));
        if (!menu)
            return {QStringLiteral("<no menu>")};
        // Emitting the signal by hand refills the menu without opening it on screen.
        Q_EMIT menu->aboutToShow();
        QStringList out;
        for (QAction* a : menu->actions()) {
            // The profiles come first; behind the separator are the menu's other commands, which
            // are not wanted here.
            if (a->isSeparator())
                break;
            out << a->text() + (a->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off")) +
                       (a->isChecked() ? QStringLiteral(" *") : QString());
        }
        return out;
    }
    // Refills the menu before searching, so an action from an earlier call may have been replaced.
    // Use the result straight away.
    QAction* profileItem(const QString& label) const
    {
        auto* menu = w.window->findChild<QMenu*>(QStringLiteral("CabinetMenu"));
        Q_EMIT menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->text() == label)
                return a;
        return nullptr;
    }
    // Reads the manifest afresh, so a test sees what was stored and not what the Cabinet holds in
    // memory. A failed read counts as a test failure but still returns an empty layout.
    NativeLayout onDisk() const
    {
        NativeLayout out;
        QString error;
        EXPECT_TRUE(readZendryLayout(QString::fromStdString(manifest), out, error)) << error.toStdString();
        return out;
    }
};

} // namespace

TEST(ExtrasMenu, CabinetProfilesComeFromTheCabinetsFolderAndReachTheCabinet)
{
    CabinetMenuRig rig;
    // Before an own layout is loaded the profiles are listed, but none can be chosen and none is
    // marked.
    EXPECT_EQ(rig.profileEntries(), (QStringList{"elm off", "oak upright off"})) << "a TAMB layout";

    ASSERT_TRUE(rig.cab().loadLayoutFile(rig.manifest));
    ASSERT_TRUE(rig.cab().cabinetFit.valid);
    EXPECT_EQ(rig.profileEntries(), (QStringList{"elm on", "oak upright on *"}));
    // Choosing a profile does two things, checked separately below: it rewrites the name in the
    // manifest and refits the cabinet from the new profile's folder.
    rig.profileItem(QStringLiteral("elm"))->trigger();
    EXPECT_EQ(rig.onDisk().cabinetProfile, QStringLiteral("elm"));
    EXPECT_EQ(rig.cab().cabinetFit.profileName, QStringLiteral("elm"));
    EXPECT_EQ(rig.cab().cabinetFit.profile.folder, rig.folders.baseRoot() + QStringLiteral("/elm"))
        << "read from the installed cabinets folder";
    EXPECT_EQ(rig.profileEntries(), (QStringList{"elm on *", "oak upright on"}));
    EXPECT_TRUE(rig.w.boxes.shown.empty());

    // A manifest that went away: the "Cabinet" box with the reader's text, the name as it was.
    QFile::remove(QString::fromStdString(rig.manifest));
    rig.profileItem(QStringLiteral("oak upright"))->trigger();
    ASSERT_EQ(rig.w.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.w.boxes.shown[0].first, QStringLiteral("Cabinet"));
    EXPECT_FALSE(rig.w.boxes.shown[0].second.isEmpty());
    // The failed store must not leave a half-made change: memory keeps "elm", the last name that
    // reached the disk.
    EXPECT_EQ(rig.cab().nativeLayout.cabinetProfile, QStringLiteral("elm"));
}

TEST(ExtrasMenu, CabinetViewAndDisplayLookReachTheCabinet)
{
    CabinetMenuRig rig;
    ASSERT_TRUE(rig.cab().loadLayoutFile(rig.manifest));
    auto* view = rig.w.window->findChild<QAction*>(QStringLiteral("CabinetView"));
    auto* look = rig.w.window->findChild<QAction*>(QStringLiteral("CabinetLook"));
    ASSERT_TRUE(view && look);
    // The starting values are compared with the check marks instead of with fixed values. The
    // second switch runs the other way round: a checked item means zidLookEnabled() is false.
    EXPECT_EQ(rig.cab().cabinetLookOn, view->isChecked());
    EXPECT_EQ(zidLookEnabled(), !look->isChecked());
    const bool viewWas = view->isChecked(), lookWas = look->isChecked();
    // Two turns cover both directions from either start, for instance on, off, on, and leave both
    // switches as they were found.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        view->trigger();
        look->trigger();
        EXPECT_EQ(rig.cab().cabinetLookOn, view->isChecked());
        EXPECT_EQ(rig.cab().cabinetLookActive(), view->isChecked());
        EXPECT_EQ(zidLookEnabled(), !look->isChecked());
    }
    EXPECT_EQ(view->isChecked(), viewWas);
    EXPECT_EQ(look->isChecked(), lookWas);
}

TEST(ExtrasMenu, CabinetColourPreviewsCancelsAndStores)
{
    CabinetMenuRig rig;
    QAction* colour = rig.item(QStringLiteral("Cabinet C&olour..."));
    QAction* photographed = rig.item(QStringLiteral("Cabinet Colour as &Photographed"));
    ASSERT_TRUE(colour && photographed);

    // Moves the open colour dialog through colours, then accepts or cancels it.
    const auto answerDialog = [](bool accept) {
        // Queued before the item is triggered, because the trigger does not return until the
        // dialog closes; the timer fires inside the dialog's own event loop. The flag is captured
        // by value since this helper has returned by then.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Two colours are tried so that a cancel has to go back past both to the starting
            // colour, not just one step to red.
            dialog->setCurrentColor(QColor(200, 0, 0));
            dialog->setCurrentColor(QColor(0, 0, 200));
            accept ? dialog->accept() : dialog->reject();
        });
    };
    ASSERT_TRUE(rig.cab().loadLayoutFile(rig.manifest));
    answerDialog(false);
    colour->trigger();
    EXPECT_EQ(rig.cab().cabinetFit.paintColour, cabinettest::kWood) << "the colour it had comes back";
    // A pixel of the painted frame is checked as well as the colour field, so a restore that
    // forgot to repaint would fail.
    EXPECT_EQ(rig.cab().cabinetFit.paintedFrame.pixelColor(5, 5), cabinettest::kWood);
    EXPECT_FALSE(rig.onDisk().cabinetColour.has_value());

    answerDialog(true);
    colour->trigger();
    EXPECT_EQ(rig.cab().cabinetFit.paintColour, QColor(0, 0, 200));
    ASSERT_TRUE(rig.onDisk().cabinetColour.has_value());
    // The mask drops the top byte and leaves red, green and blue. Blue 200 is 0xC8, hence
    // 0x0000C8.
    EXPECT_EQ(*rig.onDisk().cabinetColour & 0xFFFFFFu, 0x0000C8u);

    photographed->trigger();
    EXPECT_EQ(rig.cab().cabinetFit.paintColour, cabinettest::kWood) << "the profile's own colour";
    // Going back to the profile's colour removes the entry from the manifest instead of storing
    // the wood colour there.
    EXPECT_FALSE(rig.onDisk().cabinetColour.has_value());
    EXPECT_TRUE(rig.w.boxes.shown.empty());

    // Without a fitted cabinet "as photographed" says nothing and writes nothing.
    rig.cab().cabinetFit.reset();
    photographed->trigger();
    EXPECT_TRUE(rig.w.boxes.shown.empty());
    EXPECT_FALSE(rig.onDisk().cabinetColour.has_value());
}

TEST(ExtrasMenu, PropertiesItemOpensTheCabinetsOwnDialog)
{
    CabinetMenuRig rig;
    QAction* properties = rig.item(QStringLiteral("Simple &Properties Dialog..."));
    ASSERT_NE(properties, nullptr);
    QString seen;
    // If no message box is up when the timer fires, seen stays empty and the comparison below
    // fails.
    QTimer::singleShot(0, [&seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = box->windowTitle() + QStringLiteral(": ") + box->text();
            box->accept();
        }
    });
    properties->trigger();
    EXPECT_EQ(seen, QStringLiteral("Properties: Enable Edit Mode (Ctrl+E), then select a component."));
}
