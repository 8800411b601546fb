#pragma once
// The program's window on a touch screen: the library of picture tiles, and the one game being
// played in its Cabinet with the painted overlay buttons. Holding Exit brings the library back
// with the game saved and paused; losing the foreground saves and pauses it too. GUI thread only;
// the game runs on the default machine, clocked by its Cabinet.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Cabinet;
class QLabel;
class SetSession;
class SetView;
class QStackedLayout;

namespace touchui {
class GameManagerView;
class OverlayButton;
} // namespace touchui

class TouchShell : public QWidget {
public:
    TouchShell();
    ~TouchShell() override;

    // 1180 x 820, or VORN_TOUCH_SIZE as "<width>x<height>" when both are above 0.
    static QSize startSize();
    // TAMB_TOUCH_SHOT split into its file and its delay (8000 ms without a usable comma).
    struct ShotRequest {
        QString file;
        int delayMs = 8000;
    };
    static ShotRequest parseTouchShot(const QString& value);

    void play(const QString& path);
    void leaveGame();
    void onApplicationState(Qt::ApplicationState state);
    void refreshNoteButtons();
    // The tile picture's half second: a game without a picture gets one once it has run 3 s;
    // in a picture run a game that gets none in 90 s is passed over.
    void tick();
    // The picture run over every game of the games folder without a tile picture, one game at a
    // time, muted; holding Exit stops it. The result goes to the library's help line.
    void startPictures();
    void makeNextPicture();
    void stopPictures(bool stopped);
    // Deleting every tile picture of the games folder, 8 games a step from the event loop.
    void collectGameFiles();
    void deletePicturesStep();
    bool picturesRunning() const { return picturesMode; }
    QLabel* picturesLabel() const { return pictureLabel; }
    // Milliseconds of a monotonic clock for the 3 s and 90 s; tests set their own.
    std::function<std::int64_t()> clockMs;
    // The machine as the user sees it, without the overlay buttons.
    QImage grabMachinePicture();
    // Start-up connects this to the application's quit.
    void saveAtQuit();

    // A linked set file played with every machine in this process, on one page: the top box
    // above the others, ordered by their link positions. Exit on the top box closes the set.
    bool openSet(const QString& path, bool boot);
    // discard: thrown away without its save as one (a failed or restarted opening).
    void closeSet(bool discard);
    void touchView(Cabinet* cabinet, const QString& path, bool isTopBox);
    // Losing the foreground saves the set and holds its machines; regaining it lets them run.
    void holdSet(bool hold);
    SetSession* openSetSession() const { return set.get(); }
    SetView* openSetView() const { return setView; }
    const std::vector<Cabinet*>& setCabinets() const { return stationCabinets; }

    touchui::GameManagerView* libraryView() const { return library; }
    Cabinet* gameCabinet() const { return cabinet; }
    QString shownGame() const { return gamePath; }
    bool showingLibrary() const;
    bool saveBlocked() const { return noSave; }
    touchui::OverlayButton* overlay(const QString& name) const;

private:
    bool mayWriteSaves() const;
    void saveMachine();
    void releaseHeldButtons();
    void setUpCabinet();

    QStackedLayout* stack = nullptr;
    touchui::GameManagerView* library = nullptr;
    Cabinet* cabinet = nullptr;
    QString gamePath;
    bool noSave = false;
    std::int64_t nowMs() const;
    bool takePicture = false;
    // Start times on clockMs, -1 when not running.
    std::int64_t shownClock = -1;
    bool picturesMode = false;
    QStringList pictureQueue;
    int picturesTotal = 0;
    int picturesMade = 0;
    std::int64_t pictureClock = -1;
    QLabel* pictureLabel = nullptr;
    struct DeleteRun {
        QStringList games;
        int deleted = 0;
    };
    std::shared_ptr<DeleteRun> deleteRun;
    QTimer tickTimer;
    QTimer noteTimer;
    bool noteShown = false;

    // Saves of a set: none in scripted runs and touch shots.
    static bool setSavesAllowed();
    std::unique_ptr<SetSession> set;
    std::vector<Cabinet*> stationCabinets;
    SetView* setView = nullptr;
    int setResumeRetries = 0;
};
