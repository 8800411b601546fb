// The control builder: one Qt object per visual component of a form text, chosen by class name.
#include "forms/colours.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "forms/panels.h"
#include "forms/rocker.h"
#include "forms/tabs.h"
#include "forms/tabset.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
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

#include <initializer_list>
#include <string_view>

namespace dfm {

namespace {

bool oneOf(const std::string& v, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (v == n)
            return true;
    return false;
}

// The size test has to come first. For a shorter s the unsigned subtraction would wrap to a huge
// offset and substr would throw.
bool endsWith(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail;
}

// Matches by exact name, by the ending "Dialog" and by the beginning "TNetHTTP"; rfind with
// position 0 tests the start of the string alone. A class accepted here gets no Qt object, so a
// visual class whose name ends in "Dialog" would vanish from the form.
bool isNonVisual(const std::string& c)
{
    return oneOf(c, {"TMainMenu", "TPopupMenu", "TImageList", "TBitmap32List", "TApplicationEvents",
                     "TThreadedTimer"}) ||
           endsWith(c, "Dialog") || c.rfind("TNetHTTP", 0) == 0;
}

bool isLabelClass(const std::string& c)
{
    return oneOf(c, {"TLabel", "TStaticText", "TzcURLLabel", "Tz3DLabel", "TzcCreditScroll"});
}

// A Width of a column or a status panel: its leading decimal digits, 0 when there are none.
int leadingDigits(const std::string& v)
{
    // Kept in 64 bits and capped after each digit, so the largest intermediate value is 2147483647
    // * 10 + 9 and cannot overflow. "120" gives 120, "12x" gives 12, and "-5" gives 0 because the
    // minus sign ends the scan at once.
    long long n = 0;
    for (std::size_t i = 0; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        n = std::min<long long>(n * 10 + (v[i] - '0'), INT_MAX);
    return int(n);
}

// Finds a property within one collection item, where a name may occur twice: last picks the final
// occurrence, otherwise the first. The pointer refers into item and is null when the name is
// absent, which callers use to tell a missing value from an empty one.
const std::string* itemValue(const std::vector<Pair>& item, std::string_view name, bool last)
{
    const std::string* found = nullptr;
    for (const auto& p : item) {
        if (p.first == name) {
            found = &p.second;
            if (!last)
                break;
        }
    }
    return found;
}

// Gives the number a button ends its dialog with, 0 meaning that it ends none. The named forms are
// tested before the number, so Kind = bkOK yields 1 without a ModalResult and also beats a numeric
// one, while ModalResult = 6 on a plain button yields 6.
int modalResult(const Node& n)
{
    const QString mr = n.stringProp("ModalResult"), kind = n.stringProp("Kind");
    if (mr == QLatin1String("mrOk") || kind == QLatin1String("bkOK"))
        return 1;
    if (mr == QLatin1String("mrCancel") || kind == QLatin1String("bkCancel"))
        return 2;
    return n.intProp("ModalResult", 0);
}

// Returns the horizontal part alone, so a caller that wants vertical placement has to add it. A
// missing or unknown name gives def.
Qt::Alignment horizontalAlignment(const QString& a, Qt::Alignment def)
{
    if (a == QLatin1String("taRightJustify"))
        return Qt::AlignRight;
    if (a == QLatin1String("taCenter"))
        return Qt::AlignHCenter;
    if (a == QLatin1String("taLeftJustify"))
        return Qt::AlignLeft;
    return def;
}

// Edits a copy of the palette and sets it back, because a widget's palette cannot be changed in
// place. Setting a role without naming a colour group covers the active, inactive and disabled
// looks together.
void setPaletteColour(QWidget* w, std::initializer_list<QPalette::ColorRole> roles, const QColor& c)
{
    QPalette pal = w->palette();
    for (auto role : roles)
        pal.setColor(role, c);
    w->setPalette(pal);
}

} // namespace

// Puts a label beside the rectangle r with a gap of s. It works from the label's current size, so
// resize the label first. With the top of r at 50, a gap of 3 and a label 13 high, the default
// position gives 50 - 3 - 13 = 34. Unknown positions count as above, and a null label is ignored.
void placeEditLabel(QWidget* label, const QRect& r, const QString& position, int s)
{
    if (!label)
        return;
    const int w = label->width(), h = label->height();
    if (position == QLatin1String("lpLeft"))
        label->move(r.left() - s - w, r.top() + (r.height() - h) / 2);
    else if (position == QLatin1String("lpRight"))
        label->move(r.left() + r.width() + s, r.top() + (r.height() - h) / 2);
    else if (position == QLatin1String("lpBelow"))
        label->move(r.left(), r.top() + r.height() + s);
    else
        label->move(r.left(), r.top() - s - h);
}

// Builds everything below one node in passes: create the controls, tie the up-downs to their
// edits, then store the layout data on the widgets. createControl calls back into this for
// containers, so the nesting of the text becomes the nesting of the widgets.
void Form::buildChildren(const Node& node, QWidget* parent, const QFont& parentFont)
{
    // All siblings are created before any link is made, because Associate may name an edit that
    // comes later in the text.
    for (const Node& child : node.children)
        createControl(child, parent, parentFont);

    for (const Node& child : node.children) {
        if (child.className != "TUpDown")
            continue;
        auto* upDown = qobject_cast<VclUpDown*>(find(QString::fromStdString(child.name)));
        const std::string* assoc = child.findProp("Associate");
        if (!upDown || !assoc)
            continue;
        // The value goes through propertyText before the lookup, since findProp hands out the
        // property as it stands in the form text. An associate that is missing or is not a line
        // edit leaves the up-down unlinked.
        const QString assocName = propertyText(*assoc);
        auto* edit = qobject_cast<QLineEdit*>(find(assocName));
        if (!edit)
            continue;
        upDown->associate = edit;
        // Despite its name, this lookup is used here to get the form node of the edit, a visible
        // control. It may return null, hence the test before OnChange is read.
        const Node* editNode = nonVisualNode(assocName);
        if (editNode && editNode->findProp("OnChange")) {
            const QString handler = editNode->stringProp("OnChange");
            // The callback can outlive this loop and the edit, so it copies the handler name and
            // holds the edit through a QPointer, which turns null when the edit is deleted.
            QPointer<QObject> sender(edit);
            upDown->onAssociateChanged = guarded([handler, sender](Form* f) {
                f->dispatch(handler, QStringLiteral("OnChange"), sender, nullptr);
            });
        }
    }

    installLayouter(parent);
    const QStringList design = node.listProp("DesignSize");
    // Any other number of entries leaves the property untouched, so a size already stored by
    // createControl or buildPageControl stays in force.
    if (design.size() == 2)
        parent->setProperty("vclDesign", QSize(design[0].toInt(), design[1].toInt()));

    // Stores alignment and anchors as numbers on the widgets built above. A name can belong to a
    // timer, to nothing, or to a widget under another parent, so those cases are skipped before
    // the static cast result is relied on.
    for (const Node& child : node.children) {
        QObject* o = find(QString::fromStdString(child.name));
        if (!o || !o->isWidgetType() || static_cast<QWidget*>(o)->parentWidget() != parent)
            continue;
        // The class default applies when Align is absent: bottom for a status bar, top for tool
        // bars. An explicit alNone on a status bar therefore keeps it unaligned.
        QString align = child.stringProp("Align");
        if (!child.findProp("Align"))
            align = child.className == "TStatusBar" ? QStringLiteral("alBottom")
                    : child.className == "TToolBar" || child.className == "TCoolBar"
                        ? QStringLiteral("alTop")
                        : QStringLiteral("alNone");
        // The position in this table is the stored number, so alTop is 1 and alClient is 5. Code
        // that reads vclAlign depends on this order. A name outside the table stores nothing.
        static const char* const kAligns[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
        for (int i = 0; i < 6; ++i)
            if (align == QLatin1String(kAligns[i]))
                o->setProperty("vclAlign", i);
        // Each side has its own bit: left, top and right give 1 + 2 + 4 = 7. An empty set stores
        // 0, which is different from having no Anchors property, where vclAnchors stays unset.
        if (child.findProp("Anchors")) {
            int bits = 0;
            const QStringList set = child.setProp("Anchors");
            if (set.contains(QLatin1String("akLeft")))
                bits |= 1;
            if (set.contains(QLatin1String("akTop")))
                bits |= 2;
            if (set.contains(QLatin1String("akRight")))
                bits |= 4;
            if (set.contains(QLatin1String("akBottom")))
                bits |= 8;
            o->setProperty("vclAnchors", bits);
        }
    }
}

// Builds the object for one node and then its children. Each class branch sets just what is
// special to it; registration, font, geometry, colours, children and events follow in one shared
// part at the end. Timers, non-visual classes and unknown classes without a position return null,
// and page controls return early after doing these steps themselves.
QWidget* Form::createControl(const Node& n, QWidget* parent, const QFont& parentFont)
{
    const std::string& cls = n.className;
    const QString name = QString::fromStdString(n.name);
    if (isNonVisual(cls)) {
        // Keeps the address of the node, not a copy, so the node tree has to stay in place for as
        // long as nodes_ is used.
        nodes_[name] = &n;
        return nullptr;
    }
    if (cls == "TTimer") {
        // Owned by the window, so Qt deletes the timer together with it.
        auto* timer = new QTimer(window.data());
        registerObject(n, timer);
        timer->setInterval(n.intProp("Interval", 1000));
        wireEvents(n, timer);
        const std::string* enabled = n.findProp("Enabled");
        // Starts after the events are wired. A timer without an OnTimer handler is not started,
        // and a missing Enabled counts as True.
        if (n.findProp("OnTimer") && (!enabled || *enabled == "True"))
            timer->start();
        return nullptr;
    }
    if (cls == "TPageControl" || cls == "TPageControl1") {
        buildPageControl(n, parent, parentFont);
        // buildPageControl returns nothing, so the widget is fetched by the name it was registered
        // under.
        return qobject_cast<QWidget*>(find(name));
    }

    const QFont font = fontFromNode(n, parentFont);
    QRect rect(n.intProp("Left", 0), n.intProp("Top", 0), n.intProp("Width", 0), n.intProp("Height", 0));
    const QString caption = n.stringProp("Caption");
    // widget is the object that carries the node's name and geometry; container is where its
    // children go, and null means that the class takes none. They are the same object except for a
    // scroll box, whose children live on an inner widget.
    QWidget* widget = nullptr;
    QWidget* container = nullptr;
    QLabel* editLabel = nullptr;

    if (oneOf(cls, {"TPanel", "TCustomCaptionPanel"})) {
        auto* p = new VclPanel(parent);
        // A missing ShowCaption reads as an empty string and so still shows the caption; an
        // explicit False is needed to hide it.
        if (n.stringProp("ShowCaption") != QLatin1String("False"))
            p->caption = caption;
        p->bevelOuter = bevelKind(n.stringProp("BevelOuter"), 1);
        p->bevelInner = bevelKind(n.stringProp("BevelInner"), 0);
        p->bevelWidth = n.intProp("BevelWidth", 1);
        p->bordered = n.stringProp("BorderStyle") == QLatin1String("bsSingle");
        p->alignment = horizontalAlignment(n.stringProp("Alignment"), Qt::AlignHCenter) | Qt::AlignVCenter;
        widget = container = p;
    } else if (cls == "TGroupBox") {
        widget = container = new QGroupBox(caption, parent);
    } else if (cls == "TRadioGroup") {
        auto* g = new VclRadioGroup(parent);
        g->setTitle(caption);
        g->columns = n.intProp("Columns", 1);
        g->setFont(font);
        g->setGeometry(rect);
        g->setItems(n.listProp("Items.Strings"));
        // Follows setItems because the index refers to buttons that have to exist by then; -1
        // leaves none checked.
        g->setCheckedIndex(n.intProp("ItemIndex", -1));
        widget = g;
    } else if (isLabelClass(cls)) {
        auto* l = new QLabel(caption, parent);
        // QLabel guesses the format by default and would render a caption that looks like markup
        // as rich text.
        l->setTextFormat(Qt::PlainText);
        const QString alignment = n.stringProp("Alignment", QStringLiteral("taLeftJustify"));
        const QString layout = n.stringProp("Layout", QStringLiteral("tlTop"));
        Qt::Alignment a = alignment == QLatin1String("taRightJustify") ? Qt::AlignRight
                          : alignment == QLatin1String("taCenter")     ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
        a |= layout == QLatin1String("tlCenter")   ? Qt::AlignVCenter
             : layout == QLatin1String("tlBottom") ? Qt::AlignBottom
                                                   : Qt::AlignTop;
        l->setAlignment(a);
        const bool wordWrap = n.boolProp("WordWrap", false);
        const bool autoSize = n.boolProp("AutoSize", true);
        l->setWordWrap(wordWrap);
        if (n.boolProp("Transparent", false)) {
            l->setAttribute(Qt::WA_TranslucentBackground);
            l->setAutoFillBackground(false);
        }
        l->setProperty("vclAutoSize", autoSize && !wordWrap);
        l->setProperty("vclRightJustify", alignment == QLatin1String("taRightJustify"));
        // Replaces the stored size with the measured size of the text. A right-justified label
        // keeps its right edge: Left 100, Width 50 and a text 30 wide give 100 + 50 - 30 = 120.
        // The metrics use the local font, since the widget gets that font further down.
        if (cls == "TLabel" && autoSize && !wordWrap && !caption.isEmpty()) {
            QFontMetrics fm(font);
            const int w = fm.horizontalAdvance(shownCaption(caption));
            const int x =
                alignment == QLatin1String("taRightJustify") ? rect.left() + rect.width() - w : rect.left();
            rect = QRect(x, rect.top(), w, fm.height());
        }
        widget = l;
    } else if (oneOf(cls, {"TEdit", "TLabeledEdit"})) {
        auto* e = new VclEdit(parent);
        e->setText(n.stringProp("Text"));
        e->setReadOnly(n.boolProp("ReadOnly", false));
        const int maxLength = n.intProp("MaxLength", 0);
        const bool numbersOnly = n.boolProp("NumbersOnly", false);
        // Installed when there is something to restrict; a MaxLength of 0 means no limit. The edit
        // is the validator's parent and deletes it.
        if (maxLength != 0 || numbersOnly)
            e->setValidator(new VclEditValidator(maxLength, numbersOnly, e));
        const QString alignment = n.stringProp("Alignment");
        if (alignment == QLatin1String("taRightJustify"))
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else if (alignment == QLatin1String("taCenter"))
            e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        if (n.stringProp("PasswordChar") == QLatin1String("*"))
            e->setEchoMode(QLineEdit::Password);
        if (cls == "TLabeledEdit") {
            // Made a sibling of the edit and not its child, because it lies outside the edit's
            // rectangle and a child would be clipped there.
            editLabel = new QLabel(n.stringProp("EditLabel.Caption"), parent);
            editLabel->setFont(font);
            // The label needs its final size before it is placed. An explicit EditLabel.Width
            // overrides the measured one, and a missing height then falls back to the measured
            // height.
            editLabel->adjustSize();
            if (n.findProp("EditLabel.Width"))
                editLabel->resize(n.intProp("EditLabel.Width", 0),
                                  n.intProp("EditLabel.Height", editLabel->height()));
            placeEditLabel(editLabel, rect, n.stringProp("LabelPosition", QStringLiteral("lpAbove")),
                           n.intProp("LabelSpacing", 3));
        }
        widget = e;
    } else if (oneOf(cls, {"TMemo", "TRichEdit"})) {
        auto* m = new QPlainTextEdit(parent);
        m->setPlainText(n.listProp("Lines.Strings").join(u'\n'));
        m->setReadOnly(n.boolProp("ReadOnly", false));
        m->setLineWrapMode(n.boolProp("WordWrap", true) ? QPlainTextEdit::WidgetWidth
                                                        : QPlainTextEdit::NoWrap);
        const QString bars = n.stringProp("ScrollBars", QStringLiteral("ssNone"));
        const bool both = bars == QLatin1String("ssBoth");
        m->setVerticalScrollBarPolicy(both || bars == QLatin1String("ssVertical") ? Qt::ScrollBarAlwaysOn
                                                                                  : Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(
            both || bars == QLatin1String("ssHorizontal") ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        widget = m;
    } else if (cls == "TCheckBox" || cls == "TRadioButton") {
        QAbstractButton* b = nullptr;
        if (cls == "TCheckBox")
            b = new VclCheckBox(parent);
        else
            b = new QRadioButton(parent);
        b->setText(caption);
        // A check box can be ticked through Checked or through State; a radio button looks at
        // Checked alone.
        b->setChecked(n.boolProp("Checked", false) ||
                      (cls == "TCheckBox" && n.stringProp("State") == QLatin1String("cbChecked")));
        // Reversing the direction puts the box or the circle on the right of its text.
        if (n.stringProp("Alignment") == QLatin1String("taLeftJustify"))
            b->setLayoutDirection(Qt::RightToLeft);
        widget = b;
    } else if (oneOf(cls, {"TButton", "TBitBtn"})) {
        auto* b = new QPushButton(caption, parent);
        // Inside a QDialog Qt makes push buttons auto-default, so Enter could press whichever has
        // the focus. With this off, the form's own Default property decides.
        b->setAutoDefault(false);
        b->setDefault(n.boolProp("Default", false));
        const QString kind = n.stringProp("Kind");
        // The stock text fills in for an empty caption alone, so a button with its own wording
        // keeps it. Other kinds without a caption stay blank.
        if (caption.isEmpty()) {
            if (kind == QLatin1String("bkOK"))
                b->setText(QStringLiteral("OK"));
            else if (kind == QLatin1String("bkCancel"))
                b->setText(QStringLiteral("Cancel"));
            else if (kind == QLatin1String("bkClose"))
                b->setText(QStringLiteral("&Close"));
        }
        if (n.boolProp("Cancel", false))
            b->setShortcut(QKeySequence(Qt::Key_Escape));
        if (const std::string* glyph = n.findProp("Glyph.Data")) {
            QPixmap pm = glyphFromBlob(*glyph, n.intProp("NumGlyphs", 1));
            if (!pm.isNull())
                b->setIcon(QIcon(pm));
        }
        // A result of 0 makes no connection, so such a button leaves the dialog open. The value
        // goes to done() as it is: 1 equals QDialog::Accepted, but cancel is 2 and not
        // QDialog::Rejected, which is 0, so code that tests the dialog's result has to expect 2.
        if (const int result = modalResult(n)) {
            QObject::connect(b, &QPushButton::clicked, context(), [this, result] {
                // A form built as a widget, or one whose window is gone, has no dialog to end.
                if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                    dialog->done(result);
            });
        }
        widget = b;
    } else if (cls == "TSpeedButton") {
        auto* b = new QToolButton(parent);
        b->setText(caption);
        b->setAutoRaise(n.boolProp("Flat", false));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (const std::string* glyph = n.findProp("Glyph.Data")) {
            QPixmap pm = glyphFromBlob(*glyph, n.intProp("NumGlyphs", 1));
            if (!pm.isNull()) {
                b->setIcon(QIcon(pm));
                // Matches the icon size to the picture, which a tool button would otherwise scale
                // down to the style's default size.
                b->setIconSize(pm.size());
                if (caption.isEmpty())
                    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            } else if (caption.isEmpty()) {
                // A button with neither a caption nor a usable picture would be blank, so its
                // component name gives a clue: "Prev" or "Next" draws an arrow, and other names go
                // into the tooltip, which a Hint replaces further down.
                if (name.contains(QLatin1String("Prev"), Qt::CaseInsensitive))
                    b->setArrowType(Qt::LeftArrow);
                else if (name.contains(QLatin1String("Next"), Qt::CaseInsensitive))
                    b->setArrowType(Qt::RightArrow);
                else
                    b->setToolTip(name);
            }
        }
        if (const int group = n.intProp("GroupIndex", 0)) {
            // Has to come before setChecked, which does nothing on a button that is not checkable.
            // A GroupIndex of 0 leaves an ordinary push button.
            b->setCheckable(true);
            b->setChecked(n.boolProp("Down", false));
            b->setProperty("vclGroupIndex", group);
            b->setProperty("vclAllowAllUp", n.boolProp("AllowAllUp", false));
            QPointer<QToolButton> guard(b);
            QObject::connect(b, &QToolButton::clicked, b, [guard] { applyToolButtonGroup(guard); });
        }
        widget = b;
    } else if (cls == "TComboBox") {
        auto* c = new QComboBox(parent);
        const QString style = n.stringProp("Style", QStringLiteral("csDropDown"));
        c->setEditable(style == QLatin1String("csDropDown") || style == QLatin1String("csSimple"));
        c->addItems(n.listProp("Items.Strings"));
        // Adding items to an empty combo box makes Qt select the first one, so the index is set
        // even when it is -1, which clears that selection.
        c->setCurrentIndex(n.intProp("ItemIndex", -1));
        // Text applies when no item is selected; with a valid ItemIndex the edit line already
        // shows that item.
        if (c->isEditable() && c->currentIndex() < 0)
            c->setEditText(n.stringProp("Text"));
        c->setMaxVisibleItems(n.intProp("DropDownCount", 8));
        widget = c;
    } else if (oneOf(cls, {"TListBox", "TFileListBox", "TDirectoryListBox"})) {
        auto* l = new QListWidget(parent);
        l->addItems(n.listProp("Items.Strings"));
        l->setSelectionMode(n.boolProp("MultiSelect", false) ? QAbstractItemView::ExtendedSelection
                                                             : QAbstractItemView::SingleSelection);
        widget = l;
    } else if (cls == "TUpDown") {
        auto* u = new VclUpDown(parent);
        u->min = n.intProp("Min", 0);
        u->max = n.intProp("Max", 100);
        u->position = n.intProp("Position", 0);
        u->increment = n.intProp("Increment", 1);
        u->wrap = n.boolProp("Wrap", false);
        u->thousands = n.boolProp("Thousands", true);
        u->setHorizontal(n.stringProp("Orientation") == QLatin1String("udHorizontal"));
        widget = u;
    } else if (cls == "TTrackBar") {
        auto* s = new QSlider(n.stringProp("Orientation") == QLatin1String("trVertical") ? Qt::Vertical
                                                                                         : Qt::Horizontal,
                              parent);
        // The range goes first because a slider clamps its value to the current range. With Max
        // 200 and Position 150, setting the value first would cut it to 99, the top of Qt's
        // default range.
        s->setRange(n.intProp("Min", 0), n.intProp("Max", 10));
        s->setValue(n.intProp("Position", 0));
        s->setPageStep(n.intProp("PageSize", 2));
        s->setSingleStep(n.intProp("LineSize", 1));
        s->setTickPosition(n.stringProp("TickStyle") == QLatin1String("tsNone") ? QSlider::NoTicks
                                                                                : QSlider::TicksBelow);
        s->setTickInterval(n.intProp("Frequency", 1));
        widget = s;
    } else if (cls == "TScrollBar") {
        auto* s = new QScrollBar(
            n.stringProp("Kind") == QLatin1String("sbVertical") ? Qt::Vertical : Qt::Horizontal, parent);
        s->setRange(n.intProp("Min", 0), n.intProp("Max", 100));
        s->setValue(n.intProp("Position", 0));
        const int page = n.intProp("PageSize", 0);
        // A PageSize of 0 counts as not given, and LargeChange then sets the page step.
        s->setPageStep(page != 0 ? page : n.intProp("LargeChange", 1));
        s->setSingleStep(n.intProp("SmallChange", 1));
        widget = s;
    } else if (cls == "TProgressBar") {
        auto* p = new QProgressBar(parent);
        // Set before the value, since QProgressBar ignores a value outside its range.
        p->setRange(n.intProp("Min", 0), n.intProp("Max", 100));
        p->setValue(n.intProp("Position", 0));
        p->setTextVisible(false);
        widget = p;
    } else if (cls == "TTabControl") {
        auto* t = new VclTabControl(parent);
        for (const QString& tab : n.listProp("Tabs.Strings"))
            t->tabBar->addTab(tab);
        // Needs the tabs to be present, as an index without a tab selects nothing.
        t->tabBar->setCurrentIndex(n.intProp("TabIndex", 0));
        widget = container = t;
    } else if (cls == "TTabSet") {
        widget = buildTabSet(n, parent);
    } else if (oneOf(cls, {"TShape", "TManyShape"})) {
        auto* s = new VclShape(parent);
        s->shape = n.stringProp("Shape", QStringLiteral("stRectangle"));
        // Reads a colour property, with def for a missing one; def is also handed to parseColour
        // as its own fallback.
        auto colour = [&](const char* prop, const QColor& def) {
            const std::string* v = n.findProp(prop);
            return v ? parseColour(*v, def) : def;
        };
        s->brushColour = colour("Brush.Color", Qt::white);
        s->penColour = colour("Pen.Color", Qt::black);
        s->penWidth = n.intProp("Pen.Width", 1);
        s->brushClear = n.stringProp("Brush.Style") == QLatin1String("bsClear");
        // This class names its colours and its line width differently, so the values read above
        // are replaced, and its fill is drawn whatever Brush.Style says.
        if (cls == "TManyShape") {
            s->brushColour = colour("BackColor", Qt::white);
            s->penColour = colour("OutlineColor", Qt::black);
            s->penWidth = n.intProp("OutlineWidth", 1);
            s->brushClear = false;
        }
        widget = s;
    } else if (cls == "TBevel") {
        auto* b = new VclBevel(parent);
        b->shape = n.stringProp("Shape", QStringLiteral("bsBox"));
        b->raised = n.stringProp("Style") == QLatin1String("bsRaised");
        widget = b;
    } else if (oneOf(cls, {"TImage", "TImage32", "TImgView32", "TPaintBox32", "TPaintBox"})) {
        auto* l = new QLabel(parent);
        const QString align = n.stringProp("BitmapAlign", QStringLiteral("baTopLeft"));
        // The picture is centred when BitmapAlign is absent, although the stored property then
        // says baTopLeft. Just an explicit baTopLeft moves it to the corner, which is why findProp
        // is asked as well.
        l->setAlignment(n.findProp("BitmapAlign") && align == QLatin1String("baTopLeft")
                            ? Qt::AlignLeft | Qt::AlignTop
                            : Qt::AlignCenter);
        l->setProperty("vclBitmapAlign", align);
        l->setProperty("vclScaleMode", n.stringProp("ScaleMode", QStringLiteral("smNormal")));
        if (n.boolProp("CheckerBoard", false)) {
            l->setProperty("vclCheckerSize", n.intProp("CheckerSize", 10));
            const QByteArray on = n.stringProp("CheckerColourOn", QStringLiteral("clSilver")).toUtf8();
            const QByteArray off = n.stringProp("CheckerColourOff", QStringLiteral("clWhite")).toUtf8();
            l->setProperty("vclCheckerOn", parseColour(on.toStdString(), QColor(192, 192, 192)));
            l->setProperty("vclCheckerOff", parseColour(off.toStdString(), QColor(Qt::white)));
        }
        if (cls == "TImgView32")
            l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        widget = l;
    } else if (oneOf(cls, {"TListView", "TTreeView"})) {
        auto* t = new QTreeWidget(parent);
        t->setRootIsDecorated(cls == "TTreeView");
        QStringList titles;
        QList<int> widths;
        for (const Collection& col : n.collections) {
            if (col.name != "Columns")
                continue;
            for (const auto& item : col.items) {
                // When an item repeats a name, the last Caption and the first Width count. A
                // missing Width gives 50, while a Width of 0 is kept.
                const std::string* c = itemValue(item, "Caption", true);
                const std::string* w = itemValue(item, "Width", false);
                titles << (c ? propertyText(*c) : QString());
                widths << (w ? leadingDigits(*w) : 50);
            }
        }
        // Without columns the tree keeps the single column Qt gives it; setting a count of 0 would
        // leave nowhere to show items.
        if (!titles.isEmpty()) {
            t->setColumnCount(int(titles.size()));
            t->setHeaderLabels(titles);
            for (int i = 0; i < widths.size(); ++i)
                t->setColumnWidth(i, widths[i]);
        }
        // The header appears for a list view in report style and stays hidden for tree views and
        // the other styles, even when columns are defined.
        t->setHeaderHidden(!(cls == "TListView" && n.stringProp("ViewStyle") == QLatin1String("vsReport")));
        t->setAllColumnsShowFocus(n.boolProp("RowSelect", false));
        if (n.boolProp("MultiSelect", false))
            t->setSelectionMode(QAbstractItemView::ExtendedSelection);
        widget = t;
    } else if (cls == "TStatusBar") {
        auto* s = new VclStatusBar(parent);
        s->simpleText = n.stringProp("SimpleText");
        s->simplePanel = n.boolProp("SimplePanel", false);
        for (const Collection& col : n.collections) {
            if (col.name != "Panels")
                continue;
            for (const auto& item : col.items) {
                const std::string* t = itemValue(item, "Text", false);
                // Panels follow the same rule as columns, 50 for a missing Width. Text and width
                // are added together, so the two lists keep equal lengths and matching positions.
                const std::string* w = itemValue(item, "Width", false);
                s->panelTexts << (t ? propertyText(*t) : QString());
                s->panelWidths << (w ? leadingDigits(*w) : 50);
            }
        }
        widget = s;
    } else if (cls == "TScrollBox") {
        auto* area = new QScrollArea(parent);
        auto* inner = new QWidget;
        // The inner widget is 4 pixels smaller than the box each way and not below 0, so a box of
        // 200 by 100 gives 196 by 96. It is created without a parent because setWidget takes
        // ownership.
        inner->resize(std::max(rect.width() - 4, 0), std::max(rect.height() - 4, 0));
        area->setWidget(inner);
        // Keeps the inner widget at its own size; if it followed the viewport, there would be
        // nothing to scroll.
        area->setWidgetResizable(false);
        widget = area;
        container = inner;
    } else if (cls == "TSplitter") {
        widget = new QWidget(parent);
    } else if (cls == "TzcLightOnOff") {
        auto* l = new ZcLightOnOff(parent);
        l->caption = caption;
        l->on = n.boolProp("Checked", false) || n.boolProp("On", false);
        widget = l;
    } else if (n.findProp("Left") && n.findProp("Width")) {
        // A component this interpreter has no rule for still shows where it sits, and holds its children.
        auto* p = new VclPanel(parent);
        p->caption = QString::fromStdString(cls);
        p->bevelOuter = 2;
        widget = container = p;
    } else {
        // With neither a rule nor a position there is nothing to show, so the node is kept by name
        // like a non-visual component. Its children are not built.
        nodes_[name] = &n;
        return nullptr;
    }

    // Comes before the children are built and the events are wired, so both can already find this
    // object by name.
    registerObject(n, widget);
    if (editLabel) {
        // Lets the label be found under a dotted name such as "Edit1.EditLabel", next to the
        // edit's own entry.
        const QString labelName = name + QStringLiteral(".EditLabel");
        editLabel->setObjectName(labelName);
        objects_[labelName] = editLabel;
    }
    widget->setFont(font);
    widget->setGeometry(rect);

    if (const std::string* colourText = n.findProp("Color");
        colourText && !n.boolProp("ParentColor", false)) {
        // An invalid colour as the fallback marks text that cannot be parsed; the widget then
        // keeps its palette.
        const QColor c = parseColour(*colourText, QColor());
        if (c.isValid()) {
            // Text fields and scrolling views paint their background with Base, other widgets with
            // Window or Button, so the role has to follow the widget type or the colour would not
            // show.
            if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                qobject_cast<QAbstractScrollArea*>(widget)) {
                setPaletteColour(widget, {QPalette::Base}, c);
            } else {
                setPaletteColour(widget, {QPalette::Window, QPalette::Button}, c);
                const std::string* transparent = n.findProp("Transparent");
                // A label counts as transparent here unless Transparent is explicitly something
                // other than True. It still gets the colour in its palette, but does not fill its
                // background with it.
                const bool clearLabel = oneOf(cls, {"TLabel", "TStaticText", "TzcURLLabel", "Tz3DLabel"}) &&
                                        (!transparent || *transparent == "True");
                if (!qobject_cast<QAbstractButton*>(widget) && !clearLabel)
                    widget->setAutoFillBackground(true);
            }
        }
    }
    // Gives a disabled edit the background of an enabled one. It runs after the Color step so that
    // it copies the form's colour, not the style's.
    if (qobject_cast<QLineEdit*>(widget)) {
        QPalette pal = widget->palette();
        pal.setColor(QPalette::Disabled, QPalette::Base, pal.color(QPalette::Active, QPalette::Base));
        widget->setPalette(pal);
    }
    if (const std::string* fc = n.findProp("Font.Color")) {
        const QColor c = parseColour(*fc, QColor());
        // Pure black is passed over, leaving the text in the palette's own colour; other colours
        // replace it.
        if (c.isValid() && c.rgb() != qRgb(0, 0, 0))
            setPaletteColour(widget, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, c);
    }
    if (n.findProp("Hint"))
        widget->setToolTip(n.stringProp("Hint"));
    // Any value except exactly "True" disables the widget, while a missing property changes
    // nothing.
    if (const std::string* v = n.findProp("Enabled"))
        widget->setEnabled(*v == "True");
    if (n.stringProp("Cursor") == QLatin1String("crHandPoint"))
        widget->setCursor(Qt::PointingHandCursor);
    if (const std::string* v = n.findProp("Visible"))
        widget->setVisible(*v == "True");

    if (container) {
        container->setFont(font);
        // Gives the scroll box's inner widget a reference size before its children are built; a
        // DesignSize on the node then replaces it in buildChildren.
        if (container != widget)
            container->setProperty("vclDesign", container->size());
        buildChildren(n, container, font);
    }
    // Wired last, so the initial texts, values and selections set above do not run the form's
    // handlers.
    wireEvents(n, widget);
    return widget;
}

// Builds a page control, its pages and their contents. createControl returns right after calling
// this, so registration, Visible, Enabled and the events have to be dealt with here and not in the
// shared part.
void Form::buildPageControl(const Node& n, QWidget* parent, const QFont& parentFont)
{
    const QFont font = fontFromNode(n, parentFont);
    auto* pc = new VclPageControl(parent);
    pc->setFont(font);
    const int W = n.intProp("Width", 0), H = n.intProp("Height", 0);
    pc->setGeometry(n.intProp("Left", 0), n.intProp("Top", 0), W, H);
    registerObject(n, pc);
    // Pages are sized from the control's stated size, 8 narrower and 28 lower but not below 0: 300
    // by 200 gives 292 by 172.
    const QSize pageSize(std::max(W - 8, 0), std::max(H - 28, 0));
    for (const Node& child : n.children) {
        if (child.className != "TTabSheet" && child.className != "TTabSheet1") {
            createControl(child, pc, font);
            continue;
        }
        // Has no parent yet; addTab below hands it over to the page control.
        auto* page = new QWidget;
        registerObject(child, page);
        const QFont pageFont = fontFromNode(child, font);
        page->setFont(pageFont);
        // While pinPages is unset, the margins come from the control's size and the page's design
        // size. Without a DesignSize, the first child aligned to the whole client area with a
        // positive width and height stands in for it, as it fills the page.
        if (!pc->pinPages) {
            const QStringList design = child.listProp("DesignSize");
            if (design.size() == 2) {
                pc->setPageMargins(QSize(W, H), QSize(design[0].toInt(), design[1].toInt()));
            } else {
                for (const Node& inner : child.children) {
                    const int w = inner.intProp("Width", 0), h = inner.intProp("Height", 0);
                    if (inner.stringProp("Align") == QLatin1String("alClient") && w > 0 && h > 0) {
                        pc->setPageMargins(QSize(W, H), QSize(w, h));
                        break;
                    }
                }
            }
        }
        if (const std::string* colour = child.findProp("Color")) {
            QPalette pal = page->palette();
            // A colour that cannot be parsed falls back to the page's current window colour, and
            // the background is filled in either case.
            pal.setColor(QPalette::Window, parseColour(*colour, pal.color(QPalette::Window)));
            page->setPalette(pal);
            page->setAutoFillBackground(true);
        }
        const int index = pc->addTab(page, child.stringProp("Caption"));
        page->resize(pageSize);
        page->setProperty("vclDesign", pageSize);
        buildChildren(child, page, pageFont);
        // Set a second time because buildChildren overwrites the property when the sheet has a
        // DesignSize. The value in force afterwards is the computed page size.
        page->setProperty("vclDesign", pageSize);
        if (child.stringProp("TabVisible") == QLatin1String("False"))
            pc->setTabVisible(index, false);
        wireEvents(child, page);
    }
    // Runs after the loop, since the page named here has to be registered and added as a tab
    // before it can be selected.
    if (const std::string* active = n.findProp("ActivePage")) {
        if (auto* page = qobject_cast<QWidget*>(find(propertyText(*active))))
            pc->setCurrentWidget(page);
    }
    if (QWidget* stack = pc->pageStack())
        stack->installEventFilter(pc);
    if (const std::string* v = n.findProp("Visible"))
        pc->setVisible(*v == "True");
    if (const std::string* v = n.findProp("Enabled"))
        pc->setEnabled(*v == "True");
    // Comes after the pages are added and the active one is chosen, so building the control does
    // not set off its own handlers.
    wireEvents(n, pc);
}

} // namespace dfm
