// The band size tool: a small modal dialog that scales the popup reel's band to the width of its
// component on the layout, keeping the band's aspect, with the stretch filter the user picks.
#include "editors/reel/reeleditorimpl.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "layout/layout.h"

#include <QComboBox>
#include <QDialog>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace toolreel {

namespace {

// The shrunk band of one run: T wide, symbols S high. Without a usable size (a band without
// width, a target without area, or a picture too big to hold) it cannot be made.
struct ShrunkBand {
    std::int32_t width = 0;
    std::int32_t symbolHeight = 0;
    std::int64_t height = 0;
    bool usable = false;
};

ShrunkBand shrunkBandOf(const ReelEntry& entry, std::int32_t target)
{
    ShrunkBand s;
    const int W = entry.band.width, H = entry.band.height, n = std::max(1, entry.symbolCount);
    if (W <= 0)
        return s;
    const int q = H / n;
    const double S = std::trunc(target / (static_cast<double>(W) / q) + 0.5);
    if (!(S >= 0) || S > kMaxImageSide)
        return s;
    s.width = target;
    s.symbolHeight = static_cast<std::int32_t>(S);
    s.height = static_cast<std::int64_t>(s.symbolHeight) * n;
    s.usable = s.width > 0 && s.height > 0 && s.width <= kMaxImageSide && s.height <= kMaxImageSide &&
               s.width * s.height <= kMaxImagePixels;
    return s;
}

} // namespace

QString memoryText(std::int64_t b)
{
    if (b < 1024)
        return QString::asprintf("%f", static_cast<double>(b));
    if (b > 1048575)
        return QString::asprintf("%3.1f MB", static_cast<double>(b) / 1048576.0);
    return QString::asprintf("%3.1f KB", static_cast<double>(b) / 1024.0);
}

std::int32_t ReelEditor::Impl::componentWidth(const ReelEntry& entry) const
{
    const tamb::Layout* l = layout();
    if (!l)
        return 0;
    const auto rec =
        std::find_if(l->records.begin(), l->records.end(),
                     [&entry](const tamb::LayoutRecord& r) { return r.id == entry.recordSerial; });
    tamb::RecTags tags;
    if (rec == l->records.end() || !rec->decode(tags))
        return 0;
    return tamb::tagInt(tags.base, 4, 0);
}

void ReelEditor::Impl::shrinkBand()
{
    ReelEntry* entry = popupReel();
    if (!entry)
        return;
    dfm::Form dialogForm(QStringLiteral("TBANDSIZEFORM"), window.data(), false);
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(dialogForm.window.data());
    if (!dialog) {
        delete dialogForm.window.data();
        return;
    }
    const std::int32_t target = componentWidth(*entry);
    int filter = 2;
    const ShrunkBand shrunk = shrunkBandOf(*entry, target);
    dialogForm.bind(QStringLiteral("FormShow"), [&dialogForm, entry, &shrunk] {
        const devtool::Bmp32& band = entry->band;
        dfm::setLabelText(dialogForm.find(QStringLiteral("CurrentDimension")),
                          QStringLiteral("%1 x %2").arg(band.width).arg(band.height));
        dfm::setLabelText(dialogForm.find(QStringLiteral("CurrentSize")),
                          memoryText(4 * static_cast<std::int64_t>(band.width) * band.height));
        // A band without width has no shrunk size to show.
        const bool sized = band.width > 0;
        dfm::setLabelText(dialogForm.find(QStringLiteral("ShrunkDimension")),
                          QStringLiteral("%1 x %2")
                              .arg(sized ? shrunk.width : 0)
                              .arg(sized ? shrunk.height : std::int64_t{0}));
        dfm::setLabelText(dialogForm.find(QStringLiteral("ShrunkSize")),
                          memoryText(sized ? 4 * shrunk.height * shrunk.width : 0));
    });
    dialogForm.bind(QStringLiteral("ComboBox1Change"), [&dialogForm, &filter] {
        filter = dfm::controlIndex(dialogForm.find(QStringLiteral("ComboBox1")));
    });
    dialogForm.bind(QStringLiteral("ShrinkClick"), [&, entry] {
        if (!shrunk.usable || !dialog)
            return;
        devtool::Bmp32& band = entry->band;
        band.stretchFilter = std::clamp(filter, 0, 6);
        devtool::Bmp32 scaled;
        scaled.setSize(shrunk.width, static_cast<int>(shrunk.height));
        devtool::drawTo(band, scaled, devtool::Rect(0, 0, scaled.width, scaled.height),
                        devtool::Rect(0, 0, band.width, band.height));
        band = scaled;
        entry->symbolWidth = shrunk.width;
        entry->symbolHeight = shrunk.symbolHeight;
        dialog->done(1);
    });
    // A size that gives no band, or one too big to hold, is never made: the band would be lost.
    if (QWidget* button = qobject_cast<QWidget*>(dialogForm.find(QStringLiteral("Shrink"))))
        button->setEnabled(shrunk.usable);
    dialog->adjustSize();
    if (window)
        dialog->move(window->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    const int result = dialog->exec();
    if (result == 1)
        markEdited();
    delete dialog.data();
}

} // namespace toolreel
