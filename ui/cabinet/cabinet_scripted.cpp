// Scripted runs: the state save and the pictures at exact deterministic ticks, the picture (or
// lit-glass series) after some seconds of wall time, and the clicks of a scripted player. A
// picture that cannot be saved fails the run with a non-zero exit code rather than letting a
// broken picture run pass.
#include "base/diagswitch.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/scriptedrun.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Drives a run without a user: one step function saves the state and takes pictures at given tick
// counts, another takes a picture or a lit-glass series after a delay, and a helper plays mouse
// clicks into the widget. Both steps are polled; they return false while there is more to wait for
// and true once they have ended the run. They share one state record, which holds the requests
// parsed from the environment on first use and marks finished work in place, so a later call does
// not repeat it.
struct ScriptedRunState {
    bool saveRead = false;
    scriptedrun::TickedPath save;
    bool shotsRead = false;
    std::vector<scriptedrun::TickedPath> shots;
    std::vector<std::string> views;
    bool pictureRead = false;
    scriptedrun::PictureShot picture;
    bool shotArmed = false;
    bool seriesTried = false, inSeries = false;
    std::function<qint64()> clockMs;
    std::function<void(int)> exitHook;
    qint64 shotStartMs = 0;
};

// Created on first use and shared by the free functions and the Cabinet methods here, so two
// cabinets in one process would share a single scripted run.
ScriptedRunState& scriptedState()
{
    static ScriptedRunState state;
    return state;
}

std::string envText(const char* name)
{
    return vorn::environmentText(name).value_or(std::string());
}

// Written whole or not at all; the format follows the suffix.
bool savePicture(const QImage& picture, const QString& path)
{
    // The suffix is lowered to name the format, so "a.BMP" is written as bmp, and a path without a
    // suffix gives png. QSaveFile writes to a temporary file and replaces the target only in
    // commit(), so a failed encode leaves an earlier file untouched.
    if (picture.isNull() || path.isEmpty())
        return false;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (!picture.save(&file, format.isEmpty() ? "png" : format.constData())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

void Cabinet::resetScriptedRun(std::function<qint64()> clockMs, std::function<void(int)> exitHook)
{
    // The hooks must be set after this assignment, which empties them along with everything else.
    // Clearing the read flags makes the next step parse the environment again. An empty clock or
    // exit hook selects the real clock or the real application exit.
    scriptedState() = ScriptedRunState();
    scriptedState().clockMs = std::move(clockMs);
    scriptedState().exitHook = std::move(exitHook);
}

namespace {

qint64 shotClockMs()
{
    ScriptedRunState& st = scriptedState();
    if (st.clockMs)
        return st.clockMs();
    // The timer starts at the first call and is not restarted by a reset, so only differences
    // between two readings mean anything.
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

// Ends the run: 0 asks the application to quit as a user would, anything else leaves with that
// exit code.
void endScriptedRun(int code)
{
    // This call can return to its caller: a hook may simply note the code, and the Qt calls only
    // ask the event loop to end. The step functions therefore return true straight after it.
    if (scriptedState().exitHook)
        scriptedState().exitHook(code);
    else if (code == 0)
        QCoreApplication::quit();
    else
        QCoreApplication::exit(code);
}

} // namespace

// Returns true when the run has been ended. The state is saved before any picture of the same
// tick, because taking a picture may change the widget's size and zoom.
bool Cabinet::deterministicStep()
{
    ScriptedRunState& st = scriptedState();
    const long long tick = static_cast<long long>(clock.tickCount);
    if (!st.saveRead) {
        st.saveRead = true;
        if (const std::optional<std::string> value = vorn::environmentText("TAMB_EMU_SAVE"))
            st.save = scriptedrun::parseSave(*value);
        else
            st.save.tick = -1;
    }
    if (st.save.tick == clock.tickCount) {
        std::string text;
        const bool ok = writeSnapshotFile(st.save.path, 0, text) == 0;
        std::fprintf(stderr, "[STATE] save at tick %lld: %s %s\n", tick, ok ? "ok" : "FAILED", text.c_str());
        std::fflush(stderr);
    }
    if (!st.shotsRead) {
        st.shotsRead = true;
        st.shots = scriptedrun::parseShots(envText("TAMB_EMU_SHOT"));
        st.views = scriptedrun::parseViews(envText("TAMB_EMU_SHOT_VIEWS"));
    }
    bool took = false, failed = false;
    // One tick may have several pictures, and a failed one does not keep the others of that tick
    // from being tried. An empty path marks an entry as done.
    for (std::size_t j = 0; j < st.shots.size(); ++j) {
        scriptedrun::TickedPath& shot = st.shots[j];
        if (shot.path.empty() || shot.tick != clock.tickCount)
            continue;
        update();
        // Views pair with shots by position; a shot beyond the end of the view list gets the view
        // parsed from an empty text.
        const scriptedrun::ShotView view =
            scriptedrun::parseView(j < st.views.size() ? st.views[j] : std::string());
        QImage picture;
        if (!view.layoutSize) {
            userZoomEnabled = view.touch;
            userZoom = view.zoom;
            userShiftX = view.shiftX;
            userShiftY = view.shiftY;
            shotNoBackground = view.noBackground;
            const int w = std::clamp(view.width, 1, kMaxLayoutSide),
                      h = std::clamp(view.height, 1, kMaxLayoutSide);
            resize(w, h);
            if (view.clip) {
                // The image is sized in device pixels, rounded down: a width of 101 at ratio 1.5
                // gives 151. It must be filled first because a new QImage holds undefined pixels.
                // Leaving out IgnoreMask keeps the widget's mask in force, so what the mask cuts
                // off stays transparent, whereas grab() ignores the mask.
                const qreal ratio = devicePixelRatioF();
                picture =
                    QImage(static_cast<int>(std::floor(w * ratio)), static_cast<int>(std::floor(h * ratio)),
                           QImage::Format_ARGB32_Premultiplied);
                picture.setDevicePixelRatio(ratio);
                picture.fill(Qt::transparent);
                render(&picture, QPoint(0, 0), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
            } else {
                picture = grab().toImage();
            }
        } else if (layoutWidth < 1 || layoutHeight < 1) {
            picture = window()->grab().toImage();
        } else {
            resize(layoutWidth, layoutHeight);
            picture = grab().toImage();
        }
        const bool saved = savePicture(picture, QString::fromStdString(shot.path));
        std::fprintf(stderr, "[STATE] shot at tick %lld: %s%s\n", tick, shot.path.c_str(),
                     saved ? "" : " FAILED");
        std::fflush(stderr);
        shot.path.clear();
        took = true;
        failed = failed || !saved;
    }
    // Failure is tested first, so a bad picture ends the run with 1 even when it was the last one
    // or others are still due.
    if (failed) {
        endScriptedRun(1);
        return true;
    }
    // The test of took matters because all_of is true for an empty list, which would end a run
    // that asked for no pictures. With shots at ticks 100 and 200, tick 100 leaves one path and
    // the run goes on; tick 200 clears it and ends with 0.
    if (took && std::all_of(st.shots.begin(), st.shots.end(), [](const auto& s) { return s.path.empty(); })) {
        endScriptedRun(0);
        return true;
    }
    return false;
}

// Waits by wall time rather than ticks. The delay doubles as the done mark: it is set to 0 once
// the result is in, and a delay of 0 or less makes later calls return early.
bool Cabinet::pictureShotStep()
{
    ScriptedRunState& st = scriptedState();
    if (!st.pictureRead) {
        st.pictureRead = true;
        if (const std::optional<std::string> value = vorn::environmentText("TAMB_SHOT")) {
            st.picture = scriptedrun::parsePictureShot(*value);
            st.shotArmed = true;
            st.shotStartMs = shotClockMs();
        }
    }
    if (!st.shotArmed)
        return false;
    // While turbo is on the start time is moved up at each call, so the delay counts from the last
    // call that still saw turbo.
    if (clock.turbo && vorn::environmentSet("TAMB_SHOT_AFTER_BOOT"))
        st.shotStartMs = shotClockMs();
    if (st.picture.delaySeconds <= 0 || hostedView || boundMachine())
        return false;
    // The delay must be exceeded, not just reached: with 2 seconds, a call at 2000 ms still waits
    // and one at 2001 ms goes on.
    if (shotClockMs() - st.shotStartMs <= static_cast<qint64>(st.picture.delaySeconds * 1000))
        return false;
    const bool layoutShot = vorn::environmentSet("TAMB_SHOT_LAYOUT") && layoutWidth > 0 && layoutHeight > 0;
    // The series gets one chance, at the first call past the delay. If its conditions do not hold
    // then, the run falls through to the single picture.
    if (!st.seriesTried) {
        st.seriesTried = true;
        const scriptedrun::Series series = scriptedrun::parseSeries(envText("TAMB_SHOT_SERIES"));
        if (series.count > 0 && nativeLayoutActive && glass.glassBuilt && layoutShot) {
            const QRect r = series.hasRect ? QRect(series.x, series.y, series.w, series.h) : glass.rect;
            glass.startSeries(series.count, r,
                              QString::fromStdString(scriptedrun::seriesBase(st.picture.path)));
            // The series spans several calls, so the size is fixed rather than just set once,
            // which keeps window resizing from changing it between pictures.
            setFixedSize(layoutWidth, layoutHeight);
            st.inSeries = true;
        }
    }
    if (st.inSeries) {
        if (glass.seriesCount > 0)
            return false;
        st.picture.delaySeconds = 0;
        endScriptedRun(glass.seriesFailed ? 1 : 0);
        return true;
    }
    QImage picture;
    if (layoutShot) {
        resize(layoutWidth, layoutHeight);
        picture = grab().toImage();
    } else {
        picture = window()->grab().toImage();
    }
    st.picture.delaySeconds = 0;
    if (!savePicture(picture, QString::fromStdString(st.picture.path))) {
        std::fprintf(stderr, "[STATE] picture %s FAILED\n", st.picture.path.c_str());
        std::fflush(stderr);
        endScriptedRun(1);
        return true;
    }
    endScriptedRun(0);
    return true;
}

void Cabinet::clickAtLayoutPoint(QPointF layoutPoint, int holdMs)
{
    QPointF w;
    const bool throughCabinet = cabinetLookActive();
    if (throughCabinet) {
        cabinetFit.setView(QSizeF(width(), height()));
        // The view size is refreshed first so that the mapping matches the widget's present size.
        // A point the cabinet view does not show gets no click at all.
        if (!cabinetFit.layoutToWidget(layoutPoint, w)) {
            std::fprintf(stderr, "[click] (%.0f,%.0f) is not seen\n", layoutPoint.x(), layoutPoint.y());
            std::fflush(stderr);
            return;
        }
    } else {
        const ViewMapping m = viewMapping();
        // Plain scale and shift: layout x 50 with scale 2 and offset 10 lands at widget x 110.
        w = QPointF(m.scaleX * layoutPoint.x() + m.offsetX, m.sy() * layoutPoint.y() + m.offsetY);
    }
    // Mapped back for the log line only, where a difference from the first point shows that the
    // two mappings disagree.
    const QPointF back = windowToLayout(w);
    std::fprintf(stderr, "[click] layout (%.1f,%.1f) -> window (%.1f,%.1f) -> layout (%.1f,%.1f)%s\n",
                 layoutPoint.x(), layoutPoint.y(), w.x(), w.y(), back.x(), back.y(),
                 throughCabinet ? " [cabinet view]" : "");
    std::fflush(stderr);
    QMouseEvent press(QEvent::MouseButtonPress, w, mapToGlobal(w), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(this, &press);
    // The release goes through the event loop even for a hold of 0 or less, so it comes after this
    // function has returned. Passing this as the context drops it if the cabinet is destroyed
    // first. The point is copied, so the release hits the same widget position as the press.
    QTimer::singleShot(std::max(holdMs, 0), this, [this, w] {
        QMouseEvent release(QEvent::MouseButtonRelease, w, mapToGlobal(w), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(this, &release);
    });
}
