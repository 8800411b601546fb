// The user guide's table of the window's keys names only keys the window takes: each key of it
// reaches a handler of the window's own (or, for the demo's keys, the README's table of them,
// whose keys the program's drift test plays in the demo), and every key the guide and the README
// name in their text stands in that table.
#include "windowfixture.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace guidekeys {

std::string sourceText(const char* name)
{
    std::ifstream in(std::string(ZENDRY_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// From a heading line to the next heading of any level.
std::string headed(const std::string& text, const std::string& heading)
{
    const std::size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos)
        return {};
    const std::size_t end = text.find("\n#", at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

struct Key {
    std::string written; // as the document writes it
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};

struct Row {
    std::string keysCell, doesCell;
    std::vector<Key> keys;
};

// One backticked key as Qt reads it, or no key when it names none.
bool readKey(const std::string& written, bool keypad, Key& out)
{
    const QKeySequence sequence =
        QKeySequence::fromString(QString::fromStdString(written), QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return false;
    out.written = written;
    out.key = sequence[0].key();
    out.modifiers = sequence[0].keyboardModifiers();
    if (keypad)
        out.modifiers |= Qt::KeypadModifier;
    return true;
}

std::vector<Row> guideKeyRows()
{
    const std::string table = headed(sourceText("docs/USER_GUIDE.md"), "### Keys");
    std::vector<Row> rows;
    static const std::regex row(R"(\n\| ([^|]+) \| ([^|]+) \|)");
    static const std::regex ticked("`([^`]+)`");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator();
         ++it) {
        Row r{(*it)[1], (*it)[2], {}};
        if (r.keysCell == "key" || r.keysCell.find("---") != std::string::npos)
            continue;
        // "keypad `+` and `-` (or ...)": the keys before the bracket are the keypad's.
        const bool keypadCell = r.keysCell.rfind("keypad ", 0) == 0;
        const std::size_t bracket = r.keysCell.find('(');
        for (const std::string* cell : {&r.keysCell, &r.doesCell}) {
            for (auto t = std::sregex_iterator(cell->begin(), cell->end(), ticked);
                 t != std::sregex_iterator(); ++t) {
                Key k;
                const bool keypad = cell == &r.keysCell && keypadCell && std::size_t(t->position()) < bracket;
                if (readKey((*t)[1], keypad, k))
                    r.keys.push_back(k);
                else
                    ADD_FAILURE() << "the guide's key table writes `" << (*t)[1] << "`, which names no key";
            }
        }
        rows.push_back(r);
    }
    return rows;
}

// The README's table of the demo's keys.
std::set<std::string> readmePlayKeys()
{
    const std::string play = headed(sourceText("README.md"), "## Play");
    std::set<std::string> keys;
    static const std::regex row(R"(\n\| `([^`]+)` \| )");
    for (auto it = std::sregex_iterator(play.begin(), play.end(), row); it != std::sregex_iterator(); ++it)
        keys.insert((*it)[1]);
    return keys;
}

// The window takes the key when its key handler keeps it or its function keys do not pass it on,
// which is how the cabinet hands the window a key its machine does not take.
bool windowTakes(MainWindow& w, const Key& k)
{
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    bool taken = w.handleKeyPress(&press);
    if (!taken) {
        QKeyEvent passed(QEvent::KeyPress, k.key, k.modifiers);
        passed.accept();
        w.handleFunctionKey(&passed);
        taken = passed.isAccepted();
    }
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers);
    w.handleKeyRelease(&release);
    return taken;
}

} // namespace guidekeys

TEST(GuideKeys, EveryKeyOfTheGuidesTableIsTakenByTheWindow)
{
    using namespace guidekeys;
    const std::vector<Row> rows = guideKeyRows();
    ASSERT_GE(rows.size(), 12u) << "the user guide has no table of keys under \"### Keys\"";
    const std::set<std::string> demoKeys = readmePlayKeys();
    ASSERT_GE(demoKeys.size(), 5u) << "the README has no table of the demo's keys under \"## Play\"";

    std::size_t tried = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keysCell);
        EXPECT_FALSE(r.keys.empty()) << "a row of the guide's key table names no key";
        if (r.doesCell.rfind("the demo's ", 0) == 0) {
            // The machine's keys, not the window's: the README's table has them, and the drift
            // test plays each of them in the demo.
            for (const Key& k : r.keys)
                EXPECT_EQ(demoKeys.count(k.written), 1u) << k.written << " is not in the README's Play table";
            continue;
        }
        // A window of its own for each row: a key leaves the window changed (design mode, a
        // screen mode) for the keys after it.
        windowtest::RigWindow rw;
        for (const Key& k : r.keys) {
            EXPECT_TRUE(windowTakes(*rw.window, k)) << k.written << " reaches no handler of the window";
            ++tried;
        }
    }
    EXPECT_GE(tried, 20u);

    // Keys the window has no use for are told apart.
    windowtest::RigWindow rw;
    for (const char* unused : {"Ctrl+J", "F13"}) {
        SCOPED_TRACE(unused);
        Key k;
        ASSERT_TRUE(readKey(unused, false, k));
        EXPECT_FALSE(windowTakes(*rw.window, k));
    }
}

TEST(GuideKeys, EveryKeyTheDocumentsNameInTheirTextIsInTheKeyTable)
{
    using namespace guidekeys;
    std::set<std::string> tabled;
    for (const Row& r : guideKeyRows())
        for (const Key& k : r.keys)
            tabled.insert(k.written);
    for (const std::string& k : readmePlayKeys())
        tabled.insert(k);
    ASSERT_GE(tabled.size(), 25u);

    static const std::regex named(R"(`((?:Ctrl|Alt|Shift)\+[^`\s]+|F[0-9]{1,2})`)");
    std::size_t seen = 0;
    for (const char* doc : {"README.md", "docs/USER_GUIDE.md", "docs/DEVELOPER.md"}) {
        const std::string text = sourceText(doc);
        ASSERT_FALSE(text.empty()) << doc;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator();
             ++it) {
            EXPECT_EQ(tabled.count((*it)[1]), 1u)
                << doc << " names `" << (*it)[1] << "`, which the guide's table of keys does not have";
            ++seen;
        }
    }
    EXPECT_GE(seen, 20u);
}
