// The technician devices beside the front that run from the Cabinet's clock: the ball unit.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetmarks.h"

#include <QPainter>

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
        ballUnit.x = static_cast<int>(0.28 * layoutWidth);
        ballUnit.y = static_cast<int>(0.6 * layoutHeight);
        ballUnit.w = static_cast<int>(0.44 * layoutWidth);
        ballUnit.h = static_cast<int>(0.22 * layoutHeight);
    }
}

void Cabinet::stepBallUnit(std::int64_t elapsedMs)
{
    if (layoutWidth > 0 && layoutHeight > 0) {
        const std::string name = gameName();
        if (name != ballGame) {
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
