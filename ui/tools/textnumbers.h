#pragma once
// Numbers as the windows read them from the text of a box.
#include <QString>

#include <cstdint>

// The text as a whole decimal number, blanks around it allowed; the fallback when it is not one.
int parseIntOr(const QString& text, int fallback);
// The hexadecimal digits of a text, every other character skipped ("G1" reads as 1).
int32_t hexTextValue(const QString& text);
