// The Layout Notes window: the notes text (plain or RTF) and picture that travel in the
// layout's header, shown to the player and, in design mode, edited; a published layout keeps
// them locked.
#include "base/diagswitch.h"
#include "forms/form.h"
#include "layout/layout.h"
#include "machine/host/settingsstore.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStringDecoder>

namespace {

// Keeps a layout's notes text, notes picture, text window size and lock in its header tags and
// shows them on one form with two pages. The current cabinet's layout is used, or the main
// Cabinet's when there is none. notesOpen builds the form and binds its handlers once, then
// refills the controls on each call; showNotesWindow turns to the text page and refreshNotesForm
// to the picture page, and notesView remembers which (1 text, 0 picture). While notesUpdating is
// above zero, the text change and resize handlers ignore events, so that filling the form is not
// taken for editing.
constexpr int kNotesText = 118, kNotesPicture = 152, kNotesSize = 42, kPublished = 150;

// Tries UTF-8 first; a replacement character in the result means the bytes were not valid UTF-8,
// and they are read again as Windows-1252. The single byte E9 fails as UTF-8 and becomes é in the
// second reading.
QString notesDecode(const QByteArray& bytes)
{
    const QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    QStringDecoder cp1252("windows-1252");
    // Latin-1 stands in when Qt has no Windows-1252 codec; the two differ only in bytes 80 to 9F.
    return cp1252.isValid() ? QString(cp1252(bytes)) : QString::fromLatin1(bytes);
}

QByteArray headerArray(const tamb::Layout& l, int tag)
{
    const tamb::Bytes b = l.headerBytes(tag);
    // This constructor copies the bytes, so the result stays valid after the local buffer is gone.
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

bool notesLocked(const tamb::Layout& l)
{
    // Publishing writes 3 here, and 3 & 2 is nonzero, so a published layout is locked. A value of
    // 1 alone leaves the notes open, and so does a missing tag, which reads as 0.
    return (l.headerInt(kPublished, 0) & 2) != 0;
}

QImage notesPicture(const tamb::Layout& l)
{
    const tamb::Bytes b = l.headerBytes(kNotesPicture);
    return b.empty() ? QImage() : imageFromBmpBytes(b);
}

// A named form control, or null.
// Tag 42 when it holds exactly two int32 values (height, width), else nothing.
std::vector<std::int32_t> notesSize(const tamb::Layout& l)
{
    return l.headerBytes(kNotesSize).size() == 8 ? l.headerInts(kNotesSize, 2) : std::vector<std::int32_t>{};
}

template <typename T> T* notesControl(const std::unique_ptr<dfm::Form>& form, const char* name)
{
    // Null also when the control exists but is of another class, so callers test the pointer
    // before each use.
    return form ? qobject_cast<T*>(form->find(QLatin1String(name))) : nullptr;
}

// A count instead of a flag lets scopes nest: the handlers wake only when the outermost one ends.
// The destructor also covers early returns.
struct UpdateScope {
    int& counter;
    explicit UpdateScope(int& c) : counter(c) { ++counter; }
    ~UpdateScope() { --counter; }
};

} // namespace

// Walks the RTF once, tracking brace depth and a stack of the depths at which skipped groups
// began. In {\rtf1{\fonttbl{\f0 Arial;}}Hi\par} the font table is pushed at depth 2, Arial at
// depth 3 is dropped, the brace closing depth 2 pops it, and Hi at depth 1 is kept. The final line
// break is trimmed, which leaves "Hi". Input without the RTF signature is only decoded.
QString rtfToPlainText(const QByteArray& bytes)
{
    if (!bytes.startsWith("{\\rtf"))
        return notesDecode(bytes);
    QString out;
    int depth = 0;
    std::vector<int> skipped;
    // Text counts only when it lies outside the innermost skipped group, that is, at a smaller
    // depth than the one recorded for it.
    const auto allowed = [&] { return skipped.empty() || depth < skipped.back(); };
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = bytes[i];
        // Raw line breaks in RTF source carry no text; breaks in the notes come from \par and
        // \line.
        if (c == '\r' || c == '\n') {
            ++i;
        } else if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            // The comparison must come before the depth drops, because the group was recorded with
            // its inner depth.
            if (!skipped.empty() && skipped.back() == depth)
                skipped.pop_back();
            --depth;
            ++i;
        } else if (c != '\\') {
            if (allowed())
                out += QChar(uchar(c));
            ++i;
        } else {
            if (i + 1 >= n)
                break;
            const char next = bytes[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                if (allowed())
                    out += QLatin1Char(next);
                i += 2;
            } else if (next == '\'') {
                // Two hex digits follow; fewer left than that is the end of the input.
                if (n - (i + 2) >= 2) {
                    // The byte goes through notesDecode alone, so \'e9 is no valid UTF-8 and comes
                    // out as the Windows-1252 é.
                    bool ok = false;
                    const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
                    if (ok && allowed())
                        out += notesDecode(QByteArray(1, char(value)));
                }
                // Skips the backslash, the quote and two digits even when they were not valid hex.
                // At the end of the input this may pass n, which simply ends the loop.
                i += 4;
            } else if (next == '*') {
                // \* marks a destination that a reader may ignore, so the whole enclosing group is
                // left out.
                skipped.push_back(depth);
                i += 2;
            } else {
                qsizetype j = i + 1;
                while (j < n &&
                       ((bytes[j] >= 'a' && bytes[j] <= 'z') || (bytes[j] >= 'A' && bytes[j] <= 'Z')))
                    ++j;
                const QByteArray word = bytes.mid(i + 1, j - (i + 1));
                // A numeric argument belongs to the control word and is dropped with it: \fs24
                // prints nothing.
                while (j < n && (bytes[j] == '-' || (bytes[j] >= '0' && bytes[j] <= '9')))
                    ++j;
                // One space after a control word is its delimiter, not text. In "\b  Hi" the first
                // space goes and the second stays.
                if (j < n && bytes[j] == ' ')
                    ++j;
                if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
                    word == "pict")
                    skipped.push_back(depth);
                else if (allowed() && (word == "par" || word == "line"))
                    out += QLatin1Char('\n');
                else if (allowed() && word == "tab")
                    out += QLatin1Char('\t');
                // j is at least i + 1, so the loop moves on even when no letter follows the
                // backslash.
                i = j;
            }
        }
    }
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// Brings older, shorter version numbers to the form major * 100 + minor. For 52 the first step
// adds 5 * 90 and gives 502, shown as 5.2. For 12 it gives 102, still below 200, so the second
// step adds 10 * 90 and gives 1002, shown as 10.2. Tag 167 wins over tag 136 unless it is zero.
QString notesVersionText(int tag167, int tag136, const std::string& tag168)
{
    int v = tag167 != 0 ? tag167 : tag136;
    if (v < 1000) {
        v += (v / 10) * 90;
        if (v < 200)
            v += (v / 10) * 90;
    }
    // From 2000 on the number is not split; the text in tag 168 is shown as it stands.
    if (v >= 2000)
        return QString::fromLatin1(tag168.c_str());
    if (v == 0)
        return QStringLiteral("5.1 or earlier");
    return QStringLiteral("%1.%2").arg(v / 100).arg(v % 100);
}

bool notesOnLoadEnabled()
{
    // The touch interface turns this off whatever the stored setting says.
    if (vorn::touchUiRequested())
        return false;
    return vorn::openSettings()->value(QStringLiteral("layoutNotesOnLoad"), false).toBool();
}

void MainWindow::notesOpen()
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    if (!notesForm) {
        notesForm = std::make_unique<dfm::Form>(QStringLiteral("TLAYOUTNOTES"), this, false);
        // Dropping a form that has no window lets the next call try to build it again.
        if (!notesForm->window) {
            notesForm.reset();
            return;
        }
        dfm::Form& f = *notesForm;
        // The handlers outlive this call, so they look up the current cabinet each time they run
        // instead of keeping c.
        auto layoutOf = [this]() -> tamb::Layout& { return (cabinet ? cabinet : mainCabinet)->layout; };
        auto edited = [this] {
            Cabinet* cab = cabinet ? cabinet : mainCabinet;
            if (cab->layoutEditedHook)
                cab->layoutEditedHook();
        };
        // Stores what is typed as plain text in the local 8-bit encoding. The first edit of notes
        // loaded from RTF therefore replaces the RTF in the header.
        f.bind(QStringLiteral("NotesChange"), [this, layoutOf, edited] {
            auto* notes = notesControl<QPlainTextEdit>(notesForm, "Notes");
            if (notesUpdating > 0 || !notes || notesLocked(layoutOf()))
                return;
            const QByteArray text = notes->toPlainText().toLocal8Bit();
            layoutOf().setHeaderBytes(kNotesText, tamb::Bytes(text.begin(), text.end()));
            edited();
        });
        f.bind(QStringLiteral("LoadNotes1Click"), [this, layoutOf, edited] {
            if (notesLocked(layoutOf()))
                return;
            const QString path =
                fileDialog
                    ? fileDialog(QStringLiteral("Open"), QString(),
                                 QStringLiteral("*.txt *.rtf (*.txt *.rtf)"), false)
                    : QFileDialog::getOpenFileName(notesForm->window, QStringLiteral("Open"), QString(),
                                                   QStringLiteral("*.txt *.rtf (*.txt *.rtf)"));
            QFile file(path);
            if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
                return;
            const QByteArray bytes = file.readAll();
            // The header keeps the file's own bytes, RTF markup included; only the text box gets
            // the plain version. Without the scope below, NotesChange would store that stripped
            // text over them.
            layoutOf().setHeaderBytes(kNotesText, tamb::Bytes(bytes.begin(), bytes.end()));
            if (auto* notes = notesControl<QPlainTextEdit>(notesForm, "Notes")) {
                UpdateScope scope(notesUpdating);
                notes->setPlainText(rtfToPlainText(bytes));
            }
            edited();
            showNotesWindow();
        });
        f.bind(QStringLiteral("LoadImage1Click"), [this, layoutOf, edited] {
            if (notesLocked(layoutOf()))
                return;
            const QString path =
                fileDialog
                    ? fileDialog(QStringLiteral("Open"), QString(),
                                 QStringLiteral("Images (*.bmp *.jpg *.png)"), false)
                    : QFileDialog::getOpenFileName(notesForm->window, QStringLiteral("Open"), QString(),
                                                   QStringLiteral("Images (*.bmp *.jpg *.png)"));
            const QImage picture(path);
            if (path.isEmpty() || picture.isNull())
                return;
            // Whatever format was picked, the header holds a BMP, the form notesPicture reads
            // back.
            layoutOf().setHeaderBytes(kNotesPicture, imageToBmpBytes(picture));
            refreshNotesForm();
            edited();
        });
        f.bind(QStringLiteral("ToggleClick"), [this, layoutOf] {
            if (notesLocked(layoutOf()))
                return;
            if (notesView == 1) {
                // Without a picture there is no second page to turn to, so the text stays.
                if (!notesPicture(layoutOf()).isNull())
                    refreshNotesForm();
            } else {
                showNotesWindow();
            }
        });
        f.bind(QStringLiteral("ClearNotesClick"), [this, layoutOf, edited] {
            if (notesLocked(layoutOf()))
                return;
            auto* notes = notesControl<QPlainTextEdit>(notesForm, "Notes");
            if (notes && !notes->toPlainText().isEmpty())
                edited();
            if (notes) {
                // Keeps clear() from reaching NotesChange, which would report a second edit.
                UpdateScope scope(notesUpdating);
                notes->clear();
            }
            layoutOf().setHeaderBytes(kNotesText, {});
        });
        f.bind(QStringLiteral("ClearImageClick"), [this, layoutOf, edited] {
            if (notesLocked(layoutOf()))
                return;
            if (!notesPicture(layoutOf()).isNull()) {
                edited();
                showNotesWindow();
            }
            layoutOf().setHeaderBytes(kNotesPicture, {});
        });
        f.bind(QStringLiteral("Exit1Click"), [this] { notesForm->window->close(); });
        f.bind(QStringLiteral("FormResize"), [this, layoutOf, edited] {
            Cabinet* cab = cabinet ? cabinet : mainCabinet;
            QWidget* w = notesForm->window;
            // Only the text page has a stored size; the picture page follows its picture. A
            // player's resize outside design mode must not change the layout either.
            if (notesView != 1 || !cab->editMode || notesUpdating > 0 || !w || notesLocked(layoutOf()))
                return;
            // Height comes first, as showNotesWindow reads it: a window 584 wide and 266 high is
            // stored as 266, 584.
            const std::vector<std::int32_t> size{w->height(), w->width()};
            if (notesSize(layoutOf()) == size)
                return;
            layoutOf().setHeaderInts(kNotesSize, size);
            edited();
        });
    }
    const tamb::Layout& layout = c->layout;
    const bool readOnly = !c->editMode || notesLocked(layout);
    {
        UpdateScope scope(notesUpdating);
        if (auto* notes = notesControl<QPlainTextEdit>(notesForm, "Notes")) {
            notes->setPlainText(rtfToPlainText(headerArray(layout, kNotesText)));
            notes->setReadOnly(readOnly);
            notes->setContextMenuPolicy(readOnly ? Qt::NoContextMenu : Qt::DefaultContextMenu);
        }
        if (auto* image = notesControl<QLabel>(notesForm, "Image"))
            image->setContextMenuPolicy(readOnly ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    }
    // The version in the title comes from the main Cabinet's layout, even when the notes of
    // another cabinet are shown.
    const tamb::Layout& main = mainCabinet->layout;
    notesForm->window->setWindowTitle(
        QStringLiteral("Built with version ") +
        notesVersionText(main.headerInt(167, 0), main.headerInt(136, 0), main.headerString(168)));
    if (!notesPicture(layout).isNull())
        refreshNotesForm();
    else
        showNotesWindow();
    // Qt applies a change of modality only to a window that is not yet visible, so this comes
    // before show().
    notesForm->window->setWindowModality(Qt::ApplicationModal);
    notesForm->window->show();
    notesForm->window->raise();
}

// Turns to the text page at its stored size, centred on the main window. Height and width fall
// back separately: a stored 300, 0 gives a window 584 wide and 300 high.
void MainWindow::showNotesWindow()
{
    if (!notesForm || !notesForm->window)
        return;
    UpdateScope scope(notesUpdating);
    const tamb::Layout& layout = (cabinet ? cabinet : mainCabinet)->layout;
    int h = 266, w = 584;
    const std::vector<std::int32_t> size = notesSize(layout);
    if (size.size() == 2) {
        h = size[0] > 0 ? size[0] : 266;
        w = size[1] > 0 ? size[1] : 584;
    }
    QWidget* window = notesForm->window;
    window->resize(w, h);
    const QPoint centre = geometry().center();
    window->move(centre.x() - w / 2, centre.y() - h / 2);
    if (auto* notes = notesControl<QPlainTextEdit>(notesForm, "Notes")) {
        notes->setEnabled(true);
        notes->show();
        notes->raise();
    }
    if (auto* image = notesControl<QLabel>(notesForm, "Image"))
        image->hide();
    notesView = 1;
}

// Turns to the picture page and fits the window to the picture. notesView changes only at the end,
// so during the resize it is the scope that holds FormResize back. Toggling and notesOpen check
// for a picture before they come here.
void MainWindow::refreshNotesForm()
{
    if (!notesForm || !notesForm->window)
        return;
    UpdateScope scope(notesUpdating);
    const QImage picture = notesPicture((cabinet ? cabinet : mainCabinet)->layout);
    if (auto* image = notesControl<QLabel>(notesForm, "Image")) {
        image->setPixmap(QPixmap::fromImage(picture));
        image->show();
        image->raise();
        image->setEnabled(true);
    }
    if (auto* notes = notesControl<QPlainTextEdit>(notesForm, "Notes")) {
        notes->setEnabled(false);
        notes->hide();
    }
    QWidget* window = notesForm->window;
    window->resize(picture.size());
    const QPoint centre = geometry().center();
    window->move(centre.x() - picture.width() / 2, centre.y() - picture.height() / 2);
    notesView = 0;
}

void MainWindow::showNotesOnLoad()
{
    // The two environment switches mark runs in which a modal window must not appear by itself.
    if (vorn::environmentSet("TAMB_FORMSTEST") || vorn::environmentSet("TAMB_SHOT") || !notesOnLoadEnabled())
        return;
    const tamb::Layout& l = mainCabinet->layout;
    if (!l.headerBytes(kNotesText).empty() || !notesPicture(l).isNull())
        notesOpen();
}
