// The form text of the component properties window, built offscreen: every row of the property
// table has its control in its kind's class on its type's page, with its Tag; the popups; the
// handler names the window binds; and the font display over the real form.
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/panels.h"
#include "forms/tabs.h"
#include "ui/designer/fields.h"
#include "ui/designer/propertiesform.h"
#include "ui/designer/proptable.h"
#include "ui/designer/tests/designerfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>

namespace {

// Each test builds its own form and frees the window with this object. The destructor body runs
// before the members are destroyed, so the window is deleted while form is still alive. Pointers
// taken through find are for use inside the test only, never past the end of its scope.
struct PropertiesForm {
    std::unique_ptr<dfm::Form> form = designer::buildPropertiesForm(nullptr);
    // A constructor cannot use the ASSERT macros, because they return from the function. A failed
    // build is therefore only recorded here, and the tests assert on the window or the root again
    // before they use the form.
    PropertiesForm() { EXPECT_TRUE(form && form->window) << "the form text does not build"; }
    ~PropertiesForm()
    {
        if (form && form->window)
            delete form->window.data();
    }
    // One lookup serves widgets, menus and actions alike, which is why it returns a plain QObject
    // and the callers cast. A name that the form does not have gives nullptr, and the first test
    // relies on that for the absent rows.
    QObject* find(const char* name) const { return form->find(QLatin1String(name)); }
};

// Maps a row's kind letter to the widget class its control must have. qobject_cast also accepts
// subclasses, so an edit or check box class of the dfm namespace passes as its Qt base. A null
// object or an unknown letter gives false, so a new kind fails the first test until it gets a case
// here.
bool inKindsClass(char kind, QObject* o)
{
    switch (kind) {
    case 'k':
    case 'K': return qobject_cast<QCheckBox*>(o) != nullptr;
    case 'i':
    case 'f':
    case 'n': return qobject_cast<QLineEdit*>(o) != nullptr;
    case 'c': return qobject_cast<dfm::VclPanel*>(o) != nullptr;
    case 'b': return qobject_cast<QLabel*>(o) != nullptr;
    case 'r':
        // A row of this kind may stand for one button or for a whole group, so either class will
        // do.
        return qobject_cast<QRadioButton*>(o) != nullptr || qobject_cast<dfm::VclRadioGroup*>(o) != nullptr;
    case 'x': return qobject_cast<QComboBox*>(o) != nullptr;
    default: return false;
    }
}

// Tells which table rows have no control on the form. BandReelLamp21 is absent because the number
// after the prefix, 21, is above 20, while BandReelLamp20 must exist. The first test counts the
// rows excused here, so widening this rule also changes that total.
bool isAbsent(const std::string& name)
{
    if (name == "LevelOff" || name == "OffLevel")
        return true;
    // The prefix is 12 characters long, so name[12] is the first character after it and the size
    // test must come before that access. The digit test keeps std::stoi from throwing on a name
    // that goes on with letters. The cast is there because isdigit is undefined for negative char
    // values.
    if (name.rfind("BandReelLamp", 0) == 0 && name.size() > 12 &&
        std::isdigit(static_cast<unsigned char>(name[12])))
        return std::stoi(name.substr(12)) > 20;
    return false;
}

// Walks the form tree from a node downwards and adds the value of each event property to the set.
// A handler shared by many controls ends up in the set once, so the result tells whether a name is
// used, not how often. The caller's set is added to, not cleared.
void collectHandlers(const dfm::Node& n, std::set<std::string>& out)
{
    // An event property is "On" followed by a capital: OnChange counts, while a bare On or a word
    // such as Only does not. The size test comes first, so that prop[2] exists.
    for (const auto& [prop, value] : n.properties)
        if (prop.size() > 2 && prop.compare(0, 2, "On") == 0 &&
            std::isupper(static_cast<unsigned char>(prop[2])))
            out.insert(value);
    for (const dfm::Node& c : n.children)
        collectHandlers(c, out);
}

} // namespace

// Goes through the property table row by row and looks each control up in the built form. The
// table and the form text are written separately, and this test is what keeps names, classes,
// Tags, pages and popups in step when either of them changes.
TEST(PropertiesFormText, EveryRowHasItsControlOnItsPage)
{
    PropertiesForm f;
    ASSERT_TRUE(f.form->window);
    auto* pages = qobject_cast<QTabWidget*>(f.find("Pages"));
    ASSERT_NE(pages, nullptr);
    // Compared with a fixed number at the end, so that isAbsent cannot quietly excuse more rows
    // than the form really lacks: 20 band reel lamps and two further names.
    int absent = 0;
    for (const designer::PropertyDescriptor& d : designer::propertyDescriptors()) {
        SCOPED_TRACE(std::string(d.control) + " of type " + std::to_string(d.type));
        QObject* o = f.find(d.control);
        // An absent row must really be missing from the form. If someone adds the control, this
        // fails and isAbsent has to be narrowed. The remaining checks need an object, hence the
        // continue.
        if (isAbsent(d.control)) {
            EXPECT_EQ(o, nullptr);
            ++absent;
            continue;
        }
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(inKindsClass(d.kind, o)) << o->metaObject()->className();
        // The Tag on the form and the index in the table are the same number. An object without a
        // Tag property reads as 0, so for a row with index 0 a missing Tag passes as well.
        EXPECT_EQ(o->property("Tag").toInt(), d.index);
        // On the page of its type.
        auto* page = qobject_cast<QWidget*>(f.find(designer::propertyPageOf(d.type).toLatin1().constData()));
        ASSERT_NE(page, nullptr);
        auto* w = qobject_cast<QWidget*>(o);
        ASSERT_NE(w, nullptr);
        // isAncestorOf holds at any depth, so a control inside a group box on the page counts as
        // being on the page.
        EXPECT_TRUE(page->isAncestorOf(w)) << "not on " << designer::propertyPageOf(d.type).toStdString();
        // Pictures and colours open their popups.
        if (d.kind == 'b')
            EXPECT_EQ(f.form->root->findNode(d.control)->stringProp("PopupMenu"),
                      QStringLiteral("ImageMenu"));
        // The popup is read from the node tree of the form text and not from the built widget, so
        // this checks what the text says, whatever the builder makes of it.
        if (d.kind == 'c')
            EXPECT_EQ(f.form->root->findNode(d.control)->stringProp("PopupMenu"),
                      QStringLiteral("ColourMenu"));
    }
    // BandReelLamp21 to 40, LevelOff and OffLevel.
    EXPECT_EQ(absent, 22);
}

// Checks the map from component type to page name against the pages the form has. Several types
// may share a page, so the test runs from type to page and then compares the totals.
TEST(PropertiesFormText, PagesOfTheMap)
{
    PropertiesForm f;
    ASSERT_TRUE(f.form->window);
    auto* pages = qobject_cast<QTabWidget*>(f.find("Pages"));
    ASSERT_NE(pages, nullptr);
    std::set<QString> names;
    // The key is the object name of the page widget, not the caption on its tab, because
    // propertyPageOf returns object names and the pages are looked up by them.
    for (int i = 0; i < pages->count(); ++i)
        names.insert(pages->widget(i)->objectName());
    // A type without a page of its own still has to give the name of an existing page, so each of
    // the 49 types from 0 to 48 is tried.
    for (int type = 0; type <= 48; ++type) {
        const QString page = designer::propertyPageOf(type);
        EXPECT_TRUE(names.count(page)) << type << " " << page.toStdString();
    }
    // The names that differ from the type's own.
    EXPECT_EQ(designer::propertyPageOf(22), QStringLiteral("EpochAlpha"));
    EXPECT_EQ(designer::propertyPageOf(33), QStringLiteral("ACEVideo"));
    EXPECT_EQ(designer::propertyPageOf(44), QStringLiteral("DotMatrix"));
    EXPECT_EQ(designer::propertyPageOf(46), QStringLiteral("DotMatrix"));
    EXPECT_EQ(designer::propertyPageOf(2), QStringLiteral("None"));
    EXPECT_EQ(designer::propertyPageOf(42), QStringLiteral("None"));
    // The set drops repeated names, so equal sizes mean that each page has its own name. With two
    // pages of one name, a lookup by name could not tell them apart.
    EXPECT_EQ(static_cast<int>(names.size()), pages->count()) << "two pages of one name";
    // 37 names of the map (the three matrices share one) and the page of every other type.
    EXPECT_EQ(pages->count(), 38);
}

// Checks a fixed list of controls by name, class and Tag. Renaming one of them in the form text,
// or changing its Tag, has to be matched here.
TEST(PropertiesFormText, CommonControls)
{
    PropertiesForm f;
    ASSERT_TRUE(f.form->window);
    struct Case {
        const char* name;
        const char* cls;
        int tag;
    };
    // The class is tested with inherits, so an entry of QWidget or QLabel also accepts subclasses.
    // Tag 0 is also what a control without a Tag gives. Numbered controls start from different
    // values: Test1 to Test4 run from 0 to 3, Flash1 to Flash4 from 32 to 35, and SSBDigit1 to
    // SSBDigit8 from 15 to 22.
    const Case cases[] = {
        {"PosX", "dfm::VclEdit", 0},
        {"PosY", "dfm::VclEdit", 0},
        {"PosWidth", "dfm::VclEdit", 0},
        {"PosHeight", "dfm::VclEdit", 1},
        {"Angle", "dfm::VclEdit", 1},
        {"UpDownX", "dfm::VclUpDown", 0},
        {"UpDownY", "dfm::VclUpDown", 0},
        {"UpDownWidth", "dfm::VclUpDown", 0},
        {"UpDownHeight", "dfm::VclUpDown", 0},
        {"UpDownAngle", "dfm::VclUpDown", 0},
        {"ComponentText", "QPlainTextEdit", 0},
        {"TextTab", "dfm::VclTabSet", 0},
        {"FontName", "QLabel", 0},
        {"Font", "QPushButton", 0},
        {"Apply", "QPushButton", 0},
        {"Undo", "QPushButton", 0},
        {"Previous", "QPushButton", -1},
        {"Next", "QPushButton", 1},
        {"StatusBar1", "dfm::VclStatusBar", 0},
        {"Result", "QWidget", 0},
        {"OverlayPage", "QWidget", 0},
        {"Combined", "QLabel", -1},
        {"CombinedOverlay", "QLabel", 0},
        {"ShowAlpha", "dfm::VclCheckBox", 0},
        {"Page1", "QToolButton", 0},
        {"Page2", "QToolButton", 0},
        {"Page3", "QToolButton", 0},
        {"Lamp1", "QGroupBox", 0},
        {"Lamp4", "QGroupBox", 0},
        {"LampProp1", "dfm::VclEdit", 1},
        {"LampProp2", "dfm::VclEdit", 2},
        {"LampPropType1", "QLabel", 0},
        {"LampPropType2", "QLabel", 0},
        {"Test1", "QToolButton", 0},
        {"Test4", "QToolButton", 3},
        {"Flash1", "QToolButton", 32},
        {"Flash4", "QToolButton", 35},
        {"Brightness2", "QScrollBar", 1},
        {"SpeedButton5", "QToolButton", 0},
        {"SpeedButton6", "QToolButton", 1},
        {"PrismTest2", "QToolButton", 1},
        {"LabelTest", "QToolButton", 0},
        {"TestReelLamp3", "QToolButton", 2},
        {"DiscReelTest1", "QToolButton", 2},
        {"DiscReelTest2", "QToolButton", 1},
        {"TestButton", "QToolButton", 0},
        {"BandReelTest2", "QToolButton", 1},
        {"FlipReelTest3", "QToolButton", 2},
        {"SevenSegmentTest", "QToolButton", 0},
        {"LampShortcut", "dfm::VclEdit", 0},
        {"LampShortcut2", "dfm::VclEdit", 1},
        {"ButtonShortcut", "dfm::VclEdit", 0},
        {"ButtonShortcut2", "dfm::VclEdit", 1},
        {"LampTextColour", "dfm::VclPanel", 0},
        {"ButtonTextColour", "dfm::VclPanel", 0},
        {"LabelTextColour", "dfm::VclPanel", 0},
        {"CheckboxTextColour", "dfm::VclPanel", 0},
        {"Digits", "dfm::VclTabControl", 0},
        {"SSBDigit1", "dfm::VclEdit", 15},
        {"SSBDigit8", "dfm::VclEdit", 22},
        {"SSDPOff", "dfm::VclCheckBox", 8},
        {"ReelDouble", "dfm::VclCheckBox", 8},
        {"ReelIGT", "dfm::VclCheckBox", 9},
        {"RotateLeft", "QPushButton", -1},
        {"RotateRight", "QPushButton", 1},
        {"Fill16", "QPushButton", 16},
        {"LampNum", "dfm::VclEdit", 0},
        {"UpDown46", "dfm::VclUpDown", 0},
        {"UpDown47", "dfm::VclUpDown", 0},
        {"UpDown49", "dfm::VclUpDown", 0},
        {"Label361", "QLabel", 0},
        {"Label402", "QLabel", 0},
        {"TransparencyType", "QComboBox", 0},
        {"LampPositions", "QLabel", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject* o = f.find(c.name);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->inherits(c.cls)) << o->metaObject()->className();
        EXPECT_EQ(o->property("Tag").toInt(), c.tag);
    }
    // This is the state the form text itself gives, before any record is shown: nothing has been
    // changed yet, so there is nothing to apply or undo.
    EXPECT_FALSE(qobject_cast<QWidget*>(f.find("Apply"))->isEnabled());
    EXPECT_FALSE(qobject_cast<QWidget*>(f.find("Undo"))->isEnabled());
    EXPECT_TRUE(qobject_cast<QWidget*>(f.find("Next"))->isEnabled());
    EXPECT_EQ(static_cast<dfm::VclStatusBar*>(f.find("StatusBar1"))->panelTexts.size(), 5);
    // The combo boxes whose items the form gives.
    EXPECT_EQ(qobject_cast<QComboBox*>(f.find("LampShape"))->count(), 18);
    // Item positions count from 0, so DP is the eighth entry. Checking one entry by its position
    // also catches an item inserted or dropped before it.
    EXPECT_EQ(qobject_cast<QComboBox*>(f.find("LEDSegment"))->itemText(7), QStringLiteral("DP"));
    EXPECT_EQ(qobject_cast<QComboBox*>(f.find("ReelOffColour2"))->itemText(3), QStringLiteral("White"));
    EXPECT_EQ(qobject_cast<QComboBox*>(f.find("TransparencyType"))->itemText(2),
              QStringLiteral("Use Alpha Channel"));
    // The two result views are on the second page control, not among the property pages.
    auto* pages = qobject_cast<QWidget*>(f.find("Pages"));
    EXPECT_FALSE(pages->isAncestorOf(qobject_cast<QWidget*>(f.find("Combined"))));
    EXPECT_TRUE(
        qobject_cast<QWidget*>(f.find("Result"))->isAncestorOf(qobject_cast<QWidget*>(f.find("Combined"))));
}

// Checks the three popup menus: the image menu by name, order, caption and Tag, the colour menu by
// its captions, and the shortcut menu by its single entry. It ends by counting how many nodes of
// the form open the first two.
TEST(PropertiesFormText, Popups)
{
    PropertiesForm f;
    ASSERT_TRUE(f.form->window);
    QMenu* image = f.form->findMenu(QStringLiteral("ImageMenu"));
    ASSERT_NE(image, nullptr);
    struct Item {
        const char* name;
        const char* caption;
        int tag;
    };
    // The entries stand in menu order, because the loop below compares entry i with action i of
    // the built menu. A new menu item has to be added at its own place here, and the two counts of
    // 26 raised with it.
    const Item items[] = {
        {"GraphicEditor1", "Open in Graphic Editor", 0},
        {"LoadBitmap1", "Load Image", 0},
        {"LoadImageandResize1", "Load Image and Resize", 1},
        {"LoadImageandMask1", "Load Image and Mask", 2},
        {"LoadOverlay1", "Load Overlay Image", 0},
        {"Split1", "Double Up", 0},
        {"SaveBitmap1", "Save Bitmap", 0},
        {"ResizeComponent", "Resize Comp to Bitmap Size", 0},
        {"ResizeBitmap", "Resize Bitmap to Comp Size", 0},
        {"Copy1", "Copy", 0},
        {"Paste1", "Paste", 0},
        {"PasteColour", "Paste Colour", 0},
        {"FillWithColour", "Fill With Colour", 0},
        {"Preview1", "Preview", 0},
        {"MaskWith", "Mask from", 0},
        {"RemoveTransparency", "Remove Transparency", 0},
        {"Transparency1", "Transparency", 0},
        {"CreateOverlay", "Create Overlay", 0},
        {"ExtractBackground", "Extract Background", 0},
        {"ExtractFromLampCreator1", "Extract From Lamp Creator", 0},
        {"CaptureAll", "Capture All", 0},
        {"DefaultBitmap", "Default", 0},
        {"CreateLampMask1", "Create/Update Lamp Mask", 0},
        {"DiscReelEditor", "Disc Reel Editor", 0},
        {"CreateGradientMask1", "Create Gradient Mask", 0},
        {"Clear1", "Clear", 0},
    };
    const QList<QAction*> actions = image->actions();
    // This has to be an ASSERT: the loop indexes actions up to 25 and would run past the end of a
    // shorter menu.
    ASSERT_EQ(actions.size(), 26);
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(items[i].name);
        QObject* o = f.find(items[i].name);
        ASSERT_NE(o, nullptr);
        QAction* a = qobject_cast<QAction*>(o);
        // An entry that opens a submenu is found as a QMenu, not as a QAction. The parent menu
        // lists it through its menuAction, so the order, caption and Tag are compared on that
        // action. MaskWith and Transparency1 are such entries.
        if (auto* sub = qobject_cast<QMenu*>(o))
            a = sub->menuAction();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(actions[i], a) << "out of order";
        EXPECT_EQ(a->text(), QString::fromUtf8(items[i].caption));
        EXPECT_EQ(a->property("Tag").toInt(), items[i].tag);
    }
    const Item subItems[] = {{"Off1", "Off Image", 1},
                             {"On11", "On 1 Image", 2},
                             {"On21", "On 2 Image", 4},
                             {"AllOnImages1", "All On Images", 30},
                             {"SetTransBL", "Set from Bottom Left", 0},
                             {"SetTransC", "Set from Centre", 1},
                             {"SetFromCursor1", "Set from Cursor Pos", 2},
                             {"ClearTrans", "Clear", 3}};
    // These entries are looked up by name over the whole form, so neither their order nor the
    // submenu they sit in is checked here. The sizes of the two submenus are checked separately
    // below.
    for (const Item& it : subItems) {
        auto* a = qobject_cast<QAction*>(f.find(it.name));
        ASSERT_NE(a, nullptr) << it.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(it.caption));
        EXPECT_EQ(a->property("Tag").toInt(), it.tag);
    }
    EXPECT_EQ(qobject_cast<QMenu*>(f.find("MaskWith"))->actions().size(), 4);
    EXPECT_EQ(qobject_cast<QMenu*>(f.find("Transparency1"))->actions().size(), 4);

    QMenu* colour = f.form->findMenu(QStringLiteral("ColourMenu"));
    ASSERT_NE(colour, nullptr);
    QStringList captions;
    for (QAction* a : colour->actions())
        captions << a->text();
    // Comparing the whole list at once checks the number, the order and the wording of the
    // captions together.
    EXPECT_EQ(captions, (QStringList{"Set Colour", "Default", "Copy", "Paste", "Modify Colour"}));
    QMenu* shortcut = f.form->findMenu(QStringLiteral("ShortcutPopup"));
    ASSERT_NE(shortcut, nullptr);
    ASSERT_EQ(shortcut->actions().size(), 1);
    // The caption is the same as that of Clear1 in the image menu, so only the object name tells
    // the two entries apart.
    EXPECT_EQ(shortcut->actions()[0]->objectName(), QStringLiteral("Clear2"));
    EXPECT_EQ(shortcut->actions()[0]->text(), QStringLiteral("Clear"));

    // Every colour panel opens the colour menu (the table's 75 and the four text colours); every
    // picture field of the table, the lamp positions, the character set and bonus reel mask
    // pictures and the two result views open the image menu.
    int colourPanels = 0;
    int imageFields = 0;
    // A std::function and not a plain auto lambda, because the walk has to call itself by name for
    // the children. Both counters are captured by reference and run over the whole tree.
    std::function<void(const dfm::Node&)> count = [&](const dfm::Node& n) {
        if (n.stringProp("PopupMenu") == QLatin1String("ColourMenu"))
            ++colourPanels;
        if (n.stringProp("PopupMenu") == QLatin1String("ImageMenu"))
            ++imageFields;
        for (const dfm::Node& c : n.children)
            count(c);
    };
    count(*f.form->root);
    EXPECT_EQ(colourPanels, 79);
    EXPECT_EQ(imageFields, 54);
}

// Gathers the handler names that the form text raises and checks that every name in the lists
// below is among them. A misspelt name on either side shows up here. The check goes one way only:
// a handler that the form names and the lists lack is not reported.
TEST(PropertiesFormText, NamesEveryHandlerTheWindowBinds)
{
    PropertiesForm f;
    ASSERT_TRUE(f.form->root);
    std::set<std::string> named;
    collectHandlers(*f.form->root, named);
    const char* const bound[] = {
        // The window's own.
        "BoundsChange1",
        "ApplyClick",
        "UndoClick",
        "PreviousNextClick",
        "FontClick",
        "ColourMouseDown",
        // Tests.
        "TestMouseDown",
        "TestMouseUp",
        "BrightnessChange",
        "LabelTestMouseDown",
        "LabelTestMouseUp",
        "TestReelLamp1Click",
        "DiscReelTestMouseDown",
        "DiscReelTestMouseUp",
        "SpeedButton8MouseDown",
        "SpeedButton8MouseUp",
        "BandReelTestMouseDown",
        "BandReelTestMouseUp",
        "FlipReelTestMouseDown",
        "FlipReelTestMouseUp",
        "SevenSegmentTestClick",
        // Coins and keys.
        "CoinChange",
        "EffectChange",
        "ShortcutChange",
        "Clear2Click",
        // Image and colour menus.
        "ImageMenuPopup",
        "LoadBitmap1Click",
        "LoadOverlay1Click",
        "Split1Click",
        "SaveBitmap1Click",
        "ResizeComponentClick",
        "ResizeBitmapClick",
        "Copy1Click",
        "Paste1Click",
        "PasteColourClick",
        "FillWithColourClick",
        "Preview1Click",
        "DiscReelEditorClick",
        "GraphicEditor1Click",
        "ExtractFromLampCreator1Click",
        "MaskImage",
        "RemoveTransparencyClick",
        "SetTransClick",
        "CreateOverlayClick",
        "ExtractBackgroundClick",
        "CaptureAllClick",
        "DefaultBitmapClick",
        "CreateLampMask1Click",
        "CreateGradientMask1Click",
        "Clear1Click",
        "ColourMenuPopup",
        "SetColourClick",
        "CopyClick",
        "PasteClick",
        "DefaultClick",
        "ModifyColourClick",
    };
    // The sum follows the groups of the array: 6 for the window, 15 for tests, 4 for coins and
    // keys, 31 for the menus, 56 in all. It has to be changed along with the list. The unsigned
    // suffixes match the type of std::size.
    EXPECT_EQ(std::size(bound), 6u + 15u + 4u + 31u);
    for (const char* h : bound)
        EXPECT_TRUE(named.count(h)) << h;
    // The general table, which every page's controls raise.
    const std::set<std::string> general(designer::generalHandlerNames().begin(),
                                        designer::generalHandlerNames().end());
    // The set drops repeats, so 81 is the number of distinct names. Its two iterators come from
    // separate calls, which works only if generalHandlerNames hands back the same list each time.
    EXPECT_EQ(general.size(), 81u) << "no name twice";
    for (const char* h : designer::generalHandlerNames())
        EXPECT_TRUE(named.count(h)) << h;
    // The band reel's lamp edits raise the handler that stores lamp numbers by Tag.
    for (int i = 1; i <= 20; ++i) {
        // The loop stops at 20 because the form has no edits from BandReelLamp21 on, and findNode
        // would have no node to return for them.
        const std::string name = "BandReelLamp" + std::to_string(i);
        EXPECT_EQ(f.form->root->findNode(name)->stringProp("OnChange"), QStringLiteral("BandReelEditChange"));
    }
    // The fallback of 0 differs from the expected 48, so a missing Tag fails as well as a wrong
    // one.
    EXPECT_EQ(f.form->root->findNode("BandReelNumber")->intProp("Tag", 0), 48);
    // The first lamp edit has no handler of its own. It shares BandReelEditChange with the other
    // nineteen, and a separate handler must not come back into the form text.
    EXPECT_EQ(named.count("BandReelLamp1Change"), 0u);
}

// Runs showTextAndFont on the real form and checks the three controls it touches: the font name,
// the text editor and the lamp's text colour panel. The cases share one form, so the state left by
// one step is the starting point of the next.
TEST(FontFields, ShownOnTheFormsControls)
{
    PropertiesForm f;
    ASSERT_TRUE(f.form->window);
    auto* text = qobject_cast<QPlainTextEdit*>(f.find("ComponentText"));
    auto* name = qobject_cast<QLabel*>(f.find("FontName"));
    auto* panel = qobject_cast<QWidget*>(f.find("LampTextColour"));
    ASSERT_TRUE(text && name && panel);
    // nameColour is the colour expected for the font name: black for an installed family, in
    // whatever letter case it is written, and red for one that is missing. The black flag goes to
    // showTextAndFont and decides whether the editor's text is black or takes the font's own
    // colour.
    struct Case {
        const char* family;
        bool black;
        QColor nameColour;
    };
    // DejaVu Sans comes with fonts-dejavu-core, which the build installs.
    const Case cases[] = {{"DejaVu Sans", true, Qt::black},
                          {"dejavu sans", false, Qt::black},
                          {"DEJAVU SANS", true, Qt::black},
                          {"No Such Family Zq", false, QColor(255, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        tamb::RecTags rec;
        rec.type = 4;
        // For type 4, position 0 reads its font from tag 39 of the base list. The colour 0x0000FF
        // has its low byte set, which is red in the stored order, so the panel must end up with
        // 0xFF0000.
        tamb::setTag(rec.base, 39, designertest::fontValue(c.family, 8, 0, 0x0000FF, 1));
        // Clears the colour left by the case before, which is the same in every case, so the check
        // below passes only if this call sets it.
        panel->setProperty("rgb", QVariant());
        ASSERT_TRUE(designer::showTextAndFont(*f.form, rec, 0, c.black));
        EXPECT_EQ(name->text(), QString::fromLatin1(c.family));
        EXPECT_EQ(name->palette().color(QPalette::Active, QPalette::WindowText), c.nameColour);
        // A palette keeps separate colours for its groups, so the name's colour has to be set for
        // the disabled group too. Otherwise a missing font would lose its red on a disabled label.
        EXPECT_EQ(name->palette().color(QPalette::Disabled, QPalette::WindowText), c.nameColour);
        // Size 8 comes out as 11 pixels, in line with 8 * 96 / 72 = 10.67 rounded to the nearest
        // pixel.
        EXPECT_EQ(text->font().pixelSize(), 11);
        EXPECT_EQ(text->font().weight(), QFont::Bold);
        EXPECT_EQ(text->palette().color(QPalette::Inactive, QPalette::Text),
                  c.black ? QColor(Qt::black) : QColor(255, 0, 0));
        // The text colour panel of a lamp shows the font's colour, stored 0x00BBGGRR.
        EXPECT_EQ(panel->property("rgb").toUInt(), 0xFF0000u);
    }
    // A font that cannot be read: the name goes, the editor keeps its font, the panel its colour.
    tamb::RecTags rec;
    rec.type = 4;
    tamb::setTag(rec.base, 39, tamb::Bytes{200, 0, 0, 0, 'x'});
    // The font left by the last case and a marker colour that no case uses serve as the state
    // before the call, so any write to the editor's font or the panel shows up below.
    const QFont before = text->font();
    panel->setProperty("rgb", 0x123456u);
    EXPECT_FALSE(designer::showTextAndFont(*f.form, rec, 0, true));
    EXPECT_EQ(name->text(), QString());
    // The last case left the name in red for its missing family, so this also shows that the
    // colour goes back to black.
    EXPECT_EQ(name->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(text->font(), before);
    EXPECT_EQ(panel->property("rgb").toUInt(), 0x123456u);
    // Position 3 of a lamp reads its own tag; another type leaves the lamp's panel alone.
    tamb::setTag(rec.typeTags, 29, designertest::fontValue("DejaVu Sans", 0, 0, 0x00FF00, 0));
    EXPECT_TRUE(designer::showTextAndFont(*f.form, rec, 3, false));
    // Qt does not accept a pixel size of 0, so a font stored with size 0 is shown at the smallest
    // valid size.
    EXPECT_EQ(text->font().pixelSize(), 1);
    // Green is the middle byte, so it reads the same in the stored and in the shown order. The
    // swap of red and blue is covered by the red font above.
    EXPECT_EQ(panel->property("rgb").toUInt(), 0x00FF00u);
    rec.type = 3;
    EXPECT_TRUE(designer::showTextAndFont(*f.form, rec, 3, false));
    EXPECT_EQ(panel->property("rgb").toUInt(), 0x00FF00u);
    EXPECT_FALSE(designer::showTextAndFont(*f.form, rec, 9, false));
}

TEST(FontFields, ImageFieldOfTheForm)
{
    PropertiesForm f;
    ASSERT_TRUE(f.form->window);
    auto* label = qobject_cast<QLabel*>(f.find("OffImage"));
    ASSERT_NE(label, nullptr);
    // A form's picture field has its checkerboard: an empty field shows it bare.
    designer::showImageField(*f.form, QStringLiteral("OffImage"), {});
    // Stops here on a null pixmap, whose size of 0 by 0 would make the size comparison below say
    // little about the cause.
    ASSERT_FALSE(label->pixmap().isNull());
    EXPECT_EQ(label->pixmap().size(), label->size());
    // No such control: nothing happens.
    designer::showImageField(*f.form, QStringLiteral("NoSuchImage"), {});
}

TEST(PropertiesFormText, PagesAreLaidOutWithoutOverlaps)
{
    PropertiesForm f;
    ASSERT_TRUE(f.form->window);
    auto* pages = qobject_cast<QTabWidget*>(f.find("Pages"));
    ASSERT_NE(pages, nullptr);
    // Every control of a page (and of a lamp box) lies inside it and clear of the others.
    std::function<void(QWidget*)> check = [&](QWidget* parent) {
        // Prefers the size kept in the vclDesign property and falls back to the widget's present
        // size. Without the property, toSize gives an invalid size of -1 by -1, which is what
        // isValid tells apart.
        const QSize design = parent->property("vclDesign").toSize().isValid()
                                 ? parent->property("vclDesign").toSize()
                                 : parent->size();
        // A child's geometry is relative to its parent, so the area starts at 0, 0 wherever the
        // parent itself lies.
        const QRect area(QPoint(0, 0), design);
        QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i < children.size(); ++i) {
            QWidget* a = children[i];
            // Widgets without an object name are left out of both checks.
            if (a->objectName().isEmpty())
                continue;
            EXPECT_TRUE(area.contains(a->geometry()))
                << a->objectName().toStdString() << " outside " << parent->objectName().toStdString();
            for (int j = i + 1; j < children.size(); ++j) {
                QWidget* b = children[j];
                if (b->objectName().isEmpty())
                    continue;
                // Controls may touch: one that covers x 0 to 9 and a neighbour that starts at x 10
                // do not intersect. Starting j after i compares each pair once.
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " over " << b->objectName().toStdString();
            }
            // Only group boxes are entered. The children of other containers are not compared,
            // while the container itself is checked as one rectangle.
            if (qobject_cast<QGroupBox*>(a))
                check(a);
        }
    };
    for (int i = 0; i < pages->count(); ++i)
        check(pages->widget(i));
}
