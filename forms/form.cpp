/*
 * Builds a live Qt window from a form's text resource and routes its events to handlers bound by
 * name. The constructor parses the text, makes the window, its children and popup menus, and
 * connects the On properties. Signals, menu actions and Tap event filters lead to Form::dispatch,
 * which looks up the handler name when the event happens, so handlers can be bound after
 * construction. The name maps point into the node tree held by root, which must stay in place
 * while they are in use. Connections hang on a context object, and destroying it cuts them.
 */
#include "forms/form.h"

#include "forms/colours.h"
#include "forms/inputs.h"
#include "forms/rocker.h"
#include "forms/tabs.h"
#include "forms/tabset.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <mutex>

namespace dfm {

namespace {

QString nodeName(const Node& n)
{
    return QString::fromStdString(n.name);
}

// Looks at direct children only. The menu builders use it to choose between a submenu and a plain
// action.
bool hasMenuItems(const Node& n)
{
    for (const Node& c : n.children)
        if (c.className == "TMenuItem")
            return true;
    return false;
}

// A case-sensitive prefix test; nothing checks that the rest names a known event.
bool isOnProperty(const std::string& name)
{
    return name.size() >= 2 && name[0] == 'O' && name[1] == 'n';
}

// Visits the nodes below the given one in document order, parents before their children, and
// leaves out the node itself. Children are pushed in reverse so that the first is popped first: A
// with children a1 and a2, then B, gives A, a1, a2, B. The stack holds plain pointers, so f must
// not add or remove nodes.
template <typename F> void visitBelow(const Node& node, F&& f)
{
    std::vector<const Node*> stack;
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        stack.push_back(&*it);
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        f(*n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
}

} // namespace

// Gives the Qt::MouseButton value, such as 1 for left and 2 for right. It is 0 when there is no Qt
// event, as with handlers raised from signals, or when the event is not a press, release or double
// click.
int Event::mouseButton() const
{
    if (!qevent)
        return 0;
    switch (qevent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return int(static_cast<QMouseEvent*>(qevent)->button());
    default: return 0;
    }
}

// Climbs from the sender, usually an action, through its parents. Submenus made by fillMenu are
// children of the menu above them and carry no PopupComponent, so the climb reaches the popup menu
// that connectPopup marked.
QWidget* popupComponentOf(const Event& event)
{
    for (QObject* o = event.sender; o; o = o->parent()) {
        auto* menu = qobject_cast<QMenu*>(o);
        if (!menu)
            continue;
        const QVariant v = menu->property("PopupComponent");
        if (!v.isValid())
            continue;
        // The variant may hold either pointer type; connectPopup stores a QWidget pointer.
        QObject* target = v.value<QObject*>();
        if (!target)
            target = v.value<QWidget*>();
        // The nearest menu with the property decides: if it holds no widget, the answer is null
        // and the climb does not go on.
        return target && target->isWidgetType() ? static_cast<QWidget*>(target) : nullptr;
    }
    return nullptr;
}

// Resource paths are case-sensitive, so the class name is put in upper case: TMain becomes
// :/dfm/TMAIN.dfm.txt.
QString formResourcePath(const QString& className)
{
    return QStringLiteral(":/dfm/") + className.toUpper() + QStringLiteral(".dfm.txt");
}

// The low byte is the key and three higher bits are the modifiers. For example 16451 is 0x4043:
// 0x43 is 67, the letter C, and 0x4000 adds Ctrl, giving Ctrl+C.
QKeySequence shortCutSequence(int value)
{
    const int code = value & 0xFF;
    int key = 0;
    switch (code) {
    case 8: key = Qt::Key_Backspace; break;
    case 9: key = Qt::Key_Tab; break;
    case 13: key = Qt::Key_Return; break;
    case 27: key = Qt::Key_Escape; break;
    case 32: key = Qt::Key_Space; break;
    case 33: key = Qt::Key_PageUp; break;
    case 34: key = Qt::Key_PageDown; break;
    case 35: key = Qt::Key_End; break;
    case 36: key = Qt::Key_Home; break;
    case 37: key = Qt::Key_Left; break;
    case 38: key = Qt::Key_Up; break;
    case 39: key = Qt::Key_Right; break;
    case 40: key = Qt::Key_Down; break;
    case 45: key = Qt::Key_Insert; break;
    case 46: key = Qt::Key_Delete; break;
    default:
        // Digits, letters and function keys are consecutive in both numberings, so an offset is
        // enough: 116 is 4 past 112 and gives F5.
        if (code >= 48 && code <= 57)
            key = Qt::Key_0 + (code - 48);
        else if (code >= 65 && code <= 90)
            key = Qt::Key_A + (code - 65);
        else if (code >= 112 && code <= 135)
            key = Qt::Key_F1 + (code - 112);
    }
    // An unknown key gives an empty sequence even when modifier bits are set, so no shortcut is
    // made of modifiers alone.
    if (value == 0 || key == 0)
        return {};
    int mods = 0;
    if (value & 0x2000)
        mods |= Qt::SHIFT;
    if (value & 0x4000)
        mods |= Qt::CTRL;
    if (value & 0x8000)
        mods |= Qt::ALT;
    return QKeySequence(key | mods);
}

// Changes the style only where Qt offers this one; elsewhere the current style stays.
void applyApplicationStyle()
{
    for (const QString& name : QStyleFactory::keys()) {
        if (name.compare(QLatin1String("windowsvista"), Qt::CaseInsensitive) == 0) {
            QApplication::setStyle(name);
            return;
        }
    }
}

Form::Form(const QString& className, QWidget* parent, bool asWidget) : context_(std::make_unique<QObject>())
{
    // Font substitutions are global to the process, so they are entered once, however many forms
    // are made.
    static std::once_flag fonts;
    std::call_once(fonts, [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                    QStringLiteral("Liberation Sans")});
    });

    QString formText;
    QFile file(formResourcePath(className));
    if (file.open(QIODevice::ReadOnly))
        formText = QString::fromUtf8(file.readAll());
    auto parsed = std::make_unique<Node>();
    // On a missing, empty or unreadable resource the form stays without root and window.
    // buildMenuBar and parityLines test root for this case.
    if (formText.isEmpty() || !parseFormText(formText, *parsed))
        return;
    // The tree must be in its final place before anything is registered, since nodes_ and the
    // popup loop keep pointers into it.
    root = std::move(parsed);
    const Node& r = *root;

    QWidget* w = asWidget ? new QWidget(parent) : new QDialog(parent);
    window = w;
    w->setObjectName(nodeName(r));
    w->setWindowTitle(r.stringProp("Caption"));
    const QFont rootFont = fontFromNode(r, w->font());
    w->setFont(rootFont);
    // The present window colour is the fallback, so clNone, clDefault or unreadable text changes
    // nothing visible.
    if (const std::string* colour = r.findProp("Color")) {
        QPalette pal = w->palette();
        pal.setBrush(QPalette::Window, QBrush(parseColour(*colour, pal.color(QPalette::Window))));
        w->setPalette(pal);
    }

    const QString border = r.stringProp("BorderStyle", QStringLiteral("bsSizeable"));
    Qt::WindowFlags flags = w->windowFlags();
    if (border == QLatin1String("bsToolWindow") || border == QLatin1String("bsSizeToolWin"))
        flags |= Qt::Tool;
    if (border == QLatin1String("bsNone"))
        flags |= Qt::FramelessWindowHint;
    if (r.stringProp("FormStyle") == QLatin1String("fsStayOnTop"))
        flags |= Qt::WindowStaysOnTopHint;
    // An embedded widget keeps its own flags: Qt::Tool, for one, would turn it into a separate
    // window.
    if (!asWidget)
        w->setWindowFlags(flags & ~Qt::WindowContextHelpButtonHint);

    // The client size wins over the plain one when it can be read: Width 416 with ClientWidth 400
    // gives 400. If neither is there, def is used.
    auto dimension = [&](const char* plain, const char* client, int def) {
        int v = r.intProp(plain, def);
        bool ok = false;
        if (const std::string* c = r.findProp(client)) {
            int cv = parseInt(*c, 0, &ok);
            if (ok)
                v = cv;
        }
        return v;
    };
    const int width = dimension("Width", "ClientWidth", 400);
    const int height = dimension("Height", "ClientHeight", 300);
    w->resize(width, height);
    if (border == QLatin1String("bsDialog") || border == QLatin1String("bsSingle") ||
        border == QLatin1String("bsToolWindow")) {
        // These border styles do not let the user resize the window, so its minimum and maximum
        // are both the design size.
        w->setFixedSize(width, height);
    } else if (r.findProp("Constraints.MinWidth") || r.findProp("Constraints.MinHeight")) {
        // The constraints count the frame; the minimum here is of the client area.
        w->setMinimumSize(std::max(0, r.intProp("Constraints.MinWidth", 0) - 16),
                          std::max(0, r.intProp("Constraints.MinHeight", 0) - 39));
    }
    // The window is registered like a control, so find() returns it by name and the PopupMenu loop
    // below reaches it too.
    registerObject(r, w);
    // Keeps the design size apart from the widget's current size, which may change later.
    w->setProperty("vclDesign", QSize(width, height));

    buildChildren(r, w, rootFont);

    // Popup menus may sit at any depth in the text, but all of them become children of the window.
    // They are entered in the maps by hand here, and OnPopup is tied to aboutToShow, so the
    // handler can still alter the menu before it is seen.
    visitBelow(r, [&](const Node& n) {
        if (n.className != "TPopupMenu")
            return;
        auto* menu = new QMenu(w);
        const QString name = nodeName(n);
        menu->setObjectName(name);
        objects_[name] = menu;
        nodes_[name] = &n;
        fillMenu(n, menu);
        if (n.findProp("OnPopup")) {
            const QString handler = n.stringProp("OnPopup");
            QPointer<QMenu> guard(menu);
            QObject::connect(menu, &QMenu::aboutToShow, context(), [this, handler, guard] {
                dispatch(handler, QStringLiteral("OnPopup"), guard, nullptr);
            });
        }
    });

    // Runs after the children are built because it goes by the registered names. Objects that are
    // not widgets, such as actions, are passed over.
    for (auto it = nodes_.cbegin(); it != nodes_.cend(); ++it) {
        const std::string* popup = it.value()->findProp("PopupMenu");
        QObject* o = objects_.value(it.key());
        if (popup && o && o->isWidgetType())
            connectPopup(static_cast<QWidget*>(o), propertyText(*popup));
    }

    wireEvents(r, w);

    // With KeyPreview the form's key handler also sees keys sent to its controls. Qt runs the
    // filter installed last first, so this one comes before taps already on a control. Widgets
    // added later are not covered.
    if (r.boolProp("KeyPreview", false) && r.findProp("OnKeyDown")) {
        Tap* tap = newTap(w);
        tap->handlers[QStringLiteral("OnKeyDown")] = r.stringProp("OnKeyDown");
        for (QWidget* child : w->findChildren<QWidget*>())
            child->installEventFilter(tap);
    }
}

// Order of clean-up: taps lose their way back to the form first, and the context goes last. Its
// end drops the connections made with it and turns calls made by guarded() into no-ops, so no
// lambda holding this runs afterwards.
Form::~Form()
{
    // Taps live with their controls, which may outlive the form.
    for (const QPointer<Tap>& t : taps_)
        if (t)
            t->form = nullptr;
    objects_.clear();
    handlers_.clear();
    nodes_.clear();
    context_.reset();
}

// The menu is looked up by name at each request, so it need not exist when this is called. An
// unknown name simply shows nothing.
void Form::connectPopup(QWidget* widget, const QString& menuName)
{
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<QWidget> guard(widget);
    QObject::connect(widget, &QWidget::customContextMenuRequested, context(),
                     [this, guard, menuName](QPoint pos) {
                         QMenu* menu = findMenu(menuName);
                         if (!menu || !guard)
                             return;
                         // Several controls can share a menu, so the one clicked is recorded just
                         // before each popup. popupComponentOf reads it back from inside a
                         // handler.
                         menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(guard.data()));
                         menu->popup(guard->mapToGlobal(pos));
                     });
}

QObject* Form::find(const QString& name) const
{
    auto it = objects_.constFind(name);
    return it == objects_.cend() ? nullptr : it.value().data();
}

QMenu* Form::findMenu(const QString& name) const
{
    return qobject_cast<QMenu*>(find(name));
}

// Returns the node of any registered name, controls included; null when the name is unknown.
const Node* Form::nonVisualNode(const QString& name) const
{
    return nodes_.value(name, nullptr);
}

// Binding goes by handler name, not by control: controls whose On properties give the same name
// share one handler, and a second call for that name replaces the first. An empty handler still
// counts as bound and keeps dispatch from using the fallback.
void Form::bindEvent(const QString& handlerName, Handler handler)
{
    handlers_[handlerName] = std::move(handler);
}

void Form::bind(const QString& handlerName, std::function<void()> handler)
{
    bindEvent(handlerName, [handler = std::move(handler)](const Event&) { handler(); });
}

bool Form::isBound(const QString& handlerName) const
{
    return handlers_.contains(handlerName);
}

// Ties an object to its node under the node's name. A later object with the same name takes over
// both entries. The node's address is stored, so it must belong to a tree that outlives the entry.
void Form::registerObject(const Node& node, QObject* object)
{
    const QString name = nodeName(node);
    object->setObjectName(name);
    object->setProperty("Tag", node.intProp("Tag", 0));
    objects_[name] = object;
    nodes_[name] = &node;
}

// Lists each On property of the root and the nodes below it as six fields split by tabs: object,
// class, property, handler, caption, and 1 if the handler is bound now, else 0. A button might
// give Button1, TButton, OnClick, Button1Click, Save, 1. Call it after binding.
QList<QString> Form::parityLines() const
{
    QList<QString> lines;
    if (!root)
        return lines;
    auto visit = [&](const Node& n) {
        const QString caption = n.stringProp("Caption");
        for (const auto& [name, value] : n.properties) {
            if (!isOnProperty(name))
                continue;
            const QString handler = propertyText(value);
            // The form of arg() with several strings fills all places in one pass, so a caption
            // that contains %2 is left as it is.
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(nodeName(n), QString::fromStdString(n.className), QString::fromStdString(name),
                              handler, caption,
                              handlers_.contains(handler) ? QStringLiteral("1") : QStringLiteral("0"));
        }
    };
    visit(*root);
    visitBelow(*root, visit);
    return lines;
}

// For callbacks stored as plain functions, which the end of the context does not disconnect. The
// wrapper watches the context and hands the form to the call only while that object lives.
std::function<void()> Form::guarded(std::function<void(Form*)> call)
{
    QPointer<QObject> alive(context());
    return [alive, self = this, call = std::move(call)] {
        if (alive)
            call(self);
    };
}

// The parent owns the tap; taps_ only notes it so that the destructor can detach it from the form.
Tap* Form::newTap(QObject* parent)
{
    auto* tap = new Tap(this, parent);
    taps_ << tap;
    return tap;
}

// Menus.

void Form::buildMenuBar(const QString& menuName, QMenuBar* bar)
{
    if (!root || !bar)
        return;
    const QByteArray name = menuName.toUtf8();
    // The view points into name, so that array has to stay alive during the search.
    const Node* menuNode = root->findNode(std::string_view(name.constData(), std::size_t(name.size())));
    if (!menuNode)
        return;
    for (const Node& item : menuNode->children) {
        if (item.className != "TMenuItem")
            continue;
        if (hasMenuItems(item)) {
            QMenu* sub = bar->addMenu(item.stringProp("Caption"));
            registerObject(item, sub);
            // A submenu's entry is shown or hidden through its menuAction; the menu's own
            // visibility is about the opened popup. Without the property the default stays, and
            // any text but True hides it.
            if (const std::string* v = item.findProp("Visible"))
                sub->menuAction()->setVisible(*v == "True");
            fillMenu(item, sub);
        } else {
            bar->addAction(createAction(item, bar));
        }
    }
}

// Calls itself for submenus, so the nesting of nodes becomes the nesting of menus. A caption of a
// single dash is tested first and makes a separator even if the item has children.
void Form::fillMenu(const Node& node, QMenu* menu)
{
    for (const Node& item : node.children) {
        if (item.className != "TMenuItem")
            continue;
        if (item.stringProp("Caption") == QLatin1String("-")) {
            QAction* sep = menu->addSeparator();
            registerObject(item, sep);
            if (const std::string* v = item.findProp("Visible"))
                sep->setVisible(*v == "True");
        } else if (hasMenuItems(item)) {
            QMenu* sub = menu->addMenu(item.stringProp("Caption"));
            registerObject(item, sub);
            if (const std::string* v = item.findProp("Visible"))
                sub->menuAction()->setVisible(*v == "True");
            if (const std::string* v = item.findProp("Enabled"))
                sub->setEnabled(*v == "True");
            // registerObject put the Tag on the menu, but the entry in the parent menu is a
            // separate QAction and needs its own copy.
            sub->menuAction()->setProperty("Tag", item.intProp("Tag", 0));
            fillMenu(item, sub);
        } else {
            menu->addAction(createAction(item, menu));
        }
    }
}

QAction* Form::createAction(const Node& node, QObject* parent)
{
    auto* action = new QAction(node.stringProp("Caption"), parent);
    registerObject(node, action);
    if (const std::string* v = node.findProp("ShortCut"))
        action->setShortcut(shortCutSequence(parseInt(*v, 0)));
    if (node.boolProp("Checked", false) || node.boolProp("RadioItem", false) ||
        node.boolProp("AutoCheck", false)) {
        // Must come before setChecked, which has no effect on an action that is not checkable.
        // Neither call emits triggered, so loading a checked item runs no handler.
        action->setCheckable(true);
        action->setChecked(node.boolProp("Checked", false));
    }
    if (const std::string* v = node.findProp("Enabled"))
        action->setEnabled(*v == "True");
    if (const std::string* v = node.findProp("Visible"))
        action->setVisible(*v == "True");
    if (node.findProp("Hint"))
        action->setStatusTip(node.stringProp("Hint"));
    if (node.findProp("OnClick")) {
        const QString handler = node.stringProp("OnClick");
        QPointer<QAction> guard(action);
        // triggered comes for a shortcut as well as for a click, so both reach the same handler.
        QObject::connect(action, &QAction::triggered, context(), [this, handler, guard] {
            dispatch(handler, QStringLiteral("OnClick"), guard, nullptr);
        });
    }
    return action;
}

// Events.

Tap::Tap(Form* form, QObject* parent) : QObject(parent), form(form) {}

// Translates a Qt event into an On name and dispatches the handler stored for it. Each path
// returns false, so the control still gets the event. A left click on a plain control gives
// OnMouseDown, then OnMouseUp and OnClick, both from the release.
bool Tap::eventFilter(QObject* watched, QEvent* event)
{
    QString name;
    switch (event->type()) {
    case QEvent::MouseButtonPress: name = QStringLiteral("OnMouseDown"); break;
    case QEvent::MouseButtonRelease: name = QStringLiteral("OnMouseUp"); break;
    case QEvent::MouseButtonDblClick: name = QStringLiteral("OnDblClick"); break;
    case QEvent::KeyPress: name = QStringLiteral("OnKeyDown"); break;
    case QEvent::KeyRelease: name = QStringLiteral("OnKeyUp"); break;
    case QEvent::Leave: name = QStringLiteral("OnMouseLeave"); break;
    case QEvent::Show: name = QStringLiteral("OnShow"); break;
    case QEvent::Close: name = QStringLiteral("OnClose"); break;
    case QEvent::Wheel: name = QStringLiteral("OnMouseWheel"); break;
    default: return false;
    }
    // Taken before the dispatch, as members can no longer be read once a handler has deleted this
    // tap.
    QPointer<Tap> self(this);
    auto entry = handlers.constFind(name);
    if (entry != handlers.cend() && form)
        form->dispatch(entry.value(), name, watched, event);
    // A handler may have removed the control (and this filter with it) or the form.
    if (!self || !form || event->type() != QEvent::MouseButtonRelease)
        return false;
    // Buttons are left out because wireEvents connects their OnClick to clicked; raising it here
    // too would run it twice.
    auto click = handlers.constFind(QStringLiteral("OnClick"));
    if (click != handlers.cend() && !qobject_cast<QAbstractButton*>(watched) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        form->dispatch(click.value(), QStringLiteral("OnClick"), watched, event);
    return false;
}

// The common end of all event paths. A bound handler runs alone; an unbound name goes to the
// fallback for OnClick and OnDblClick and is otherwise ignored. No member may be touched after
// h(e), since the form may be gone by then.
void Form::dispatch(const QString& handlerName, const QString& eventName, QObject* sender, QEvent* qevent)
{
    Event e{handlerName, eventName, sender, qevent};
    auto it = handlers_.constFind(handlerName);
    // Copies, so that a handler may rebind its own name or even destroy the form.
    if (it != handlers_.cend()) {
        Handler h = it.value();
        if (h)
            h(e);
        return;
    }
    if (fallback && (eventName == QLatin1String("OnClick") || eventName == QLatin1String("OnDblClick"))) {
        Handler h = fallback;
        h(e);
    }
}

// Connects a node's On properties to its object: by signal where the widget class has a fitting
// one, otherwise through a Tap. The tap is made at the first need and shared by the object's other
// entries, one handler for each event name.
void Form::wireEvents(const Node& node, QObject* object)
{
    if (!object)
        return;
    Tap* tap = nullptr;
    auto tapEntry = [&](const QString& entry, const QString& handler) {
        if (!tap) {
            tap = newTap(object);
            object->installEventFilter(tap);
        }
        tap->handlers[entry] = handler;
    };
    QPointer<QObject> sender(object);
    QObject* ctx = context();
    for (const auto& [propName, value] : node.properties) {
        if (!isOnProperty(propName))
            continue;
        const QString handler = propertyText(value);
        const QString prop = QString::fromStdString(propName);
        // Builds a slot for a given event name. The sender is held by a guarded pointer, so a
        // handler sees null rather than a dead object.
        auto raise = [this, handler, sender](const QString& eventName) {
            return [this, handler, sender, eventName] { dispatch(handler, eventName, sender, nullptr); };
        };
        const QString click = QStringLiteral("OnClick"), change = QStringLiteral("OnChange");
        if (prop == click) {
            if (auto* b = qobject_cast<QAbstractButton*>(object))
                QObject::connect(b, &QAbstractButton::clicked, ctx, raise(click));
            else if (auto* g = qobject_cast<VclRadioGroup*>(object))
                QObject::connect(&g->group, &QButtonGroup::idClicked, ctx, raise(click));
            else if (auto* l = qobject_cast<ZcLightOnOff*>(object))
                l->onClick = guarded([handler, sender](Form* f) {
                    f->dispatch(handler, QStringLiteral("OnClick"), sender, nullptr);
                });
            else if (auto* u = qobject_cast<VclUpDown*>(object)) {
                // onClick is a plain callback, not a signal, so guarded() does what the context
                // does for connections. The bool argument is not passed on.
                auto call = guarded([handler, sender](Form* f) {
                    f->dispatch(handler, QStringLiteral("OnClick"), sender, nullptr);
                });
                u->onClick = [call](bool) { call(); };
            } else if (auto* lw = qobject_cast<QListWidget*>(object))
                QObject::connect(lw, &QListWidget::itemClicked, ctx, raise(click));
            else if (auto* tw = qobject_cast<QTreeWidget*>(object))
                QObject::connect(tw, &QTreeWidget::itemClicked, ctx, raise(click));
            else
                tapEntry(click, handler);
        } else if (prop == change) {
            // textEdited and activated report only what the user does, so setText or
            // setCurrentIndex from code raises no OnChange. The slider, tab and list signals
            // further down also fire when code changes the value.
            if (auto* e = qobject_cast<QLineEdit*>(object))
                QObject::connect(e, &QLineEdit::textEdited, ctx, raise(change));
            else if (auto* c = qobject_cast<QComboBox*>(object)) {
                QObject::connect(c, &QComboBox::activated, ctx, raise(change));
                // activated does not report typing, so an editable combo box needs its line edit
                // connected as well.
                if (c->isEditable() && c->lineEdit())
                    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, ctx, raise(change));
            } else if (auto* s = qobject_cast<QAbstractSlider*>(object))
                QObject::connect(s, &QAbstractSlider::valueChanged, ctx, raise(change));
            else if (auto* t = qobject_cast<QTabWidget*>(object))
                QObject::connect(t, &QTabWidget::currentChanged, ctx, raise(change));
            else if (auto* tc = qobject_cast<VclTabControl*>(object))
                QObject::connect(tc->tabBar, &QTabBar::currentChanged, ctx, raise(change));
            else if (auto* ts = qobject_cast<VclTabSet*>(object))
                QObject::connect(ts, &VclTabSet::currentChanged, ctx, raise(change));
            else if (auto* tb = qobject_cast<QTabBar*>(object))
                QObject::connect(tb, &QTabBar::currentChanged, ctx, raise(change));
            else if (auto* m = qobject_cast<QPlainTextEdit*>(object)) {
                QPointer<QPlainTextEdit> memo(m);
                QObject::connect(m, &QPlainTextEdit::textChanged, ctx, [this, handler, memo] {
                    // Only the user's typing counts, not text set by the window's code.
                    if (memo && memo->hasFocus())
                        dispatch(handler, QStringLiteral("OnChange"), memo, nullptr);
                });
            } else if (auto* lw = qobject_cast<QListWidget*>(object))
                QObject::connect(lw, &QListWidget::currentRowChanged, ctx, raise(change));
        } else if (prop == QLatin1String("OnTimer")) {
            if (auto* t = qobject_cast<QTimer*>(object)) {
                // The binding is tested at each tick, so a timer may start before its handler is
                // bound.
                QObject::connect(t, &QTimer::timeout, ctx, [this, handler, sender] {
                    if (handlers_.contains(handler))
                        dispatch(handler, QStringLiteral("OnTimer"), sender, nullptr);
                });
            }
        } else if (prop == QLatin1String("OnSelectItem") || prop == QLatin1String("OnSelect")) {
            if (auto* tw = qobject_cast<QTreeWidget*>(object))
                QObject::connect(tw, &QTreeWidget::currentItemChanged, ctx, raise(prop));
        } else if (prop == QLatin1String("OnExit")) {
            // editingFinished comes on Return as well as on loss of focus.
            if (auto* e = qobject_cast<QLineEdit*>(object))
                QObject::connect(e, &QLineEdit::editingFinished, ctx, raise(prop));
        } else if (prop == QLatin1String("OnKeyPress")) {
            // Tap::eventFilter produces no OnKeyPress name, so the handler is stored under
            // OnKeyDown and receives that as its event name.
            tapEntry(QStringLiteral("OnKeyDown"), handler);
        } else {
            // Only names that Tap::eventFilter produces are ever raised from here; other entries
            // are stored but stay silent.
            tapEntry(prop, handler);
        }
    }
}

} // namespace dfm
