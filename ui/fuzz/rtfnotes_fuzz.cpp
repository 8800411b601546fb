// Any bytes as a layout's notes: the RTF reader stops at the end of its input wherever an escape
// or a control word is cut off, and never shows more characters than it was given bytes.
#include "ui/layoutwork.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = rtfToPlainText(bytes);
    if (text.size() > bytes.size())
        std::abort();
    if (bytes.startsWith("{\\rtf") && text.endsWith(QLatin1Char('\n')))
        std::abort();
    return 0;
}
