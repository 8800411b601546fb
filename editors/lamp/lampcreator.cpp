// The lamp creator's window: its views and pop-up menu, the brightness and contrast sliders,
// loading and saving sheets, and the hand-over to the graphic editor and the lamp wizard.
#include "editors/lamp/lampcreator.h"

#include "editors/colouradjust.h"
#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"

#include <QAbstractSlider>
#include <QAction>
#include <QColor>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <iterator>
#include <utility>

namespace {

constexpr std::int32_t kCreatorViewBackground = 0x00FFFF; // VCL yellow
constexpr std::uint32_t kCreatorOpaqueBlack = 0xFF000000u;

// Indexed by view number, so the order must agree with the cases in sheet(). The names serve both
// to find the labels in showView and to recognise the menu's component in currentView.
const std::array<const char*, 4> kCreatorViewNames = {"On2Image", "OnImage", "Background", "Result"};

// One slider handler's row: the two sliders it reads, the view and the controls it writes.
struct CreatorSliderRow {
    const char* handler;
    const char* brightness;
    const char* contrast;
    // A view number for sheet() and showView(); the table uses 0 to 2, so sliderChanged gets a
    // sheet for each row.
    int view;
    // The command enabled once a slider has changed the sheet; resetImage disables it again.
    const char* update;
    const char* label;
    const char* shown; // the slider whose value the label shows
};
// The brightness and the contrast row of a view read the same two sliders, because the picture is
// recomputed from both; they differ in the label they write. bindHandlers binds rows by index, so
// their order is free.
constexpr CreatorSliderRow kCreatorSliderRows[] = {
    {"OnBrightnessChange", "OnBrightness", "OnContrast", 1, "UpdateOns", "OnPercent", "OnBrightness"},
    {"OffBrightnessChange", "OffBrightness", "OffContrast", 2, "UpdateOffs", "OffPercent", "OffBrightness"},
    {"OnContrastChange", "OnBrightness", "OnContrast", 1, "UpdateOns", "OnContrastPercent", "OnContrast"},
    {"OffContrastChange", "OffBrightness", "OffContrast", 2, "UpdateOffs", "OffContrastPercent",
     "OffContrast"},
    {"On2ContrastChange", "On2Brightness", "On2Contrast", 0, "UpdateOns2", "On2ContrastPercent",
     "On2Contrast"},
    {"On2BrightnessChange", "On2Brightness", "On2Contrast", 0, "UpdateOns2", "On2Percent", "On2Brightness"},
};

// The slider handlers write their own sliders; the flag keeps them to their labels meanwhile.
struct CreatorBusy {
    bool& flag;
    // The earlier value is put back, not false, so that holds can nest: commitSource holds the
    // flag while setSlider takes and releases its own hold inside it.
    bool was;
    explicit CreatorBusy(bool& f) : flag(f), was(f) { flag = true; }
    ~CreatorBusy() { flag = was; }
    CreatorBusy(const CreatorBusy&) = delete;
    CreatorBusy& operator=(const CreatorBusy&) = delete;
};

bool sameSize(const devtool::Bmp32& a, const devtool::Bmp32& b)
{
    return a.width == b.width && a.height == b.height;
}

} // namespace

// The form text is a resource of this static library: registered before the first build.
static void registerLampCreatorForm()
{
    // Qt's macro declares a function and has to be used outside any namespace, which is why this
    // wrapper stands in the global one.
    Q_INIT_RESOURCE(lamp);
}

LampCreator::LampCreator(QWidget* parent, Host h) : host(std::move(h)), alive(std::make_shared<bool>(true))
{
    registerLampCreatorForm();
    form = std::make_unique<dfm::Form>(QStringLiteral("TLAMPCREATORFORM"), parent, false);
    // Without a window nothing is bound or drawn, and widget() answers null from then on.
    if (!form->window)
        return;
    form->fallback = [](const dfm::Event&) {};
    // Binding comes before the first drawing, so the form's events have their handlers by the time
    // the views are filled.
    bindHandlers();
    if (auto* panel = qobject_cast<QWidget*>(form->find(QStringLiteral("TransparentColour")))) {
        panel->setProperty("vclFill", devtool::vclToQColor(transparentColour));
        panel->update();
    }
    for (int v = 0; v < 4; ++v)
        showView(v);
}

LampCreator::~LampCreator()
{
    // Cleared before anything is torn down: callbacks handed to the graphic editor hold a weak
    // reference to this flag and do nothing once it is false or gone.
    if (alive)
        *alive = false;
    alive.reset();
    // The window goes first, while the form that holds the pointer to it still exists.
    if (form && form->window)
        delete form->window.data();
    form.reset();
}

QWidget* LampCreator::widget() const
{
    // Null if the form was not created or has no window, so callers have to test it.
    return form ? form->window.data() : nullptr;
}

void LampCreator::showWindow()
{
    QWidget* w = widget();
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

void LampCreator::wizardClosed()
{
    // Undoes what wizardClick set. Until this runs, wizardOpen makes wizardClick return early and
    // keeps enableCommands from enabling the command.
    wizardOpen = false;
    setEnabled("LampWizard", true);
}

devtool::Bmp32* LampCreator::sheet(int view)
{
    // The pointer refers to a member, so this object keeps ownership. Null stands for a number
    // outside the four views, such as the -1 from currentView, and callers rely on that test.
    switch (view) {
    case On2View: return &on2Sheet;
    case OnView: return &onSheet;
    case OffView: return &offSheet;
    case MaskView: return &maskSheet;
    default: return nullptr;
    }
}

int LampCreator::currentView() const
{
    if (!form)
        return -1;
    QMenu* menu = form->findMenu(QStringLiteral("PopupMenu1"));
    if (!menu)
        return -1;
    // The view is the component recorded on the pop-up menu, not the one with the focus, so menu
    // commands act on the picture the menu belongs to. Anything else, a missing menu included,
    // gives -1.
    auto* c = menu->property("PopupComponent").value<QObject*>();
    if (!c)
        return -1;
    for (int v = 0; v < 4; ++v)
        if (c->objectName() == QLatin1String(kCreatorViewNames[static_cast<std::size_t>(v)]))
            return v;
    return -1;
}

void LampCreator::showView(int view)
{
    devtool::Bmp32* s = sheet(view);
    if (!form || !s)
        return;
    auto* label =
        qobject_cast<QLabel*>(form->find(QLatin1String(kCreatorViewNames[static_cast<std::size_t>(view)])));
    if (!label)
        return;
    // Mode 3 fits the sheet into the label with its proportions kept, centred on yellow. Checker
    // size 0 turns the pattern off, and scale has no effect in this mode. The label receives a
    // rendered copy at its present size, so a changed sheet needs another call.
    const QImage picture = devtool::renderPreview(*s, label->size(), kCreatorViewBackground, 3, true, 0,
                                                  0xC0C0C0, 0xFFFFFF, 1.0f);
    label->setPixmap(QPixmap::fromImage(picture));
}

void LampCreator::setEnabled(const char* name, bool on)
{
    if (!form)
        return;
    // The name may belong to an action or a widget; a name the form does not know is passed over
    // silently.
    QObject* o = form->find(QLatin1String(name));
    if (auto* a = qobject_cast<QAction*>(o))
        a->setEnabled(on);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setEnabled(on);
}

void LampCreator::setSlider(const char* name, int value)
{
    if (!form)
        return;
    if (auto* s = qobject_cast<QAbstractSlider*>(form->find(QLatin1String(name)))) {
        // The change handler runs under busy and so only writes the label.
        CreatorBusy hold(busy);
        s->setValue(value);
    }
}

void LampCreator::enableCommands()
{
    const char* masks[] = {"CreateLit", "CreateMaskWhite", "CreateMaskBlack",
                           "DiffsRed",  "DiffsGreen",      "DiffsBlue"};
    // The mask commands compare the off and on sheets, so both must hold a picture of the same
    // size.
    const bool pair = !offSheet.isEmpty() && !onSheet.isEmpty() && sameSize(offSheet, onSheet);
    for (const char* n : masks)
        setEnabled(n, pair);
    // The wizard additionally needs a mask and must not be open already. These states are not
    // tracked elsewhere, so code that replaces a sheet calls this function afterwards.
    setEnabled("LampWizard",
               !offSheet.isEmpty() && !onSheet.isEmpty() && !maskSheet.isEmpty() && !wizardOpen);
}

void LampCreator::commitSource(int view)
{
    // Makes the current sheet the new starting point for the sliders. They return to 255, which
    // the labels show as 100%, and the flag keeps those moves from recomputing the sheet.
    CreatorBusy hold(busy);
    switch (view) {
    case OffView:
        offSource.assign(offSheet);
        setSlider("OffBrightness", 255);
        setSlider("OffContrast", 255);
        // The first committed off picture also brings an opaque black mask of its size; an
        // existing mask is left as it is.
        if (maskSheet.isEmpty()) {
            maskSheet.setSize(offSource.width, offSource.height);
            maskSheet.fill(kCreatorOpaqueBlack);
            showView(MaskView);
        }
        break;
    case OnView:
        onSource.assign(onSheet);
        setSlider("OnBrightness", 255);
        setSlider("OnContrast", 255);
        break;
    case On2View:
        on2Source.assign(on2Sheet);
        setSlider("On2Brightness", 255);
        setSlider("On2Contrast", 255);
        break;
    default: break;
    }
}

void LampCreator::bindHandlers()
{
    // The lambdas capture this, so the form must not raise events after this object is gone; the
    // destructor takes the window and the form down with it.
    dfm::Form& f = *form;
    f.bind(QStringLiteral("FormShow"), [this] { buildSheets(); });
    f.bind(QStringLiteral("FormClose"), [this] { formClose(); });
    f.bind(QStringLiteral("FormDestroy"), [] {});
    f.bind(QStringLiteral("CopyOtherImageClick"), [] {});
    f.bind(QStringLiteral("PopupMenu1Popup"), [this] { popupOpened(); });
    f.bind(QStringLiteral("LoadImage1Click"), [this] { loadImage(); });
    f.bind(QStringLiteral("SaveImageClick"), [this] { saveImage(); });
    f.bind(QStringLiteral("GetBackgroundClick"), [this] { getBackground(); });
    // The sheet is looked up at the click, and a null result or an unset host callback makes the
    // command do nothing.
    f.bind(QStringLiteral("UpdateBackgroundClick"), [this] {
        if (devtool::Bmp32* s = sheet(currentView()); s && host.setBackground)
            host.setBackground(*s);
    });
    f.bind(QStringLiteral("SetasBackgroundClick"), [this] {
        devtool::Bmp32* s = sheet(currentView());
        if (!s)
            return;
        // Read before the host is called, so the layout gets the size the sheet had at the click,
        // whatever setBackground does.
        const int w = s->width, h = s->height;
        if (host.setBackground)
            host.setBackground(*s);
        if (host.setLayoutSize)
            host.setLayoutSize(w, h);
    });
    f.bind(QStringLiteral("ResetImageClick"), [this] { resetImage(); });
    f.bind(QStringLiteral("Preview1Click"), [this] {
        if (devtool::Bmp32* s = sheet(currentView()); s && host.preview)
            host.preview(*s);
    });
    f.bind(QStringLiteral("GraphicEditorClick"), [this] { graphicEditorClick(); });
    // The row number is captured by value; a reference to r would dangle after the loop.
    for (std::size_t r = 0; r < std::size(kCreatorSliderRows); ++r)
        f.bind(QLatin1String(kCreatorSliderRows[r].handler),
               [this, r] { sliderChanged(static_cast<int>(r)); });
    // Several controls share this handler, and the Tag property of the sender tells them apart;
    // CreateLitClick works the same way.
    f.bindEvent(QStringLiteral("UpdateClick"), [this](const dfm::Event& e) {
        if (e.sender)
            updateFromSheet(e.sender->property("Tag").toInt());
    });
    f.bindEvent(QStringLiteral("CreateLitClick"), [this](const dfm::Event& e) {
        if (e.sender)
            maskFromSheets(e.sender->property("Tag").toInt());
    });
    // A changed difference or filter setting rebuilds the mask with the same argument that
    // loadImage uses.
    f.bind(QStringLiteral("DiffChange"), [this] { maskFromSheets(2); });
    f.bind(QStringLiteral("FilterChange"), [this] { maskFromSheets(2); });
    // The layout is marked as modified just when remaskImages reports true.
    f.bind(QStringLiteral("MaskImages1Click"), [this] {
        if (remaskImages() && host.markModified)
            host.markModified();
    });
    f.bind(QStringLiteral("WizardClick"), [this] { wizardClick(); });
    f.bindEvent(QStringLiteral("TransparentColourMouseDown"),
                [this](const dfm::Event&) { pickTransparentColour(); });
}

void LampCreator::buildSheets()
{
    // Without a background callback the off sheet becomes an empty bitmap, and both on sheets are
    // copied from it.
    offSheet.assign(host.background ? host.background() : devtool::Bmp32());
    showView(OffView);
    onSheet.assign(offSheet);
    showView(OnView);
    commitSource(OnView);
    enableCommands();
    on2Sheet.assign(offSheet);
    showView(On2View);
    {
        // The same steps as commitSource for On2View, written out.
        CreatorBusy hold(busy);
        on2Source.assign(on2Sheet);
        setSlider("On2Brightness", 255);
        setSlider("On2Contrast", 255);
    }
    enableCommands();
    pasteLampImages();
    maskFromLampImages();
    // Asked again because the two calls above come after the previous check and the sheets may
    // differ by now.
    enableCommands();
}

void LampCreator::formClose()
{
    on2Sheet = devtool::Bmp32();
    onSheet = devtool::Bmp32();
    offSheet = devtool::Bmp32();
    maskSheet = devtool::Bmp32();
    // The object still exists after closing, but graphic editor callbacks that arrive later must
    // not touch the emptied sheets.
    if (alive)
        *alive = false;
    // Kept last: if the host destroys this object in the callback, no member is used afterwards.
    if (host.closed)
        host.closed();
}

void LampCreator::popupOpened()
{
    // Sets the commands for the view the menu opened on, just before it is seen. With no view, s
    // is null and saving is off too.
    const int v = currentView();
    devtool::Bmp32* s = sheet(v);
    setEnabled("SaveImage", s && !s->isEmpty());
    switch (v) {
    case On2View:
    case OnView:
        setEnabled("LoadImage1", true);
        setEnabled("GetBackground", true);
        setEnabled("SetasBackground", true);
        // The on views cannot update the background, though they can be set as a new one, which
        // also passes on the layout size.
        setEnabled("UpdateBackground", false);
        setEnabled("CopyOtherImage1", !offSheet.isEmpty());
        break;
    case OffView:
        setEnabled("LoadImage1", true);
        setEnabled("GetBackground", true);
        setEnabled("UpdateBackground", true);
        setEnabled("SetasBackground", true);
        setEnabled("CopyOtherImage1", !onSheet.isEmpty());
        break;
    // The mask view, and no view at all, offer neither loading nor the background commands.
    default:
        setEnabled("LoadImage1", false);
        setEnabled("GetBackground", false);
        setEnabled("UpdateBackground", false);
        setEnabled("SetasBackground", false);
        break;
    }
}

void LampCreator::loadImage()
{
    const int v = currentView();
    devtool::Bmp32* target = sheet(v);
    if (!target)
        return;
    const QString path =
        tooldialogs::openFile(widget(), QString(), QString(), QStringLiteral("Images (*.bmp *.jpg *.png)"));
    if (path.isEmpty())
        return;
    // Loaded into a local first, so the sheet stays untouched if reading fails or the size is
    // refused below.
    devtool::Bmp32 picture;
    if (host.loadImage)
        host.loadImage(path, picture);
    // An empty picture counts as 0 x 0 and is therefore refused as soon as one of the three sheets
    // holds a picture.
    const int w = picture.isEmpty() ? 0 : picture.width, h = picture.isEmpty() ? 0 : picture.height;
    // The target is checked along with the others. Once one sheet holds 640 x 480, a replacement
    // for that very sheet has to be 640 x 480 as well.
    for (const devtool::Bmp32* s : {&offSheet, &onSheet, &on2Sheet}) {
        if (s->isEmpty())
            continue;
        if (s->width != w || s->height != h) {
            if (host.errorBox)
                host.errorBox(QStringLiteral("All Images must be the same size!"), QStringLiteral("Error"));
            return;
        }
    }
    // The order matters: commitSource copies the sheet, so the picture must be in it first, and
    // the commands are judged last, when the mask has been rebuilt.
    target->assign(picture);
    showView(v);
    commitSource(v);
    maskFromSheets(2);
    enableCommands();
}

void LampCreator::saveImage()
{
    devtool::Bmp32* s = sheet(currentView());
    if (!s)
        return;
    QString path =
        tooldialogs::saveFile(widget(), QString(), QString(), QStringLiteral("All (*.bmp);;Bitmaps (*.bmp)"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets one: lamp becomes lamp.bmp, while lamp.png is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".bmp");
    if (!s->saveBmp(path, false) && host.errorBox)
        host.errorBox(QStringLiteral("The picture could not be written to %1.").arg(path),
                      QStringLiteral("Error"));
}

void LampCreator::getBackground()
{
    const int v = currentView();
    // Rules out the mask view and the -1 for no view, so sheet(v) below is not null.
    if (v < 0 || v > 2)
        return;
    devtool::Bmp32* s = sheet(v);
    s->assign(host.background ? host.background() : devtool::Bmp32());
    showView(v);
    // The other two sheets take the same picture, so that all three keep one common size, and
    // become their own slider sources.
    for (int other : {OffView, OnView, On2View}) {
        if (other == v)
            continue;
        sheet(other)->assign(*s);
        showView(other);
        commitSource(other);
    }
    pasteLampImages();
    enableCommands();
}

void LampCreator::resetImage()
{
    // Returns the sheet to its last committed source, not to the host's background. Under the flag
    // the slider moves just rewrite their labels, so they cannot recompute the sheet that is being
    // restored.
    CreatorBusy hold(busy);
    switch (currentView()) {
    case OffView:
        setSlider("OffBrightness", 255);
        setSlider("OffContrast", 255);
        offSheet.assign(offSource);
        showView(OffView);
        // The sheet equals its source again, so there is no adjustment left to apply.
        setEnabled("UpdateOffs", false);
        break;
    case OnView:
        setSlider("OnBrightness", 255);
        setSlider("OnContrast", 255);
        onSheet.assign(onSource);
        showView(OnView);
        setEnabled("UpdateOns", false);
        break;
    case On2View:
        setSlider("On2Brightness", 255);
        setSlider("On2Contrast", 255);
        on2Sheet.assign(on2Source);
        showView(On2View);
        setEnabled("UpdateOns2", false);
        break;
    default: break;
    }
}

void LampCreator::sliderChanged(int row)
{
    const CreatorSliderRow& r = kCreatorSliderRows[static_cast<std::size_t>(row)];
    // A slider missing from the form counts as 255, the same value that a reset sets.
    auto value = [this](const char* name) {
        auto* s = qobject_cast<QAbstractSlider*>(form->find(QLatin1String(name)));
        return s ? s->value() : 255;
    };
    if (!busy) {
        devtool::Bmp32* s = sheet(r.view);
        const devtool::Bmp32& source = r.view == OnView    ? onSource
                                       : r.view == OffView ? offSource
                                                           : on2Source;
        // A sheet edited to another size since its last commit starts again from the source.
        if (!sameSize(*s, source))
            s->assign(source);
        // Computed from the source and not from the sheet, so moving a slider back and forth does
        // not pile up rounding losses, and both sliders are applied together.
        devtool::adjustColours(source, *s, value(r.brightness), value(r.contrast), 255, 255, 255);
        showView(r.view);
        setEnabled(r.update, true);
    }
    // Runs under busy too, which is how setSlider gets the label right. The division truncates:
    // 255 shows 100%, and 128 gives 12800 / 255, shown as 50%.
    if (auto* label = qobject_cast<QLabel*>(form->find(QLatin1String(r.label))))
        label->setText(QString::number(value(r.shown) * 100 / 255) + QLatin1Char('%'));
}

void LampCreator::graphicEditorClick()
{
    const int v = currentView();
    devtool::Bmp32* s = sheet(v);
    if (!s || !host.openGraphicEditor)
        return;
    // The editor may outlast this window. The callbacks hold the flag weakly and test it before
    // they touch this object.
    std::weak_ptr<bool> weak = alive;
    // An apply goes ahead just when the editor reports success and the lamp creator is still open.
    auto onApply = [weak](bool ok) {
        const std::shared_ptr<bool> a = weak.lock();
        return ok && a && *a;
    };
    // Repaints the view recorded at the click, as the menu's component may have changed by the
    // time the editor applies.
    auto onApplied = [this, weak, v] {
        const std::shared_ptr<bool> a = weak.lock();
        if (a && *a)
            showView(v);
    };
    // The editor gets the sheet itself, not a copy. The second argument is false for the mask
    // alone.
    host.openGraphicEditor(s, v != MaskView, std::move(onApply), std::move(onApplied));
}

void LampCreator::wizardClick()
{
    if (wizardOpen || !host.openLampWizard)
        return;
    // The host receives pointers to the live sheets, in the order mask, off, on, on2. The command
    // is disabled just when the host reports that the wizard opened; if it did not, the user can
    // try again.
    if (host.openLampWizard(&maskSheet, &offSheet, &onSheet, &on2Sheet)) {
        wizardOpen = true;
        setEnabled("LampWizard", false);
    }
}

void LampCreator::pickTransparentColour()
{
    QColor colour = devtool::vclToQColor(transparentColour);
    // A cancelled dialog keeps the old colour.
    if (!tooldialogs::chooseColour(widget(), colour, QString()) || !colour.isValid())
        return;
    // Packed with red in the lowest byte, as vclToQColor reads it: red 255, green 128 and blue 0
    // give 0x0080FF.
    transparentColour = colour.red() | colour.green() << 8 | colour.blue() << 16;
    if (auto* panel = qobject_cast<QWidget*>(form->find(QStringLiteral("TransparentColour")))) {
        panel->setProperty("vclFill", devtool::vclToQColor(transparentColour));
        panel->update();
    }
}

std::uint32_t LampCreator::transparentKey() const
{
    // The alpha byte is dropped, so a pixel has to be masked in the same way before it is compared
    // with this key.
    return devtool::vclToArgb(transparentColour) & 0x00FFFFFFu;
}
