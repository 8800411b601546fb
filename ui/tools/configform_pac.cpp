// The configuration window's cabinet output page: the editor of the cabinet hardware object's
// output assignments (lamps, triacs, meters, hoppers and inhibits on the outputs of the real
// cabinet's boards), its templates and board tests, the opto hopper keys of the whole window and
// the clearing of the game's RAM. The assignments live in the cabinet hardware object; every
// change is written whole into header tags 147-149 of the layout.
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "layout/layout.h"
#include "machine/host/generalsettings.h"
#include "ui/cabinet/virtualkeys.h"
#include "ui/tools/configform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The number of assignment types, and the bound for the type box's index. kPacCaptions has one row
// per type and bindPac puts this many names in the box, so a new type needs its caption row and
// its name in pacKindName together with a change here.
constexpr int kPacTypes = 15;
// One assignment is spread over three header tags: its entry, its label and its key.
// storeAssignments writes the three together.
constexpr int kPacEntryTag = 147, kPacLabelTag = 148, kPacKeyTag = 149;
// A key code that pacShortcutKey swallows without storing, so the shortcut box cannot set it.
constexpr int kPacNoKey = 252;
// The two key codes that pacFormKey passes on to the hardware object.
constexpr int kPacHopperKey1 = 219, kPacHopperKey2 = 221;

// The captions of the two value boxes by type; an empty caption leaves its box disabled.
struct PacValueCaptions {
    const char* first;
    const char* second;
};
// Indexed by kind, which is also the row of the type box. Kind 3 opens both boxes as "Meter" and
// "Multiplier", kind 2 opens the first alone as "Triac", and kinds 0 and 9 to 12 open neither.
constexpr PacValueCaptions kPacCaptions[kPacTypes] = {{"", ""},
                                                      {"Lamp 1", "Lamp 2"},
                                                      {"Triac", ""},
                                                      {"Meter", "Multiplier"},
                                                      {"Multiplier", ""},
                                                      {"Multiplier", ""},
                                                      {"Inhibit", ""},
                                                      {"Triac", "Multiplier"},
                                                      {"Triac", "Multiplier"},
                                                      {"", ""},
                                                      {"", ""},
                                                      {"", ""},
                                                      {"", ""},
                                                      {"Lamp", "Multiplier"},
                                                      {"Lamp", "Multiplier"}};

// Shown by refreshPacPage while one of the first boardCount() boards is of type kPacTambIoKind,
// and hidden otherwise.
constexpr const char* kPacTambControls[] = {"TestDisplays", "TestInputs", "Clock", "DisplayIntensity",
                                            "IntensityLabel"};

// The "Output" box's number: 1 when the text is not a number.
int pacOutputValue(const QString& text)
{
    // The range is left to the callers: "abc" and an empty text give 1, but "0" gives 0 and "300"
    // gives 300. showOutput turns such numbers away, while refreshPacPage and pacDelete clamp them
    // to 1..255.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 1;
}

// A stored value is one above the number shown, so that 0 can mean an empty box: 1 shows "0" and
// 13 shows "12". The NumberChange handler in bindPac does the reverse.
QString pacValueText(int32_t stored)
{
    return stored == 0 ? QString() : QString::number(stored - 1);
}

// Key 0 stands for no shortcut and gives an empty text.
QString pacKeyName(uint16_t vk)
{
    return vk == 0 ? QString() : vkeys::keyNameText(vk);
}

} // namespace

KeyTap::KeyTap(std::function<bool(QKeyEvent*)> onKey, QObject* parent)
    : QObject(parent), onKey_(std::move(onKey))
{
}

bool KeyTap::eventFilter(QObject* watched, QEvent* event)
{
    // A true result from the callback stops the press here, before the watched widget sees it.
    // Other events, and presses while no callback is set, go the base class's way.
    if (event->type() == QEvent::KeyPress && onKey_)
        return onKey_(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

// ---- the list and the editors

void ConfigForm::pacFillRow(QTreeWidgetItem* row, const PacAssignment& a) const
{
    // Outputs are numbered from 1 through all the boards. With 16 outputs on a board, output 18
    // gives board 17 / 16 + 1 = 2 and channel 17 % 16 + 1 = 2, shown as "2 - 2". The lower bound
    // of 1 keeps a board that reports no outputs from causing a division by zero.
    const int channels = pac ? std::max(pac->outputsOnBoardOf(a.output), 1) : 16;
    const int board = (a.output - 1) / channels + 1, channel = (a.output - 1) % channels + 1;
    row->setText(0, QStringLiteral("%1 - %2").arg(board).arg(channel));
    // strnlen stops at the end of the array, so a label that fills it without a closing zero is
    // still read correctly.
    row->setText(1, QString::fromLatin1(a.label, int(strnlen(a.label, sizeof a.label))));
    row->setText(2, QString::fromLatin1(pacKindName(a.kind)));
    row->setText(3, pacValueText(a.value));
    row->setText(4, pacValueText(a.value2));
    row->setText(5, pacKeyName(a.key));
    row->setData(0, Qt::UserRole, a.output);
}

// The row number doubles as the entry's index in the hardware object: refreshPacPage lists the
// entries in their order, and pacAdd and pacDelete insert and remove at the same index. Sorting or
// filtering the list would make Replace, Delete and the selected test act on another entry. Gives
// -1 without a list or a current row.
int ConfigForm::pacCurrentRow() const
{
    auto* list = qobject_cast<QTreeWidget*>(find(QStringLiteral("Assignments")));
    QTreeWidgetItem* item = list ? list->currentItem() : nullptr;
    return item ? list->indexOfTopLevelItem(item) : -1;
}

// Redraws the whole page from the hardware object. Reset, template loading and lamp assignment use
// it because they can change many entries at once; Add, Replace and Delete touch just their own
// row. Does nothing until the form is built.
void ConfigForm::refreshPacPage()
{
    if (!pac || !built())
        return;
    const int boards = pac->boardCount();
    setText(QStringLiteral("BoardsInstalled"), QString::number(boards));
    int outputs = 0;
    bool tambIo = false;
    for (int j = 0; j < PacIo::kMaxBoards; ++j) {
        // A board whose id another took is driven but not listed.
        const int id = pac->registeredId(j);
        const int type = pac->boardType(j);
        QString text;
        if (id >= 0)
            text = QStringLiteral("%1-%2").arg(QString::fromLatin1(pacBoardTypeName(type))).arg(id + 1);
        // Each group counts as 16 outputs, so a board with 2 groups adds 32. Boards without a
        // registered id are counted too, though their type text stays empty.
        outputs += 16 * pac->boardGroups(j);
        tambIo = tambIo || (j < boards && type == kPacTambIoKind);
        setText(QStringLiteral("BoardType%1").arg(j + 1), text);
    }
    dfm::setLabelText(find(QStringLiteral("NumberOfOutputs")), QStringLiteral("%1 Outputs").arg(outputs));
    for (const char* name : kPacTambControls)
        if (QWidget* w = widget(QLatin1String(name)))
            w->setVisible(tambIo);

    auto* list = qobject_cast<QTreeWidget*>(find(QStringLiteral("Assignments")));
    const std::vector<PacAssignment> all = pac->entries();
    if (list) {
        // Silences the list while it is emptied and refilled, so that no handler loads the editors
        // from a half-built list. The blocker ends with this block, so the selection made further
        // down can signal.
        const QSignalBlocker block(list);
        list->clear();
        for (const PacAssignment& a : all) {
            auto* row = new QTreeWidgetItem(list);
            pacFillRow(row, a);
        }
    }
    // The number in the Output box serves as a row position here: with 3 entries and 5 in the box,
    // min(5, 3) - 1 = 2 selects the last row.
    const int g = std::clamp(pacOutputValue(editText(QStringLiteral("Output"))), 1, 255);
    const int n = int(all.size());
    if (n == 0)
        clearAssignmentEditors();
    else if (list)
        list->setCurrentItem(list->topLevelItem(std::min(g, n) - 1));
    // The map has to be rebuilt after the entries change. Reset, template loading and lamp
    // assignment depend on this call, as they make none of their own.
    pac->rebuildOutputMap();
}

// Brings the editors, pacOutput and pacEntry back to a blank entry at output 1, with the three
// entry buttons off. The loading scope lasts for the whole method, so the handlers that test
// reelsLoading ignore the texts set here.
void ConfigForm::clearAssignmentEditors()
{
    const LoadingScope scope(reelsLoading);
    for (const char* name : {"Label", "Number1", "Number2", "Shortcut"})
        setText(QLatin1String(name), QString());
    if (auto* type = qobject_cast<QComboBox*>(find(QStringLiteral("OutputType")))) {
        const QSignalBlocker block(type);
        type->setCurrentIndex(0);
    }
    pacOutput = 1;
    setText(QStringLiteral("Output"), QStringLiteral("1"));
    pacEntry = PacAssignment{};
    for (const char* name : {"ReplaceEntry", "DeleteEntry", "AddEntry"})
        if (QWidget* w = widget(QLatin1String(name)))
            w->setEnabled(false);
    // Comes after the type box is back at 0, so that both value boxes lose their captions and are
    // disabled. It ends in updateAddButton, which may turn Add on again, hence the second
    // disabling below.
    outputTypeChanged();
    if (QWidget* add = widget(QStringLiteral("AddEntry")))
        add->setEnabled(false);
}

// Follows the Output box. A number that has an assignment selects its row and offers Replace and
// Delete; a free number empties the fields and offers Add if canAddEntry agrees. The loading test
// prevents a loop, since showAssignment writes the Output box itself.
void ConfigForm::showOutput()
{
    if (reelsLoading || !pac)
        return;
    const int o = pacOutputValue(editText(QStringLiteral("Output")));
    // A number out of range changes nothing, so pacOutput keeps the last valid one.
    if (o < 1 || o > 255)
        return;
    pacOutput = o;
    pacEntry.output = o;
    const int i = pac->findOutput(o);
    auto* list = qobject_cast<QTreeWidget*>(find(QStringLiteral("Assignments")));
    auto enable = [this](const char* name, bool on) {
        if (QWidget* w = widget(QLatin1String(name)))
            w->setEnabled(on);
    };
    if (i < 0) {
        {
            const LoadingScope scope(reelsLoading);
            for (const char* name : {"Label", "Number1", "Number2", "Shortcut"})
                setText(QLatin1String(name), QString());
        }
        // The type survives the move to a free output: the type box is not touched here, and
        // pacEntry has to agree with it. A run of outputs of one type can so be entered without
        // choosing the type again.
        const int32_t kind = pacEntry.kind;
        pacEntry = PacAssignment{};
        pacEntry.kind = kind;
        pacEntry.output = o;
        updateAddButton();
        enable("ReplaceEntry", false);
        enable("DeleteEntry", false);
        if (list) {
            // With no current row pacCurrentRow gives -1, so Replace and Delete find nothing to
            // act on.
            const QSignalBlocker block(list);
            list->setCurrentItem(nullptr);
        }
        return;
    }
    if (list) {
        if (QTreeWidgetItem* row = list->topLevelItem(i)) {
            // Not blocked, so a change of the current row can reach the AssignmentsSelectItem
            // handler, and through it showAssignment, which loads the fields.
            list->setCurrentItem(row);
            list->scrollToItem(row);
        }
    }
    enable("AddEntry", false);
    enable("ReplaceEntry", true);
    enable("DeleteEntry", true);
}

void ConfigForm::showAssignment(QTreeWidgetItem* row)
{
    auto* list = qobject_cast<QTreeWidget*>(find(QStringLiteral("Assignments")));
    if (!pac || !row || !list)
        return;
    // Without this scope the Output text set below could call showOutput back, and the two number
    // texts could be written into pacEntry by the NumberChange handler.
    const LoadingScope scope(reelsLoading);
    const PacAssignment a = pac->outputEntry(list->indexOfTopLevelItem(row));
    pacOutput = a.output;
    setText(QStringLiteral("Output"), QString::number(a.output));
    setText(QStringLiteral("Label"), QString::fromLatin1(a.label, int(strnlen(a.label, sizeof a.label))));
    if (auto* type = qobject_cast<QComboBox*>(find(QStringLiteral("OutputType")))) {
        const QSignalBlocker block(type);
        // A kind outside the table is shown as the nearest valid one, 20 as 14 for example, and
        // outputTypeChanged then puts that number into pacEntry as well.
        type->setCurrentIndex(std::clamp(int(a.kind), 0, kPacTypes - 1));
    }
    setText(QStringLiteral("Number1"), pacValueText(a.value));
    setText(QStringLiteral("Number2"), pacValueText(a.value2));
    setText(QStringLiteral("Shortcut"), pacKeyName(a.key));
    // Assigned after the texts, since the label and shortcut handlers write to pacEntry without
    // testing reelsLoading. outputTypeChanged needs the new record in place, because it sets the
    // kind in it.
    pacEntry = a;
    outputTypeChanged();
    if (QWidget* w = widget(QStringLiteral("AddEntry")))
        w->setEnabled(false);
    for (const char* name : {"ReplaceEntry", "DeleteEntry"})
        if (QWidget* w = widget(QLatin1String(name)))
            w->setEnabled(true);
}

// Fits the two value boxes to the chosen type and keeps pacEntry.kind equal to the box's index. An
// index of -1, with nothing chosen, counts as type 0.
void ConfigForm::outputTypeChanged()
{
    auto* type = qobject_cast<QComboBox*>(find(QStringLiteral("OutputType")));
    const int t = std::clamp(type ? type->currentIndex() : 0, 0, kPacTypes - 1);
    pacEntry.kind = t;
    const char* captions[2] = {kPacCaptions[t].first, kPacCaptions[t].second};
    for (int box = 0; box < 2; ++box) {
        const bool on = captions[box][0] != 0;
        dfm::setLabelText(find(QStringLiteral("Number%1Label").arg(box + 1)), QLatin1String(captions[box]));
        auto* edit = qobject_cast<QLineEdit*>(find(QStringLiteral("Number%1").arg(box + 1)));
        if (!edit)
            continue;
        edit->setEnabled(on);
        if (!on) {
            const QSignalBlocker block(edit);
            edit->clear();
            // A choice by the user also drops the value: going from type 3 to type 2 closes the
            // second box and sets value2 to 0. While an entry is being loaded its stored value is
            // kept, although the closed box shows nothing.
            if (!reelsLoading)
                (box == 0 ? pacEntry.value : pacEntry.value2) = 0;
        }
    }
    updateAddButton();
}

// canAddEntry judges the whole record, so call this after pacEntry has taken the new type, number,
// key or output.
void ConfigForm::updateAddButton()
{
    if (QWidget* add = widget(QStringLiteral("AddEntry")))
        add->setEnabled(pac && pac->canAddEntry(pacEntry));
}

// Takes the bytes from the entries as they stand, so it has to follow the change. It does not
// report the change; the callers do that with stored().
void ConfigForm::storeAssignments()
{
    if (!pac || !layout)
        return;
    layout().setHeaderBytes(kPacEntryTag, pac->entryTagBytes());
    layout().setHeaderBytes(kPacLabelTag, pac->labelTagBytes());
    layout().setHeaderBytes(kPacKeyTag, pac->keyTagBytes());
}

// ---- handlers

bool ConfigForm::pacShortcutKey(QKeyEvent* key)
{
    // The edit never takes typed text: a key is set by pressing it.
    int vk = vkeys::syntheticKeyCode;
    // A synthetic code, when one is set, takes the place of the code worked out from the Qt event.
    if (vk == 0)
        vk = vkeys::fromQtKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    // A press without a usable code is swallowed and the earlier shortcut stays. The upper bound
    // belongs to the 16-bit key field, for which the cast below would cut a larger code.
    if (vk <= 0 || vk == kPacNoKey || vk > 0xFFFF)
        return true;
    {
        const LoadingScope scope(reelsLoading);
        setText(QStringLiteral("Shortcut"), vkeys::keyNameText(vk));
    }
    pacEntry.key = uint16_t(vk);
    // A captured key enables Add only when the assignment may be added, so that a key already
    // taken by another assignment cannot slip through.
    updateAddButton();
    // True for every press, so the edit sees none of them, Backspace included. A shortcut is
    // removed through the ShortcutClearClick handler.
    return true;
}

// Adds pacEntry as a new assignment and moves on to the next output. Nothing is added or written
// when the table is full, when canAddEntry refuses the record or when addEntry returns a negative
// index.
void ConfigForm::pacAdd()
{
    if (!pac || pac->entryCount() >= PacIo::kMaxEntries)
        return;
    // clearAssignmentEditors resets pacEntry and pacOutput separately, so the number is copied
    // over before the record is judged.
    pacEntry.output = pacOutput;
    if (!pac->canAddEntry(pacEntry)) {
        updateAddButton();
        return;
    }
    const int i = pac->addEntry(pacEntry);
    if (i < 0)
        return;
    if (auto* list = qobject_cast<QTreeWidget*>(find(QStringLiteral("Assignments")))) {
        const QSignalBlocker block(list);
        auto* row = new QTreeWidgetItem;
        // addEntry decides the position, and the row goes in at the same index to keep rows and
        // entries in step. Its text comes from the stored entry, not from the editors.
        pacFillRow(row, pac->outputEntry(i));
        list->insertTopLevelItem(i, row);
    }
    // After output 12 is added the box moves to 13: if that is free the fields are emptied and the
    // type stays, and if it is taken its row is selected. At 255, the highest number, the box
    // stays.
    if (pacOutput < 255) {
        setText(QStringLiteral("Output"), QString::number(pacOutput + 1));
        showOutput();
    }
    storeAssignments();
    stored();
    pac->rebuildOutputMap();
}

// Overwrites the entry of the current row with the edited record. The list tells which entry,
// while the output number comes from pacOutput.
void ConfigForm::pacReplace()
{
    auto* list = qobject_cast<QTreeWidget*>(find(QStringLiteral("Assignments")));
    const int i = pacCurrentRow();
    if (!pac || !list || i < 0)
        return;
    pacEntry.output = pacOutput;
    pac->replaceEntry(i, pacEntry);
    pacFillRow(list->topLevelItem(i), pac->outputEntry(i));
    pac->rebuildOutputMap();
    storeAssignments();
    stored();
}

void ConfigForm::pacDelete()
{
    auto* list = qobject_cast<QTreeWidget*>(find(QStringLiteral("Assignments")));
    const int i = pacCurrentRow();
    if (!pac || !list || i < 0)
        return;
    // Tested before the deletion, because afterwards index i names the next entry or none.
    // Deleting an entry of type 0 does not call stored().
    if (pac->outputEntry(i).kind > 0)
        stored();
    pac->deleteEntry(i);
    const int o = std::clamp(pacOutputValue(editText(QStringLiteral("Output"))), 1, 255);
    if (o >= pac->entryCount()) {
        if (auto* type = qobject_cast<QComboBox*>(find(QStringLiteral("OutputType")))) {
            const QSignalBlocker block(type);
            type->setCurrentIndex(0);
        }
        outputTypeChanged();
        for (const char* name : {"ReplaceEntry", "DeleteEntry"})
            if (QWidget* w = widget(QLatin1String(name)))
                w->setEnabled(false);
    }
    {
        // takeTopLevelItem hands the row's ownership to the caller, so it is deleted here. The
        // list is silent meanwhile, which keeps showAssignment from running before the map and the
        // header are up to date.
        const QSignalBlocker block(list);
        delete list->takeTopLevelItem(i);
    }
    pac->rebuildOutputMap();
    storeAssignments();
    const int rows = list->topLevelItemCount();
    // Selects the row that moved up into the gap, or the new last one: after index 4 of 5 rows is
    // deleted, min(4, 3) selects index 3. An emptied list is left without a selection.
    if (rows > 0)
        list->setCurrentItem(list->topLevelItem(std::min(i, rows - 1)));
}

// The tags and the page are renewed in either case, but stored() is called just when resetEntries
// returns true.
void ConfigForm::pacReset(bool all)
{
    if (!pac)
        return;
    const bool had = pac->resetEntries(all);
    storeAssignments();
    refreshPacPage();
    if (had)
        stored();
}

// Lets the hardware object make assignments from componentLamps. A false result leaves the header
// and the page as they were.
void ConfigForm::pacConfig()
{
    if (!pac || !isGameLoaded())
        return;
    if (!pac->assignButtonLamps(componentLamps))
        return;
    storeAssignments();
    refreshPacPage();
    stored();
}

void ConfigForm::pacSaveTemplate()
{
    if (!pac)
        return;
    // Without a gameFolder callback the dialog gets an empty start folder. Cancelling gives an
    // empty name, and nothing is written.
    const QString name = QFileDialog::getSaveFileName(
        window(), QString(), gameFolder ? gameFolder() : QString(), QStringLiteral("PAC template (*.pac)"));
    if (name.isEmpty())
        return;
    // The path goes over as UTF-8 bytes. The reason for a failure is looked up afterwards: a
    // folder that is not writable is named first, and the other causes share the second text.
    if (!pac->writePac(name.toUtf8().toStdString())) {
        const QFileInfo info(name);
        const QString why = !QFileInfo(info.absolutePath()).isWritable()
                                ? QStringLiteral("the folder cannot be written to")
                                : QStringLiteral("the file cannot be written");
        QMessageBox::warning(
            window(), QStringLiteral("Save Template"),
            QStringLiteral("The template %1 was not saved: %2.").arg(QDir::toNativeSeparators(name), why));
    }
}

void ConfigForm::pacLoadTemplate()
{
    if (!pac)
        return;
    const QString name = QFileDialog::getOpenFileName(
        window(), QString(), gameFolder ? gameFolder() : QString(), QStringLiteral("PAC template (*.pac)"));
    if (name.isEmpty())
        return;
    if (!pac->readPac(name.toUtf8().toStdString())) {
        const QFileInfo info(name);
        // Tested in this order so that the last text is left for a file that exists and can be
        // read.
        const QString why = !info.exists()       ? QStringLiteral("the file does not exist")
                            : !info.isReadable() ? QStringLiteral("the file cannot be read")
                                                 : QStringLiteral("it holds no assignment");
        QMessageBox::warning(
            window(), QStringLiteral("Load Template"),
            QStringLiteral("The template %1 was not loaded: %2.").arg(QDir::toNativeSeparators(name), why));
        // Leaves before the tags are written, so the header keeps the assignments it had.
        return;
    }
    storeAssignments();
    refreshPacPage();
    stored();
}

// Translates the key as pacShortcutKey does, synthetic code first, so that a key has the same code
// in both places. Keys other than the two hopper keys are ignored.
void ConfigForm::pacFormKey(QEvent* event)
{
    if (!pac || !event || event->type() != QEvent::KeyPress)
        return;
    const auto* key = static_cast<QKeyEvent*>(event);
    int vk = vkeys::syntheticKeyCode;
    if (vk == 0)
        vk = vkeys::fromQtKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    if (vk == kPacHopperKey1 || vk == kPacHopperKey2)
        pac->hopperKey(vk);
}

void ConfigForm::clearRamClicked()
{
    if (!isGameLoaded())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Confirm Clear Ram"),
                    QStringLiteral("This will also reset all statistics, Are you sure?"),
                    QMessageBox::Ok | QMessageBox::Cancel, window());
    box.setObjectName(QStringLiteral("confirmClearRam"));
    // Any answer but Ok, closing the box included, leaves the statistics and the RAM as they were.
    if (box.exec() != QMessageBox::Ok)
        return;
    // The statistics lines of the game file and the totals the machine counts on from.
    setGameSetting("TotalIn", "0");
    setGameSetting("TotalOut", "0");
    setGameSetting("Played", "0");
    for (int n = 1; n <= 31; ++n)
        setGameSetting("SEC" + std::to_string(n), std::string());
    // The running totals are zeroed along with the saved lines above, and the two boxes below are
    // set to match. Clearing one of these alone would leave the file, the machine and the window
    // at odds.
    setMeterTotal(true, 0);
    setMeterTotal(false, 0);
    setText(QStringLiteral("InMeter"), QStringLiteral("0"));
    setText(QStringLiteral("OutMeter"), QStringLiteral("0"));
    if (titleChanged)
        titleChanged();
    // Comes last, when the saved lines and the totals are already at zero.
    clearNvramAndReset();
}

// Prepares the page's controls and ties the form's named handlers to the methods above. The form
// must exist, as it is dereferenced at once. Run it once per form, since each run installs another
// KeyTap.
void ConfigForm::bindPac()
{
    dfm::Form& f = *form;
    if (auto* type = qobject_cast<QComboBox*>(find(QStringLiteral("OutputType")))) {
        // Keeps the type handler from running while the box is being filled. The names go in by
        // kind number, which makes the box's index the kind.
        const QSignalBlocker block(type);
        type->clear();
        for (int t = 0; t < kPacTypes; ++t)
            type->addItem(QString::fromLatin1(pacKindName(t)));
        type->setCurrentIndex(0);
    }
    if (auto* list = qobject_cast<QTreeWidget*>(find(QStringLiteral("Assignments")))) {
        // The six columns stand in the order in which pacFillRow writes them.
        list->setColumnCount(6);
        list->setHeaderLabels({QStringLiteral("Output"), QStringLiteral("Label"), QStringLiteral("Type"),
                               QStringLiteral("Value 1"), QStringLiteral("Value 2"),
                               QStringLiteral("Shortcut")});
        list->setHeaderHidden(false);
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    if (auto* slider = qobject_cast<QSlider*>(find(QStringLiteral("DisplayIntensity"))))
        slider->setRange(0, 15);
    for (const char* name : {"AddEntry", "ReplaceEntry", "DeleteEntry"})
        if (QWidget* w = widget(QLatin1String(name)))
            w->setEnabled(false);
    setText(QStringLiteral("Output"), QStringLiteral("1"));
    // The box's length limit is for typing, which the key filter never lets through; a key name
    // such as "Space" is longer and must show whole.
    if (auto* shortcut = qobject_cast<QLineEdit*>(find(QStringLiteral("Shortcut"))))
        shortcut->setMaxLength(32767);
    // The edit is the KeyTap's parent, so the filter is destroyed along with it.
    if (QObject* shortcut = find(QStringLiteral("Shortcut")))
        shortcut->installEventFilter(
            new KeyTap([this](QKeyEvent* key) { return pacShortcutKey(key); }, shortcut));

    f.bind(QStringLiteral("OutputChange"), [this] { showOutput(); });
    f.bind(QStringLiteral("LabelChange"), [this] {
        // Keeps at most 21 Latin-1 characters. The field is zeroed first so that a longer label
        // leaves no tail: "LAMP" written over "HOPPER" would otherwise read "LAMPER".
        const QByteArray latin = editText(QStringLiteral("Label")).toLatin1().left(21);
        std::memset(pacEntry.label, 0, sizeof pacEntry.label);
        std::memcpy(pacEntry.label, latin.constData(), std::size_t(latin.size()));
    });
    f.bind(QStringLiteral("IOTypeChange"), [this] { outputTypeChanged(); });
    f.bindEvent(QStringLiteral("NumberChange"), [this](const dfm::Event& e) {
        if (reelsLoading)
            return;
        auto* box = qobject_cast<QLineEdit*>(e.sender);
        if (!box)
            return;
        // The number is stored plus one: "12" becomes 13, "0" becomes 1, and an empty or
        // unreadable text becomes 0. The box's Tag picks the field, 0 being the first value.
        bool ok = false;
        const int v = box->text().trimmed().toInt(&ok, 10);
        (box->property("Tag").toInt() == 0 ? pacEntry.value : pacEntry.value2) = ok ? v + 1 : 0;
        updateAddButton();
    });
    // Reacts to an emptied box alone. The key itself is set in pacShortcutKey, where its code is
    // known.
    f.bind(QStringLiteral("ShortcutChange"), [this] {
        if (editText(QStringLiteral("Shortcut")).isEmpty())
            pacEntry.key = 0;
    });
    f.bind(QStringLiteral("ShortcutClearClick"), [this] {
        setText(QStringLiteral("Shortcut"), QString());
        pacEntry.key = 0;
        auto* type = qobject_cast<QComboBox*>(find(QStringLiteral("OutputType")));
        if (QWidget* replace = widget(QStringLiteral("ReplaceEntry")))
            replace->setEnabled(pac && type && type->currentIndex() != 0);
        updateAddButton();
    });
    f.bind(QStringLiteral("AddEntryClick"), [this] { pacAdd(); });
    f.bind(QStringLiteral("ReplaceEntryClick"), [this] { pacReplace(); });
    f.bind(QStringLiteral("DeleteEntryClick"), [this] { pacDelete(); });
    f.bindEvent(QStringLiteral("AssignmentsSelectItem"), [this](const dfm::Event& e) {
        if (auto* list = qobject_cast<QTreeWidget*>(e.sender))
            showAssignment(list->currentItem());
    });
    f.bindEvent(QStringLiteral("ResetClick"), [this](const dfm::Event& e) {
        pacReset(e.sender && e.sender->property("Tag").toInt() != 0);
    });
    // The test is started by the press and ended by TestMouseUp, so it lasts while the button is
    // held.
    f.bindEvent(QStringLiteral("TestMouseDown"), [this](const dfm::Event& e) {
        if (pac && e.mouseButton() == Qt::LeftButton)
            pac->testByKind(e.sender ? e.sender->property("Tag").toInt() : 0);
    });
    f.bindEvent(QStringLiteral("TestSelectedMouseDown"), [this](const dfm::Event& e) {
        if (pac && e.mouseButton() == Qt::LeftButton)
            pac->testSelected(pacCurrentRow());
    });
    f.bind(QStringLiteral("TestMouseUp"), [this] {
        if (pac)
            pac->testOff();
    });
    f.bind(QStringLiteral("TestHopperClick"), [this] {
        if (pac)
            pac->testHoppers();
    });
    // Makes a click handler for one bit of testFlags that leaves the other bits alone: with flags
    // 3, unchecking bit 1 gives 3 & ~1 = 2. The captures are by value because the handler outlives
    // this call; box points to a string literal, which lasts as long as the program.
    auto testFlag = [this](const char* box, int bit) {
        return [this, box, bit] {
            QCheckBox* b = checkBox(QLatin1String(box));
            if (!pac || !b)
                return;
            const int flags = pac->testFlags.load();
            pac->testFlags = b->isChecked() ? flags | bit : flags & ~bit;
        };
    };
    f.bind(QStringLiteral("TestDisplaysClick"), testFlag("TestDisplays", 1));
    f.bind(QStringLiteral("TestInputsClick"), testFlag("TestInputs", 2));
    f.bind(QStringLiteral("ClockClick"), [this] {
        QCheckBox* b = checkBox(QStringLiteral("Clock"));
        const bool on = b && b->isChecked();
        // The setting is saved even without a hardware object; if there is one, it takes the new
        // state at once.
        vorn::writeSettingInt("DisplayClock", on ? 1 : 0);
        if (pac)
            pac->displayClock = on;
    });
    f.bind(QStringLiteral("DisplayIntensityChange"), [this] {
        // The same 0 to 15 as the slider's range set above; a change to one needs the other.
        const int v = std::clamp(dfm::controlIndex(find(QStringLiteral("DisplayIntensity"))), 0, 15);
        vorn::writeSettingInt("DisplayBrightness", v);
        if (pac)
            pac->displayBrightness = v;
    });
    f.bind(QStringLiteral("ConfigButtonClick"), [this] { pacConfig(); });
    f.bind(QStringLiteral("SaveTemplateClick"), [this] { pacSaveTemplate(); });
    f.bind(QStringLiteral("LoadTemplateClick"), [this] { pacLoadTemplate(); });
    f.bindEvent(QStringLiteral("FormKeyDown"), [this](const dfm::Event& e) { pacFormKey(e.qevent); });
    f.bind(QStringLiteral("RamclearClick"), [this] { clearRamClicked(); });
}
