#pragma once
// The cabinet maker: a straight-on photo of a real cabinet turned into a cabinet profile. The
// user drags the corners of the top glass, the lower glass and the button deck onto the photo,
// may mark the coin mech, cut away the room behind with an outline and pick the paint, names the
// cabinet and saves it into the user's cabinets folder. The maker is a modeless dialog that
// deletes itself when closed; makeCabinet also serves the scripted self-test without it.
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QButtonGroup;
class QJsonValue;
class QLabel;
class QLineEdit;

namespace cabmaker {

// What a save writes, in photo pixels.
struct CabinetPlan {
    QString name;
    QImage photo; // ARGB32, not premultiplied
    QPolygonF top;
    QPolygonF lower;
    QPolygonF deck;
    QRectF coinRect;   // empty: none
    QPolygonF outline; // fewer than 3 points: none
    QColor paint;      // invalid: not picked
};

// Parts of the photo the user edits, in the order of the maker's radio buttons.
enum Part { TopGlass = 0, LowerGlass, ButtonDeck, CoinMech, Outline, PaintColour, PartCount };
QString partLabel(int part);
QColor partColour(int part);
QString partHint(int part);

// A point list of "cabinet.json" or a test description ([[x, y], ...]; other elements skipped).
QPolygonF planPoints(const QJsonValue& v);
// The quad's start corners for a photo of that size (part 0 to 3).
QPolygonF startCorners(int part, QSizeF photo);

// The photo editor of the maker.
class Canvas : public QWidget {
public:
    explicit Canvas(QWidget* parent = nullptr);

    QImage photo;
    std::array<QPolygonF, 3> quads;
    QRectF coinRect;
    QPolygonF outline;
    QColor paint;
    int part = 0;
    std::function<void()> onChanged;
    double scale = 1.0;
    QPointF offset;
    int dragIndex = -1;

    void fitPhoto();
    QPointF toPhoto(QPointF widget) const;
    QPolygonF partPoints() const;
    int handleAt(QPointF widget) const;
    void resetCorners();
    // Only the three quads back to their start; the coin, outline and paint stay.
    void cornersToStart();
    void setPart(int part);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void changed();
};

class Maker : public QDialog {
public:
    Maker(QWidget* parent, std::function<void(const QString& id)> onSaved);

    void refresh();
    void loadPhoto(const QString& path);
    void openMadeCabinet(const QString& folder);
    void save();

    Canvas* canvas = nullptr;
    QLineEdit* nameField = nullptr;
    QButtonGroup* parts = nullptr;
    QLabel* hint = nullptr;
    QLabel* swatch = nullptr;
    QLabel* status = nullptr;
    std::function<void(const QString& id)> onSaved;
};

// A maker that deletes itself when closed, shown without blocking, with the photo when given.
Maker* openMaker(QWidget* parent, std::function<void(const QString& id)> onSaved, const QString& photoPath);
[[nodiscard]] bool makeCabinet(const CabinetPlan& plan, QString& id, QString& error);
[[nodiscard]] bool readTestPhoto(const QString& path, CabinetPlan& plan, QString& error);
QString cabinetIdFromName(const QString& name);
bool isFourCornersGoingRound(const QPolygonF& points);
// The longer side a photo is loaded at.
constexpr int kMakerPhotoSide = 1600;

} // namespace cabmaker
