// The simple properties dialog of a classic item, driven while it is open: its rows, what OK
// writes back and what it leaves alone, the picture and colour rows, and the refusals.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/modaldriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Opens the properties of items in a Cabinet whose layout is filled in code, plays the user in the
// dialog and compares the layout afterwards. The dialogs are modal, so a test first picks an item
// with highlightItem, then registers a handler with onNextModal, and only then calls
// editProperties. The handler works on rows found by object name and closes the dialog, mostly
// through pressOk. What it reads from the dialog goes into locals of the test, which are checked
// once editProperties is back.
void pressOk(QDialog* d)
{
    auto* box = d->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    box->button(QDialogButtonBox::Ok)->click();
}

// A picture Cabinet with a classic layout made in code, in design mode.
struct PropertiesCanvas {
    std::unique_ptr<Cabinet> cab = std::make_unique<Cabinet>(nullptr);
    // The items are filled in before design mode goes on and the renderers are refreshed, so both
    // steps work on the finished layout.
    explicit PropertiesCanvas(const std::function<void(tamb::Layout&)>& fill)
    {
        cab->layout.width = 400;
        cab->layout.height = 300;
        fill(cab->layout);
        // No file is loaded here, so the flag is set by hand.
        cab->hasLayout = true;
        cab->setEditMode(true);
        cab->refreshRenderers();
    }
};

// Gives back an empty string when the image can't be saved, so the caller checks for that before
// using the path. QImage::save picks the format from the suffix of name.
QString writePicture(const QTemporaryDir& dir, const char* name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QString::fromLatin1(name));
    return image.save(path) ? path : QString();
}

} // namespace

TEST(CabinetProperties, RefusalsTellWhatToDo)
{
    PropertiesCanvas c([](tamb::Layout& l) {
        tamb::LayoutLamp lamp;
        lamp.x = lamp.y = 10, lamp.width = lamp.height = 20;
        l.lamps.push_back(lamp);
    });
    Cabinet& cab = *c.cab;
    struct Case {
        const char* name;
        bool edit, pick;
        const char* text;
    };
    // Each row breaks one condition and meets the other, so the text tells which of the two was
    // refused.
    const Case cases[] = {
        {"design mode off, an item picked", false, true,
         "Enable Edit Mode (Ctrl+E), then select a component."},
        {"nothing picked", true, false, "Select a component first (click it in Edit Mode)."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both conditions are set afresh in each round, so the second case doesn't inherit the
        // lamp picked in the first.
        cab.editMode = k.edit;
        if (k.pick)
            ASSERT_TRUE(cab.highlightItem(2, 0));
        else
            cab.picked = false;
        QString told, title;
        modaltest::onNextModal<QMessageBox>([&](QMessageBox* box) {
            told = box->text();
            title = box->windowTitle();
            box->accept();
        });
        cab.editProperties();
        // Had no box come up, both strings would still be empty and the comparison would fail.
        EXPECT_EQ(told, QString::fromLatin1(k.text));
        EXPECT_EQ(title, QStringLiteral("Properties"));
    }

    // A component record opens nothing and says nothing.
    Cabinet records(nullptr);
    records.newLayout(100, 100);
    records.setEditMode(true);
    records.designMenuHook = [](const QPoint&, int) {};
    records.addComponent(4, QPoint(10, 10), QSize(10, 10), nullptr, 0, false, true);
    // The first number is the kind of item, here 9 for a record; elsewhere in these tests 2 is a
    // lamp, 3 a lamp image, 4 a label, 5 a digit, 6 a button and 8 the VFD. The second is the
    // index.
    ASSERT_TRUE(records.highlightItem(9, 1));
    // No handler is registered for this call, so a modal dialog would have nothing to close it.
    records.editProperties();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The stored values are chosen so that writing every row back would spoil some of them: a caption
// that is not UTF-8, colours nobody picks and numbers far from the usual ones.
TEST(CabinetProperties, OkWritesOnlyWhatChanged)
{
    PropertiesCanvas c([](tamb::Layout& l) {
        tamb::LayoutLabel label;
        label.x = 5, label.y = 6, label.width = 80, label.height = 20;
        label.fontHeight = 0;
        label.caption = "\xA3 5"; // Windows-1252: not UTF-8
        l.labels.push_back(label);
        tamb::LayoutLamp lamp;
        lamp.x = 100, lamp.y = 10, lamp.width = lamp.height = 20;
        lamp.onColour = 0x112233, lamp.offColour = 0x445566, lamp.shape = 2;
        l.lamps.push_back(lamp);
        tamb::LayoutButton button;
        button.x = 150, button.y = 10, button.width = 60, button.height = 20;
        button.switchNumber = -1, button.lamp = 3000, button.key = 300;
        button.noPicture = true;
        l.buttons.push_back(button);
        tamb::LayoutSevenSeg digit;
        digit.x = 220, digit.y = 10, digit.width = 24, digit.height = 32;
        digit.number = 50;
        l.sevenSegs.push_back(digit);
    });
    Cabinet& cab = *c.cab;

    // The label: "Font px" shows 13 for a stored 0 and OK stores it; the caption stays as it was.
    ASSERT_TRUE(cab.highlightItem(4, 0));
    int shownFont = 0;
    QString title;
    modaltest::onNextModal<QDialog>([&](QDialog* d) {
        title = d->windowTitle();
        shownFont = d->findChild<QSpinBox*>(QStringLiteral("Font px"))->value();
        pressOk(d);
    });
    cab.editProperties();
    EXPECT_EQ(title, QStringLiteral("Label Properties"));
    EXPECT_EQ(shownFont, 13);
    EXPECT_EQ(cab.layout.labels[0].fontHeight, 13);
    // The byte 0xA3 alone is not valid UTF-8, so decoding the caption as UTF-8 and encoding it
    // again would give other bytes.
    EXPECT_EQ(cab.layout.labels[0].caption, "\xA3 5");

    // The lamp: colours kept when not picked, a changed X written.
    ASSERT_TRUE(cab.highlightItem(2, 0));
    modaltest::onNextModal<QDialog>([](QDialog* d) {
        d->findChild<QSpinBox*>(QStringLiteral("X"))->setValue(55);
        auto* caption = d->findChild<QLineEdit*>(QStringLiteral("Caption"));
        caption->setText(QStringLiteral("Win \u00a3"));
        // QLineEdit::setText clears the modified flag, so it is set again to make the change look
        // typed.
        caption->setModified(true);
        pressOk(d);
    });
    cab.editProperties();
    const tamb::LayoutLamp& lamp = cab.layout.lamps[0];
    EXPECT_EQ(lamp.x, 55);
    EXPECT_EQ(lamp.y, 10);
    // X and the caption were written by this same OK, yet the two colour rows nobody touched leave
    // their values as they were.
    EXPECT_EQ(lamp.onColour, 0x112233u);
    EXPECT_EQ(lamp.offColour, 0x445566u);
    EXPECT_EQ(lamp.shape, 2);
    EXPECT_EQ(lamp.caption, "Win \xC2\xA3") << "an edited caption is written as UTF-8";

    // Stored values outside the rows' usual ranges survive an untouched OK.
    ASSERT_TRUE(cab.highlightItem(6, 0));
    // A QSpinBox clamps what it is given to its range, so -1, 3000 and 300 come through only if
    // the range is wide enough or an unchanged row is not written.
    modaltest::onNextModal<QDialog>([](QDialog* d) { pressOk(d); });
    cab.editProperties();
    EXPECT_EQ(cab.layout.buttons[0].switchNumber, -1);
    EXPECT_EQ(cab.layout.buttons[0].lamp, 3000);
    EXPECT_EQ(cab.layout.buttons[0].key, 300);
    ASSERT_TRUE(cab.highlightItem(5, 0));
    modaltest::onNextModal<QDialog>([](QDialog* d) { pressOk(d); });
    cab.editProperties();
    EXPECT_EQ(cab.layout.sevenSegs[0].number, 50);

    // Cancel writes nothing.
    ASSERT_TRUE(cab.highlightItem(5, 0));
    modaltest::onNextModal<QDialog>([](QDialog* d) {
        // The row really goes from 50 to 3 before the reject, so finding 50 afterwards shows that
        // an edit was dropped.
        d->findChild<QSpinBox*>(QStringLiteral("Digit index (Tag)"))->setValue(3);
        d->reject();
    });
    cab.editProperties();
    EXPECT_EQ(cab.layout.sevenSegs[0].number, 50);
}

TEST(CabinetProperties, PictureAndColourRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The unequal sides let the text "Loaded 12x7" prove that width comes before height.
    const QString picture = writePicture(dir, "lit.png", QSize(12, 7));
    ASSERT_FALSE(picture.isEmpty());
    PropertiesCanvas c([](tamb::Layout& l) {
        tamb::LayoutLampImage withUnlit, without;
        withUnlit.x = 10, withUnlit.y = 10, withUnlit.width = withUnlit.height = 20;
        // A short marker, compared at the end to show that loading a lit picture left it alone.
        withUnlit.offPicture = {1, 2, 3};
        // The second item differs in its place and in having no unlit picture, and that lack
        // decides whether a load fills one picture or both.
        without = withUnlit;
        without.x = 50;
        without.offPicture.clear();
        l.lampImages = {withUnlit, without};
        tamb::LayoutButton button;
        button.x = 100, button.y = 10, button.width = 60, button.height = 20;
        button.noPicture = true;
        l.buttons.push_back(button);
        tamb::LayoutLabel label;
        label.x = 10, label.y = 100, label.width = 60, label.height = 20;
        l.labels.push_back(label);
    });
    Cabinet& cab = *c.cab;

    // Loads the picture through the row's file dialog, then accepts the properties.
    auto loadThenOk = [&](const char* row, QString* buttonText) {
        // The handler for the file dialog is registered inside the one for the properties, just
        // before the click that opens it. The captures are copies, so the text gets out through
        // the pointer buttonText, whose target must live until editProperties returns.
        modaltest::onNextModal<QDialog>([=](QDialog* d) {
            modaltest::onNextModal<QFileDialog>([=](QFileDialog* files) {
                EXPECT_EQ(files->windowTitle(), QStringLiteral("Choose bitmap"));
                files->selectFile(picture);
                // QFileDialog::accept is protected; through the base class QDialog the same
                // virtual method can be called.
                static_cast<QDialog*>(files)->accept();
            });
            auto* load = d->findChild<QPushButton*>(QString::fromLatin1(row));
            ASSERT_NE(load, nullptr);
            // The file dialog has closed by the time click returns, so the text read next already
            // tells of the loaded picture.
            load->click();
            *buttonText = load->text();
            pressOk(d);
        });
        cab.editProperties();
    };
    QString text;
    ASSERT_TRUE(cab.highlightItem(3, 0));
    loadThenOk("Lit bitmap", &text);
    EXPECT_EQ(text, QStringLiteral("Loaded 12x7"));
    EXPECT_FALSE(cab.layout.lampImages[0].onPicture.empty());
    EXPECT_EQ(cab.layout.lampImages[0].offPicture, (tamb::Bytes{1, 2, 3})) << "its unlit picture stays";
    ASSERT_TRUE(cab.highlightItem(3, 1));
    loadThenOk("Lit bitmap", &text);
    EXPECT_EQ(cab.layout.lampImages[1].offPicture, cab.layout.lampImages[1].onPicture)
        << "both from one picture";
    ASSERT_TRUE(cab.highlightItem(6, 0));
    loadThenOk("Button bitmap", &text);
    // The file goes into the button's offPicture, and noPicture, set to true above, has to be
    // cleared with it.
    EXPECT_FALSE(cab.layout.buttons[0].offPicture.empty());
    EXPECT_FALSE(cab.layout.buttons[0].noPicture) << "a shape button becomes a picture button";

    // A picked colour is written; the button takes its style.
    ASSERT_TRUE(cab.highlightItem(4, 0));
    QString style;
    modaltest::onNextModal<QDialog>([&](QDialog* d) {
        modaltest::onNextModal<QColorDialog>([](QColorDialog* colours) {
            EXPECT_EQ(colours->windowTitle(), QStringLiteral("Colour"));
            // Three different channel values would show a swapped order: red 0x12 ends up in the
            // high byte of 0x123456.
            colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
            colours->accept();
        });
        auto* pick = d->findChild<QPushButton*>(QStringLiteral("Text colour"));
        ASSERT_NE(pick, nullptr);
        pick->click();
        // Read before OK, while the dialog and its button are still there.
        style = pick->styleSheet();
        pressOk(d);
    });
    cab.editProperties();
    EXPECT_EQ(cab.layout.labels[0].fontColour, 0x123456u);
    EXPECT_EQ(style, QStringLiteral("QPushButton{background:#123456;color:white}"));
}

// The VFD is a single rectangle held in the layout itself beside the flag hasAlpha, not an entry
// of a list like the lamps and labels, so its index here is 0.
TEST(CabinetProperties, VfdRectangle)
{
    PropertiesCanvas c([](tamb::Layout& l) {
        l.hasAlpha = true;
        l.alphaX = 20, l.alphaY = 30, l.alphaWidth = 160, l.alphaHeight = 24;
    });
    Cabinet& cab = *c.cab;
    ASSERT_TRUE(cab.highlightItem(8, 0));
    QString title;
    int spins = 0;
    modaltest::onNextModal<QDialog>([&](QDialog* d) {
        title = d->windowTitle();
        // Exactly four number rows are expected, as many as the rectangle has values.
        spins = static_cast<int>(d->findChildren<QSpinBox*>().size());
        d->findChild<QSpinBox*>(QStringLiteral("Width"))->setValue(200);
        pressOk(d);
    });
    cab.editProperties();
    EXPECT_EQ(title, QStringLiteral("VFD Properties"));
    EXPECT_EQ(spins, 4);
    EXPECT_EQ(cab.layout.alphaWidth, 200);
    // Only the width was edited, so X keeps its 20.
    EXPECT_EQ(cab.layout.alphaX, 20);
}
