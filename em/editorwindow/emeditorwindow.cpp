// The circuit editor's window over its model. Every operation that the user starts goes to the
// model first; the views are then refilled from the model, so the window never holds circuit state
// of its own. Controls are found by name and a control the form text lacks is skipped.
#include "em/editorwindow/emeditorwindow.h"

#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"
#include "sound/core/effecttable.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

// Builds a tool window from a form text, ties the form's handler names to model calls and keeps
// the tree, the terminal list and the property panel in step with the model. A command normally
// passes through run: pull copies the panel's inputs into the model, the command changes the
// model, and refresh writes the result back to the widgets. The flags filling and rebuilding mute
// the signals that this refill raises itself. Widget items and model items are linked by raw
// pointers in two maps, which hold good until the model rebuilds its items. The model is created
// before the form, and the form is destroyed before the model, because the bound handlers refer to
// it.
static void initEmEditorWindowResources()
{
    // The macro declares a function at the point of use, which fails inside a namespace, so it
    // sits in this global function. Resources linked from a static library are not registered
    // without such a call.
    Q_INIT_RESOURCE(emeditorwindow);
}

namespace {

// The position is the colour number: the combos are filled in this order and their indices go to
// setColour as they are, so RED is 5. Reordering the names would change which colour a choice
// means.
const char* const kEmWindowColourNames[EmEditor::kColours] = {
    "", "BLACK", "ORANGE", "BLUE", "BROWN", "RED", "PINK", "YELLOW", "GREEN", "GRAY", "WHITE", "VIOLET"};

// The controls whose state the model keeps, by the kind of widget that shows them.
const char* const kEmWindowEdits[] = {
    "Volts",      "Resistance", "Capacitance",    "Current",          "RevsPerMin",    "InitialAngle",
    "ReelStops",  "Studs",      "Range",          "StepperPositions", "CamProfile",    "CamStart",
    "CamSpacing", "CamWidth",   "CamRepeatCount", "ConnectionGroups", "AllConnections"};
// Looked up as QAbstractButton, so any checkable button class in the form will do.
const char* const kEmWindowChecks[] = {"Inverted", "StepperLimit"};
// For these the index travels between widget and model, not the entry's text.
const char* const kEmWindowCombos[] = {"Direction", "SoundFileOn", "SoundFileOff", "ColourMain",
                                       "ColourStripe"};
// Labels whose text the model writes; the others keep their captions.
const char* const kEmWindowTextLabels[] = {"PropertiesLabel", "CamDetails", "CamDetails2", "StudSpacing",
                                           "RangeType"};
// Controls for which a refresh sets nothing but the enabled state; no caption or value is written
// to them.
const char* const kEmWindowOthers[] = {
    "Connect",      "SetColour",     "MainLabel",       "StripeLabel",      "DirectionLabel",
    "SoundOnLabel", "SoundOffLabel", "SoundPlayOn",     "SoundStopOn",      "SoundPlayOff",
    "SoundStopOff", "CamProfileAdd", "CamProfileClear", "CamProfileInvert", "CamProfileApply"};

// Runs the close check on the window's close requests; a refused close is consumed.
class EmEditorCloseFilter : public QObject {
public:
    // The parent owns the filter, so it goes when the window goes. An empty check lets every close
    // through.
    EmEditorCloseFilter(QObject* parent, std::function<bool()> check)
        : QObject(parent), check_(std::move(check))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event type is tested first because the check may put a question to the user; it must
        // not run for other events.
        if (event->type() == QEvent::Close && check_ && !check_()) {
            // A close event starts out accepted. Ignoring it makes QWidget::close return false,
            // and the window stays visible.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> check_;
};

// A right press on the tree makes the item under the pointer current before its menu opens.
class EmEditorTreePress : public QObject {
public:
    // The tree is both parent and target, so the stored pointer cannot outlive it.
    EmEditorTreePress(QTreeWidget* tree, std::function<void(QTreeWidgetItem*)> pick)
        : QObject(tree), tree_(tree), pick_(std::move(pick))
    {
    }
    // Does its work before the tree sees the press and passes the event on, so the normal handling
    // of the press still follows.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // The cast relies on the type test above. The position is relative to the watched
            // widget, and itemAt expects viewport coordinates, so the filter has to be installed
            // on the tree's viewport and not on the tree.
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::RightButton)
                if (QTreeWidgetItem* item = tree_->itemAt(me->position().toPoint()))
                    pick_(item);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned; the tree owns this filter.
    QTreeWidget* tree_;
    std::function<void(QTreeWidgetItem*)> pick_;
};

// Translates the model's button flags to message box buttons and the answer back again, so the
// model needs no knowledge of QMessageBox.
int emWindowAsk(QWidget* parent, const QString& title, const QString& text, int buttons)
{
    QMessageBox::StandardButtons qb;
    if (buttons & EmEditor::Ok)
        qb |= QMessageBox::Ok;
    if (buttons & EmEditor::Yes)
        qb |= QMessageBox::Yes;
    if (buttons & EmEditor::No)
        qb |= QMessageBox::No;
    if (buttons & EmEditor::Cancel)
        qb |= QMessageBox::Cancel;
    // A box needs at least one button, so a call with no known flag gets Ok.
    if (!qb)
        qb = QMessageBox::Ok;
    // The icon follows from the exact title: "Confirm" gives a question, "Error" a critical mark
    // and any other title, even "confirm", a warning.
    const QMessageBox::Icon icon = title == QLatin1String("Confirm") ? QMessageBox::Question
                                   : title == QLatin1String("Error") ? QMessageBox::Critical
                                                                     : QMessageBox::Warning;
    switch (tooldialogs::message(parent, icon, title, text, qb)) {
    case QMessageBox::Ok: return EmEditor::Ok;
    case QMessageBox::Yes: return EmEditor::Yes;
    case QMessageBox::No: return EmEditor::No;
    case QMessageBox::Cancel: return EmEditor::Cancel;
    // With Yes, No and Cancel offered this returns Cancel; with Yes and No, or with Ok alone, it
    // returns No.
    default:
        // A box closed without an answer gives up rather than agrees.
        return (buttons & EmEditor::Cancel) ? EmEditor::Cancel : EmEditor::No;
    }
}

} // namespace

// Holds the model, the form and the links between widgets and model items. The widget pointers are
// guarded and turn null when Qt deletes their widgets, so code that runs late can test them.
struct EmEditorWindow::Impl {
    // Set before build runs, since build ends by calling refresh on it.
    EmEditorWindow* owner = nullptr;
    // The host as it was passed in. The model gets a copy whose releaseEditor is replaced, and
    // that replacement calls the one kept here.
    EmEditor::Host host;
    std::unique_ptr<EmEditor> model;
    std::unique_ptr<dfm::Form> form;
    QPointer<QWidget> window;
    QPointer<QTreeWidget> tree;
    QPointer<QListWidget> list;
    // True while refreshPanel writes to the widgets. The property handlers and pull stand back
    // then, or half-filled values would be written to the model as if the user had typed them.
    bool filling = false;
    // True while the tree or the list is refilled, so that selection, rename and expansion signals
    // raised by the refill are not taken for the user's.
    bool rebuilding = false;
    // Raw pointers on both sides. An entry is valid only while the model keeps that item, so the
    // maps are emptied whenever the items may have been replaced.
    QHash<QTreeWidgetItem*, EmEditor::Item*> items;
    QHash<const EmEditor::Item*, QTreeWidgetItem*> widgets;
    // The result of shapeOf when the tree was last built. Emptying it forces the next refreshTree
    // to build the tree again.
    QString treeShape;

    // Gives null without a form, for an unknown name, and also when the control is of another
    // class than T.
    template <class T> T* find(const char* name) const
    {
        return form ? qobject_cast<T*>(form->find(QLatin1String(name))) : nullptr;
    }
    // For names put together at run time, such as "Volts.EditLabel".
    template <class T> T* find(const QString& name) const
    {
        return form ? qobject_cast<T*>(form->find(name)) : nullptr;
    }

    void build(QWidget* parent, const QString& formClass);
    void bindHandlers();
    void connectSignals();
    void fillFixedLists();
    // Runs a command on the model with the panel's state handed over first, then refills.
    std::function<void()> command(std::function<void()> f)
    {
        return [this, f = std::move(f)] { run(f); };
    }
    void run(const std::function<void()>& f)
    {
        // Must come before the command, which reads the panel's values from the model's controls,
        // and before the refresh, which would overwrite what the user has entered.
        pull();
        f();
        // Runs after the command whatever it did, so a value the model refused is replaced on
        // screen by the one it holds.
        owner->refresh();
    }
    void pull();
    void refreshTree();
    void refreshList();
    void refreshPanel();
    QString shapeOf() const;
    void addWidgets(QTreeWidgetItem* parentWidget, EmEditor::Item& item);
    // An event without a sender, or a sender without a Tag property, counts as tag 0.
    int tagOf(const dfm::Event& e) const { return e.sender ? e.sender->property("Tag").toInt() : 0; }
};

// Sets up the model, then the form, the widgets, the signals and the bindings, and ends with the
// first refill. If the form cannot be built it stops early, with a working model and no window.
void EmEditorWindow::Impl::build(QWidget* parent, const QString& formClass)
{
    initEmEditorWindowResources();
    EmEditor::Host lent = host;
    // The editor goes on a later turn, never inside the close that asked for it.
    lent.releaseEditor = [this] {
        // The callback is copied into the timer's closure, so the call does not touch this object,
        // which the release may destroy. The window is the timer's context: if it is deleted
        // first, the call is dropped.
        if (window && host.releaseEditor) {
            auto release = host.releaseEditor;
            QTimer::singleShot(0, window.data(), [release] { release(); });
        }
    };
    // The dialog callbacks read the window through this object at the time of the call, because
    // the window does not exist yet when the model receives them.
    EmEditor::Dialogs dialogs;
    dialogs.ask = [this](const QString& title, const QString& text, int buttons) {
        return emWindowAsk(window, title, text, buttons);
    };
    dialogs.openFile = [this](const QString& folder, const QString& filter) {
        return tooldialogs::openFile(window, QStringLiteral("Load Node List"), folder, filter);
    };
    dialogs.saveFile = [this](const QString& proposed, const QString& filter) {
        return tooldialogs::saveFile(window, QStringLiteral("Save Node List"), proposed, filter);
    };
    model = std::make_unique<EmEditor>(std::move(lent), std::move(dialogs));

    // The Tool flag makes this a window of its own even when it has a parent.
    window = new QWidget(parent, Qt::Tool);
    // Closing just hides the window; the destructor deletes it. Otherwise a close would destroy
    // the widgets while the form and the bindings still use them.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    form = std::make_unique<dfm::Form>(formClass, window, true);
    // Dropping both the form and the window makes hasWindow false, and that is what the other
    // methods test before they touch a widget.
    if (!form->window) {
        form.reset();
        delete window.data();
        return;
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(window);
    form->buildMenuBar(QStringLiteral("MainMenu1"), bar);
    // The layout keeps the bar above the form, so the bar's height has to be added to the form's
    // when the window is sized.
    layout->setMenuBar(bar);
    layout->addWidget(form->window);
    // The form's constraints count a frame and a menu the window has of its own: the window's
    // minimum is the one that holds.
    form->window->setMinimumSize(0, 0);
    window->setMinimumSize(944, 687);
    // A bar with a height hint of 24 gives 24 + 667 = 691. With a hint of 18 the sum is 685, and
    // the minimum height of 687 applies instead.
    window->resize(944, bar->sizeHint().height() + 667);

    tree = find<QTreeWidget>("TreeView1");
    list = find<QListWidget>("ListBox1");
    fillFixedLists();
    // Sorting moves rows away from the order of the model's entries, so a row number is not an
    // entry number; refreshList stores the entry number in each row for this reason.
    if (list)
        list->setSortingEnabled(true);
    // Double clicks are left out of the triggers because they are a command here; a click on the
    // selected item or the edit key opens the name editor.
    if (tree)
        tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    connectSignals();
    // Installed on the outer window, so the title bar's button and the Exit command go through the
    // same check.
    window->installEventFilter(new EmEditorCloseFilter(window, [this] { return model->requestClose(); }));
    // Reached for a handler name that the form uses and bindHandlers does not bind: the model
    // reports it as not ported instead of the click passing unnoticed.
    form->fallback = [this](const dfm::Event& e) {
        model->notPorted(e.handler);
        owner->refresh();
    };
    bindHandlers();
    if (auto* option = find<QAction>("DoubleClicktoConnect")) {
        option->setCheckable(true);
        option->setChecked(false);
    }
    model->setEdited(false);
    // The model's items must exist before the first refresh. The remembered shape is still empty
    // at that point, so this refresh builds the whole tree.
    model->fillTree();
    owner->refresh();
}

// Fills the choices that do not depend on the circuit. It runs once, before the first refresh,
// because refreshPanel selects combo entries by index and needs them present.
void EmEditorWindow::Impl::fillFixedLists()
{
    for (const char* name : {"ColourMain", "ColourStripe"}) {
        if (auto* c = find<QComboBox>(name)) {
            c->clear();
            for (const char* colour : kEmWindowColourNames)
                c->addItem(QString::fromLatin1(colour));
            c->setCurrentIndex(0);
        }
    }
    for (const char* name : {"SoundFileOn", "SoundFileOff"}) {
        if (auto* c = find<QComboBox>(name)) {
            c->clear();
            // The blank entry stands first, so entry n is sample n - 1 of the table: choosing
            // entry 14 means sample 13.
            c->addItem(QString());
            // The table's names are UTF-8 ("£1 Slide").
            for (const Z20FxSample& s : kFxSampleTable)
                c->addItem(QString::fromUtf8(s.name));
        }
    }
    // Gives the label a plain white strip, one pixel wide per stud, until refreshPanel paints the
    // model's columns over it.
    if (auto* cam = find<QLabel>("Cam")) {
        QImage white(EmEditor::kMaxStuds, 16, QImage::Format_ARGB32);
        white.fill(0xFFFFFFFFu);
        cam->setPixmap(QPixmap::fromImage(white));
    }
}

void EmEditorWindow::Impl::connectSignals()
{
    // With the window as context, the connections end when it is destroyed.
    QWidget* ctx = window;
    if (tree) {
        // Sent through the form by handler name, so a double click takes the same bound path as
        // the form's other events.
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, ctx, [this] {
            form->dispatch(QStringLiteral("TreeView1DblClick"), QStringLiteral("OnDblClick"), nullptr,
                           nullptr);
        });
        QObject::connect(tree, &QTreeWidget::currentItemChanged, ctx, [this](QTreeWidgetItem* current) {
            if (rebuilding)
                return;
            // A cleared selection arrives as a null pointer, which is not in the map, so it leaves
            // the model's current item alone.
            EmEditor::Item* item = items.value(current);
            // The item that is already current is skipped; without this a selection set from the
            // model would run the command again.
            if (!item || item == model->currentItem())
                return;
            run([this, item] { model->setCurrentItem(item); });
        });
        // The signal covers changes of flags and data as well as text, hence the comparison with
        // the model's text before anything is renamed.
        QObject::connect(tree, &QTreeWidget::itemChanged, ctx, [this](QTreeWidgetItem* w, int) {
            if (rebuilding)
                return;
            EmEditor::Item* item = items.value(w);
            const QString text = w->text(0);
            if (!item || text == item->text)
                return;
            // Refilled on the next turn: the committing editor still holds the widget item, while the
            // model may already have rebuilt its own items.
            model->renameItem(item, text);
            // The rename may have replaced the model's items, which would leave the maps with
            // dangling pointers. Emptying the shape as well makes the queued refresh rebuild the
            // tree even if its text comes out the same.
            items.clear();
            widgets.clear();
            treeShape.clear();
            QTimer::singleShot(0, window.data(), [this] { owner->refresh(); });
        });
        // Writes the state straight to the model item without a refresh, since no other view
        // depends on it. The model needs it to reopen branches after a rebuild.
        auto expansion = [this](QTreeWidgetItem* w, bool expanded) {
            if (rebuilding)
                return;
            if (EmEditor::Item* item = items.value(w))
                item->expanded = expanded;
        };
        QObject::connect(tree, &QTreeWidget::itemExpanded, ctx,
                         [expansion](QTreeWidgetItem* w) { expansion(w, true); });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, ctx,
                         [expansion](QTreeWidgetItem* w) { expansion(w, false); });
        // Mouse events of a tree are delivered to its viewport, so the filter is installed there.
        tree->viewport()->installEventFilter(new EmEditorTreePress(tree, [this](QTreeWidgetItem* w) {
            if (EmEditor::Item* item = items.value(w); item && item != model->currentItem())
                run([this, item] { model->setCurrentItem(item); });
        }));
    }
    if (list) {
        QObject::connect(list, &QListWidget::itemDoubleClicked, ctx, [this] {
            form->dispatch(QStringLiteral("ListBox1DblClick"), QStringLiteral("OnDblClick"), nullptr,
                           nullptr);
        });
        QObject::connect(list, &QListWidget::currentItemChanged, ctx, [this](QListWidgetItem* current) {
            if (rebuilding)
                return;
            // The entry number comes from the row's data because the rows are sorted; -1 stands
            // for no selection.
            const int index = current ? current->data(Qt::UserRole).toInt() : -1;
            // Skips the echo when the list is merely following the model.
            if (index != model->listCurrent())
                run([this, index] { model->setListCurrent(index); });
        });
    }
    for (const auto& [name, onSound] : {std::pair{"SoundFileOn", true}, std::pair{"SoundFileOff", false}}) {
        if (auto* c = find<QComboBox>(name)) {
            const bool on = onSound;
            // The activated signal is raised by a user's choice and not by setCurrentIndex, so
            // refilling the panel does not select sounds.
            QObject::connect(c, &QComboBox::activated, ctx, [this, on](int entry) {
                if (!filling)
                    run([this, on, entry] { model->selectSound(on, entry); });
            });
        }
    }
    if (auto* dir = find<QComboBox>("Direction"))
        QObject::connect(dir, &QComboBox::activated, ctx, [this] {
            // The text is empty because the chosen index has already reached the model through
            // pull.
            if (!filling)
                run([this] { model->changeProperty(QStringLiteral("Direction"), QString()); });
        });
}

// Names bound through the local helper get the full cycle of pull, command and refresh. Those
// bound directly on the form need the event's sender, have their own guard, or must do without
// that cycle.
void EmEditorWindow::Impl::bindHandlers()
{
    // The closures below keep this reference, so the model must not be replaced while the form
    // holds them.
    EmEditor& m = *model;
    auto bind = [this](const char* handler, std::function<void()> f) {
        form->bind(QLatin1String(handler), command(std::move(f)));
    };
    form->bind(QStringLiteral("FormShow"), [this] { owner->refresh(); });
    // The tree's own signals select, edit and double-click; these names only keep them bound.
    for (const char* name :
         {"TreeView1Change", "TreeView1Editing", "TreeView1Edited", "TreeView1MouseDown", "FindRefs1Click"})
        form->bind(QLatin1String(name), [] {});
    // Runs as the menu opens and hides the entries that do not apply to the model's current item.
    bind("TreeViewMenuPopup", [this] {
        for (const auto& [name, visible] : model->prepareTreeMenu())
            if (auto* a = find<QAction>(name))
                a->setVisible(visible);
    });
    bind("TreeView1DblClick", [&m] { m.doubleClick(); });
    bind("ListBox1DblClick", [&m] { m.doubleClick(); });
    // Changes the model's control and not the button; the refresh that follows the command shows
    // it.
    bind("ListBox1Click", [&m] { m.control(QStringLiteral("Connect")).enabled = m.canConnect(); });
    bind("Load1Click", [&m] { m.loadNodeList(); });
    bind("CopyCurrentGame1Click", [&m] { m.copyGame(); });
    bind("AttachToCurrentGameClick", [&m] { m.attachGame(); });
    bind("Save1Click", [&m] { m.save(); });
    bind("SaveAsClick", [&m] { m.saveAs(); });
    // Merely asks the window to close. The close filter then runs the same check as for the title
    // bar, and no refresh follows.
    form->bind(QStringLiteral("ExitClick"), [this] {
        if (window)
            window->close();
    });
    bind("ExpandAll1Click", [&m] { m.expandAll(true); });
    bind("CollapseAll1Click", [&m] { m.expandAll(false); });
    bind("Clear1Click", [&m] { m.clearLayout(); });
    bind("Check1Click",
         [&m] { m.notPorted(QStringLiteral("Layout > Check for Errors (TErrorsForm 0x52BA2C)")); });
    bind("FixReels1Click",
         [&m] { m.notPorted(QStringLiteral("Debug > Lock Reels (TReelFixForm 0x604010)")); });
    bind("Simulator1Click", [&m] { m.notPorted(QStringLiteral("Simulator (TSimulatorForm 0x623548)")); });
    // A checkable action flips its own mark when triggered, so the mark is set again from the
    // model, which decides the state.
    bind("DoubleClicktoConnectClick", [this, &m] {
        m.toggleDoubleClickConnect();
        if (auto* option = find<QAction>("DoubleClicktoConnect"))
            option->setChecked(m.doubleClickConnect());
    });
    bind("FindNodeClick", [&m] { m.findNode(); });
    bind("FindTerminalClick", [&m] { m.findTerminal(); });
    bind("ExpandClick", [&m] { m.expandCurrent(true); });
    bind("CollapseClick", [&m] { m.expandCurrent(false); });
    bind("Find1Click", [&m] { m.findListNode(); });
    bind("AddClick", [&m] { m.addToCategory(); });
    bind("AddMotorClick", [&m] { m.addMotor(false); });
    bind("AddReelMotorClick", [&m] { m.addMotor(true); });
    bind("AddContactClick", [&m] { m.addContact(); });
    bind("AddCamClick", [&m] { m.addCam(); });
    bind("AddReelClick", [&m] { m.addReel(); });
    bind("AddWiperClick", [&m] { m.addWiper(); });
    bind("AddReelWiperClick", [&m] { m.addReelWiper(); });
    // One handler serves several menu entries. The tag is read from the sender before the command
    // runs and tells the model which kind to add.
    form->bindEvent(QStringLiteral("AddDiscreteClick"), [this](const dfm::Event& e) {
        run([this, tag = tagOf(e)] { model->addDiscrete(tag); });
    });
    bind("DeleteClick", [&m] { m.deleteNode(); });
    bind("DisconnectClick", [&m] { m.disconnectSelected(); });
    bind("SaveNodeClick", [&m] { m.saveComponent(); });
    bind("ConnectClick", [&m] { m.connectTerminals(); });
    // Reads the combos while they still show the user's choice, as the refresh afterwards sets
    // them to the model's values. A missing combo counts as index 0, the blank entry.
    bind("SetColourClick", [this, &m] {
        auto* main = find<QComboBox>("ColourMain");
        auto* stripe = find<QComboBox>("ColourStripe");
        m.setColour(main ? main->currentIndex() : 0, stripe ? stripe->currentIndex() : 0);
    });
    // Selections reach the model through the combos' activations; binding the name keeps the
    // form's own event from counting as unbound.
    form->bind(QStringLiteral("SoundFileSelect"), [] {});
    form->bind(QStringLiteral("DirectionSelect"), [] {});
    // The play and stop buttons carry the usual media pictures beside their captions.
    for (const auto& [name, picture] :
         {std::pair{"SoundPlayOn", QStyle::SP_MediaPlay}, std::pair{"SoundPlayOff", QStyle::SP_MediaPlay},
          std::pair{"SoundStopOn", QStyle::SP_MediaStop}, std::pair{"SoundStopOff", QStyle::SP_MediaStop}})
        if (auto* b = qobject_cast<QAbstractButton*>(form->find(QLatin1String(name))))
            b->setIcon(b->style()->standardIcon(picture));
    // Tag 1 means the sound for switching on; any other tag, including a missing one, means the
    // sound for switching off.
    form->bindEvent(QStringLiteral("SoundPlayClick"), [this](const dfm::Event& e) {
        run([this, on = tagOf(e) == 1] { model->playSound(on, true); });
    });
    form->bindEvent(QStringLiteral("SoundStopClick"), [this](const dfm::Event& e) {
        run([this, on = tagOf(e) == 1] { model->playSound(on, false); });
    });
    bind("CamProfileClick", [&m] { m.camModify(); });
    bind("CamProfileClearClick", [&m] { m.camClear(); });
    bind("CamProfileInvertClick", [&m] { m.invertCamProfile(); });
    bind("CamProfileApplyClick", [&m] { m.camCreate(); });
    // The handler name is the control's name with "Change" added, so the edit "Volts" is served by
    // "VoltsChange". The model receives the handler name, not the control name.
    for (const char* name : {"Volts", "Resistance", "Capacitance", "Current", "RevsPerMin", "InitialAngle",
                             "ReelStops", "Studs", "Range", "StepperPositions"}) {
        const QString handler = QLatin1String(name) + QStringLiteral("Change");
        const QString edit = QLatin1String(name);
        form->bind(handler, [this, handler, edit] {
            // Setting an edit's text during a refill raises the same event as typing, and would
            // mark the circuit as edited.
            if (filling)
                return;
            auto* e = find<QLineEdit>(edit);
            run([this, handler, text = e ? e->text() : QString()] { model->changeProperty(handler, text); });
        });
    }
    // No text is passed for the check boxes; their new state is copied by pull before the model
    // looks at it.
    for (const char* name : {"InvertedClick", "StepperLimitClick"}) {
        const QString handler = QLatin1String(name);
        form->bind(handler, [this, handler] {
            if (!filling)
                run([this, handler] { model->changeProperty(handler, QString()); });
        });
    }
}

void EmEditorWindow::Impl::pull()
{
    // The user's side of the panel: what the model reads when a command runs.
    if (!form || filling)
        return;
    // These loops are the counterpart of refreshPanel and use the same name lists, so a control
    // added to a list is both read and written.
    for (const char* name : kEmWindowEdits)
        if (auto* e = find<QLineEdit>(name))
            model->control(QLatin1String(name)).text = e->text();
    for (const char* name : kEmWindowChecks)
        if (auto* b = find<QAbstractButton>(name))
            model->control(QLatin1String(name)).checked = b->isChecked();
    for (const char* name : kEmWindowCombos)
        if (auto* c = find<QComboBox>(name))
            model->control(QLatin1String(name)).index = c->currentIndex();
}

// Describes the tree as text, one line per item with its address, its parent's address, kind,
// editable flag and name. Expansion is left out, so opening a branch does not cause a rebuild.
QString EmEditorWindow::Impl::shapeOf() const
{
    QString shape;
    // The item's text has to be the last argument: a name containing a percent sign and a digit
    // would otherwise be taken for a placeholder by a later arg call.
    model->forEachItem([&shape](EmEditor::Item& i) {
        shape += QStringLiteral("%1|%2|%3|%4|%5\n")
                     .arg(reinterpret_cast<quintptr>(&i))
                     .arg(reinterpret_cast<quintptr>(i.parent))
                     .arg(i.kind)
                     .arg(i.editable)
                     .arg(i.text);
    });
    return shape;
}

// Creates the widget for an item and then, by recursion, those of its children. A null parent
// makes a top-level row.
void EmEditorWindow::Impl::addWidgets(QTreeWidgetItem* parentWidget, EmEditor::Item& item)
{
    auto* w = parentWidget ? new QTreeWidgetItem(parentWidget) : new QTreeWidgetItem(tree.data());
    w->setText(0, item.text);
    w->setData(0, Qt::UserRole, item.kind);
    w->setData(0, Qt::UserRole + 1, QVariant::fromValue<qulonglong>(item.identity));
    // Replaces the default flags, which would also allow dragging and dropping of rows.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (item.editable)
        flags |= Qt::ItemIsEditable;
    w->setFlags(flags);
    items.insert(w, &item);
    widgets.insert(&item, w);
    for (auto& child : item.children)
        addWidgets(w, *child);
}

// Rebuilds the rows only when the shape has changed, then brings expansion and selection in line.
// Keeping the rows when possible preserves the scroll position.
void EmEditorWindow::Impl::refreshTree()
{
    if (!tree)
        return;
    rebuilding = true;
    const QString shape = shapeOf();
    if (shape != treeShape) {
        treeShape = shape;
        items.clear();
        widgets.clear();
        tree->clear();
        for (auto& top : model->tree())
            addWidgets(nullptr, *top);
    }
    // Runs for kept rows as well as new ones: fresh rows start out collapsed, and the model may
    // have opened or closed branches of an unchanged tree.
    model->forEachItem([this](EmEditor::Item& i) {
        if (QTreeWidgetItem* w = widgets.value(&i); w && w->isExpanded() != i.expanded)
            w->setExpanded(i.expanded);
    });
    // An item without a widget, or no current item, gives null here, which clears the tree's
    // selection.
    QTreeWidgetItem* current = widgets.value(model->currentItem());
    if (tree->currentItem() != current) {
        tree->setCurrentItem(current);
        if (current) {
            // Showing the current item opens the branches above it; the model keeps them open.
            tree->scrollToItem(current);
            // The expansion signals are muted at this point, so the opened branches are recorded
            // by hand; otherwise the next refresh would close them again.
            for (QTreeWidgetItem* up = current->parent(); up; up = up->parent())
                if (EmEditor::Item* i = items.value(up))
                    i->expanded = up->isExpanded();
        }
    }
    rebuilding = false;
}

void EmEditorWindow::Impl::refreshList()
{
    if (!list)
        return;
    rebuilding = true;
    const auto& entries = model->list();
    bool same = list->count() == static_cast<int>(entries.size());
    // Compares through the stored entry number, as rows and entries are ordered differently. The
    // range test comes first because the model's list may have changed since the rows were made.
    for (int r = 0; same && r < list->count(); ++r) {
        const int i = list->item(r)->data(Qt::UserRole).toInt();
        same = i >= 0 && i < static_cast<int>(entries.size()) &&
               list->item(r)->text() == entries[size_t(i)].text;
    }
    if (!same) {
        list->clear();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto* item = new QListWidgetItem(entries[i].text);
            // Text and number are set before the item is added, since a sorting list places it by
            // its text on insertion. The list then owns the item.
            item->setData(Qt::UserRole, static_cast<int>(i));
            list->addItem(item);
        }
    }
    // The row is searched by its stored number for the same reason; with no current entry no row
    // matches and the selection is cleared.
    QListWidgetItem* current = nullptr;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->data(Qt::UserRole).toInt() == model->listCurrent())
            current = list->item(r);
    if (list->currentItem() != current) {
        list->setCurrentItem(current);
        if (!current)
            list->clearSelection();
    }
    rebuilding = false;
}

void EmEditorWindow::Impl::refreshPanel()
{
    filling = true;
    // Sets the enabled state and lets the callback write the rest. Both the model's control and
    // the widget must exist; if one is missing, the value is skipped.
    auto apply = [this](const char* name, const std::function<void(QWidget*, const EmEditor::Control&)>& f) {
        const EmEditor::Control* c = model->findControl(QLatin1String(name));
        auto* w = find<QWidget>(name);
        if (c && w) {
            w->setEnabled(c->enabled);
            f(w, *c);
        }
        // A labelled edit's caption follows its edit.
        const QString labelName = QLatin1String(name) + QStringLiteral(".EditLabel");
        if (const EmEditor::Control* lc = model->findControl(labelName))
            if (auto* label = find<QWidget>(labelName))
                label->setEnabled(lc->enabled);
    };
    for (const char* name : kEmWindowEdits)
        apply(name, [](QWidget* w, const EmEditor::Control& c) {
            // The widget was looked up as a plain QWidget, so this cast, like those in the loops
            // below, relies on the form giving the name a control of the right class.
            auto* e = static_cast<QLineEdit*>(w);
            // Setting equal text would still move the cursor to the end, which would disturb
            // someone typing in the middle of a value.
            if (e->text() != c.text)
                e->setText(c.text);
        });
    // These two stay enabled whatever the model's control says, so this must follow the loop that
    // has just applied that state.
    for (const char* name : {"ConnectionGroups", "AllConnections"})
        if (auto* w = find<QWidget>(name))
            w->setEnabled(true);
    for (const char* name : kEmWindowChecks)
        apply(name, [](QWidget* w, const EmEditor::Control& c) {
            static_cast<QAbstractButton*>(w)->setChecked(c.checked);
        });
    for (const char* name : kEmWindowCombos)
        apply(name, [](QWidget* w, const EmEditor::Control& c) {
            auto* box = static_cast<QComboBox*>(w);
            // An index past the end selects nothing: with 12 entries, 11 is the last one accepted
            // and 12 becomes -1.
            if (box->currentIndex() != c.index)
                box->setCurrentIndex(c.index < box->count() ? c.index : -1);
        });
    for (const char* name : kEmWindowTextLabels)
        apply(name, [](QWidget* w, const EmEditor::Control& c) {
            w->setVisible(c.visible);
            static_cast<QLabel*>(w)->setText(c.text);
        });
    // The empty callback leaves just the enabled state, which apply itself sets.
    for (const char* name : kEmWindowOthers)
        apply(name, [](QWidget*, const EmEditor::Control&) {});
    if (auto* cam = find<QLabel>("Cam")) {
        QImage picture(EmEditor::kMaxStuds, 16, QImage::Format_ARGB32);
        // One colour per stud, drawn as a column 16 pixels high; the model has to supply at least
        // kMaxStuds entries.
        const auto& columns = model->camPicture();
        for (int x = 0; x < EmEditor::kMaxStuds; ++x)
            for (int y = 0; y < 16; ++y)
                picture.setPixel(x, y, columns[std::size_t(x)]);
        cam->setPixmap(QPixmap::fromImage(picture));
    }
    filling = false;
}

EmEditorWindow::EmEditorWindow(QWidget* parent, EmEditor::Host host, const QString& formClass)
    : d(std::make_unique<Impl>())
{
    d->owner = this;
    d->host = std::move(host);
    d->build(parent, formClass);
}

// The form goes first because its bindings refer to the model and the widgets. The model goes
// last, since the window's close filter and signal handlers may call it until the window is
// deleted.
EmEditorWindow::~EmEditorWindow()
{
    d->form.reset();
    delete d->window.data();
    d->model.reset();
}

// Valid without a window too, as the model is made before the form is tried.
EmEditor& EmEditorWindow::model()
{
    return *d->model;
}

bool EmEditorWindow::hasWindow() const
{
    return d->window && d->form;
}

QWidget* EmEditorWindow::window() const
{
    return d->window;
}

void EmEditorWindow::showWindow()
{
    if (!hasWindow())
        return;
    // The model is told first, so that it knows the window is open when a close check or
    // detachGame asks later.
    d->model->showWindow();
    d->window->show();
    d->window->raise();
    d->window->activateWindow();
}

void EmEditorWindow::detachGame()
{
    // An editor that is not attached to the game has nothing to let go of and keeps its window as
    // it is.
    if (!d->model->isAttached())
        return;
    // The model runs the close check itself (it asks once); an accepted close hides the window
    // here, and the release it queued deletes the editor.
    d->model->detachGame();
    if (hasWindow() && !d->model->isWindowOpen())
        d->window->hide();
    // Still valid after an accepted close, as the release waits for a later turn of the event
    // loop. After a refused one it shows the model's present state.
    refresh();
}

QString EmEditorWindow::test(const QString& command)
{
    // Follows the same order as run, so a scripted command sees the panel's values just as a click
    // would.
    d->pull();
    const QString reply = d->model->test(command);
    refresh();
    return reply;
}

// Without a window this does nothing, which lets the commands and the test hook call it
// unconditionally.
void EmEditorWindow::refresh()
{
    if (!hasWindow())
        return;
    d->window->setWindowTitle(d->model->title());
    d->refreshTree();
    d->refreshList();
    d->refreshPanel();
}
