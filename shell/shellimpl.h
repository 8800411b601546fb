#pragma once
// The shell's private record: the widgets later operations touch, the control registry and the
// library's state. Only the shell's own files include it.
#include "shell/libraryrows.h"
#include "shell/shell.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenuBar;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

class MachineDatabase;
class PictureCache;

namespace vorn {

class Bezel;
class CaptionButton;
class Field;
class HintPlate;
class IconButton;
class LedMeter;
class LinkButton;
class Masthead;
class MetalButton;
class TabButton;
class TaglinePlate;

struct Shell::Impl {
    QVBoxLayout* shellLayout = nullptr;
    Masthead* masthead = nullptr;
    QWidget* menuStrip = nullptr;
    QMenuBar* menuBar = nullptr;
    QWidget* libraryColumn = nullptr;
    QWidget* machineColumn = nullptr;
    QVBoxLayout* machineLayout = nullptr;
    QWidget* controlsColumn = nullptr;
    QWidget* bottomPanel = nullptr;
    Bezel* bezel = nullptr;
    QWidget* machine = nullptr;
    TaglinePlate* runningGame = nullptr;
    // IN, OUT, %, DRIFT, VTP, then PLAYED.
    std::array<LedMeter*, 6> meters{};
    MetalButton* focusButton = nullptr;
    MetalButton* fullScreenButton = nullptr;
    CaptionButton* maximiseButton = nullptr;
    QTreeWidget* list = nullptr;
    QListWidget* grid = nullptr;
    QLineEdit* search = nullptr;
    QTimer* searchTimer = nullptr;
    std::array<TabButton*, 5> tabs{};
    QButtonGroup* tabGroup = nullptr;
    IconButton* viewList = nullptr;
    IconButton* viewGrid = nullptr;
    IconButton* libraryMenu = nullptr;
    QScrollArea* welcomeArea = nullptr;
    // Title, text, note, "Coming from TAMB?" and the foot note.
    std::array<QLabel*, 5> welcomeLabels{};
    QAbstractButton* welcomeFolder = nullptr;
    QAbstractButton* welcomeScan = nullptr;
    QAbstractButton* welcomeImportSettings = nullptr;
    QWidget* hiddenLine = nullptr;
    QLabel* hiddenText = nullptr;
    LinkButton* showWipLink = nullptr;
    LinkButton* showNonRunnersLink = nullptr;
    QWidget* soundsLine = nullptr;
    QWidget* detailsPanel = nullptr;
    QLabel* picture = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* detailsLabel = nullptr;
    QLabel* databaseNote = nullptr;
    QLabel* statistics = nullptr;
    std::array<Field*, 2> fileFields{};

    QHash<QString, QWidget*> controls;
    MachineDatabase* database = nullptr;
    PictureCache* pictures = nullptr;
    std::vector<LibraryRow> rows;
    bool showWip = false;
    bool showNonRunners = false;
    // The view key of the last fill: a refill under the same key keeps the scroll positions.
    QString listSignature;
    QString selectedPath;
    QString runningGamePath;
    QString detailsPath;
    QString romPath;
    QString layoutPath;
    bool busy = false;
    QPointer<HintPlate> hint;
    int fills = 0;
};

// Makes the first item of each view that names the game current, scrolled into view.
void selectGameItem(QTreeWidget* tree, QListWidget* grid, const QString& path);

} // namespace vorn
