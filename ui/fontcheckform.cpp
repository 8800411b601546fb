/*
 * Checks the fonts named by a layout's components against those the application knows and shows
 * the result in a form. A refresh decodes each record and passes its font values through one
 * check, which looks the name up, writes its line on first sight and then reports and counts
 * missing ones. The cache of names decides both whether a lookup is needed and whether a line is
 * written, so it is emptied together with the list. A check box swaps the list for the game's font
 * files.
 */
#include "ui/fontcheckform.h"

#include "layout/layout.h"
#include "layout/rectags.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <array>

namespace {

// Lamp text fonts 1 to 8 and the text tags whose presence puts each in use.
constexpr std::array<std::pair<int, int>, 8> kFontCheckLampFonts = {
    {{25, 38}, {26, 39}, {29, 40}, {30, 41}, {78, 82}, {79, 83}, {80, 84}, {81, 85}}};

// A font value: a little-endian length and that many bytes in the local 8-bit encoding; empty
// when the value is short or its length runs past its end.
QString fontCheckName(const tamb::Bytes& value)
{
    if (value.size() < 4)
        return {};
    const std::uint32_t length = tamb::readLe32(value.data());
    // The size is at least 4 here, so the subtraction cannot wrap. A nine-byte value with length 5
    // passes, while length 6 is refused.
    if (length > value.size() - 4)
        return {};
    return QString::fromLocal8Bit(reinterpret_cast<const char*>(value.data() + 4), qsizetype(length));
}

} // namespace

FontCheckForm::FontCheckForm(QWidget* parent, Host host)
    : host_(std::move(host)),
      form_(std::make_unique<dfm::Form>(QStringLiteral("TFONTCHECKFORM"), parent, false))
{
    // Dropping a form without a window makes built() false, which turns refresh into a no-op.
    if (!form_->window) {
        form_.reset();
        return;
    }
    // The window is closed and shown again by later checks, so closing must not delete it.
    form_->window->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->bind(QStringLiteral("okButtonClick"), [this] { form_->window->close(); });
    form_->bind(QStringLiteral("ShowFontClick"), [this] {
        auto* loaded = qobject_cast<QCheckBox*>(form_->find(QStringLiteral("LoadedFonts")));
        // The look of a line is fixed when it is inserted, so the change needs a new check. While
        // the font files are listed there is nothing to restyle.
        if (!loaded || !loaded->isChecked())
            refresh(true);
    });
    form_->bind(QStringLiteral("LoadedFontsClick"), [this] {
        auto* loaded = qobject_cast<QCheckBox*>(form_->find(QStringLiteral("LoadedFonts")));
        if (loaded && loaded->isChecked())
            showFontFiles();
        else
            refresh(true);
    });
}

FontCheckForm::~FontCheckForm() = default;

void FontCheckForm::showFontFiles()
{
    auto* list = qobject_cast<QPlainTextEdit*>(form_->find(QStringLiteral("FontList")));
    if (!list)
        return;
    list->clear();
    if (host_.fontFiles)
        for (const QString& file : host_.fontFiles())
            list->appendPlainText(file);
}

// The cache tells names apart by case but the family search does not, so "Arial" and "arial" get a
// line each with the same verdict.
bool FontCheckForm::isFontMissing(const QString& name)
{
    if (const auto it = cache_.find(name); it != cache_.end())
        return it->second;
    const bool missing = !QFontDatabase::families().contains(name, Qt::CaseInsensitive);
    cache_[name] = missing;
    auto* list = form_ ? qobject_cast<QPlainTextEdit*>(form_->find(QStringLiteral("FontList"))) : nullptr;
    if (!list)
        return missing;
    auto* showFont = qobject_cast<QCheckBox*>(form_->find(QStringLiteral("ShowFont")));
    QTextCursor cursor(list->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; inserting another would leave a blank first line.
    if (!list->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat look;
    look.setForeground(missing ? QColor(Qt::red) : QColor(Qt::black));
    if (!missing && showFont && showFont->isChecked())
        look.setFontFamilies({name});
    cursor.insertText(name + (missing ? QStringLiteral(" - Missing") : QStringLiteral(" - OK")), look);
    return missing;
}

// A missing font is reported even when its text is absent, but counted only when counted is set.
// The lookup runs in either case, so unused fonts are listed too.
void FontCheckForm::checkFont(const tamb::RecTagEntry* value, bool counted, bool report, int number, int type)
{
    if (!value)
        return;
    const QString name = fontCheckName(value->value);
    if (name.isEmpty() || !isFontMissing(name))
        return;
    if (report && host_.report)
        host_.report(QStringLiteral("Component Number %1 Type %2 Font \"%3\" Missing")
                         .arg(number)
                         .arg(QLatin1String(tamb::componentTypeName(std::uint32_t(type))))
                         .arg(name));
    if (counted)
        ++missing_;
}

void FontCheckForm::refresh(bool report)
{
    if (!built())
        return;
    if (auto* list = qobject_cast<QPlainTextEdit*>(form_->find(QStringLiteral("FontList"))))
        list->clear();
    // Without this, names seen before would get no line in the emptied list, and fonts installed
    // since would still count as missing.
    cache_.clear();
    missing_ = 0;
    if (host_.layout) {
        for (const tamb::LayoutRecord& rec : host_.layout().records) {
            if (rec.type == tamb::kScreenHeaderType)
                continue;
            tamb::RecTags t;
            // Records that do not decode, or whose base tag 61 is not zero, are left out of the
            // check.
            if (!rec.decode(t) || tamb::tagInt(t.base, 61, 0) != 0)
                continue;
            const int number = tamb::tagInt(t.base, 5, 0);
            // Either tag being present, whatever its value, puts the component's main font in use.
            const bool caption = tamb::findTag(t.base, 63) || tamb::findTag(t.base, 40);
            checkFont(tamb::findTag(t.base, 39), caption, report, number, t.type);
            if (t.type != 4)
                continue;
            // For the pair 25 and 38, the font in tag 25 counts as missing only if tag 38 exists.
            for (const auto& [font, text] : kFontCheckLampFonts)
                checkFont(tamb::findTag(t.typeTags, font), tamb::findTag(t.typeTags, text) != nullptr, report,
                          number, t.type);
        }
    }
    if (auto* count = qobject_cast<QLabel*>(form_->find(QStringLiteral("FontCount"))))
        count->setText(QString::number(host_.fontFiles ? host_.fontFiles().size() : 0));
    if (missing_ > 0 || report) {
        form_->window->show();
        form_->window->raise();
    } else {
        form_->window->close();
    }
}
