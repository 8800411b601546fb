// The technician devices beside the front that run from the Cabinet's clock: the ball unit.
#include "base/errorlog.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetmarks.h"

#include <QPainter>
#include <QSettings>

#include <memory>

// Runs the ball unit: finds whether the current game has one, places it, steps it against the
// machine, paints it and stores its geometry. stepBallUnit is what notices a change of game and
// calls setupBallUnit, so the other methods depend on its having run. The place comes from the
// native layout when one is active, otherwise from the unit's own store under the game's name. All
// of them share ballUnit, whose on flag turns stepping, drawing and saving into no-ops.
void Cabinet::setupBallUnit()
{
    if (nativeLayoutActive) {
        const QRect r = nativeLayout.ballUnitRect;
        ballUnit.on = !r.isEmpty();
        ballUnit.x = r.x();
        ballUnit.y = r.y();
        ballUnit.w = r.width();
        ballUnit.h = r.height();
        return;
    }
    ballUnit.on =
        QString::fromLatin1(ballGame.c_str()).contains(QLatin1String("gamball"), Qt::CaseInsensitive);
    if (ballUnit.on) {
        // Stored values win over the defaults, which are fractions of the layout size. The default
        // x of 28% and width of 44% leave 28% on the right, so the unit starts centred
        // horizontally.
        const std::unique_ptr<QSettings> store = openBallUnitStore();
        const QString key = QString::fromLatin1(ballGame.c_str());
        ballUnit.x = store->value(key + QStringLiteral("/x"), static_cast<int>(0.28 * layoutWidth)).toInt();
        ballUnit.y = store->value(key + QStringLiteral("/y"), static_cast<int>(0.6 * layoutHeight)).toInt();
        ballUnit.w = store->value(key + QStringLiteral("/w"), static_cast<int>(0.44 * layoutWidth)).toInt();
        ballUnit.h = store->value(key + QStringLiteral("/h"), static_cast<int>(0.22 * layoutHeight)).toInt();
    }
}

// The caller owns the returned store. Setup and saving both open it here, so they read and write
// the same file.
std::unique_ptr<QSettings> openBallUnitStore()
{
    // The ball unit keeps a store of its own beside the settings file: organisation "TAMBZendry",
    // application "ball".
    return std::make_unique<QSettings>(QString::fromStdString(vorn::userDataDir()) +
                                           QStringLiteral("TAMBZendry-ball.ini"),
                                       QSettings::IniFormat);
}

void Cabinet::saveBallUnitGeometry()
{
    if (!ballUnit.on)
        return;
    const QRect r(ballUnit.x, ballUnit.y, ballUnit.w, ballUnit.h);
    // A native layout carries the rectangle itself: it is changed in memory and the hook is told,
    // and the store is not touched. This comes before the scripted run check, so such a run still
    // updates the layout.
    if (nativeLayoutActive) {
        nativeLayout.ballUnitRect = r;
        if (layoutEditedHook)
            layoutEditedHook();
        return;
    }
    // A scripted run writes no setting.
    if (vorn::isScriptedRun())
        return;
    const std::unique_ptr<QSettings> store = openBallUnitStore();
    const QString key = QString::fromLatin1(ballGame.c_str());
    store->setValue(key + QStringLiteral("/x"), r.x());
    store->setValue(key + QStringLiteral("/y"), r.y());
    store->setValue(key + QStringLiteral("/w"), r.width());
    store->setValue(key + QStringLiteral("/h"), r.height());
    store->sync();
}

void Cabinet::stepBallUnit(std::int64_t elapsedMs)
{
    // Waits for a real layout size, because setup derives the default geometry from it. Until then
    // ballGame stays unchanged, so the game is still seen as new later.
    if (layoutWidth > 0 && layoutHeight > 0) {
        const std::string name = gameName();
        if (name != ballGame) {
            // The name must be stored before setup, which reads ballGame for both the match and
            // the store keys.
            ballGame = name;
            ballUnit.reset(aux1Port());
            setupBallUnit();
        }
    }
    if (!ballUnit.on)
        return;
    BallUnit::Machine m;
    m.aux1Port = [this] { return aux1Port(); };
    m.switchByte = [this](int index) { return switchByte(index); };
    m.setSwitch = [this](int sw, bool on) { setSwitch(sw, on); };
    ballUnit.step(m, elapsedMs, clock.turbo);
}

void Cabinet::drawBallUnit(QPainter& p)
{
    if (!ballUnit.on)
        return;
    paintBallUnit(p, QRect(ballUnit.x, ballUnit.y, ballUnit.w, ballUnit.h), ballUnit.restCell,
                  ballUnit.flying, QPointF(ballUnit.ballX, ballUnit.ballY));
}

void Cabinet::drawMagnifier(QImage& frame)
{
    if (magnifierShown && !frame.isNull())
        paintMagnifier(frame, magnifierCentre, magnifierRadius, magnifierScale, magnifierFill);
}
