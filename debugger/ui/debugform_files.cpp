// The classic debugger window's files (breakpoints, watch sets, annotations, the trace), the
// annotation dialog and the trace listing in the code list.
#include "debugger/ui/debugform.h"
#include "debugger/ui/formcontrol.h"
#include "debugger/ui/formhelpers.h"
#include "debugger/ui/memview.h"
#include "debugger/ui/watchwin.h"
#include "forms/form.h"
#include "machine/host/machineapi.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSaveFile>

#include <cstdio>
#include <mutex>

namespace debugui {

namespace {

template <class T> T* fileControl(const std::unique_ptr<dfm::Form>& form, const char* name)
{
    return form ? control<T>(*form, name) : nullptr;
}

// The longest line a load takes; a longer one is no line of ours.
constexpr qsizetype kFileLineMax = 511;

// The lines of a file without their CR and LF ends; a last line without an end counts too.
QList<QByteArray> fileLines(const QByteArray& bytes)
{
    // Splitting "a\r\nb\r\n" leaves an empty piece after the final LF. That one is dropped, while
    // blank lines inside the file stay.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    // The LF is already gone after the split, so this mostly removes the CR; a doubled CR goes as
    // well.
    for (QByteArray& line : lines)
        while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
            line.chop(1);
    return lines;
}

// Loaders use this to pass over blank lines without counting them as skipped.
bool isBlankLine(const QByteArray& line)
{
    return line.trimmed().isEmpty();
}

// Windows-1252 for 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Hex fields are read unsigned so that FFFFFFFF fits; decimal ones are read signed. False means
// the token is not a number of that base or is out of range.
bool readBreakField(const QByteArray& token, bool hex, uint32_t* out)
{
    bool ok = false;
    if (hex) {
        *out = token.toUInt(&ok, 16);
    } else {
        // A negative number turns into a large unsigned one, so a kind of -1 later fails the test
        // for kinds above 2.
        const int v = token.toInt(&ok, 10);
        *out = uint32_t(v);
    }
    return ok;
}

} // namespace

// Works on UTF-16 units: ASCII and 0xA0 to 0xFF keep their number, the rest is looked up in the
// table. What has no match becomes '?', so a character stored as a surrogate pair gives two.
QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char byte = '?';
        // The table index plus 0x80 is the byte: the euro sign U+20AC is entry 0 and gives 0x80.
        // An undefined entry matches the control character of the same number, so U+0081 gives
        // 0x81 and survives a round trip.
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u || (kCp1252High[i] == 0 && u == 0x80 + i))
                byte = char(0x80 + i);
        out += byte;
    }
    return out;
}

// The reverse of toWindows1252: bytes outside 0x80 to 0x9F become the character with the same
// number. No byte is refused.
QString fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = uint8_t(ch);
        if (b >= 0x80 && b < 0xA0)
            out += QChar(kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : char16_t(b));
        else
            out += QChar(char16_t(b));
    }
    return out;
}

// One text line per breakpoint, starting with its kind and ending in CR LF. parseBreakpointLine
// reads the fields by position, so order and number base must match there.
QByteArray breakpointLine(const debugger::Breakpoint& bp)
{
    char line[160];
    if (bp.kind == debugger::kExecute) {
        // A page of -1 is written as FFFFFFFF. A breakpoint at 0x8000 without a page that stops
        // but does not log gives "0 FFFFFFFF 8000 1 0".
        std::snprintf(line, sizeof line, "%d %X %X %d %d\r\n", 0, unsigned(uint32_t(bp.page)),
                      unsigned(bp.address), bp.breaks ? 1 : 0, bp.logs ? 1 : 0);
    } else {
        // Address, address mask, value and value mask are hex, the five flags decimal. The two
        // last flags are the ones a reader may find missing.
        std::snprintf(line, sizeof line, "%d %X %X %X %X %d %d %d %d %d\r\n", int(bp.kind),
                      unsigned(bp.address), unsigned(bp.addressMask), unsigned(bp.value),
                      unsigned(bp.valueMask), bp.negate ? 1 : 0, bp.breaks ? 1 : 0, bp.logs ? 1 : 0,
                      bp.port ? 1 : 0, bp.onChange ? 1 : 0);
    }
    return QByteArray(line);
}

// Leaves out untouched unless the whole line is accepted, so a failed parse cannot hand over a
// half-filled breakpoint.
bool parseBreakpointLine(const QByteArray& line, debugger::Breakpoint* out)
{
    // Runs of white space count as one separator. An empty line still splits into one empty token,
    // which is removed so that the test below sees no tokens.
    QList<QByteArray> tokens = line.simplified().split(' ');
    tokens.removeAll(QByteArray());
    uint32_t kind = 0;
    if (tokens.isEmpty() || !readBreakField(tokens[0], false, &kind))
        return false;
    // The fields after the kind, in the writer's order; reading stops at the first that is not one.
    static constexpr bool kExecuteHex[] = {true, true, false, false};
    // True marks a hex field. The flags are decimal.
    static constexpr bool kDataHex[] = {true, true, true, true, false, false, false, false, false};
    const bool* hex = kind == 0 ? kExecuteHex : kDataHex;
    const int most = kind == 0 ? 4 : 9;
    if (kind > 2)
        return false;
    uint32_t f[9] = {};
    int read = 0;
    // The test read + 1 skips the kind token. Reading ends at the first bad or absent field, and
    // read then tells how many leading fields can be used; anything beyond most is ignored.
    while (read < most && read + 1 < tokens.size() && readBreakField(tokens[read + 1], hex[read], &f[read]))
        ++read;
    debugger::Breakpoint bp;
    bp.kind = int(kind);
    bp.page = -1;
    bp.addressMask = 0xFFFFFFFFu;
    if (kind == 0) {
        if (read < 4)
            return false;
        // Through the signed cast FFFFFFFF becomes -1 again, meaning no page.
        bp.page = int32_t(f[0]);
        bp.address = f[1];
        bp.breaks = f[2] != 0;
        bp.logs = f[3] != 0;
    } else {
        // Seven fields reach up to the logs flag. Lines that end there are accepted, with port and
        // onChange taken as off.
        if (read < 7)
            return false;
        bp.address = f[0];
        bp.addressMask = f[1];
        bp.value = f[2];
        bp.valueMask = f[3];
        bp.negate = f[4] != 0;
        bp.breaks = f[5] != 0;
        bp.logs = f[6] != 0;
        bp.port = read > 7 && f[7] != 0;
        bp.onChange = read > 8 && f[8] != 0;
    }
    *out = bp;
    return true;
}

// ---- choosing and writing files

QString DebugForm::Impl::chooseFile(bool save, const QString& filter, const QString& defaultSuffix)
{
    FileChooser chooser;
    // Swapping takes the preset out of the window's state, so it serves this one choice and is not
    // used again for the next file.
    chooser.presetPath.swap(presetPath);
    chooser.gameFolder = hooks.gameFolder;
    return chooser.choose(window, save, filter, defaultSuffix);
}

// A messageBox hook, when set, takes the text in place of the modal warning.
void DebugForm::Impl::say(const QString& line)
{
    if (messageBox)
        messageBox(line);
    else
        QMessageBox::warning(window, window->windowTitle(), line);
}

bool DebugForm::Impl::writeWhole(const QString& path, const QByteArray& bytes)
{
    // Written beside the old file and put in its place at the end, so a failure leaves it whole.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure; a short write counts as one. Only
    // commit puts the new file in the old one's place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The reason is fetched before cancelWriting, while it still describes the step that
        // failed.
        const QString reason = file.errorString();
        file.cancelWriting();
        say(QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    return true;
}

// Says nothing when each line was read. The loaders count in skippedLines and call this once at
// the end, so a bad file brings one message instead of one per line.
void DebugForm::Impl::reportSkipped(const QString& path)
{
    if (skippedLines > 0)
        say(QStringLiteral("%1 line(s) of \"%2\" could not be read and were skipped.")
                .arg(skippedLines)
                .arg(QDir::toNativeSeparators(path)));
}

// Chooses a file to load and reads it whole; false when none was chosen or, the user told, when
// it cannot be read.
static bool chooseAndRead(DebugForm::Impl& d, const QString& filter, const QString& suffix, QString* path,
                          QByteArray* out)
{
    *path = d.chooseFile(false, filter, suffix);
    if (path->isEmpty())
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        d.say(QStringLiteral("Could not read \"%1\": %2")
                  .arg(QDir::toNativeSeparators(*path), file.errorString()));
        return false;
    }
    *out = file.readAll();
    // Reset only after a successful read; a cancelled or failed choice leaves the earlier count
    // alone.
    d.skippedLines = 0;
    return true;
}

// ---- breakpoints

void DebugForm::Impl::saveBreakpoints()
{
    // With no breakpoints at all, no file dialog opens and no empty file is written.
    if (keptBreakpoints[0].empty() && keptBreakpoints[1].empty() && keptBreakpoints[2].empty())
        return;
    const QString path = chooseFile(true, QStringLiteral("TAMB Breakpoints (*.bkp)"), QStringLiteral("bkp"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    for (const auto& list : keptBreakpoints)
        for (const debugger::Breakpoint& bp : list)
            bytes += breakpointLine(bp);
    writeWhole(path, bytes);
}

// Adds the file's breakpoints after the present ones. Combos and kept lists are filled line by
// line, and the core receives the finished lists at the end.
void DebugForm::Impl::loadBreakpoints()
{
    QString path;
    QByteArray bytes;
    if (!chooseAndRead(*this, QStringLiteral("TAMB Breakpoints (*.bkp)"), QStringLiteral("bkp"), &path,
                       &bytes))
        return;
    // The old sizes serve twice: they tell which kinds gained entries, and they are the index of
    // the first new one.
    std::array<size_t, 3> before{};
    for (int kind = 0; kind < 3; ++kind)
        before[size_t(kind)] = keptBreakpoints[size_t(kind)].size();
    static const char* const kBoxes[3] = {"ExecuteBreak", "ReadBreak", "WriteBreak"};
    skippedLines = 0;
    {
        // Raised and lowered by hand, so no path between the two may leave the function; the
        // continue below stays within the loop.
        ++breakGuard;
        for (const QByteArray& line : fileLines(bytes)) {
            debugger::Breakpoint bp;
            if (line.size() > kFileLineMax || !parseBreakpointLine(line, &bp)) {
                if (!isBlankLine(line))
                    ++skippedLines;
                continue;
            }
            const QString text = bp.kind == 0 ? executeBreakpointText(bp.page, bp.address)
                                              : breakpointText(bp.address, bp.addressMask);
            if (auto* box = fileControl<QComboBox>(form, kBoxes[bp.kind])) {
                // As in appendBreakpoint, the typed text is kept, since adding the first item can
                // replace it.
                const QString current = box->currentText();
                box->addItem(text);
                box->setEditText(current);
            }
            keptBreakpoints[size_t(bp.kind)].push_back(bp);
        }
        --breakGuard;
    }
    for (int kind = 0; kind < 3; ++kind) {
        if (keptBreakpoints[size_t(kind)].size() == before[size_t(kind)])
            continue;
        if (auto* box = fileControl<QComboBox>(form, kBoxes[kind])) {
            ++breakGuard;
            // Selects the first loaded breakpoint: with 2 entries before, the new ones start at
            // index 2.
            box->setCurrentIndex(int(before[size_t(kind)]));
            --breakGuard;
        }
        // The guard is down again here, which showBreakpoint needs in order to refresh the panel.
        showBreakpoint(kind);
    }
    // Whole lists are sent, one for each kind, so the core matches the kept lists even if it had
    // drifted before.
    if (attached)
        for (int kind = 0; kind < 3; ++kind)
            sendKeptBreakpoints(kind);
    reportSkipped(path);
}

// ---- watch sets

void DebugForm::Impl::saveWatches()
{
    const QString path = chooseFile(true, QStringLiteral("TAMB Debug (*.dbg)"), QStringLiteral("dbg"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    // One line per watch window in list order. Text is converted to Windows-1252, which
    // loadWatches converts back.
    for (const WatchWin* w : watches)
        bytes += toWindows1252(w->saveLine()) + "\r\n";
    writeWhole(path, bytes);
}

void DebugForm::Impl::loadWatches()
{
    QString path;
    QByteArray bytes;
    if (!chooseAndRead(*this, QStringLiteral("TAMB Debug (*.dbg)"), QStringLiteral("dbg"), &path, &bytes))
        return;
    skippedLines = 0;
    for (const QByteArray& raw : fileLines(bytes)) {
        // Fields are split at single spaces, so two spaces in a row give an empty field.
        const QStringList parts = fromWindows1252(raw).split(QLatin1Char(' '));
        // Nine fields must come before the title: four of geometry, three for createWatch, then
        // selection start and length. The length limit applies to the raw bytes.
        bool ok = raw.size() <= kFileLineMax && parts.size() >= 9;
        int geometry[4] = {};
        // Stops at the first geometry field that is not a number, and the line is then skipped as
        // a whole.
        for (int i = 0; ok && i < 4; ++i)
            geometry[i] = parts[i].toInt(&ok);
        if (!ok) {
            if (!isBlankLine(raw))
                ++skippedLines;
            continue;
        }
        // The title is the rest of the line. It may hold spaces itself, so the pieces from the
        // tenth on are joined again.
        QString title = parts.mid(9).join(QLatin1Char(' '));
        if (title.isEmpty())
            title = QStringLiteral("Watch");
        const size_t count = watches.size();
        createWatch(parts[4], parts[5].toInt(), parts[6].toInt(), title);
        // An unchanged count means createWatch added no window; going on would move and resize an
        // older one.
        if (watches.size() == count)
            continue;
        WatchWin* w = watches.back();
        w->form->window->move(geometry[0], geometry[1]);
        w->form->window->resize(geometry[2], geometry[3]);
        const qint64 start = parts[7].toLongLong();
        const qint64 length = parts[8].toLongLong();
        // A start and length of 0 stand for no selection, and the view is left as it is.
        if ((start > 0 || length > 0) && w->view)
            w->view->selectRange(uint32_t(start), uint32_t(length), true);
    }
    reportSkipped(path);
}

// ---- annotations

void DebugForm::Impl::saveAnnotations()
{
    if (!attached)
        return;
    const QString path = chooseFile(true, QString(), QString());
    if (path.isEmpty())
        return;
    std::vector<std::pair<uint32_t, std::string>> all;
    {
        // The list is copied under the lock and written after it is released, so the machine is
        // not held up by the disk.
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::annotations(slot, all);
    }
    QByteArray bytes;
    // Hex address, one space, then the text's bytes unconverted; loadAnnotations cuts at that
    // first space.
    for (const auto& [address, text] : all)
        bytes += hexText(address, 4).toLatin1() + ' ' + QByteArray::fromStdString(text) + "\r\n";
    writeWhole(path, bytes);
}

void DebugForm::Impl::loadAnnotations()
{
    if (!attached)
        return;
    QString path;
    QByteArray bytes;
    if (!chooseAndRead(*this, QString(), QString(), &path, &bytes))
        return;
    skippedLines = 0;
    {
        // One lock covers all lines. Nothing is cleared beforehand; each good line sets the
        // annotation at its own address.
        std::lock_guard hold(machineapi::defaultMachineLock());
        for (const QByteArray& line : fileLines(bytes)) {
            const qsizetype space = line.indexOf(' ');
            // At least one character must precede the first space. "1F00 a b" sets the text "a b"
            // at 0x1F00, as later spaces belong to the text.
            bool ok = space >= 1 && line.size() <= kFileLineMax;
            const uint32_t address = ok ? line.left(space).toUInt(&ok, 16) : 0;
            if (!ok) {
                if (!isBlankLine(line))
                    ++skippedLines;
                continue;
            }
            debugger::setAnnotation(slot, address, line.mid(space + 1).toStdString());
        }
    }
    // The code list is redrawn at its present address so that the new annotations appear.
    showCode(codeAddress);
    reportSkipped(path);
}

// Opens a modal dialog at the current program counter with that address's annotation filled in,
// and stores the comment when it is confirmed. Changing the address loads the annotation found
// there, replacing what was typed.
void DebugForm::Impl::addAnnotation()
{
    if (!attached)
        return;
    ensureResources();
    dfm::Form dialogForm(QStringLiteral("TANNOTATEFORM"), window, false);
    auto* dialog = qobject_cast<QDialog*>(dialogForm.window.data());
    auto* address = control<QLineEdit>(dialogForm, "Address");
    auto* comment = control<QLineEdit>(dialogForm, "Comment");
    if (!dialog || !address || !comment) {
        delete dialogForm.window.data();
        return;
    }
    // Takes the lock for one lookup at a time, so it is not held while the dialog is open.
    auto noteAt = [this](uint32_t a) {
        std::lock_guard hold(machineapi::defaultMachineLock());
        return QString::fromStdString(debugger::annotation(slot, a));
    };
    address->setValidator(nullptr);
    // Eight hex digits are as many as a 32-bit address has.
    address->setMaxLength(8);
    uint32_t pc = 0;
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        pc = debugger::pc(slot);
    }
    {
        // The change is kept quiet and the comment is filled directly below instead.
        const QSignalBlocker block(address);
        address->setText(hexText(pc, 4));
    }
    comment->setText(noteAt(pc));
    dialogForm.bind(QStringLiteral("AddressChange"),
                    [address, comment, noteAt] { comment->setText(noteAt(parseHex(address->text()))); });
    dialogForm.bind(QStringLiteral("SpeedButton1Click"), [dialog] { dialog->done(1); });
    // Return and Enter confirm from the keyboard with the same result as the button.
    dialogForm.bindEvent(QStringLiteral("FormKeyPress"), [dialog](const dfm::Event& e) {
        if (!e.qevent || e.qevent->type() != QEvent::KeyPress)
            return;
        const int key = static_cast<QKeyEvent*>(e.qevent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            dialog->done(1);
    });
    dialog->adjustSize();
    const QRect w = window->frameGeometry();
    dialog->move(w.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    const int result = dialog->exec();
    // Closing the dialog in another way gives a different result and stores nothing. The address
    // is read again here because the user may have changed it.
    if (result == 1) {
        const uint32_t at = parseHex(address->text());
        const std::string text = comment->text().toStdString();
        {
            std::lock_guard hold(machineapi::defaultMachineLock());
            debugger::setAnnotation(slot, at, text);
        }
        showCode(codeAddress);
    }
    // The address and comment pointers belong to the dialog, so it is deleted only after their
    // texts have been read.
    delete dialog;
}

// ---- the trace

void DebugForm::Impl::showTrace()
{
    // A running processor would go on changing the trace, so it must be stopped first.
    if (!attached || runMode() == debugger::kRunning)
        return;
    auto* code = fileControl<QListWidget>(form, "Code");
    std::lock_guard hold(machineapi::defaultMachineLock());
    debugger::setRunMode(slot, debugger::kStoppedListing);
    if (!code)
        return;
    // Repainting is held back while the rows are replaced, so a long trace does not redraw for
    // each one.
    code->setUpdatesEnabled(false);
    code->clear();
    const int n = debugger::traceCount(slot);
    char buffer[700];
    for (int k = 0; k < n; ++k) {
        uint32_t pc = 0, page = 0;
        // Ends the text at once, so the previous row's text cannot show again if nothing is
        // written for this one.
        buffer[0] = 0;
        debugger::traceLine(slot, k, buffer, int(sizeof buffer), &pc, &page);
        auto* item = new QListWidgetItem(QString::fromLatin1(buffer));
        // The same roles that codeClick reads, so clicking a trace row sets a breakpoint at its
        // address.
        item->setData(Qt::UserRole, uint(pc));
        item->setData(Qt::UserRole + 1, uint(page));
        item->setSizeHint(QSize(0, kCodeRowHeight));
        code->addItem(item);
    }
    code->setUpdatesEnabled(true);
    // The last rows of the trace are brought into view.
    code->scrollToBottom();
    updateRunButtons();
}

void DebugForm::Impl::saveTrace()
{
    if (!attached || runMode() == debugger::kRunning)
        return;
    const QString path = chooseFile(true, QStringLiteral("Trace (*.txt)"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        // Set only after a file was chosen, so cancelling leaves the run mode as it was.
        debugger::setRunMode(slot, debugger::kStoppedListing);
        const int n = debugger::traceCount(slot);
        char buffer[700];
        for (int k = 0; k < n; ++k) {
            buffer[0] = 0;
            debugger::traceLine(slot, k, buffer, int(sizeof buffer));
            bytes += buffer;
            bytes += "\r\n";
        }
    }
    // Written after the lock is released. The buttons are refreshed even if writing failed,
    // because the run mode has changed by then.
    writeWhole(path, bytes);
    updateRunButtons();
}

void DebugForm::Impl::bindFileHandlers()
{
    dfm::Form& f = *form;
    f.bind(QStringLiteral("Save1Click"), [this] { saveBreakpoints(); });
    f.bind(QStringLiteral("Load1Click"), [this] { loadBreakpoints(); });
    f.bind(QStringLiteral("SaveWatchClick"), [this] { saveWatches(); });
    f.bind(QStringLiteral("LoadWatchClick"), [this] { loadWatches(); });
    f.bind(QStringLiteral("SaveAnnotationClick"), [this] { saveAnnotations(); });
    f.bind(QStringLiteral("LoadAnnotationClick"), [this] { loadAnnotations(); });
    f.bind(QStringLiteral("AddClick"), [this] { addAnnotation(); });
    f.bind(QStringLiteral("SaveToFile1Click"), [this] { saveTrace(); });
    f.bind(QStringLiteral("TraceClick"), [this] { showTrace(); });
}

} // namespace debugui
