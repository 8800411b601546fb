// The main window's background commands on its Cabinet's record layout, driven through Qt's own
// file and colour dialogs while they are open.
#include "layout/rectags.h"
#include "ui/cabinet/tests/modaldriver.h"
#include "ui/tests/windowfixture.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The handler is registered before the command, because chooseBackgroundImage runs the dialog and
// the handler must act while it is open. An empty path stands for the user cancelling.
void chooseFile(MainWindow& w, const QString& path)
{
    modaltest::onNextModal<QFileDialog>([path](QFileDialog* files) {
        EXPECT_EQ(files->windowTitle(), QStringLiteral("Set Background Image"));
        if (path.isEmpty()) {
            files->reject();
            return;
        }
        files->selectFile(path);
        // QFileDialog declares accept as protected, so it is called through QDialog, where it is
        // public. The call is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(files)->accept();
    });
    w.chooseBackgroundImage();
}

} // namespace

// The steps share one window and build on each other: a cancelled dialog, an unreadable file, a
// good picture, then a colour that replaces that picture.
TEST(MainWindowBackground, PictureAndColourCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage art(320, 240, QImage::Format_RGB32);
    art.fill(Qt::darkGreen);
    const QString picture = dir.filePath(QStringLiteral("art.png"));
    ASSERT_TRUE(art.save(picture));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    {
        // The inner scope closes the file, so its text is on disk before the window tries to load
        // it.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
    }
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    Cabinet& cab = *w.cabinet;
    ASSERT_FALSE(cab.layout.records.empty());
    // The width before any command, against which the cancelled and the failed attempt are
    // compared.
    const int width = cab.layout.width;

    chooseFile(w, QString());
    EXPECT_EQ(cab.layout.width, width) << "a cancelled dialog changes nothing";
    EXPECT_TRUE(rig.boxes.shown.empty());

    chooseFile(w, broken);
    // The cancelled dialog showed no box, so the count of one belongs to the broken file alone.
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.boxes.shown[0].first, QStringLiteral("Set Background"));
    EXPECT_EQ(rig.boxes.shown[0].second, QStringLiteral("Couldn't load that image."));
    EXPECT_EQ(cab.layout.width, width);

    chooseFile(w, picture);
    EXPECT_EQ(cab.layout.width, 320);
    EXPECT_EQ(cab.layout.height, 240);
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Background set \u2014 canvas resized to the artwork"));

    modaltest::onNextModal<QColorDialog>([](QColorDialog* colours) {
        EXPECT_EQ(colours->windowTitle(), QStringLiteral("Background Colour"));
        colours->setCurrentColor(QColor(0x20, 0x40, 0x60));
        colours->accept();
    });
    w.chooseBackgroundColour();
    const int bg = backgroundComponentIndex(cab);
    // Stops the test on a negative index before it is used to reach into the records.
    ASSERT_GE(bg, 0);
    tamb::RecTags t;
    ASSERT_TRUE(cab.layout.records[static_cast<std::size_t>(bg)].decode(t));
    EXPECT_EQ(tamb::findTag(t.typeTags, 3), nullptr) << "the picture went with the colour";
    // The colour is stored with full alpha in the top byte: 0x20, 0x40 and 0x60 become 0xFF204060.
    // The cast makes the comparison unsigned, as that value does not fit a signed 32-bit integer.
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(t.typeTags, 1, 0)), 0xFF204060u);
}
