#pragma once
// The layout designer panel: a dock beside the cabinet view listing the game's lamps or LED digits
// (gold while lit, a tick once on the layout), placing them by drag and drop, and editing the
// selected component, light source or reel. Owned by the main window, which makes it once; its
// toolbar is a child of the main window. Everything outside itself goes through the Editor.
#include "designer/lamplearner.h"
#include "designer/litlamps.h"
#include "designer/namesfile.h"
#include "designer/placementeditor.h"

#include <QColor>
#include <QDateTime>
#include <QDockWidget>

#include <cstdint>

#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolBar;
class QAction;

namespace placement {

class PickList;
class ReelGrid;

// The machine's lamps and LED digits as the live display reads them (the default machine unless
// replaced).
struct MachineReads {
    std::function<bool(int lamp)> lampOn;
    std::function<int(int digit)> ledDigit;
};

// The machine's cycle counter and clock as lamp-name learning reads them (the default machine
// unless replaced).
struct LearnReads {
    std::function<uint32_t()> totalCycles;
    std::function<int32_t()> clockRate;
};

// A lamp's name as learning last concluded it, shown in the list until a names file names it.
struct LearnedName {
    QString name;
    int testNumber = -1;
};

// The boxes, dialogs, clock and file writer the panel uses; Qt's own (and the local clock) when
// a member is empty.
struct PanelDialogs {
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> askYesNo;
    std::function<QColor(QWidget* parent, QColor initial, const QString& title)> chooseColour;
    std::function<QDateTime()> now;
    // Writes the whole file or nothing; false when the file could not be written.
    std::function<bool(const QString& path, const QByteArray& bytes)> writeFile;
};

class Panel : public QDockWidget {
public:
    Panel(QWidget* parent, Editor editor);
    ~Panel() override;

    void refresh();
    void setLightsEditable(bool on);
    void setGame(const std::string& gamePath, const QString& fallback);
    bool saveNamesFile(const std::vector<LearnedEntry>& entries);
    void setArtworkStatus(const QString& text);
    void addLayoutNames(const std::map<int, QString>& names);
    void componentSelected(int record);
    void sourceSelected(int index);
    void sourceMoved(int index);
    void pickNumber(int number);

    void setMachineReads(MachineReads reads);
    PanelDialogs dialogs;

    // Lamp-name learning from the game's own lamp test, and its review.
    void setLearnReads(LearnReads reads);
    void setLearning(bool on);
    void learnTick();
    void showLearnStatus();
    void fillStepButtons();
    void pressStepButton();
    void reviewLearned();
    LampLearner learner;
    LitLamps litLamps;
    // Machine time while learning ran, and of the last tick with display text (-1 never).
    double machineMs = 0;
    double lastTextMs = -1;
    const std::map<int, LearnedName>& learnedLampNames() const { return learnedNames; }

    QToolBar* toolBar() const { return bar; }
    QLabel* countLine() const { return countLabel; }
    QLabel* selectionTitle() const { return titleLabel; }
    QLabel* hintLine() const { return hintLabel; }
    QWidget* detailsArea() const { return details; }
    QWidget* reelArea() const { return reelBox; }
    const std::vector<int>& listedNumbers() const { return rowNumbers; }
    int selectedReelRecord() const { return selectedReel; }
    int selectedSourceIndex() const { return selectedSource; }
    int selectedRecordIndex() const { return selectedRecord; }
    int current() const { return currentNumber; }
    const std::string& game() const { return gamePath; }

    // The live display's step, run by the 100 ms timer while the panel is shown.
    void liveTick();

    NamesFile namesFile;
    // "Saved %1 lamp names in %2." after the last save.
    QString savedStatus;

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolBar(QWidget* owner);
    void buildContent();
    void rebuildList();
    void updateRows();
    void refreshPlaced();
    void showSelection();
    void showReel();
    void applyDetails();
    void pickColour();
    void unplace();
    void pickLightColour(int light);
    void syncSliders();
    void addTechPanelClicked();
    int mode() const;
    QString lampName(int n) const;
    void warn(const QString& text);
    void wireLearning();
    void forgetLearning();
    void saveTicked();
    void startAgain();

    Editor editor;
    MachineReads reads;
    int selectedReel = -1;
    int selectedSource = -1;
    int selectedRecord = -1;
    int currentNumber = -1;
    bool lightsEditable = false;
    bool updating = false;
    std::set<int> seenLamps, seenDigits, placedLamps, placedLeds;
    std::vector<int> rowNumbers;
    QString listKey;
    int liveTimer = 0;
    int liveTicks = 0;
    std::string gamePath;
    QString namesFallback;
    std::map<int, LearnedName> learnedNames;
    LearnReads learnReads;
    uint32_t lastCycles = 0;
    int learnTimer = 0;
    int learnTicks = 0;
    // The check the step button was last pressed for (its start), and when.
    double pressedCheckMs = -1;
    double lastPressMs = -1;
    QString pressedButton;
    // The learner's record count when the names file was last saved.
    int savedCount = -1;
    struct Review;
    Review* review = nullptr;

    QToolBar* bar = nullptr;
    QAction *undoAction = nullptr, *redoAction = nullptr;
    QSlider *blackoutSlider = nullptr, *offGlassSlider = nullptr, *allLampsSlider[2] = {nullptr, nullptr};
    QLabel* allLampsCaption[2] = {nullptr, nullptr};
    QLabel* artworkLabel = nullptr;
    QComboBox *modeBox = nullptr, *sectionBox = nullptr;
    QLabel* countLabel = nullptr;
    QCheckBox* onlyLit = nullptr;
    QPushButton *techButton = nullptr, *learnButton = nullptr, *reviewButton = nullptr;
    QLabel* learnStatus = nullptr;
    QWidget* stepRow = nullptr;
    QComboBox* stepBox = nullptr;
    QLineEdit* findEdit = nullptr;
    PickList* list = nullptr;
    QLabel* titleLabel = nullptr;
    QWidget* details = nullptr;
    QFormLayout* form = nullptr;
    QDoubleSpinBox *xBox = nullptr, *yBox = nullptr, *widthBox = nullptr, *heightBox = nullptr,
                   *spreadBox = nullptr, *brightnessBox = nullptr, *fillBox = nullptr;
    QSpinBox* domainBox = nullptr;
    QComboBox* filterBox = nullptr;
    QLineEdit* outputEdit = nullptr;
    QPushButton *colourButton = nullptr, *unplaceButton = nullptr;
    QWidget* reelBox = nullptr;
    QLabel* reelTitle = nullptr;
    ReelGrid* grid = nullptr;
    QPushButton* lightButtons[3] = {nullptr, nullptr, nullptr};
    QCheckBox* boardBoxes[3] = {nullptr, nullptr, nullptr};
    QLabel* unlitLabel = nullptr;
    QSlider* unlitSlider = nullptr;
    QLabel* hintLabel = nullptr;
};

} // namespace placement
