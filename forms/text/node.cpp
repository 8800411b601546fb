/*
 * Turns form text into a tree of nodes and decodes raw property values on request. parseFormText
 * cuts the text into trimmed lines and walks them once with a stack of open objects: header lines
 * push, "end" pops, and the pairs between them go to the innermost object. Collections and lists
 * spread over several lines advance the same line index and hand it back at the first line they
 * did not consume. The readers on Node fetch the raw bytes through findProp and pass them to the
 * free parse functions, so an odd value shows up when it is read, not as a parse failure.
 */
#include "forms/text/node.h"

#include <climits>

namespace dfm {

namespace {

// Only these four ASCII bytes count, so trimming never cuts into a multi-byte UTF-8 character,
// whose bytes are all 0x80 or above.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends bytes rather than characters, so that escapes and literal UTF-8 in one value are decoded
// together at the end of unquote. U+00E9 takes the second branch: 0xC0 | 3 gives C3 and 0x80 |
// 0x29 gives A9.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        // Beyond the Unicode range the bytes are not valid UTF-8 and decode as replacement characters.
        out += char(0xF0 | ((cp >> 18) & 0x07));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The keywords are case sensitive and need a blank after them, so a trimmed line holding just
// "object" is no header. headerNode relies on that blank to find the name.
bool isHeader(std::string_view line)
{
    return (startsWith(line, "object ") && line.size() > 6) ||
           (startsWith(line, "inherited ") && line.size() > 9) ||
           (startsWith(line, "inline ") && line.size() > 6);
}

// Where a list value stands after the text read so far: the writer breaks a long list over
// several lines ("Items.Strings = (" and then one item a line), so its value goes on until the
// opening parenthesis is closed outside quoted text.
struct ListScan {
    int depth = 0;
    char quote = 0;
    bool open = false;

    // Called once per line, with depth carried over between calls. For "(", "'with ) inside'" and
    // "'Casino Z')" depth goes 1, 1, 0, because the first ")" stands inside quotes.
    void feed(std::string_view text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quote) {
                // An escaped quote must not end the string, so the character after a backslash is
                // skipped.
                if (c == '\\')
                    ++i;
                else if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && depth > 0) {
                --depth;
            }
        }
        // A quote never closed ends with its line, as the value readers take it.
        quote = 0;
        open = depth > 0;
    }
};

// Cuts at the first " = ", so "Caption = 'a = b'" gives Caption and the whole quoted text. When it
// returns false, out is untouched and the callers ignore the line.
bool splitPair(std::string_view line, Pair& out)
{
    if (line.size() <= 2)
        return false;
    std::size_t eq = line.find(" = ");
    if (eq == std::string_view::npos)
        return false;
    out.first = std::string(line.substr(0, eq));
    out.second = std::string(line.substr(eq + 3));
    return true;
}

// Expects a line that isHeader accepted. Without a colon the whole rest is the name and className
// stays empty.
Node headerNode(std::string_view line)
{
    Node n;
    std::string_view rest = line.substr(line.find(' ') + 1);
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        n.name = trim(rest);
    } else {
        n.name = trim(rest.substr(0, colon));
        n.className = trim(rest.substr(colon + 1));
    }
    return n;
}

// Reads the lines of a collection from index i until one ending in ">" and returns the index of
// the line after it (or the end of the text for a collection never closed).
std::size_t readCollection(const std::vector<std::string>& lines, std::size_t i, Collection& col)
{
    for (; i < lines.size(); ++i) {
        std::string line = lines[i];
        // The closing ">" may share a line with the last pair, as in "Caption = 'Two'>", so it is
        // cut off and the pair is still stored before returning.
        bool last = !line.empty() && line.back() == '>';
        if (last) {
            line.pop_back();
            line = trim(line);
        }
        // Pairs before the first "item" have no entry to join and are dropped. "end" needs no
        // action, because the next "item" opens the new entry.
        Pair p;
        if (line == "item")
            col.items.emplace_back();
        else if (line == "end")
            ;
        else if (splitPair(line, p) && !col.items.empty())
            col.items.back().push_back(std::move(p));
        if (last)
            return i + 1;
    }
    return i;
}

// Strips the same four blanks as isBlank, so a no-break space stays.
QString trimmedText(const QString& s)
{
    qsizetype b = 0, e = s.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

} // namespace

Node::~Node()
{
    if (children.empty())
        return;
    // Move every grandchild into one flat list before it is destroyed, so no destructor recurses.
    std::vector<Node> pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        Node n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n.children)
            pending.push_back(std::move(c));
        // n is destroyed at the end of this pass; with its child list empty, its own destructor
        // returns at once.
        n.children.clear();
    }
}

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

// Consumes at least the opening quote when pos is in range, which keeps parseList moving forward.
// A doubled quote is no escape: 'it''s' yields "it" and leaves pos on the second quote of the
// pair.
QString unquote(std::string_view s, std::size_t& pos)
{
    std::string out;
    if (pos >= s.size())
        return {};
    const char quote = s[pos++];
    while (pos < s.size()) {
        char c = s[pos];
        if (c == quote) {
            ++pos;
            break;
        }
        // A backslash in last place has nothing to escape and is kept as an ordinary character
        // below.
        if (c == '\\' && pos + 1 < s.size()) {
            char k = s[pos + 1];
            pos += 2;
            std::size_t digits = k == 'x' ? 2 : k == 'u' ? 4 : k == 'U' ? 8 : 0;
            if (digits) {
                // Clamped so that an escape cut short by the end of the text does not read past
                // it.
                std::size_t end = std::min(pos + digits, s.size());
                std::uint32_t cp = 0;
                for (std::size_t j = pos; j < end; ++j) {
                    int v = hexValue(s[j]);
                    if (v < 0)
                        break;
                    cp = cp * 16 + std::uint32_t(v);
                }
                appendUtf8(out, cp);
                pos = end;
            } else if (k == 'n') {
                out += '\n';
            } else if (k == 'r') {
                out += '\r';
            } else if (k == 't') {
                out += '\t';
            } else {
                out += k;
            }
            continue;
        }
        out += c;
        ++pos;
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

QString propertyText(std::string_view raw)
{
    std::string t = trim(raw);
    if (!t.empty() && (t[0] == '\'' || t[0] == '"')) {
        std::size_t pos = 0;
        return unquote(t, pos);
    }
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

int parseInt(std::string_view raw, int def, bool* ok)
{
    std::size_t i = 0;
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < raw.size() && (raw[i] == '-' || raw[i] == '+')) {
        negative = raw[i] == '-';
        ++i;
    }
    long long v = 0;
    bool any = false;
    for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '9'; ++i) {
        any = true;
        // Digits stop counting once v is past INT_MAX, so v cannot overflow however many follow.
        // 99999999999 stops at 9999999999 and is clamped below.
        if (v <= INT_MAX)
            v = v * 10 + (raw[i] - '0');
    }
    if (ok)
        *ok = any;
    if (!any)
        return def;
    // Negating before the clamp lets INT_MIN through exactly; its magnitude, 2147483648, does not
    // fit an int.
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

// Parentheses and spaces only separate items, so nested lists come out flat.
QStringList parseList(std::string_view raw)
{
    QStringList out;
    std::size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        if (c == '\'' || c == '"') {
            out << unquote(raw, i);
        } else if (c == '(' || c == ')' || c == ' ') {
            ++i;
        } else {
            // The current character is neither a space nor ")", so at least one is consumed and
            // the outer loop advances.
            std::size_t b = i;
            while (i < raw.size() && raw[i] != ' ' && raw[i] != ')')
                ++i;
            out << QString::fromUtf8(raw.data() + b, qsizetype(i - b));
        }
    }
    return out;
}

// Empty pieces are dropped before trimming, but a piece of blanks alone becomes an empty member:
// "[a, ,b,,]" gives "a", "" and "b".
QStringList parseSet(std::string_view raw)
{
    QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    text.remove(u'[').remove(u']');
    QStringList out;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts))
        out << trimmedText(piece);
    return out;
}

// The first of several properties with the same name wins. The pointer leads into properties and
// holds only until that vector changes.
const std::string* Node::findProp(std::string_view n) const
{
    for (const auto& p : properties)
        if (p.first == n)
            return &p.second;
    return nullptr;
}

// Only the exact text "True" is true; def serves an absent property, not an unknown value.
bool Node::boolProp(std::string_view n, bool def) const
{
    const std::string* v = findProp(n);
    return v ? *v == "True" : def;
}

int Node::intProp(std::string_view n, int def) const
{
    const std::string* v = findProp(n);
    return v ? parseInt(*v, def) : def;
}

QString Node::stringProp(std::string_view n, const QString& def) const
{
    const std::string* v = findProp(n);
    return v ? propertyText(*v) : def;
}

QStringList Node::listProp(std::string_view n) const
{
    const std::string* v = findProp(n);
    return v ? parseList(*v) : QStringList();
}

QStringList Node::setProp(std::string_view n) const
{
    const std::string* v = findProp(n);
    return v ? parseSet(*v) : QStringList();
}

const Node* Node::findNode(std::string_view objectName) const
{
    // Depth first, each child's whole subtree before the next child; kept iterative for deep trees.
    std::vector<const Node*> stack{this};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n->name == objectName)
            return n;
        // Pushed in reverse, so that the first child is popped next and the earliest match in text
        // order is returned.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return nullptr;
}

// error is written only on failure. With "no object" root keeps what it held before; with "second
// root object" it already holds the first tree.
bool parseFormText(const QString& text, Node& root, QString* error)
{
    std::vector<std::string> lines;
    // Splitting at LF is enough for CRLF texts too, since trim removes the CR.
    for (const QString& piece : text.split(u'\n')) {
        QByteArray bytes = piece.toUtf8();
        lines.push_back(trim(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    }
    auto fail = [&](const char* message) {
        if (error)
            *error = QString::fromLatin1(message);
        return false;
    };
    std::vector<Node*> open;
    bool rootSeen = false;
    for (std::size_t i = 0; i < lines.size();) {
        const std::string& line = lines[i++];
        if (line.empty())
            continue;
        if (isHeader(line)) {
            Node n = headerNode(line);
            if (open.empty()) {
                if (rootSeen)
                    return fail("second root object");
                root = std::move(n);
                rootSeen = true;
                open.push_back(&root);
            } else {
                // Only the innermost open node's child list grows, so the pointers on the stack stay valid.
                open.back()->children.push_back(std::move(n));
                open.push_back(&open.back()->children.back());
            }
            continue;
        }
        if (line == "end") {
            // A surplus "end" is ignored, and objects still open when the text runs out are
            // accepted.
            if (!open.empty())
                open.pop_back();
            continue;
        }
        Pair p;
        // Pairs outside an open object and lines without " = " are skipped without an error.
        if (!open.empty() && splitPair(line, p)) {
            // Only a value of exactly "<" opens a collection; "<>" is stored as a plain property.
            if (p.second == "<") {
                Collection col;
                col.name = std::move(p.first);
                i = readCollection(lines, i, col);
                open.back()->collections.push_back(std::move(col));
            } else {
                if (!p.second.empty() && p.second.front() == '(') {
                    // An object line or "end" ends a list never closed, so the objects around it
                    // keep their shape.
                    ListScan scan;
                    scan.feed(p.second);
                    while (scan.open && i < lines.size() && !isHeader(lines[i]) && lines[i] != "end") {
                        // The blank keeps bare items of neighbouring lines apart: "(385" and
                        // "357)" become "(385 357)".
                        p.second += ' ';
                        p.second += lines[i];
                        scan.feed(lines[i++]);
                    }
                }
                open.back()->properties.push_back(std::move(p));
            }
        }
    }
    if (!rootSeen)
        return fail("no object");
    return true;
}

} // namespace dfm
