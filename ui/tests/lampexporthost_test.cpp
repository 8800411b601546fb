// The lamp export window on a real main window over a layout file of our own: opened from the
// design menu, its host reaching the current screen's Background, its lamps and the layout
// background under them, and Browse keeping the chosen folder as "ExportDir".
#include "ui/tests/layoutfixture.h"

#include "editors/lamp/lampexport.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "machine/desktop/tooldialogs.h"
#include "machine/host/settingsstore.h"
#include "render/recimages.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

using layouttest::LayoutWindow;

namespace {

// The alpha byte is FF because QImage::pixel() reports a Format_RGB32 pixel as opaque, so the
// constant can be compared directly with what pixel() returns.
constexpr QRgb kGlassColour = 0xFF305070u;

// A 200 x 100 glass whose Background is a plain picture, with one graphic lamp of lamp number
// 7 at (80, 30) whose lit picture is red with a black corner.
struct ExportWindow {
    // Declared before the window, so it is destroyed after it: the layout file's folder outlives
    // the window that loaded the file.
    testsupport::TempDir dir;
    std::unique_ptr<LayoutWindow> lw;
    std::vector<QString> messages, folderStarts;
    // The folder hook reads this at the moment it is called, so a test can change it between two
    // clicks. Left empty, it stands for a cancelled dialog.
    QString folderAnswer;
    explicit ExportWindow(bool published = false)
    {
        tamb::Layout l;
        l.makeBlank(200, 100, 0x101010);
        tamb::RecTags bg;
        EXPECT_TRUE(l.records[0].decode(bg));
        QImage glass(200, 100, QImage::Format_RGB32);
        glass.fill(kGlassColour);
        // A white marker one pixel right of and below the lamp's corner at (80, 30). A piece cut
        // at the lamp's place must show it at (1, 1), which a flat colour could not prove.
        glass.setPixel(81, 31, 0xFFFFFFFFu);
        tamb::setTag(bg.typeTags, 3, imageToBmpBytes(glass));
        // The tags in bg are a decoded copy, so the new picture reaches the layout only when the
        // record is encoded again and put back.
        l.records[0] = layouttest::recordOf(bg);
        tamb::RecTags lamp;
        EXPECT_TRUE(rigtest::lampRecord(7, 80, 30, 40, 40).decode(lamp));
        tamb::setTagByte(lamp.typeTags, 7, 1);
        QImage on(40, 40, QImage::Format_ARGB32);
        on.fill(0xFFFF0000u);
        on.setPixel(0, 39, 0xFF000000u); // the corner: its key colour
        tamb::setImage(lamp, 2, on, true);
        l.records.push_back(layouttest::recordOf(lamp));
        if (published)
            l.setHeaderInt(150, 1);
        const std::string path = dir.file("glass.kpw");
        EXPECT_TRUE(layouttest::writeKpw(path, l));
        lw = std::make_unique<LayoutWindow>(path);
        lw->cab().setEditMode(true);
        // Cleared last in the window's setup, so that a later true can be put down to the
        // extraction under test.
        w().layoutEdited = false;
        tooldialogs::Dialogs& d = tooldialogs::dialogs();
        d.message = [this](QWidget*, int, const QString&, const QString& text, int, int) {
            messages.push_back(text);
            return static_cast<int>(QMessageBox::Ok);
        };
        d.folder = [this](QWidget*, const QString&, const QString& start) {
            folderStarts.push_back(start);
            return folderAnswer;
        };
    }
    // The hooks capture this fixture, so they must go before it does. The body runs before the
    // members are destroyed, so the window is also torn down with the hooks already cleared.
    ~ExportWindow() { tooldialogs::dialogs() = {}; }
    MainWindow& w() { return lw->w(); }
    QString folder() const { return QString::fromStdString(dir.path()); }
    void openFromMenu()
    {
        qobject_cast<QAction*>(w().mainForm->find(QStringLiteral("LampImageEditor1")))->trigger();
    }
    // Needs openFromMenu() first, since the form is reached through lampExport. A missing control
    // and one of another class both give null, which is recorded as a failure but does not stop
    // the test.
    template <class T = QWidget> T* control(const char* name)
    {
        auto* c = qobject_cast<T*>(w().lampExport->form->find(QLatin1String(name)));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void choose(const char* group, const QString& item)
    {
        // Picks the button by its caption. The click lands 4 pixels from the left edge at half
        // height, on the round indicator, because the centre of a wide radio button can lie
        // outside the area that reacts.
        for (QRadioButton* b : control(group)->findChildren<QRadioButton*>())
            if (b->text() == item)
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
    void click(const char* button) { QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton); }
};

} // namespace

TEST(LampExportWindow, TheDesignMenuOpensOneWindowThatWorksOnTheScreen)
{
    ExportWindow ew;
    ew.openFromMenu();
    ASSERT_TRUE(ew.w().lampExport);
    LampExport* first = ew.w().lampExport.get();
    QWidget* window = first->widget();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lamp Image Import/Export/Mask"));
    EXPECT_EQ(ew.control<QLineEdit>("ExportPath")->text(), QDir::toNativeSeparators(ew.folder()))
        << "the layout's folder without a game";
    ew.openFromMenu();
    EXPECT_EQ(ew.w().lampExport.get(), first) << "made once and kept";

    // The two export buttons depend on the chosen type: Overlapping enables the image export and
    // disables the sheet export, and All + BG enables the sheets.
    ew.choose("ExportType", QStringLiteral("Overlapping"));
    EXPECT_TRUE(ew.control("ExportImage1")->isEnabled());
    EXPECT_FALSE(ew.control("ExportSheet1")->isEnabled());
    ew.choose("ExportType", QStringLiteral("All + BG"));
    EXPECT_TRUE(ew.control("ExportSheet1")->isEnabled());
    ew.click("ExportSheet1");
    EXPECT_EQ(ew.messages.back(),
              QStringLiteral("2 sheet(s) exported to %1").arg(QDir::toNativeSeparators(ew.folder())));
    devtool::Bmp32 sheet, background;
    ASSERT_TRUE(LampExport::loadBmpFile(ew.folder() + QStringLiteral("/sheet_On1.bmp"), sheet));
    ASSERT_TRUE(LampExport::loadBmpFile(ew.folder() + QStringLiteral("/background.bmp"), background));
    // The sheet is as large as the glass, with the lamp at its own place: (100, 50) is lamp pixel
    // (20, 20), red. At (10, 10), outside the lamp, the sheet is white while the background file
    // has the glass colour.
    EXPECT_EQ(sheet.width, 200);
    EXPECT_EQ(sheet.pixel(100, 50), 0xFFFF0000u);
    EXPECT_EQ(sheet.pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(background.pixel(10, 10), kGlassColour);

    // The layout background under the lamp becomes its Off picture, and the layout is edited.
    ew.choose("ExtractType", QStringLiteral("Off"));
    ew.click("ExtractApply");
    EXPECT_EQ(ew.messages.back(), QStringLiteral("1 Images extracted"));
    tamb::RecTags lamp;
    // Record 0 is the Background and the lamp was appended after it, hence index 1.
    ASSERT_TRUE(ew.lw->cab().layout.records[1].decode(lamp));
    const QImage off = tamb::image(lamp, 1);
    ASSERT_EQ(off.size(), QSize(40, 40));
    // Off pixel (1, 1) comes from glass pixel (81, 31), the white marker, and (20, 20) from (100,
    // 50), plain glass.
    EXPECT_EQ(off.pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(off.pixel(20, 20), kGlassColour);
    EXPECT_TRUE(ew.w().layoutEdited);
}

TEST(LampExportWindow, TheHostReadsAndStoresTheBackgroundPicture)
{
    ExportWindow ew;
    LampExport::Host& h = ew.w().lampExportForm().host;
    const QImage bg = h.backgroundPicture();
    ASSERT_EQ(bg.size(), QSize(200, 100));
    EXPECT_EQ(bg.pixel(0, 0), kGlassColour);
    // 190 + 20 is 210, past the glass width of 200. A rectangle that is only partly outside gives
    // a null image and is not clipped.
    EXPECT_TRUE(h.backgroundImageOf(QRect(190, 0, 20, 10)).isNull()) << "reaching outside";
    EXPECT_TRUE(h.backgroundImageOf(QRect(10, 10, 0, 5)).isNull()) << "empty";
    EXPECT_EQ(h.backgroundImageOf(QRect(80, 30, 4, 4)).pixel(1, 1), 0xFFFFFFFFu);
    QImage replaced(200, 100, QImage::Format_ARGB32);
    replaced.fill(0xFF00FF00u);
    h.setBackgroundPicture(replaced);
    EXPECT_EQ(h.backgroundPicture().pixel(5, 5), 0xFF00FF00u);
    // A null picture removes tag 3 from the Background record; it is not stored as an empty
    // picture.
    h.setBackgroundPicture(QImage());
    tamb::RecTags t;
    ASSERT_TRUE(ew.lw->cab().layout.records[0].decode(t));
    EXPECT_EQ(tamb::findTag(t.typeTags, 3), nullptr);
    EXPECT_TRUE(h.backgroundPicture().isNull());
    EXPECT_TRUE(h.backgroundImageOf(QRect(80, 30, 4, 4)).isNull() == false) << "the Background record stays";
}

TEST(LampExportWindow, BrowseKeepsTheFolderAsExportDirForTheNextOpening)
{
    // Start with no stored folder, so that the first Browse has to fall back to the program's own
    // directory.
    ASSERT_TRUE(vorn::settingsSet("ExportDir", ""));
    testsupport::TempDir chosen;
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(chosen.path()));
    {
        // The block destroys this window before the next is made, so the second one can know the
        // folder only from the setting.
        ExportWindow ew;
        ew.openFromMenu();
        ew.click("Browse");
        ASSERT_EQ(ew.folderStarts.size(), 1u);
        EXPECT_EQ(ew.folderStarts[0], QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
        EXPECT_EQ(ew.control<QLineEdit>("ExportPath")->text(), ew.folder()) << "a cancel changes nothing";
        ew.folderAnswer = folder;
        ew.click("Browse");
        EXPECT_EQ(ew.control<QLineEdit>("ExportPath")->text(), folder);
        std::string stored;
        ASSERT_TRUE(vorn::settingsGet("ExportDir", stored));
        EXPECT_EQ(QString::fromStdString(stored), folder);
    }
    {
        ExportWindow ew;
        ew.openFromMenu();
        ew.click("Browse");
        ASSERT_EQ(ew.folderStarts.size(), 1u);
        EXPECT_EQ(ew.folderStarts[0], folder);
    }
    // The setting outlives the windows and names a folder that goes away with the test, so it is
    // emptied again.
    vorn::settingsSet("ExportDir", "");
}

TEST(LampExportWindow, APublishedLayoutKeepsTheWindowShut)
{
    ExportWindow ew(true);
    ew.openFromMenu();
    EXPECT_FALSE(ew.w().lampExport);
}
