// The reel gradient tool's window: its fields, the ramp direction, Mirror and Apply.
#include "editors/mask/gradient.h"

#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

GradientTool::GradientTool(QWidget* parent, Hooks hooks)
    : hooks_(std::move(hooks)), ui_(QStringLiteral("TREELGRADIENTFORM"), parent)
{
    if (!ui_.window())
        return;
    dfm::Form& f = ui_.form();
    for (const char* name : {"LeftToRight", "RightToLeft"})
        if (auto* b = qobject_cast<QAbstractButton*>(ui_.control(name)); b && b->isChecked())
            lastRadio_ = b;
    const std::pair<devmask::UpDown*, const char*> upDowns[] = {
        {&height_, "HeightUpDown"}, {&fade_, "FadeUpDown"}, {&origin_, "OriginUpDown"},
        {&levelLo_, "UpDown1"},     {&levelHi_, "UpDown2"}, {&originX_, "UpDown3"}};
    for (const auto& [u, name] : upDowns) {
        u->bind(f, QLatin1String(name));
        u->onChange = [this] { ui_.guarded([this] { draw(); }); };
    }
    if (QWidget* panel = ui_.control("MaskColour"))
        devmask::setPanelColour(panel, devmask::panelColour(panel));

    f.bindEvent(QStringLiteral("DrawClick"), [this](const dfm::Event& e) {
        ui_.guarded([this, &e] {
            if (auto* radio = qobject_cast<QAbstractButton*>(e.sender);
                radio && (radio->objectName() == QLatin1String("LeftToRight") ||
                          radio->objectName() == QLatin1String("RightToLeft"))) {
                if (!radio->isChecked() || radio == lastRadio_)
                    return;
                lastRadio_ = radio;
            }
            draw();
        });
    });
    f.bind(QStringLiteral("VerticalClick"), [this] { ui_.guarded([this] { draw(); }); });
    f.bind(QStringLiteral("ApplyClick"), [this] {
        if (hooks_.apply)
            hooks_.apply(id_, image_, slot_);
        if (QWidget* b = ui_.control("Apply"))
            b->setEnabled(false);
    });
    f.bind(QStringLiteral("MirrorClick"), [this] {
        ui_.guarded([this] {
            const int mirrored = h_ - devmask::toIntDef(ui_.editText("Offsety"), 0);
            devmask::setEditText(qobject_cast<QLineEdit*>(ui_.control("Offsety")), QString::number(mirrored),
                                 {});
            draw();
        });
    });
    f.bindEvent(QStringLiteral("MaskColourMouseDown"), [this](const dfm::Event& e) {
        if (e.mouseButton() != Qt::LeftButton)
            return;
        ui_.guarded([this] {
            QColor colour = QColor::fromRgb(0xFF000000u | lastChosen_);
            if (!tooldialogs::chooseColour(window(), colour, QString()))
                return;
            lastChosen_ = colour.rgb() & 0xFFFFFFu;
            devmask::setPanelColour(ui_.control("MaskColour"), lastChosen_);
            draw();
        });
    });
    devmask::showPreview(qobject_cast<QLabel*>(ui_.control("Preview")), image_);
}

GradientTool::~GradientTool() = default;

GradientTool::Params GradientTool::params()
{
    Params p;
    p.originY = devmask::toInt(ui_.editText("Offsety"));
    p.bandHeight = devmask::toInt(ui_.editText("Height"));
    p.fade = devmask::toInt(ui_.editText("HeightFade"));
    p.colour = 0xFF000000u | devmask::panelColour(ui_.control("MaskColour"));
    devmask::toInt(ui_.editText("Offsetx"));
    p.originX = originX_.value();
    p.levelHi = levelHi_.value();
    p.levelLo = levelLo_.value();
    auto* vertical = qobject_cast<QAbstractButton*>(ui_.control("Vertical"));
    auto* ltr = qobject_cast<QAbstractButton*>(ui_.control("LeftToRight"));
    p.vertical = vertical && vertical->isChecked();
    p.leftToRight = ltr && ltr->isChecked();
    return p;
}

void GradientTool::draw()
{
    if (!window())
        return;
    const Params p = params();
    const int result = devmask::renderReelGradient(image_, p);
    if (result != 0)
        throw devmask::ConvertError(devmask::gradientResultText(result));
    devmask::showPreview(qobject_cast<QLabel*>(ui_.control("Preview")), image_);
    if (QWidget* b = ui_.control("Apply"))
        b->setEnabled(true);
}

void GradientTool::open(std::uint64_t id, int w, int h, int slot)
{
    if (!window())
        return;
    try {
        if (w != w_ || h != h_) {
            w_ = w;
            h_ = h;
            image_.setSize(std::max(w, 0), std::max(h, 0), 0xFFFFFFFFu);
            origin_.setRange(-2 * h, 2 * h);
            origin_.setPosition((h + 1) / 2);
            height_.setRange(height_.min, h);
            height_.setPosition(0);
            fade_.setRange(fade_.min, 2 * h);
            fade_.setPosition(h);
            draw();
        }
        if (QWidget* b = ui_.control("Apply"))
            b->setEnabled(true);
    } catch (const devmask::ConvertError& e) {
        devmask::showConvertError(window(), e);
        return;
    }
    id_ = id;
    slot_ = slot;
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->exec();
    else
        window()->show();
}
