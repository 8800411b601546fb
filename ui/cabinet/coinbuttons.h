#pragma once
// Which layout button stands for inserting a coin or a note: the touch shell's coin and note
// controls press it. Plain functions over the button list, the machine's System name, its coin
// switch marks and the buttons' captions.
#include "ui/cabinet/cabinetslots.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace coinbuttons {

using IsCoinSwitch = std::function<bool(int sw)>;
using CaptionOf = std::function<QString(const ButtonSlot&)>;

// The caption as compared: white space runs simplified, spaces removed, lower case.
QString normalised(const QString& caption);
// The index of the coin button, or -1.
int coinButton(const std::vector<ButtonSlot>& buttons, const std::string& system,
               const IsCoinSwitch& isCoinSwitch, const CaptionOf& caption);
// The index of the note button, or -1.
int noteButton(const std::vector<ButtonSlot>& buttons, const IsCoinSwitch& isCoinSwitch,
               const CaptionOf& caption);

} // namespace coinbuttons
