#pragma once
// The desktop shell: the main window's frameless face, with the masthead and its meters, the menu
// strip, the games library column, the bezel round the running machine, the machine controls and
// the file rows. Owned by the main window as its central widget; it reaches the window, the Game
// Manager and the machine only through its hooks.
#include "ui/hosts.h"
#include "ui/neighbours.h"

#include "shell/libraryrows.h"
#include "shell/shelldialogs.h"

#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

class MachineDatabase;
class PictureCache;
class QMenuBar;

namespace vorn {

// Whether the main window wears the shell: VORN_SHELL starting with "1" asks for it, otherwise it
// is used unless the touch interface is asked for. Decided at the first call for the process.
bool shellEnabled();

// The keys of the optional cabinet switches, which show only while the machine has them.
bool isOptionalSwitchKey(const QString& key);

class Shell : public QWidget, public DesktopShell {
public:
    using Hooks = ShellHooks;
    struct Impl;

    // The Game Manager's summary of its last scan of the current main folder.
    struct ScanResult {
        bool done = false;
        QString folder;
        int files = 0;
        int found = 0;
        int added = 0;
    };
    // The map the window's Game Manager slot gives (done, folder, files, found, added); anything
    // else reads as no scan.
    static ScanResult scanResultFrom(const QVariant& value);

    // The library reads the machine database and the picture cache given, or the process's own.
    explicit Shell(QWidget* parent, MachineDatabase* database = nullptr, PictureCache* pictures = nullptr);
    ~Shell() override;

    // The window's callbacks; each starts empty and an empty one makes its control do nothing.
    Hooks shellHooks;
    bool chromeShown = true;
    // How long the way-back plate stays, then how long it fades.
    int hintHoldMs = 3200;
    int hintFadeMs = 450;
    // The locale of the statistics line's money.
    QLocale moneyLocale = QLocale::system();
    // The menus, boxes and dialogs the shell runs.
    ShellDialogs dialogs;

    // Edges of the frameless window that a press at this point (shell coordinates) resizes.
    Qt::Edges resizeEdgesAt(const QPoint& p) const;
    static Qt::CursorShape cursorForEdges(Qt::Edges edges);

    void adoptMenuBar(QMenuBar* bar);
    void setMachineWidget(QWidget* view);
    void setControlState(const QString& key, bool enabled, bool lit);
    void setNoteInState(bool available, bool accepting);
    void showRunningGame(const QString& title, const QString& system, const QString& gamePath,
                         const QString& romPath, const QString& layoutPath, const QString& played);
    QString selectedGame() const;
    // The open way-back plate, or null.
    QWidget* hintPlate() const;
    bool busy() const;
    // How often the library list has been filled since the shell was built.
    int fillCount() const;
    void fillList();
    // Takes a new game list; rows are found by path, as the library compares paths.
    void setGames(const std::vector<LibraryRow>& rows);
    const std::vector<LibraryRow>& libraryRows() const;
    void rematchRows();
    void showDetails(const QString& path);
    // The list header's menu of its columns, opened at a point of the header.
    void showColumnMenu(const QPoint& position);
    void saveListColumns();
    // The picture cache's change callback: the views and the details picture repaint.
    void onPictureReady();

    // The library's own menu, run below its button.
    void showLibraryMenu(QWidget* button);
    // Imports a spreadsheet into the machine database; quiet reports on standard error only.
    void importMachineDatabase(const QString& path, bool quiet);
    // The commands for one game, opened at a global point.
    void showGameMenu(const QPoint& globalPosition, const QString& path);
    // The welcome panel in place of the views while the library is empty.
    void updateLibraryPanels();
    void updateWelcome();
    // The cabinet sound effects offer under the library.
    void updateSoundsLine();

    // DesktopShell
    QWidget* widget() override { return this; }
    void takeMenuBar(QMenuBar* bar) override { adoptMenuBar(bar); }
    void placeCabinet(Cabinet* cabinet) override;
    void setKeyState(const QString& key, bool enabled, bool checked) override
    {
        setControlState(key, enabled, checked);
    }
    void setNoteInput(bool on, bool accepted) override { setNoteInState(on, accepted); }
    void setBezelActive(bool on) override;
    bool libraryShowing() const override;
    void setMeters(const QString& in, const QString& out, const QString& percent, const QString& drift,
                   bool profitLoss, const QString& vtp) override;
    void refresh() override { update(); }
    void focusSearch() override;
    QString currentLibraryGame() const override { return selectedGame(); }
    ShellHooks* hooks() override { return &shellHooks; }
    void setGameInfo(const QString& title, const QString& system, const QString& gamePath,
                     const QString& romPath, const QString& layoutPath, const QString& played) override
    {
        showRunningGame(title, system, gamePath, romPath, layoutPath, played);
    }
    void setGames(const QList<ShellGame>& games) override;
    QWidget* controlWidget(const QString& key) const override;
    bool controlsVisible() const override;
    void setControlsVisible(bool on) override;
    void setChromeVisible(bool shown) override;
    void showHint(const QRect& anchor, const QString& key, const QString& text) override;
    void setLoading(const QString& text) override;
    void setMachineRects(const QRect& canvas, const QRect& view, bool fitted) override;
    QRect screenRectFor(const QRect& r) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void build();
    void buildMasthead();
    void buildLibrary();
    void restoreLibrarySettings();
    void buildMachineColumn();
    void buildControls(QWidget* column);
    void buildBottomPanel();
    void addFileRow(int row, const QString& name);
    bool searchKey(QKeyEvent* k);
    void toggleMaximised();

    std::unique_ptr<Impl> impl;
};

} // namespace vorn
