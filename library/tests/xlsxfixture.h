#pragma once
// Spreadsheet fixtures made by the test: .xlsx archives written with minizip's zip side from XML
// parts built in code, and members whose declared sizes lie. Nothing is committed as a file.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xlsxtest {

struct Member {
    std::string name;
    QByteArray data;
    // When set, the entry is written raw (stored) with this uncompressed size in its headers,
    // whatever it holds.
    std::uint64_t claimedSize = 0;
};

inline bool writeArchive(const QString& path, const std::vector<Member>& members)
{
    zipFile zf = zipOpen64(path.toLocal8Bit().constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const Member& m : members) {
        zip_fileinfo info{};
        const bool lie = m.claimedSize != 0;
        if (zipOpenNewFileInZip2_64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    lie ? 0 : Z_DEFAULT_COMPRESSION, lie ? 1 : 0, 1) != ZIP_OK) {
            ok = false;
            break;
        }
        if (!m.data.isEmpty() &&
            zipWriteInFileInZip(zf, m.data.constData(), unsigned(m.data.size())) != ZIP_OK)
            ok = false;
        if (lie) {
            const uLong crc =
                crc32(0, reinterpret_cast<const Bytef*>(m.data.constData()), uInt(m.data.size()));
            ok = zipCloseFileInZipRaw64(zf, m.claimedSize, crc) == ZIP_OK && ok;
        } else {
            ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
        }
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

inline QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

inline QByteArray columnName(int column)
{
    QByteArray name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(char('A' + (n - 1) % 26));
    return name;
}

// A sheet's XML from rows of cells: a text starting with "=" is a number cell of the rest, any
// other non-empty text an inline string; empty texts are left out.
inline QByteArray sheetXml(const std::vector<QStringList>& rows)
{
    QByteArray x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QByteArray number = QByteArray::number(qulonglong(r + 1));
        x += "<row r=\"" + number + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& cell = rows[r][c];
            if (cell.isEmpty())
                continue;
            const QByteArray ref = columnName(c) + number;
            if (cell.startsWith(QLatin1Char('=')))
                x += "<c r=\"" + ref + "\"><v>" + escaped(cell.mid(1)) + "</v></c>";
            else
                x += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + escaped(cell) + "</t></is></c>";
        }
        x += "</row>";
    }
    return x + "</sheetData></worksheet>";
}

// The sheet XML around raw row elements.
inline QByteArray sheetAround(const QByteArray& rows)
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

// A workbook's members: its sheets in order (relationship ids rId1...), optional shared strings.
inline std::vector<Member> workbook(const std::vector<QByteArray>& sheets, const QByteArray& shared = {})
{
    QByteArray book =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<Member> out;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        book += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" +
                n + ".xml\"/>";
        out.push_back({"xl/worksheets/sheet" + n.toStdString() + ".xml", sheets[i]});
    }
    book += "</sheets></workbook>";
    rels += "</Relationships>";
    out.push_back({"xl/workbook.xml", book});
    out.push_back({"xl/_rels/workbook.xml.rels", rels});
    if (!shared.isEmpty())
        out.push_back({"xl/sharedStrings.xml", shared});
    return out;
}

} // namespace xlsxtest
