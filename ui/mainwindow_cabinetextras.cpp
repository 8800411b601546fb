// The Extras menu's cabinet slots bound to this window's own Cabinet, and the designer's slots
// bound to the artwork reader and the cabinet maker: a caller that set a slot keeps its own, so
// tests and other front ends can still stand in for them.
#include "designer/cabmaker.h"
#include "designer/glassartwork.h"
#include "ui/cabinet/cabinetlook.h"
#include "ui/cabinet/displaylook.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

namespace {

// Supplies default callbacks for the cabinet extras and the designer. The lambdas that need a
// cabinet capture this and read mainCabinet or cabinet when they are called, not when they are
// bound, so the pointers may be set or change afterwards. While the pointer is null they give a
// neutral answer: false, an empty string, an invalid colour, 0 or no action. Profile, fit and
// paint slots go to mainCabinet; background and properties slots go to cabinet.
template <typename Slot, typename Fill> void fillWhenEmpty(Slot& slot, Fill&& fill)
{
    if (!slot)
        slot = std::forward<Fill>(fill);
}

} // namespace

void MainWindow::wireCabinetExtras()
{
    CabinetExtras& cx = neighbours.cabinetExtras;
    fillWhenEmpty(cx.profiles, [] {
        std::vector<CabinetExtras::Profile> out;
        for (const CabinetEntry& row : listCabinetProfiles())
            out.push_back({row.id, row.label});
        return out;
    });
    // The null test must stay first, as the later terms read through mainCabinet. A profile name
    // alone is not enough: the fit must also be valid and have a view size that is not empty.
    fillWhenEmpty(cx.viewAvailable, [this] {
        return mainCabinet && mainCabinet->nativeLayoutActive &&
               !mainCabinet->nativeLayout.cabinetProfile.isEmpty() && mainCabinet->cabinetFit.valid &&
               !mainCabinet->cabinetFit.viewSize.isEmpty();
    });
    fillWhenEmpty(cx.currentProfile,
                  [this] { return mainCabinet ? mainCabinet->nativeLayout.cabinetProfile : QString(); });
    // With no main cabinet the result is false and error keeps what the caller put in it, so an
    // empty error text does not mean success.
    fillWhenEmpty(cx.setProfile, [this](const QString& id, QString& error) {
        return mainCabinet && mainCabinet->setCabinetProfile(id, &error);
    });
    fillWhenEmpty(cx.cabinetsFolder, [] { return userCabinetsFolder(); });
    fillWhenEmpty(cx.openMaker,
                  [](QWidget* parent, std::function<void(const QString&)> saved, const QString& photo) {
                      cabmaker::openMaker(parent, std::move(saved), photo);
                  });
    fillWhenEmpty(cx.resetLook, [this] {
        if (mainCabinet)
            mainCabinet->resetCabinetLook();
    });
    fillWhenEmpty(cx.hasFittedCabinet, [this] { return mainCabinet && mainCabinet->cabinetFit.valid; });
    fillWhenEmpty(cx.paint, [this] { return mainCabinet ? mainCabinet->cabinetFit.paintColour : QColor(); });
    fillWhenEmpty(cx.setPaint, [this](const QColor& c) {
        if (!mainCabinet)
            return;
        mainCabinet->cabinetFit.setPaint(c);
        mainCabinet->update();
    });
    fillWhenEmpty(cx.setColour, [this](const QColor& c, QString* error) {
        return mainCabinet && mainCabinet->setCabinetColour(c, error);
    });
    fillWhenEmpty(cx.setCabinetView, [this](bool on) {
        if (mainCabinet)
            mainCabinet->cabinetLookOn = on;
    });
    fillWhenEmpty(cx.setPlainDisplayLook, [](bool plain) { zidLookEnabled() = plain; });
    fillWhenEmpty(cx.setBackgroundImage,
                  [this](const QString& path) { return cabinet && cabinet->setBackgroundImage(path); });
    // Only the low 24 bits are passed on, so 0xFF102030 comes back as 0x102030. A missing cabinet
    // reads as 0, the same as a black background.
    fillWhenEmpty(cx.backgroundColour, [this]() -> quint32 {
        return cabinet ? static_cast<quint32>(cabinet->layout.backgroundColour) & 0xFFFFFFu : 0u;
    });
    fillWhenEmpty(cx.setBackgroundColour, [this](quint32 rgb) {
        if (cabinet)
            cabinet->setBackgroundColour(rgb & 0xFFFFFFu);
    });
    fillWhenEmpty(cx.editProperties, [this] {
        if (cabinet)
            cabinet->editProperties();
    });
}

void MainWindow::wireDesignerSlots()
{
    fillWhenEmpty(designer.loadGlassArtwork, [](const QString& source) { return loadGlassArtwork(source); });
    fillWhenEmpty(designer.findLastBlackPicture,
                  [](const QString& glassPicture) { return findLastBlackPicture(glassPicture); });
    // The && keeps makeCabinet from running on a plan that readTestPhoto could not fill; id is
    // then left as the caller passed it.
    fillWhenEmpty(designer.makeCabinetProfile, [](const QString& description, QString& id, QString& error) {
        cabmaker::CabinetPlan plan;
        return cabmaker::readTestPhoto(description, plan, error) && cabmaker::makeCabinet(plan, id, error);
    });
}
