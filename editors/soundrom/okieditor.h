#pragma once
// The OKI sound-ROM editor: a tool window that lists the samples of an OKI ADPCM sound ROM (one or
// more files) and of 16-bit mono WAV files, moves ROM samples to the list of available ones and
// plays any of them on the machine voices of a sound manager. It shows and plays; it writes no ROM.
#include "sound/core/okiromtable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class Z20SoundManager;

class OkiEditor {
public:
    using Sample = OkiRomSample;

    // Where samples play: the sound manager whose machine voices are used, and the pump that mixes
    // them to the output while no machine runs. Report takes the editor's diagnostic lines.
    struct Hooks {
        std::function<Z20SoundManager*()> soundManager;
        std::function<void()> pumpIdleAudio;
        std::function<void(int kind, const std::string& text)> report;
    };

    OkiEditor(QWidget* parent, Hooks hooks);
    ~OkiEditor();
    OkiEditor(const OkiEditor&) = delete;
    OkiEditor& operator=(const OkiEditor&) = delete;

    bool hasWindow() const;
    void showWindow();
    QWidget* window() const;

    void loadRoms(QStringList paths);
    void loadWavs(const QStringList& paths);
    void removeSelected();
    void playSample(bool fromRomList, int row);

    const std::vector<std::shared_ptr<Sample>>& romSamples() const;
    const std::vector<std::shared_ptr<Sample>>& availableSamples() const;
    const std::vector<std::shared_ptr<Sample>>& keptSamples() const;
    const std::vector<std::uint8_t>& rom() const;
    // The machine voices now playing a sample.
    int busyVoices() const;
    // The text of the last warning box, and a switch that keeps boxes from opening (tests and
    // scripted runs, which must not block on a modal box).
    QString lastWarning() const;
    void setQuietBoxes(bool quiet);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// The "Encode MPU5 Sample" command: asks for a WAV file starting in folder, encodes it into
// "Encoded.bin" beside it and says how that went.
void encodeMpu5SampleDialog(QWidget* parent, const QString& folder);
