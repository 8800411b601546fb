#pragma once
// The graphic editor's window for its tests: an editor with a host the test answers, and the
// clicks, slider moves and mouse drags on its real widgets.
#include "editors/graphic/grapheditorimpl.h"

#include "forms/form.h"
#include "forms/imgview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace graphictest {

struct Window {
    GraphicEditor::Host host;
    int closedCalls = 0;
    std::uint32_t copied = 1;
    std::uint32_t clipboard = 0;
    std::unique_ptr<GraphicEditor> editor;

    Window()
    {
        host.closed = [this](GraphicEditor*) { ++closedCalls; };
        host.copyColour = [this](std::uint32_t c) { copied = c; };
        host.pasteColour = [this] { return clipboard; };
        editor = std::make_unique<GraphicEditor>(nullptr, host);
    }
    // A new editor with the host as the test has filled it since.
    void rebuild() { editor = std::make_unique<GraphicEditor>(nullptr, host); }
    GraphicEditor::Impl& d() const { return editor->impl(); }
    void click(const char* name) const
    {
        QObject* o = d().form->find(QLatin1String(name));
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            b->click();
        else if (auto* a = qobject_cast<QAction*>(o))
            a->trigger();
        else
            ADD_FAILURE() << "no control " << name;
    }
    // A change to the current layer's pixels, ended as every editing operation ends it.
    void paint(std::uint32_t argb) const
    {
        devtool::Bmp32* e = d().editableOf(d().current);
        e->fill(argb);
        d().commit();
    }
    void wheel(QWidget* over, int delta) const
    {
        QWheelEvent ev(QPointF(2, 2), over->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &ev);
    }
    devtool::Bmp32& editable() const { return *d().editableOf(d().current); }

    // A slider moved by the mouse: entered, set, left.
    void slide(const char* name, int value) const
    {
        QScrollBar* s = d().slider(QLatin1String(name));
        ASSERT_NE(s, nullptr) << name;
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(s, &enter);
        s->setValue(value);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(s, &leave);
    }

    // Mouse events on the view content at document pixels (the view at scale 1).
    QPoint contentPoint(int x, int y) const
    {
        const QPoint at = d().view->imageRect().topLeft() + QPoint(x, y);
        return d().content->mapFrom(d().view.data(), at);
    }
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) const
    {
        QWidget* to = d().content;
        const QPoint local = contentPoint(x, y);
        QMouseEvent ev(type, QPointF(local), to->mapToGlobal(QPointF(local)), button, held, Qt::NoModifier);
        QApplication::sendEvent(to, &ev);
    }
    // Presses and releases go through QTest, as the window system would deliver them. Moves are
    // sent to the content directly: QTest's own move also moves the pointer of the next test.
    void press(int x, int y, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mousePress(d().content, button, Qt::NoModifier, contentPoint(x, y));
    }
    void move(int x, int y) const { mouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
    void release(int x, int y, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseRelease(d().content, button, Qt::NoModifier, contentPoint(x, y));
    }
    void drag(int x0, int y0, int x1, int y1) const
    {
        press(x0, y0);
        move(x1, y1);
        release(x1, y1);
    }
    // The index of the current undo entry of the current layer, counted from the last reset.
    int undoIndex() const { return d().current->current; }
};

inline devtool::Bmp32 picture(int w, int h, std::uint32_t argb)
{
    devtool::Bmp32 b;
    b.setSize(w, h);
    b.fill(argb);
    return b;
}

} // namespace graphictest
