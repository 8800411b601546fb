// The Layout Notes window and the RTF reader behind it: sizes from the layout's header, the
// version title, what an RTF text shows, and read-only play outside design mode.
#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"
#include "machine/host/settingsstore.h"
#include "render/recimages.h"
#include "ui/tests/layoutfixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>

using layouttest::LayoutWindow;

TEST(LayoutNotes, RtfToPlainText)
{
    struct Case {
        const char* name;
        QByteArray in;
        QString out;
    };
    // The last two rows do not start as RTF and are read as plain text. UTF-8 is preferred; byte
    // E9 followed by a space is not valid UTF-8, so that row falls back to Windows-1252, where 80
    // is the euro sign. In the RTF rows one space after a control word belongs to the word: "\tab
    // !" gives a tab and "!".
    const Case cases[] = {
        {"font table, par, hex, tab",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par World\\'e9\\tab !}",
         QStringLiteral("Hello\nWorld\u00e9\t!")},
        {"an ignorable group shows nothing", "{\\rtf1{\\*\\generator Writer 1.0;}After}",
         QStringLiteral("After")},
        {"escaped braces and backslash", "{\\rtf1 a\\{b\\}c\\\\d}", QStringLiteral("a{b}c\\d")},
        {"hex escape at the very end stops", "{\\rtf1 x\\'4", QStringLiteral("x")},
        {"hex escape with one byte left", "{\\rtf1 x\\'", QStringLiteral("x")},
        {"backslash last ends the walk", "{\\rtf1 y\\", QStringLiteral("y")},
        {"trailing line feeds go", "{\\rtf1 z\\par\\par}", QStringLiteral("z")},
        {"a control symbol is read as text", "{\\rtf1 a\\~b}", QStringLiteral("a~b")},
        {"negative parameter and its space", "{\\rtf1 \\li-120 q}", QStringLiteral("q")},
        {"plain UTF-8", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"plain Windows-1252", "caf\xe9 \x80", QStringLiteral("caf\u00e9 \u20ac")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtfToPlainText(c.in), c.out);
    }
}

TEST(LayoutNotes, VersionTitle)
{
    struct Case {
        int v167, v136;
        const char* text168;
        const char* expected;
    };
    // 57 splits into 5 and 7, 1005 into 10 and 5, but 12 reads as 10.2 and not 1.2. A non-zero
    // v167 wins over v136, as 1105 beside 57 gives 11.5. In the row with 2000 the title is the
    // text itself.
    const Case cases[] = {
        {0, 0, "", "5.1 or earlier"}, {0, 57, "", "5.7"},  {1105, 57, "", "11.5"},
        {0, 1005, "", "10.5"},        {0, 12, "", "10.2"}, {2000, 0, "12.0 beta", "12.0 beta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(notesVersionText(c.v167, c.v136, c.text168), QLatin1String(c.expected));
    }
}

TEST(LayoutNotes, WindowSizeTitleAndReadOnly)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> size; // tag 42, empty = absent
        QSize expected;
    };
    // The tag holds the height first, so {200, 400} is a window 400 wide and 200 high. In {300, 0}
    // the zero width falls back to the default 584 while the height is kept. A list of three
    // values is ignored as a whole.
    const Case cases[] = {
        {"no tag", {}, QSize(584, 266)},
        {"(300, 0)", {300, 0}, QSize(584, 300)},
        {"(200, 400)", {200, 400}, QSize(400, 200)},
        {"three values are no size", {1, 2, 3}, QSize(584, 266)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each row, so that no size or form is carried over from the row before.
        LayoutWindow lw;
        lw.cab().newLayout(300, 200);
        if (!c.size.empty())
            lw.cab().layout.setHeaderInts(42, c.size);
        const QByteArray notes = "{\\rtf1 Hello\\par World}";
        lw.cab().layout.setHeaderBytes(118, tamb::Bytes(notes.begin(), notes.end()));
        lw.cab().layout.setHeaderInt(136, 57);
        // The header tags are set before this call because opening the window is what reads the
        // size, the version and the text.
        lw.w().notesOpen();
        ASSERT_TRUE(lw.w().notesForm && lw.w().notesForm->window);
        QWidget* window = lw.w().notesForm->window;
        EXPECT_EQ(window->size(), c.expected);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Built with version 5.7"));
        auto* editor = qobject_cast<QPlainTextEdit*>(lw.w().notesForm->find(QStringLiteral("Notes")));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hello\nWorld"));
        EXPECT_TRUE(editor->isReadOnly()) << "outside design mode";
        EXPECT_EQ(editor->contextMenuPolicy(), Qt::NoContextMenu);
        // View 1 is the text and view 0 the picture.
        EXPECT_EQ(lw.w().notesView, 1);
        window->close();
    }
}

TEST(LayoutNotes, EditingInDesignModeAndThePublishLock)
{
    LayoutWindow lw;
    lw.cab().newLayout(300, 200);
    lw.w().setEditMode(true);
    lw.w().notesOpen();
    auto* editor = qobject_cast<QPlainTextEdit*>(lw.w().notesForm->find(QStringLiteral("Notes")));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isReadOnly());
    // Cleared after design mode and the window are set up, so the flag checked below comes from
    // the typed change.
    lw.w().layoutEdited = false;
    editor->setPlainText(QStringLiteral("Typed"));
    lw.w().notesForm->dispatch(QStringLiteral("NotesChange"), QStringLiteral("OnChange"), editor, nullptr);
    // Typed text is stored as its plain bytes, without any RTF around it.
    EXPECT_EQ(lw.cab().layout.headerBytes(118), (tamb::Bytes{'T', 'y', 'p', 'e', 'd'}));
    EXPECT_TRUE(lw.w().layoutEdited);

    // A picture switches to the picture view at its size; clearing it goes back to the text.
    QImage picture(120, 80, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The picture is kept as BMP bytes in tag 152. The text in tag 118 is still there, but the
    // picture takes precedence when the window is opened again.
    lw.cab().layout.setHeaderBytes(152, imageToBmpBytes(picture));
    lw.w().notesOpen();
    EXPECT_EQ(lw.w().notesView, 0);
    EXPECT_EQ(lw.w().notesForm->window->size(), QSize(120, 80));
    lw.w().notesForm->dispatch(QStringLiteral("ClearImageClick"), QStringLiteral("OnClick"), nullptr,
                               nullptr);
    EXPECT_TRUE(lw.cab().layout.headerBytes(152).empty());
    EXPECT_EQ(lw.w().notesView, 1);

    // Published: the notes are locked.
    lw.cab().layout.setHeaderInt(150, 3);
    // The lock is taken up on opening. The editor pointer from the first opening is still used
    // below, so this relies on the form being kept and not built anew.
    lw.w().notesOpen();
    EXPECT_TRUE(editor->isReadOnly());
    // Dispatching the handler goes round the read-only editor, so this proves that the clear
    // command itself respects the lock.
    lw.w().notesForm->dispatch(QStringLiteral("ClearNotesClick"), QStringLiteral("OnClick"), nullptr,
                               nullptr);
    EXPECT_EQ(lw.cab().layout.headerBytes(118), (tamb::Bytes{'T', 'y', 'p', 'e', 'd'}));
    lw.w().notesForm->window->close();
    lw.w().setEditMode(false);
}

TEST(LayoutNotes, LoadedRtfStaysRtfAndResizingFixesTheSize)
{
    testsupport::TempDir dir;
    const std::string rtf = dir.file("notes.rtf");
    const QByteArray bytes = "{\\rtf1{\\fonttbl{\\f0 Arial;}}Line one\\par Line two}";
    {
        // The block closes the file, so its bytes are flushed to disk before the load command
        // reads them.
        QFile f(QString::fromStdString(rtf));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    LayoutWindow lw;
    lw.cab().newLayout(300, 200);
    lw.w().setEditMode(true);
    lw.w().notesOpen();
    lw.asked.files.push_back(QString::fromStdString(rtf));
    lw.w().layoutEdited = false;
    lw.w().notesForm->dispatch(QStringLiteral("LoadNotes1Click"), QStringLiteral("OnClick"), nullptr,
                               nullptr);
    // The file's bytes must be kept exactly, font table included, although the editor shows only
    // the plain text. Writing the shown text back would lose the formatting.
    const tamb::Bytes stored = lw.cab().layout.headerBytes(118);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stored.data()), qsizetype(stored.size())), bytes);
    auto* editor = qobject_cast<QPlainTextEdit*>(lw.w().notesForm->find(QStringLiteral("Notes")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Line one\nLine two"));
    EXPECT_TRUE(lw.w().layoutEdited);

    lw.w().notesForm->window->resize(500, 220);
    lw.w().notesForm->dispatch(QStringLiteral("FormResize"), QStringLiteral("OnResize"), nullptr, nullptr);
    // Height first again: a window of 500 x 220 is stored as {220, 500}.
    EXPECT_EQ(lw.cab().layout.headerInts(42, 2), (std::vector<std::int32_t>{220, 500}));
    lw.w().notesForm->window->close();
    lw.w().setEditMode(false);
}

TEST(LayoutNotes, OnlyATouchShellNumberTurnsTheNotesOnLoadOff)
{
    // TAMB_TOUCH_UI asks for the touch shell only as a number other than 0; "0" leaves the
    // desktop's notes on load as they were.
    const testsupport::ScopedEnv touch("TAMB_TOUCH_UI");
    // The setting is switched on for the whole table, so a false result can come only from the
    // environment variable.
    vorn::openSettings()->setValue(QStringLiteral("layoutNotesOnLoad"), true);
    struct Case {
        const char* value; // nullptr: unset
        bool notes;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"0", true}, Case{"1", false}, Case{"2", false}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        touch.set(c.value);
        EXPECT_EQ(vorn::touchUiRequested(), !c.notes);
        EXPECT_EQ(notesOnLoadEnabled(), c.notes);
    }
    // Stored settings outlast the test, so the key is removed to bring back the default for
    // whatever runs next.
    vorn::openSettings()->remove(QStringLiteral("layoutNotesOnLoad"));
}
