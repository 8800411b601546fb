// Own layout packages written by the window: the package on show saved with its backups, new
// packages beside the game (folder names, the names file), the designer package's manifest, and
// the offer to make the package the game's layout.
#include "ui/tests/layoutfixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <fstream>
#include <functional>
#include <memory>

using layouttest::LayoutWindow;

namespace {

// A package folder with a manifest of l's size and its components.
QString writeOwnPackage(const std::string& folder, const tamb::Layout& l)
{
    // The folder has to exist before the write below, because std::ofstream creates the file but
    // not the directories above it.
    QDir().mkpath(QString::fromStdString(folder));
    const tamb::Bytes stream = l.encode();
    // Binary mode keeps the encoded bytes as they are on platforms that translate line ends. The
    // unnamed stream closes at the end of this statement, so the components are complete on disk
    // before the manifest that names them is saved.
    std::ofstream(folder + "/components.z20", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    // The manifest gives the glass the whole layout, from 0,0 to the full width and height, and
    // names the components file relative to its own folder.
    NativeLayout n;
    n.path = QString::fromStdString(folder + "/own.tzk");
    n.size = QSize(l.width, l.height);
    n.glassRect = QRect(0, 0, l.width, l.height);
    n.components = QStringLiteral("components.z20");
    QString error;
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning QString cannot do. A failed save therefore marks the test as failed but still
    // hands back the path.
    EXPECT_TRUE(n.save(error)) << error.toStdString();
    return n.path;
}

// Reads a manifest back from disk, so that the tests check what was written and not the window's
// copy in memory. If the read fails, the failure is recorded and the caller goes on with whatever
// n holds.
NativeLayout manifestAt(const QString& path)
{
    NativeLayout n;
    QString error;
    EXPECT_TRUE(readZendryLayout(path, n, error)) << error.toStdString();
    return n;
}

} // namespace

// Saves twice with a different edit each time. The bytes on disk after the first save must be
// found in the .bak files after the second.
TEST(OwnLayoutWriting, TwoSavesLeaveBackupsOfTheFirst)
{
    testsupport::TempDir dir;
    const QString manifest = writeOwnPackage(dir.file("pkg"), rigtest::standardLayout());
    LayoutWindow lw(manifest.toStdString());
    ASSERT_TRUE(lw.cab().nativeLayoutActive);
    const std::string components = dir.file("pkg/components.z20");
    // The record goes straight into the layout, past the window's own edit commands, so
    // layoutEdited is set by hand on the next line. The added lamp also makes the components
    // differ from one save to the next.
    lw.cab().layout.records.push_back(rigtest::lampRecord(7, 100, 100, 10, 10));
    lw.w().layoutEdited = true;
    ASSERT_TRUE(lw.w().saveEditedLayout());
    EXPECT_FALSE(lw.w().layoutEdited);
    // Taken between the two saves, as the second one replaces both files and leaves these bytes
    // only in the backups.
    const QByteArray firstComponents = layouttest::fileBytes(components);
    const QByteArray firstManifest = layouttest::fileBytes(manifest.toStdString());
    lw.cab().layout.records.push_back(rigtest::lampRecord(8, 120, 100, 10, 10));
    lw.w().layoutEdited = true;
    ASSERT_TRUE(lw.w().saveEditedLayout());
    EXPECT_EQ(layouttest::fileBytes(components + ".bak"), firstComponents);
    EXPECT_EQ(layouttest::fileBytes(manifest.toStdString() + ".bak"), firstManifest);
    // The current file must parse and hold as many records as the layout in memory, which by now
    // has both added lamps.
    tamb::Layout back;
    const QByteArray now = layouttest::fileBytes(components);
    ASSERT_TRUE(tamb::parseZ20(tamb::Bytes(now.begin(), now.end()), back));
    EXPECT_EQ(back.records.size(), lw.cab().layout.records.size());
    EXPECT_TRUE(lw.asked.boxes.empty());
}

// A failed save must lose nothing: the call reports false, shows one message, leaves layoutEdited
// set so that the edit still counts as unsaved, and does not touch the manifest on disk.
TEST(OwnLayoutWriting, FailedComponentsWriteKeepsTheEdit)
{
    testsupport::TempDir dir;
    const QString manifest = writeOwnPackage(dir.file("pkg"), rigtest::standardLayout());
    LayoutWindow lw(manifest.toStdString());
    // The bytes are read before the components name is changed below. That change is made in
    // memory only, so a manifest written in spite of the failure would differ from these bytes.
    const QByteArray before = layouttest::fileBytes(manifest.toStdString());
    // A components name that leaves the folder has no file to write.
    lw.cab().nativeLayout.components = QStringLiteral("../outside.z20");
    lw.w().layoutEdited = true;
    EXPECT_FALSE(lw.w().saveOwnLayout());
    // ASSERT ends the test here when the count is wrong, so that boxes[0] below is not read from
    // an empty list.
    ASSERT_EQ(lw.asked.boxes.size(), 1u);
    EXPECT_EQ(lw.asked.boxes[0].title, QStringLiteral("Save layout"));
    EXPECT_TRUE(lw.asked.boxes[0].text.startsWith(QStringLiteral("Cannot write ")));
    EXPECT_TRUE(lw.w().layoutEdited);
    EXPECT_EQ(layouttest::fileBytes(manifest.toStdString()), before) << "manifest untouched";
}

// The folder is the game's base name with "_zendry", and a taken name moves on to the next number,
// starting at 2. With Game_zendry and Game_zendry_2 present, the answer is Game_zendry_3.
TEST(OwnLayoutWriting, NewPackageFolderNames)
{
    struct Case {
        const char* name;
        std::vector<const char*> present;
        const char* expected;
    };
    const Case cases[] = {
        {"none yet", {}, "Game_zendry"},
        {"one taken", {"Game_zendry"}, "Game_zendry_2"},
        {"two taken", {"Game_zendry", "Game_zendry_2"}, "Game_zendry_3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a directory of its own, since a folder left from the case before would
        // shift the expected number.
        testsupport::TempDir dir;
        for (const char* p : c.present)
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file(p))));
        // Game.gam is never created here: the name is worked out from its path and from the
        // folders beside it. Those folders are empty, so it is enough that they exist.
        EXPECT_EQ(ownLayoutFolderFor(QString::fromStdString(dir.file("Game.gam"))),
                  QString::fromStdString(dir.file(c.expected)));
    }
}

TEST(OwnLayoutWriting, NativeCopyBesideTheGame)
{
    // Each pass builds a new window. The expected path has no number, so it depends on no
    // rig_zendry folder being there from an earlier pass.
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "with a names file" : "without a names file");
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        const QFileInfo game(QString::fromLocal8Bit(w.gameFilePath().c_str()));
        // The names file lies beside the game, called after its base name, and must be there
        // before the copy is made. The package then holds it as names.tsv and the manifest refers
        // to it. Without it, the manifest's entry stays empty and no file is written.
        if (names)
            std::ofstream((game.absolutePath() + QStringLiteral("/rig.placement.tsv")).toStdString())
                << "5\tWin\n";
        QString error;
        const QString path = w.writeNativeLayoutCopy(error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        EXPECT_EQ(path, game.absolutePath() + QStringLiteral("/rig_zendry/rig.tzk"));
        const NativeLayout n = manifestAt(path);
        EXPECT_EQ(n.size, QSize(200, 150));
        EXPECT_EQ(n.glassRect, QRect(0, 0, 200, 150));
        EXPECT_EQ(n.components, QStringLiteral("components.z20"));
        EXPECT_EQ(n.names, names ? QStringLiteral("names.tsv") : QString());
        EXPECT_EQ(QFileInfo::exists(game.absolutePath() + QStringLiteral("/rig_zendry/names.tsv")), names);
    }
}

// The artwork is set on the window by hand and written out as a package; the manifest read back
// must have the artwork's rectangles scaled to layout units, and the deck and strip worked out
// from the buttons.
TEST(OwnLayoutWriting, DesignerPackageCabinetSection)
{
    struct Button {
        int y, height, lamp;
    };
    // Glass 200 wide and 100 high (artwork 400 x 200 at scale 0.5): its bottom edge is row 99.
    const Button buttons[] = {
        {90, 18, 3},   // centre 99: on the edge, deck
        {85, 20, 4},   // straddles the edge, centre 95: above, not counted
        {120, 10, -1}, // below the glass without a lamp: strip
        {10, 10, 5},   // on the glass: never counted
    };
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top ? "artwork with a top rectangle" : "artwork without a top rectangle");
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        testsupport::TempDir out;
        GlassArtwork art;
        art.ok = true;
        art.width = 400;
        art.height = 200;
        art.derived = true;
        // The picture is 40 x 20 while the artwork says 400 x 200. The glass rectangle expected
        // below, 200 x 100, therefore comes from the stated size times the scale, and the saved
        // picture keeps its own 40 x 20.
        art.workGlass = QImage(40, 20, QImage::Format_RGB32);
        art.workGlass.fill(Qt::blue);
        art.workLastBlack = art.workGlass;
        if (top)
            art.topCrop = QRect(0, 0, 400, 60);
        art.coinCutout = QRect(10, 10, 20, 20);
        w.glassArtwork = art;
        w.artworkScale = 0.5;
        // The rig's own buttons would be counted into the deck and strip, so just the four from
        // the table are left.
        w.mainCabinet->layout.buttons.clear();
        for (const Button& b : buttons) {
            tamb::LayoutButton lb;
            lb.x = 10;
            lb.y = b.y;
            lb.width = 20;
            lb.height = b.height;
            lb.lamp = b.lamp;
            w.mainCabinet->layout.buttons.push_back(lb);
        }
        QString error;
        const QString path = w.writeDesignerLayoutPackage(QString::fromStdString(out.file("pkg")),
                                                          QStringLiteral("rig"), {}, error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        // PNG is lossless, so one pixel can be compared exactly with the fill colour.
        EXPECT_EQ(QImage(QString::fromStdString(out.file("pkg/glass.png"))).pixel(3, 3),
                  QColor(Qt::blue).rgb());
        EXPECT_EQ(QImage(QString::fromStdString(out.file("pkg/lastblack.png"))).size(), QSize(40, 20));
        // QDir leaves hidden files out unless asked, so the Hidden flag makes sure that a
        // temporary with a leading dot is found as well.
        for (const QString& name :
             QDir(QString::fromStdString(out.file("pkg"))).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(name.contains(QLatin1String(".tmp."))) << "temporary left: " << name.toStdString();
        const NativeLayout n = manifestAt(path);
        EXPECT_EQ(n.glassRect, QRect(0, 0, 200, 100));
        EXPECT_EQ(n.art, QStringLiteral("glass.png"));
        if (top) {
            EXPECT_EQ(n.cabinetProfile, QStringLiteral("genesis"));
            // Half of the 400 x 60 top rectangle gives 200 x 30. In the same way the coin cutout
            // 10, 10, 20, 20 becomes 5, 5, 10, 10.
            EXPECT_EQ(n.top, QRectF(0, 0, 200, 30));
            EXPECT_EQ(n.coin, QRectF(5, 5, 10, 10));
            // A button counts from its centre. 90 + 18 / 2 = 99 reaches the glass's last row, so
            // this lamp button makes the deck; 85 + 20 / 2 = 95 stays above it and does not widen
            // the rectangle. The lampless button at 120 makes the strip instead.
            EXPECT_EQ(n.deck, QRectF(10, 90, 20, 18));
            EXPECT_EQ(n.strip, QRectF(10, 120, 20, 10));
        } else {
            // Without a top rectangle no cabinet profile is written, although the coin cutout and
            // the buttons are the same as in the other pass.
            EXPECT_TRUE(n.cabinetProfile.isEmpty());
            EXPECT_TRUE(n.top.isEmpty());
        }
    }
}

TEST(OwnLayoutWriting, OfferingAnOwnLayout)
{
    struct Case {
        const char* name;
        // Answers in the order of the questions: first whether to make the package, then whether
        // the game should use it. Declining the first leaves no second question to answer.
        std::vector<int> answers;
        bool result;
        bool gameChanged;
    };
    const Case cases[] = {
        {"declined", {QMessageBox::No}, false, false},
        {"made, not the game's layout", {QMessageBox::Yes, QMessageBox::No}, true, false},
        {"made and the game's layout", {QMessageBox::Yes, QMessageBox::Yes}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        layouttest::Asked asked;
        asked.attach(w);
        asked.answers.assign(c.answers.begin(), c.answers.end());
        const std::string game = w.gameFilePath();
        // The game file as it was before the offer. It must come back as the exact content of the
        // backup when the game is changed, and as the file itself when it is not.
        const QByteArray before = layouttest::fileBytes(game);
        EXPECT_EQ(w.ensureNativeLayout(QStringLiteral("Ticket Dispenser")), c.result);
        EXPECT_EQ(w.mainCabinet->nativeLayoutActive, c.result);
        // A backup appears just when the game file is rewritten, so making the package alone must
        // not leave one.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(game + ".bak")), c.gameChanged);
        if (c.gameChanged) {
            EXPECT_EQ(layouttest::fileBytes(game + ".bak"), before);
            EXPECT_TRUE(layouttest::fileBytes(game).contains("rig_zendry/rig.tzk"));
        } else {
            EXPECT_EQ(layouttest::fileBytes(game), before);
        }
        // Once the own layout is active, a further call succeeds at once, whatever component it is
        // asked for.
        if (c.result)
            EXPECT_TRUE(w.ensureNativeLayout(QStringLiteral("Ticket Dispenser"))) << "already an own layout";
    }
}

// Where no own layout can be made from the layout on show, the offer only says where the
// component belongs: nothing is asked, written or loaded.
TEST(OwnLayoutWriting, OfferRefusedWhereNoOwnLayoutCanBeMade)
{
    struct Case {
        const char* name;
        bool game;
        // Runs after the window is built and the message recorder attached, and brings the window
        // into the state in which the offer must be refused.
        std::function<void(MainWindow&)> arrange;
    };
    const Case cases[] = {
        {"no game loaded", false, [](MainWindow&) {}},
        {"a layout without component records", true,
         [](MainWindow& w) { w.mainCabinet->layout.records.clear(); }},
        {"an extra screen's view", true,
         [](MainWindow& w) { w.cabinet = w.addScreenWindow(1, QRect(20, 20, 200, 150)).cabinet; }},
    };
    const QString kind = QStringLiteral("Graphic LCD Panel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the windows and so destroyed after them: the layout file's directory
        // outlasts the window that opened it.
        testsupport::TempDir dir;
        std::unique_ptr<windowtest::RigWindow> rig;
        std::unique_ptr<LayoutWindow> plain;
        MainWindow* w = nullptr;
        if (c.game) {
            rig = std::make_unique<windowtest::RigWindow>();
            w = rig->window.get();
        } else {
            const std::string g = dir.file("G.kpw");
            // The window opens a bare layout file here, which gives a view to work on with no game
            // behind it.
            ASSERT_TRUE(layouttest::writeKpw(g, rigtest::standardLayout()));
            plain = std::make_unique<LayoutWindow>(g);
            w = &plain->w();
        }
        layouttest::Asked asked;
        asked.attach(*w);
        // Both answers are Yes on purpose. An offer made by mistake would be accepted, and would
        // show up as an active own layout or a package on disk.
        asked.answers = {QMessageBox::Yes, QMessageBox::Yes};
        c.arrange(*w);
        ASSERT_NE(w->cabinet, nullptr);
        const QFileInfo game(QString::fromLocal8Bit(w->gameFilePath().c_str()));
        EXPECT_FALSE(w->ensureNativeLayout(kind));
        // The one box is the notice itself, with the information icon and the component's name as
        // its title.
        ASSERT_EQ(asked.boxes.size(), 1u);
        EXPECT_EQ(asked.boxes[0].icon, int(QMessageBox::Information));
        EXPECT_EQ(asked.boxes[0].title, kind);
        EXPECT_EQ(asked.boxes[0].text,
                  kind +
                      QStringLiteral(" is a VORN component: it is kept in VORN's own layout (.tzk). Open it "
                                     "on the running game's own layout."));
        EXPECT_FALSE(w->mainCabinet->nativeLayoutActive);
        if (c.game)
            EXPECT_FALSE(QFileInfo::exists(game.absolutePath() + QLatin1Char('/') + game.completeBaseName() +
                                           QStringLiteral("_zendry")))
                << "no package made";
    }
}

// The design commands that add the devices of the own layout offer it first, and add their
// device at the last right-click point only once the view shows one.
TEST(OwnLayoutWriting, DeviceAddsOfferTheOwnLayoutFirst)
{
    struct Case {
        const char* name;
        const char* item;
        const char* kind;
        // The value selectedTechDevice must have once the device is added; 0 stands for no
        // selection.
        int device;
    };
    const Case cases[] = {
        {"ball unit", "VornBallUnitClick", "Gamball ball unit", 1},
        {"ticket dispenser", "VornTicketDispenserClick", "Ticket dispenser", 2},
        {"graphic LCD", "VornGraphicLcdClick", "Graphic LCD panel", 3},
    };
    for (const Case& c : cases) {
        for (const bool accepted : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (accepted ? ", own layout made" : ", offer declined"));
            windowtest::RigWindow rig;
            MainWindow& w = *rig.window;
            layouttest::Asked asked;
            asked.attach(w);
            // The second answer is used when the package is made, and No leaves the game file as
            // it is. After a declined offer it is not needed.
            asked.answers = {accepted ? QMessageBox::Yes : QMessageBox::No, QMessageBox::No};
            // Stands in for the right click, as the menu item is triggered directly.
            w.mainCabinet->menuPoint = QPoint(30, 40);
            QMenu* menu = w.mainForm->findMenu(QStringLiteral("NewMenu"));
            ASSERT_NE(menu, nullptr);
            QAction* item = nullptr;
            // The item is found by its object name, so the test does not depend on the visible
            // menu text.
            for (QAction* a : menu->actions())
                if (a->objectName() == QLatin1String(c.item))
                    item = a;
            ASSERT_NE(item, nullptr);
            item->trigger();
            ASSERT_FALSE(asked.boxes.empty());
            EXPECT_EQ(asked.boxes[0].title, QLatin1String(c.kind));
            Cabinet& cab = *w.mainCabinet;
            EXPECT_EQ(cab.nativeLayoutActive, accepted);
            const NativeLayout& n = cab.nativeLayout;
            // A dispenser counts as present when it has both a width and a ticket picture. The
            // three checks below also make sure that a command adds its own device and neither of
            // the others.
            const bool ticket = n.ticketDispenser.width > 0 && !n.ticketDispenser.ticket.isEmpty();
            EXPECT_EQ(!n.ballUnitRect.isEmpty(), accepted && c.device == 1);
            EXPECT_EQ(ticket, accepted && c.device == 2);
            EXPECT_EQ(!n.graphicLcdRect.isEmpty(), accepted && c.device == 3);
            EXPECT_EQ(cab.selectedTechDevice, accepted ? c.device : 0);
            if (!accepted)
                continue;
            // The rig's layout is 200 x 150: the ball unit takes its smallest size.
            if (c.device == 1) {
                EXPECT_EQ(n.ballUnitRect, QRect(30, 40, 120, 90));
                EXPECT_TRUE(cab.ballUnit.on);
            } else if (c.device == 2) {
                // The slot's 70 is the clicked x of 30 plus half of the width of 80.
                EXPECT_DOUBLE_EQ(n.ticketDispenser.slotX, 70.0);
                EXPECT_DOUBLE_EQ(n.ticketDispenser.slotY, 56.0);
                EXPECT_DOUBLE_EQ(n.ticketDispenser.width, 80.0);
                EXPECT_DOUBLE_EQ(n.ticketDispenser.pitch, 27.5);
                // The manifest holds the picture's name relative to its own folder, so the file
                // has to lie beside it.
                EXPECT_TRUE(QFileInfo::exists(QFileInfo(n.path).absolutePath() + QLatin1Char('/') +
                                              n.ticketDispenser.ticket));
            } else {
                // The panel keeps its 480 x 128 although the rig's layout is just 200 x 150: it is
                // neither shrunk nor moved to fit. The manifest's rectangle and the layout's own
                // graphicLcd must agree, so both are checked.
                EXPECT_EQ(n.graphicLcdRect, QRect(30, 40, 480, 128));
                EXPECT_TRUE(cab.layout.graphicLcd.present);
                EXPECT_EQ(QRect(cab.layout.graphicLcd.x, cab.layout.graphicLcd.y, cab.layout.graphicLcd.width,
                                cab.layout.graphicLcd.height),
                          QRect(30, 40, 480, 128));
            }
            EXPECT_TRUE(w.layoutEdited);
            // A second add only points at the device there is.
            const std::size_t boxes = asked.boxes.size();
            // This has to be a copy. n refers to the live layout and would change along with it,
            // so comparing against n could not show a difference.
            const NativeLayout first = cab.nativeLayout;
            // A new point and a cleared selection make the second trigger visible: a moved device
            // would differ from the copy, and the selection can only return through the command.
            cab.menuPoint = QPoint(5, 5);
            cab.selectedTechDevice = 0;
            item->trigger();
            EXPECT_EQ(asked.boxes.size(), boxes) << "no second offer";
            EXPECT_EQ(cab.selectedTechDevice, c.device);
            EXPECT_EQ(cab.nativeLayout.ballUnitRect, first.ballUnitRect);
            EXPECT_EQ(cab.nativeLayout.graphicLcdRect, first.graphicLcdRect);
            EXPECT_DOUBLE_EQ(cab.nativeLayout.ticketDispenser.slotX, first.ticketDispenser.slotX);
            EXPECT_TRUE(w.lastStatusText.startsWith(QStringLiteral("This layout has its ")))
                << w.lastStatusText.toStdString();
        }
    }
}

// A stock ticket that cannot be put beside the layout is reported, and the layout gets no dispenser.
TEST(OwnLayoutWriting, TicketDispenserWithoutItsPictureIsNotAdded)
{
    testsupport::TempDir dir;
    const QString manifest = writeOwnPackage(dir.file("pkg"), rigtest::standardLayout());
    LayoutWindow lw(manifest.toStdString());
    ASSERT_TRUE(lw.cab().nativeLayoutActive);
    // The package's folder went away under the window.
    lw.cab().nativeLayout.path = QString::fromStdString(dir.file("gone/own.tzk"));
    // Cleared so that the last check can show that a failed add does not mark the layout as
    // edited.
    lw.w().layoutEdited = false;
    QAction* item = nullptr;
    for (QAction* a : lw.w().mainForm->findMenu(QStringLiteral("NewMenu"))->actions())
        if (a->objectName() == QLatin1String("VornTicketDispenserClick"))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    // The layout on show is already an own one, so no offer comes first and the error is the only
    // box.
    ASSERT_EQ(lw.asked.boxes.size(), 1u);
    EXPECT_EQ(lw.asked.boxes[0].icon, int(QMessageBox::Critical));
    EXPECT_EQ(lw.asked.boxes[0].title, QStringLiteral("Ticket dispenser"));
    EXPECT_TRUE(lw.asked.boxes[0].text.startsWith(QStringLiteral("Cannot write ")))
        << lw.asked.boxes[0].text.toStdString();
    // Width and ticket name are the two values that mark a dispenser as present, and both must
    // stay empty along with the selection.
    EXPECT_DOUBLE_EQ(lw.cab().nativeLayout.ticketDispenser.width, 0.0);
    EXPECT_TRUE(lw.cab().nativeLayout.ticketDispenser.ticket.isEmpty());
    EXPECT_EQ(lw.cab().selectedTechDevice, 0);
    EXPECT_FALSE(lw.w().layoutEdited);
}

// The two steps of the offer fail separately: the package is made and the call succeeds, while the
// game file keeps its content because its backup could not be written.
TEST(OwnLayoutWriting, GameFileUnchangedWithoutItsBackup)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    layouttest::Asked asked;
    asked.attach(w);
    asked.answers = {QMessageBox::Yes, QMessageBox::Yes};
    const std::string game = w.gameFilePath();
    const QByteArray before = layouttest::fileBytes(game);
    // A folder where the backup would go: the copy cannot be made.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(game + ".bak/blocked")));
    EXPECT_TRUE(w.ensureNativeLayout(QStringLiteral("Ball Unit")));
    EXPECT_EQ(layouttest::fileBytes(game), before) << "no Layout line without the backup";
    // Two questions, both answered Yes, and then the report, which is why the text is looked for
    // in the third box.
    ASSERT_EQ(asked.boxes.size(), 3u);
    EXPECT_TRUE(asked.boxes[2].text.endsWith(QStringLiteral(" to its .bak: the game file is not changed.")));
}
