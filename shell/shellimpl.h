#pragma once
// The shell's private record: the widgets later operations touch, the control registry and the
// library's state. Only the shell's own files include it.
#include "shell/shell.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QVBoxLayout;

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
    QWidget* hiddenLine = nullptr;
    QWidget* soundsLine = nullptr;
    QLabel* picture = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* detailsLabel = nullptr;
    QLabel* databaseNote = nullptr;
    QLabel* statistics = nullptr;
    std::array<Field*, 2> fileFields{};

    QHash<QString, QWidget*> controls;
    QList<ShellGame> games;
    bool showWip = false;
    bool showNonRunners = false;
    QString selectedPath;
    QString detailsPath;
    QString romPath;
    QString layoutPath;
    bool busy = false;
    QPointer<HintPlate> hint;
    int fills = 0;
};

} // namespace vorn
