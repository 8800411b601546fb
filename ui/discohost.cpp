// The LED array tool's host: the hooks through which the tool reads the designer's selection and
// adds, removes and redraws LED components of the main Cabinet's layout, picks colours and moves
// them through the clipboard.
#include "editors/colourmodifier.h"
#include "editors/led/discoform.h"
#include "forms/form.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QMimeData>

namespace {

constexpr int kRgbLedType = 38;
const QString kColourMime = QStringLiteral("application/x-tamb-colour");

// Record indices above a removed one move down by one; the removed one is forgotten.
int afterRemoval(int index, int removed)
{
    return index == removed ? -1 : index > removed ? index - 1 : index;
}

} // namespace

tooldisco::DiscoForm* MainWindow::disco()
{
    if (discoTool)
        return discoTool.get();
    tooldisco::DiscoForm::Hooks h;
    h.selectedRect = [this](tooldisco::ObjRect& out) {
        Cabinet& c = *mainCabinet;
        QRect area;
        for (int record : c.editTargets()) {
            const QRect r = c.componentRect(record);
            if (!r.isNull())
                area = area.isNull() ? r : area.united(r);
        }
        if (area.isNull()) {
            const int under = c.componentAt(c.windowToLayout(c.mapFromGlobal(QCursor::pos())), false);
            if (under >= 0)
                area = c.componentRect(under);
        }
        if (area.isNull())
            return false;
        out = {area.x(), area.y(), area.width(), area.height()};
        return true;
    };
    h.createLed = [this](const tooldisco::DiscoLed& led) -> std::uint32_t {
        Cabinet& c = *mainCabinet;
        const int index = c.addComponent(
            kRgbLedType, QPoint(led.x, led.y), QSize(led.size, led.size),
            [&led](tamb::RecTags& t) {
                tooldisco::fillDiscoLedTags(t, led);
                t.setLampSlots({led.red, led.green, led.blue, led.white});
            },
            led.index, false, false);
        if (index < 0)
            return 0;
        c.refreshComponentIds();
        return c.layout.records[static_cast<std::size_t>(index)].id;
    };
    h.deleteComponent = [this](std::uint32_t id) {
        Cabinet& c = *mainCabinet;
        const int record = c.recordWithId(id);
        if (record < 0)
            return;
        c.layout.records.erase(c.layout.records.begin() + record);
        // The designer's selection and pick name records by index: they follow the removal, so
        // that the next ring still goes round the component the user chose.
        std::vector<int> kept;
        for (int s : c.selection)
            if (const int moved = afterRemoval(s, record); moved >= 0)
                kept.push_back(moved);
        c.selection = std::move(kept);
        if (c.picked && c.pickKind == 9) {
            c.pickNumber = afterRemoval(c.pickNumber, record);
            c.picked = c.pickNumber >= 0;
        }
        c.hoverIndex = afterRemoval(c.hoverIndex, record);
        c.rebuildComponentIndex();
    };
    h.refresh = [this] {
        Cabinet& c = *mainCabinet;
        c.refreshAfterRecordEdit(true);
        if (c.layoutEditedHook)
            c.layoutEditedHook();
    };
    h.pickColour = [this](std::uint32_t& colorRef) {
        QColor colour(static_cast<int>(colorRef & 255), static_cast<int>(colorRef >> 8 & 255),
                      static_cast<int>(colorRef >> 16 & 255));
        const QString title = QStringLiteral("Colour");
        bool chosen = false;
        if (colourChooser) {
            chosen = colourChooser(colour, title);
        } else {
            QColorDialog chooser(colour, discoTool ? discoTool->widget() : this);
            chooser.setWindowTitle(title);
            chooser.setOption(QColorDialog::DontUseNativeDialog);
            chosen = chooser.exec() == QDialog::Accepted && chooser.selectedColor().isValid();
            if (chosen)
                colour = chooser.selectedColor();
        }
        if (!chosen)
            return false;
        colorRef = static_cast<std::uint32_t>(colour.red()) |
                   static_cast<std::uint32_t>(colour.green()) << 8 |
                   static_cast<std::uint32_t>(colour.blue()) << 16;
        return true;
    };
    // Fine-tuned on the tool's own Off Colour panel, which shows it live. The panel holds
    // 0x00BBGGRR and the modifier's "rgb" 0x00RRGGBB. No callback: one left by another window's
    // run would write that window's record with this colour.
    h.modifyColour = [this](std::uint32_t& colorRef) {
        QWidget* window = discoTool ? discoTool->widget() : nullptr;
        auto* panel = window ? window->findChild<QWidget*>(QStringLiteral("OffColour")) : nullptr;
        if (!panel)
            return false;
        panel->setProperty("rgb", ColourModifier::swapRedBlue(colorRef) & 0xFFFFFFu);
        const QPointer<QWidget> target = panel;
        if (ColourModifier::exec(ColourModifier::state(), panel, {}, panel->window()) != 1 || !target)
            return false;
        colorRef = (colorRef & 0xFF000000u) |
                   (ColourModifier::swapRedBlue(ColourModifier::widgetColour(target)) & 0xFFFFFFu);
        return true;
    };
    h.copyColour = [](std::uint32_t argb) {
        auto* data = new QMimeData;
        data->setData(kColourMime, QByteArray::number(argb, 16));
        QApplication::clipboard()->setMimeData(data);
    };
    h.pasteColour = [](std::uint32_t& argb) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat(kColourMime))
            return false;
        bool ok = false;
        const std::uint32_t value = data->data(kColourMime).trimmed().toUInt(&ok, 16);
        if (!ok)
            return false;
        argb = value;
        return true;
    };
    h.canPaste = [] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->hasFormat(kColourMime);
    };
    discoTool = std::make_unique<tooldisco::DiscoForm>(this, std::move(h));
    return discoTool.get();
}

void MainWindow::bindDiscoTool(dfm::Form& f)
{
    f.bind(QStringLiteral("CreateDiscoButton1Click"), [this] { disco()->exec(); });
}
