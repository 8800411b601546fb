#pragma once
// Cabinet profiles written by the tests: a temporary user data folder and base folder, each with
// its "cabinets", and profile folders holding a "cabinet.json" and a frame drawn here. Header-only,
// for the cabinet tests and the window tests.
#include "base/files.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <string>
#include <vector>

namespace cabinettest {

// The test frame's wood: a colour the recolouring takes for paint.
inline const QColor kWood(160, 60, 90);

// The user data folder and the base folder of one test; both put back at the end.
struct CabinetFolders {
    testsupport::TempDir user, base;
    testsupport::ScopedEnv env{"VORN_USER_DATA_DIR", user.path()};

    CabinetFolders() { vorn::setBaseFolder(base.path()); }
    ~CabinetFolders() { vorn::setBaseFolder(""); }
    CabinetFolders(const CabinetFolders&) = delete;
    CabinetFolders& operator=(const CabinetFolders&) = delete;

    QString userRoot() const { return QString::fromStdString(user.path()) + QStringLiteral("/cabinets"); }
    QString baseRoot() const { return QString::fromStdString(base.path()) + QStringLiteral("/cabinets"); }
};

// A frame of the wood colour with transparent holes where the polygons are.
inline QImage drawFrame(QSize size, const std::vector<QPolygonF>& holes, QColor wood = kWood)
{
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(wood);
    QPainter p(&frame);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    for (const QPolygonF& hole : holes) {
        QPainterPath path;
        path.addPolygon(hole);
        path.closeSubpath();
        p.fillPath(path, Qt::transparent);
    }
    return frame;
}

// The profile folder root/id with its "cabinet.json"; the frame, when given, as "frame.png".
inline QString writeProfile(const QString& root, const QString& id, const std::string& json,
                            const QImage& frame = QImage())
{
    const QString folder = root + QLatin1Char('/') + id;
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/cabinet.json"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(json.data(), static_cast<qint64>(json.size()));
    if (!frame.isNull())
        frame.save(folder + QStringLiteral("/frame.png"));
    return folder;
}

// A 400 x 320 cabinet: an upright top glass (50, 20)-(350, 140), a lower glass (50, 160)-(350,
// 265) and a deck (40, 280)-(360, 310), each seen through an opening of the same corners.
inline const QPolygonF kTopGlass({{50, 20}, {350, 20}, {350, 140}, {50, 140}});
inline const QPolygonF kLowerGlass({{50, 160}, {350, 160}, {350, 265}, {50, 265}});
inline const QPolygonF kDeck({{40, 280}, {360, 280}, {360, 310}, {40, 310}});

inline std::string pointsJson(const QPolygonF& points)
{
    std::string out = "[";
    for (int i = 0; i < points.size(); ++i)
        out += (i ? ",[" : "[") + std::to_string(points[i].x()) + "," + std::to_string(points[i].y()) + "]";
    return out + "]";
}

// The whole file of that cabinet; more is spliced in before the closing brace (start it with a
// comma).
inline std::string profileJson(const std::string& id, const std::string& label, const std::string& more = "")
{
    std::string text = R"({"format":"tamb-zendry-cabinet","version":1,"id":")" + id + "\"";
    if (!label.empty())
        text += R"(,"label":")" + label + "\"";
    text += R"(,"colour":"#a03c5a","viewBox":[400,320],"frame":"frame.png","top":)" + pointsJson(kTopGlass) +
            R"(,"lower":)" + pointsJson(kLowerGlass) + R"(,"deck":)" + pointsJson(kDeck) +
            R"(,"openings":{"top":)" + pointsJson(kTopGlass) + R"(,"lower":)" + pointsJson(kLowerGlass) + "}";
    return text + more + "}";
}

inline QImage standardFrame()
{
    return drawFrame(QSize(400, 320), {kTopGlass, kLowerGlass});
}

} // namespace cabinettest
