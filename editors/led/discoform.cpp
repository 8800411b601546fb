// The LED array tool's dialog, its handlers and the ring it lays out.
#include "editors/led/discoform.h"

#include "editors/lookalike/noescape.h"
#include "editors/lookalike/vclctl.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "layout/rectags.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRect>

#include <array>
#include <cmath>
#include <vector>

// The form text lives in this static library; the resource must be registered by name.
static void initLedResources()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, so this helper stands at file scope
    // and the constructor calls it.
    Q_INIT_RESOURCE(led);
}

namespace tooldisco {

namespace {

constexpr int kLeds = 12;
constexpr double kStep = 0.5235987755982988; // a twelfth of a turn
// Written as 0x00BBGGRR, the panel's order; all three parts are equal, so it reads the same in
// either order.
constexpr std::uint32_t kDefaultOffColour = 0x00C0C0C0;
// Compared with DiscoLed::offColour, so written as 0xAARRGGBB; fillDiscoLedTags stores no type tag
// 2 for it.
constexpr std::uint32_t kNoColourTag = 0xFF7F0000;

// 0x00BBGGRR and 0xAARRGGBB, the panel's and the LED's way of writing a colour.
std::uint32_t refToArgb(std::uint32_t ref)
{
    // Swaps the outer two colour bytes, keeps green in place and forces alpha to 0xFF: 0x00604020
    // becomes 0xFF204060.
    return 0xFF000000u | (ref & 0xFFu) << 16 | (ref & 0xFF00u) | (ref >> 16 & 0xFFu);
}
// The reverse swap; alpha is dropped, so 0xFF204060 gives 0x00604020 with a zero top byte.
std::uint32_t argbToRef(std::uint32_t argb)
{
    return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16;
}

} // namespace

// The handlers and arrow callbacks capture this object's address, so it must stay where it was
// made; DiscoForm holds it by unique_ptr and cannot be copied.
struct DiscoForm::Impl {
    Hooks hooks;
    std::unique_ptr<dfm::Form> form;
    std::int32_t base = -1; // -1 while the Base edit holds no number
    // The edits' numbers as last taken by editChanged, 0 for text that is no number. createLeds
    // reads these, not the edits.
    std::int32_t rowIncrement = 0, perRow = 0, colourType = 0, ledSize = 0, diffX = 0, diffY = 0,
                 startPos = 0, offsetX = 0, offsetY = 0;
    // Ids of the ring's LEDs by position; 0 marks a place where no component was made or it has
    // been deleted.
    std::array<std::uint32_t, kLeds> ids{};
    bool live = false; // the LEDs of ids follow the fields
    std::array<vclctl::UpDownBinding, 6> upDowns;
    // Points into upDowns, which therefore must not be replaced or moved.
    std::vector<vclctl::UpDownBinding*> found; // those in the form text, in form order
    bool firstShow = true;

    explicit Impl(Hooks h) : hooks(std::move(h)) {}
    // The dialog goes with the tool: its handlers call into this Impl.
    ~Impl()
    {
        // The window can be gone before the tool, so it is checked first. Deleting it here, in the
        // destructor's body, happens while the members its handlers use still exist.
        if (form && form->window)
            delete form->window.data();
    }

    QWidget* control(const char* name) const
    {
        // The widget check makes the static_cast valid: the form also finds objects that are no
        // widgets, such as the PasteColour action.
        QObject* o = form ? form->find(QLatin1String(name)) : nullptr;
        return o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
    }
    QLineEdit* edit(const QString& name) const
    {
        return form ? qobject_cast<QLineEdit*>(form->find(name)) : nullptr;
    }
    void enable(const char* name, bool on) const
    {
        if (QWidget* w = control(name))
            w->setEnabled(on);
    }
    void runEditChange(QLineEdit* e) const
    {
        // Runs the EditChange handler for a text the program wrote, as though the edit had
        // reported the change itself.
        if (form && e)
            form->dispatch(QStringLiteral("EditChange"), QStringLiteral("OnChange"), e, nullptr);
    }

    // Forgets the ring without deleting its components; deleteLeds is the method that removes them
    // from the layout.
    void clearFields()
    {
        base = -1;
        rowIncrement = perRow = colourType = ledSize = diffX = diffY = startPos = offsetX = offsetY = 0;
        ids.fill(0);
        live = false;
    }

    // Shows and takes a text that differs; an equal one does nothing, which ends the exchange
    // between the two diff edits while Circular is on.
    void setText(const QString& name, const QString& text)
    {
        QLineEdit* e = edit(name);
        // With Circular on, 10 in DiffX writes 10 to DiffY, whose handler offers 10 back to DiffX;
        // DiffX already shows it, so the chain stops there.
        vclctl::setTextIfChanged(e, text, [this, e] { runEditChange(e); });
    }

    // One handler serves all the number edits; the edit's Tag property tells which field it feeds.
    void editChanged(QLineEdit* e)
    {
        if (!e)
            return;
        bool ok = false;
        // toInt fails on empty text, on trailing letters and on numbers too large for an int; such
        // text counts as 0, or as -1 for Base.
        const int parsed = e->text().toInt(&ok, 10);
        const int n = ok ? parsed : 0;
        const bool circular = [this] {
            auto* c = qobject_cast<QAbstractButton*>(control("Circular"));
            return c && c->isChecked();
        }();
        switch (e->property("Tag").toInt()) {
        case 0:
            // An out-of-range number such as 500 is still kept in base; the range 0 to 499 only
            // decides whether Create can be pressed.
            base = ok ? parsed : -1;
            enable("CreateButton", base >= 0 && base <= 499);
            break;
        case 1: rowIncrement = n; break;
        case 2: perRow = n; break;
        case 3: ledSize = n; break;
        case 4:
            // Stored before the other edit is written, because that write runs this handler again
            // and, with a live ring, rebuilds it there and then; a later store would build that
            // ring with the old diffX.
            diffX = n;
            if (circular)
                setText(QStringLiteral("DiffY"), QString::number(n));
            break;
        case 5:
            diffY = n;
            if (circular)
                setText(QStringLiteral("DiffX"), QString::number(n));
            break;
        case 6: offsetX = n; break;
        case 7: offsetY = n; break;
        case 8: startPos = n; break;
        default: break;
        }
        // After a linked diff change this is the second rebuild: the nested call for the other
        // edit has already done one.
        if (live)
            recreate();
    }

    // Returns whether the ring had any LED, so that the Delete button refreshes the layout only
    // when something went.
    bool deleteLeds()
    {
        bool any = false;
        for (std::uint32_t& id : ids) {
            if (id == 0)
                continue;
            any = true;
            if (hooks.deleteComponent)
                hooks.deleteComponent(id);
            // Cleared at once, so that a later call cannot hand the same id to the host again.
            id = 0;
        }
        return any;
    }

    // Expects ids to be emptied by deleteLeds first, as recreate does; when there is no selection
    // it returns early and they stay 0.
    void createLeds()
    {
        ObjRect r;
        if (!hooks.selectedRect || !hooks.createLed || !hooks.selectedRect(r))
            return;
        // Half the shorter side: a 100 x 60 selection gives 30. The diffs widen each axis
        // separately, so unequal ones make an ellipse.
        const double radius = std::min(r.width, r.height) * 0.5;
        const double radiusX = diffX + radius, radiusY = diffY + radius;
        // Whole-number centre of the selection, moved by the offsets: 100 x 60 at (10, 20) gives
        // (60, 50).
        const int centreX = offsetX + r.x + r.width / 2, centreY = offsetY + r.y + r.height / 2;
        const double half = ledSize * 0.5;
        // Angle 0 is the top and grows clockwise; each start position turns the ring by one LED.
        double angle = startPos * kStep;
        const std::uint32_t off = refToArgb(vclctl::colourRef(control("OffColour")));
        std::int32_t rowBase = base;
        std::int32_t c = 0;
        for (int i = 0; i < kLeds; ++i) {
            // A fresh DiscoLed has all four lamps at -2, so the colours the switch does not set
            // stay unassigned.
            DiscoLed led;
            led.index = i;
            // floor, not truncation, keeps rounding in one direction on both sides of the centre:
            // -31.98 becomes -32. With radius 30, size 12 and centre (60, 50), LED 0 gets x = 60 +
            // floor(0 - 6) = 54 and y = 50 - floor(30 + 6) = 14; y is subtracted because layout y
            // grows downwards.
            led.x = static_cast<std::int32_t>(std::floor(std::sin(angle) * radiusX - half)) + centreX;
            led.y = centreY - static_cast<std::int32_t>(std::floor(std::cos(angle) * radiusY + half));
            led.size = ledSize;
            led.offColour = off;
            const std::int32_t l = rowBase + c;
            switch (colourType) {
            case 0: led.red = l, led.green = l + 1; break;
            case 1: led.red = l, led.blue = l + 1; break;
            case 2: led.green = l, led.red = l + 1; break;
            case 3: led.blue = l, led.red = l + 1; break;
            case 4: led.red = l, led.white = l + 1; break;
            case 5: led.white = l, led.red = l + 1; break;
            default: break;
            }
            ids[static_cast<std::size_t>(i)] = hooks.createLed(led);
            // Each LED takes two lamps, so c runs 0, 2, 4, 6 with four to a row, then the next row
            // starts rowIncrement higher. With perRow 0 or less the test fails at once and every
            // LED starts a row.
            if (c + 2 < 2 * perRow) {
                c += 2;
            } else {
                c = 0;
                rowBase += rowIncrement;
            }
            angle += kStep;
        }
    }

    // Serves both the Create button and each change to a live ring. The old LEDs go first, since
    // createLeds overwrites the ids needed to delete them.
    void recreate()
    {
        deleteLeds();
        createLeds();
        if (hooks.refresh)
            hooks.refresh();
        enable("CreateButton", false);
        enable("DeleteButton", true);
        // Set even when createLeds made nothing, so the next change of a field tries again.
        live = true;
    }

    void setOffColour(std::uint32_t ref)
    {
        vclctl::setColourRef(control("OffColour"), ref);
        if (live)
            recreate();
    }

    void pickColour()
    {
        std::uint32_t colour = vclctl::colourRef(control("OffColour"));
        const std::uint32_t before = colour;
        // The hook gets the current colour to start from; a cancelled or unchanged choice leaves
        // the panel and the ring alone.
        if (hooks.pickColour && hooks.pickColour(colour) && colour != before)
            setOffColour(colour);
    }

    void setDefaults()
    {
        // A Base within 0 to 499 survives the defaults; any other is emptied.
        if (QLineEdit* b = edit(QStringLiteral("Base")))
            b->setText(base >= 0 && base <= 499 ? QString::number(base) : QString());
        dfm::setControlIndex(control("Type"), 0);
        colourType = 0;
        static const std::pair<const char*, const char*> kTexts[] = {
            {"Spacing", "16"}, {"RowSize", "4"}, {"LEDSize", "12"}, {"DiffX", "0"},
            {"DiffY", "0"},    {"CentreX", "0"}, {"CentreY", "0"},  {"StartPos", "0"}};
        // Each text that differs passes through editChanged, which updates the field behind it and
        // rebuilds a live ring.
        for (const auto& [name, text] : kTexts)
            setText(QLatin1String(name), QLatin1String(text));
        if (auto* c = qobject_cast<QAbstractButton*>(control("Circular")))
            c->setChecked(true);
        vclctl::setColourRef(control("OffColour"), kDefaultOffColour);
        // Comes last, so that Create stays disabled until Base is edited again, even when a valid
        // Base was kept.
        enable("CreateButton", false);
    }

    // Closing leaves the ring in the layout; the next opening starts without one to delete.
    void formClose()
    {
        // ids and live are cleared before Base is emptied; with live still set, that edit would
        // rebuild the ring. A second call finds everything cleared already and changes nothing.
        ids.fill(0);
        live = false;
        // Through setText, so that the Base field is as empty as its edit and Create waits for a
        // new Base.
        setText(QStringLiteral("Base"), QString());
        enable("DeleteButton", false);
    }

    // The handler names are those the form text refers to; each lambda works on this Impl.
    void bindAll()
    {
        dfm::Form& f = *form;
        f.bindEvent(QStringLiteral("EditChange"),
                    [this](const dfm::Event& e) { editChanged(qobject_cast<QLineEdit*>(e.sender)); });
        f.bind(QStringLiteral("TypeChange"), [this] {
            colourType = dfm::controlIndex(control("Type"));
            if (live)
                recreate();
        });
        f.bind(QStringLiteral("FormClose"), [this] { formClose(); });
        f.bind(QStringLiteral("SetColourClick"), [this] { pickColour(); });
        f.bindEvent(QStringLiteral("OffColourMouseDown"), [this](const dfm::Event& e) {
            // Only the left button asks for a colour; the right one is left to the colour menu.
            if (e.mouseButton() == Qt::LeftButton)
                pickColour();
        });
        f.bind(QStringLiteral("DefaultColourClick"), [this] { setOffColour(kDefaultOffColour); });
        f.bind(QStringLiteral("CopyColourClick"), [this] {
            if (hooks.copyColour)
                hooks.copyColour(refToArgb(vclctl::colourRef(control("OffColour"))));
        });
        f.bind(QStringLiteral("PasteColourClick"), [this] {
            std::uint32_t argb = 0;
            if (hooks.pasteColour && hooks.pasteColour(argb))
                setOffColour(argbToRef(argb));
        });
        f.bind(QStringLiteral("ModifyColourClick"), [this] {
            std::uint32_t colour = vclctl::colourRef(control("OffColour"));
            // Unlike pickColour, an accepted colour equal to the old one still goes through
            // setOffColour and rebuilds a live ring.
            if (hooks.modifyColour && hooks.modifyColour(colour))
                setOffColour(colour);
        });
        f.bind(QStringLiteral("ColourMenuPopup"), [this] {
            // Checked each time the menu opens, since the clipboard may have changed; without the
            // hook Paste stays disabled.
            if (auto* paste = qobject_cast<QAction*>(form->find(QStringLiteral("PasteColour"))))
                paste->setEnabled(hooks.canPaste && hooks.canPaste());
        });
        f.bind(QStringLiteral("CreateButtonClick"), [this] { recreate(); });
        f.bind(QStringLiteral("DeleteButtonClick"), [this] {
            if (deleteLeds() && hooks.refresh)
                hooks.refresh();
            enable("DeleteButton", false);
            enable("CreateButton", true);
            live = false;
        });
        f.bind(QStringLiteral("DefaultButtonClick"), [this] { setDefaults(); });
    }
};

DiscoForm::DiscoForm(QWidget* parent, Hooks hooks) : d(std::make_unique<Impl>(std::move(hooks)))
{
    // Must precede the form's construction, which reads the form text from this resource.
    initLedResources();
    d->form = std::make_unique<dfm::Form>(QStringLiteral("TDISCOFORM"), parent, false);
    d->clearFields();
    if (d->form->window) {
        static const char* const kUpDowns[6] = {"UpDown1", "UpDown2", "UpDown3",
                                                "UpDown4", "UpDown5", "UpDown6"};
        for (std::size_t i = 0; i < d->upDowns.size(); ++i) {
            vclctl::UpDownBinding& b = d->upDowns[i];
            Impl* impl = d.get();
            // An arrow that writes its edit runs the same handler as typing, so the field and the
            // ring follow.
            vclctl::bindUpDown(b, *d->form, QLatin1String(kUpDowns[i]),
                               [impl, &b] { impl->runEditChange(b.associate); });
        }
        // Walks the form text's nodes to list the bound up-downs in the order they stand there;
        // exec activates them in that order.
        if (const dfm::Node* root = d->form->nonVisualNode(QStringLiteral("DiscoForm"))) {
            for (const dfm::Node& child : root->children) {
                if (child.className != "TUpDown")
                    continue;
                const QString name = QString::fromStdString(child.name);
                for (vclctl::UpDownBinding& b : d->upDowns)
                    if (b.widget && b.name == name)
                        d->found.push_back(&b);
            }
        }
    }
    d->bindAll();
    if (QWidget* w = d->form->window) {
        w->installEventFilter(new NoEscape(w));
        // A dialog ended with a result is closed without a close event; it must forget its ring
        // all the same.
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            Impl* impl = d.get();
            QObject::connect(dialog, &QDialog::finished, dialog, [impl] { impl->formClose(); });
        }
    }
    d->clearFields();
    // Must follow bindAll: the default texts reach the fields only through the bound EditChange
    // handler.
    d->setDefaults();
}

// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
DiscoForm::~DiscoForm() = default;

int DiscoForm::exec()
{
    auto* dialog = qobject_cast<QDialog*>(d->form ? d->form->window.data() : nullptr);
    if (!dialog)
        return 0;
    // Only the first opening activates the up-downs; later ones keep the fields as they were left,
    // apart from the emptied Base.
    if (d->firstShow) {
        d->firstShow = false;
        for (vclctl::UpDownBinding* b : d->found)
            b->activate();
    }
    // Centred on the window it belongs to each time it opens, as the form asks; Qt would place it
    // from a guess at the frame instead.
    if (QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
        const QRect frame = owner->frameGeometry();
        dialog->move(frame.left() + (frame.width() - dialog->width()) / 2,
                     frame.top() + (frame.height() - dialog->height()) / 2);
    }
    return dialog->exec();
}

QWidget* DiscoForm::widget() const
{
    return d->form ? d->form->window.data() : nullptr;
}

void fillDiscoLedTags(tamb::RecTags& tags, const DiscoLed& led)
{
    tamb::setTagInt(tags.base, 1, led.x);
    tamb::setTagInt(tags.base, 2, led.y);
    tamb::setTagInt(tags.base, 4, led.size);
    tamb::setTagInt(tags.base, 3, led.size);
    // An existing tag 2 is removed, not just left unwritten, so that a reused record loses its
    // older colour.
    if (led.offColour == kNoColourTag)
        tamb::removeTag(tags.typeTags, 2);
    else
        tamb::setTagInt(tags.typeTags, 2, static_cast<std::int32_t>(led.offColour));
    // Tags 6, 7 and 8 are single-byte tags, unlike the integer tags above.
    tamb::setTagByte(tags.typeTags, 6, 0);
    tamb::setTagByte(tags.typeTags, 7, 1);
    tamb::setTagByte(tags.typeTags, 8, 1);
}

} // namespace tooldisco
