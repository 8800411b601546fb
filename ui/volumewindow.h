#pragma once
// The small event filter the window's own tool windows use: one replaceable callback that
// decides whether an event of a watched object is taken.
#include "ui/mainwindow.h"

#include <QObject>

#include <functional>

class MainWindow::FnFilter : public QObject {
public:
    FnFilter(QObject* parent, std::function<bool(QObject*, QEvent*)> callback)
        : QObject(parent), callback(std::move(callback))
    {
    }
    std::function<bool(QObject* watched, QEvent* event)> callback;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return callback ? callback(watched, event) : false;
    }
};
