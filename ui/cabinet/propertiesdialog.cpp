// The Cabinet's simple properties dialog for the picked item of a classic layout: a form of rows
// built in code that writes back into the item's typed entry on OK. Only the fields the user
// changed are written, and every number row's range reaches the value stored, so opening and
// accepting the dialog never alters a field the user did not touch.
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Indexed by the kind of the picked item. Entry 7 has no title because editProperties turns that
// kind away before it reads the table.
const char* const kKindTitles[] = {"Image",       "Reel",   "Shape lamp", "Bitmap lamp", "Label",
                                   "7-seg digit", "Button", nullptr,      "VFD"};

// The caption is white on dark colours and black on light ones, so it stays readable: 0x000080 has
// lightness 64 and gets white, 0xFFFFFF gets black.
QString colourButtonStyle(std::uint32_t rgb)
{
    const QColor c = QColor::fromRgb(0xFF000000u | rgb);
    return QStringLiteral("QPushButton{background:%1;color:%2}")
        .arg(c.name(QColor::HexRgb), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black"));
}

// The rows of one dialog and what they started from.
class PropertyForm {
public:
    // The form keeps references only, so dialog and layout must outlive it. The row widgets are
    // children of the dialog, which deletes them; the pointers handed out by the row methods are
    // good until then.
    PropertyForm(QDialog& dialog, QFormLayout& form) : dialog_(dialog), form_(form) {}

    // A spin box over [lo, hi], widened to hold the stored value so that it is never clamped.
    QSpinBox* number(const QString& label, int lo, int hi, int shown)
    {
        auto* box = new QSpinBox(&dialog_);
        box->setObjectName(label);
        // The range must be set before the value, because a new QSpinBox covers 0 to 99 and would
        // cut a stored 500 down to 99. A stored 20 in a row meant for 0 to 15 widens the range to
        // 0 to 20.
        box->setRange(std::min(lo, shown), std::max(hi, shown));
        box->setValue(shown);
        form_.addRow(label, box);
        return box;
    }
    QLineEdit* text(const QString& label, const std::string& utf8)
    {
        // Text given to the constructor does not count as modified, which applyText relies on.
        // Bytes that are not valid UTF-8 show as replacement characters here, while the stored
        // bytes stay as they are.
        auto* edit =
            new QLineEdit(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), &dialog_);
        edit->setObjectName(label);
        form_.addRow(label, edit);
        return edit;
    }
    QCheckBox* check(const QString& label, bool on)
    {
        auto* box = new QCheckBox(&dialog_);
        box->setObjectName(label);
        box->setChecked(on);
        form_.addRow(label, box);
        return box;
    }
    // The chosen file goes into pictureBuffer, not into the layout, so that cancelling the dialog
    // discards it. There is one buffer for the whole form, so a kind can have only one picture
    // row; a second row would overwrite the first one's choice.
    void picture(const QString& label)
    {
        auto* button = new QPushButton(QStringLiteral("Load image..."), &dialog_);
        button->setObjectName(label);
        form_.addRow(label, button);
        QObject::connect(button, &QPushButton::clicked, &dialog_, [this, button] {
            QFileDialog chooser(&dialog_, QStringLiteral("Choose bitmap"), QString(),
                                QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif)"));
            chooser.setOption(QFileDialog::DontUseNativeDialog);
            chooser.setFileMode(QFileDialog::ExistingFile);
            // Every failure on the way out, whether a cancelled chooser, an unreadable image or an
            // empty conversion, leaves an earlier successful choice in place.
            if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
                return;
            const QImage image(chooser.selectedFiles().front());
            if (image.isNull())
                return;
            // The image is re-encoded as BMP whatever the format of the chosen file, so the entry
            // receives BMP bytes even from a PNG or JPEG.
            tamb::Bytes bmp = imageToBmpBytes(image);
            if (bmp.empty())
                return;
            pictureBuffer = std::move(bmp);
            button->setText(QStringLiteral("Loaded %1x%2").arg(image.width()).arg(image.height()));
        });
    }
    // The row's picked colour, -1 until the user picks one.
    std::shared_ptr<int> colour(const QString& label, std::uint32_t current)
    {
        // Shared between the click handler, which writes it, and the caller's write-back step,
        // which reads it after the dialog closes. The mark -1 lies outside 0 to 0xFFFFFF, so
        // picking black, which is 0, still counts as a choice.
        auto picked = std::make_shared<int>(-1);
        auto* button = new QPushButton(QStringLiteral("Pick colour..."), &dialog_);
        button->setObjectName(label);
        button->setStyleSheet(colourButtonStyle(current));
        form_.addRow(label, button);
        QObject::connect(button, &QPushButton::clicked, &dialog_, [this, button, picked] {
            QColorDialog chooser(&dialog_);
            chooser.setWindowTitle(QStringLiteral("Colour"));
            chooser.setOption(QColorDialog::DontUseNativeDialog);
            if (chooser.exec() != QDialog::Accepted || !chooser.selectedColor().isValid())
                return;
            // The mask drops the alpha byte that rgb() carries in its top bits; left in, it would
            // make the int negative and applyColour would take it for no choice.
            const auto rgb = static_cast<int>(chooser.selectedColor().rgb() & 0xFFFFFF);
            *picked = rgb;
            button->setStyleSheet(colourButtonStyle(static_cast<std::uint32_t>(rgb)));
        });
        return picked;
    }

    // BMP bytes of the last picture loaded in this dialog. Empty means that none was chosen, and
    // the write-back then leaves the entry's picture alone.
    tamb::Bytes pictureBuffer;

private:
    QDialog& dialog_;
    QFormLayout& form_;
};

// Writes a number row back when its value differs from the stored one.
template <typename T> void applyNumber(const QSpinBox* box, T& field)
{
    // A stored value shown as it is was never clamped by number(), so it compares equal here and
    // the field is not written.
    if (box->value() != static_cast<int>(field))
        field = static_cast<T>(box->value());
}

void applyText(const QLineEdit* edit, std::string& field)
{
    // Unchanged captions keep their bytes (a Windows-1252 caption is not turned into UTF-8).
    if (edit->isModified()) {
        const QByteArray utf8 = edit->text().toUtf8();
        field.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
}

void applyCheck(const QCheckBox* box, bool& field)
{
    // No comparison is needed: an untouched box still holds the value it was given, so writing it
    // back changes nothing.
    field = box->isChecked();
}

void applyColour(const std::shared_ptr<int>& picked, std::uint32_t& field)
{
    // Without a pick the field keeps all its bits, including those above the 24 of a colour.
    if (*picked >= 0)
        field = static_cast<std::uint32_t>(*picked);
}

} // namespace

// Runs in three stages: find the picked entry in the layout, build the rows for its kind, and
// write back once the dialog is accepted. Each kind sets the four geometry pointers and, where it
// has fields of its own, an applyOwn step that reads the row widgets. The dialog is modal, so
// form, widgets and pointers all live on until the write-back is done.
void Cabinet::editProperties()
{
    if (!editMode || !picked || !hasLayout || pickNumber < 0) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Properties"),
                        editMode ? QStringLiteral("Select a component first (click it in Edit Mode).")
                                 : QStringLiteral("Enable Edit Mode (Ctrl+E), then select a component."),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    const int kind = pickKind;
    // These kinds have no rows below and no usable title, so nothing opens for them.
    if (kind < 0 || kind > 8 || kind == 7)
        return;
    // Called before any row reads the layout, so that the rows start from whatever positions it
    // stores there.
    storePositionsInLayout();
    // Kind 8 keeps its geometry in fields of the layout itself and not in a list, so it needs no
    // index and counts as found.
    const int index = kind == 8 ? 0 : pickedListIndex();
    // Generic because each list holds a different entry type. A negative index means no entry and
    // is rejected before the cast, which would otherwise turn it into a huge number.
    auto inList = [index](const auto& list) {
        return index >= 0 && static_cast<std::size_t>(index) < list.size();
    };
    const bool found = kind == 0   ? inList(layout.bitmaps)
                       : kind == 1 ? inList(layout.reels)
                       : kind == 2 ? inList(layout.lamps)
                       : kind == 3 ? inList(layout.lampImages)
                       : kind == 4 ? inList(layout.labels)
                       : kind == 5 ? inList(layout.sevenSegs)
                       : kind == 6 ? inList(layout.buttons)
                                   : true;
    if (!found)
        return;
    const auto i = static_cast<std::size_t>(index);

    QDialog dialog(this);
    dialog.setWindowTitle(QString::fromLatin1(kKindTitles[kind]) + QStringLiteral(" Properties"));
    auto* formLayout = new QFormLayout(&dialog);
    PropertyForm form(dialog, *formLayout);

    // The entry's position and size, wherever it lives.
    std::int32_t *px = nullptr, *py = nullptr, *pw = nullptr, *ph = nullptr;
    // The pointers aim straight into the list element, so the list must not grow or shrink while
    // the dialog is open; a reallocation would leave them dangling.
    auto bind = [&](auto& e) { px = &e.x, py = &e.y, pw = &e.width, ph = &e.height; };
    // Holds the write-back of the fields that only this kind has. It captures the row widgets by
    // pointer and the form by reference, so it must run before this method returns.
    std::function<void()> applyOwn;
    switch (kind) {
    case 0: {
        bind(layout.bitmaps[i]);
        form.picture(QStringLiteral("Bitmap (artwork)"));
        // The entry is looked up again by index when the step runs; the captured values are the
        // index and the widgets, not the old field contents.
        applyOwn = [this, i, &form] {
            if (!form.pictureBuffer.empty())
                layout.bitmaps[i].picture = form.pictureBuffer;
        };
        break;
    }
    case 1: {
        tamb::LayoutReel& r = layout.reels[i];
        bind(r);
        QSpinBox* number = form.number(QStringLiteral("Reel number (Number)"), 0, 15, r.number);
        QSpinBox* darkness = form.number(QStringLiteral("Darkness (0-255)"), 0, 255, r.darkness);
        QCheckBox* lamps = form.check(QStringLiteral("Reel lamps"), r.lampsShown);
        QSpinBox* stops = form.number(QStringLiteral("Stops"), 1, 64, r.stops);
        form.picture(QStringLiteral("Band strip (BMP)"));
        applyOwn = [this, i, number, darkness, lamps, stops, &form] {
            tamb::LayoutReel& e = layout.reels[i];
            applyNumber(number, e.number);
            applyNumber(darkness, e.darkness);
            applyCheck(lamps, e.lampsShown);
            applyNumber(stops, e.stops);
            if (!form.pictureBuffer.empty())
                e.bandPicture = form.pictureBuffer;
        };
        break;
    }
    case 2: {
        tamb::LayoutLamp& l = layout.lamps[i];
        bind(l);
        QSpinBox* number = form.number(QStringLiteral("Lamp number (Hint)"), 0, 2047, l.number);
        QLineEdit* caption = form.text(QStringLiteral("Caption"), l.caption);
        auto lit = form.colour(QStringLiteral("Lit colour"), l.onColour);
        auto unlit = form.colour(QStringLiteral("Unlit colour"), l.offColour);
        QSpinBox* shape = form.number(QStringLiteral("Shape (0=rect 2=oval)"), 0, 10, l.shape);
        applyOwn = [this, i, number, caption, lit, unlit, shape] {
            tamb::LayoutLamp& e = layout.lamps[i];
            applyNumber(number, e.number);
            applyText(caption, e.caption);
            applyColour(lit, e.onColour);
            applyColour(unlit, e.offColour);
            applyNumber(shape, e.shape);
        };
        break;
    }
    case 3: {
        tamb::LayoutLampImage& l = layout.lampImages[i];
        bind(l);
        QSpinBox* number = form.number(QStringLiteral("Lamp number (Hint)"), 0, 2047, l.number);
        form.picture(QStringLiteral("Lit bitmap"));
        applyOwn = [this, i, number, &form] {
            tamb::LayoutLampImage& e = layout.lampImages[i];
            applyNumber(number, e.number);
            if (!form.pictureBuffer.empty()) {
                e.onPicture = form.pictureBuffer;
                // A lamp without an unlit picture takes the newly loaded one for both states. If
                // it already has an unlit picture, only the lit one is replaced.
                if (e.offPicture.empty())
                    e.offPicture = form.pictureBuffer;
            }
        };
        break;
    }
    case 4: {
        tamb::LayoutLabel& l = layout.labels[i];
        bind(l);
        QLineEdit* caption = form.text(QStringLiteral("Caption"), l.caption);
        QSpinBox* font = form.number(QStringLiteral("Font px"), 6, 200, l.fontHeight > 0 ? l.fontHeight : 13);
        auto colour = form.colour(QStringLiteral("Text colour"), l.fontColour);
        applyOwn = [this, i, caption, font, colour] {
            tamb::LayoutLabel& e = layout.labels[i];
            applyText(caption, e.caption);
            applyNumber(font, e.fontHeight);
            applyColour(colour, e.fontColour);
        };
        break;
    }
    case 5: {
        tamb::LayoutSevenSeg& s = layout.sevenSegs[i];
        bind(s);
        QSpinBox* number = form.number(QStringLiteral("Digit index (Tag)"), 0, 39, s.number);
        applyOwn = [this, i, number] { applyNumber(number, layout.sevenSegs[i].number); };
        break;
    }
    case 6: {
        tamb::LayoutButton& b = layout.buttons[i];
        bind(b);
        QSpinBox* sw = form.number(QStringLiteral("Switch #"), 0, 127, b.switchNumber);
        QSpinBox* key = form.number(QStringLiteral("Shortcut key (ASCII)"), 0, 255, b.key);
        // The range starts at -1 because that value stands for no linked lamp and must remain
        // selectable.
        QSpinBox* lamp = form.number(QStringLiteral("Linked lamp (-1=none)"), -1, 2047, b.lamp);
        QCheckBox* coin = form.check(QStringLiteral("Coin input"), b.coin);
        QLineEdit* caption = form.text(QStringLiteral("Caption"), b.caption);
        form.picture(QStringLiteral("Button bitmap"));
        applyOwn = [this, i, sw, key, lamp, coin, caption, &form] {
            tamb::LayoutButton& e = layout.buttons[i];
            applyNumber(sw, e.switchNumber);
            applyNumber(key, e.key);
            applyNumber(lamp, e.lamp);
            applyCheck(coin, e.coin);
            applyText(caption, e.caption);
            if (!form.pictureBuffer.empty()) {
                // The loaded bitmap becomes the picture of the unpressed or unlit state named by
                // this field; no other picture field of the entry is touched.
                e.offPicture = form.pictureBuffer;
                e.noPicture = false; // drawn as a picture from now on
            }
        };
        break;
    }
    case 8:
        // Its geometry is all that can be edited, so applyOwn stays empty for this kind.
        px = &layout.alphaX, py = &layout.alphaY, pw = &layout.alphaWidth, ph = &layout.alphaHeight;
        break;
    default: return;
    }

    // Added after the switch so that position and size follow the kind's own rows. By now the four
    // pointers are set, because every case that reaches this line assigns them.
    QSpinBox* x = form.number(QStringLiteral("X"), -9999, 9999, *px);
    QSpinBox* y = form.number(QStringLiteral("Y"), -9999, 9999, *py);
    QSpinBox* w = form.number(QStringLiteral("Width"), 0, 9999, *pw);
    QSpinBox* h = form.number(QStringLiteral("Height"), 0, 9999, *ph);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    formLayout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel or closing the window ends here, before any row has been written to the entry.
    if (dialog.exec() != QDialog::Accepted)
        return;

    applyNumber(x, *px);
    applyNumber(y, *py);
    applyNumber(w, *pw);
    applyNumber(h, *ph);
    // Calling an empty std::function would throw, and kind 8 leaves it empty.
    if (applyOwn)
        applyOwn();
    // Comes last so that it runs with the geometry and the kind's own fields already written.
    refreshRenderers();
}
