// The Extras menu's cabinet slots bound to this window's own Cabinet: a caller that set a slot
// keeps its own, so tests and other front ends can still stand in for the Cabinet.
#include "ui/cabinet/cabinetlook.h"
#include "ui/cabinet/displaylook.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace {

template <typename Slot, typename Fill> void fillWhenEmpty(Slot& slot, Fill&& fill)
{
    if (!slot)
        slot = std::forward<Fill>(fill);
}

// One entry per profile folder under the cabinets folders, by folder name; a name found under an
// earlier folder hides the same name further on, as the profile search does.
std::vector<CabinetExtras::Profile> listCabinetProfiles()
{
    std::vector<CabinetExtras::Profile> out;
    std::set<QString> seen;
    for (const QString& root : cabinetProfileRoots()) {
        const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (seen.count(name) || findCabinetProfileFolder(name) != QDir(root).filePath(name))
                continue;
            seen.insert(name);
            CabinetProfile profile;
            QString error;
            // An unreadable profile is still listed (under its folder name), so it can be picked and
            // its error seen when the look is applied.
            const bool read = CabinetProfile::readHeader(QDir(root).filePath(name), profile, &error);
            out.push_back({name, read && !profile.label.isEmpty() ? profile.label : name});
        }
    }
    return out;
}

} // namespace

void MainWindow::wireCabinetExtras()
{
    CabinetExtras& cx = neighbours.cabinetExtras;
    fillWhenEmpty(cx.profiles, [] { return listCabinetProfiles(); });
    fillWhenEmpty(cx.viewAvailable, [this] {
        return mainCabinet && mainCabinet->nativeLayoutActive &&
               !mainCabinet->nativeLayout.cabinetProfile.isEmpty() && mainCabinet->cabinetFit.fitted() &&
               !mainCabinet->cabinetFit.size.isEmpty();
    });
    fillWhenEmpty(cx.currentProfile,
                  [this] { return mainCabinet ? mainCabinet->nativeLayout.cabinetProfile : QString(); });
    fillWhenEmpty(cx.setProfile, [this](const QString& id, QString& error) {
        return mainCabinet && mainCabinet->setCabinetProfile(id, &error);
    });
    fillWhenEmpty(cx.cabinetsFolder, [] {
        const QStringList roots = cabinetProfileRoots();
        return roots.isEmpty() ? QString() : roots.front();
    });
    fillWhenEmpty(cx.resetLook, [this] {
        if (mainCabinet)
            mainCabinet->resetCabinetLook();
    });
    fillWhenEmpty(cx.hasFittedCabinet, [this] { return mainCabinet && mainCabinet->cabinetFit.fitted(); });
    fillWhenEmpty(cx.paint, [this] { return mainCabinet ? mainCabinet->cabinetFit.paint() : QColor(); });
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
