#pragma once
// The developer switches of an in-process set, read into plain records: the input script of
// VORN_SET_INPUT and the timed shots of VORN_SET_SHOT. Malformed items are left out.
#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

struct SetInputItem {
    enum class Kind { Click, Switch, Note, ClickCoin, Coin };
    int machine = 0;
    int delayMs = 0;
    Kind kind = Kind::Click;
    QPointF point;    // Click: layout point
    int holdMs = 200; // Click and Switch
    int number = 0;   // Switch: switch number; Coin: coin index
};
std::vector<SetInputItem> parseSetInput(const QString& script);

struct SetShotPlan {
    QString base;
    QStringList times; // as written, in the order written
    std::vector<double> seconds;
    bool empty() const { return base.isEmpty() || times.isEmpty(); }
};
SetShotPlan parseSetShots(const QString& value);
