// The arrangement of the selection (align, space, centre, mirror, rotate, size) with its one
// Undo, the layout's own size, and the small windows that ask for them: "Alignment", "Size",
// "Adjust Size" and "Renumber".
#include "editors/bmp32.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designcommands.h"
#include "ui/designer/zidproperties.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// Limits that the Adjust Size window clamps typed numbers into before they reach setLayoutSize,
// which does no clamping of its own.
constexpr int kArrangeMinWidth = 100, kArrangeMaxWidth = 5120;
constexpr int kArrangeMinHeight = 50, kArrangeMaxHeight = 2880;
// The highest lamp number renumberLamps may write. A lamp whose new number would pass it keeps its
// old one.
constexpr int kArrangeTopLamp = 623;

// One selected component that the index knows, with its rectangle as the arrangement changes it.
struct ArrangeItem {
    // Index into layout.records, not a component id. It serves only within one operation; what
    // must last longer, such as alignUndo, is keyed by id.
    int record;
    QRect rect;
};

// Keeps the order of the selection, which decides whose centre arrangeEdges takes in mode 2.
// Selected records without an indexed rectangle are dropped, so the result can be shorter than the
// selection, or empty.
std::vector<ArrangeItem> arrangeItems(const Cabinet& c)
{
    std::vector<ArrangeItem> items;
    for (int s : c.selection) {
        QRect r;
        if (MainWindow::indexedRect(c, s, r))
            items.push_back({s, r});
    }
    return items;
}

QRect arrangeUnion(const std::vector<ArrangeItem>& items)
{
    // A null rectangle stands for "nothing yet", so the origin is not drawn into the union. It is
    // also the result for an empty list.
    QRect u;
    for (const ArrangeItem& i : items)
        u = u.isNull() ? i.rect : u.united(i.rect);
    return u;
}

void arrangeWriteBack(Cabinet& c, const std::vector<ArrangeItem>& items)
{
    for (const ArrangeItem& i : items)
        c.setComponentRect(i.record, i.rect.x(), i.rect.y(), i.rect.width(), i.rect.height());
}

// Modes 1 to 3 along one axis: the near edges to the nearest, the centres to the first
// selected non-zero centre, the far edges to the farthest. Sizes never change.
void arrangeEdges(std::vector<ArrangeItem>& items, int mode, bool horizontal)
{
    // alignSelection passes its mode on unfiltered, so 0 and the spacing and centring modes 4 to 6
    // have to fall through here without effect.
    if (items.empty() || mode < 1 || mode > 3)
        return;
    // Far edges are computed as start plus length throughout, because QRect::right() and bottom()
    // lie one less than that.
    auto start = [horizontal](const QRect& r) { return horizontal ? r.x() : r.y(); };
    auto length = [horizontal](const QRect& r) { return horizontal ? r.width() : r.height(); };
    int target = 0;
    if (mode == 1) {
        target = start(items.front().rect);
        for (const ArrangeItem& i : items)
            target = std::min(target, start(i.rect));
    } else if (mode == 3) {
        target = start(items.front().rect) + length(items.front().rect);
        for (const ArrangeItem& i : items)
            target = std::max(target, start(i.rect) + length(i.rect));
    } else {
        // If every centre is zero, target keeps its initial 0. The half length is rounded down
        // here and again when placing, so the item that gave the centre stays put: at 10 with
        // width 5 the centre is 12, and 12 - 2 is 10 again.
        for (const ArrangeItem& i : items)
            if (const int m = start(i.rect) + length(i.rect) / 2; m != 0) {
                target = m;
                break;
            }
    }
    for (ArrangeItem& i : items) {
        const int at = mode == 1 ? target : mode == 3 ? target - length(i.rect) : target - length(i.rect) / 2;
        if (horizontal)
            i.rect.moveLeft(at);
        else
            i.rect.moveTop(at);
    }
}

// Spacing along one axis: the rectangles in reading order, each row (or column) starting where
// its first member stands.
void arrangeSpace(std::vector<ArrangeItem>& items, bool horizontal, bool equally, int space)
{
    if (items.empty())
        return;
    auto along = [horizontal](const QRect& r) { return horizontal ? r.x() : r.y(); };
    auto across = [horizontal](const QRect& r) { return horizontal ? r.y() : r.x(); };
    auto length = [horizontal](const QRect& r) { return horizontal ? r.width() : r.height(); };
    auto thickness = [horizontal](const QRect& r) { return horizontal ? r.height() : r.width(); };
    // Indices are sorted instead of the items, so the vector keeps its selection order for
    // whatever step follows.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The position across the line weighs a thousand times the one along it. Spacing horizontally,
    // (x 50, y 10) gives 10050, (x 900, y 10) gives 10900 and (x 0, y 11) gives 11000. The sum is
    // 64-bit so that the product cannot overflow an int, and equal keys keep their selection
    // order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const QRect &ra = items[a].rect, &rb = items[b].rect;
        return std::int64_t{across(ra)} * 1000 + along(ra) < std::int64_t{across(rb)} * 1000 + along(rb);
    });
    int cursor = along(items[order.front()].rect);
    int rowStart = across(items[order.front()].rect);
    for (std::size_t k = 0; k < order.size(); ++k) {
        QRect& r = items[order[k]].rect;
        int step = 0;
        // Only equal spacing breaks into rows. An item opens a new row when it starts at least its
        // own thickness beyond the row's start: with rowStart 10 and height 20, y 30 opens one and
        // y 29 does not. That item is not moved; the cursor restarts from it.
        if (k > 0 && equally && across(r) > rowStart && across(r) >= rowStart + thickness(r)) {
            cursor = along(r);
            rowStart = across(r);
            step = length(r) + space;
        } else {
            if (horizontal)
                r.moveLeft(cursor);
            else
                r.moveTop(cursor);
            // Equal spacing leaves `space` between one item's end and the next one's start;
            // otherwise `space` is the distance between starts, whatever the sizes. From x 10 with
            // widths 30 and 50 and space 5, three items start at 10, 45 and 100 in the first case,
            // and at 10, 15 and 20 in the second.
            step = equally ? length(r) + space : space;
        }
        cursor += step;
    }
}

int arrangeRound(double v)
{
    // lround takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, where a plain cast
    // would cut both towards zero.
    return static_cast<int>(std::lround(v));
}

QLineEdit* arrangeEdit(const dfm::Form& form, const char* name)
{
    return qobject_cast<QLineEdit*>(form.find(QLatin1String(name)));
}

// A decimal whole number with "," ignored; 0 when the text is not one.
int arrangeDecimal(QString text)
{
    text.remove(QLatin1Char(','));
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

// Position of the checked button among the radio buttons under the control, in findChildren order.
// A missing control, or a group with nothing checked, gives 0 just like the first button, so
// callers should treat 0 as the choice that does nothing.
int formRadioIndex(const dfm::Form& form, const QString& control)
{
    auto* w = qobject_cast<QWidget*>(form.find(control));
    if (!w)
        return 0;
    int index = 0, k = 0;
    for (QRadioButton* b : w->findChildren<QRadioButton*>()) {
        if (b->isChecked())
            index = k;
        ++k;
    }
    return index;
}

// The window owns the lifetime here: closing deletes it, and its destroyed signal then deletes the
// form. Callers must neither delete the form nor use it once the window is gone. Null comes back
// when the form has no window, with the form already freed.
dfm::Form* newSelfClosingForm(const QString& className, QWidget* parent)
{
    auto* form = new dfm::Form(className, parent, false);
    QWidget* window = form->window;
    if (!window) {
        delete form;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, [form] { delete form; });
    return form;
}

int formEditInt(const dfm::Form& form, const QString& control)
{
    auto* e = qobject_cast<QLineEdit*>(form.find(control));
    if (!e)
        return 0;
    // Unlike arrangeDecimal, this does not drop commas, so "1,024" counts as no number and gives
    // 0, as do empty text and a value too large for int.
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// ---- the arrangement and its undo

void MainWindow::saveAlignUndo()
{
    Cabinet* c = editCabinet();
    // The ids are brought up to date before they are read below, since undoAlign finds the
    // components again by id alone.
    c->refreshComponentIds();
    // There is a single level of undo: each save replaces the one before.
    alignUndo.clear();
    for (const ArrangeItem& i : arrangeItems(*c))
        alignUndo.emplace_back(c->layout.records[static_cast<std::size_t>(i.record)].id, i.rect.topLeft());
}

void MainWindow::undoAlign()
{
    Cabinet* c = editCabinet();
    for (const auto& [id, at] : alignUndo) {
        const int record = c->recordWithId(id);
        QRect now;
        // Only the position is put back; the size is the current one, so a resize made after the
        // arrangement survives. Components whose id no longer resolves are skipped.
        if (record >= 0 && indexedRect(*c, record, now))
            c->setComponentRect(record, at.x(), at.y(), now.width(), now.height());
    }
    // Emptied so that a second Undo moves nothing.
    alignUndo.clear();
    refreshEditedCabinet(c);
}

// h and v choose what happens on each axis: 1 to 3 line up edges or centres, 4 and 5 space the
// items by sx or sy, 6 centres them in the layout, and 0 leaves the axis alone.
void MainWindow::alignSelection(int h, int sx, int v, int sy)
{
    Cabinet* c = editCabinet();
    // Lining up and spacing need a second component to relate to, while centring in the layout
    // works with one. Returning before the save keeps the earlier undo positions.
    if (c->selection.size() < 2 && h != 6 && v != 6)
        return;
    saveAlignUndo();
    std::vector<ArrangeItem> items = arrangeItems(*c);
    if (!items.empty()) {
        // The horizontal work comes before the vertical spacing, which sorts by the x positions it
        // finds in items and so sees the new ones.
        arrangeEdges(items, h, true);
        arrangeEdges(items, v, false);
        if (h == 4 || h == 5)
            arrangeSpace(items, true, h == 4, sx);
        if (v == 4 || v == 5)
            arrangeSpace(items, false, v == 4, sy);
        // Each item is centred by itself, not the group as a whole: in a layout 1000 wide, an item
        // of width 300 goes to x 350 and one of width 200 to x 400.
        for (ArrangeItem& i : items) {
            if (h == 6)
                i.rect.moveLeft((c->layout.width - i.rect.width()) / 2);
            if (v == 6)
                i.rect.moveTop((c->layout.height - i.rect.height()) / 2);
        }
        arrangeWriteBack(*c, items);
    }
    refreshEditedCabinet(c);
}

namespace {
// Every indexed component of a non-empty selection moved by `move` within the union of them all,
// after the positions were saved for Undo Align.
void arrangeInUnion(MainWindow& w, const std::function<void(QRect&, const QRect&)>& move)
{
    Cabinet* c = w.editCabinet();
    if (c->selection.empty())
        return;
    w.saveAlignUndo();
    std::vector<ArrangeItem> items = arrangeItems(*c);
    // Taken once, before anything moves, so that every component turns or mirrors about the same
    // rectangle.
    const QRect b = arrangeUnion(items);
    for (ArrangeItem& i : items)
        move(i.rect, b);
    arrangeWriteBack(*c, items);
    w.refreshEditedCabinet(c);
}
} // namespace

void MainWindow::flipSelection(bool leftRight)
{
    // Mirrored about the exact middle of the union, so that two mirrors put everything back
    // whatever the union's width.
    arrangeInUnion(*this, [leftRight](QRect& r, const QRect& b) {
        // The gap to one side of the union becomes the gap to the other. With a union at x 100,
        // 200 wide, an item at 110 of width 30 goes to 200 + 200 - 30 - 110 = 260, so its 10 on
        // the left become 10 on the right. No division is involved, hence no rounding.
        if (leftRight)
            r.moveLeft(2 * b.x() + b.width() - r.width() - r.x());
        else
            r.moveTop(2 * b.y() + b.height() - r.height() - r.y());
    });
}

void MainWindow::rotateSelection(bool clockwise)
{
    // Each component's centre makes a quarter turn about the union's centre while its width and
    // height stay as they are. As y grows downwards, clockwise takes the offset (dx, dy) to (-dy,
    // dx). In a 200 by 100 union at the origin, a 40 by 20 item at (0, 0) has the offset (-80,
    // -40) and lands at (120, -40), so results can leave the old union and go negative.
    arrangeInUnion(*this, [clockwise](QRect& r, const QRect& b) {
        const double cx = b.x() + b.width() * 0.5, cy = b.y() + b.height() * 0.5;
        const double w = r.width(), h = r.height();
        const double dx = r.x() + w * 0.5 - cx, dy = r.y() + h * 0.5 - cy;
        if (clockwise)
            r.moveTo(arrangeRound(cx - dy - w * 0.5), arrangeRound(cy + dx - h * 0.5));
        else
            r.moveTo(arrangeRound(cx + dy - w * 0.5), arrangeRound(cy - dx - h * 0.5));
    });
}

// Mode 0 leaves a dimension alone, 1 takes the smallest in the selection, 2 the largest and 3 the
// given number. The top left corners stay in place. Nothing is saved for Undo Align, which holds
// positions only.
void MainWindow::sizeSelection(int widthMode, int width, int heightMode, int height)
{
    Cabinet* c = editCabinet();
    if (c->selection.empty() || (widthMode == 0 && heightMode == 0))
        return;
    std::vector<ArrangeItem> items = arrangeItems(*c);
    auto pick = [&items](int mode, int given, bool horizontal) {
        // The start value is one that the first item replaces: high for the minimum, 0 for the
        // maximum. Widths of 40, 60 and 90 give 40 in mode 1 and 90 in mode 2. A given number
        // passes through unchecked; the Size window holds back numbers below 5.
        int v = mode == 1 ? 65535 : mode == 2 ? 0 : given;
        for (const ArrangeItem& i : items) {
            const int s = horizontal ? i.rect.width() : i.rect.height();
            v = mode == 1 ? std::min(v, s) : mode == 2 ? std::max(v, s) : v;
        }
        return v;
    };
    const int w = pick(widthMode, width, true), h = pick(heightMode, height, false);
    for (ArrangeItem& i : items) {
        if (widthMode != 0)
            i.rect.setWidth(w);
        if (heightMode != 0)
            i.rect.setHeight(h);
    }
    arrangeWriteBack(*c, items);
    refreshEditedCabinet(c);
}

// ---- the layout's size

void MainWindow::setLayoutSize(int width, int height)
{
    Cabinet* c = editCabinet();
    if (!c->hasLayout)
        c->newLayout(width, height);
    // Where a background component exists, its rectangle carries the layout's size, so the change
    // goes through that record. Otherwise the size is stored in the layout directly.
    const int background = c->layout.records.empty() ? -1 : backgroundComponentIndex(*c);
    if (background < 0) {
        c->layout.width = width;
        c->layout.height = height;
        c->refreshRenderers();
    } else if (c->setComponentRect(background, 0, 0, width, height)) {
        c->refreshAfterRecordEdit(true);
    }
    // Comes last because the window is fitted to the size that was just set.
    c->fitWindowToLayout();
    if (propertiesHost && propertiesHost->isShown())
        propertiesHost->followSelection();
}

// ---- the windows

void MainWindow::alignmentForm()
{
    dfm::Form* form = newSelfClosingForm(QStringLiteral("TALIGNMENTFORM"), this);
    if (!form)
        return;
    QWidget* window = form->window;
    auto* undo = qobject_cast<QWidget*>(form->find(QStringLiteral("Undo")));
    // Apply leaves the window open, so several arrangements can be tried in a row. Undo then takes
    // back only the latest, as each one saves its positions anew.
    form->bind(QStringLiteral("ApplyClick"), [this, form, undo] {
        alignSelection(
            formRadioIndex(*form, QStringLiteral("Horizontal")), formEditInt(*form, QStringLiteral("SpaceX")),
            formRadioIndex(*form, QStringLiteral("Vertical")), formEditInt(*form, QStringLiteral("SpaceY")));
        if (undo)
            undo->setEnabled(true);
    });
    form->bind(QStringLiteral("UndoClick"), [this] { undoAlign(); });
    form->bind(QStringLiteral("CancelClick"), [window] { window->close(); });
    form->bind(QStringLiteral("FormShow"), [undo] {
        if (undo)
            undo->setEnabled(false);
    });
    // The settings count only on Apply.
    form->bind(QStringLiteral("CheckApply"), [] {});
    if (undo)
        undo->setEnabled(false);
    alignmentWindow = window;
    // The window is modal but shown without waiting: this method returns at once, and the handlers
    // work later from their captured values.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

int MainWindow::sizeFormValue(const QString& control) const
{
    auto* e = sizeDialog ? qobject_cast<QLineEdit*>(sizeDialog->find(control)) : nullptr;
    return e ? devtool::parseIntDef(e->text(), 0) : 0;
}

void MainWindow::sizeForm()
{
    // The form is built once and then kept, so its settings are still there at the next opening. A
    // form whose window is not a QDialog is dropped, and the next call tries again.
    if (!sizeDialog) {
        sizeDialog = std::make_unique<dfm::Form>(QStringLiteral("TSIZEFORM"), this, false);
        if (!qobject_cast<QDialog*>(sizeDialog->window.data())) {
            sizeDialog.reset();
            return;
        }
        dfm::Form* f = sizeDialog.get();
        auto checkApply = [f] {
            // The number matters only when the fourth choice, index 3, is checked. Empty or
            // unreadable text counts as -1 and so fails the minimum of 5 like any small number.
            auto unusable = [f](const char* group, const char* edit) {
                auto* e = arrangeEdit(*f, edit);
                return formRadioIndex(*f, QLatin1String(group)) == 3 &&
                       devtool::parseIntDef(e ? e->text() : QString(), -1) < 5;
            };
            if (auto* apply = qobject_cast<QWidget*>(f->find(QStringLiteral("Apply"))))
                apply->setEnabled(!unusable("Width", "SetWidth") && !unusable("Height", "SetHeight"));
        };
        f->bind(QStringLiteral("CheckApply"), checkApply);
        f->bind(QStringLiteral("ApplyClick"), [f] {
            // The result 1 is what sizeForm waits for after exec. Cancel's 2, or the 0 of a dialog
            // that is simply dismissed, changes nothing.
            if (auto* d = qobject_cast<QDialog*>(f->window.data()))
                d->done(1);
        });
        f->bind(QStringLiteral("CancelClick"), [f] {
            if (auto* d = qobject_cast<QDialog*>(f->window.data()))
                d->done(2);
        });
        f->bind(QStringLiteral("FormShow"), [f, checkApply] {
            auto* reset = qobject_cast<QCheckBox*>(f->find(QStringLiteral("ResetOnClose")));
            // The reset happens when the window is next shown, not as it closes, so sizeForm can
            // still read the choices after exec returns.
            if (reset && reset->isChecked()) {
                for (const char* group : {"Width", "Height"})
                    if (QObject* g = f->find(QLatin1String(group))) {
                        // Keeps the group's own signals quiet while it is set back; checkApply
                        // runs once at the end, when all the fields are settled.
                        const QSignalBlocker quiet(g);
                        dfm::setControlIndex(g, 0);
                    }
                for (const char* edit : {"SetWidth", "SetHeight"})
                    if (QLineEdit* e = arrangeEdit(*f, edit))
                        e->clear();
            }
            checkApply();
        });
    }
    auto* dialog = qobject_cast<QDialog*>(sizeDialog->window.data());
    if (!dialog)
        return;
    if (dialog->exec() != 1)
        return;
    sizeSelection(
        formRadioIndex(*sizeDialog, QStringLiteral("Width")), sizeFormValue(QStringLiteral("SetWidth")),
        formRadioIndex(*sizeDialog, QStringLiteral("Height")), sizeFormValue(QStringLiteral("SetHeight")));
}

void MainWindow::openAdjustSizeForm()
{
    auto* form = new dfm::Form(QStringLiteral("TCUSTOMSIZEFORM"), this, false);
    QWidget* window = form->window;
    QLineEdit* width = arrangeEdit(*form, "ResWidth");
    QLineEdit* height = arrangeEdit(*form, "ResHeight");
    // WA_DeleteOnClose and the destroyed connection are not set up yet, so both objects are
    // deleted by hand here. Deleting a null window does nothing.
    if (!window || !width || !height) {
        delete window;
        delete form;
        return;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QObject::destroyed, this, [form] { delete form; });
    const Cabinet* c = editCabinet();
    // Taken once on opening, so Undo returns to the size from before the window, however many
    // changes were made in it. The fields are filled before the handlers are bound, so filling
    // them resizes nothing.
    const QSize undoSize(c->layout.width, c->layout.height);
    width->setText(QString::number(undoSize.width()));
    height->setText(QString::number(undoSize.height()));
    dfm::setUpDownPosition(form->find(QStringLiteral("UpDown1")), undoSize.width());
    dfm::setUpDownPosition(form->find(QStringLiteral("UpDown2")), undoSize.height());
    auto* undo = qobject_cast<QWidget*>(form->find(QStringLiteral("Undo")));
    // Every size given here changes the Background record, so the layout is edited: closing must
    // ask before the new size is lost.
    auto edited = [this] {
        if (Cabinet* c = editCabinet(); c->layoutEditedHook)
            c->layoutEditedHook();
    };
    auto resize = [this, width, height, undo, edited] {
        // The clamped value is not written back to the field, which leaves half-typed numbers
        // undisturbed. Typing "12" sets the width to 100 while the field still reads 12; "9,000"
        // gives 5120.
        const int w = std::max(std::min(arrangeDecimal(width->text()), kArrangeMaxWidth), kArrangeMinWidth);
        const int h =
            std::max(std::min(arrangeDecimal(height->text()), kArrangeMaxHeight), kArrangeMinHeight);
        setLayoutSize(w, h);
        edited();
        if (undo)
            undo->setEnabled(true);
    };
    form->bind(QStringLiteral("ResWidthChange"), resize);
    form->bindEvent(QStringLiteral("SpeedButtonClick"), [width, height, resize](const dfm::Event& e) {
        const QString name = e.sender ? e.sender->objectName() : QString();
        // The button's name picks the field and its Tag property is the signed step to add.
        // Anything but the first two buttons acts on the height.
        QLineEdit* target =
            name == QLatin1String("SpeedButton1") || name == QLatin1String("SpeedButton2") ? width : height;
        const int tag = e.sender ? e.sender->property("Tag").toInt() : 0;
        target->setText(QString::number(arrangeDecimal(target->text()) + tag));
        resize();
    });
    form->bind(QStringLiteral("UndoClick"), [this, width, height, undo, undoSize, edited] {
        width->setText(QString::number(undoSize.width()));
        height->setText(QString::number(undoSize.height()));
        // Set directly instead of through resize, so an original size outside the limits comes
        // back exactly, for example a height of 40.
        setLayoutSize(undoSize.width(), undoSize.height());
        edited();
        // Has to come after the fields are set, since a change event from them runs resize, which
        // enables the button again.
        if (undo)
            undo->setEnabled(false);
    });
    if (undo)
        undo->setEnabled(false);
    adjustSizeWindow = window;
    window->show();
}

// Adds the offset to one lamp slot of each target of record type 4 and returns how many records
// were changed. Records that do not qualify are passed over without stopping the rest.
int MainWindow::renumberLamps(int slot, int offset)
{
    Cabinet* c = editCabinet();
    std::vector<int> targets = c->selection;
    // With nothing selected, the picked component stands in, provided the pick is of kind 9.
    if (targets.empty() && c->picked && c->pickKind == 9 && c->pickNumber >= 0)
        targets = {c->pickNumber};
    int changed = 0;
    for (int r : targets) {
        if (r < 0 || static_cast<std::size_t>(r) >= c->layout.records.size())
            continue;
        tamb::LayoutRecord& rec = c->layout.records[static_cast<std::size_t>(r)];
        tamb::RecTags t;
        if (!rec.decode(t) || t.type != 4)
            continue;
        std::vector<int> slots = t.lampSlots(12);
        if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size())
            continue;
        const int n = slots[static_cast<std::size_t>(slot)];
        // A negative slot is left alone, and a result out of range skips the record instead of
        // being clamped: 600 with offset 23 becomes 623, but with offset 24 it stays 600.
        if (n < 0 || n + offset < 0 || n + offset > kArrangeTopLamp)
            continue;
        // The first slot's number is also written to tag 5 of the base tags, beside the slot list,
        // so both get the new value.
        if (slot == 0)
            tamb::setTagInt(t.base, 5, n + offset);
        slots[static_cast<std::size_t>(slot)] = n + offset;
        t.setLampSlots(slots);
        if (rec.fromRecTags(t))
            ++changed;
    }
    if (changed > 0) {
        // The selection is copied and put back around the refresh, so the same components stay
        // selected whatever the refresh does to it. Renumbering adds and removes no records, so
        // the indices still fit.
        const std::vector<int> kept = c->selection;
        c->refreshAfterRecordEdit(true);
        c->selection = kept;
        c->update();
        if (c->layoutEditedHook)
            c->layoutEditedHook();
        refreshPropertiesWindow();
    }
    return changed;
}

void MainWindow::renumberForm(QWidget* owner, int slot)
{
    dfm::Form* form = newSelfClosingForm(QStringLiteral("TRENUMBERFORM"), owner ? owner : this);
    if (!form)
        return;
    QWidget* window = form->window;
    form->bind(QStringLiteral("CancelButtonClick"), [window] { window->close(); });
    form->bind(QStringLiteral("OKButtonClick"), [this, form, window, slot] {
        // The offset is read before the window closes, because closing leads to the form being
        // deleted. The targets are looked up now, while the slot was fixed when the window opened.
        renumberLamps(slot, formEditInt(*form, QStringLiteral("Offset")));
        window->close();
    });
    renumberWindow = window;
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}
