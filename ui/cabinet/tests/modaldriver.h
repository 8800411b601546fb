#pragma once
// Drives a modal dialog that a call under test opens: the action runs once the dialog shows.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace modaltest {

// Runs act on the next modal window of type T once it shows; a window that never comes fails
// the test, and a modal left open then is closed so that the test cannot hang.
template <typename T> void onNextModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
            return;
        }
        if (++*ticks > 400) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window of the expected kind";
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        }
    });
    timer->start();
}

} // namespace modaltest
