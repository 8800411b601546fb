// The graphic editor from a real main window: opened from the Design menu, its host's clipboard,
// picture files and size dialog, and the editor deleted after its window closes.
#include "windowfixture.h"

#include "base/testsupport/tempdir.h"
#include "editors/colourmodifier.h"
#include "editors/graphic/grapheditorimpl.h"
#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"
#include "ui/tests/modifierdrive.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Tests the graphic editor through the main window that hosts it. The rig opens an editor by
// triggering its menu action and catches the tool messages in a list. Tests then trigger the
// editor's actions and buttons by name, or call the host's callbacks directly, and look at the
// clipboard, the layer's pixels and the undo position. Modal dialogs block the call that opens
// them, so their answers are queued beforehand. The tool dialog hooks are shared by the whole
// program, so only one rig may live at a time.
struct EditorWindow {
    windowtest::Boxes boxes;
    // The window is built from boxes and so must be declared after it; members are destroyed in
    // reverse order, which keeps boxes alive until the window is gone.
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    std::vector<QString> messages;

    EditorWindow()
    {
        tooldialogs::dialogs().message = [this](QWidget*, int, const QString&, const QString& text, int,
                                                int) {
            messages.push_back(text);
            return static_cast<int>(QMessageBox::Ok);
        };
    }
    // The message hook captures this rig, and a test may have added a file hook that captures its
    // locals. Clearing them all keeps later calls from reaching dead objects.
    ~EditorWindow() { tooldialogs::dialogs() = {}; }
    // Returns null when the menu item is missing or no editor was made. The window owns the
    // editor, so the pointer is good only until the editor is closed and events have run.
    GraphicEditor* open()
    {
        QAction* item = w.formAction(QStringLiteral("GraphicEditor"));
        if (!item)
            return nullptr;
        item->trigger();
        return w.graphicEditors.empty() ? nullptr : w.graphicEditors.back().get();
    }
};

TEST(GraphicEditorHost, DesignMenuOpensTheEditorOnABlankPage)
{
    EditorWindow t;
    GraphicEditor* editor = t.open();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->window());
    EXPECT_TRUE(editor->window()->isVisible());
    EXPECT_EQ(editor->window()->windowTitle(), QStringLiteral("Graphic Editor"));
    EXPECT_EQ(editor->impl().scene.width, 200);
    EXPECT_TRUE(t.boxes.shown.empty());
    // After the events run below, editor points to a deleted object, so from here on only the
    // window's list is looked at.
    editor->window()->close();
    EXPECT_EQ(t.w.graphicEditors.size(), 1u); // deleted from the event loop, not inside close
    QApplication::processEvents();
    EXPECT_TRUE(t.w.graphicEditors.empty());
}

TEST(GraphicEditorHost, ColourCopyAndPasteGoThroughTheClipboard)
{
    EditorWindow t;
    GraphicEditor* editor = t.open();
    ASSERT_NE(editor, nullptr);
    GraphicEditor::Impl& d = editor->impl();
    d.setDrawColour(0xFF123456u);
    qobject_cast<QAction*>(d.form->find(QStringLiteral("Copy1")))->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QStringLiteral("application/x-tamb-colour")), QByteArray("ff123456"));
    // Another colour is set in between, so the check after Paste1 cannot pass on the value left
    // from before the copy.
    d.setDrawColour(0xFF000000u);
    qobject_cast<QAction*>(d.form->find(QStringLiteral("Paste1")))->trigger();
    EXPECT_EQ(d.current->drawColour, 0xFF123456u);
    // Setting text replaces everything on the clipboard, the colour entry included. Paste then
    // sets the colour to 0 and does not keep 0xFF123456.
    QApplication::clipboard()->setText(QStringLiteral("no colour"));
    qobject_cast<QAction*>(d.form->find(QStringLiteral("Paste1")))->trigger();
    EXPECT_EQ(d.current->drawColour, 0u);

    GraphicEditor::Host h = t.w.graphicEditorHost(&t.w);
    devtool::Bmp32 bmp;
    bmp.setSize(3, 2);
    // A half transparent colour shows whether alpha survives the trip through PNG; the pixel read
    // back is the last one of the 3 x 2 picture.
    bmp.fill(0x80FF0000u);
    h.copyBitmap(bmp);
    const QImage back = QImage::fromData(
        QApplication::clipboard()->mimeData()->data(QStringLiteral("application/x-tamb-bitmap")), "PNG");
    EXPECT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(2, 1), 0x80FF0000u);
}

TEST(GraphicEditorHost, SizeDialogRefusesWhatIsNoSize)
{
    EditorWindow t;
    struct Step {
        const char* width;
        const char* height;
        bool staysOpen;
    };
    // Zero, a word and a negative number are refused. The last step is accepted: $1E is
    // hexadecimal for 30, and the space before 40 does no harm.
    const Step steps[] = {{"0", "20", true}, {"abc", "20", true}, {"30", "-4", true}, {"$1E", " 40", false}};
    std::size_t next = 0;
    // Only the size dialog: a box an earlier test left open must not be answered in its place.
    auto sizeDialog = [] {
        QDialog* dialog = nullptr;
        for (QWidget* x : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(x);
                d && d->isVisible() && d->windowTitle() == "Resize Bitmap")
                dialog = d;
        return dialog;
    };
    // Runs from a timer inside the dialog's own event loop, since askBitmapSize does not return
    // while the dialog is open. Until the dialog is visible it tries again every 5 ms.
    std::function<void()> answer = [&] {
        QDialog* dialog = sizeDialog();
        if (!dialog) {
            QTimer::singleShot(5, &t.w, answer);
            return;
        }
        const Step& s = steps[next++];
        dialog->findChild<QLineEdit*>(QStringLiteral("ResizeWidth"))->setText(QLatin1String(s.width));
        dialog->findChild<QLineEdit*>(QStringLiteral("ResizeHeight"))->setText(QLatin1String(s.height));
        dialog->findChild<QPushButton*>(QStringLiteral("ResizeOK"))->click();
        EXPECT_EQ(dialog->isVisible(), s.staysOpen) << s.width << " " << s.height;
        // next already counts this step. Each refusal adds one message, so after the third step
        // there are 3, and after the accepted fourth still 4 - 1 = 3.
        EXPECT_EQ(t.messages.size(), next - (s.staysOpen ? 0 : 1)) << s.width;
        // A refused size leaves the same dialog open, so the next step is queued for it.
        if (s.staysOpen)
            QTimer::singleShot(0, &t.w, answer);
    };
    QTimer::singleShot(0, &t.w, answer);
    // Neither start value is among the answers, so 30 and 40 below can only come from the dialog.
    int width = 7, height = 8;
    EXPECT_TRUE(t.w.askBitmapSize(&t.w, width, height));
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 40);
    EXPECT_EQ(t.messages.size(), 3u);

    // Cancel keeps the size.
    std::function<void()> cancel = [&] {
        QDialog* dialog = sizeDialog();
        if (!dialog) {
            QTimer::singleShot(5, &t.w, cancel);
            return;
        }
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("ResizeCancel"));
        ASSERT_NE(button, nullptr);
        button->click();
    };
    QTimer::singleShot(0, &t.w, cancel);
    EXPECT_FALSE(t.w.askBitmapSize(&t.w, width, height));
    EXPECT_EQ(width, 30);
}

TEST(GraphicEditorHost, PicturesLoadOnlyFromImageFiles)
{
    EditorWindow t;
    testsupport::TempDir dir;
    GraphicEditor::Host h = t.w.graphicEditorHost(&t.w);
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(0xFF102030u);
    const QString png = QString::fromStdString(dir.file("a.png"));
    const QString jpg = QString::fromStdString(dir.file("a.jpg"));
    const QString bmp = QString::fromStdString(dir.file("a.bmp"));
    ASSERT_TRUE(image.save(png, "PNG"));
    ASSERT_TRUE(image.save(jpg, "JPEG"));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    // The name says PNG but the content is text, so the load has to fail on what is in the file.
    const QString text = QString::fromStdString(dir.file("b.png"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // A PNG header that promises 60000 x 60000 pixels.
    const QString huge = QString::fromStdString(dir.file("huge.png"));
    {
        QImage small(1, 1, QImage::Format_ARGB32);
        small.fill(0);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        small.save(&buf, "PNG");
        // In a PNG the width starts at byte 16 and the height at byte 20, after the 8 byte
        // signature and the 8 bytes that open the first chunk. Both are stored high byte first:
        // 0xEA60 = 234 * 256 + 96 = 60000.
        const char side[4] = {0, 0, char(0xEA), char(0x60)};
        bytes.replace(16, 4, QByteArray(side, 4));
        bytes.replace(20, 4, QByteArray(side, 4));
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    struct Case {
        QString path;
        bool loads;
    };
    for (const Case& c : {Case{png, true}, Case{jpg, true}, Case{bmp, true}, Case{text, false},
                          Case{huge, false}, Case{QString::fromStdString(dir.file("missing.png")), false}}) {
        devtool::Bmp32 out;
        // The target starts at 2 x 2, so a width of 0 after a failed load shows that the old
        // picture was cleared and not merely left alone.
        out.setSize(2, 2);
        EXPECT_EQ(h.load(c.path, out), c.loads) << c.path.toStdString();
        EXPECT_EQ(out.width, c.loads ? 5 : 0) << c.path.toStdString();
    }

    std::vector<QString> filters;
    // Used up from the front, one for each dialog call. A name without an extension gets .bmp, one
    // with .png is kept, and an empty answer has to stay empty and not become ".bmp". The last one
    // is for openImage.
    std::deque<QString> answers = {"/tmp/x/picture", "/tmp/x/picture.png", "", "/tmp/x/in.bmp"};
    tooldialogs::dialogs().file = [&](QWidget*, const QString&, const QString&, const QString& filter, bool) {
        filters.push_back(filter);
        QString a = answers.front();
        answers.pop_front();
        return a;
    };
    EXPECT_EQ(h.saveImage(nullptr), "/tmp/x/picture.bmp");
    EXPECT_EQ(h.saveImage(nullptr), "/tmp/x/picture.png");
    EXPECT_EQ(h.saveImage(nullptr), "");
    EXPECT_EQ(h.openImage(nullptr), "/tmp/x/in.bmp");
    const QString save = "Bitmaps (*.bmp);;PNG pictures (*.png);;JPEG pictures (*.jpg *.jpeg)";
    EXPECT_EQ(filters, (std::vector<QString>{save, save, save, "Images (*.bmp *.jpg *.png)"}));
    EXPECT_TRUE(h.modifyColour);
    EXPECT_FALSE(h.discReel);
}

TEST(GraphicEditorHost, LampMaskAppliesOntoTheLayerAsOneUndoStep)
{
    EditorWindow t;
    GraphicEditor* editor = t.open();
    ASSERT_NE(editor, nullptr);
    GraphicEditor::Impl& d = editor->impl();
    // The layer's place among its undo steps. One more after Apply means a single undo takes the
    // whole mask back.
    const int before = d.current->current;
    qobject_cast<QAction*>(d.form->find(QStringLiteral("LampMask1")))->trigger();
    ASSERT_TRUE(t.w.lampMaskTool);
    LampMaskTool& tool = *t.w.lampMaskTool;
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(tool.window()->windowTitle(), QStringLiteral("Create Lamp Mask"));
    EXPECT_EQ(tool.image().width, d.scene.width);
    EXPECT_EQ(tool.image().height, d.scene.height);
    qobject_cast<QPushButton*>(tool.form()->find(QStringLiteral("ApplyButton")))->click();
    const devtool::Bmp32& layer = *d.editableOf(d.current);
    // Compares the picture part of the layer with the tool's own image, so every pixel has to have
    // been carried over.
    EXPECT_EQ(static_cast<const Img32&>(layer), tool.image());
    EXPECT_EQ(layer.pixel(d.scene.width / 2, d.scene.height / 2), 0xFFFFFFFFu); // the mask colour
    EXPECT_EQ(layer.pixel(0, 0), 0xFF000000u);                                  // edge level 0
    EXPECT_EQ(d.current->current, before + 1);

    // The tool is made once; a second opening reuses it.
    qobject_cast<QAction*>(d.form->find(QStringLiteral("LampMask1")))->trigger();
    EXPECT_EQ(t.w.lampMaskTool.get(), &tool);
}

TEST(ModifyColourHooks, TheGraphicEditorsMemberKeepsTheAlphaByte)
{
    EditorWindow t;
    GraphicEditor::Host h = t.w.graphicEditorHost(&t.w);
    ASSERT_TRUE(h.modifyColour);

    // Accepted unchanged: the colour comes back whole, alpha included.
    std::uint32_t colour = 0x80FF0000u;
    QString red, blue;
    // The steps are handed over before the dialog is opened, because modifyColour comes back only
    // when the dialog is done.
    modifiertest::drive([&](dfm::Form& f) {
        red = qobject_cast<QLineEdit*>(f.find("Red"))->text();
        blue = qobject_cast<QLineEdit*>(f.find("Blue"))->text();
        qobject_cast<QPushButton*>(f.find("Apply"))->click();
    });
    EXPECT_TRUE(h.modifyColour(colour));
    EXPECT_EQ(colour, 0x80FF0000u);
    EXPECT_EQ(red, "00"); // the editor's 0x00BBGGRR: its low byte is red
    EXPECT_EQ(blue, "FF");

    // An edit comes back in the editor's order; a closed dialog leaves the colour alone.
    colour = 0x00332211u;
    modifiertest::drive([&](dfm::Form& f) {
        modifiertest::type(f, "Red", QStringLiteral("AA"));
        qobject_cast<QPushButton*>(f.find("Apply"))->click();
    });
    EXPECT_TRUE(h.modifyColour(colour));
    EXPECT_EQ(colour, 0x003322AAu);
    // Typed but not applied: the call returns false and the colour keeps the value from the step
    // before.
    modifiertest::drive([&](dfm::Form& f) { modifiertest::type(f, "Green", QStringLiteral("00")); });
    EXPECT_FALSE(h.modifyColour(colour));
    EXPECT_EQ(colour, 0x003322AAu);
}

TEST(ModifyColourHooks, TheEditorsModifyColourItemTakesTheAppliedColour)
{
    EditorWindow t;
    GraphicEditor* editor = t.open();
    ASSERT_NE(editor, nullptr);
    GraphicEditor::Impl& d = editor->impl();
    // The draw colour has blue in its low byte, unlike the value the host's callback takes. Blue
    // FF therefore gives 0xFF1020FF; if the two orders were mixed up, the 0x10 byte would change
    // instead.
    d.setDrawColour(0xFF102030u);
    modifiertest::drive([&](dfm::Form& f) {
        modifiertest::type(f, "Blue", QStringLiteral("FF"));
        qobject_cast<QPushButton*>(f.find("Apply"))->click();
    });
    qobject_cast<QAction*>(d.form->find(QStringLiteral("ModifyColour1")))->trigger();
    EXPECT_EQ(d.current->drawColour, 0xFF1020FFu);
    modifiertest::drive([&](dfm::Form& f) { modifiertest::type(f, "Red", QStringLiteral("00")); });
    qobject_cast<QAction*>(d.form->find(QStringLiteral("ModifyColour1")))->trigger();
    EXPECT_EQ(d.current->drawColour, 0xFF1020FFu);
}

TEST(ModifyColourHooks, TheLampMaskToolTunesThePanelItWasOpenedOver)
{
    EditorWindow t;
    GraphicEditor* editor = t.open();
    ASSERT_NE(editor, nullptr);
    GraphicEditor::Impl& d = editor->impl();
    qobject_cast<QAction*>(d.form->find(QStringLiteral("LampMask1")))->trigger();
    ASSERT_TRUE(t.w.lampMaskTool);
    LampMaskTool& tool = *t.w.lampMaskTool;
    auto* panel = qobject_cast<QWidget*>(tool.form()->find("MaskColour"));
    ASSERT_NE(panel, nullptr);
    auto* menu = tool.form()->findMenu(QStringLiteral("ColourMenu"));
    // The menu is not popped up here, so the property that tells which panel it was opened over is
    // set by hand before the action is triggered.
    menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(panel));
    auto modify = [&] {
        qobject_cast<QAction*>(tool.form()->find(QStringLiteral("ModifyColour1")))->trigger();
    };
    const int cx = tool.image().width / 2, cy = tool.image().height / 2;
    ASSERT_EQ(tool.image().pixel(cx, cy), 0xFFFFFFFFu); // the mask colour at the origin

    // Closed after edits: the panel and the mask stay; while it ran, the mask followed.
    QString red;
    std::uint32_t liveCentre = 0;
    QWidget* parent = nullptr;
    modifiertest::drive([&](dfm::Form& f) {
        red = qobject_cast<QLineEdit*>(f.find("Red"))->text();
        parent = f.window->parentWidget();
        modifiertest::type(f, "Green", QStringLiteral("40"));
        // Read while the dialog is still open, since closing it without Apply puts the white mask
        // back.
        liveCentre = tool.image().pixel(cx, cy);
    });
    modify();
    EXPECT_EQ(red, "FF");
    EXPECT_EQ(parent, tool.window());
    // White with green set to 40: the mask follows the typing before anything is applied.
    EXPECT_EQ(liveCentre, 0xFFFF40FFu);
    EXPECT_EQ(ColourModifier::widgetColour(panel), 0xFFFFFFu);
    EXPECT_EQ(tool.image().pixel(cx, cy), 0xFFFFFFFFu);
    EXPECT_TRUE(t.w.lastStatusText.isEmpty());

    // Applied: the panel keeps the colour and the mask is drawn in it.
    modifiertest::drive([&](dfm::Form& f) {
        modifiertest::type(f, "Blue", QStringLiteral("00"));
        qobject_cast<QPushButton*>(f.find("Apply"))->click();
    });
    modify();
    // Blue is the low byte here too: white with blue 00 is 0xFFFF00 on the panel, and the pixel
    // has the alpha byte FF in front.
    EXPECT_EQ(ColourModifier::widgetColour(panel), 0xFFFF00u);
    EXPECT_EQ(tool.image().pixel(cx, cy), 0xFFFFFF00u);
}

TEST(GraphicEditorHost, ApplyWritesNothingOnceThePicturesOwnerIsGone)
{
    EditorWindow t;
    auto owner = std::make_unique<QObject>();
    // The picture is held apart from its owner and outlives it, so a write after the owner is gone
    // would show up as a changed pixel.
    auto target = std::make_unique<devtool::Bmp32>();
    target->setSize(4, 4);
    target->fill(0xFF0000FFu);
    GraphicEditor* editor = t.w.openGraphicEditor(&t.w, target.get(), owner.get(), {}, true, {}, {});
    GraphicEditor::Impl& d = editor->impl();
    // The layer is made green and committed so that Apply has something to write that differs from
    // the blue target.
    d.editableOf(d.current)->fill(0xFF00FF00u);
    d.commit();
    owner.reset();
    qobject_cast<QPushButton*>(d.form->find(QStringLiteral("Apply")))->click();
    EXPECT_EQ(target->pixel(0, 0), 0xFF0000FFu);
}

TEST(GraphicEditorHost, ReelGradientAppliesOntoTheLayerAsOneUndoStep)
{
    EditorWindow t;
    GraphicEditor* editor = t.open();
    ASSERT_NE(editor, nullptr);
    GraphicEditor::Impl& d = editor->impl();
    const int before = d.current->current;
    bool ran = false;
    // The tool's window is modal: driven from inside it, then closed.
    QTimer::singleShot(0, &t.w, [&] {
        ran = true;
        ASSERT_TRUE(t.w.gradientTool);
        GradientTool& tool = *t.w.gradientTool;
        EXPECT_EQ(tool.image().width, d.scene.width);
        EXPECT_EQ(tool.image().height, d.scene.height);
        qobject_cast<QPushButton*>(tool.form()->find(QStringLiteral("Apply")))->click();
        // Closes the modal window, without which the trigger below would not return. The tool
        // itself stays with the main window, and its image is compared afterwards.
        qobject_cast<QDialog*>(tool.window())->reject();
    });
    qobject_cast<QAction*>(d.form->find(QStringLiteral("GradientMask1")))->trigger();
    // Shows that the steps inside the timer were reached; without it an action that opened nothing
    // would skip the checks made there.
    EXPECT_TRUE(ran);
    const devtool::Bmp32& layer = *d.editableOf(d.current);
    EXPECT_EQ(static_cast<const Img32&>(layer), t.w.gradientTool->image());
    EXPECT_EQ(layer.pixel(0, (d.scene.height + 1) / 2), 0xFFFFFFFFu); // the band's origin row
    EXPECT_EQ(d.current->current, before + 1);
}

} // namespace
