#pragma once
// Drives the modal windows a call opens, one step at a time: each step looks at the active modal
// window and returns true once it has done its work there. Any message box seen is counted.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <vector>

namespace onlinetest {

class ModalScript {
public:
    using Step = std::function<bool(QWidget*)>;
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (qobject_cast<QMessageBox*>(w) && w != lastBox_) {
                lastBox_ = w;
                ++boxes_;
            }
            if (next_ < steps_.size() && steps_[next_](w))
                ++next_;
        });
        timer_.start();
    }
    bool done() const { return next_ == steps_.size(); }
    int messageBoxes() const { return boxes_; }

private:
    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int boxes_ = 0;
    QWidget* lastBox_ = nullptr;
};

template <typename T> T* named(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

} // namespace onlinetest
