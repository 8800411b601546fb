#pragma once
// The game configuration window: the loaded game's names, rating, tags, effects, keys and
// statistics, and on one page per platform every machine option of the game's platform. It is
// built from the form text TCONFIG and owned by the main window, which makes it on first use and
// keeps it; it stores almost everything as header tags of the main cabinet's layout, a few
// values as lines of the game file and some on the running machine.
#include "hardware/pacio.h"
#include "machine/host/machinecalls.h"
#include "ui/tools/textnumbers.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PacIo;
class QCheckBox;
class QEvent;
class QKeyEvent;
class QTreeWidgetItem;
class QWidget;

namespace dfm {
class Form;
struct Event;
} // namespace dfm
namespace tamb {
class Layout;
}

// An event filter that hands every key press to a function and consumes the press when the
// function says so; other events pass.
class KeyTap : public QObject {
public:
    KeyTap(std::function<bool(QKeyEvent*)> onKey, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QKeyEvent*)> onKey_;
};

class ConfigForm : public MachineCalls {
public:
    // One simple option: a radio group or combo box whose item index is stored as an int in the
    // header tag.
    struct OptionRow {
        const char* control;
        int tag;
        const char* handler;
    };
    // Which panels a platform shows, and where: placements are "panel x y" entries joined by
    // commas, positions inside the page area.
    struct PlatformPage {
        int platform;
        const char* caption;
        bool effects;
        int switchMask;
        const char* thirdCabinetStyle; // null: the cabinet style box keeps "Default" and "Rio"
        const char* placements;
    };
    struct Item {
        QString text;
        int data;
    };
    // How the reels of the two reel boards are wired: bit sets over the reel bits (reel 1 = 8 ...
    // reel 5 = 128), read and written back as a whole so that neither board overwrites the other.
    struct ReelSettings {
        int32_t jumpersA1 = 0, jumpersB1 = 0; // tag 39
        int32_t selectA1 = 0, selectB1 = 0;   // tag 80
        int32_t variant = 0;                  // tag 79: board 1 bits 0x1/0x4, board 2 0x2/0x8
        int32_t jumpersA2 = 0, jumpersB2 = 0; // tag 78
        int32_t selectA2 = 0, selectB2 = 0;   // tag 81
    };
    // What each of the board's 512 output ports drives: type byte, then value byte, per port.
    static constexpr int kPorts = 512;
    using PortMap = std::array<uint8_t, 2 * kPorts>;
    // The multipliers with which meters, triacs and SEC counters add to the totals in and out
    // (0 = not counted).
    struct MeterSources {
        std::array<int32_t, 16> meterIn{}, meterOut{}, triacIn{}, triacOut{};
        std::array<int32_t, 32> secIn{}, secOut{};
    };

    // Raised while a view fills its own controls, so that their change handlers stand aside.
    class LoadingScope {
    public:
        explicit LoadingScope(int& counter) : counter_(counter) { ++counter_; }
        ~LoadingScope() { --counter_; }
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        int& counter_;
    };

    static constexpr int kDipCount = 20;
    static constexpr int kSwitchRows = 16;
    static constexpr int kStatusMs = 6000;
    // The switch-number edits' header tags by row; rows 8-11 share tag 99, a list of 10 values.
    static constexpr std::array<int, kSwitchRows> kSwitchTags = {31, 32, 43, 63, 62,  65, 73,  86,
                                                                 99, 99, 99, 99, 113, 52, 164, 169};
    static constexpr int kPaySenseTag = 99, kPaySenseValues = 10;

    ConfigForm(QWidget* parent, std::function<tamb::Layout&()> layout, std::function<void()> edited,
               const MachineCalls& machine);
    ~ConfigForm();
    ConfigForm(const ConfigForm&) = delete;
    ConfigForm& operator=(const ConfigForm&) = delete;

    std::function<void(const QString&)> statusMessage;
    PacIo* pac = nullptr;
    std::function<bool(uint16_t lamp, int& first, int& second)> componentLamps;
    std::function<QString()> gameFolder;
    std::function<void()> titleChanged;
    std::function<tamb::Layout&()> layout;
    std::function<void()> edited;
    std::unique_ptr<dfm::Form> form;
    bool loading = false;
    int reelsLoading = 0;
    int platform = 0;
    QStringList dipLabelClipboard;
    std::array<QWidget*, kDipCount> dipSwitches{};
    std::array<QWidget*, kDipCount> dipLabels{};
    std::array<QWidget*, kSwitchRows> switchEdits{};
    std::array<QWidget*, kSwitchRows> switchLabels{};
    std::vector<Item> jackpotItems;
    std::vector<Item> triacEffectItems;
    std::vector<uint8_t> headerScratch;
    // The cabinet output page: the output last taken from the "Output" box, and the assignment
    // the next Add or Replace stores.
    int pacOutput = 1;
    PacAssignment pacEntry;

    // False when the form text could not be built: the object has no window then.
    bool built() const;
    QWidget* window() const;

    void load(int platform, bool editable, bool keysEnabled);
    void setEditable(bool on);
    void setKeysEnabled(bool on);

    // Control operations: the control by object name, left alone when absent or of another
    // kind, set with its signals blocked.
    void setIndex(const QString& name, int index);
    void setComboData(const QString& name, int value);
    void setCheck(const QString& name, bool on);
    void setText(const QString& name, const QString& text);
    void fillCombo(const QString& name, const std::vector<Item>& items);
    QCheckBox* checkBox(const QString& name) const;

    // Header tags: n int32 values (zero where the tag holds none); a whole list written as one
    // tag, then the layout reported edited unless filling; a text stored in width bytes.
    std::vector<int32_t> headerInts(int tag, int n) const;
    void setHeaderWords(int tag, const std::vector<int32_t>& values);
    void setHeaderText(int tag, const QString& text, std::size_t width);

    void initControls();
    void bindHandlers();

    // The reel boards (board 1 or 2).
    ReelSettings reelSettings() const;
    void storeReelSettings(const ReelSettings& settings);
    void showReels(int board);
    void showReelVariant(int board, bool reelBoxes);
    bool isChecked(const char* name) const;

    // The output mappings, the mechanisms and the switch numbers.
    PortMap portMap() const;
    void showPort();
    QString editText(const QString& name) const;

    // DIP switches, statistics, meter wiring and effects.
    void dipClicked(QWidget* lamp);
    void dipLabel(QWidget* lamp);
    void meterChanged(const QString& name);
    MeterSources meterSources() const;
    void storeMeterSources(const MeterSources& sources);
    void showMeterSources();
    void meterSourcesChanged(bool in);
    void showEffects();
    void setEffect(bool meters, int entry, int value);

    // The cabinet output assignments page.
    void refreshPacPage();
    void clearAssignmentEditors();
    void showOutput();
    void showAssignment(QTreeWidgetItem* row);
    void outputTypeChanged();
    void updateAddButton();
    void storeAssignments();

    static const std::vector<OptionRow>& optionTable();
    static const std::vector<PlatformPage>& platformPages();
    static const PlatformPage* pageOf(int platform);
    void showPlatform(int platform);
    void showPage(bool hideFirst);
    void showSwitchRows(int mask);

private:
    QObject* find(const QString& name) const;
    QWidget* widget(const QString& name) const;
    QList<QWidget*> panels() const;
    // The layout was changed by a handler: reported unless the form is filling.
    void stored();
    void storeInt(int tag, int32_t value);
    int settingInt(const char* key, int fallback);
    void formShow();
    void wipClicked(QObject* sender);
    void effectsClicked();
    void copyDipLabels();
    void pasteDipLabels();
    void clearDipLabels();
    void writeDipLabelTags(const std::array<QString, kDipCount>& labels);
    void fillOptions();
    void fillSwitchRows();
    void bindEditors();
    void bindReels();
    void bindPorts();
    void bindMechanisms();
    void bindDips();
    void bindMeters();
    void bindEffects();
    void bindPac();
    void pacAdd();
    void pacReplace();
    void pacDelete();
    void pacReset(bool all);
    void pacConfig();
    void pacSaveTemplate();
    void pacLoadTemplate();
    void pacFormKey(QEvent* event);
    bool pacShortcutKey(QKeyEvent* key);
    void clearRamClicked();
    void pacFillRow(QTreeWidgetItem* row, const PacAssignment& a) const;
    int pacCurrentRow() const;
    void reelVariantClicked(int board, QObject* sender);
    void reelJumperClicked(int board, QObject* sender);
    void reelBoxChanged(int board, QObject* sender);
    void storePortMap(const PortMap& map);
    void portTypeClicked(QObject* sender);
    void portValueChanged();
    void resetAllPorts();
    void setReelPorts(QObject* sender);
    void switchChanged(QObject* sender);
    void setAllDips(const dfm::Event& e);
    void addMeterEffects();
};
