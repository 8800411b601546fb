#include "render/cp1252.h"
#include "render/partinputs.h"

std::u16string layoutTextToWide(const CaptionRecord& caption)
{
    return caption.wide ? caption.text : cp1252ToUtf16(caption.bytes);
}

std::u16string lampTextToWide(const LampCaptionRecord& caption)
{
    return caption.narrow ? cp1252ToUtf16(caption.bytes) : caption.text;
}
