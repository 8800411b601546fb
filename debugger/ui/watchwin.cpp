// The watch window, its handlers and its title dialog.
#include "debugger/ui/watchwin.h"

#include "debugger/ui/formcontrol.h"
#include "debugger/ui/memview.h"
#include "forms/form.h"
#include "forms/inputs.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace debugui {

namespace {

// Falls back to index 0 when the form has no list of that name; a list with nothing selected gives
// -1.
int comboIndex(const dfm::Form& form, const char* name)
{
    auto* box = control<QComboBox>(form, name);
    return box ? box->currentIndex() : 0;
}

// A change of index emits the list's signals unless quiet is set; a missing list is skipped.
void selectIndex(const dfm::Form& form, const char* name, int index, bool quiet)
{
    auto* box = control<QComboBox>(form, name);
    if (!box)
        return;
    // A blocker built on a null pointer blocks nothing, so one declaration serves both cases.
    const QSignalBlocker block(quiet ? box : nullptr);
    box->setCurrentIndex(index);
}

} // namespace

// Fills the controls first and binds the handlers last, so setting up triggers none of them. If
// the form yields no window, the constructor stops early: view stays null and nothing is bound.
WatchWin::WatchWin(QWidget* parent, int slot, const QString& address, const QString& title, int typeIndex,
                   int columns, QMenu* popup)
{
    ensureResources();
    form = std::make_unique<dfm::Form>(QStringLiteral("TWATCHFORM"), parent, false);
    if (!form->window)
        return;
    // Closing only hides the window, so form and view stay usable until the destructor deletes it.
    form->window->setAttribute(Qt::WA_DeleteOnClose, false);
    form->window->setWindowTitle(title);
    syncing = true;
    addressText = address;
    startAddress = parseHex(address);
    initialType = type = typeIndex;
    columnsIndex = columns;
    // The "Type" list's OnChange is not bound yet, so these choices run no handler.
    selectIndex(*form, "Type", type, false);
    selectIndex(*form, "Columns", columnsIndex, false);

    auto* host = control<QWidget>(*form, "Data");
    view = new MemView(host ? host : form->window.data(), control<QScrollBar>(*form, "Scroll"),
                       control<QLineEdit>(*form, "MemAddress"), control<QLabel>(*form, "Selection"), type,
                       int(startAddress));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    if (popup) {
        // The menu belongs to the caller and may be gone by the time of a right click, hence the
        // guarded pointer and the test in the handler.
        QPointer<QMenu> menu(popup);
        connect(view, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& pos) {
            if (!menu)
                return;
            // Set before the menu opens, so whatever reads the property finds the view that was
            // clicked last.
            menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(view));
            menu->popup(view->mapToGlobal(pos));
        });
    }
    view->setColumns(columnsOf(columnsIndex));
    setAddressText(address);
    view->setSlot(slot);
    syncing = false;

    form->bind(QStringLiteral("TypeChange"), [this] { typeChange(); });
    form->bind(QStringLiteral("ColumnsChange"), [this] { columnsChange(); });
    form->bind(QStringLiteral("ResetClick"), [this] { resetClick(); });
    form->bind(QStringLiteral("LabelClick"), [this] { label(); });
    form->bind(QStringLiteral("DataMouseWheel"), [] {});
    form->bind(QStringLiteral("FormShow"), [this] { view->update(); });
    // onClosed is looked up at closing time, so it can be assigned after construction or left
    // empty.
    form->bind(QStringLiteral("FormClose"), [this] {
        if (onClosed)
            onClosed(this);
    });
}

// This body runs before the members are destroyed, so form can still be asked for its window.
WatchWin::~WatchWin()
{
    if (form && form->window)
        delete form->window.data();
}

void WatchWin::setAddressText(const QString& text)
{
    if (auto* edit = control<QLineEdit>(*form, "MemAddress")) {
        // The edit moves the view through its textChanged; an unchanged text would not.
        if (edit->text() == text)
            view->applyAddressText();
        else
            edit->setText(text);
    }
}

// Changes only type; initialType keeps the constructor's choice for resetClick.
void WatchWin::typeChange()
{
    if (syncing)
        return;
    type = comboIndex(*form, "Type");
    view->setSpace(type);
}

void WatchWin::columnsChange()
{
    columnsIndex = comboIndex(*form, "Columns");
    view->setColumns(columnsOf(columnsIndex));
}

// Returns to the address and type given at construction but keeps the current column choice, for
// which no initial value is stored.
void WatchWin::resetClick()
{
    setAddressText(addressText.isEmpty() ? hexText(startAddress, 1) : addressText);
    // The selection below still emits its change signal; the flag makes typeChange return at once,
    // and the space is set explicitly further down.
    syncing = true;
    selectIndex(*form, "Type", initialType, false);
    syncing = false;
    selectIndex(*form, "Columns", columnsIndex, true);
    type = initialType;
    view->setSpace(type);
    view->setColumns(columnsOf(columnsIndex));
}

// Writes the starting address, not the place scrolled to, but the current type and columns.
// Without address text, a startAddress of 0x1F40 is written as 00001f40. No selection gives "0 0".
QString WatchWin::saveLine() const
{
    QWidget* w = form ? form->window.data() : nullptr;
    const QString address =
        addressText.isEmpty() ? QStringLiteral("%1").arg(startAddress, 8, 16, QLatin1Char('0')) : addressText;
    const bool selected = view && view->selActive;
    // Joined rather than filled in, so a "%" in the address or the title stays as typed.
    const QStringList fields = {QString::number(w ? w->x() : 0),
                                QString::number(w ? w->y() : 0),
                                QString::number(w ? w->width() : 0),
                                QString::number(w ? w->height() : 0),
                                address,
                                QString::number(type),
                                QString::number(columnsIndex),
                                QString::number(selected ? qint64(view->selStart) : 0),
                                QString::number(selected ? qint64(view->selLength) : 0),
                                w ? w->windowTitle() : QString()};
    return fields.join(QLatin1Char(' '));
}

// The title changes only when the dialog ends with result 1, which ApplyClick sets; closing it
// otherwise keeps the old one.
void WatchWin::label()
{
    if (!form->window)
        return;
    dfm::Form dialogForm(QStringLiteral("TLABELFORM"), form->window, false);
    auto* dialog = qobject_cast<QDialog*>(dialogForm.window.data());
    if (!dialog)
        return;
    auto* edit = control<QLineEdit>(dialogForm, "Label");
    if (edit)
        edit->setText(form->window->windowTitle());
    dialogForm.bind(QStringLiteral("ApplyClick"), [edit, dialog] {
        // An empty entry becomes "Watch", so applying never leaves the window untitled.
        if (edit && edit->text().isEmpty())
            edit->setText(QStringLiteral("Watch"));
        dialog->done(1);
    });
    // Return and Enter take the same path as the button, including the replacement of an empty
    // title. Capturing dialogForm by reference works because exec returns before it leaves scope.
    dialogForm.bindEvent(QStringLiteral("FormKeyPress"), [&dialogForm](const dfm::Event& e) {
        if (!e.qevent || e.qevent->type() != QEvent::KeyPress)
            return;
        const int key = static_cast<QKeyEvent*>(e.qevent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            dialogForm.dispatch(QStringLiteral("ApplyClick"), QStringLiteral("OnClick"), nullptr, nullptr);
    });
    // Sized before the move, because centring uses the final width: a 200 pixel dialog over a 600
    // pixel frame at x 100 lands at 100 + 300 - 100 = 300.
    dialog->adjustSize();
    const QRect w = form->window->frameGeometry();
    dialog->move(w.x() + w.width() / 2 - dialog->width() / 2, w.y() + 50);
    const int result = dialog->exec();
    if (result == 1 && edit)
        form->window->setWindowTitle(edit->text());
    // Deleted only after the edit's text has been read.
    delete dialog;
}

} // namespace debugui
