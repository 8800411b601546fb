#pragma once
// What the lamp mask and reel gradient tools share: up-down fields bound to their edit boxes, the
// integer conversion that raises ConvertError and the box that shows it, colour panels, the
// preview of a work image, the extended-precision arithmetic their pictures are computed in, and
// the two renderings themselves. GUI thread only.
#include "editors/mask/softextended.h"
#include "render/core/img32.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

class QLabel;
class QLineEdit;
class QWidget;

namespace dfm {
class Form;
}

namespace devmask {

// Registers the tools' form texts; call before building a tool's form.
void initResources();

// The form a tool's window is built from, with the lookups and the error box both tools use. A
// form that cannot be built leaves the tool inert: every lookup gives nothing.
class ToolForm {
public:
    ToolForm(const QString& className, QWidget* parent);
    ~ToolForm();
    ToolForm(const ToolForm&) = delete;
    ToolForm& operator=(const ToolForm&) = delete;

    dfm::Form& form() const { return *form_; }
    QWidget* window() const;
    QWidget* control(const char* name) const;
    // "0" when the form has no such edit.
    QString editText(const char* name) const;
    // Runs work and shows a conversion error in a box over the window.
    void guarded(const std::function<void()>& work) const;

private:
    std::unique_ptr<dfm::Form> form_;
};

class ConvertError;
void showConvertError(QWidget* parent, const ConvertError& error);

// A field that is no integer. what() is the fixed "VCL exception"; the user's text is message.
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(QString text) : std::runtime_error("VCL exception"), message(std::move(text)) {}
    QString message;
};

std::optional<std::int32_t> tryParseInt(const QString& text);
// Throws ConvertError "'text' is not a valid integer value".
std::int32_t toInt(const QString& text);
std::int32_t toIntDef(const QString& text, std::int32_t fallback);
// The message with a full stop added after a letter or digit, in a critical box titled with the
// application's name.
QString convertErrorText(const ConvertError& error);
void showConvertError(QWidget* parent, const ConvertError& error);

// An up-down control of a form bound to its edit box. A text that is no number in range keeps the
// last good value.
struct UpDown {
    std::int32_t position = 0;
    std::int32_t pending = 0;
    std::int32_t min = 0;
    std::int32_t max = 100;
    bool thousands = true;
    QPointer<QLineEdit> associate;
    std::function<void()> onChange;

    // Reads the up-down's form node and takes its arrows over.
    void bind(dfm::Form& form, const QString& name);
    bool syncFromText();
    std::int32_t value();
    void setPosition(std::int32_t p);
    void setRange(std::int32_t lo, std::int32_t hi);
    void step(int s);
    void updateText();

private:
    std::int32_t clamp(std::int64_t v) const;
};

// 0xRRGGBB of a colour panel; 0 without a widget.
std::uint32_t panelColour(const QWidget* panel);
void setPanelColour(QWidget* panel, std::uint32_t rgb);
// The control the form's ColourMenu was opened over; null when none.
QWidget* popupComponent(const dfm::Form& form);

// The largest rectangle of the image's proportions inside the view, at the view's top left.
gr32::Rect fitRect(int vw, int vh, int iw, int ih);
struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
Point previewToImage(int vw, int vh, int iw, int ih, double x, double y);
void showPreview(QLabel* label, const Img32& image);
void setEditText(QLineEdit* edit, const QString& text, const std::function<void()>& changed);

// The 80-bit extended format, 64-bit significand, every operation rounded to nearest even. The
// x86-64 long double is that format, and its x87 unit rounds every operation to it; elsewhere the
// same arithmetic is worked out in integers (SoftExtended).
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
static_assert(std::numeric_limits<long double>::digits == 64);
class Extended {
public:
    Extended() = default;
    explicit Extended(double v) : v_(v) {}
    explicit Extended(float v) : v_(v) {}
    explicit Extended(std::int64_t v) : v_(static_cast<long double>(v)) {}
    explicit Extended(std::uint64_t v) : v_(static_cast<long double>(v)) {}
    explicit Extended(int v) : v_(v) {}
    static Extended fromLongDouble(long double v)
    {
        Extended e;
        e.v_ = v;
        return e;
    }
    static Extended fromBits(const ExtendedBits& b);
    ExtendedBits bits() const;

    friend Extended operator+(Extended a, Extended b) { return fromLongDouble(a.v_ + b.v_); }
    friend Extended operator-(Extended a, Extended b) { return fromLongDouble(a.v_ - b.v_); }
    friend Extended operator*(Extended a, Extended b) { return fromLongDouble(a.v_ * b.v_); }
    friend Extended operator/(Extended a, Extended b) { return fromLongDouble(a.v_ / b.v_); }
    friend bool operator<(Extended a, Extended b) { return a.v_ < b.v_; }
    friend bool operator==(Extended a, Extended b) { return a.v_ == b.v_; }
    Extended sqrt() const;
    double toDouble() const { return static_cast<double>(v_); }
    float toFloat() const { return static_cast<float>(v_); }
    // Truncated towards zero; a magnitude of 2^63 or more (or no number) gives the most negative.
    std::int64_t toInt64() const;
    bool isNan() const { return v_ != v_; }
    long double raw() const { return v_; }

private:
    long double v_ = 0;
};
#define ZENDRY_HARDWARE_EXTENDED 1
#else
using Extended = SoftExtended;
#endif

// Six int32 stored with a component as 24 bytes, little-endian.
struct MaskRecord {
    std::int32_t originX = 0, originY = 0, diameter = 0, fade = 0;
    std::int32_t maskColour = 0, backgroundColour = 0; // 0xAARRGGBB, alpha 0xFF
    bool operator==(const MaskRecord&) const = default;
};
std::array<std::uint8_t, 24> writeMaskRecord(const MaskRecord& r);
// False for anything but 24 bytes.
bool readMaskRecord(const std::uint8_t* data, std::size_t size, MaskRecord& out);

// A disc of the mask colour, a fade ring into the background colour, the edge grey outside and
// the dark grey at the bottom-left pixel.
void renderLampMask(Img32& image, int ox, int oy, int diameter, int fade, std::uint32_t mask,
                    std::uint32_t background, int edgeLevel, int darkLevel);

struct GradientParams {
    std::int32_t originY = 0, bandHeight = 0, fade = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    std::int32_t originX = 0, levelHi = 0, levelLo = 0;
    bool vertical = false, leftToRight = true;
};
// 0 drawn; 1 a division by zero, 2 an invalid operation (right to left with no columns).
int renderReelGradient(Img32& image, const GradientParams& p);
QString gradientResultText(int result);

// The same two pictures computed in SoftExtended whatever the build's long double, so that the
// integer arithmetic can be checked against the pictures it stands in for.
void renderLampMaskInIntegers(Img32& image, int ox, int oy, int diameter, int fade, std::uint32_t mask,
                              std::uint32_t background, int edgeLevel, int darkLevel);
int renderReelGradientInIntegers(Img32& image, const GradientParams& p);

} // namespace devmask
