#pragma once
// The touch shell's game library: one large picture tile per game under the games folder, a
// heading with the word-mark and the game count, and a help line. A firm press on a tile plays
// the game, a held one opens its menu (saved state, RAM, delete); with a mouse a left click plays
// and a right click opens the menu. The view knows nothing of running games: it hands the path
// to its host. GUI thread only.
#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QScroller>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace touchui {

class TileHoldBar;
struct GameHeader;

class GameManagerView : public QWidget {
public:
    explicit GameManagerView(QWidget* parent);
    ~GameManagerView() override;

    static constexpr int kHoldMs = 1750;
    static constexpr int kFirmPressMs = 50;
    static constexpr int kBarFromMs = 120;

    std::function<void(const QString&)> play;
    std::function<void(const QString&)> aboutToRemoveFiles;
    // Milliseconds of a monotonic clock for the gesture rules; tests set their own.
    std::function<std::int64_t()> clockMs;

    void reload();
    // A reload that waits for the release of a press in progress: rebuilding the tiles under a
    // finger would lose the tap (the click that brings the window to the front is one).
    void reloadWhenIdle();
    void showInfo(const QString& text);
    void openMenu(const QString& path, const QString& title);
    void fitTiles();
    // The hold bar's fill, or -1 for none.
    double holdProgress() const;
    // The hold timer's end: opens the menu of a clean press.
    void holdFired();
    void scrollerStateChanged(QScroller::State state);

    QListWidget* tiles() const { return list; }
    QLabel* countText() const { return countLabel; }
    QLabel* infoText() const { return infoLabel; }
    QLabel* logo() const { return logoLabel; }
    TileHoldBar* bar() const { return holdBar; }
    QDialog* menu() const { return menu_; }
    QTimer& holdTimerForTests() { return holdTimer; }
    bool pressActive() const { return active; }

    // The tile picture of a game (a placeholder with its System name, cached per System, when
    // the game has no picture that loads).
    static QIcon tileIcon(const GameHeader& game);
    // Placeholders drawn so far: each System's is drawn once.
    static int placeholdersDrawn();
    // Tiles drawn from a picture file: a picture is drawn again only when its file changed.
    static int picturesDrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::int64_t nowMs() const;
    void itemPressed(QListWidgetItem* item);
    void itemClicked(QListWidgetItem* item);
    void launcherSwitches();

    QLabel* logoLabel = nullptr;
    QString pressedPath, pressedTitle;
    std::int64_t pressAtMs = -1;
    bool active = false;
    bool menuOpened = false;
    bool idle = true;
    bool pressByMouse = false;
    bool reloadPending = false;
    QTimer holdTimer;
    TileHoldBar* holdBar = nullptr;
    QListWidgetItem* pressedItem = nullptr;
    QListWidget* list = nullptr;
    QLabel* countLabel = nullptr;
    QLabel* infoLabel = nullptr;
    QPointer<QDialog> menu_;
};

// Blocks until every queued snapshot file is written: called before the first file of a game is
// removed, so that the writer cannot bring one back. Tests put their own in to watch the order.
std::function<void()>& snapshotWriterWait();

// Every "*.gam" file under the folder and its subfolders, in the order the walk finds them; none
// for an empty folder name.
QStringList launcherGameFiles(const QString& folder);

// Removes a game with its RAM, saved state and tile pictures, its touch settings, its layout
// when no other game of its folder names it, and the folder when nothing else is left in it.
void deleteGame(const QString& gamePath);

} // namespace touchui
