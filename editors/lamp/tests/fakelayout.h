/*
 * Stands in for the main window behind a LampCreator: FakeLayout holds a background and components
 * in memory, and its host() turns them into the callbacks the creator calls. Setters both log the
 * call and change the data, so later reads see the new state while the test can still count and
 * compare what was stored. Creator joins such a layout to a real window. A test fills the layout,
 * calls make(), and from then on works the controls by their form names.
 */
#pragma once
// A layout of the tests' own behind the lamp creator's host: a background, components with their
// lamp pictures, and a log of everything the creator stores or asks for.
#include "editors/lamp/lampcreator.h"
#include "forms/form.h"

#include <QAbstractSlider>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <map>
#include <memory>
#include <vector>

namespace lamptest {

inline devtool::Bmp32 solid(int w, int h, std::uint32_t argb)
{
    devtool::Bmp32 b;
    b.setSize(w, h);
    b.fill(argb);
    return b;
}

// A state without an entry in images counts as having no picture, which differs from an entry
// holding an empty one.
struct FakeComp {
    LampCreator::Comp c;
    std::map<int, devtool::Bmp32> images; // lamp picture states
    devtool::Bmp32 picture;               // a non-lamp's own picture
};

// The bounds end one past the last pixel: lamp(2, 2, 2, 2) spans 2 to 4 and covers columns and
// rows 2 and 3. No pictures are set; the test adds those it needs.
inline FakeComp lamp(int x, int y, int w, int h, bool transparent = false)
{
    FakeComp f;
    f.c.type = 4;
    f.c.x = x, f.c.y = y, f.c.width = w, f.c.height = h;
    f.c.bounds = devtool::Rect(x, y, x + w, y + h);
    f.c.imageLamp = true;
    f.c.transparent = transparent;
    return f;
}

// The callbacks capture this object, so it must keep its address and outlive the creator that
// holds them.
struct FakeLayout {
    devtool::Bmp32 background;
    std::vector<FakeComp> comps;
    struct Stored {
        int index, state;
        devtool::Bmp32 picture;
    };
    std::vector<Stored> stored;
    std::vector<std::pair<int, devtool::Bmp32>> pictures;
    std::vector<std::pair<int, bool>> transparentCalls;
    std::vector<devtool::Bmp32> backgrounds;
    std::vector<std::pair<int, int>> sizes;
    std::vector<QString> errors;
    std::vector<devtool::Bmp32> previews;
    int modified = 0, layoutChanges = 0, maskChanges = 0, closed = 0, refreshes = 0;
    // What openLampWizard returns; false plays a wizard that could not be opened.
    bool wizardAnswer = true;
    int wizardOpens = 0;
    std::map<QString, devtool::Bmp32> files; // what loadImage reads

    // The graphic editor as the creator sees it: the last opening kept for the test to drive.
    struct Opened {
        // Not owned: it points at one of the creator's own sheets and is valid only as long as the
        // creator is.
        devtool::Bmp32* target = nullptr;
        bool applyAllowed = false;
        std::function<bool(bool)> onApply;
        std::function<void()> onApplied;
    } editor;

    LampCreator::Host host()
    {
        LampCreator::Host h;
        h.background = [this] { return background; };
        h.setBackground = [this](const devtool::Bmp32& b) {
            backgrounds.push_back(b);
            background = b;
        };
        h.setLayoutSize = [this](int w, int hh) { sizes.emplace_back(w, hh); };
        h.componentCount = [this] { return static_cast<int>(comps.size()); };
        h.component = [this](int i) {
            // An index out of range gives a default component here, whereas the picture callbacks
            // throw through at().
            return i >= 0 && i < static_cast<int>(comps.size()) ? comps[static_cast<std::size_t>(i)].c
                                                                : LampCreator::Comp{};
        };
        h.lampImage = [this](int i, int s) {
            const auto& m = comps.at(static_cast<std::size_t>(i)).images;
            auto it = m.find(s);
            return it == m.end() ? devtool::Bmp32() : it->second;
        };
        h.hasLampImage = [this](int i, int s) {
            // Tells a missing picture from a stored empty one, which the bitmap returned by
            // lampImage alone cannot.
            return comps.at(static_cast<std::size_t>(i)).images.count(s) > 0;
        };
        h.setLampImage = [this](int i, int s, const devtool::Bmp32& b) {
            stored.push_back({i, s, b});
            comps.at(static_cast<std::size_t>(i)).images[s] = b;
        };
        h.setLampTransparent = [this](int i, bool on) {
            transparentCalls.emplace_back(i, on);
            comps.at(static_cast<std::size_t>(i)).c.transparent = on;
        };
        h.componentImage = [this](int i) { return comps.at(static_cast<std::size_t>(i)).picture; };
        h.setComponentImage = [this](int i, const devtool::Bmp32& b) {
            pictures.emplace_back(i, b);
            comps.at(static_cast<std::size_t>(i)).picture = b;
        };
        h.layoutChanged = [this] { ++layoutChanges; };
        h.refreshProperties = [this] { ++refreshes; };
        h.markModified = [this] { ++modified; };
        h.loadImage = [this](const QString& path, devtool::Bmp32& out) {
            auto it = files.find(path);
            // The output is overwritten even for an unknown path, so the caller's old picture does
            // not survive a failed load; an empty picture counts as failed too.
            out = it == files.end() ? devtool::Bmp32() : it->second;
            return !out.isEmpty();
        };
        h.errorBox = [this](const QString& text, const QString&) { errors.push_back(text); };
        h.preview = [this](const devtool::Bmp32& b) { previews.push_back(b); };
        h.openGraphicEditor = [this](devtool::Bmp32* t, bool allowed, std::function<bool(bool)> a,
                                     std::function<void()> done) {
            // A new opening replaces the callbacks of the one before, so a test that wants the
            // older ones must copy them first.
            editor = {t, allowed, std::move(a), std::move(done)};
        };
        h.openLampWizard = [this](devtool::Bmp32*, devtool::Bmp32*, devtool::Bmp32*, devtool::Bmp32*) {
            ++wizardOpens;
            return wizardAnswer;
        };
        h.maskChanged = [this] { ++maskChanges; };
        h.closed = [this] { ++closed; };
        return h;
    }
};

// A creator over a fake layout, with its controls reached by name.
struct Creator {
    // Declared before the creator and so destroyed after it, which keeps the host callbacks valid
    // while the window goes down.
    FakeLayout layout;
    std::unique_ptr<LampCreator> lc;

    void make() { lc = std::make_unique<LampCreator>(nullptr, layout.host()); }
    dfm::Form& form() { return *lc->form; }
    template <class T> T* get(const char* name) { return qobject_cast<T*>(form().find(QLatin1String(name))); }
    QAbstractSlider* slider(const char* name) { return get<QAbstractSlider>(name); }
    QString text(const char* name)
    {
        auto* l = get<QLabel>(name);
        return l ? l->text() : QStringLiteral("<missing>");
    }
    bool enabled(const char* name)
    {
        // Menu entries are actions and the other controls widgets, so both are tried. An unknown
        // name gives false, the same as a disabled control.
        QObject* o = form().find(QLatin1String(name));
        if (auto* a = qobject_cast<QAction*>(o))
            return a->isEnabled();
        auto* w = qobject_cast<QWidget*>(o);
        return w && w->isEnabled();
    }
    // The pop-up menu as opened over one of the views ("On2Image", "OnImage", "Background",
    // "Result"); null for none.
    void popupOn(const char* view)
    {
        QMenu* m = form().findMenu(QStringLiteral("PopupMenu1"));
        QWidget* w = view ? get<QWidget>(view) : nullptr;
        // The menu is never shown: the view goes into the property that names the menu's origin,
        // and the form's OnPopup handler is run directly. The property stays set, so later
        // triggers still act on this view until the next call.
        m->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(w));
        form().dispatch(QStringLiteral("PopupMenu1Popup"), QStringLiteral("OnPopup"), m, nullptr);
    }
    void trigger(const char* item)
    {
        // Disabled actions ignore a trigger, so this has no effect on an entry the last popupOn
        // turned off. An unknown name is passed over silently.
        if (auto* a = get<QAction>(item))
            a->trigger();
    }
    void click(const char* button)
    {
        // Works on hidden buttons too, as long as they are enabled.
        if (auto* b = get<QPushButton>(button))
            b->click();
    }
};

} // namespace lamptest
