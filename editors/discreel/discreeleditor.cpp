// The Disc Reel Editor's dialog: its controls read into the drawing's settings before every
// operation, its handlers, and the views of the three pictures.
#include "editors/discreel/discreeleditor.h"

#include "editors/lookalike/imageconvert.h"
#include "editors/lookalike/noescape.h"
#include "editors/lookalike/vclctl.h"
#include "forms/form.h"

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

// The form text lives in this static library; the resource must be registered by name.
static void initDiscReelResources()
{
    Q_INIT_RESOURCE(discreel);
}

namespace tooldisc {

namespace {

// A colour reference keeps red in its lowest byte, so this is red C9, green B1, blue D3. It is
// both the overlay panel's starting colour and what its Default command restores.
constexpr std::uint32_t kDiscReelOverlayRef = 0x00D3B1C9;

} // namespace

// Joins the form's controls to the drawing. A handler goes through run(), usually copies the
// controls into draw.settings with readSettings(), and calls an operation on draw. The drawing
// reports changed disc and overlay pictures through callbacks that repaint their views, and run()
// finally brings the Apply buttons in line with the drawing's flags.
struct DiscReelEditor::Impl {
    DiscReelEditor* owner;
    Hooks hooks;
    std::unique_ptr<dfm::Form> form;
    // UpDown1 to UpDown8 at index 0 to 7; held in place, the arrows call into them.
    std::array<vclctl::UpDownBinding, 8> ups;
    std::vector<vclctl::UpDownBinding*> upDowns; // in the form text's order
    // Set by the first showModal, so the arrows are activated a single time.
    bool attached = false;
    // True until the form's first show event and not set again; from then on isShown() depends on
    // the window's own visibility.
    bool notShown = true;
    DiscDrawing draw;

    Impl(DiscReelEditor* o, Hooks h) : owner(o), hooks(std::move(h)) {}
    ~Impl()
    {
        // The destructor body runs before the members are destroyed, so the bindings and the
        // drawing that the window's handlers call into still exist while the window is being
        // deleted.
        if (form && form->window)
            delete form->window.data();
    }

    // Takes the number in the control's name, 1 to 8. The array access does not check its index,
    // so 0 or 9 would reach outside it.
    vclctl::UpDownBinding& up(int n) { return ups[static_cast<std::size_t>(n - 1)]; }

    QWidget* findWidget(const QString& name) const
    {
        QObject* o = form ? form->find(name) : nullptr;
        return o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
    }
    QWidget* control(const char* name) const { return findWidget(QLatin1String(name)); }
    QLineEdit* edit(const char* name) const { return qobject_cast<QLineEdit*>(control(name)); }
    // An absent edit, an empty text and a text that is not a decimal integer all give an empty
    // optional, which keeps them apart from a typed 0.
    std::optional<int> number(const char* name) const
    {
        QLineEdit* e = edit(name);
        if (!e)
            return std::nullopt;
        bool ok = false;
        const int v = e->text().toInt(&ok, 10);
        return ok ? std::optional<int>(v) : std::nullopt;
    }
    bool checked(const char* name) const
    {
        auto* b = qobject_cast<QAbstractButton*>(control(name));
        return b && b->isChecked();
    }
    void enable(const char* name, bool on) const
    {
        if (QWidget* w = control(name))
            w->setEnabled(on);
    }
    // Change handlers ask this before drawing, so values filled in while the dialog is hidden do
    // not start a redraw.
    bool isShown() const { return !notShown && form && form->window && form->window->isVisible(); }
    // The colour menu serves several panels and carries the one it was opened on as a property.
    // The result is null when the menu is absent or the property holds no widget, so callers must
    // check it.
    QWidget* popupComponent() const
    {
        QMenu* menu = form ? form->findMenu(QStringLiteral("ColourMenu")) : nullptr;
        if (!menu)
            return nullptr;
        return menu->property("PopupComponent").value<QWidget*>();
    }

    // The common frame for operations that may raise. After a Raise the disc and overlay views are
    // repainted, because the operation may have stopped halfway, and the message goes to the hook.
    // The buttons are synced on success and after a Raise alike; any other exception passes
    // through.
    void run(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Raise& r) {
            showDisc();
            showOverlay();
            if (hooks.showError)
                hooks.showError(r.message);
        }
        syncButtons();
    }

    // Copies the controls into the drawing's settings. The first six values come from the edit
    // texts and stay empty when unreadable; the next six come from the arrows' positions, so they
    // always hold a number. Operations that depend on the controls must call this first, or they
    // work with the values of the previous one.
    void readSettings()
    {
        DiscSettings& s = draw.settings;
        s.stops = number("Stops");
        s.lampOffset = number("LampOffset");
        s.lampNumber = number("LampNumber");
        s.radius = number("Radius");
        s.taper = number("Taper");
        s.pieWidth = number("PieWidth");
        s.edgeOffset = up(1).value();
        s.drawHeight = up(2).value();
        s.drawWidth = up(3).value();
        s.bandPosition = up(4).value();
        s.outerRadius = up(5).value();
        s.innerRadius = up(6).value();
        s.clockwise = checked("Direction");
        s.fromTop = checked("FromTop");
        s.vertical = checked("Vertical");
        s.pie = checked("Pie");
        s.includeInner = checked("IncludeInner");
        s.outerColour = vclctl::colourRef(control("OuterColour"));
        s.innerColour = vclctl::colourRef(control("InnerColour"));
        s.overlayColour = vclctl::colourRef(control("OverlayColour"));
    }

    void syncButtons()
    {
        enable("ApplyDisc", draw.applyDiscEnabled);
        enable("ApplyOverlay", draw.applyOverlayEnabled);
    }

    // Moves a binding to a new position from code; its edit follows once it is active.
    void setPosition(vclctl::UpDownBinding& b, int v)
    {
        if (b.value() == v)
            return;
        // Before activation the position is merely stored, without clamping. An active binding
        // also gets the value clamped to its limits and passed to setValue.
        b.position = v;
        if (b.active) {
            b.shown = b.clamp(v);
            b.setValue(b.shown);
        }
    }

    // Fits the drawing and the dependent controls to a new size. A width of 200 gives a radius of
    // 100 and limits of 200 for both overlay radii. With resetControls, a height of 100 also gives
    // a band height of 20, the width gives a band width of 20, and the inner radius returns to 0.
    void sizeBlock(int width, int height, int stops, bool resetControls, bool forComponent)
    {
        draw.resize(width, height, forComponent);
        vclctl::setTextIfChanged(edit("Radius"), QString::number(width / 2), {});
        setPosition(up(5), width / 2);
        up(5).max = width;
        up(6).max = width;
        if (!resetControls)
            return;
        setPosition(up(1), 1);
        setPosition(up(2), height / 5);
        setPosition(up(3), width / 10);
        setPosition(up(6), 0);
        // Integer division by zero is undefined in C++, so it is raised as an error instead. By
        // now the drawing is resized and the earlier controls are set, and they stay that way.
        if (stops == 0)
            throw Raise{QStringLiteral("Division by zero")};
        // Whole degrees per stop, rounded down: 24 stops give 15 and 7 stops give 51.
        setPosition(up(7), 360 / stops);
    }

    // The band's start position can go no higher than the number of stops; an unreadable count
    // limits it to 1.
    void stopsChange() { up(4).max = number("Stops").value_or(1); }

    // Paints a view from scratch: background or checkerboard first, then the picture scaled and
    // placed over it. An empty picture still gets its background, while a label without area is
    // left alone.
    void showBitmap(QLabel* label, const Bitmap32& bitmap) const
    {
        if (!label || label->width() <= 0 || label->height() <= 0)
            return;
        const int w = label->width(), h = label->height();
        Img32 canvas;
        canvas.setSize(w, h, 0xFFF0F0F0);
        const int size = label->property("vclCheckerSize").toInt();
        if (size > 0) {
            const std::uint32_t on = label->property("vclCheckerOn").value<QColor>().rgb() | 0xFF000000u;
            const std::uint32_t off = label->property("vclCheckerOff").value<QColor>().rgb() | 0xFF000000u;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    canvas.pixel(x, y) = (((x / size) ^ (y / size)) & 1) != 0 ? off : on;
        }
        if (!bitmap.isEmpty()) {
            const QString mode = label->property("vclScaleMode").toString();
            // Modes other than the two below keep the picture's own size.
            int dw = bitmap.width, dh = bitmap.height;
            if (mode == QLatin1String("smStretch")) {
                dw = w;
                dh = h;
            } else if (mode == QLatin1String("smResize")) {
                const float sx = static_cast<float>(w) / bitmap.width;
                const float sy = static_cast<float>(h) / bitmap.height;
                // The smaller ratio wins, so the whole picture fits with its proportions kept. A
                // 200 x 200 picture in a 100 x 50 label has ratios 0.5 and 0.25 and becomes 50 x
                // 50; centred, it starts at x = 25.
                if (sy > sx) {
                    dw = w;
                    dh = static_cast<int>(std::floor(sx * bitmap.height));
                } else {
                    dw = static_cast<int>(std::floor(sy * bitmap.width));
                    dh = h;
                }
            }
            int x = 0, y = 0;
            if (label->property("vclBitmapAlign").toString() == QLatin1String("baCenter")) {
                x = (w - dw) / 2;
                y = (h - dh) / 2;
            }
            // A picture larger than the label gets a negative offset when centred, so drawing has
            // to be limited to the canvas.
            gr32::Rect clip{0, 0, w, h};
            canvas.transfer({x, y, x + dw, y + dh}, clip, bitmap, {0, 0, bitmap.width, bitmap.height},
                            bitmap.stretchFilter, bitmap.drawMode, 0, bitmap.masterAlpha);
        }
        label->setPixmap(QPixmap::fromImage(bitmapToQImage(canvas).convertToFormat(QImage::Format_RGB32)));
    }
    void showDisc() const { showBitmap(qobject_cast<QLabel*>(control("Image")), draw.discImage); }
    void showOverlay() const
    {
        showBitmap(qobject_cast<QLabel*>(control("OverlayImage")), draw.overlayImage);
    }
    void showBand() const { showBitmap(qobject_cast<QLabel*>(control("ReelBand")), draw.bandImage); }

    // The drawing operations, with the controls read first.
    void drawBand()
    {
        readSettings();
        draw.drawBand();
    }
    void drawOverlay()
    {
        readSettings();
        draw.drawOverlay();
    }
    void loadReelBand()
    {
        QString path;
        if (!hooks.chooseImageFile || !hooks.chooseImageFile(path))
            return;
        // The loader receives a copy of the current band's size and pixels, not the band itself,
        // so a failed load cannot damage the band in place; takeBand is then given null.
        Img32 loaded;
        loaded.width = draw.bandImage.width;
        loaded.height = draw.bandImage.height;
        loaded.pixels = draw.bandImage.pixels;
        const bool ok = hooks.loadImage && hooks.loadImage(path, loaded);
        readSettings();
        draw.takeBand(ok ? &loaded : nullptr);
        showBand();
        if (!draw.bandImage.isEmpty()) {
            // The panels take over the settings' colours after takeBand. The next readSettings
            // reads the panels again and would otherwise overwrite whatever takeBand had put
            // there.
            vclctl::setColourRef(control("OuterColour"), draw.settings.outerColour);
            vclctl::setColourRef(control("InnerColour"), draw.settings.innerColour);
        }
    }
    // The handlers pass 1 or -1 as direction; the two speed buttons turn about the pivot, the
    // other two do not.
    void rotate(int direction, bool aboutPivot)
    {
        readSettings();
        draw.rotateStep(direction, aboutPivot);
    }

    void bindAll()
    {
        dfm::Form& f = *form;
        // Wraps each body in run(), so handlers bound this way may raise freely and need not sync
        // the buttons themselves.
        auto on = [&](const char* name, std::function<void()> body) {
            f.bind(QLatin1String(name), [this, body = std::move(body)] { run(body); });
        };
        // The two Apply handlers do not read the controls, so edits made since the last operation
        // are not copied into the settings here.
        on("ApplyDiscClick", [this] { draw.applyDisc(); });
        on("ApplyOverlayClick", [this] { draw.applyOverlay(); });
        on("SelectButtonClick", [this] {
            readSettings();
            draw.select();
        });
        on("RotateCClick", [this] { rotate(-1, false); });
        on("RotateCCWClick", [this] { rotate(1, false); });
        on("SpeedButton1Click", [this] { rotate(-1, true); });
        on("SpeedButton2Click", [this] { rotate(1, true); });
        on("LoadReelBandClick", [this] { loadReelBand(); });
        on("DrawBandClick", [this] { drawBand(); });
        on("DrawCircleClick", [this] {
            readSettings();
            draw.drawCircle();
        });
        on("DrawChange", [this] {
            if (isShown())
                drawBand();
        });
        on("DirectionClick", [this] {
            if (isShown())
                drawBand();
        });
        on("StopsChange", [this] { stopsChange(); });
        on("HeightChange", [this] {
            // The inner radius follows the band height: a drawing 100 high with a DrawHeight of 20
            // gives 100 / 2 - 20 = 30. An unreadable height counts as 0. This happens even while
            // the dialog is hidden; the redraw does not.
            setPosition(up(6), draw.height / 2 - number("DrawHeight").value_or(0));
            if (isShown())
                drawBand();
        });
        on("RadiusClick", [this] {
            if (isShown())
                drawOverlay();
        });
        on("FormShow", [this] { notShown = false; });
        on("FormDestroy", [] {});
        on("DefaultClick", [this] {
            QWidget* panel = popupComponent();
            if (!panel)
                return;
            // The panel's Tag selects its default: magenta for 0, white for 1, the overlay colour
            // for 2. The overlay alone is redrawn at once; the other colours are picked up by the
            // next readSettings.
            switch (panel->property("Tag").toInt()) {
            case 0: vclctl::setColourRef(panel, 0x00FF00FF); break;
            case 1: vclctl::setColourRef(panel, 0x00FFFFFF); break;
            case 2:
                vclctl::setColourRef(panel, kDiscReelOverlayRef);
                drawOverlay();
                break;
            default: break;
            }
        });
        on("CopyClick", [this] {
            QWidget* panel = popupComponent();
            // The hooks exchange ARGB values while panels hold colour references, so copying
            // converts one way and pasting converts back.
            if (panel && hooks.copyColour)
                hooks.copyColour(discOpaqueArgb(vclctl::colourRef(panel)));
        });
        on("PasteClick", [this] {
            QWidget* panel = popupComponent();
            std::uint32_t argb = 0;
            // A missing panel or hook, or a hook that returns false, leaves the panel's colour as
            // it was.
            if (!panel || !hooks.pasteColour || !hooks.pasteColour(argb))
                return;
            vclctl::setColourRef(panel, discColourRefOf(argb));
            if (panel->property("Tag").toInt() == 2)
                drawOverlay();
        });
        // Bound as an event because it needs the mouse button and the sender. It therefore
        // bypasses run(), which is why the redraw below is wrapped by hand.
        f.bindEvent(QStringLiteral("ColourMouseDown"), [this](const dfm::Event& e) {
            if (e.mouseButton() != Qt::LeftButton || !e.sender || !e.sender->isWidgetType())
                return;
            auto* panel = static_cast<QWidget*>(e.sender);
            // The picker starts from the panel's present colour, and its result is stored when the
            // hook reports success.
            std::uint32_t colour = vclctl::colourRef(panel);
            if (!hooks.pickColour || !hooks.pickColour(colour))
                return;
            vclctl::setColourRef(panel, colour);
            if (panel->objectName() == QLatin1String("OverlayColour"))
                run([this] { drawOverlay(); });
        });
    }
};

DiscReelEditor::DiscReelEditor(QWidget* parent, Hooks hooks)
    : d(std::make_unique<Impl>(this, std::move(hooks)))
{
    // The resource must be registered before the next line builds the form from it.
    initDiscReelResources();
    d->form = std::make_unique<dfm::Form>(QStringLiteral("TDISCREELEDITORFORM"), parent, false);
    // The applied callback is looked up at the time of the call, so the owner may set it after
    // construction.
    d->draw.applied = [this](int which, const Bitmap32& b) {
        if (applied)
            applied(which, b);
    };
    // Every redraw of a picture shows in its view at once.
    d->draw.discChanged = [impl = d.get()] { impl->showDisc(); };
    d->draw.overlayChanged = [impl = d.get()] { impl->showOverlay(); };
    d->draw.storeImage = [this](int which, const Bitmap32& b) {
        if (d->hooks.storeImage)
            d->hooks.storeImage(which, b);
    };
    static const char* const kEdits[] = {"Stops",        "LampOffset",   "LampNumber", "DrawWidth",
                                         "DrawHeight",   "DrawOffset",   "Radius",     "BandStartPosition",
                                         "OverlayOuter", "OverlayInner", "PieWidth",   "Taper"};
    for (const char* name : kEdits) {
        QLineEdit* e = d->edit(name);
        const dfm::Node* node = d->form->nonVisualNode(QLatin1String(name));
        const int limit = node ? node->intProp("MaxLength", 0) : 0;
        // 32767 is QLineEdit's own default limit, so a form limit that is absent, zero or at least
        // that large needs no validator.
        if (!e || limit <= 0 || limit >= 32767)
            continue;
        // Typing is limited; texts the editor sets itself are not cut.
        e->setMaxLength(32767);
        e->setValidator(new vclctl::LengthLimit(limit, e));
    }
    // The change handler for UpDown1 to UpDown8, in that order, so the entry for number n is at n
    // - 1.
    static const char* const kHandlers[8] = {"DrawChange",  "HeightChange", "DrawChange",  "DrawChange",
                                             "RadiusClick", "RadiusClick",  "RadiusClick", "DrawChange"};
    Impl* impl = d.get();
    for (int n = 1; n <= 8; ++n) {
        vclctl::UpDownBinding& b = d->up(n);
        const QString handler = QLatin1String(kHandlers[n - 1]);
        // The callback keeps the binding's address, which stays valid because the array is a
        // direct member of Impl. A change is dispatched as if the associated edit had sent it.
        vclctl::bindUpDown(b, *d->form, QStringLiteral("UpDown%1").arg(n), [impl, &b, handler] {
            if (impl->form && b.associate)
                impl->form->dispatch(handler, QStringLiteral("OnChange"), b.associate, nullptr);
        });
    }
    // Collects the bindings that have a widget in the order of the form text, which is the order
    // showModal activates them in.
    if (const dfm::Node* root = d->form->nonVisualNode(QStringLiteral("DiscReelEditorForm")))
        for (const dfm::Node& child : root->children) {
            if (child.className != "TUpDown")
                continue;
            const QString name = QString::fromStdString(child.name);
            for (vclctl::UpDownBinding& b : d->ups)
                if (b.widget && b.name == name)
                    d->upDowns.push_back(&b);
        }
    d->bindAll();
    vclctl::setColourRef(d->control("OverlayColour"), kDiscReelOverlayRef);
    for (const char* name : {"OuterColour", "InnerColour"}) {
        const dfm::Node* node = d->form->nonVisualNode(QLatin1String(name));
        QWidget* panel = d->control(name);
        // White applies unless the form text sets a colour, in which case the panel's palette
        // supplies it. Red goes in the low byte: red 255, green 128, blue 0 gives 0x000080FF.
        std::uint32_t ref = 0x00FFFFFF;
        if (node && node->findProp("Color")) {
            const QColor c = panel ? panel->palette().color(QPalette::Window) : QColor(Qt::white);
            ref = static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
                  static_cast<std::uint32_t>(c.blue()) << 16;
        }
        vclctl::setColourRef(panel, ref);
    }
    if (QWidget* w = d->form->window)
        w->installEventFilter(new NoEscape(w));
    d->showDisc();
    d->showOverlay();
    d->showBand();
    d->syncButtons();
}

DiscReelEditor::~DiscReelEditor() = default;

// Prepares the dialog for a component. The size block runs when the size differs from the
// drawing's, and fresh decides whether it also resets the controls. A raise there, such as zero
// stops with fresh set, skips all the later steps, including the overlay drawing.
void DiscReelEditor::setupComponent(int width, int height, int stops, bool fresh)
{
    d->run([&] {
        if (width != d->draw.width || height != d->draw.height)
            d->sizeBlock(width, height, stops, fresh, true);
        if (QLineEdit* e = d->edit("Stops"); e && e->text() != QString::number(stops)) {
            e->setText(QString::number(stops));
            // Called directly so that the band position's limit follows the new count without
            // relying on the edit's change event.
            d->stopsChange();
        }
        // Cleared before the overlay is drawn, so a flag set by that drawing survives and run()
        // shows it on the buttons.
        d->draw.applyDiscEnabled = false;
        d->draw.applyOverlayEnabled = false;
        d->syncButtons();
        d->drawOverlay();
    });
}

// Returns the dialog's result, or 0, the same value as QDialog::Rejected, when there is no dialog
// to run.
int DiscReelEditor::showModal()
{
    auto* dialog = qobject_cast<QDialog*>(d->form ? d->form->window.data() : nullptr);
    if (!dialog)
        return 0;
    if (!d->attached) {
        // Set before the loop, so activation is not repeated even if it raises partway.
        d->attached = true;
        d->run([this] {
            for (vclctl::UpDownBinding* b : d->upDowns)
                b->activate();
        });
    }
    d->showDisc();
    d->showOverlay();
    d->showBand();
    return dialog->exec();
}

QWidget* DiscReelEditor::widget() const
{
    return d->form ? d->form->window.data() : nullptr;
}

// The reference points into the editor and is valid as long as the editor lives.
const DiscDrawing& DiscReelEditor::drawing() const
{
    return d->draw;
}

} // namespace tooldisc
