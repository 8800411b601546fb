#pragma once
// The form interpreter: builds a live Qt window from a form text and is the handle through which
// the window's owner finds its controls by name and binds the handlers the text names.
#include "forms/text/node.h"

#include <QFont>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QEvent;
class QMenu;
class QMenuBar;

namespace dfm {

// What every handler receives; valid only during the call.
struct Event {
    QString handler;
    QString event;
    QObject* sender = nullptr;
    QEvent* qevent = nullptr; // the Qt event behind it, null for events raised by a signal

    // The Qt::MouseButton of a mouse press, release or double click; 0 for anything else.
    int mouseButton() const;
};

using Handler = std::function<void(const Event&)>;

class Form;

// Turns raw Qt events of one control (mouse, keys, show, close, wheel, leave) into form events.
class Tap : public QObject {
    Q_OBJECT
public:
    Tap(Form* form, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Form* form;                       // not owned; cleared when the form goes
    QHash<QString, QString> handlers; // event name to handler name
};

// A window built from the form text of one form class. The form owns its node tree, its handler
// table and the contexts of every connection it made: destroying the form disconnects them, so no
// handler runs on a freed form even while its window lives on.
class Form {
public:
    Form(const QString& className, QWidget* parent, bool asWidget);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Handler fallback;
    std::unique_ptr<Node> root;
    QPointer<QWidget> window;

    QObject* find(const QString& name) const;
    QMenu* findMenu(const QString& name) const;
    const Node* nonVisualNode(const QString& name) const;
    void bindEvent(const QString& handlerName, Handler handler);
    void bind(const QString& handlerName, std::function<void()> handler);
    bool isBound(const QString& handlerName) const;
    void registerObject(const Node& node, QObject* object);
    QList<QString> parityLines() const;

    void buildMenuBar(const QString& menuName, QMenuBar* bar);
    void fillMenu(const Node& node, QMenu* menu);
    QAction* createAction(const Node& node, QObject* parent);

    void buildChildren(const Node& node, QWidget* parent, const QFont& parentFont);
    QWidget* createControl(const Node& node, QWidget* parent, const QFont& parentFont);

    void wireEvents(const Node& node, QObject* object);
    void dispatch(const QString& handlerName, const QString& eventName, QObject* sender, QEvent* qevent);

private:
    // Receiver of every connection the form makes; deleted with the form.
    QObject* context() const { return context_.get(); }
    Tap* newTap(QObject* parent);
    // Wraps a call so that it does nothing once the form is gone.
    std::function<void()> guarded(std::function<void(Form*)> call);
    void buildPageControl(const Node& node, QWidget* parent, const QFont& font);
    void connectPopup(QWidget* widget, const QString& menuName);

    QHash<QString, QPointer<QObject>> objects_;
    QHash<QString, Handler> handlers_;
    QHash<QString, const Node*> nodes_;
    std::unique_ptr<QObject> context_;
    QList<QPointer<Tap>> taps_;
};

// The control on which the popup menu holding the event's item was opened; null when no menu
// above the sender carries it.
QWidget* popupComponentOf(const Event& event);
// The resource that holds a form class's text.
QString formResourcePath(const QString& className);
// A ShortCut value (key code plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt) as a key sequence.
QKeySequence shortCutSequence(int value);
void placeEditLabel(QWidget* label, const QRect& editRect, const QString& position, int spacing);
void applyApplicationStyle();

} // namespace dfm
