/*
 * Gives tests a placement::Panel whose surroundings they control. The panel reads lamps and digits
 * through callbacks into a FakeMachine, while its dialog hooks log their text in an Answers and
 * reply from it. The callbacks point at the caller's own objects, so both must stay alive, at the
 * same address, for as long as the panel may call them.
 */
#pragma once
// A designer panel over a fake machine: lamps and LED digits the test switches on by hand, and
// boxes and dialogs that answer from the test.
#include "base/testsupport/tempdir.h"
#include "designer/panel.h"

#include <QFile>
#include <QString>

#include <array>
#include <memory>
#include <set>
#include <string>

namespace paneltest {

struct FakeMachine {
    std::set<int> lit;
    std::array<int, 40> digits{};
    placement::MachineReads reads()
    {
        // Both closures hold this: a copied or moved machine would leave them reading the old
        // object.
        return {[this](int lamp) { return lit.count(lamp) != 0; },
                [this](int digit) {
                    // Digits outside 0 to 39 read as 0, the same as an unlit one.
                    return digit >= 0 && digit < 40 ? digits[static_cast<std::size_t>(digit)] : 0;
                }};
    }
};

struct Answers {
    std::vector<QString> warnings;
    std::vector<QString> questions;
    bool yes = true;
    QColor colour;
};

inline std::unique_ptr<placement::Panel> makePanel(placement::Editor editor, FakeMachine& machine,
                                                   Answers& answers)
{
    auto p = std::make_unique<placement::Panel>(nullptr, std::move(editor));
    p->setMachineReads(machine.reads());
    p->dialogs.warning = [&answers](QWidget*, const QString&, const QString& text) {
        answers.warnings.push_back(text);
    };
    p->dialogs.askYesNo = [&answers](QWidget*, const QString&, const QString& text) {
        answers.questions.push_back(text);
        return answers.yes;
    };
    p->dialogs.chooseColour = [&answers](QWidget*, QColor, const QString&) { return answers.colour; };
    return p;
}

inline void writeText(const std::string& path, const QByteArray& text)
{
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

inline QByteArray readText(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace paneltest
