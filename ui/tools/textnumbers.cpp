/*
 * Turns typed text into numbers, trimming blanks for decimals and leaving hexadecimal to
 * lenientHex.
 */
#include "ui/tools/textnumbers.h"

#include "ui/tools/viewers.h"

int parseIntOr(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : fallback;
}

int32_t hexTextValue(const QString& text)
{
    return int32_t(lenientHex(text));
}
