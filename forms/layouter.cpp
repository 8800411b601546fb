/*
 * Keeps form controls in place when their container is resized. installLayouter records the design
 * size and rectangles and attaches the shared event filter; a resize then reaches layoutChildren
 * through that filter. Layout starts from the recorded design values, not from current geometry,
 * so rounding does not build up over many resizes. Code that moves a control at run time therefore
 * has to go through setControlRect, as setLabelText does, or the next layout undoes the move.
 */
#include "forms/layouter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMargins>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace dfm {

VclLayouter::VclLayouter(QObject* parent) : QObject(parent) {}

VclLayouter* VclLayouter::instance()
{
    // Made on first use; lives until the application object goes.
    static QMutex mutex;
    // The QPointer turns null when the layouter is destroyed with its parent, so a later call
    // makes a new one instead of returning a dangling pointer.
    static QPointer<VclLayouter> shared;
    QMutexLocker lock(&mutex);
    if (!shared)
        shared = new VclLayouter(QCoreApplication::instance());
    return shared;
}

// Returns false so that the container still handles its own resize event; its size is already the
// new one at this point.
bool VclLayouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        layoutChildren(static_cast<QWidget*>(watched));
    return false;
}

// Fills in missing records only, so align, anchors and rectangle set beforehand survive and the
// call can be repeated after adding children. A child without a valid rectangle gets its current
// geometry, no alignment and left-top anchors, which means it stays where it is.
void installLayouter(QWidget* container)
{
    if (!container)
        return;
    if (!container->property("vclDesign").toSize().isValid())
        container->setProperty("vclDesign", container->size());
    for (QObject* o : container->children()) {
        if (!o->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(o);
        if (w->isWindow() || w->property("vclRect").toRect().isValid())
            continue;
        w->setProperty("vclRect", w->geometry());
        w->setProperty("vclAlign", 0);
        w->setProperty("vclAnchors", AnchorLeft | AnchorTop);
    }
    VclLayouter* l = VclLayouter::instance();
    // However often this is called, the filter is registered once, so a resize causes one layout.
    container->removeEventFilter(l);
    container->installEventFilter(l);
}

namespace {

struct Child {
    QWidget* widget;
    QRect design;
};

// Tells whether a is placed before b within one alignment, which puts it nearer the container's
// edge. For bottom edges at 100 and 80, the one at 100 goes first. On equal edges, cases 1 and 3
// keep child order, while the >= in 2 and 4 puts the later child outside.
bool precedes(int align, const QRect& a, const QRect& b)
{
    switch (align) {
    case 1: return a.top() < b.top();
    case 2: return a.top() + a.height() >= b.top() + b.height();
    case 3: return a.left() < b.left();
    case 4: return a.left() + a.width() >= b.left() + b.width();
    default: return false;
    }
}

} // namespace

// Works in two passes: aligned children cut strips off the client rectangle, then the others are
// moved or stretched by their anchors. A container without a recorded design size is left
// untouched, as are children without a valid rectangle.
void layoutChildren(QWidget* container)
{
    if (!container)
        return;
    const QSize design = container->property("vclDesign").toSize();
    if (!design.isValid())
        return;
    QRect client(0, 0, container->width(), container->height());
    QVariant margins = container->property("vclClientMargins");
    if (margins.isValid() && margins.canConvert<QMargins>())
        client = client.marginsRemoved(margins.value<QMargins>());
    // Negative when the container is smaller than designed. It compares full sizes, so the client
    // margins affect aligned children but not anchored ones.
    const QSize delta(container->width() - design.width(), container->height() - design.height());

    std::vector<Child> candidates;
    for (QObject* o : container->children()) {
        if (!o->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(o);
        QRect r = w->property("vclRect").toRect();
        if (w->isWindow() || !r.isValid())
            continue;
        candidates.push_back({w, r});
    }

    // The order decides who gets the corners: top and bottom strips take the full width, left and
    // right ones the height between them, and alignment 5 the rest. In a 200 by 100 container, a
    // top of 20, a bottom of 10 and a left of 50 leave x 50, y 20, 150 by 70. Several children
    // with alignment 5 share the same rectangle.
    for (int align = 1; align <= 5; ++align) {
        std::vector<Child> list;
        for (const Child& c : candidates) {
            if (c.widget->property("vclAlign").toInt() != align)
                continue;
            auto at = list.begin();
            while (at != list.end() && !precedes(align, c.design, at->design))
                ++at;
            list.insert(at, c);
        }
        for (const Child& c : list) {
            // Hidden children take up no space. Asking relative to the container gives the right
            // answer even before the container itself is shown.
            if (!c.widget->isVisibleTo(container))
                continue;
            const QRect& d = c.design;
            switch (align) {
            case 1:
                c.widget->setGeometry(client.left(), client.top(), client.width(), d.height());
                client.setTop(client.top() + d.height());
                break;
            case 2:
                c.widget->setGeometry(client.left(), client.bottom() - d.height() + 1, client.width(),
                                      d.height());
                client.setBottom(client.bottom() - d.height());
                break;
            case 3:
                c.widget->setGeometry(client.left(), client.top(), d.width(), client.height());
                client.setLeft(client.left() + d.width());
                break;
            case 4:
                c.widget->setGeometry(client.right() - d.width() + 1, client.top(), d.width(),
                                      client.height());
                client.setRight(client.right() - d.width());
                break;
            default: c.widget->setGeometry(client); break;
            }
        }
    }

    for (const Child& c : candidates) {
        QVariant alignValue = c.widget->property("vclAlign");
        if (alignValue.isValid() && alignValue.toInt() != 0)
            continue;
        QVariant anchorValue = c.widget->property("vclAnchors");
        const int a = anchorValue.isValid() ? anchorValue.toInt() : (AnchorLeft | AnchorTop);
        int x = c.design.x(), y = c.design.y(), w = c.design.width(), h = c.design.height();
        // With the container 40 wider than designed, left and right anchors together widen the
        // control by 40, right alone moves it by 40, and neither moves it by 20. The vertical
        // anchors work the same way.
        if (a & AnchorRight) {
            if (a & AnchorLeft)
                w += delta.width();
            else
                x += delta.width();
        } else if (!(a & AnchorLeft)) {
            x += delta.width() / 2;
        }
        if (a & AnchorBottom) {
            if (a & AnchorTop)
                h += delta.height();
            else
                y += delta.height();
        } else if (!(a & AnchorTop)) {
            y += delta.height() / 2;
        }
        // A container shrunk far below its design size can make a stretched size negative, so it
        // stops at zero.
        c.widget->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
    }
}

// The rectangle is recorded before the move. An empty one makes layoutChildren pass over the
// widget from then on.
void setControlRect(QWidget* widget, const QRect& rect)
{
    if (!widget)
        return;
    widget->setProperty("vclRect", rect);
    widget->setGeometry(rect);
}

QString shownCaption(const QString& text)
{
    QString t = text;
    // Character 1 holds the place of "&&" while single markers are removed, so "Save && E&xit"
    // becomes "Save & Exit".
    t.replace(QStringLiteral("&&"), QString(QChar(1)));
    t.remove(u'&');
    t.replace(QChar(1), u'&');
    return t;
}

// Measures the caption as a single line without its mnemonic markers, while the label itself gets
// the text unchanged.
void setLabelText(QObject* object, const QString& text)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (!label)
        return;
    label->setText(text);
    if (!label->property("vclAutoSize").toBool())
        return;
    QFontMetrics fm(label->font());
    const int w = fm.horizontalAdvance(shownCaption(text));
    const int h = fm.height();
    const QRect r = label->geometry();
    // A right-justified label keeps its right edge: at x 10 and width 100, a text 60 wide moves it
    // to x 50.
    const int x = label->property("vclRightJustify").toBool() ? r.x() + r.width() - w : r.x();
    setControlRect(label, QRect(x, r.y(), w, h));
}

} // namespace dfm
