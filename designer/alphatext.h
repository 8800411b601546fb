#pragma once
// The text of an alphanumeric display from its character codes, as the lamp-name learning reads
// it: the display's 6-bit character set, a blank for a dark cell, a point or comma kept after its
// character.
#include <functional>
#include <string>

namespace placement {

std::string alphaText(int count, bool forward, const std::function<int(int position)>& charAt);

} // namespace placement
