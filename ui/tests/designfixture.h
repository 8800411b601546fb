#pragma once
// A main window in design mode over records made in code, whose commands are run through the
// main form's own menu items, and the small picture and record builders the designer command
// tests share.
#include "forms/form.h"
#include "render/recimages.h"
#include "ui/tests/propertiesfixture.h"

#include <QAction>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace designtest {

// The main form's items with this handler (and Tag, when not negative), in form order.
inline std::vector<QAction*> formItems(MainWindow& w, const std::string& handler, int tag = -1)
{
    std::vector<QAction*> out;
    std::vector<const dfm::Node*> stack{w.mainForm->root.get()};
    while (!stack.empty()) {
        const dfm::Node* n = stack.back();
        stack.pop_back();
        if (const std::string* h = n->findProp("OnClick");
            h && *h == handler && (tag < 0 || n->intProp("Tag", 0) == tag))
            if (auto* a = qobject_cast<QAction*>(w.mainForm->find(QString::fromStdString(n->name))))
                out.push_back(a);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return out;
}

inline QImage filled(int w, int h, QRgb c)
{
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(c);
    return i;
}

// Every pixel a value of its own, fully opaque: a cut or a shift shows in any pixel.
inline QImage numbered(int w, int h, QRgb base = 0xFF000000u)
{
    QImage i(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            i.setPixel(x, y, base | QRgb(x) << 8 | QRgb(y));
    return i;
}

inline QImage argb(const QImage& i)
{
    return i.isNull() ? i : i.convertToFormat(QImage::Format_ARGB32);
}

// A Lamp at the rectangle with these lamp slots (the rest unassigned).
inline tamb::RecTags lamp(std::vector<int> slots, int x = 10, int y = 10, int w = 20, int h = 20)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, y, w, h, slots.empty() ? 0 : std::max(slots[0], 0));
    slots.resize(12, -2);
    t.setLampSlots(slots);
    return t;
}

// A graphic lamp, transparent when asked.
inline tamb::RecTags graphicLamp(std::vector<int> slots, int x, int y, int w, int h, bool transparent = false)
{
    tamb::RecTags t = lamp(std::move(slots), x, y, w, h);
    tamb::setTagByte(t.typeTags, 7, 1);
    if (transparent)
        tamb::setTagByte(t.typeTags, 9, 1);
    return t;
}

struct DesignWindow : propstest::PropsWindow {
    explicit DesignWindow(const std::vector<tamb::RecTags>& records, int width = 400, int height = 300)
        : PropsWindow(propstest::layoutWith(records, width, height))
    {
        w().layoutEdited = false;
        cab().selection.clear();
        cab().picked = false;
    }
    std::size_t count() { return cab().layout.records.size(); }
    tamb::RecTags at(std::size_t i)
    {
        tamb::RecTags t;
        EXPECT_TRUE(cab().layout.records.at(i).decode(t)) << i;
        return t;
    }
    tamb::Bytes bytes(std::size_t i) { return cab().layout.records.at(i).props.toBytes(); }
    void select(std::vector<int> s) { cab().setSelection(std::move(s)); }
    // The first item of the handler (with the Tag, when not negative) triggered as a click would.
    void trigger(const std::string& handler, int tag = -1)
    {
        const std::vector<QAction*> items = formItems(w(), handler, tag);
        ASSERT_FALSE(items.empty()) << handler << " tag " << tag;
        items.front()->setEnabled(true);
        items.front()->trigger();
    }
    bool edited() { return w().layoutEdited; }
};

} // namespace designtest
