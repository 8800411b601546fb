#pragma once
// Colours, fonts and button glyphs as the older form designer wrote them into form texts.
#include "forms/text/node.h"

#include <QColor>
#include <QFont>
#include <QPixmap>

#include <string>

namespace dfm {

// A colour name ("clBtnFace") or a decimal 0x00BBGGRR number; fallback when neither.
QColor parseColour(const std::string& value, const QColor& fallback);
QString mapFontFamily(const QString& family);
// The node's own font (Font.Name, Font.Height, Font.Style), or parentFont when it names none.
QFont fontFromNode(const Node& node, const QFont& parentFont);
// The first glyph of a "Glyph.Data" blob reference, the bottom-left colour made transparent;
// an empty pixmap when the blob is missing, short or not a bitmap.
QPixmap glyphFromBlob(const std::string& value, int numGlyphs);

} // namespace dfm
