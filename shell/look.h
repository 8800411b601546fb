#pragma once
// The vocabulary of the shell's dark cabinet look: its palette, the two font families, the
// brushed-metal texture and the drawing operations every painted widget is built from.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace vorn {

inline const QColor shellBackground{22, 24, 27};
inline const QColor panelFace{29, 32, 36};
inline const QColor bevelLight{90, 95, 102};
inline const QColor edgeBlack{5, 6, 7};
inline const QColor textBright{232, 232, 230};
inline const QColor textDim{166, 169, 173};
inline const QColor accentRed{218, 31, 31};
inline const QColor accentAmber{242, 178, 60};
inline const QColor ledLit{255, 43, 28};
inline const QColor ledUnlit{28, 5, 4};
inline const QColor starGold{247, 188, 46};
inline const QColor statusGreen{82, 208, 58};

struct ShellFamilies {
    QString narrow;
    QString wide;
};
// Chooses both families from a list of installed ones, ignoring case and keeping the candidate's
// own spelling; fallback is taken where no candidate is present.
ShellFamilies chooseShellFamilies(const QStringList& installed, const QString& fallback);

// Fixed at the first call for the life of the process.
QString shellFontFamily(bool narrow);
QFont shellFont(double pixelSize, int weight, bool narrow, double letterSpacing = 0);
// The same font of a given family, as shellFont makes it once the family is chosen.
QFont shellFontOf(const QString& family, double pixelSize, int weight, bool narrow, double letterSpacing = 0);

// 256 x 256 grey field, built once; only ever laid over other colours.
const QPixmap& brushedMetalTexture();
// The image the texture pixmap is made from, for callers that need its exact values.
const QImage& brushedMetalImage();
void drawTextureOverlay(QPainter& p, const QRectF& r, double opacity);

void drawBevel(QPainter& p, const QRectF& r, const QColor& light, const QColor& dark, double w);
void drawScrew(QPainter& p, QPointF centre, double radius);
void drawMetalPanel(QPainter& p, const QRect& r, bool withScrews);
void drawSteelPlate(QPainter& p, const QRectF& r);
void drawWell(QPainter& p, const QRectF& r, double radius);
void drawEtchedText(QPainter& p, const QRectF& r, int alignment, const QString& text, const QColor& colour);
void drawFitted(QPainter& p, const QRectF& r, const QPixmap& pixmap);
// Returns the x of the right edge of what it drew.
double drawWordmark(QPainter& p, QPointF origin, double height, const QString& secondWord);
void drawUnionFlag(QPainter& p, const QRectF& r);

extern const char* const pictureGridStyle;
extern const char* const gameTreeStyle;
extern const char* const searchFieldStyle;
extern const char* const menuStyle;

} // namespace vorn
