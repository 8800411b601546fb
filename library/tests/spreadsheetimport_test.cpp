// The machine database's spreadsheet import: which sheet and header row are taken, how each
// column's cells become machine fields, the XML parts read cell by cell, and the archives it
// refuses, each case a workbook written by the test.
#include "library/machinedatabase.h"
#include "library/tests/libraryfixture.h"
#include "library/tests/xlsxfixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using xlsxtest::sheetXml;
using xlsxtest::workbook;

// Expected when the file cannot be taken as an archive or one of its members claims an absurd
// size. A readable archive without a usable sheet gets the other message.
const QString kNotReadable =
    QStringLiteral("This is not a spreadsheet VORN can read (an .xlsx file is needed).");
const QString kNoSheet =
    QStringLiteral("No sheet with \"Name\" and \"Manufacturer\" columns was found in that spreadsheet.");

// A library folder of the test's own, and spreadsheets written beside it.
struct ImportEnv : librarytest::LibraryFolderEnv {
    // Returns the path even if writing failed; the failure is recorded by EXPECT_TRUE and the test
    // goes on.
    QString write(const QString& name, const std::vector<xlsxtest::Member>& members) const
    {
        const QString path = file(name);
        EXPECT_TRUE(xlsxtest::writeArchive(path, members));
        return path;
    }
};

// The column order that the data rows below must follow: a year is the fifth cell and a cabinet
// the sixth. Rows may be shorter, which leaves their last fields empty.
const QStringList kHeader = {QStringLiteral("Name"), QStringLiteral("Manufacturer"),
                             QStringLiteral("Type"), QStringLiteral("Platform"),
                             QStringLiteral("Year"), QStringLiteral("Cabinet")};

// Takes the rows by value, so the header goes into a copy and the caller's rows stay as they were.
std::vector<QStringList> withHeader(std::vector<QStringList> data, const QStringList& header = kHeader)
{
    data.insert(data.begin(), header);
    return data;
}

// One workbook and its outcome. Either machines or message is filled, and the test chooses its
// checks by whether message is empty.
struct SheetCase {
    const char* name;
    // Nested as sheets, then rows, then cells; an empty row still takes up a row number, which the
    // cases on the header's position rely on.
    std::vector<std::vector<QStringList>> sheets;
    // The machines expected, or none with the message.
    std::vector<MachineRecord> machines;
    QString message;
};

// The expected records list their fields in another order than the columns: name, type, platform,
// manufacturer, year, cabinet. The row Twin, Acme, Club, MPU4 is therefore expected as Twin, Club,
// MPU4, Acme. A new case that copies the column order would compare the wrong fields.
std::vector<SheetCase> sheetCases()
{
    const QString n = QStringLiteral("Name"), m = QStringLiteral("Manufacturer");
    // In the year rows, 34700 is a spreadsheet day number, 1 January 1995, and gives 1995.
    // Fractions are cut off, not rounded: 1995.9 gives 1995, and 2050.99 gives 2050 and so is
    // still in range, while 1949 and 2051 give no year. 1e400 is too large for a double and 1e300
    // is far beyond any date; both must leave the year empty, and the machine is kept all the
    // same. The two Primary Cabinet Type cases swap the columns to show that this heading wins
    // over Cabinet in either order.
    return {
        {"a cover sheet, then the header in row 4 of the second sheet",
         {{{QStringLiteral("Machine list")}, {QStringLiteral("made for the club")}},
          {{QStringLiteral("Our machines")},
           {},
           {QStringLiteral("as of May")},
           {n, m, QStringLiteral("Year")},
           {QStringLiteral("Lucky Sevens"), QStringLiteral("Acme"), QStringLiteral("=1994")}}},
         {{QStringLiteral("Lucky Sevens"), {}, {}, QStringLiteral("Acme"), QStringLiteral("1994"), {}}},
         {}},
        {"a header in row 7 is not found",
         {{{}, {}, {}, {}, {}, {}, {n, m}, {QStringLiteral("Lucky Sevens"), QStringLiteral("Acme")}}},
         {},
         kNoSheet},
        {"header cells with spaces and other capitals",
         {{{QStringLiteral(" NAME "), QStringLiteral("Manufacturer ")},
           {QStringLiteral("Reel King"), QStringLiteral("Zenith")}}},
         {{QStringLiteral("Reel King"), {}, {}, QStringLiteral("Zenith"), {}, {}}},
         {}},
        {"Cabinet, then Primary Cabinet Type",
         {{{n, m, QStringLiteral("Cabinet"), QStringLiteral("Primary Cabinet Type")},
           {QStringLiteral("A"), QStringLiteral("Acme"), QStringLiteral("Tall"), QStringLiteral("Slant")}}},
         {{QStringLiteral("A"), {}, {}, QStringLiteral("Acme"), {}, QStringLiteral("Slant")}},
         {}},
        {"Primary Cabinet Type, then Cabinet",
         {{{n, m, QStringLiteral("primary cabinet type"), QStringLiteral("Cabinet")},
           {QStringLiteral("A"), QStringLiteral("Acme"), QStringLiteral("Slant"), QStringLiteral("Tall")}}},
         {{QStringLiteral("A"), {}, {}, QStringLiteral("Acme"), {}, QStringLiteral("Slant")}},
         {}},
        {"years: serials, fractions, the range and texts that are no number",
         {withHeader(
             {{QStringLiteral("s"), QStringLiteral("M"), {}, {}, QStringLiteral("=34700")},
              {QStringLiteral("f"), QStringLiteral("M"), {}, {}, QStringLiteral("=1995.9")},
              {QStringLiteral("lo"), QStringLiteral("M"), {}, {}, QStringLiteral("=1949")},
              {QStringLiteral("hi"), QStringLiteral("M"), {}, {}, QStringLiteral("=2051")},
              {QStringLiteral("edge"), QStringLiteral("M"), {}, {}, QStringLiteral("=2050.99")},
              {QStringLiteral("c"), QStringLiteral("M"), {}, {}, QStringLiteral("c.1990")},
              {QStringLiteral("big"), QStringLiteral("M"), {}, {}, QStringLiteral("=1e400")},
              {QStringLiteral("nan"), QStringLiteral("M"), {}, {}, QStringLiteral("nan")},
              {QStringLiteral("inf"), QStringLiteral("M"), {}, {}, QStringLiteral("inf")},
              {QStringLiteral("huge serial"), QStringLiteral("M"), {}, {}, QStringLiteral("=1e300")}})},
         {{QStringLiteral("s"), {}, {}, QStringLiteral("M"), QStringLiteral("1995"), {}},
          {QStringLiteral("f"), {}, {}, QStringLiteral("M"), QStringLiteral("1995"), {}},
          {QStringLiteral("lo"), {}, {}, QStringLiteral("M"), {}, {}},
          {QStringLiteral("hi"), {}, {}, QStringLiteral("M"), {}, {}},
          {QStringLiteral("edge"), {}, {}, QStringLiteral("M"), QStringLiteral("2050"), {}},
          {QStringLiteral("c"), {}, {}, QStringLiteral("M"), {}, {}},
          {QStringLiteral("big"), {}, {}, QStringLiteral("M"), {}, {}},
          {QStringLiteral("nan"), {}, {}, QStringLiteral("M"), {}, {}},
          {QStringLiteral("inf"), {}, {}, QStringLiteral("M"), {}, {}},
          {QStringLiteral("huge serial"), {}, {}, QStringLiteral("M"), {}, {}}},
         {}},
        {"cabinets: \"not set\" goes, \"n/a\" stays, \"N/A...\" goes",
         {withHeader({{QStringLiteral("a"), QStringLiteral("M"), {}, {}, {}, QStringLiteral("not set")},
                      {QStringLiteral("b"), QStringLiteral("M"), {}, {}, {}, QStringLiteral("n/a")},
                      {QStringLiteral("c"), QStringLiteral("M"), {}, {}, {}, QStringLiteral("N/A (gone)")}})},
         {{QStringLiteral("a"), {}, {}, QStringLiteral("M"), {}, {}},
          {QStringLiteral("b"), {}, {}, QStringLiteral("M"), {}, QStringLiteral("n/a")},
          {QStringLiteral("c"), {}, {}, QStringLiteral("M"), {}, {}}},
         {}},
        {"every named row counts, equal names too; rows without a name do not",
         {withHeader({{QStringLiteral("Twin"), QStringLiteral("Acme"), QStringLiteral("Club"),
                       QStringLiteral("MPU4")},
                      {{}, QStringLiteral("Acme")},
                      {QStringLiteral(" Twin "), QStringLiteral("Zenith"), QStringLiteral("Pub")}})},
         {{QStringLiteral("Twin"),
           QStringLiteral("Club"),
           QStringLiteral("MPU4"),
           QStringLiteral("Acme"),
           {},
           {}},
          {QStringLiteral("Twin"), QStringLiteral("Pub"), {}, QStringLiteral("Zenith"), {}, {}}},
         {}},
        {"a header but no named row", {{kHeader, {{}, QStringLiteral("Acme")}}}, {}, kNoSheet},
    };
}

TEST(SpreadsheetImport, SheetsHeadersAndFields)
{
    for (const SheetCase& c : sheetCases()) {
        SCOPED_TRACE(c.name);
        // A new library folder for each case, so that a refused workbook can be shown to leave no
        // store file behind.
        ImportEnv env;
        std::vector<QByteArray> sheets;
        for (const auto& s : c.sheets)
            sheets.push_back(sheetXml(s));
        const QString path = env.write(QStringLiteral("machines.xlsx"), workbook(sheets));
        MachineDatabase db;
        // A value no import can give, which lets the refused cases prove that count is left
        // untouched on failure.
        int count = -1;
        const QString message = db.importSpreadsheet(path, &count);
        EXPECT_EQ(message, c.message);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(count, -1);
            EXPECT_EQ(db.count(), 0);
            EXPECT_FALSE(QFile::exists(env.storePath()));
            // The checks below are for imports that succeed; a refused one has no source, time or
            // stored machines to compare.
            continue;
        }
        EXPECT_EQ(count, int(c.machines.size()));
        // Compares the whole list in order, so rows must come out in the order of the sheet and
        // two machines with equal names must both be there.
        EXPECT_EQ(db.machines(), c.machines);
        EXPECT_EQ(db.source(), QStringLiteral("machines.xlsx"));
        EXPECT_TRUE(db.imported().isValid());
        // What was imported is what the next run loads.
        MachineDatabase again;
        // The second database is given no spreadsheet: what it holds can come only from the store
        // that the import wrote.
        EXPECT_EQ(again.machines(), c.machines);
        EXPECT_EQ(again.source(), QStringLiteral("machines.xlsx"));
        // Exact equality, so the time must be kept in memory with no more precision than the store
        // can give back.
        EXPECT_EQ(again.imported(), db.imported());
    }
}

// A database already filled by an earlier import, and what a failed import must leave of it.
struct FilledDatabase {
    ImportEnv env;
    QByteArray storedBefore;
    std::vector<MachineRecord> before;
    // Imports one machine through a database that ends with the constructor. The store file stays
    // in env's folder, and a test that makes its own MachineDatabase afterwards starts from it.
    FilledDatabase()
    {
        const QString path = env.write(
            QStringLiteral("first.xlsx"),
            workbook({sheetXml(withHeader({{QStringLiteral("Old One"), QStringLiteral("Acme")}}))}));
        MachineDatabase db;
        EXPECT_EQ(db.importSpreadsheet(path), QString());
        before = db.machines();
        storedBefore = librarytest::readBytes(env.storePath());
        // Guards the later comparisons: with nothing stored here, finding the bytes unchanged
        // after a failed import would prove little.
        EXPECT_FALSE(storedBefore.isEmpty());
    }
};

// A file that the import must turn down and the message it must give. Each one is tried on a
// database of its own that already holds a machine.
struct RefusedCase {
    const char* name;
    std::vector<xlsxtest::Member> members; // empty: the bytes below as the file
    QByteArray bytes;
    QString message;
};

TEST(SpreadsheetImport, FailuresLeaveTheDatabase)
{
    // A sheet that would import without trouble, so that the refusals built from it come from the
    // changed size or the lacking part and not from its content.
    const QByteArray good = sheetXml(withHeader({{QStringLiteral("New"), QStringLiteral("Zenith")}}));
    std::vector<xlsxtest::Member> claims4GiB = workbook({good});
    // 4 << 30 is 4294967296, which does not fit a 32-bit int, so the 4 is widened before the
    // shift. The member's real content stays small; just its claimed size is changed.
    claims4GiB.front().claimedSize = std::uint64_t(4) << 30;
    std::vector<xlsxtest::Member> absurdRatio = workbook({good});
    // The extra member is no sheet and the rest of the workbook is good, yet the whole file must
    // be refused: 209715200 bytes claimed from 16 is a ratio of more than 13 million to one.
    absurdRatio.push_back({"xl/media/bomb.bin", QByteArray(16, '\0'), std::uint64_t(200) << 20});
    // The two messages mark how far the import got. A lone sheet without the workbook part is a
    // readable archive in which no sheet is found, so it gets kNoSheet, just like a header with no
    // named row under it.
    const RefusedCase cases[] = {
        {"not a zip", {}, QByteArray("Name,Manufacturer\nLucky,Acme\n"), kNotReadable},
        {"an empty file", {}, QByteArray(), kNotReadable},
        {"a sheet member claiming 4 GiB", claims4GiB, {}, kNotReadable},
        {"a member claiming 200 MiB from 16 bytes", absurdRatio, {}, kNotReadable},
        {"a header without named rows",
         workbook({sheetXml({kHeader, {{}, QStringLiteral("Zenith")}})}),
         {},
         kNoSheet},
        {"no workbook part", {{"xl/worksheets/sheet1.xml", good}}, {}, kNoSheet},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so damage done by one refused file cannot show up in, or be
        // hidden by, the next.
        FilledDatabase filled;
        const QString path = filled.env.file(QStringLiteral("second.xlsx"));
        if (c.members.empty())
            ASSERT_TRUE(librarytest::writeBytes(path, c.bytes));
        else
            ASSERT_TRUE(xlsxtest::writeArchive(path, c.members));
        // Must come after filled, whose constructor writes the store that this database loads.
        MachineDatabase db;
        int count = -1;
        EXPECT_EQ(db.importSpreadsheet(path, &count), c.message);
        EXPECT_EQ(count, -1);
        // Machines and source are checked in memory and the store byte by byte, since a failed
        // import could spoil one and spare the other.
        EXPECT_EQ(db.machines(), filled.before);
        EXPECT_EQ(db.source(), QStringLiteral("first.xlsx"));
        EXPECT_EQ(librarytest::readBytes(filled.env.storePath()), filled.storedBefore);
    }
}

TEST(SpreadsheetImport, SaveFailureKeepsTheNewMachinesForTheRun)
{
    FilledDatabase filled;
    const QString path = filled.env.write(
        QStringLiteral("second.xlsx"),
        workbook({sheetXml(withHeader({{QStringLiteral("New"), QStringLiteral("Zenith")}}))}));
    // The library folder's place is taken by a file: neither the folder nor a save-file in it
    // can be made.
    const QString blocked = filled.env.file(QStringLiteral("blocked"));
    ASSERT_TRUE(librarytest::writeBytes(blocked, "x"));
    // Made before the folder is changed on the next line, so it starts with the old machine. The
    // import then has something to replace, and the save is what fails.
    MachineDatabase db;
    // The import must look up the library folder when it saves. If it used a folder remembered
    // from construction, the save would succeed and the message below would not come.
    filled.env.env.set("VORN_LIBRARY_DIR", blocked.toStdString());
    int count = -1;
    EXPECT_EQ(db.importSpreadsheet(path, &count),
              QStringLiteral("The machine database was read but could not be kept in ") + blocked +
                  QStringLiteral("/."));
    // Unlike a refused file, a failed save still reports its count, because the machines were read
    // and are in use.
    EXPECT_EQ(count, 1);
    ASSERT_EQ(db.count(), 1);
    EXPECT_EQ(db.machines().front().name, QStringLiteral("New"));
    // The lookup must work on the new list as well: the machine it returns is the very element in
    // machines(), not a copy or a leftover of the old list.
    EXPECT_EQ(db.match(QStringLiteral("New"), {}, {}).machine, &db.machines().front());
    // The earlier store survives, so the next run that uses the first folder gets the old machines
    // again.
    EXPECT_EQ(librarytest::readBytes(filled.env.storePath()), filled.storedBefore);
    EXPECT_EQ(librarytest::readBytes(blocked), QByteArray("x"));
}

TEST(SpreadsheetImport, SharedStringsJoinRichRunsWithoutPhonetics)
{
    const QByteArray xml =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\">"
        "<si><t>Plain</t></si>"
        "<si><r><rPr><b/></rPr><t>Lucky </t></r><r><t xml:space=\"preserve\">Sevens</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>RAKKI</t></rPh></si>"
        "<si><t/></si>"
        "</sst>";
    // The phonetic text in rPh is left out although it stands in a t element like the runs. The
    // empty item still yields an entry, because cells refer to strings by position and dropping it
    // would shift those after it.
    EXPECT_EQ(readSharedStrings(xml),
              (QStringList{QStringLiteral("Plain"), QStringLiteral("Lucky Sevens"), QString()}));
    // Through the import: shared-string cells, one of them out of the list's range.
    const QByteArray sheet =
        xlsxtest::sheetAround("<row><c r=\"A1\" t=\"s\"><v>3</v></c><c r=\"B1\" t=\"s\"><v>4</v></c></row>"
                              "<row><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>0</v></c><c "
                              "r=\"C2\" t=\"s\"><v>99</v></c></row>");
    // The list has five entries, 0 to 4. The header cells use 3 and 4, A2 takes 1 for the machine
    // and B2 takes 0 for its maker, so an index off by one would give other texts. Index 99 in C2
    // is past the end.
    const QByteArray shared = "<sst><si><t>Acme</t></si><si><r><t>Lucky </t></r><r><t>Sevens</t></r>"
                              "<rPh><t>RAKKI</t></rPh></si><si><t>unused</t></si><si><t>Name</t></si>"
                              "<si><t>Manufacturer</t></si></sst>";
    ImportEnv env;
    const QString path = env.write(QStringLiteral("shared.xlsx"), workbook({sheet}, shared));
    MachineDatabase db;
    EXPECT_EQ(db.importSpreadsheet(path), QString());
    ASSERT_EQ(db.count(), 1);
    // The whole record is compared, so the bad index must neither stop the import nor put text
    // into another field.
    EXPECT_EQ(db.machines().front(),
              (MachineRecord{QStringLiteral("Lucky Sevens"), {}, {}, QStringLiteral("Acme"), {}, {}}));
}

// Rows of sheet XML and the cells they must become. Each expected row reaches as far as its last
// kept cell, with empty texts in the gaps.
struct RowsCase {
    const char* name;
    QByteArray rows;
    QStringList shared;
    std::vector<QStringList> expected;
    // The XML ends inside the rows.
    bool cut = false;
};

TEST(SpreadsheetImport, SheetRowsCellByCell)
{
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    // A cell without a reference takes the column after the one before it. That also holds after
    // ZZZZZZZZ7: the cell that follows is past the limit too and is dropped, so the row is just
    // "x". Among the shared-string indexes, 2 and -1 are outside a list of two and give empty
    // texts, while "x" is no number and counts as 0, giving the first string. Row numbers are not
    // used for placing: row 9 stays ahead of row 2, and the empty row 20 adds one empty row, not a
    // run of them.
    const RowsCase cases[] = {
        {"a cell without r after B5 lands in C",
         "<row r=\"5\"><c r=\"B5\" t=\"inlineStr\"><is><t>b</t></is></c><c "
         "t=\"inlineStr\"><is><t>c</t></is></c></row>",
         {},
         {{QString(), b, QStringLiteral("c")}}},
        {"cells without r count from A",
         "<row><c><v>1</v></c><c><v>2</v></c></row>",
         {},
         {{QStringLiteral("1"), QStringLiteral("2")}}},
        {"rows keep their order, missing row numbers make no rows",
         "<row r=\"9\"><c r=\"A9\"><v>9</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row "
         "r=\"20\"/>",
         {},
         {{QStringLiteral("9")}, {QStringLiteral("2")}, {}}},
        {"inline strings join their runs",
         "<row><c r=\"A1\" t=\"inlineStr\"><is><r><t>Fruit </t></r><r><t>Bowl</t></r></is></c></row>",
         {},
         {{QStringLiteral("Fruit Bowl")}}},
        {"a later cell of the same column replaces the earlier",
         "<row><c r=\"A1\"><v>old</v></c><c r=\"A1\"><v>new</v></c></row>",
         {},
         {{QStringLiteral("new")}}},
        {"a reference not starting with a capital names no cell",
         "<row><c r=\"a1\"><v>lower</v></c><c r=\"B1\"><v>kept</v></c></row>",
         {},
         {{QString(), QStringLiteral("kept")}}},
        {"ZZZZZZZZ7 is past XFD and ignored; XFD itself is kept",
         "<row><c r=\"A7\"><v>x</v></c><c r=\"ZZZZZZZZ7\"><v>far</v></c><c><v>after</v></c></row>"
         "<row><c r=\"XFD8\"><v>last</v></c></row>",
         {},
         {{QStringLiteral("x")},
          [] {
              QStringList r;
              // XFD is column 24 * 676 + 6 * 26 + 4 = 16384, so 16383 empty cells come before it.
              for (int i = 0; i < 16383; ++i)
                  r.append(QString());
              r.append(QStringLiteral("last"));
              return r;
          }()}},
        {"shared-string indexes: in range, out of range, not a number",
         "<row><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c><c t=\"s\"><v>-1</v></c><c "
         "t=\"s\"><v>x</v></c></row>",
         {a, b},
         {{b, QString(), QString(), a}}},
        {"booleans and formulas keep what the file holds",
         "<row><c t=\"b\"><v>1</v></c><c t=\"str\"><f>A1&amp;\"x\"</f><v>1x</v></c></row>",
         {},
         {{QStringLiteral("1"), QStringLiteral("1x")}}},
        {"XML cut in the middle: the rows before the cut count",
         "<row><c r=\"A1\"><v>one</v></c></row><row><c r=\"A2\"><v>two</v></c></row><row><c r=\"A3\"><v>thr",
         {},
         {{QStringLiteral("one")}, {QStringLiteral("two")}},
         true},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // sheetAround would close the elements and make the cut case whole again, so that case
        // gets just the opening tags.
        const QByteArray xml =
            c.cut ? QByteArray("<worksheet><sheetData>") + c.rows : xlsxtest::sheetAround(c.rows);
        EXPECT_EQ(readSheetRows(xml, c.shared), c.expected);
    }
}

TEST(SpreadsheetImport, EntitiesReadNoFileAndExpandNoBomb)
{
    testsupport::TempDir dir;
    const QString secret = QString::fromStdString(dir.file("secret.txt"));
    ASSERT_TRUE(librarytest::writeBytes(secret, "leaked"));
    // The entity x names the file written above by a file URL. A reader that followed it would put
    // the file's text between a and b in the cell.
    const QByteArray external =
        "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM \"file://" + secret.toUtf8() +
        "\">]><worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>a&x;b</t></is>"
        "</c></row></sheetData></worksheet>";
    // Demands only that the file's text is absent. Whether the reader skips the entity, drops the
    // cell or stops at it is left open, so an empty result passes too.
    for (const QStringList& row : readSheetRows(external, {}))
        for (const QString& cell : row)
            EXPECT_FALSE(cell.contains(QLatin1String("leaked"))) << cell.toStdString();
    // The same document goes through the shared-string reader, since both readers parse XML from
    // the workbook.
    for (const QString& s : readSharedStrings(external))
        EXPECT_FALSE(s.contains(QLatin1String("leaked")));
    // Ten levels of ten: a billion characters if every reference were expanded.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY l0 \"lol\">";
    // Each entity refers ten times to the one before it: l1 stands for ten copies of l0, l2 for a
    // hundred, and l9 for 10^9. The document itself stays tiny.
    for (int i = 1; i < 10; ++i) {
        bomb += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            bomb += "&l" + QByteArray::number(i - 1) + ';';
        bomb += "\">";
    }
    bomb += "]><sst><si><t>&l9;</t></si><si><t>after</t></si></sst>";
    qsizetype total = 0;
    for (const QString& s : readSharedStrings(bomb))
        total += s.size();
    // The bound is 1048576 characters over all strings together. It limits the size and does not
    // fix the content, so the reader may give up on the item or on the rest of the list.
    EXPECT_LT(total, 1 << 20);
}

TEST(SpreadsheetImport, CutSheetImportsTheRowsBeforeTheCut)
{
    ImportEnv env;
    const QByteArray full = sheetXml(withHeader({{QStringLiteral("First"), QStringLiteral("Acme")},
                                                 {QStringLiteral("Second"), QStringLiteral("Acme")}}));
    // Ends the XML inside the text of the second machine's name, with its cell, row and sheet left
    // open; the header and the first machine are complete.
    const QByteArray cut = full.left(full.indexOf("Second"));
    const QString path = env.write(QStringLiteral("cut.xlsx"), workbook({cut}));
    MachineDatabase db;
    int count = 0;
    // A damaged sheet is no failure as long as a named row was read: the message is empty, and the
    // row that was cut adds no machine, not even one with part of a name.
    EXPECT_EQ(db.importSpreadsheet(path, &count), QString());
    EXPECT_EQ(count, 1);
    ASSERT_EQ(db.count(), 1);
    EXPECT_EQ(db.machines().front().name, QStringLiteral("First"));
}

} // namespace
