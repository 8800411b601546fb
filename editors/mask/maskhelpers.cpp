// The mask tools' shared pieces. The renderings compute in the extended format so that a picture
// comes out pixel for pixel the same whatever the compiler does with doubles.
#include "editors/mask/maskhelpers.h"

#include "editors/colourmodifier.h"
#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The form texts are resources of this static library: registered before the first build.
static void registerMaskForms()
{
    Q_INIT_RESOURCE(mask);
}

namespace devmask {

void initResources()
{
    registerMaskForms();
}

namespace {

int maskHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::uint32_t maskChannelOf(std::uint32_t c, int shift)
{
    return (c >> shift) & 0xFFu;
}

} // namespace

std::optional<std::int32_t> tryParseInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;
    if (hex) {
        if (n - i > 8)
            return std::nullopt;
        std::uint32_t v = 0;
        for (; i < n; ++i) {
            const int d = maskHexDigit(text[i]);
            if (d < 0)
                return std::nullopt;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        if (negative)
            v = 0u - v;
        return static_cast<std::int32_t>(v);
    }
    std::int64_t v = 0;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        v = v * 10 + (u - '0');
        if (v > std::int64_t{1} << 31)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::int32_t toInt(const QString& text)
{
    if (const auto v = tryParseInt(text))
        return *v;
    throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

std::int32_t toIntDef(const QString& text, std::int32_t fallback)
{
    return tryParseInt(text).value_or(fallback);
}

QString convertErrorText(const ConvertError& error)
{
    QString text = error.message;
    if (!text.isEmpty() && text.back() > u'.')
        text += u'.';
    return text;
}

void showConvertError(QWidget* parent, const ConvertError& error)
{
    tooldialogs::message(parent, QMessageBox::Critical, QApplication::applicationName(),
                         convertErrorText(error), QMessageBox::Ok);
}

ToolForm::ToolForm(const QString& className, QWidget* parent)
{
    initResources();
    form_ = std::make_unique<dfm::Form>(className, parent, false);
    if (form_->window)
        form_->fallback = [](const dfm::Event&) {};
}

ToolForm::~ToolForm()
{
    delete form_->window.data();
    form_.reset();
}

QWidget* ToolForm::window() const
{
    return form_->window.data();
}

QWidget* ToolForm::control(const char* name) const
{
    return form_->window ? qobject_cast<QWidget*>(form_->find(QLatin1String(name))) : nullptr;
}

QString ToolForm::editText(const char* name) const
{
    auto* edit = qobject_cast<QLineEdit*>(control(name));
    return edit ? edit->text() : QStringLiteral("0");
}

void ToolForm::guarded(const std::function<void()>& work) const
{
    try {
        work();
    } catch (const ConvertError& e) {
        showConvertError(window(), e);
    }
}

void UpDown::bind(dfm::Form& form, const QString& name)
{
    if (const dfm::Node* node = form.nonVisualNode(name)) {
        associate = qobject_cast<QLineEdit*>(form.find(node->stringProp("Associate", QString())));
        thousands = node->boolProp("Thousands", true);
        position = node->intProp("Position", 0);
        max = node->intProp("Max", 100);
        min = node->intProp("Min", 0);
    }
    pending = position < min ? min : std::min(position, max);
    auto* widget = qobject_cast<QWidget*>(form.find(name));
    if (!widget)
        return;
    for (QToolButton* arrow : widget->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        QObject::disconnect(arrow, nullptr, widget, nullptr);
        const Qt::ArrowType type = arrow->arrowType();
        const int s = type == Qt::UpArrow || type == Qt::RightArrow ? 1 : -1;
        QObject::connect(arrow, &QToolButton::clicked, arrow, [this, s] { step(s); });
    }
}

std::int32_t UpDown::clamp(std::int64_t v) const
{
    const std::int64_t lo = std::min(min, max), hi = std::max(min, max);
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

bool UpDown::syncFromText()
{
    if (!associate)
        return true;
    QString text = associate->text();
    if (thousands)
        text.remove(QLocale(QLocale::English).groupSeparator());
    const QByteArray bytes = text.toLatin1();
    std::int64_t v = 0;
    if (!bytes.isEmpty()) {
        char* end = nullptr;
        errno = 0;
        const long long parsed = std::strtoll(bytes.constData(), &end, 10);
        if (errno != 0 || end == bytes.constData() || *end != '\0')
            return false;
        v = parsed;
    }
    if (v < std::min(min, max) || v > std::max(min, max))
        return false;
    pending = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t UpDown::value()
{
    if (syncFromText())
        position = pending;
    return position;
}

void UpDown::setPosition(std::int32_t p)
{
    if (syncFromText())
        position = pending;
    if (p == position)
        return;
    position = p;
    pending = clamp(p);
    updateText();
}

void UpDown::setRange(std::int32_t lo, std::int32_t hi)
{
    min = lo;
    max = hi;
    pending = clamp(pending);
}

void UpDown::step(int s)
{
    syncFromText();
    if (max < min)
        s = -s;
    const std::int32_t before = pending;
    pending = clamp(std::int64_t{pending} + s);
    if (pending != before)
        updateText();
    position = pending;
}

void UpDown::updateText()
{
    if (!associate)
        return;
    const QString text = thousands ? QLocale(QLocale::English).toString(pending) : QString::number(pending);
    if (text == associate->text())
        return;
    associate->setText(text);
    if (onChange)
        onChange();
}

// The panels are the colour modifier's targets too: one way of keeping a panel's colour.
std::uint32_t panelColour(const QWidget* panel)
{
    return ColourModifier::widgetColour(panel);
}

void setPanelColour(QWidget* panel, std::uint32_t rgb)
{
    ColourModifier::setWidgetColour(panel, rgb);
}

QWidget* popupComponent(const dfm::Form& form)
{
    QMenu* menu = form.findMenu(QStringLiteral("ColourMenu"));
    if (!menu)
        return nullptr;
    return qobject_cast<QWidget*>(menu->property("PopupComponent").value<QObject*>());
}

gr32::Rect fitRect(int vw, int vh, int iw, int ih)
{
    if (vw <= 0 || vh <= 0 || iw <= 0 || ih <= 0)
        return {};
    const float rh = static_cast<float>(vh) / static_cast<float>(ih);
    const float rw = static_cast<float>(vw) / static_cast<float>(iw);
    int w = 0, h = 0;
    if (rh > rw) {
        w = vw;
        h = static_cast<int>(std::nearbyint(rw * static_cast<float>(ih)));
    } else {
        w = static_cast<int>(std::nearbyint(rh * static_cast<float>(iw)));
        h = vh;
    }
    return {0, 0, std::max(w, 0), std::max(h, 0)};
}

Point previewToImage(int vw, int vh, int iw, int ih, double x, double y)
{
    const gr32::Rect r = fitRect(vw, vh, iw, ih);
    float fx = 1, fy = 1;
    if (!r.isEmpty()) {
        fx = 1.0f / (static_cast<float>(r.width()) / static_cast<float>(iw));
        fy = 1.0f / (static_cast<float>(r.height()) / static_cast<float>(ih));
    }
    return {static_cast<int>(std::trunc(static_cast<float>(x) * fx)),
            static_cast<int>(std::trunc(static_cast<float>(y) * fy))};
}

void showPreview(QLabel* label, const Img32& image)
{
    if (!label || label->width() <= 0 || label->height() <= 0)
        return;
    Img32 canvas;
    canvas.setSize(label->width(), label->height(),
                   0xFF000000u | label->palette().color(QPalette::Window).rgb());
    const gr32::Rect fit = fitRect(canvas.width, canvas.height, image.width, image.height);
    if (!image.isEmpty() && !fit.isEmpty()) {
        gr32::Rect clip{0, 0, canvas.width, canvas.height};
        canvas.transfer(fit, clip, image, {0, 0, image.width, image.height}, 0, 1, 0, 255);
    }
    const QImage picture(reinterpret_cast<const uchar*>(canvas.pixels.data()), canvas.width, canvas.height,
                         canvas.width * 4, QImage::Format_RGB32);
    label->setPixmap(QPixmap::fromImage(picture.copy()));
}

void setEditText(QLineEdit* edit, const QString& text, const std::function<void()>& changed)
{
    if (!edit || edit->text() == text)
        return;
    edit->setText(text);
    if (changed)
        changed();
}

#ifdef ZENDRY_HARDWARE_EXTENDED
Extended Extended::sqrt() const
{
    return fromLongDouble(std::sqrt(v_));
}

std::int64_t Extended::toInt64() const
{
    constexpr long double limit = 9223372036854775808.0L; // 2^63
    if (!(std::fabs(v_) < limit))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v_);
}

// The x87 layout in memory: the significand in the low eight bytes, then sign and exponent.
ExtendedBits Extended::bits() const
{
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &v_, sizeof v_);
    ExtendedBits b;
    std::memcpy(&b.significand, raw, 8);
    const auto top = static_cast<std::uint16_t>(raw[8] | (raw[9] << 8));
    b.negative = (top & 0x8000) != 0;
    b.exponent = static_cast<std::uint16_t>(top & 0x7FFF);
    return b;
}

Extended Extended::fromBits(const ExtendedBits& b)
{
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &b.significand, 8);
    const auto top = static_cast<std::uint16_t>(b.exponent | (b.negative ? 0x8000 : 0));
    raw[8] = static_cast<unsigned char>(top);
    raw[9] = static_cast<unsigned char>(top >> 8);
    Extended e;
    std::memcpy(&e.v_, raw, sizeof e.v_);
    return e;
}
#endif

std::array<std::uint8_t, 24> writeMaskRecord(const MaskRecord& r)
{
    std::array<std::uint8_t, 24> out{};
    const std::int32_t v[6] = {r.originX, r.originY, r.diameter, r.fade, r.maskColour, r.backgroundColour};
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 4; ++b)
            out[static_cast<std::size_t>(i * 4 + b)] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(v[i]) >> (8 * b));
    return out;
}

bool readMaskRecord(const std::uint8_t* data, std::size_t size, MaskRecord& out)
{
    if (!data || size != 24)
        return false;
    std::int32_t v[6];
    for (int i = 0; i < 6; ++i) {
        std::uint32_t w = 0;
        for (int b = 0; b < 4; ++b)
            w |= std::uint32_t{data[i * 4 + b]} << (8 * b);
        v[i] = static_cast<std::int32_t>(w);
    }
    out = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

namespace {

// The pictures are written once over the arithmetic type so that the integer format can be shown
// to draw the very same pixels as the hardware one.
template <class X>
void renderLampMaskIn(Img32& image, int ox, int oy, int diameter, int fade, std::uint32_t mask,
                      std::uint32_t background, int edgeLevel, int darkLevel)
{
    if (image.width < 1 || image.height < 1)
        return;
    const double d = diameter, f = fade;
    const X eD(diameter), eF(fade), e255(255);
    const X ringWidth = eF - eD;
    const std::uint32_t edge = 0xFF000000u + (static_cast<std::uint32_t>(edgeLevel) & 0xFFu) * 0x010101u;
    X m[3], b[3];
    for (int c = 0; c < 3; ++c) {
        m[c] = X(static_cast<int>(maskChannelOf(mask, 16 - 8 * c)));
        b[c] = X(static_cast<int>(maskChannelOf(background, 16 - 8 * c)));
    }
    for (int y = 0; y < image.height; ++y) {
        const std::int64_t dy = std::int64_t{y} - oy;
        std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            const std::int64_t dx = std::int64_t{x} - ox;
            // An origin typed far outside the picture still squares exactly: in 64 unsigned bits.
            const std::uint64_t ux = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
            const std::uint64_t uy = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
            const double r = X(ux * ux + uy * uy).sqrt().toDouble();
            if (d > r) {
                row[x] = mask;
            } else if (f > r) {
                const X q = (X(r) - eD) / ringWidth;
                const double xw = (q * e255).toDouble();
                const X ex(xw), u = e255 - ex;
                std::uint32_t out = 0xFF000000u;
                for (int c = 0; c < 3; ++c) {
                    const X v = m[c] * u / e255 + b[c] * ex / e255;
                    out += (static_cast<std::uint32_t>(v.toInt64()) & 0xFFu) << (16 - 8 * c);
                }
                row[x] = out;
            } else {
                row[x] = edge;
            }
        }
    }
    image.pixel(0, image.height - 1) =
        0xFF000000u + (static_cast<std::uint32_t>(darkLevel) & 0xFFu) * 0x010101u;
}

template <class X> int renderReelGradientIn(Img32& image, const GradientParams& p)
{
    const int w = std::max(image.width, 0), h = std::max(image.height, 0);
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFFFFFFFFu);
    if (w == 0 || h == 0)
        return 0;
    const int lines = p.vertical ? w : h;
    for (int i = 0; i < lines; ++i) {
        const std::int64_t d = std::llabs(std::int64_t{i} - p.originY);
        std::uint32_t colour = 0xFF000000u;
        if (p.bandHeight > d) {
            colour = p.colour;
        } else if (p.fade > d) {
            const X t = (X(d) - X(p.bandHeight)) / (X(p.fade) - X(p.bandHeight)) * X(255);
            const auto k = static_cast<std::int64_t>(std::trunc(t.toDouble()));
            colour = 0xFF000000u;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const std::int64_t c = std::max<std::int64_t>(maskChannelOf(p.colour, shift) - k, 0);
                colour |= static_cast<std::uint32_t>(c) << shift;
            }
        }
        if (p.vertical)
            for (int y = 0; y < h; ++y)
                image.pixel(i, y) = colour;
        else
            std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(i) * w, w, colour);
    }
    if (p.vertical || p.originX == 0)
        return 0;
    std::int64_t n = 0, first = 0;
    float step = 0;
    std::int64_t start = 0;
    const X span = X(p.levelHi) - X(p.levelLo);
    if (p.leftToRight) {
        n = p.originX;
        step = (span / X(p.originX)).toFloat();
        start = p.levelLo & 0xFF;
    } else {
        if (w == p.originX)
            return p.levelLo == p.levelHi ? 2 : 1;
        n = std::int64_t{w} - p.originX;
        first = p.originX;
        step = (X(0) - span / X(n)).toFloat();
        start = p.levelHi & 0xFF;
    }
    const std::int64_t from = std::max<std::int64_t>(0, -first), to = std::min<std::int64_t>(n, w - first);
    for (std::int64_t c = from; c < to; ++c) {
        const std::int64_t level = (X(c) * X(step) + X(start)).toInt64();
        const std::uint32_t grey = 0xFF000000u + (static_cast<std::uint32_t>(level) & 0xFFu) * 0x010101u;
        const auto column = static_cast<int>(first + c);
        for (int y = 0; y < h; ++y)
            image.pixel(column, y) = grey;
    }
    return 0;
}

} // namespace

void renderLampMask(Img32& image, int ox, int oy, int diameter, int fade, std::uint32_t mask,
                    std::uint32_t background, int edgeLevel, int darkLevel)
{
    renderLampMaskIn<Extended>(image, ox, oy, diameter, fade, mask, background, edgeLevel, darkLevel);
}

int renderReelGradient(Img32& image, const GradientParams& p)
{
    return renderReelGradientIn<Extended>(image, p);
}

void renderLampMaskInIntegers(Img32& image, int ox, int oy, int diameter, int fade, std::uint32_t mask,
                              std::uint32_t background, int edgeLevel, int darkLevel)
{
    renderLampMaskIn<SoftExtended>(image, ox, oy, diameter, fade, mask, background, edgeLevel, darkLevel);
}

int renderReelGradientInIntegers(Img32& image, const GradientParams& p)
{
    return renderReelGradientIn<SoftExtended>(image, p);
}

QString gradientResultText(int result)
{
    if (result == 1)
        return QStringLiteral("Floating point division by zero");
    if (result == 2)
        return QStringLiteral("Invalid floating point operation");
    return {};
}

} // namespace devmask
