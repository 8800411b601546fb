/*
 * Builds dfm::Form objects from named form texts and compares the resulting windows, widgets and
 * properties with expected values. Built holds a form together with its window, and its get()
 * finds a component by name and casts it to the expected Qt type. Most state is read straight
 * after building, with no window shown; tests of alignment and page layout show the window first
 * so that Qt applies sizes. Further cases cover absent or damaged texts, where the form must
 * either build nothing or fall back to usable values.
 */
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/panels.h"
#include "forms/rocker.h"
#include "forms/tabs.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Owns a form and the window it built, as the windows of the program do.
struct Built {
    std::unique_ptr<dfm::Form> form;
    // With asWidget false the window is a QDialog; with true it is a plain widget to be embedded
    // or shown by its owner.
    explicit Built(const char* cls, bool asWidget = false)
        : form(std::make_unique<dfm::Form>(cls, nullptr, asWidget))
    {
    }
    ~Built()
    {
        // The form does not delete its window, so this does. The pointer has to be copied before
        // reset(), since it is a member of the form; deleting null is harmless when nothing was
        // built.
        QWidget* w = form->window;
        form.reset();
        delete w;
    }
    template <typename T> T* get(const char* name) const
    {
        // Gives null both for an unknown name and for an object of another type, so a null check
        // on the result covers the class as well.
        return qobject_cast<T*>(form->find(QString::fromUtf8(name)));
    }
};

} // namespace

TEST(FormWindow, ResourceNames)
{
    // The class name is put in upper case before it goes into the path. Qt resource paths are
    // case-sensitive, so the files must be named in the same way.
    EXPECT_EQ(dfm::formResourcePath("TMainForm"), ":/dfm/TMAINFORM.dfm.txt");
    EXPECT_EQ(dfm::formResourcePath("TInfoForm"), ":/dfm/TINFOFORM.dfm.txt");
}

TEST(FormWindow, MissingOrBrokenTextBuildsNothing)
{
    // An unknown class, an unreadable text and an empty name all end alike: no root and no window.
    // Every lookup must then cope with the null root and return null or an empty list, and
    // buildMenuBar() must leave the bar as it was.
    for (const char* cls : {"TNoSuchForm", "TGarbage", ""}) {
        SCOPED_TRACE(cls);
        dfm::Form f(cls, nullptr, false);
        EXPECT_EQ(f.root, nullptr);
        EXPECT_TRUE(f.window.isNull());
        EXPECT_EQ(f.find("Garbage"), nullptr);
        EXPECT_EQ(f.findMenu("x"), nullptr);
        EXPECT_EQ(f.nonVisualNode("x"), nullptr);
        EXPECT_TRUE(f.parityLines().isEmpty());
        QMenuBar bar;
        f.buildMenuBar("MainMenu1", &bar);
        EXPECT_TRUE(bar.actions().isEmpty());
    }
}

TEST(FormWindow, SizeKindAndConstraints)
{
    {
        Built b("TMinimal");
        QWidget* w = b.form->window;
        ASSERT_TRUE(w);
        EXPECT_TRUE(qobject_cast<QDialog*>(w));
        EXPECT_EQ(w->size(), QSize(400, 300));
        // The design size is kept as a property beside the real size, so it stays available after
        // the window is resized.
        EXPECT_EQ(w->property("vclDesign").toSize(), QSize(400, 300));
        EXPECT_EQ(w->minimumSize(), QSize(184, 0));
        // Qt 5 gives dialogs a context help button by default, so the flag has to be taken off
        // explicitly.
        EXPECT_FALSE(w->windowFlags() & Qt::WindowContextHelpButtonHint);
    }
    {
        Built b("TFixed");
        QWidget* w = b.form->window;
        EXPECT_EQ(w->size(), QSize(300, 200));
        // Equal minimum and maximum sizes are what stop the user from resizing this window.
        EXPECT_EQ(w->minimumSize(), QSize(300, 200));
        EXPECT_EQ(w->maximumSize(), QSize(300, 200));
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    }
    {
        Built dialog("TFrameless");
        EXPECT_TRUE(dialog.form->window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dialog.form->window->minimumSize(), QSize(0, 61));
        // The same text built as a plain widget ignores the frameless style, which is applied to
        // dialogs only.
        Built widget("TFrameless", true);
        EXPECT_FALSE(qobject_cast<QDialog*>(widget.form->window.data()));
        EXPECT_FALSE(widget.form->window->windowFlags() & Qt::FramelessWindowHint);
    }
}

TEST(FormWindow, RootProperties)
{
    Built b("TControls");
    QWidget* w = b.form->window;
    EXPECT_EQ(w->objectName(), "ControlsForm");
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Controls \xc3\xa9"));
    EXPECT_EQ(w->font().family(), "Microsoft Sans Serif");
    EXPECT_EQ(w->font().pixelSize(), 11);
    EXPECT_EQ(w->size(), QSize(420, 320));
    // The window is registered under the form's own name like any component, and nonVisualNode()
    // answers for it too, despite its name.
    EXPECT_EQ(b.form->find("ControlsForm"), w);
    EXPECT_EQ(b.form->nonVisualNode("ControlsForm"), b.form->root.get());
}

TEST(FormBuilder, ClassesAndGeometry)
{
    Built b("TControls");
    struct Case {
        const char* name;
        const char* className;
        QRect rect;
    };
    // Rectangles are relative to the direct parent, so InMystery at (4, 4) lies inside Mystery and
    // not in the window's corner. Status fills the bottom edge of the 420 x 320 window: its top is
    // 320 - 20 = 300.
    const Case cases[] = {
        {"ApplyButton", "QPushButton", {8, 8, 75, 25}},
        {"NameEdit", "dfm::VclEdit", {220, 40, 100, 21}},
        {"CountUpDown", "dfm::VclUpDown", {280, 66, 16, 21}},
        {"NotesMemo", "QPlainTextEdit", {8, 130, 150, 60}},
        {"OptionBox", "dfm::VclCheckBox", {220, 100, 100, 17}},
        {"ListCombo", "QComboBox", {220, 130, 100, 21}},
        {"Chooser", "QListWidget", {330, 130, 80, 60}},
        {"PrevButton", "QToolButton", {330, 8, 23, 22}},
        {"StaticLabel", "QLabel", {8, 70, 120, 17}},
        {"WrapLabel", "QLabel", {8, 90, 120, 30}},
        {"Gauge", "dfm::VclPanel", {120, 200, 100, 50}},
        {"Status", "dfm::VclStatusBar", {0, 300, 420, 20}},
        {"Mystery", "dfm::VclPanel", {8, 200, 100, 40}},
        {"InMystery", "QPushButton", {4, 4, 30, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QObject* o = b.form->find(c.name);
        // A fatal assertion, because the lines below dereference the pointer. The static_cast
        // after it also requires that the table lists widgets only.
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(o->metaObject()->className(), c.className);
        EXPECT_EQ(static_cast<QWidget*>(o)->geometry(), c.rect);
        EXPECT_EQ(o->objectName(), c.name);
    }
    EXPECT_EQ(b.form->find("ApplyButton")->property("Tag").toInt(), 7);
    EXPECT_EQ(b.form->find("NameEdit")->property("Tag").toInt(), 0);
    // The placeholder for an unknown class bears its class name and holds its children.
    auto* mystery = b.get<dfm::VclPanel>("Mystery");
    EXPECT_EQ(mystery->caption, "TFancyGauge");
    EXPECT_EQ(mystery->bevelOuter, 2);
    EXPECT_EQ(b.form->find("InMystery")->parent(), mystery);
    // A component can have a parsed node and yet no widget; find() looks among the built objects,
    // nonVisualNode() among the nodes.
    EXPECT_EQ(b.form->find("Invisible"), nullptr);
    EXPECT_NE(b.form->nonVisualNode("Invisible"), nullptr);
}

TEST(FormBuilder, NonVisualComponents)
{
    Built b("TControls");
    for (const char* name : {"OpenDialog1", "NetClient"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(b.form->find(name), nullptr);
        ASSERT_NE(b.form->nonVisualNode(name), nullptr);
    }
    // Properties of a component without a widget are still readable from its node, so code can
    // take a dialog filter from the form text.
    EXPECT_EQ(b.form->nonVisualNode("OpenDialog1")->stringProp("Filter"), "Games|*.gam");
    // The prefix is matched in its own letter case only; this one has a Left but no Width.
    EXPECT_EQ(b.form->find("OddClient"), nullptr);
}

TEST(FormBuilder, LabelsSizeToTheirText)
{
    Built b("TControls");
    auto* info = b.get<QLabel>("InfoLabel");
    QFontMetrics fm(info->font());
    const int w = fm.horizontalAdvance("Load");
    // Width and height come from the font and the text "Load", measured here in the same way, so
    // the expectation holds whichever font the platform substitutes.
    EXPECT_EQ(info->geometry(), QRect(8, 40, w, fm.height()));
    EXPECT_EQ(info->textFormat(), Qt::PlainText);
    EXPECT_TRUE(info->property("vclAutoSize").toBool());
    auto* right = b.get<QLabel>("RightLabel");
    // A right-justified label keeps its right edge, here 200, when it takes the width of its text.
    // With a text 24 wide its left would be 200 - 24 = 176.
    EXPECT_EQ(right->geometry(), QRect(200 - w, 40, w, fm.height()));
    EXPECT_TRUE(right->property("vclRightJustify").toBool());
    // The mask drops the vertical flags, which are not under test here.
    EXPECT_EQ(right->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    auto* wrap = b.get<QLabel>("WrapLabel");
    EXPECT_FALSE(wrap->property("vclAutoSize").toBool());
    EXPECT_TRUE(wrap->wordWrap());
    // Colour fills the background only of a label that says it is not transparent.
    EXPECT_FALSE(info->autoFillBackground());
    EXPECT_TRUE(right->autoFillBackground());
    EXPECT_EQ(right->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST(FormBuilder, FontsAndPalettes)
{
    Built b("TControls");
    auto* wrap = b.get<QLabel>("WrapLabel");
    EXPECT_EQ(wrap->font().family(), "Arial");
    EXPECT_EQ(wrap->font().pixelSize(), 10);
    EXPECT_TRUE(wrap->font().bold() && wrap->font().italic());
    // Two palette roles carry the font colour, because Qt widgets differ in the role they draw
    // their text with.
    EXPECT_EQ(wrap->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(wrap->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    auto* apply = b.get<QPushButton>("ApplyButton");
    // With no font of its own in the result, the button shows the family that the form's root has.
    EXPECT_EQ(apply->font().family(), "Microsoft Sans Serif");
    // A disabled edit keeps the background of an enabled one.
    auto* edit = b.get<QLineEdit>("NameEdit");
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base),
              edit->palette().color(QPalette::Active, QPalette::Base));
    auto* gauge = b.get<dfm::VclPanel>("Gauge");
    // isVisibleTo() asks whether the control would show if the window did. isVisible() would be
    // false for every control here, as the window is never shown.
    EXPECT_FALSE(gauge->isVisibleTo(b.form->window));
    EXPECT_FALSE(gauge->isEnabled());
    EXPECT_EQ(gauge->caption, "gauge");
    EXPECT_EQ(gauge->bevelOuter, 0);
    EXPECT_EQ(gauge->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST(FormBuilder, EditsMemosChoices)
{
    Built b("TControls");
    auto* name = b.get<QLineEdit>("NameEdit");
    EXPECT_EQ(name->text(), "abc");
    // The length limit and the digits-only rule sit in a validator attached to the edit. PlainEdit
    // below has none, so a null validator is a normal result and callers must allow for it.
    auto* v = qobject_cast<const dfm::VclEditValidator*>(name->validator());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->maxLength, 3);
    EXPECT_FALSE(v->numbersOnly);
    auto* count = qobject_cast<const dfm::VclEditValidator*>(b.get<QLineEdit>("CountEdit")->validator());
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->numbersOnly);
    EXPECT_EQ(b.get<QLineEdit>("PlainEdit")->validator(), nullptr);

    // The caption of a labelled edit is a separate QLabel, registered under the edit's name with
    // ".EditLabel" added.
    auto* caption = b.get<QLabel>("LabelledEdit.EditLabel");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Port");
    EXPECT_EQ(caption->geometry(), QRect(16, 23, 38, 13));

    auto* memo = b.get<QPlainTextEdit>("NotesMemo");
    EXPECT_EQ(memo->toPlainText(), "first\nsecond");
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(b.get<QPlainTextEdit>("PlainMemo")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    auto* box = b.get<QCheckBox>("OptionBox");
    EXPECT_TRUE(box->isChecked());
    // Right-to-left layout is how a check box gets its box on the right of its text.
    EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);

    auto* list = b.get<QComboBox>("ListCombo");
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->currentIndex(), 1);
    auto* edit = b.get<QComboBox>("EditCombo");
    EXPECT_TRUE(edit->isEditable());
    // An editable combo can show text with no item selected: the index is -1 while the text is
    // "typed". Code must therefore not take the index as proof that the field is empty.
    EXPECT_EQ(edit->currentIndex(), -1);
    EXPECT_EQ(edit->currentText(), "typed");
    EXPECT_EQ(edit->maxVisibleItems(), 8);

    auto* chooser = b.get<QListWidget>("Chooser");
    EXPECT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->selectionMode(), QAbstractItemView::ExtendedSelection);

    auto* status = b.get<dfm::VclStatusBar>("Status");
    EXPECT_EQ(status->panelTexts, (QStringList{"one", "two"}));
    EXPECT_EQ(status->panelWidths, (QList<int>{100, 0}));
    // 2 means docked at the bottom, as the resize test shows for Bar.
    EXPECT_EQ(status->property("vclAlign").toInt(), 2);
}

TEST(FormBuilder, ButtonsAndGlyphs)
{
    Built b("TControls");
    EXPECT_EQ(b.get<QPushButton>("CancelButton")->text(), "Cancel");
    // Qt makes push buttons inside a dialog auto-default, which lets Enter press whichever has the
    // focus; the builder turns that off.
    EXPECT_FALSE(b.get<QPushButton>("ApplyButton")->autoDefault());
    EXPECT_EQ(b.get<QToolButton>("PrevButton")->arrowType(), Qt::LeftArrow);
    EXPECT_EQ(b.get<QToolButton>("NextButton")->arrowType(), Qt::RightArrow);
    // With no arrow and no picture to show, the button offers its own name as its tooltip.
    auto* odd = b.get<QToolButton>("OddButton");
    EXPECT_EQ(odd->arrowType(), Qt::NoArrow);
    EXPECT_EQ(odd->toolTip(), "OddButton");
    auto* glyph = b.get<QToolButton>("GlyphButton");
    EXPECT_FALSE(glyph->icon().isNull());
    EXPECT_EQ(glyph->iconSize(), QSize(16, 16));
    EXPECT_EQ(glyph->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST(FormBuilder, DialogResults)
{
    struct Case {
        const char* button;
        int result;
    };
    // A result of 0 in this table means that the click must leave the dialog's result alone.
    const Case cases[] = {{"CancelButton", 2}, {"SixButton", 6}, {"YesButton", 0}, {"ApplyButton", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A fresh form for each case, since a button with a result ends the dialog it is in.
        Built b("TControls");
        auto* dialog = qobject_cast<QDialog*>(b.form->window.data());
        // QDialog starts with a result of 0, which could not be told from a click that sets 0.
        // Starting from -1 makes an untouched result recognisable.
        dialog->setResult(-1);
        b.get<QPushButton>(c.button)->click();
        EXPECT_EQ(dialog->result(), c.result == 0 ? -1 : c.result);
    }
    // Built as a widget the button only runs its handler.
    Built w("TControls", true);
    w.form->window->show();
    w.get<QPushButton>("CancelButton")->click();
    EXPECT_TRUE(w.form->window->isVisible());
}

TEST(FormBuilder, Timers)
{
    Built b("TControls");
    auto* slow = b.get<QTimer>("SlowTimer");
    // An enabled timer runs as soon as the form is built, even though the window is not shown.
    EXPECT_TRUE(slow->isActive());
    EXPECT_EQ(slow->interval(), 20);
    EXPECT_FALSE(b.get<QTimer>("StoppedTimer")->isActive());
    auto* idle = b.get<QTimer>("IdleTimer");
    EXPECT_FALSE(idle->isActive());
    EXPECT_EQ(idle->interval(), 1000);
}

TEST(FormBuilder, LayoutPropertiesAndResizes)
{
    Built b("TLayout", true);
    QWidget* w = b.form->window;
    struct Case {
        const char* name;
        QVariant align;
        QVariant anchors;
    };
    // Align 1 docks at the top and 2 at the bottom. Anchors add up as bits: 1 left, 2 top, 4
    // right, 8 bottom. So 3 is the top left corner, 12 the bottom right one, 9 left and bottom, 15
    // all four sides, and 0 none. An empty align stands for 0 in the check below.
    const Case cases[] = {
        {"TopPanel", 1, 3}, {"Bar", 2, 3},      {"Pinned", 0, 12},
        {"Stretch", 0, 15}, {"Floating", 0, 0}, {"Holder", QVariant(), 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QObject* o = b.form->find(c.name);
        EXPECT_EQ(o->property("vclAlign"), c.align.isValid() ? c.align : QVariant(0)) << "defaults";
        EXPECT_EQ(o->property("vclAnchors"), c.anchors);
    }
    EXPECT_EQ(b.form->find("Holder")->property("vclDesign").toSize(), QSize(30, 20));
    // Qt holds back resize events for a hidden widget until it is shown, so the window has to be
    // visible before the sizes below can take effect at once.
    w->show();
    w->resize(255, 121);
    EXPECT_EQ(b.get<QWidget>("TopPanel")->geometry(), QRect(0, 0, 255, 20));
    EXPECT_EQ(b.get<QWidget>("Bar")->geometry(), QRect(0, 101, 255, 20));
    // Anchored right and bottom, Pinned keeps its size and its gaps: 255 - 205 - 40 = 10 on the
    // right and 121 - 71 - 20 = 30 below.
    EXPECT_EQ(b.get<QWidget>("Pinned")->geometry(), QRect(205, 71, 40, 20));
    EXPECT_EQ(b.get<QWidget>("Stretch")->geometry(), QRect(10, 30, 155, 41));
    EXPECT_EQ(b.get<QWidget>("Floating")->geometry(), QRect(87, 60, 20, 20));
    EXPECT_EQ(b.get<QWidget>("Holder")->geometry(), QRect(120, 46, 30, 20));
    w->resize(193, 95);
    // Without anchors a control moves by about half the change in size. The window lost 62 in
    // width, and half of that taken from 87 would give 56; the expected 57 shows that a position
    // is not derived from the previous one, so rounding cannot build up over many resizes.
    EXPECT_EQ(b.get<QWidget>("Floating")->geometry(), QRect(57, 48, 20, 20));
    // Anchored on all sides, Stretch keeps its gaps and changes size instead: 193 - 10 - 93 = 90
    // on the right, as at the width of 255, where 255 - 10 - 155 = 90.
    EXPECT_EQ(b.get<QWidget>("Stretch")->geometry(), QRect(10, 30, 93, 15));

    auto* tabs = b.get<dfm::VclTabControl>("Tabs");
    EXPECT_EQ(tabs->tabBar->count(), 2);
    EXPECT_EQ(tabs->tabBar->currentIndex(), 1);
    tabs->show();
    tabs->resize(300, 150);
    // The child fills what the tab strip and border leave: 300 - 4 - 4 = 292 wide and 150 - 22 - 4
    // = 124 high.
    EXPECT_EQ(b.get<QWidget>("InTabs")->geometry(), QRect(4, 22, 292, 124));
}

TEST(FormBuilder, PagesGroupsAndLights)
{
    Built b("TPages");
    auto* pages = b.get<dfm::VclPageControl>("Pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->pageMargins, QMargins(4, 24, 4, 4));
    auto* first = b.get<QWidget>("FirstSheet");
    // A sheet's design size is the page control's less the margins: 392 + 4 + 4 = 400 wide and 272
    // + 24 + 4 = 300 high.
    EXPECT_EQ(first->property("vclDesign").toSize(), QSize(392, 272));
    EXPECT_EQ(pages->currentWidget(), b.get<QWidget>("SecondSheet"));
    // The second page is current although its tab is hidden, so the current page must not be
    // looked for among the visible tabs only.
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_EQ(b.get<QWidget>("SecondSheet")->palette().color(QPalette::Window), QColor(255, 255, 0));
    // A child that is not a sheet stays directly on the page control and does not become a page.
    EXPECT_EQ(b.form->find("Loose")->parent(), pages);
    b.form->window->show();
    EXPECT_EQ(pages->pageStack()->geometry(), QRect(4, 24, 392, 272));
    EXPECT_EQ(b.get<QWidget>("TinySheet")->property("vclDesign").toSize(), QSize(0, 0));

    auto* choice = b.get<dfm::VclRadioGroup>("Choice");
    EXPECT_EQ(choice->group.buttons().size(), 3);
    EXPECT_EQ(choice->columns, 2);
    // No button is chosen at first, which reads as -1.
    EXPECT_EQ(dfm::controlIndex(choice), -1);

    auto* light = b.get<dfm::ZcLightOnOff>("Light");
    EXPECT_TRUE(dfm::isLightOn(light));
    EXPECT_EQ(light->caption, "Plug");
}

TEST(FormBuilder, UpDownWritesItsEdit)
{
    Built b("TControls");
    QStringList seen;
    b.form->bindEvent("CountChange", [&](const dfm::Event& e) {
        // The handler reads the edit's text during the event, so the new text must be in place
        // before OnChange is raised. The sender is the edit, not the up-down control that wrote
        // it.
        seen << e.event + ":" + e.sender->objectName() + ":" + qobject_cast<QLineEdit*>(e.sender)->text();
    });
    int clicks = 0;
    b.form->bind("CountClick", [&] { ++clicks; });
    auto* upDown = b.get<dfm::VclUpDown>("CountUpDown");
    EXPECT_EQ(upDown->associate, b.get<QLineEdit>("CountEdit"));
    upDown->upButton->click();
    // The number is written with a thousands separator, so whoever reads the edit back must accept
    // "1,260".
    EXPECT_EQ(seen, QStringList{"OnChange:CountEdit:1,260"});
    EXPECT_EQ(clicks, 1);
}

TEST(FormBuilder, UnreadableValuesFallBack)
{
    // Damaged values do not stop the build. Window, slider and panel still appear, with usable
    // values in place of those that could not be read; the window gets the 400 x 300 that TMinimal
    // has too.
    Built b("TBroken");
    QWidget* w = b.form->window;
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "never closed");
    EXPECT_EQ(w->size(), QSize(400, 300));
    EXPECT_EQ(w->font().pixelSize(), 11);
    auto* numbers = b.get<QSlider>("Numbers");
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->geometry(), QRect(0, 1, 100, 20));
    EXPECT_EQ(numbers->maximum(), 10);
    EXPECT_EQ(numbers->value(), 4);
    EXPECT_EQ(numbers->property("Tag").toInt(), 0);
    auto* sheet = b.get<dfm::VclPanel>("Sheet");
    EXPECT_EQ(sheet->bevelWidth, 1);
    EXPECT_FALSE(sheet->autoFillBackground());
    // The collection is never closed: it ends with the text, its items kept so far.
    auto* columns = b.get<QTreeWidget>("Columns");
    ASSERT_NE(columns, nullptr);
    EXPECT_FALSE(columns->isHeaderHidden());
    // Fatal, because the header reads below need both columns. An item without readable text still
    // counts as a column, with an empty title.
    ASSERT_EQ(columns->columnCount(), 2);
    EXPECT_EQ(columns->headerItem()->text(0), "Last");
    EXPECT_EQ(columns->columnWidth(0), 40);
    EXPECT_EQ(columns->headerItem()->text(1), "");
}

TEST(FormBuilder, EditLabelPositions)
{
    struct Case {
        const char* position;
        int spacing;
        QPoint expected;
    };
    const QRect edit(57, 19, 28, 21);
    // For a label of 38 x 13, lpLeft gives x = 57 - 38 - 3 = 16 and centres it at y = 19 + (21 -
    // 13) / 2 = 23. lpRight gives 57 + 28 + 3 = 88, which rests on left plus width, as
    // QRect::right() is one less. lpBelow gives 19 + 21 + 5 = 45 and lpAbove 19 - 13 - 3 = 3. An
    // unknown position counts as above: 19 - 13 - 0 = 6.
    const Case cases[] = {
        {"lpLeft", 3, {16, 23}}, {"lpRight", 3, {88, 23}},   {"lpBelow", 5, {57, 45}},
        {"lpAbove", 3, {57, 3}}, {"lpSideways", 0, {57, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        QLabel label;
        label.resize(38, 13);
        dfm::placeEditLabel(&label, edit, c.position, c.spacing);
        EXPECT_EQ(label.pos(), c.expected);
    }
    // Nothing to compare: the call only has to return when there is no label.
    dfm::placeEditLabel(nullptr, edit, "lpLeft", 3);
}

TEST(FormBuilder, RangesShapesImagesAndViews)
{
    Built b("TViews");
    auto* track = b.get<QSlider>("Track");
    EXPECT_EQ(track->orientation(), Qt::Vertical);
    EXPECT_EQ(track->maximum(), 10);
    EXPECT_EQ(track->value(), 3);
    EXPECT_EQ(track->pageStep(), 2);
    EXPECT_EQ(track->tickPosition(), QSlider::NoTicks);
    auto* scroll = b.get<QScrollBar>("Scroll");
    EXPECT_EQ(scroll->orientation(), Qt::Vertical);
    EXPECT_EQ(scroll->maximum(), 100);
    EXPECT_EQ(scroll->pageStep(), 20);
    auto* progress = b.get<QProgressBar>("Progress");
    EXPECT_EQ(progress->maximum(), 50);
    EXPECT_EQ(progress->value(), 20);
    EXPECT_FALSE(progress->isTextVisible());

    auto* many = b.get<dfm::VclShape>("Many");
    EXPECT_FALSE(many->brushClear);
    EXPECT_EQ(many->brushColour, QColor(255, 0, 0));
    EXPECT_EQ(many->penWidth, 4);
    auto* clear = b.get<dfm::VclShape>("Clear");
    EXPECT_TRUE(clear->brushClear);
    EXPECT_EQ(clear->penColour, QColor(255, 0, 0));
    EXPECT_EQ(clear->shape, "stCircle");
    auto* line = b.get<dfm::VclBevel>("Line");
    EXPECT_EQ(line->shape, "bsTopLine");
    EXPECT_TRUE(line->raised);

    auto* picture = b.get<QLabel>("Picture");
    EXPECT_EQ(picture->alignment(), Qt::AlignCenter);
    EXPECT_EQ(picture->property("vclBitmapAlign").toString(), "baTopLeft");
    EXPECT_EQ(picture->property("vclScaleMode").toString(), "smNormal");
    // Without a checkerboard the property is absent, not zero, so readers can use isValid() to
    // tell the two apart.
    EXPECT_FALSE(picture->property("vclCheckerSize").isValid());
    auto* topLeft = b.get<QLabel>("TopLeftPicture");
    EXPECT_EQ(topLeft->alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(topLeft->property("vclScaleMode").toString(), "smStretch");
    EXPECT_EQ(topLeft->property("vclCheckerSize").toInt(), 10);
    EXPECT_EQ(topLeft->property("vclCheckerOn").value<QColor>(), QColor(192, 192, 192));
    EXPECT_EQ(topLeft->property("vclCheckerOff").value<QColor>(), QColor(255, 255, 255));
    EXPECT_EQ(topLeft->frameShadow(), QFrame::Sunken);

    auto* report = b.get<QTreeWidget>("Report");
    EXPECT_FALSE(report->isHeaderHidden());
    // A report is a flat table, so it has no branch markers; Tree below is the opposite, with
    // markers and no header.
    EXPECT_FALSE(report->rootIsDecorated());
    EXPECT_TRUE(report->allColumnsShowFocus());
    ASSERT_EQ(report->columnCount(), 3);
    EXPECT_EQ(report->headerItem()->text(1), "Size");
    EXPECT_EQ(report->columnWidth(0), 90);
    EXPECT_EQ(report->columnWidth(1), 50);
    EXPECT_TRUE(b.get<QTreeWidget>("Icons")->isHeaderHidden());
    auto* tree = b.get<QTreeWidget>("Tree");
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_TRUE(tree->rootIsDecorated());

    auto* box = b.get<QScrollArea>("Box");
    ASSERT_NE(box, nullptr);
    QWidget* inner = box->widget();
    EXPECT_EQ(inner->size(), QSize(196, 96));
    EXPECT_EQ(inner->property("vclDesign").toSize(), QSize(196, 96));
    // Children go to the scroll area's inner widget. Placed on the area itself they would not move
    // when it scrolls.
    EXPECT_EQ(b.form->find("InBox")->parent(), inner);
    // Split becomes a bare QWidget, unlike an unknown class, which gets a panel bearing its class
    // name.
    EXPECT_STREQ(b.form->find("Split")->metaObject()->className(), "QWidget");
    auto* memo = b.get<QPlainTextEdit>("Unwrapped");
    // A memo without wrapping need not have a horizontal bar; the two settings are read
    // separately.
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}
