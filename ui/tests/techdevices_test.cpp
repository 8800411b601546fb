// The technician device dialog, driven offscreen by its object names, and the ticket picture put
// beside a system layout.
#include "ui/cabinet/cabinet.h"
#include "ui/techdevices.h"
#include "ui/tests/windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Runs fill on the dialog once it is shown, then clicks its OK button (or cancels).
void answerTechDialog(const std::function<void(QWidget&)>& fill, bool accept = true)
{
    // A zero timer runs only when an event loop turns, so this must be called before the code that
    // opens the dialog. The modal dialog's own loop then runs the lambda while editTechDevice is
    // still waiting. fill and accept are captured by copy because answerTechDialog has long
    // returned by then.
    QTimer::singleShot(0, [fill, accept] {
        QWidget* dialog = QApplication::activeModalWidget();
        // ASSERT inside the lambda leaves the lambda only: the failure is recorded and the test
        // body carries on.
        ASSERT_NE(dialog, nullptr);
        fill(*dialog);
        // The fields are filled in even when cancelling, so a test can show that typed values are
        // thrown away. The slot is invoked by name because the dialog is known here only as a
        // QWidget.
        if (!accept) {
            QMetaObject::invokeMethod(dialog, "reject");
            return;
        }
        // OK is found by object name or by its caption without the mnemonic mark, so "&OK" matches
        // too. text() returns a copy, so remove() does not touch the button itself.
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String("vornTicketOk") ||
                b->text().remove(QLatin1Char('&')) == "OK") {
                // The search ends at the first match, since the click can close the dialog whose
                // buttons are being walked.
                b->click();
                return;
            }
    });
}

// Finds a child at any depth. Both the type and the object name must match, so a renamed field and
// one that changed its widget class fail alike, with the name printed.
template <typename T> T* techField(QWidget& dialog, const char* name)
{
    T* w = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

// The calls build on each other in one folder: every expected name depends on the files the
// earlier calls left there, so the steps cannot be reordered.
TEST(TicketPicture, PlacedUnderFreeNames)
{
    // The source picture lies outside the layout's folder, which is what makes a copy necessary.
    testsupport::TempDir layoutDir, elsewhere;
    const QString folder = QString::fromStdString(layoutDir.path());
    QImage a(20, 10, QImage::Format_RGB32);
    a.fill(Qt::white);
    ASSERT_TRUE(a.save(QString::fromStdString(elsewhere.file("a.png"))));
    QString name, error;
    bool copied = false;
    // The same source is placed twice. The first pass takes a.png, so the second finds that name
    // in use and gets a_2.png.
    for (const char* expected : {"a.png", "a_2.png"}) {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(placeTicketPictureIn(folder, QString::fromStdString(elsewhere.file("a.png")), &name,
                                         &error, &copied));
        EXPECT_EQ(name, QLatin1String(expected));
        EXPECT_TRUE(copied);
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(name)));
    }
    // A file already beside the layout is named, not copied.
    ASSERT_TRUE(placeTicketPictureIn(folder, QDir(folder).filePath("a_2.png"), &name, &error, &copied));
    EXPECT_EQ(name, QStringLiteral("a_2.png"));
    // copied was left true by the loop, so false here shows that the call sets it on this path as
    // well.
    EXPECT_FALSE(copied);
    // One more copy of the picture would have landed on a_3.png, the next free name.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("a_3.png")));

    // Without a stock ticket in this build one is drawn.
    ASSERT_TRUE(placeTicketPictureIn(folder, QString(), &name, &error, &copied));
    EXPECT_EQ(name, QStringLiteral("ticket.png"));
    const QImage drawn(QDir(folder).filePath(name));
    EXPECT_EQ(drawn.size(), QSize(400, 200));
    // A single pixel at the middle near the lower edge stands for the drawing: x 200 of 400, y 180
    // of 200.
    EXPECT_EQ(QColor(drawn.pixel(200, 180)), QColor(243, 231, 196));
    // Asking for the stock ticket by its constant follows the same free-name rule: ticket.png
    // exists from the step before, so the suffix _2 is added.
    ASSERT_TRUE(placeTicketPictureIn(folder, kStockTicket, &name, &error, &copied));
    EXPECT_EQ(name, QStringLiteral("ticket_2.png"));

    // Copies and writes that fail say so and leave nothing.
    const QString missing = QDir(folder).filePath("no/such/folder");
    // The target folder does not exist, so the copy cannot succeed. The last argument is left out
    // here, as callers may do when they need not know whether a copy was made.
    EXPECT_FALSE(
        placeTicketPictureIn(missing, QString::fromStdString(elsewhere.file("a.png")), &name, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot copy %1 into %2")
                         .arg(QString::fromStdString(elsewhere.file("a.png")), missing));
    EXPECT_FALSE(placeTicketPictureIn(missing, QString(), &name, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write ")));
}

// Three dialog runs act on one window in turn: a cancelled one, an accepted one that sets the
// dispenser up, and one that breaks its picture. The last relies on the picture loaded by the
// second.
TEST(TechDeviceDialog, TicketDispenserFromTheStockTicket)
{
    windowtest::RigWindow w;
    Cabinet& cab = *w.window->cabinet;
    const std::string manifest = w.game.dir.file("dev.tzk");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before loadLayoutFile reads it.
    std::ofstream(manifest) << R"({"format":"tamb-zendry-layout","version":1,"size":[300,200]})";
    ASSERT_TRUE(cab.loadLayoutFile(manifest));
    int edits = 0;
    // Hooked up after the load, so the count covers only what the dialogs do.
    cab.layoutEditedHook = [&] { ++edits; };

    // Cancel changes nothing.
    answerTechDialog([](QWidget& d) { techField<QDoubleSpinBox>(d, "vornTicketWidth")->setValue(40); },
                     false);
    // Device 2 is the ticket dispenser, as the title checked below confirms. The call returns once
    // the dialog is closed, so results can be read straight after it.
    w.window->editTechDevice(2);
    EXPECT_EQ(cab.nativeLayout.ticketDispenser.width, 0.0);
    EXPECT_EQ(edits, 0);

    answerTechDialog([](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Ticket dispenser"));
        // The click brings the number settings along with the picture: baseline 95 and pitch 27.5
        // below are typed in by no line here.
        techField<QAbstractButton>(d, "vornTicketStock")->click();
        techField<QDoubleSpinBox>(d, "vornTicketWidth")->setValue(40);
        techField<QDoubleSpinBox>(d, "vornTicketSlotX")->setValue(150);
        techField<QDoubleSpinBox>(d, "vornTicketSlotY")->setValue(30);
    });
    w.window->editTechDevice(2);
    // A reference to the live settings, so the checks after the third dialog see its changes
    // through the same name.
    const TicketNumberStyle& s = cab.nativeLayout.ticketDispenser;
    EXPECT_EQ(s.ticket, QStringLiteral("ticket.png"));
    EXPECT_EQ(s.width, 40.0);
    EXPECT_EQ(s.slotX, 150.0);
    EXPECT_EQ(s.baseline, 95.0) << "the stock ticket's number settings";
    EXPECT_EQ(s.pitch, 27.5);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(w.game.dir.file("ticket.png"))));
    EXPECT_FALSE(cab.ticketDispenser.picture.isNull()) << "the dispenser is set up again";
    // The layout width of 40 comes out as 80 pixels, a factor of two in this setup.
    EXPECT_EQ(cab.ticketDispenser.ticketWidthPx, 80);
    // One accepted dialog counts as one edit, however many fields it changed.
    EXPECT_EQ(edits, 1);

    // A picture name that does not load is kept and reported.
    answerTechDialog([](QWidget& d) { techField<QLineEdit>(d, "vornTicketPicture")->setText(" gone.png "); });
    w.window->editTechDevice(2);
    // The blanks around the typed name are trimmed before it is stored.
    EXPECT_EQ(s.ticket, QStringLiteral("gone.png"));
    // The stock picture loaded by the previous run must not linger once the name points elsewhere.
    EXPECT_TRUE(cab.ticketDispenser.picture.isNull());
}

TEST(TechDeviceDialog, GraphicLcdRectangleAndColours)
{
    windowtest::RigWindow w;
    Cabinet& cab = *w.window->cabinet;
    const std::string manifest = w.game.dir.file("lcd.tzk");
    std::ofstream(manifest) << R"({"format":"tamb-zendry-layout","version":1,"size":[300,200],)"
                            << R"("graphicLcd":{"rect":[10,20,100,50],"driven":"#102030"}})";
    ASSERT_TRUE(cab.loadLayoutFile(manifest));
    // Pins the starting rectangle, so that the difference found later is the dialog's doing.
    ASSERT_EQ(cab.nativeLayout.graphicLcdRect, QRect(10, 20, 100, 50));
    answerTechDialog([](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Graphic LCD panel"));
        EXPECT_EQ(techField<QLineEdit>(d, "vornLcdDriven")->text(), QStringLiteral("#102030"));
        // The field rounds to whole numbers, so 12.7 becomes 13. Top and height are not touched
        // and must come back as 20 and 50.
        techField<QDoubleSpinBox>(d, "vornDeviceLeft")->setValue(12.7);
        techField<QDoubleSpinBox>(d, "vornDeviceWidth")->setValue(80);
        // Text of blanks only counts as empty and clears the colour that the manifest had set.
        techField<QLineEdit>(d, "vornLcdDriven")->setText(QStringLiteral("  "));
        techField<QLineEdit>(d, "vornLcdClear")->setText(QStringLiteral("#a0b0c0"));
    });
    w.window->editTechDevice(3);
    EXPECT_EQ(cab.nativeLayout.graphicLcdRect, QRect(13, 20, 80, 50)) << "shown without decimals";
    EXPECT_FALSE(cab.nativeLayout.graphicLcdDriven.has_value()) << "empty: the module's own";
    ASSERT_TRUE(cab.nativeLayout.graphicLcdClear.has_value());
    // The six hex digits become the low 24 bits and the alpha byte is filled with FF, making the
    // colour opaque.
    EXPECT_EQ(*cab.nativeLayout.graphicLcdClear, 0xFFA0B0C0u);
}

TEST(TechDeviceDialog, MenuOpensThePropertiesOrDeletes)
{
    windowtest::RigWindow w;
    Cabinet& cab = *w.window->cabinet;
    const std::string manifest = w.game.dir.file("menu.tzk");
    std::ofstream(manifest) << R"({"format":"tamb-zendry-layout","version":1,"size":[300,200],)"
                            << R"("graphicLcd":{"rect":[10,20,100,50]},"ballUnit":{"rect":[5,5,80,60]}})";
    ASSERT_TRUE(cab.loadLayoutFile(manifest));
    ASSERT_TRUE(cab.deviceMenuHook);
    // The unit must be on at the start, or the last check of this test would prove nothing.
    ASSERT_TRUE(cab.ballUnit.on);
    int edits = 0;
    cab.layoutEditedHook = [&] { ++edits; };
    // Queues the choice of a menu item by object name. It has to be called before deviceMenuHook,
    // which does not return until the menu has closed.
    const auto pick = [](const char* action) {
        QTimer::singleShot(0, [action] {
            // An open menu is a popup and not a modal widget, so it is looked up differently from
            // the dialogs.
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr);
            for (QAction* a : popup->actions())
                if (a->objectName() == QLatin1String(action))
                    popup->setActiveAction(a);
            // Return picks the active item through the menu's own key handling, which also closes
            // the menu.
            QTest::keyClick(popup, Qt::Key_Return);
        });
    };
    bool dialogSeen = false;
    pick("VornExtraPropertiesClick");
    cab.deviceMenuHook(QPoint(10, 10), 3);
    // Queued only after the hook has returned. Any earlier, the timer would fire inside the menu's
    // loop, before there is a dialog to answer.
    answerTechDialog([&](QWidget& d) { dialogSeen = d.windowTitle() == QStringLiteral("Graphic LCD panel"); },
                     false);
    windowtest::settle(50);
    EXPECT_TRUE(dialogSeen) << "the dialog opens on the next turn of the event loop";

    // The device about to be deleted is also made the selected one, so the reset to 0 below can be
    // seen.
    cab.selectedTechDevice = 3;
    pick("VornExtraDeleteClick");
    cab.deviceMenuHook(QPoint(10, 10), 3);
    EXPECT_TRUE(cab.nativeLayout.graphicLcdRect.isEmpty());
    EXPECT_FALSE(cab.layout.graphicLcd.present);
    EXPECT_EQ(cab.selectedTechDevice, 0);
    // Only the deletion counts: the properties dialog before it was cancelled.
    EXPECT_EQ(edits, 1);
    pick("VornExtraDeleteClick");
    cab.deviceMenuHook(QPoint(10, 10), 1);
    EXPECT_FALSE(cab.ballUnit.on) << "the ball unit is set up again without its rectangle";
}

TEST(TechDeviceDialog, ChosenPictureIsCopiedBesideTheLayout)
{
    windowtest::RigWindow w;
    Cabinet& cab = *w.window->cabinet;
    const std::string manifest = w.game.dir.file("choose.tzk");
    std::ofstream(manifest) << R"({"format":"tamb-zendry-layout","version":1,"size":[300,200],)"
                            << R"("ticketDispenser":{"slot":[100,20],"width":30,"ticket":"old.png",)"
                            << R"("number":{"height":34}}})";
    ASSERT_TRUE(cab.loadLayoutFile(manifest));
    testsupport::TempDir elsewhere;
    const QString source = QString::fromStdString(elsewhere.file("a.png"));
    QImage a(60, 30, QImage::Format_RGB32);
    a.fill(Qt::white);
    ASSERT_TRUE(a.save(source));
    // Both passes choose the same source, and the field shows a.png each time. The free name is
    // settled only on OK, which is why the second pass stores a_2.png.
    for (const char* expected : {"a.png", "a_2.png"}) {
        SCOPED_TRACE(expected);
        answerTechDialog([&](QWidget& d) {
            // The file dialog is Qt's own: it is answered once it is shown.
            QTimer::singleShot(0, [&] {
                // The file dialog opens on top of the device dialog, so it is now the active modal
                // widget.
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(files, nullptr);
                EXPECT_EQ(files->objectName(), QStringLiteral("vornTicketFiles"));
                EXPECT_EQ(files->windowTitle(), QStringLiteral("The ticket's picture"));
                files->selectFile(source);
                // accept() is protected in QFileDialog, so it is reached by name through the
                // meta-object.
                QMetaObject::invokeMethod(files, "accept");
            });
            // The click blocks until the file dialog closes, so the timer that answers it has to
            // be set beforehand.
            techField<QAbstractButton>(d, "vornTicketChoose")->click();
            EXPECT_EQ(techField<QLineEdit>(d, "vornTicketPicture")->text(), QStringLiteral("a.png"));
            // The manifest gives a number height of 34, yet after a new picture is chosen this
            // field reads 0.
            EXPECT_EQ(techField<QDoubleSpinBox>(d, "vornTicketZeroHeight")->value(), 0.0);
        });
        w.window->editTechDevice(2);
        EXPECT_EQ(cab.nativeLayout.ticketDispenser.ticket, QLatin1String(expected));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(w.game.dir.file(expected))));
        EXPECT_FALSE(cab.ticketDispenser.picture.isNull());
    }

    // A copy that fails shows a critical box and changes nothing.
    QString boxTitle;
    // Takes the place of the message box, which would otherwise wait for a click, and keeps its
    // title for the check below.
    w.window->neighbours.criticalBox = [&](QWidget*, const QString& title, const QString&) {
        boxTitle = title;
    };
    QFile::remove(source);
    answerTechDialog([&](QWidget& d) {
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            // The file goes between the choice and OK.
            a.save(source);
            files->selectFile(source);
            QMetaObject::invokeMethod(files, "accept");
            // The invoked accept has run by now, so the choice stands, but the source is gone when
            // OK tries to copy it.
            QFile::remove(source);
        });
        techField<QAbstractButton>(d, "vornTicketChoose")->click();
        // A second change in the same dialog: width staying at 30 below shows that a failed copy
        // discards the whole edit, not just the picture.
        techField<QDoubleSpinBox>(d, "vornTicketWidth")->setValue(55);
    });
    w.window->editTechDevice(2);
    EXPECT_EQ(boxTitle, QStringLiteral("Ticket dispenser"));
    EXPECT_EQ(cab.nativeLayout.ticketDispenser.ticket, QStringLiteral("a_2.png"));
    EXPECT_EQ(cab.nativeLayout.ticketDispenser.width, 30.0);
}
