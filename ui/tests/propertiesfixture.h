#pragma once
// A main window over a layout made in code with its component properties window opened, its
// boxes answered from a queue; and the small record builders the properties tests share.
#include "layout/rectags.h"
#include "ui/designer/propertiesform.h"
#include "ui/designer/zidproperties.h"
#include "ui/tests/layoutfixture.h"

#include "forms/form.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>

namespace propstest {

// The record of tags, which must encode.
inline tamb::LayoutRecord encoded(const tamb::RecTags& t)
{
    std::string why;
    std::optional<tamb::LayoutRecord> r = tamb::encodeRecord(t, &why);
    EXPECT_TRUE(r.has_value()) << why;
    return r ? *r : tamb::LayoutRecord{};
}

// A Lamp of twelve lamp slots, numbered 10 upward, drawn as a yellow square.
inline tamb::RecTags lampTags(int x, int y, int w, int h)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, y, w, h, 10);
    std::vector<int> slots(12);
    for (int i = 0; i < 12; ++i)
        slots[static_cast<std::size_t>(i)] = 10 + i;
    t.setLampSlots(slots);
    tamb::setTagInt(t.typeTags, 4, 0x00FFFF);
    tamb::setTagInt(t.typeTags, 6, 0x202020);
    return t;
}

// A Background of 400 x 300, two lamps and a button.
inline tamb::Layout smallLayout()
{
    tamb::Layout l;
    l.makeBlank(400, 300, 0x101010);
    l.records.push_back(layouttest::recordOf(lampTags(100, 40, 30, 20)));
    l.records.push_back(layouttest::recordOf(lampTags(150, 60, 30, 30)));
    l.records.push_back(layouttest::boxRecord(5, 200, 100, 40, 30, 3));
    return l;
}

// A Background of the size and the given records after it.
inline tamb::Layout layoutWith(const std::vector<tamb::RecTags>& records, int width, int height)
{
    tamb::Layout l;
    l.makeBlank(width, height, 0x101010);
    for (const tamb::RecTags& t : records)
        l.records.push_back(encoded(t));
    return l;
}

struct PropsWindow {
    testsupport::TempDir dir;
    std::unique_ptr<layouttest::LayoutWindow> lw;
    std::vector<QString> statusTexts;

    explicit PropsWindow(const tamb::Layout& layout = smallLayout())
    {
        const std::string path = dir.file("layout.kpw");
        EXPECT_TRUE(layouttest::writeKpw(path, layout));
        lw = std::make_unique<layouttest::LayoutWindow>(path);
        cab().setEditMode(true);
        cab().rebuildComponentIndex();
        w().layoutEdited = false;
        w().showProperties();
        props().statusHook = [this](const QString& t) { statusTexts.push_back(t); };
    }
    MainWindow& w() { return lw->w(); }
    Cabinet& cab() { return lw->cab(); }
    ZidProperties& props() { return *w().propertiesHost; }
    dfm::Form& form() { return *props().form; }
    template <class T> T* find(const char* name)
    {
        return qobject_cast<T*>(form().find(QLatin1String(name)));
    }
    void answer(int a) { lw->asked.answers.push_back(a); }
    std::size_t boxes() const { return lw->asked.boxes.size(); }
    // Shows record i as a design-mode pick would.
    bool show(int i)
    {
        cab().highlightItem(9, i);
        return props().followSelection();
    }
    // A change of the working copy as a control makes it.
    void editX(int x)
    {
        tamb::setTagInt(props().shownRecord.base, 1, x);
        props().recordEdited();
    }
    int storedX(int i)
    {
        tamb::RecTags t;
        if (!cab().layout.records[static_cast<std::size_t>(i)].decode(t))
            return -999;
        return tamb::tagInt(t.base, 1, -1);
    }
    QString currentPage()
    {
        auto* pages = find<QTabWidget>("Pages");
        return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
    }
    bool enabled(const char* name)
    {
        auto* wdg = find<QWidget>(name);
        return wdg && wdg->isEnabled();
    }
    QString text(const char* name)
    {
        auto* e = find<QLineEdit>(name);
        return e ? e->text() : QStringLiteral("<none>");
    }
    // A form event as the interpreter raises it, from the named control.
    void dispatch(const char* handler, const char* control)
    {
        form().dispatch(QLatin1String(handler), QStringLiteral("OnMouseDown"),
                        form().find(QLatin1String(control)), nullptr);
    }
    // Replaces the layout with these records (after a Background of 400 x 300) and shows record 1.
    void showOnly(const std::vector<tamb::LayoutRecord>& records)
    {
        tamb::Layout l;
        l.makeBlank(400, 300, 0x101010);
        for (const tamb::LayoutRecord& r : records)
            l.records.push_back(r);
        cab().layout = l;
        cab().refreshAfterRecordEdit(false);
        props().setEdited(false);
        show(1);
    }
};

} // namespace propstest
