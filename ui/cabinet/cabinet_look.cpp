// The cabinet look: the profile a system layout names, fitted around the layout with the buttons
// on its deck and in the strip panel below it, and the profile name written back into the layout's manifest.
#include "ui/cabinet/cabinet.h"

#include "base/diagswitch.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

const vorn::DiagSwitch kCabinetTiming("TAMB_CABINET_TIMING", vorn::EnvMeaning::Set);

} // namespace

void Cabinet::applyCabinetLook()
{
    cabinetFit.reset();
    const QString name = nativeLayout.cabinetProfile;
    if (!nativeLayoutActive || name.isEmpty() || nativeLayout.top.isEmpty())
        return;
    auto cached = profileCache.find(name);
    if (cached == profileCache.end()) {
        const QString folder = findCabinetFolder(name);
        if (folder.isEmpty()) {
            std::fprintf(stderr, "[cabinet] %s: %s\n", name.toUtf8().constData(), "no such cabinet");
            return;
        }
        CabinetProfile profile;
        QString error;
        if (!readCabinetProfile(folder, profile, error)) {
            // Not cached: the next application tries again.
            std::fprintf(stderr, "[cabinet] %s: %s\n", name.toUtf8().constData(), error.toUtf8().constData());
            return;
        }
        cached = profileCache.emplace(name, std::move(profile)).first;
    }
    // A button belongs to the deck when its centre lies on it, else to the strip when its centre
    // lies there; the deck wins where the two overlap.
    std::vector<QRectF> deck, strip;
    for (const tamb::LayoutButton& b : layout.buttons) {
        const QRectF r(b.x, b.y, b.width, b.height);
        const QPointF centre(b.x + b.width / 2.0, b.y + b.height / 2.0);
        if (nativeLayout.deck.contains(centre))
            deck.push_back(r);
        else if (nativeLayout.strip.contains(centre))
            strip.push_back(r);
    }
    QImage art;
    if (!nativeLayout.coin.isEmpty() && !nativeLayout.art.isEmpty()) {
        const QString path = zendryLayoutPath(nativeLayout.path, nativeLayout.art);
        if (path.isEmpty())
            std::fprintf(stderr, "[native] %s: glass art %s lies outside the package; not used\n",
                         nativeLayout.path.toUtf8().constData(), nativeLayout.art.toUtf8().constData());
        else
            art = readCabinetPicture(path);
    }
    const QColor layoutColour =
        nativeLayout.cabinetColour ? QColor::fromRgba(*nativeLayout.cabinetColour) : QColor();
    QString error;
    if (cabinetFit.fit(cached->second, name, nativeLayout.top, nativeLayout.lower, nativeLayout.deck,
                       nativeLayout.strip, nativeLayout.coin, layoutColour, deck, strip, art,
                       QRectF(nativeLayout.glassRect), error))
        std::fprintf(stderr, "[cabinet] %s: %zu deck buttons, %zu beneath\n", name.toUtf8().constData(),
                     cabinetFit.deckButtons.size(), cabinetFit.stripButtons.size());
    else
        std::fprintf(stderr, "[cabinet] %s\n", error.toUtf8().constData());
}

void Cabinet::resetCabinetLook()
{
    profileCache.clear();
    applyCabinetLook();
    fitWindowToLayout();
    update();
}

bool Cabinet::setCabinetProfile(const QString& profile, QString* error)
{
    NativeLayout fresh;
    QString text;
    if (!readZendryLayout(nativeLayout.path, fresh, text)) {
        if (error)
            *error = text;
        return false;
    }
    // Only the profile name changes in the file; unsaved edits of the Cabinet's copy stay unsaved.
    fresh.cabinetProfile = profile;
    if (!fresh.save(text)) {
        // The name in memory must keep matching the file it was read from.
        if (error)
            *error = text;
        return false;
    }
    nativeLayout.cabinetProfile = profile;
    applyCabinetLook();
    fitWindowToLayout();
    update();
    return true;
}

bool Cabinet::cabinetLookActive() const
{
    return cabinetLookOn && cabinetFit.valid && !editMode && !pictureMode && screenIndex <= 0 &&
           layoutWidth > 0 && layoutHeight > 0;
}

bool Cabinet::setCabinetColour(const QColor& colour, QString* error)
{
    // Drawn at once; kept only when the manifest takes it.
    cabinetFit.setPaint(colour);
    update();
    NativeLayout fresh;
    QString text;
    if (!readZendryLayout(nativeLayout.path, fresh, text)) {
        if (error)
            *error = text;
        return false;
    }
    std::optional<std::uint32_t> stored;
    if (colour.isValid())
        stored = colour.rgba();
    fresh.cabinetColour = stored;
    if (!fresh.save(text)) {
        if (error)
            *error = text;
        return false;
    }
    nativeLayout.cabinetColour = stored;
    return true;
}

void Cabinet::paintWithCabinetLook(QPainter& p)
{
    cabinetFit.setView(QSizeF(width(), height()));
    const double a = cabinetFit.renderScale();
    const QSize size(static_cast<int>(std::ceil(layoutWidth * a)),
                     static_cast<int>(std::ceil(layoutHeight * a)));
    if (cabinetPicture.size() != size)
        cabinetPicture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    cabinetPicture.fill(Qt::black);
    const bool timed = kCabinetTiming.on();
    QElapsedTimer watch;
    if (timed)
        watch.start();
    {
        QPainter q(&cabinetPicture);
        q.scale(a, a);
        drawLayout(q);
    }
    const double layoutMs = timed ? watch.nsecsElapsed() / 1e6 : 0.0;
    cabinetFit.paint(p, cabinetPicture, a);
    if (!timed)
        return;
    cabinetLayoutMs += layoutMs;
    cabinetDrawMs += watch.nsecsElapsed() / 1e6 - layoutMs;
    if (++cabinetTimedFrames < 200)
        return;
    std::fprintf(stderr, "[cabinet] layout %.2f ms + cabinet %.2f ms a frame (x%.2f, 200 frames)\n",
                 cabinetLayoutMs / 200, cabinetDrawMs / 200, a);
    cabinetLayoutMs = cabinetDrawMs = 0.0;
    cabinetTimedFrames = 0;
}

QPointF Cabinet::windowToLayout(QPointF p) const
{
    const ViewInputs v = viewInputs();
    if (cabinetLookActive() && !v.designZoom) {
        // The fit is placed for the widget on every paint; a copy placed here keeps this const.
        CabinetFit placed = cabinetFit;
        placed.setView(QSizeF(width(), height()));
        QPointF out;
        return placed.widgetToLayout(p, out) ? out : QPointF(-1000000, -1000000);
    }
    return cabinetview::windowToLayout(v, p);
}

QSize Cabinet::naturalSize() const
{
    if (cabinetLookActive()) {
        const double s = cabinetFit.naturalScale();
        return QSize(static_cast<int>(std::lround(cabinetFit.viewSize.width() * s)),
                     static_cast<int>(std::lround(cabinetFit.viewSize.height() * s)));
    }
    return cabinetview::naturalSize(layoutWidth, layoutHeight);
}
