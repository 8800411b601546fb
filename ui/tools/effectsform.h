#pragma once
// The sample player: lists the mechanical effect samples the running machine's sound manager
// holds, plays them one at a time, in a row or looped, and saves them as WAV files.
#include "machine/host/machinecalls.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;
class QTreeWidget;
class QWidget;

namespace dfm {
class Form;
}

class EffectsForm : public QObject, public MachineCalls {
    Q_OBJECT
public:
    // The choosers and the box that reports a failed save; tests put their own in.
    struct Dialogs {
        std::function<QString(QWidget* parent, const QString& proposed)> saveFile;
        std::function<QString(QWidget* parent, const QString& title)> folder;
        std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
    };

    EffectsForm(QWidget* parent, const MachineCalls& machine);
    ~EffectsForm() override;

    bool built() const;
    QWidget* window() const;
    dfm::Form* form() const { return form_.get(); }
    QTreeWidget* list() const;
    QTimer* pollTimer() const { return timer_; }

    void bind();
    void refresh();
    void playCurrent(bool loop);
    void startPlaying();
    void tick();
    int volume() const;

    // The handlers.
    void listClick();
    void currentRowChanged();
    void allClick();
    void loopClick();
    void stopClick();
    void volumeChange();
    void saveClick();
    void saveAllClick();
    void stopPlaying();

    bool playedBySelection = false;
    bool refreshing = false;
    bool playAll = false;
    Dialogs dialogs;

private:
    void enable(const char* name, bool on);
    int slotOf(int row) const;
    // Writes one slot; false (after saying so) when the file could not be written.
    bool saveSlot(int slot, int rate, const QString& path);
    std::unique_ptr<dfm::Form> form_;
    QTimer* timer_ = nullptr;
};
