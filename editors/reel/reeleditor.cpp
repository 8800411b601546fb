// The Reel Editor's window, its host notifications, the close question and teardown.
#include "editors/reel/reeleditor.h"

#include "editors/lookalike/vclctl.h"
#include "editors/reel/reeleditorimpl.h"
#include "forms/colours.h"
#include "forms/form.h"
#include "layout/layout.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// The form text lives in this static library; the resource must be registered by name.
static void initReelEditorResources()
{
    // The macro declares a symbol and so cannot be used inside a namespace; that is why this
    // function stands at global scope, ahead of toolreel.
    Q_INIT_RESOURCE(reel);
}

namespace toolreel {

namespace {

// Hands every event of the widgets it watches to one callback; without one it lets all pass.
class EventFilter : public QObject {
public:
    explicit EventFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true ends the event here and the watched widget never sees it. dropWindow
        // empties the callback before teardown, and from then on events pass through.
        return callback ? callback(watched, event) : false;
    }
    std::function<bool(QObject*, QEvent*)> callback;
};

} // namespace

ImageContent::ImageContent(QWidget* parent) : QWidget(parent) {}

void ImageContent::paintEvent(QPaintEvent*)
{
    if (image.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, image);
}

// The entry owns its two widgets, so clearing the list in freeReels also takes them out of the
// window.
ReelEntry::~ReelEntry()
{
    delete strip;
    delete caption;
}

QString ReelEntry::name() const
{
    QString n = QString::number(reelNumber);
    // The second occurrence of a number gets the letter a, since 2 + 95 = 97: reel 3 shows as 3,
    // then 3a, then 3b. The letters run out after occurrence 27, which gives z.
    if (occurrence >= 2)
        n += QChar(occurrence + 95);
    return n;
}

ReelEditor::Impl::Impl(ReelEditor* o, QWidget* parentWidget, Host h)
    : owner(o), host(std::move(h)), parent(parentWidget)
{
    symbolFont = FontSpec{};
    textFont = FontSpec{};
}

ReelEditor::Impl::~Impl()
{
    // The previews are children of the window: they go first, while their pointers still tell.
    for (QPointer<QObject>& p : previewWindows)
        delete p.data();
    previewWindows.clear();
    dropWindow();
}

void ReelEditor::Impl::dropWindow()
{
    // No event reaches this Impl while the window goes.
    if (auto* f = static_cast<EventFilter*>(filterObject))
        f->callback = nullptr;
    // Must come before the form is reset, because freeReels looks up ImageMenu through it, and
    // before the window is deleted, because the entries delete their own widgets.
    freeReels();
    for (QLabel* l : rowLabels)
        delete l;
    rowLabels.clear();
    form.reset();
    // Deleting the window also destroys the event filter, its child, so filterObject is cleared
    // next. On the first build there is no window yet and the delete does nothing.
    delete window.data();
    filterObject = nullptr;
    scrollArea = nullptr;
}

bool ReelEditor::Impl::hasForm() const
{
    // The form can exist without a window: build returns early in that case, and show,
    // layoutChanged and componentEdited then do nothing.
    return form && form->window;
}

QWidget* ReelEditor::Impl::control(const QString& name) const
{
    QObject* o = form ? form->find(name) : nullptr;
    // Gives null without a form, for an unknown name and for an object that is no widget, such as
    // an action; the type check is what makes the static cast valid.
    return o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
}

void ReelEditor::Impl::build()
{
    initReelEditorResources();
    dropWindow();
    window = new QWidget(parent.data(), Qt::Tool | Qt::WindowStaysOnTopHint);
    // Closing only hides the window, so that show can bring the same one back.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    form = std::make_unique<dfm::Form>(formClass, window.data(), true);
    if (!form->window)
        return;
    auto* box = new QVBoxLayout(window);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* bar = new QMenuBar(window);
    form->buildMenuBar(QStringLiteral("MainMenu1"), bar);
    box->setMenuBar(bar);
    box->addWidget(form->window);
    const dfm::Node* rootNode = form->nonVisualNode(QStringLiteral("ReelEditorForm"));
    window->setWindowTitle(rootNode ? rootNode->stringProp("Caption", QStringLiteral("Reel Editor"))
                                    : QStringLiteral("Reel Editor"));
    window->setMinimumSize(324, 611);
    window->resize(718, bar->sizeHint().height() + 591);
    form->fallback = [](const dfm::Event&) {};
    for (const char* name : {"ScrollUp", "ScrollDown", "RollUp1", "RollDown1"})
        if (auto* a = qobject_cast<QAction*>(form->find(QLatin1String(name))))
            a->setVisible(true);
    if (auto* a = qobject_cast<QAction*>(form->find(QStringLiteral("Flip1"))))
        a->setText(QStringLiteral("Flip"));
    scrollArea = qobject_cast<QScrollArea*>(form->find(QStringLiteral("Panel1")));
    stripArea = scrollArea ? scrollArea->widget() : nullptr;
    auto* filter = new EventFilter(window);
    filter->callback = [this](QObject* watched, QEvent* event) { return eventFilter(watched, event); };
    filterObject = filter;
    window->installEventFilter(filter);
    for (const char* name : {"BigReel", "Overlay", "Scratch"})
        if (QWidget* w = control(QLatin1String(name))) {
            w->installEventFilter(filter);
            w->setAcceptDrops(true);
            // Without tracking, move events arrive only while a mouse button is held down.
            w->setMouseTracking(false);
        }
    vclctl::setColourRef(control(QStringLiteral("DefaultBGColour")), 0xFFFFFF);
    vclctl::setColourRef(control(QStringLiteral("SymFont")), 0);
    vclctl::setColourRef(control(QStringLiteral("TextFont")), 0);
    for (FontSpec* spec : {&symbolFont, &textFont}) {
        spec->family = QStringLiteral("MS Sans Serif");
        // A negative height counts pixels in fontFromSpec, so this is 24 pixels; style bit 1 is
        // bold. The white text stands on the black set for both swatches above.
        spec->height = -24;
        spec->style = 1;
        spec->charset = 1;
        spec->colour = 0xFFFFFF;
    }
    showFont(control(QStringLiteral("SymFont")), symbolFont);
    showFont(control(QStringLiteral("TextFont")), textFont);
    pictureRequest.filter = QStringLiteral("Images |*.bmp; *.jpg");
    pictureRequest.multiSelect = true;
    saveRequest.save = true;
    scratchRequest.defaultExt = QStringLiteral("scr");
    scratchStrip.setSize(160, 1400);
    scratchStrip.fill(0xFFFFFFFFu);
    preview.stretchFilter = 2;
    overlay.stretchFilter = 2;
    scratchStrip.stretchFilter = 4;
    bindAll();
}

void ReelEditor::Impl::show()
{
    if (!hasForm())
        return;
    // A window already on screen is only raised and redrawn; its reels are not reloaded, so edits
    // in progress stay.
    if (!window->isVisible()) {
        // A window hidden other than by closing still holds its reels: they are loaded anew.
        freeReels();
        loadReels(true);
        QScreen* screen = parent ? parent->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // With an area 1920 wide starting at 0, the centre is 959; a window 718 wide moves to
            // 959 - 359 = 600.
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Runs once control is back in the event loop. The window is the context object, so if it is
    // destroyed first the lambda, which uses this, is not called.
    QTimer::singleShot(0, window.data(), [this] {
        fitStripArea();
        refreshViews();
    });
    refreshViews();
}

void ReelEditor::Impl::layoutChanged()
{
    if (!hasForm() || !window->isVisible())
        return;
    // Comes before the signature is taken, so the comparison sees the records as the host has just
    // numbered them.
    if (host.numberRecords)
        host.numberRecords();
    std::vector<ReelSignature> current = currentSignature();
    // Only a stale signature rebuilds the entries and their bands; otherwise they stay as they are
    // and just the stored signature is replaced.
    if (signatureStale(signature, current)) {
        freeReels();
        loadReels(false);
        refreshViews();
    } else {
        signature = std::move(current);
    }
}

void ReelEditor::Impl::componentEdited(unsigned type)
{
    if (!hasForm() || !window->isVisible() || !isReelType(static_cast<int>(type)))
        return;
    freeReels();
    loadReels(false);
    refreshViews();
}

void ReelEditor::Impl::freeReels()
{
    // A popup opened on a strip keeps the strip in its menu; the strip goes now, so must that.
    if (QMenu* menu = form ? form->findMenu(QStringLiteral("ImageMenu")) : nullptr)
        for (const auto& e : reels)
            if (menu->property("PopupComponent").value<QObject*>() == e->strip)
                menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(nullptr));
    // popupImage may point into an entry's band, which is about to be destroyed. If it points to
    // another picture it is kept.
    for (const auto& e : reels)
        if (popupImage == &e->band)
            popupImage = nullptr;
    reels.clear();
    reelByStrip.clear();
    // These refer to entries that no longer exist. A new member that points to an entry or its
    // strip must be reset here too.
    dragReel = nullptr;
    geReel = nullptr;
    wheelReel = nullptr;
}

bool ReelEditor::Impl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window.data())
        return watched->isWidgetType() ? widgetEvent(static_cast<QWidget*>(watched), event) : false;
    if (event->type() != QEvent::Close)
        return false;
    if (hasUnappliedEdits()) {
        int answer = QMessageBox::Yes;
        if (confirmClose) {
            answer = confirmClose();
        } else {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Confirm"),
                            QStringLiteral("Symbols Edited, Apply Changes?"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window);
            box.setDefaultButton(QMessageBox::Yes);
            answer = box.exec();
        }
        if (answer == QMessageBox::Cancel) {
            // Ignoring the event keeps the window open. Returning true is needed as well, because
            // the widget's own close handler would accept the event again.
            event->ignore();
            return true;
        }
        // Has to run before freeReels destroys the entries and their bands. Answering No skips it,
        // and the edits go with the entries.
        if (answer == QMessageBox::Yes)
            apply();
    }
    freeReels();
    for (auto& slot : scratchSlots)
        slot.reset();
    if (host.closed)
        host.closed();
    // Lets the close go ahead; the host has been told while the window is still about to hide.
    return false;
}

ReelEditor::ReelEditor(QWidget* parent, Host host) : d(std::make_unique<Impl>(this, parent, std::move(host)))
{
    // Creates the window hidden and without reels; show loads them.
    d->build();
}

// Defaulted here, where Impl is a complete type, as destroying the pointer to it requires.
ReelEditor::~ReelEditor() = default;

void ReelEditor::show()
{
    d->show();
}

void ReelEditor::layoutChanged()
{
    d->layoutChanged();
}

void ReelEditor::componentEdited(unsigned type)
{
    d->componentEdited(type);
}

QString ReelEditor::test(const QString& command)
{
    return d->test(command);
}

QWidget* ReelEditor::window() const
{
    // Null once the window has been destroyed, for instance together with its parent widget.
    return d->window.data();
}

} // namespace toolreel
