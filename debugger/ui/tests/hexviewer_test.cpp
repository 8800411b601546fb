// The hex viewer over a fake code ROM: text and hex searches, case folding, searching on from a
// selection, the chunked search over a 4 GiB space with Reset cancelling it, and the pop-up.
#include "debugger/ui/hexviewer.h"
#include "debugger/ui/memview.h"
#include "faketarget.h"
#include "forms/form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

using debugui::HexViewer;

namespace {

// A viewer for slot 0 over space 1 of the fake memory. The attached callbacks hold the address of
// spaces, so the rig has to stay where it was built and outlive the viewer's reads.
struct HexRig {
    debugtest::FakeSpaces spaces;
    std::unique_ptr<HexViewer> viewer;

    explicit HexRig(std::vector<int> rom)
    {
        // The bytes and the target go in before the viewer is built, so it finds a ROM of the
        // final size from the start.
        spaces.bytes[1] = std::move(rom);
        spaces.attach();
        viewer = std::make_unique<HexViewer>(nullptr, 0);
    }
    ~HexRig()
    {
        // The viewer goes first, while its target can still be read; the debugger is then reset
        // before spaces is destroyed with the other members.
        viewer.reset();
        debugger::reset();
    }
    template <class T> T* get(const char* name)
    {
        // T may be a base class of the real control, which is how QAbstractButton serves for push
        // buttons, mode buttons and check boxes alike; a control of another type gives null.
        return qobject_cast<T*>(viewer->form->find(QLatin1String(name)));
    }
    void click(const char* name) { get<QAbstractButton>(name)->click(); }
    // Runs one search to its end, turning the event loop while it lasts.
    void search(const QString& text, bool hex, bool fold)
    {
        // The selection of an earlier search is left alone, so calling this again with the same
        // text moves on to the next match.
        get<QAbstractButton>(hex ? "HexSearch" : "TextSearch")->click();
        get<QAbstractButton>("IgnoreCase")->setChecked(fold);
        get<QLineEdit>("SearchText")->setText(text);
        click("Search");
        // The search advances in chunks run from the event loop, so without processEvents this
        // wait would never end.
        while (viewer->searching())
            QApplication::processEvents();
    }
    QString address() { return get<QLineEdit>("Address")->text(); }
};

// Copies text without its terminator and fills the rest with 0xEE, which no ASCII pattern can
// match. The text must fit in size, as the copy does not check it.
std::vector<int> romOf(const char* text, size_t size = 64)
{
    std::vector<int> rom(size, 0xEE);
    // The cast keeps characters above 0x7F in the range 128 to 255; as negative values they could
    // be mistaken for the -1 of an unreadable byte.
    for (size_t i = 0; text[i]; ++i)
        rom[i] = uint8_t(text[i]);
    return rom;
}

} // namespace

TEST(HexViewer, BuildsItsWindowOverTheCodeRom)
{
    HexRig rig(romOf("x", 0x400));
    ASSERT_TRUE(rig.viewer->form->window);
    EXPECT_EQ(rig.viewer->form->window->windowTitle(), QStringLiteral("Mem Viewer"));
    // The viewer is owned through a unique_ptr, so Qt must not delete the window by itself on
    // closing.
    EXPECT_FALSE(rig.viewer->form->window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(rig.viewer->view->space, 1);
    EXPECT_EQ(rig.viewer->view->size, 0x400u);
    EXPECT_EQ(rig.viewer->view->parentWidget(), rig.get<QWidget>("Data"));
    EXPECT_EQ(rig.viewer->view->scrollBar, rig.get<QScrollBar>("ScrollBar"));
    EXPECT_EQ(rig.get<QLabel>("Type")->text(), QStringLiteral("Text :"));
    rig.click("HexSearch");
    EXPECT_EQ(rig.get<QLabel>("Type")->text(), QStringLiteral("Hex :"));
    EXPECT_FALSE(rig.get<QWidget>("IgnoreCase")->isEnabled());
    rig.click("TextSearch");
    EXPECT_TRUE(rig.get<QWidget>("IgnoreCase")->isEnabled());
}

TEST(HexViewer, SearchPatterns)
{
    struct Case {
        const char* text;
        bool hex, fold;
        QByteArray bytes;
    };
    // An odd count of hex digits leaves the first byte with a single digit: "123" gives 01 23, not
    // 12 30. Folding turns the pattern to upper case but leaves the Latin-1 byte E9 as it is, not
    // C9.
    const Case cases[] = {
        {"A", true, false, QByteArray("\x0A", 1)},      {"1234", true, false, QByteArray("\x12\x34", 2)},
        {"G1", true, false, QByteArray("\x01", 1)},     {"123", true, false, QByteArray("\x01\x23", 2)},
        {"ab", false, true, QByteArray("AB")},          {"ab", false, false, QByteArray("ab")},
        {"\u00e9", false, true, QByteArray("\xE9", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(debugui::searchPattern(QString::fromUtf8(c.text), c.hex, c.fold), c.bytes);
    }
}

TEST(HexViewer, TextSearchWithAndWithoutCase)
{
    // "AB" at 4, "ab" at 10, "Ab" at 16, a high byte pair at 20.
    std::vector<int> rom = romOf("....AB....ab....Ab..", 64);
    // Masked with 0x5F these bytes become 0x41 and 0x42, which is "AB", so a fold that masked bits
    // without testing for letters would report a fourth match at 20.
    rom[20] = 0xE1;
    rom[21] = 0xC2;
    HexRig rig(rom);

    std::vector<uint32_t> folded;
    // Each round starts one past the last match: 4, then from 5 to 10, then from 11 to 16. The
    // fourth finds nothing and drops the selection; the bound also ends the loop if a search kept
    // returning the same address.
    for (int i = 0; i < 4; ++i) {
        rig.search(QStringLiteral("ab"), false, true);
        if (!rig.viewer->view->selActive)
            break;
        folded.push_back(rig.viewer->view->selStart);
        EXPECT_EQ(rig.viewer->view->selLength, 2u);
        EXPECT_EQ(rig.address(), debugui::hexText(folded.back(), 1));
    }
    EXPECT_EQ(folded, (std::vector<uint32_t>{4, 10, 16}));
    EXPECT_TRUE(rig.address().isEmpty()) << "no further match clears the address";

    // The failed search left no selection, so this one is not held to addresses after 16 and finds
    // the lower-case pair at 10, passing over "AB" at 4.
    rig.search(QStringLiteral("ab"), false, false);
    EXPECT_EQ(rig.viewer->view->selStart, 10u);
    rig.search(QStringLiteral("ab"), false, false);
    EXPECT_FALSE(rig.viewer->view->selActive);

    // Folding touches only ASCII letters: 0xE1 0xC2 are not "AB" or "ab".
    rig.search(QStringLiteral("E1C2"), true, false);
    EXPECT_EQ(rig.viewer->view->selStart, 20u);
    // With 20 still selected the next search would start at 21 and miss the pair whatever the
    // folding did.
    rig.click("Reset");
    // The pattern is C1 C2. Upper-casing E1 as a Latin-1 letter would give C1 and a false match at
    // 20.
    rig.search(QString::fromUtf8("\u00c1\u00c2"), false, true);
    EXPECT_FALSE(rig.viewer->view->selActive);
}

TEST(HexViewer, HexSearchAndWhereItStarts)
{
    std::vector<int> rom(0x200, 0);
    rom[0x20] = 0x0A;
    rom[0x80] = 0x12;
    rom[0x81] = 0x34;
    rom[0x150] = 0x12;
    rom[0x151] = 0x34;
    HexRig rig(rom);
    rig.search(QStringLiteral("A"), true, false);
    EXPECT_EQ(rig.viewer->view->selStart, 0x20u);
    EXPECT_EQ(rig.viewer->view->selLength, 1u);
    EXPECT_EQ(rig.viewer->view->topAddress, 0x20u);

    // A selection made by hand at S: the search begins at S + 1.
    rig.click("Reset");
    // 0x80 itself holds 12 34, so starting at 0x81 is what makes 0x150 the next match.
    rig.viewer->view->selectRange(0x80, 0, false);
    rig.search(QStringLiteral("1234"), true, false);
    EXPECT_EQ(rig.viewer->view->selStart, 0x150u);
    EXPECT_EQ(rig.viewer->view->topAddress, 0x150u);
    EXPECT_EQ(rig.address(), QStringLiteral("150"));
}

TEST(HexViewer, UnreadableBytesAndLongPatternsFindNothing)
{
    std::vector<int> rom = romOf("abcd", 8);
    rom[2] = -1;
    HexRig rig(rom);
    // A leftover address makes it visible that a failed search clears the field.
    rig.get<QLineEdit>("Address")->setText(QStringLiteral("55"));
    rig.search(QStringLiteral("abc"), false, false);
    EXPECT_FALSE(rig.viewer->view->selActive);
    EXPECT_TRUE(rig.address().isEmpty());
    rig.search(QStringLiteral("cd"), false, false);
    EXPECT_FALSE(rig.viewer->view->selActive) << "an unreadable byte never matches";
    // The pattern is longer than the eight-byte space, where an unsigned size minus length would
    // wrap to a huge count of start positions.
    rig.search(QStringLiteral("abcdEEEEEEEEE"), false, false);
    EXPECT_FALSE(rig.viewer->view->selActive);
    EXPECT_TRUE(rig.address().isEmpty());
}

TEST(HexViewer, SearchOverAHugeSpaceKeepsTheLoopTurningAndStopsOnReset)
{
    debugtest::FakeSpaces spaces;
    spaces.bigSpace = 1;
    // Declared ahead of the viewer because bigByte refers to it for as long as reads can happen.
    spaces.bigSize = uint64_t(1) << 32;
    // Reads far from the first rows are the search's; the view's paints read only those rows.
    uint64_t searchReads = 0;
    spaces.bigByte = [&searchReads](uint64_t a) {
        searchReads += a >= 0x10000;
        return 0x55;
    };
    spaces.attach();
    {
        HexViewer viewer(nullptr, 0);
        viewer.form->window->show();
        auto* edit = qobject_cast<QLineEdit*>(viewer.form->find(QStringLiteral("SearchText")));
        // Every byte reads as 0x55 and Z is 0x5A, so no match can end the search early.
        edit->setText(QStringLiteral("ZZ"));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(1);
        qobject_cast<QAbstractButton*>(viewer.form->find(QStringLiteral("Search")))->click();
        EXPECT_TRUE(viewer.searching());
        QElapsedTimer clock;
        clock.start();
        // The timer can only tick if the search gives the event loop back between chunks. The 20
        // second limit turns a blocked timer into a failed check.
        while (ticks < 3 && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_GE(ticks, 3);
        EXPECT_TRUE(viewer.searching());
        EXPECT_TRUE(qobject_cast<QLabel*>(viewer.form->find(QStringLiteral("Status")))
                        ->text()
                        .startsWith(QStringLiteral("Searching")));
        qobject_cast<QAbstractButton*>(viewer.form->find(QStringLiteral("Reset")))->click();
        EXPECT_FALSE(viewer.searching());
        const uint64_t reads = searchReads;
        // Without reads past 0x10000 before Reset, the comparison below would hold even if nothing
        // had been searched.
        EXPECT_GT(reads, 0u);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_EQ(searchReads, reads) << "no chunk runs after Reset";
        EXPECT_LT(reads, spaces.bigSize);
        EXPECT_TRUE(qobject_cast<QLabel*>(viewer.form->find(QStringLiteral("Status")))->text().isEmpty());
    }
    debugger::reset();
}

TEST(HexViewer, PopupCommandsNeedASelection)
{
    HexRig rig(romOf("hello", 0x100));
    std::vector<std::pair<int, unsigned>> breakpoints;
    QStringList code, memory;
    rig.viewer->addBreakpoint = [&](int kind, unsigned a) { breakpoints.emplace_back(kind, a); };
    rig.viewer->showCode = [&](const QString& a) { code << a; };
    rig.viewer->showMemory = [&](const QString& a) { memory << a; };
    QMenu* menu = rig.viewer->form->findMenu(QStringLiteral("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    // Triggers the action directly, without opening the menu. A caption that matches no action is
    // silently ignored, so the later run with a selection is what proves that the captions exist.
    auto trigger = [&](const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->text() == caption)
                a->trigger();
    };
    const QStringList captions = {QStringLiteral("Display Code"), QStringLiteral("Display Memory"),
                                  QStringLiteral("Add Read BP"), QStringLiteral("Add Write BP")};
    for (const QString& c : captions)
        trigger(c);
    EXPECT_TRUE(breakpoints.empty());
    EXPECT_TRUE(code.isEmpty());
    EXPECT_TRUE(memory.isEmpty());

    rig.viewer->view->selectRange(0xAB, 2, false);
    for (const QString& c : captions)
        trigger(c);
    // Kind 1 comes from the read command and 2 from the write command. Both take the start of the
    // selection, 0xAB, and make one breakpoint, not one per selected byte.
    EXPECT_EQ(breakpoints, (std::vector<std::pair<int, unsigned>>{{1, 0xAB}, {2, 0xAB}}));
    EXPECT_EQ(code, QStringList{QStringLiteral("AB")});
    EXPECT_EQ(memory, QStringList{QStringLiteral("AB")});

    // Calling an empty std::function throws, so the command has to test the hook first; the count
    // staying at 2 shows that it does nothing.
    rig.viewer->addBreakpoint = nullptr;
    trigger(QStringLiteral("Add Read BP"));
    EXPECT_EQ(breakpoints.size(), 2u);

    // Reset clears the selection and the address.
    rig.get<QLineEdit>("Address")->setText(QStringLiteral("AB"));
    rig.click("Reset");
    EXPECT_FALSE(rig.viewer->view->selActive);
    EXPECT_TRUE(rig.address().isEmpty());
}

TEST(HexViewer, ClosingCallsItsOwner)
{
    HexRig rig(romOf("x"));
    int closed = 0;
    rig.viewer->onClosed = [&] { ++closed; };
    rig.viewer->form->window->show();
    rig.viewer->form->window->close();
    // No events are processed in between, so the callback has to run within close() itself, and
    // exactly once.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(rig.viewer->form->window) << "the owner deletes the viewer, not the close";
}
