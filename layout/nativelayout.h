#pragma once
// The program's own layout package: a folder holding a JSON manifest whose name ends in ".tzk"
// and the files it names (the z20 component stream, the lamp names file, the glass pictures).
// NativeLayout is the manifest in memory, held by value by whoever reads or writes it.
#include "layout/layouttypes.h"
#include "layout/rectags.h"

#include <QByteArray>
#include <QJsonObject>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One light on the glass, driven by one of the machine's lamps.
struct NativeLampLight {
    std::int32_t output = -1;
    QString name;
    double x = 0, y = 0;
    double brightness = 1.0;
    double spread = 22.0;
    double fill = 0.15;
    std::uint32_t colour = 0xFFFFF4E0;
    std::int32_t domain = 0; // opening id the light shines through; 0 none
    std::int32_t filter = 0; // 0 none, 1 red, 2 green
};

// A coloured light behind a reel.
struct ColourReelLight {
    std::int32_t reel = 0;
    std::int32_t light = 0; // 0, 1 or 2
};

// The ticket dispenser drawn on the cabinet and where its ticket number is printed.
struct TicketNumberStyle {
    double slotX = 0, slotY = 0;
    double width = 0; // 0: no dispenser
    QString ticket;
    double mouth = 0.02;
    QString font = QStringLiteral("Times New Roman");
    QString prefix = QStringLiteral("A");
    std::int32_t digits = 7;
    double baseline = 0, height = 0, zeroWidth = 0, prefixCentre = 0, firstCentre = 0, pitch = 0;
};

struct NativeLayout {
    QString path; // absolute path of the manifest
    std::int32_t version = 1;
    QString minVorn;
    QSize size;
    QRect glassRect;
    QString art;
    QString lastBlack;
    bool lastBlackAlpha = false;
    double offLevel = 0.6;
    double printLevel = -1.0;
    double lampBrightness = 1.0;
    double lampSpread = 1.0;
    bool front = false;
    QString openingIds;
    QString colourResponse;
    QString colourResponseMode;
    std::vector<std::int32_t> filteredDomains;
    std::vector<std::int32_t> blindDomains;
    double responseExposure = 1.0;
    std::vector<NativeLampLight> lamps;
    QString components;
    QString names;
    QString cabinetProfile;
    QRectF top, lower, deck, strip, coin;
    std::optional<std::uint32_t> cabinetColour; // ARGB; none when invalid
    TicketNumberStyle ticketDispenser;
    std::vector<ColourReelLight> colourReelLights;
    QRect graphicLcdRect;
    std::optional<std::uint32_t> graphicLcdDriven;
    std::optional<std::uint32_t> graphicLcdClear;
    QRect ballUnitRect;
    // The manifest as read: a save edits a copy of it, so keys this version does not know (a
    // newer release's, or a tool's) survive a rewrite.
    QJsonObject source;

    // The manifest as written: the source object with every key this version knows replaced.
    QJsonObject toJson() const;
    // Writes the manifest to path, atomically; false with "cannot write <path>".
    bool save(QString& error) const;
};

constexpr const char* kZendryLayoutFormat = "tamb-zendry-layout";
constexpr const char* kColourResponseMode = "red-green-coverage-v1";
// Manifests and component streams above these sizes are not layouts.
constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kMaxComponentStreamBytes = std::uint64_t{1} << 30;

// True for a path ending in ".tzk" in any mixture of case.
bool hasZendryLayoutSuffix(std::string_view path);
bool hasZendryLayoutSuffix(const QString& path);
// A manifest's name for a file of the package: inside the manifest's folder, with neither an
// absolute path nor a ".." step (saves write to these names).
bool isPackageFileName(const QString& name);
// The file a manifest names, resolved against the manifest's folder; empty for an empty name
// or one that leaves the folder.
QString zendryLayoutPath(const QString& manifestPath, const QString& name);

bool readZendryLayout(const QString& manifestPath, NativeLayout& out, QString& error);
// The checks and reads of readZendryLayout on a manifest's text; path names it in the messages
// and absolutePath becomes the layout's path.
bool parseZendryManifest(const QByteArray& text, const QString& path, const QString& absolutePath,
                         NativeLayout& out, QString& error);
// Reads a whole manifest and parses it; false (nothing said) when it does not open, is too big
// or is no JSON object.
bool readManifestObject(const std::string& manifestPath, QJsonObject& out);
// The bytes of the component stream the manifest names; empty on any failure.
tamb::Bytes readZendryManifest(const std::string& manifestPath);

namespace tamb {
// Fills the layout's graphic LCD entry from the manifest's "graphicLcd" object; false (entry as
// it was) without one or with a rectangle that has no area.
bool readGraphicLcds(const std::string& manifestPath, LayoutGraphicLcd& lcd);
} // namespace tamb
