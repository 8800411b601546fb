// The cabinet maker's dialog and its photo canvas.
#include "designer/cabmaker.h"

#include "designer/glassartwork.h"
#include "designer/panelstyle.h"
#include "machine/desktop/tooldialogs.h"
#include "ui/cabinet/cabinetlook.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace cabmaker {

namespace {

constexpr double kHandleReach = 9.0;
const QString kMakerTitle = QStringLiteral("Cabinet Maker");

QString lowerLabel(int part)
{
    return partLabel(part).toLower();
}

} // namespace

// The three quads, the coin rectangle and the outline are all kept in photo pixels, and scale and
// offset map them to the widget. Drawing and hit tests convert through these two, so an edit holds
// its place on the photo when the widget is resized.
Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    // fitPhoto() takes 20 pixels off the width and the height; this minimum keeps both results
    // above zero. Tracking delivers moves with no button down, which mouseMoveEvent() needs for
    // the hover cursor.
    setMinimumSize(480, 560);
    setMouseTracking(true);
}

void Canvas::changed()
{
    if (onChanged)
        onChanged();
}

// The smaller ratio fits the whole photo with a margin of at least 10 pixels, and the offset
// centres it. A 1000 x 2000 photo in a 480 x 560 canvas gives min(540 / 2000, 460 / 1000) = 0.27,
// so it is shown 270 x 540 at offset (105, 10).
void Canvas::fitPhoto()
{
    if (photo.isNull())
        return;
    scale = std::min((height() - 20.0) / photo.height(), (width() - 20.0) / photo.width());
    offset = QPointF((width() - photo.width() * scale) * 0.5, (height() - photo.height() * scale) * 0.5);
}

// Undoes p * scale + offset and clamps to the photo, so a drag beyond the edge stops on it. With
// scale 0.27 and offset (105, 10), widget point (240, 280) gives (500, 1000). The far edge is
// included, so x can equal photo.width(), one past the last pixel column.
QPointF Canvas::toPhoto(QPointF widget) const
{
    const QPointF p = (widget - offset) / scale;
    return QPointF(std::clamp(p.x(), 0.0, double(photo.width())),
                   std::clamp(p.y(), 0.0, double(photo.height())));
}

// Both handleAt() and paintEvent() take their points from here, so the handles drawn are the ones
// that can be grabbed and the indices agree. Part 5, the paint picker, falls through to an empty
// polygon and has no handles.
QPolygonF Canvas::partPoints() const
{
    if (part >= 0 && part <= 2)
        return quads[std::size_t(part)];
    if (part == 3)
        return coinRect.isEmpty() ? QPolygonF() : rectCorners(coinRect);
    if (part == 4)
        return outline;
    return {};
}

// The distance is measured in widget pixels, so a handle is equally easy to hit at any scale.
// Where several are within reach the first in order is taken; -1 means none.
int Canvas::handleAt(QPointF widget) const
{
    const QPolygonF points = partPoints();
    for (int i = 0; i < points.size(); ++i) {
        const QPointF shown = points[i] * scale + offset;
        if (std::hypot(shown.x() - widget.x(), shown.y() - widget.y()) <= kHandleReach)
            return i;
    }
    return -1;
}

// Moves the three quads only. resetCorners() also drops the coin rectangle, outline and paint, as
// a new photo needs. Both work from the photo's size, so the photo must be set before they are
// called.
void Canvas::cornersToStart()
{
    for (int q = 0; q < 3; ++q)
        quads[std::size_t(q)] = startCorners(q, photo.size());
    update();
}

void Canvas::resetCorners()
{
    cornersToStart();
    coinRect = QRectF();
    outline.clear();
    paint = QColor();
    update();
}

void Canvas::setPart(int p)
{
    part = p;
    // The coin rectangle comes into being the first time its part is chosen with a photo loaded.
    // Until then it is empty and paintEvent() leaves it out; one that exists is kept.
    if (part == 3 && coinRect.isEmpty() && !photo.isNull())
        coinRect = startCorners(3, photo.size()).boundingRect();
    update();
}

void Canvas::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitPhoto();
}

void Canvas::mousePressEvent(QMouseEvent* e)
{
    if (photo.isNull())
        return;
    fitPhoto();
    const QPointF at = e->position();
    const QPointF p = toPhoto(at);
    if (e->button() == Qt::RightButton) {
        const int h = handleAt(at);
        // Outline points are the only ones that can be removed; the other parts have a fixed set
        // of corners.
        if (part == 4 && h >= 0) {
            outline.remove(h);
            update();
            changed();
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // A press on a handle starts a drag and goes no further, so clicking an existing outline point
    // moves it and does not add another on top.
    dragIndex = handleAt(at);
    if (dragIndex >= 0)
        return;
    if (part == 5) {
        const int cx = int(std::lround(p.x())), cy = int(std::lround(p.y()));
        long long r = 0, g = 0, b = 0, n = 0;
        // Averages the 5 x 5 pixels around the click, so that one odd pixel does not decide the
        // paint. Pixels outside the photo are left out and n counts the rest: a click on the top
        // left corner averages the 9 pixels from (0, 0) to (2, 2).
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x) {
                if (x < 0 || y < 0 || x >= photo.width() || y >= photo.height())
                    continue;
                const QRgb c = photo.pixel(x, y);
                r += qRed(c);
                g += qGreen(c);
                b += qBlue(c);
                ++n;
            }
        if (n == 0)
            return;
        paint = QColor(int(std::lround(double(r) / double(n))), int(std::lround(double(g) / double(n))),
                       int(std::lround(double(b) / double(n))));
        // No update() goes with this, because the canvas does not draw the paint; Maker::refresh()
        // shows it in the swatch.
        changed();
    } else if (part == 4) {
        // Points are joined in the order they are clicked, and drawing closes the shape from the
        // last back to the first.
        outline << p;
        update();
        changed();
    }
}

void Canvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF at = e->position();
    // With no drag under way a move only chooses the cursor.
    if (dragIndex < 0) {
        if (handleAt(at) >= 0)
            setCursor(Qt::SizeAllCursor);
        else if (part == 5)
            setCursor(Qt::CrossCursor);
        else
            setCursor(Qt::ArrowCursor);
        return;
    }
    if (photo.isNull())
        return;
    const QPointF p = toPhoto(at);
    if (part >= 0 && part <= 2) {
        QPolygonF& q = quads[std::size_t(part)];
        if (dragIndex < q.size())
            q[dragIndex] = p;
    } else if (part == 3) {
        // The rectangle is rebuilt from the pointer and the corner two steps further round, so
        // handle 3 pairs with corner 1. normalized() keeps width and height from going negative,
        // which isEmpty() would take for no rectangle.
        const QPolygonF corners = rectCorners(coinRect);
        if (dragIndex < corners.size())
            coinRect = QRectF(p, corners[(dragIndex + 2) % 4]).normalized();
    } else if (part == 4 && dragIndex < outline.size()) {
        // The size check above is needed because a right click can remove a point while another is
        // being dragged.
        outline[dragIndex] = p;
    }
    update();
}

void Canvas::mouseReleaseEvent(QMouseEvent*)
{
    // Listeners hear of a drag once, when it ends, and not for every move.
    if (dragIndex >= 0)
        changed();
    dragIndex = -1;
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(12, 16, 22));
    if (photo.isNull()) {
        p.setPen(QColor(150, 160, 175));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Load a photo of the cabinet, taken straight on"));
        return;
    }
    fitPhoto();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.translate(offset);
    p.scale(scale, scale);
    p.drawImage(0, 0, photo);
    // Darkens what lies outside the outline, as the photo's rectangle minus the polygon. Fewer
    // than three points enclose no area, so the shading starts with the third, while the line
    // itself is drawn from two points on.
    if (outline.size() > 2) {
        QPainterPath outside;
        outside.addRect(QRectF(QPointF(0, 0), QSizeF(photo.size())));
        QPainterPath inside;
        inside.addPolygon(outline);
        inside.closeSubpath();
        p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 150));
    }
    auto penFor = [this](int which) {
        const bool current = which == part;
        // The painter is scaled here, so the width is divided by the scale to stay 2.5 or 1.3
        // pixels on screen: at scale 0.25, 2.5 becomes 10 photo pixels.
        QPen pen(partColour(which), (current ? 2.5 : 1.3) / scale);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
        pen.setStyle(current ? Qt::SolidLine : Qt::DashLine);
        return pen;
    };
    for (int q = 0; q < 3; ++q) {
        p.setPen(penFor(q));
        if (q == part) {
            QColor tint = partColour(q);
            tint.setAlpha(40);
            p.setBrush(tint);
        } else {
            // The other glasses are blacked out so that the photo under them does not distract.
            p.setBrush(Qt::black);
        }
        p.drawPolygon(quads[std::size_t(q)]);
    }
    p.setBrush(Qt::NoBrush);
    if (!coinRect.isEmpty()) {
        p.setPen(penFor(3));
        p.drawRect(coinRect);
    }
    if (outline.size() > 1) {
        p.setPen(penFor(4));
        p.drawPolygon(outline);
    }
    // Labels and handles come after the transform is undone, so the text and the 10 pixel squares
    // keep their size at any scale. Their positions are therefore mapped by hand.
    p.restore();
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    p.setFont(bold);
    for (int q = 0; q < 3; ++q) {
        if (quads[std::size_t(q)].isEmpty())
            continue;
        const QPointF first = quads[std::size_t(q)].first() * scale + offset;
        p.setPen(partColour(q));
        p.drawText(first + QPointF(6, 16), partLabel(q));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPolygonF handles = partPoints();
    for (const QPointF& h : handles) {
        const QPointF shown = h * scale + offset;
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(partColour(part));
        p.drawRect(QRectF(shown.x() - 5, shown.y() - 5, 10, 10));
    }
}

// The canvas holds the cabinet being made, apart from its name; the load, open and save steps work
// on its fields directly, and refresh() only shows what it holds. The first refresh() stands at
// the end because it needs the hint and swatch labels.
Maker::Maker(QWidget* parent, std::function<void(const QString& id)> saved)
    : QDialog(parent), onSaved(std::move(saved))
{
    setWindowTitle(kMakerTitle);
    resize(1100, 860);
    setStyleSheet(
        placement::panelStyleSheet() +
        QStringLiteral(" QDialog, QWidget#side { background:#141b24; color:#e5e9ef; } QLabel { "
                       "color:#e5e9ef; } QRadioButton { color:#e5e9ef; padding:3px; } QLineEdit { "
                       "background:#0f151d; color:#e5e9ef; border:1px solid #2f3e50; padding:4px; } "
                       "QPushButton { background:#24303e; color:#e5e9ef; border:0; padding:7px 12px; } "
                       "QPushButton:hover { background:#2f3e50; }"));
    auto* row = new QHBoxLayout(this);
    canvas = new Canvas(this);
    row->addWidget(canvas, 1);
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("side"));
    side->setFixedWidth(300);
    row->addWidget(side);
    auto* column = new QVBoxLayout(side);
    auto* load = new QPushButton(QStringLiteral("Load photo..."), side);
    auto* open = new QPushButton(QStringLiteral("Open a made cabinet..."), side);
    column->addWidget(load);
    column->addWidget(open);
    column->addSpacing(8);
    column->addWidget(new QLabel(QStringLiteral("Name"), side));
    nameField = new QLineEdit(side);
    column->addWidget(nameField);
    column->addSpacing(8);
    parts = new QButtonGroup(this);
    parts->setExclusive(true);
    for (int i = 0; i < PartCount; ++i) {
        auto* radio = new QRadioButton(partLabel(i), side);
        radio->setStyleSheet(
            QStringLiteral("QRadioButton { color:%1; }").arg(partColour(i).name(QColor::HexRgb)));
        // The button's id is the part number, which idClicked hands straight to Canvas::setPart().
        parts->addButton(radio, i);
        column->addWidget(radio);
    }
    parts->button(0)->setChecked(true);
    hint = new QLabel(side);
    hint->setWordWrap(true);
    hint->setMinimumHeight(96);
    hint->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(hint);
    swatch = new QLabel(side);
    swatch->setFixedHeight(26);
    column->addWidget(swatch);
    auto* clear = new QPushButton(QStringLiteral("Clear the outline"), side);
    auto* corners = new QPushButton(QStringLiteral("Corners back to the start"), side);
    column->addWidget(clear);
    column->addWidget(corners);
    column->addStretch(1);
    status = new QLabel(side);
    status->setWordWrap(true);
    column->addWidget(status);
    auto* saveButton = new QPushButton(QStringLiteral("Save cabinet"), side);
    auto* close = new QPushButton(QStringLiteral("Close"), side);
    column->addWidget(saveButton);
    column->addWidget(close);

    connect(load, &QPushButton::clicked, this, [this] {
        const QString path =
            tooldialogs::openFile(this, QStringLiteral("Photo of the cabinet"), QString(),
                                  QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.webp)"));
        if (!path.isEmpty())
            loadPhoto(path);
    });
    connect(open, &QPushButton::clicked, this, [this] {
        const QString folder =
            tooldialogs::chooseFolder(this, QStringLiteral("A cabinet made here"), userCabinetsFolder());
        if (!folder.isEmpty())
            openMadeCabinet(folder);
    });
    connect(parts, &QButtonGroup::idClicked, this, [this](int id) {
        canvas->setPart(id);
        refresh();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        canvas->outline.clear();
        canvas->update();
        refresh();
    });
    connect(corners, &QPushButton::clicked, this, [this] {
        if (!canvas->photo.isNull())
            canvas->cornersToStart();
    });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    canvas->onChanged = [this] { refresh(); };
    refresh();
}

void Maker::refresh()
{
    hint->setText(partHint(canvas->part));
    if (canvas->paint.isValid()) {
        swatch->setStyleSheet(QStringLiteral("background:%1; border:1px solid #2f3e50;")
                                  .arg(canvas->paint.name(QColor::HexRgb)));
        swatch->setText(QString());
    } else {
        swatch->setStyleSheet(QStringLiteral("background:transparent; border:1px dashed #2f3e50;"));
        swatch->setText(QStringLiteral("  paint not picked yet"));
    }
}

void Maker::loadPhoto(const QString& path)
{
    QImage picture = readArtworkPicture(path);
    if (picture.isNull()) {
        tooldialogs::message(this, QMessageBox::Warning, kMakerTitle, QStringLiteral("Cannot read ") + path);
        return;
    }
    // The photo is shrunk before any point is placed, because points are kept in its pixels. The
    // longer side becomes kMakerPhotoSide and the ratio is kept; a smaller photo is not enlarged.
    if (std::max(picture.width(), picture.height()) > kMakerPhotoSide)
        picture =
            picture.scaled(kMakerPhotoSide, kMakerPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    canvas->photo = picture.convertToFormat(QImage::Format_ARGB32);
    canvas->resetCorners();
    // A name already typed is kept; otherwise the file name without its last suffix is offered.
    if (nameField->text().isEmpty())
        nameField->setText(QFileInfo(path).completeBaseName());
    status->setText(QStringLiteral("Photo %1 x %2").arg(canvas->photo.width()).arg(canvas->photo.height()));
    // setChecked() does not emit idClicked, so the canvas is given the matching part by hand.
    parts->button(0)->setChecked(true);
    canvas->part = 0;
    canvas->fitPhoto();
    canvas->update();
    refresh();
}

// All that can be refused is checked before the canvas is touched, so a refused folder leaves the
// present work as it was. Text that is not JSON gives an empty object and ends at the second
// message, like a cabinet without a readable photo of its own.
void Maker::openMadeCabinet(const QString& folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("cabinet.json")));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCabinetFileBytes) {
        tooldialogs::message(this, QMessageBox::Warning, kMakerTitle,
                             QStringLiteral("No cabinet in ") + folder);
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject maker = o.value(QLatin1String("maker")).toObject();
    const QString photoPath = pathInsideFolder(folder, maker.value(QLatin1String("photo")).toString());
    const QImage picture = photoPath.isEmpty() ? QImage() : readArtworkPicture(photoPath);
    if (maker.isEmpty() || picture.isNull()) {
        tooldialogs::message(this, QMessageBox::Information, kMakerTitle,
                             QStringLiteral("That cabinet was not made here, so it has no photo to change."));
        return;
    }
    // The photo is not shrunk as in loadPhoto(): the saved points are taken over unscaled and
    // would no longer fit a smaller picture.
    canvas->photo = picture.convertToFormat(QImage::Format_ARGB32);
    canvas->quads[0] = planPoints(o.value(QLatin1String("top")));
    canvas->quads[1] = planPoints(o.value(QLatin1String("lower")));
    canvas->quads[2] = planPoints(o.value(QLatin1String("deck")));
    canvas->outline = planPoints(maker.value(QLatin1String("outline")));
    const QJsonArray coin = maker.value(QLatin1String("coin")).toArray();
    // The four numbers are x, y, width and height. With any other count the rectangle stays empty,
    // which the canvas treats as no coin part.
    canvas->coinRect = coin.size() == 4 ? QRectF(coin[0].toDouble(), coin[1].toDouble(), coin[2].toDouble(),
                                                 coin[3].toDouble())
                                        : QRectF();
    const QJsonValue colour = o.value(QLatin1String("colour"));
    // A missing or unknown colour leaves the paint invalid, which refresh() shows as not picked
    // yet.
    canvas->paint = colour.isString() ? QColor::fromString(colour.toString()) : QColor();
    nameField->setText(o.value(QLatin1String("label")).toString());
    status->setText(QStringLiteral("Opened ") + QDir(folder).dirName());
    canvas->fitPhoto();
    canvas->update();
    refresh();
}

// Photo, name, corners and the question about replacing are settled in that order, and each can
// end the save before makeCabinet() is called. The outline, coin rectangle and paint are passed on
// as they are, even when empty or not picked.
void Maker::save()
{
    if (canvas->photo.isNull()) {
        tooldialogs::message(this, QMessageBox::Information, kMakerTitle,
                             QStringLiteral("Load a photo first."));
        return;
    }
    const QString name = nameField->text().trimmed();
    if (name.isEmpty()) {
        tooldialogs::message(this, QMessageBox::Information, kMakerTitle,
                             QStringLiteral("Give the cabinet a name."));
        return;
    }
    for (int q = 0; q < 3; ++q) {
        if (!isFourCornersGoingRound(canvas->quads[std::size_t(q)])) {
            tooldialogs::message(
                this, QMessageBox::Information, kMakerTitle,
                QStringLiteral("The %1's corners cross: drag them back into place.").arg(lowerLabel(q)));
            return;
        }
    }
    const QString id = cabinetIdFromName(name);
    if (QFileInfo::exists(userCabinetsFolder() + QLatin1Char('/') + id + QStringLiteral("/cabinet.json")) &&
        tooldialogs::message(this, QMessageBox::Question, kMakerTitle,
                             QStringLiteral("There is already a cabinet called %1. Replace it?").arg(id),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    CabinetPlan plan;
    plan.name = name;
    plan.photo = canvas->photo;
    plan.top = canvas->quads[0];
    plan.lower = canvas->quads[1];
    plan.deck = canvas->quads[2];
    plan.coinRect = canvas->coinRect;
    plan.outline = canvas->outline;
    plan.paint = canvas->paint;
    QString made, error;
    if (!makeCabinet(plan, made, error)) {
        tooldialogs::message(this, QMessageBox::Warning, kMakerTitle, error);
        return;
    }
    status->setText(QStringLiteral("Saved ") +
                    QDir::cleanPath(userCabinetsFolder() + QLatin1Char('/') + made));
    if (onSaved)
        onSaved(made);
}

// The dialog deletes itself when it is closed, so the returned pointer may be used only until
// then. It is not modal, and the call returns while it is still open.
Maker* openMaker(QWidget* parent, std::function<void(const QString& id)> onSaved, const QString& photoPath)
{
    auto* maker = new Maker(parent, std::move(onSaved));
    maker->setAttribute(Qt::WA_DeleteOnClose);
    if (!photoPath.isEmpty())
        maker->loadPhoto(photoPath);
    maker->setModal(false);
    maker->show();
    return maker;
}

} // namespace cabmaker
