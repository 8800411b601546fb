// The lamp mask tool's window: its fields, preview dragging, colour panels and Apply.
#include "editors/mask/lampmask.h"

#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

const QString kLampColourMime = QStringLiteral("application/x-tamb-colour");

// Redraws stay held while the tool writes its own fields.
struct LampMaskHold {
    int& count;
    explicit LampMaskHold(int& c) : count(c) { ++count; }
    ~LampMaskHold() { --count; }
    LampMaskHold(const LampMaskHold&) = delete;
    LampMaskHold& operator=(const LampMaskHold&) = delete;
};

} // namespace

bool MouseTap::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* me = static_cast<QMouseEvent*>(event);
        const QPointF p = me->position();
        const int type =
            event->type() == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : event->type();
        if (callback_)
            callback_(type, static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
        return event->type() != QEvent::MouseMove;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

LampMaskTool::LampMaskTool(QWidget* parent, Hooks hooks)
    : hooks_(std::move(hooks)), ui_(QStringLiteral("TLAMPMASKFORM"), parent)
{
    if (!ui_.window())
        return;
    ui_.window()->setWindowFlag(Qt::Tool, true);
    dfm::Form& f = ui_.form();
    const std::pair<devmask::UpDown*, const char*> upDowns[] = {
        {&originX_, "OriginX"}, {&originY_, "OriginY"}, {&diameter_, "DiameterUpDown"},
        {&fade_, "FadeUpDown"}, {&edge_, "UpDown1"},    {&dark_, "UpDown3"},
        {&spare_, "UpDown2"}};
    for (const auto& [u, name] : upDowns) {
        u->bind(f, QLatin1String(name));
        u->onChange = [this] { ui_.guarded([this] { redraw(); }); };
    }
    for (const char* name : {"MaskColour", "BackgroundColour"})
        if (QWidget* panel = ui_.control(name))
            devmask::setPanelColour(panel, devmask::panelColour(panel));
    title_ = f.window->windowTitle();
    bindHandlers();
    if (QWidget* preview = ui_.control("Preview")) {
        preview->setMouseTracking(true);
        preview->installEventFilter(
            new MouseTap(preview, [this](int type, int x, int y) { mouse(type, x, y); }));
    }
    devmask::showPreview(qobject_cast<QLabel*>(ui_.control("Preview")), image_);
}

LampMaskTool::~LampMaskTool() = default;

void LampMaskTool::bindHandlers()
{
    dfm::Form& f = ui_.form();
    auto on = [this, &f](const char* name, std::function<void()> work) {
        f.bind(QLatin1String(name), [this, work = std::move(work)] { ui_.guarded(work); });
    };
    on("DrawClick", [this] { redraw(); });
    on("ApplyButtonClick", [this] {
        if (hooks_.apply) {
            last_ = {originX_.value(),
                     originY_.value(),
                     diameter_.value(),
                     fade_.value(),
                     static_cast<std::int32_t>(0xFF000000u | devmask::panelColour(ui_.control("MaskColour"))),
                     static_cast<std::int32_t>(0xFF000000u |
                                               devmask::panelColour(ui_.control("BackgroundColour")))};
            hooks_.apply(id_, image_, slot_, last_);
        }
        if (QWidget* b = ui_.control("ApplyButton"))
            b->setEnabled(false);
    });
    on("ResetButtonClick", [this] {
        diameter_.setPosition(1);
        fade_.setPosition(std::min(w_, h_) / 2);
        originX_.setPosition((w_ + 1) / 2);
        originY_.setPosition((h_ + 1) / 2);
        devmask::setPanelColour(ui_.control("MaskColour"), 0xFFFFFF);
        devmask::setPanelColour(ui_.control("BackgroundColour"), 0x000000);
    });
    on("UndoButtonClick", [this] {
        {
            LampMaskHold hold(hold_);
            originX_.setPosition(last_.originX);
            originY_.setPosition(last_.originY);
            diameter_.setPosition(last_.diameter);
            fade_.setPosition(last_.fade);
        }
        redraw();
    });
    f.bindEvent(QStringLiteral("MaskColourMouseDown"), [this](const dfm::Event& e) {
        if (e.mouseButton() == Qt::LeftButton)
            ui_.guarded([this, &e] { chooseColour(qobject_cast<QWidget*>(e.sender)); });
    });
    // A choice from the menu colours the panel it was opened over, as a click on that panel does.
    on("SetColour1Click", [this] { chooseColour(devmask::popupComponent(ui_.form())); });
    on("Copy1Click", [this] {
        QWidget* panel = devmask::popupComponent(ui_.form());
        if (!panel)
            return;
        auto* data = new QMimeData;
        data->setData(kLampColourMime, QByteArray::number(0xFF000000u | devmask::panelColour(panel), 16));
        QApplication::clipboard()->setMimeData(data);
    });
    on("Paste1Click", [this] {
        QWidget* panel = devmask::popupComponent(ui_.form());
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (panel && data && data->hasFormat(kLampColourMime)) {
            bool ok = false;
            const std::uint32_t v = data->data(kLampColourMime).trimmed().toUInt(&ok, 16);
            if (ok)
                devmask::setPanelColour(panel, v & 0xFFFFFFu);
        }
        redraw();
    });
    on("ModifyColour1Click", [this] {
        QWidget* panel = devmask::popupComponent(ui_.form());
        if (!panel)
            return;
        if (hooks_.modifyColour) {
            if (hooks_.modifyColour(panel))
                redraw();
        } else if (hooks_.message) {
            hooks_.message(QStringLiteral(
                "Modify Colour (TColourForm) is not ported yet (TAMB handler ModifyColour1Click)"));
        }
    });
    f.bind(QStringLiteral("PreviewMouseDown"), [] {});
    f.bind(QStringLiteral("PreviewMouseUp"), [] {});
}

void LampMaskTool::chooseColour(QWidget* panel)
{
    QColor colour = QColor::fromRgb(0xFF000000u | lastChosen_);
    if (!tooldialogs::chooseColour(window(), colour, QString()))
        return;
    lastChosen_ = colour.rgb() & 0xFFFFFFu;
    if (panel)
        devmask::setPanelColour(panel, lastChosen_);
    redraw();
}

void LampMaskTool::open(std::uint64_t id, int w, int h, int defaultW, int defaultH, int slot,
                        const Record* record)
{
    if (!window())
        return;
    try {
        slot_ = slot;
        QString title = title_;
        if (id != 0 && slot >= 17 && slot <= 28) {
            if (hooks_.lampForMask) {
                const int m = hooks_.lampForMask(slot - 17);
                if (m >= 0)
                    title += QStringLiteral(" - Lamp ") + QString::number(m);
            }
            title += QStringLiteral(" - Mask ") + QString::number(slot - 16);
        }
        window()->setWindowTitle(title);
        {
            LampMaskHold hold(hold_);
            if (w != w_ || h != h_ || (id_ != 0 && id_ != id)) {
                const int nw = w == 0 || h == 0 ? defaultW : w;
                const int nh = w == 0 || h == 0 ? defaultH : h;
                w_ = nw;
                h_ = nh;
                image_.setSize(std::max(nw, 0), std::max(nh, 0), 0xFFFFFFFFu);
                diameter_.setRange(diameter_.min, nw);
                fade_.setRange(fade_.min, 2 * nw);
                originX_.setRange(-nw, 2 * nw);
                originY_.setRange(-nh, 2 * nh);
                originX_.setPosition(nw / 2);
                originY_.setPosition(nh / 2);
            }
            if (record && (record->originX || record->originY || record->diameter || record->fade)) {
                last_ = *record;
                originX_.setPosition(record->originX);
                originY_.setPosition(record->originY);
                diameter_.setPosition(record->diameter);
                fade_.setPosition(record->fade);
                devmask::setPanelColour(ui_.control("MaskColour"),
                                        static_cast<std::uint32_t>(record->maskColour) & 0xFFFFFFu);
                devmask::setPanelColour(ui_.control("BackgroundColour"),
                                        static_cast<std::uint32_t>(record->backgroundColour) & 0xFFFFFFu);
            } else {
                if (diameter_.value() == 0)
                    diameter_.setPosition(std::clamp(1, std::min(diameter_.min, diameter_.max),
                                                     std::max(diameter_.min, diameter_.max)));
                if (fade_.value() == 0)
                    fade_.setPosition(std::min(w_, h_) / 2);
                if (originX_.value() == 0)
                    originX_.setPosition(w_ / 2);
                if (originY_.value() == 0)
                    originY_.setPosition(h_ / 2);
            }
        }
        redraw();
        if (QWidget* b = ui_.control("ApplyButton"))
            b->setEnabled(true);
        id_ = id;
    } catch (const devmask::ConvertError& e) {
        devmask::showConvertError(window(), e);
        return;
    }
    window()->show();
    window()->raise();
}

void LampMaskTool::close()
{
    if (window())
        window()->close();
}

void LampMaskTool::hide()
{
    if (window())
        window()->hide();
}

bool LampMaskTool::isVisible() const
{
    return window() && window()->isVisible();
}

void LampMaskTool::redraw()
{
    if (hold_ > 0 || !window())
        return;
    drawMask(devmask::toInt(ui_.editText("Offsetx")), devmask::toInt(ui_.editText("Offsety")));
}

void LampMaskTool::drawMask(int ox, int oy)
{
    const int d = devmask::toInt(ui_.editText("Diameter"));
    const int fade = devmask::toInt(ui_.editText("DiameterFade"));
    const int edge = devmask::toInt(ui_.editText("BGLevel"));
    const int dark = dark_.value();
    devmask::renderLampMask(image_, ox, oy, d, fade,
                            0xFF000000u | devmask::panelColour(ui_.control("MaskColour")),
                            0xFF000000u | devmask::panelColour(ui_.control("BackgroundColour")), edge, dark);
    devmask::showPreview(qobject_cast<QLabel*>(ui_.control("Preview")), image_);
    if (QWidget* b = ui_.control("ApplyButton"))
        b->setEnabled(true);
}

void LampMaskTool::previewMouseDown(int x, int y)
{
    QWidget* preview = ui_.control("Preview");
    if (!preview)
        return;
    const devmask::Point p =
        devmask::previewToImage(preview->width(), preview->height(), image_.width, image_.height, x, y);
    auto* lockX = qobject_cast<QAbstractButton*>(ui_.control("LockX"));
    auto* lockY = qobject_cast<QAbstractButton*>(ui_.control("LockY"));
    const int ox = lockX && lockX->isChecked() ? devmask::toInt(ui_.editText("Offsetx")) : p.x;
    const int oy = lockY && lockY->isChecked() ? devmask::toInt(ui_.editText("Offsety")) : p.y;
    drawMask(ox, oy);
    {
        LampMaskHold hold(hold_);
        devmask::setEditText(qobject_cast<QLineEdit*>(ui_.control("Offsetx")), QString::number(ox), {});
        devmask::setEditText(qobject_cast<QLineEdit*>(ui_.control("Offsety")), QString::number(oy), {});
    }
    dragging_ = true;
}

void LampMaskTool::previewMouseMove(int x, int y)
{
    devmask::toInt(ui_.editText("Offsetx"));
    devmask::toInt(ui_.editText("Offsety"));
    if (!dragging_)
        return;
    const bool was = dragging_;
    previewMouseDown(x, y);
    dragging_ = was;
}

void LampMaskTool::mouse(int type, int x, int y)
{
    ui_.guarded([&] {
        if (type == QEvent::MouseButtonPress)
            previewMouseDown(x, y);
        else if (type == QEvent::MouseMove)
            previewMouseMove(x, y);
        else if (type == QEvent::MouseButtonRelease)
            dragging_ = false;
    });
}
