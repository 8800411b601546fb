/*
 * Builds main windows around a set of callbacks, triggers the Extras menu's items and checks which
 * callback, setting, box or dialog they reach. The callbacks are filled in before a window is
 * constructed, because it receives the set at that moment. They write into locals of the test,
 * which are declared ahead of the window so that they outlive it. An item that opens a modal
 * dialog does not return until the dialog closes, so its answer is queued beforehand on a zero
 * timer that fires inside the dialog's own event loop.
 */
#include "windowfixture.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "designer/cabmaker.h"
#include "machine/desktop/tooldialogs.h"
#include "machine/host/settingsstore.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {

// Takes the last menu on the bar without looking at its title, so a menu placed behind Extras
// would be returned instead; the first test checks the title for that reason. An empty bar gives
// null.
QMenu* extrasMenuOf(MainWindow& w)
{
    const QList<QAction*> menus = w.activeMenuBar()->actions();
    return menus.isEmpty() ? nullptr : menus.back()->menu();
}

// Compares the whole text, with its & and its dots, so renaming an item or moving its shortcut key
// makes this return null.
QAction* extrasItem(MainWindow& w, const QString& text)
{
    QMenu* extras = extrasMenuOf(w);
    if (!extras)
        return nullptr;
    for (QAction* a : extras->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Closes the next modal box on the next turn of the event loop, keeping its title and text.
void closeNextBox(QStringList& seen)
{
    // Has to be queued before the call that opens the box, and seen must live until the timer has
    // fired. When no message box is up nothing is added, so callers check the size of the list.
    QTimer::singleShot(0, [&seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen << box->windowTitle() + QStringLiteral(": ") + box->text();
            box->accept();
        }
    });
}

} // namespace

TEST(ExtrasMenu, ComesLastWithItsItemsAndReachesTheAboutBox)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    windowtest::settle();
    QMenu* extras = extrasMenuOf(w);
    ASSERT_NE(extras, nullptr);
    EXPECT_EQ(extras->title(), QStringLiteral("&Extras"));
    EXPECT_TRUE(extras->toolTipsVisible());
    // extrasMenuOf() looks at the last menu alone, so a second Extras menu further left is found
    // by counting over the whole bar.
    int extrasMenus = 0;
    for (QAction* a : w.activeMenuBar()->actions())
        extrasMenus += a->menu() && a->menu()->title() == QStringLiteral("&Extras") ? 1 : 0;
    EXPECT_EQ(extrasMenus, 1) << "built once, by the window";
    // Separators are written as "-", so one comparison covers the texts, their order and their
    // grouping. A new item in the menu needs a new entry here.
    QStringList texts;
    for (QAction* a : extras->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"&Reset Machine",
                                  "I/O Monitor...",
                                  "Placement &Panel",
                                  "Ca&binet View",
                                  "Cabine&t",
                                  "Cabinet C&olour...",
                                  "Cabinet Colour as &Photographed",
                                  "Port &Settings...",
                                  "-",
                                  "Set Background &Image...",
                                  "Set Background &Colour...",
                                  "Save Layout as .&dat (transcribe)...",
                                  "Simple &Properties Dialog...",
                                  "-",
                                  "Show Layout &Notes when a game loads",
                                  "&Black around the machine in full screen",
                                  "&Cabinet-look LED and VFD displays",
                                  "-",
                                  "Report a problem...",
                                  "-",
                                  "About VORN Desktop..."}));
    EXPECT_NE(w.findChild<QAction*>(QStringLiteral("PortSettings")), nullptr);

    // The About item opens the box; its report button leads to the report with no game named.
    QStringList titles;
    // Answers two dialogs in turn: the About box, whose report button it clicks, and then the
    // report dialog, which it rejects. It captures itself by reference to queue its own second
    // run, so it must stay in scope until both have run.
    std::function<void()> closeNext = [&titles, &closeNext] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QStringLiteral("vornReportDialog")) {
            titles << modal->windowTitle();
            auto* preview = modal->findChild<QPlainTextEdit*>(QStringLiteral("vornReportPreview"));
            ASSERT_NE(preview, nullptr);
            EXPECT_TRUE(preview->toPlainText().contains(
                QStringLiteral("No game was running or chosen in the library.")))
                << preview->toPlainText().toStdString();
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Nothing is recorded in this case, so the list of titles compared at the end comes out
        // short.
        if (!box)
            return;
        titles << box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Report a problem...")) {
                // The second run is queued before the click, since the click may not return until
                // the report dialog has closed, and by then it would be too late to answer it.
                QTimer::singleShot(0, closeNext);
                b->click();
                return;
            }
        // Reached when the box has no report button. Closing it lets the trigger below return, and
        // the missing second title fails the test.
        box->accept();
    };
    // The timer goes first because the trigger blocks while the box is open. The About item is
    // taken by position, as the last in the menu.
    QTimer::singleShot(0, closeNext);
    extras->actions().back()->trigger();
    EXPECT_EQ(titles, (QStringList{"About VORN Desktop", "Report a problem"}));
}

TEST(ExtrasMenu, StoredTogglesTheCabinetViewSwitchAndTheDisplayLook)
{
    testsupport::ScopedEnv env;
    {
        // The inner scope lets go of this settings object, after a sync, before the window opens
        // the settings itself. The notes key is removed rather than set to false, so its default
        // is tested too.
        auto s = vorn::openSettings();
        s->setValue(QStringLiteral("cabinetView"), true);
        s->setValue(QStringLiteral("fullScreenBlack"), false);
        s->setValue(QStringLiteral("cabinetLook"), false);
        s->remove(QStringLiteral("layoutNotesOnLoad"));
        s->sync();
    }
    // The stored value says true and the variable says 0, so the unchecked item below can only
    // come from the variable.
    env.set("TAMB_CABVIEW", "0");
    windowtest::Boxes boxes;
    WindowNeighbours n = boxes.neighbours();
    std::vector<bool> viewFlags, plainLook;
    // The two callbacks keep each value they receive in order, which shows how often they were
    // called as well as with what.
    n.cabinetExtras.setCabinetView = [&viewFlags](bool on) { viewFlags.push_back(on); };
    n.cabinetExtras.setPlainDisplayLook = [&plainLook](bool on) { plainLook.push_back(on); };
    MainWindow w(nullptr, nullptr, n);
    // The variable is needed while the window is built. It is gone before the items are triggered,
    // so the switching and storing below are judged without it.
    env.unset("TAMB_CABVIEW");
    auto* view = w.findChild<QAction*>(QStringLiteral("CabinetView"));
    auto* black = w.findChild<QAction*>(QStringLiteral("FullScreenBlack"));
    auto* notes = w.findChild<QAction*>(QStringLiteral("LayoutNotesOnLoad"));
    auto* look = w.findChild<QAction*>(QStringLiteral("CabinetLook"));
    ASSERT_TRUE(view && black && notes && look);
    EXPECT_FALSE(view->isChecked()) << "TAMB_CABVIEW=0 wins over the setting";
    EXPECT_FALSE(black->isChecked());
    EXPECT_FALSE(w.mainCabinet->fullScreenBlack);
    EXPECT_FALSE(notes->isChecked());
    EXPECT_FALSE(look->isChecked());
    // Building the window passes each starting value on exactly once. The display look is handed
    // over inverted: a stored cabinetLook of false arrives as plain look true.
    EXPECT_EQ(viewFlags, std::vector<bool>{false});
    EXPECT_EQ(plainLook, std::vector<bool>{true});
    // All four start unchecked, so one trigger each turns them on.
    view->trigger();
    black->trigger();
    notes->trigger();
    look->trigger();
    // Opened anew, so the values read back are the ones the items stored.
    auto s = vorn::openSettings();
    EXPECT_TRUE(s->value(QStringLiteral("cabinetView")).toBool());
    EXPECT_TRUE(s->value(QStringLiteral("fullScreenBlack")).toBool());
    EXPECT_TRUE(s->value(QStringLiteral("layoutNotesOnLoad")).toBool());
    EXPECT_TRUE(s->value(QStringLiteral("cabinetLook")).toBool());
    EXPECT_TRUE(w.mainCabinet->fullScreenBlack);
    EXPECT_EQ(viewFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(plainLook, (std::vector<bool>{true, false}));
}

TEST(ExtrasMenu, ToolsReachTheirSlotsOrSayTheyAreMissing)
{
    struct Case {
        const char* item;
        const char* missing; // status text without the slot; null: the window's Cabinet answers
        // Puts a callback into the item's slot that adds one to the counter, which is how the test
        // knows that the item reached it.
        std::function<void(WindowNeighbours&, int&)> fill;
    };
    const Case cases[] = {
        // Without a slot the window opens its own monitor (IoMonitorOfTheWindow below).
        {"I/O Monitor...", nullptr,
         [](WindowNeighbours& n, int& calls) { n.openIoMonitor = [&calls](MainWindow&) { ++calls; }; }},
        // Without a slot the window docks its own designer panel (placementeditor_test.cpp).
        {"Placement &Panel", nullptr,
         [](WindowNeighbours& n, int& calls) { n.openPlacement = [&calls](MainWindow&) { ++calls; }; }},
        // Without a slot the window writes the .dat itself (layoutsave_test.cpp).
        {"Save Layout as .&dat (transcribe)...", nullptr,
         [](WindowNeighbours& n, int& calls) { n.saveLayoutAsDat = [&calls](MainWindow&) { ++calls; }; }},
        // Without a slot the window runs its own dialog (portsettings_test.cpp).
        {"Port &Settings...", nullptr,
         [](WindowNeighbours& n, int& calls) {
             // This slot returns a result, so its callback needs a return value as well; the test
             // looks only at the count.
             n.portSettings = [&calls](MainWindow&) {
                 ++calls;
                 return false;
             };
         }},
        // Without a slot the window's own Cabinet opens its dialog (extrascabinet_test.cpp).
        {"Simple &Properties Dialog...", nullptr,
         [](WindowNeighbours& n, int& calls) { n.cabinetExtras.editProperties = [&calls] { ++calls; }; }},
        // The background commands act on the window's own Cabinet (background_test.cpp).
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        for (const bool withSlot : {false, true}) {
            // A null status text skips the round without a slot: the item would then open the
            // window's own tool, which other tests cover and nobody here would answer.
            if ((withSlot && !c.fill) || (!withSlot && !c.missing))
                continue;
            windowtest::Boxes boxes;
            WindowNeighbours n = boxes.neighbours();
            int calls = 0;
            if (withSlot)
                c.fill(n, calls);
            // A new window for each round, because the slots are handed over in the constructor.
            MainWindow w(nullptr, nullptr, n);
            QAction* item = extrasItem(w, QString::fromLatin1(c.item));
            ASSERT_NE(item, nullptr);
            item->trigger();
            EXPECT_EQ(calls, withSlot ? 1 : 0);
            // With the slot filled the status bar must stay empty, so an item that called its slot
            // and also reported it as missing would fail.
            EXPECT_EQ(w.statusBar()->currentMessage(), withSlot ? QString() : QString::fromLatin1(c.missing));
        }
    }
}

TEST(ExtrasMenu, CabinetSubMenuListsTheProfiles)
{
    struct Case {
        const char* name;
        bool available;
        // One value per profile, in the order in which the callback lists them: a, b, c.
        std::vector<bool> enabled, checked;
    };
    // The callback names "b" as the current profile in both cases. In the first it must still be
    // unmarked, because a layout that cannot show a cabinet has no profile in use.
    const Case cases[] = {
        {"a TAMB layout: every profile disabled", false, {false, false, false}, {false, false, false}},
        {"an own layout fitted in profile b", true, {true, true, true}, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::Boxes boxes;
        WindowNeighbours n = boxes.neighbours();
        QStringList asked;
        n.cabinetExtras.profiles = [] {
            return std::vector<CabinetExtras::Profile>{{"a", "Arcade"}, {"b", "Bar top"}, {"c", "Club"}};
        };
        n.cabinetExtras.viewAvailable = [&c] { return c.available; };
        n.cabinetExtras.currentProfile = [] { return QStringLiteral("b"); };
        // Refuses each choice with a text of its own, so the test can follow that text from the
        // callback to the box.
        n.cabinetExtras.setProfile = [&asked](const QString& id, QString& error) {
            asked << id;
            error = QStringLiteral("the manifest is read-only");
            return false;
        };
        MainWindow w(nullptr, nullptr, n);
        auto* menu = w.findChild<QMenu*>(QStringLiteral("CabinetMenu"));
        ASSERT_NE(menu, nullptr);
        // Filled twice on purpose. If the second call added to the first, there would be six
        // profile entries instead of three.
        w.fillCabinetMenu(menu);
        w.fillCabinetMenu(menu); // rebuilt, not added to
        std::vector<bool> enabled, checked;
        QStringList rest;
        for (QAction* a : menu->actions()) {
            // Being checkable is what tells a profile from the commands below it, since both are
            // plain actions in one menu.
            if (a->isCheckable()) {
                enabled.push_back(a->isEnabled());
                checked.push_back(a->isChecked());
            } else if (!a->isSeparator()) {
                rest << a->text();
            }
        }
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(rest, (QStringList{"Make a Cabinet from a Photo...", "Open the Cabinets Folder..."}));
        if (c.available) {
            // Done only where the profiles are enabled, as triggering a disabled action has no
            // effect. The first entry is labelled "Arcade", but the callback must receive its id,
            // "a".
            menu->actions().front()->trigger();
            EXPECT_EQ(asked, QStringList{"a"});
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].first, QStringLiteral("Cabinet"));
            EXPECT_EQ(boxes.shown[0].second, QStringLiteral("the manifest is read-only"));
        }
    }
}

TEST(ExtrasMenu, CabinetColourPreviewsAndACancelRestoresTheColour)
{
    windowtest::Boxes boxes;
    WindowNeighbours n = boxes.neighbours();
    // The callbacks read these locals by reference, so the test can change the cabinet's state
    // later without building another window.
    bool fitted = false;
    QColor paint(10, 20, 30);
    std::vector<QColor> stored;
    n.cabinetExtras.hasFittedCabinet = [&fitted] { return fitted; };
    n.cabinetExtras.paint = [&paint] { return paint; };
    // Drawing a colour and storing it are separate callbacks with separate records, which lets the
    // test show that a preview draws but does not store.
    n.cabinetExtras.setPaint = [&paint](const QColor& c) { paint = c; };
    n.cabinetExtras.setColour = [&stored](const QColor& c, QString*) {
        stored.push_back(c);
        return true;
    };
    MainWindow w(nullptr, nullptr, n);

    // Without a cabinet: the box says so; "as photographed" says nothing.
    QStringList seen;
    // Queued first, because chooseCabinetColour() does not return while its box is open.
    closeNextBox(seen);
    w.chooseCabinetColour();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("Cabinet colour: This layout has no cabinet.")))
        << seen[0].toStdString();
    // No box closer is queued for this call, so it has to return without opening one.
    w.cabinetColourAsPhotographed();
    EXPECT_TRUE(stored.empty());

    fitted = true;
    struct Case {
        const char* name;
        bool accept;
        // The paint colour left once the dialog has closed, followed by the colours that were
        // handed over for storing.
        QColor drawn;
        std::vector<QColor> stored;
    };
    // On cancel the paint goes from 10, 20, 30 to red, to blue and back to 10, 20, 30 with nothing
    // stored. On accept it ends at blue, which is stored once, while the red in between is not.
    const Case cases[] = {
        {"cancelled after two colours", false, QColor(10, 20, 30), {}},
        {"accepted", true, QColor(0, 0, 255), {QColor(0, 0, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are reset for each case, so a colour left by one cannot pass for the result
        // of the next.
        paint = QColor(10, 20, 30);
        stored.clear();
        std::vector<QColor> previews;
        QTimer::singleShot(0, [&c, &paint, &previews] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Cabinet colour"));
            dialog->setCurrentColor(QColor(255, 0, 0));
            // The paint is read directly after each change, so a preview that waited for a later
            // turn of the event loop would record the old colour.
            previews.push_back(paint);
            dialog->setCurrentColor(QColor(0, 0, 255));
            previews.push_back(paint);
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        w.chooseCabinetColour();
        EXPECT_EQ(previews, (std::vector<QColor>{QColor(255, 0, 0), QColor(0, 0, 255)})) << "a live preview";
        EXPECT_EQ(paint, c.drawn);
        EXPECT_EQ(stored, c.stored);
    }
    // The accepted case left blue in the list; it is emptied so that the one entry below belongs
    // to this call.
    stored.clear();
    w.cabinetColourAsPhotographed();
    ASSERT_EQ(stored.size(), 1u);
    // An invalid QColor is how "no colour of its own" is passed to setColour, so no real colour
    // can be mistaken for it.
    EXPECT_FALSE(stored[0].isValid()) << "the profile's own colour";
}

TEST(ExtrasMenu, TheMakersSaveOffersToShowTheGameInTheNewCabinet)
{
    testsupport::TempDir dir;
    QImage photo(200, 300, QImage::Format_RGB32);
    photo.fill(QColor(40, 80, 120));
    // The file name gives the new cabinet its id: "Corner Bar.png" becomes "corner_bar", in lower
    // case with the space replaced, as the Yes case expects.
    const QString photoPath = QString::fromStdString(dir.file("Corner Bar.png"));
    ASSERT_TRUE(photo.save(photoPath));
    struct Case {
        const char* name;
        int answer;
        // The ids that setProfile must have received: the new cabinet's after Yes, none after No.
        QStringList set;
    };
    const Case cases[] = {
        {"Yes shows it", QMessageBox::Yes, {"corner_bar"}},
        {"No keeps the cabinet", QMessageBox::No, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A cabinets folder of each case's own: no replace question.
        const testsupport::ScopedEnv data("VORN_USER_DATA_DIR", dir.file(std::string("userdata ") + c.name));
        windowtest::Boxes boxes;
        WindowNeighbours n = boxes.neighbours();
        QStringList set;
        int resets = 0;
        // The game can be shown in a cabinet and currently uses "genesis", so receiving
        // "corner_bar" is a real change of profile.
        n.cabinetExtras.viewAvailable = [] { return true; };
        n.cabinetExtras.currentProfile = [] { return QStringLiteral("genesis"); };
        n.cabinetExtras.setProfile = [&set](const QString& id, QString&) {
            set << id;
            return true;
        };
        n.cabinetExtras.resetLook = [&resets] { ++resets; };
        std::vector<QString> asked;
        // Answers the maker's question at once and keeps its wording. The hook is shared and
        // refers to locals of this turn, so it is cleared at the end of the turn.
        tooldialogs::dialogs().message = [&](QWidget*, int, const QString& title, const QString& text, int,
                                             int) {
            asked.push_back(title + QLatin1Char('|') + text);
            return c.answer;
        };
        MainWindow w(nullptr, nullptr, n);
        auto* menu = w.findChild<QMenu*>(QStringLiteral("CabinetMenu"));
        ASSERT_NE(menu, nullptr);
        w.fillCabinetMenu(menu);
        QAction* make = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Make a Cabinet from a Photo..."))
                make = a;
        ASSERT_NE(make, nullptr);
        make->trigger();
        cabmaker::Maker* maker = nullptr;
        // The maker is a window of its own, so it is looked for among the top-level widgets. The
        // visibility check passes over one that has been closed but not yet deleted.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = dynamic_cast<cabmaker::Maker*>(top); m && m->isVisible())
                maker = m;
        ASSERT_NE(maker, nullptr);
        EXPECT_TRUE(maker->canvas->photo.isNull()) << "opened from the menu without a photo";
        // A guarded pointer, which turns null when the maker is deleted; the plain pointer would
        // show nothing.
        QPointer<cabmaker::Maker> alive(maker);
        maker->loadPhoto(photoPath);
        // The question is asked and answered within this call, so the results can be checked
        // straight afterwards.
        maker->save();
        EXPECT_EQ(asked,
                  (std::vector<QString>{QStringLiteral("Cabinet Maker|Saved. Show this game in it now?")}));
        // The look is reset once for either answer, because the save itself calls for it; the
        // answer decides only whether setProfile is called.
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(set, c.set);
        maker->close();
        // A deferred delete normally waits for control to return to an event loop, which does not
        // happen inside this test, so it is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "the maker deletes itself when closed";
        tooldialogs::dialogs() = {};
    }
}

TEST(ExtrasMenu, IoMonitorOfTheWindow)
{
    // The monitor's slot is not filled here, so the item falls to the window's own dialog.
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    QAction* item = extrasItem(w, QStringLiteral("I/O Monitor..."));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(w.ioMonitor);
    QDialog* first = w.ioMonitor.data();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("I/O Monitor"));
    EXPECT_EQ(first->size(), QSize(470, 760));
    EXPECT_EQ(first->parentWidget(), &w);
    EXPECT_EQ(w.statusBar()->currentMessage(), QString());
    // Closing must only hide the dialog. The window keeps the object, so first stays valid and
    // opening the monitor again shows the same one.
    first->close();
    w.openIoMonitor();
    EXPECT_EQ(w.ioMonitor.data(), first) << "made once, shown again";
    EXPECT_TRUE(first->isVisible());
}
