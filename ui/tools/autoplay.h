#pragma once
// Autoplay: presses a list of up to fifteen keys through the cabinet's key mapping, each a set
// number of times or with a set chance, one press per step, in cycles until a cycle count, a
// coin-in total or a payout percentage is reached. The settings belong to the game (its layout
// header) and travel as small ".aut" text files.
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace dfm {
class Form;
}
namespace tamb {
class Layout;
}

// The settings of one autoplay list.
struct AutoplaySettings {
    static constexpr int kEntries = 15;
    std::array<int, kEntries> keys{};   // virtual-key codes, -1 = no key
    std::array<int, kEntries> counts{}; // 0-9 presses minus one, 10-18 chances of 10-90 %, -1 none
    int maxIn = -1, maxPercent = -1, delay = 200, loops = 0;
    bool noEffects = false;

    AutoplaySettings() { reset(); }
    void reset();
    bool operator==(const AutoplaySettings&) const = default;
};

// An autoplay file read: the settings, how many values were out of range and were brought into
// it, and the reason it could not be read (empty when it was).
struct AutoplayFileRead {
    AutoplaySettings settings;
    int clamped = 0;
    QString error;
};

// The 16 CR LF lines of an autoplay file.
QByteArray autoplayFileText(const AutoplaySettings& s);
// Whitespace-separated decimal numbers; a missing or unreadable one reads as 0, and values out of
// range are clamped (keys 1-254 or -1, counts -1..18, delay at least 200, limits at least -1,
// loops at least 0). noEffects is not part of the file and is kept from `base`.
AutoplayFileRead parseAutoplayText(const QByteArray& text, const AutoplaySettings& base);
AutoplayFileRead readAutoplayFile(const QString& path, const AutoplaySettings& base);
// Written through a temporary file and a rename; the reason it failed, or empty.
QString writeAutoplayFile(const QString& path, const AutoplaySettings& s);

class AutoPlayForm : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<tamb::Layout&()> layout;
        std::function<void()> layoutEdited;
        std::function<void(int vk, bool down)> pressVk;
        std::function<void(bool active, bool noEffects)> setActive;
        std::function<int()> totalIn;
        std::function<int()> totalOut;
        std::function<QString()> gameFolder;
    };
    static constexpr int kEntries = AutoplaySettings::kEntries;
    static constexpr int kReleaseMs = 100;
    static constexpr int kMinDelay = 200;

    // `draw` gives a number from 0 to 99 for each chance; the global generator when empty.
    AutoPlayForm(QWidget* parent, Hooks hooks, std::function<int()> draw = {});
    ~AutoPlayForm() override;

    bool built() const;
    QWidget* window() const;
    dfm::Form* form() const { return form_.get(); }

    void loadFromGame();
    void store();
    void showValues();
    void setControlsEnabled(bool on);
    void start();
    void stop();
    // Reads a file into the settings, shows them and starts; false (and the reason in the status
    // bar) when the file cannot be read.
    bool runFile(const QString& path);
    bool loadFile(const QString& path);
    bool saveFile(const QString& path);

    // One tick of the step timer and the release timer; the timers call these.
    void stepTick();
    void releaseTick();

    QString statusText() const;

    AutoplaySettings settings;
    bool running = false;
    bool updating = false;
    int current = 0, remaining = 0, skipChance = 0, cycles = 0, heldKey = 0;
    std::array<int, kEntries> presses{};
    QTimer* stepTimer = nullptr;
    QTimer* releaseTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpEntry(int index);
    void pressStep();
    void clearRunFields();
    void setStatus(const QString& text);
    bool entryUsable(int index) const;
    void bindHandlers();
    template <class T> T* control(const QString& name) const;

    Hooks hooks_;
    std::function<int()> draw_;
    std::unique_ptr<dfm::Form> form_;
};

void initToolForms();
