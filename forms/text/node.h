#pragma once
// The tree of components that a form text describes, its line parser and the readers that give a
// raw property value its meaning. Values are kept as written; only the reader a consumer picks
// interprets them, so unknown properties and value shapes cost nothing.
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dfm {

using Pair = std::pair<std::string, std::string>;

// A collection property ("Columns = <" ... ">"): a list of items, each a list of pairs.
struct Collection {
    std::string name;
    std::vector<std::vector<Pair>> items;
};

// One component of a form text. The tree is held by value; a node has exactly one owner.
struct Node {
    std::string name;
    std::string className;
    std::vector<Pair> properties;
    std::vector<Collection> collections;
    std::vector<Node> children;

    Node() = default;
    Node(const Node&) = default;
    Node(Node&&) noexcept = default;
    Node& operator=(const Node&) = default;
    Node& operator=(Node&&) noexcept = default;
    // Tears the subtree down without recursion, so that a deeply nested text cannot exhaust the stack.
    ~Node();

    const std::string* findProp(std::string_view name) const;
    bool boolProp(std::string_view name, bool def) const;
    int intProp(std::string_view name, int def) const;
    QString stringProp(std::string_view name, const QString& def = {}) const;
    QStringList listProp(std::string_view name) const;
    QStringList setProp(std::string_view name) const;
    const Node* findNode(std::string_view objectName) const;
};

// Fills root with the text's single top-level object. On failure returns false and stores the
// reason ("no object", "second root object") in *error when error is not null.
bool parseFormText(const QString& text, Node& root, QString* error = nullptr);

// Removes space, tab, CR and LF at both ends.
std::string trim(std::string_view s);
// Decodes the quoted string starting at pos (the quote character) and leaves pos past its end.
QString unquote(std::string_view s, std::size_t& pos);
// A raw value as text: the decoded first quoted string, or the trimmed bytes as UTF-8.
QString propertyText(std::string_view raw);
// A decimal integer with leading blanks and a sign, trailing characters ignored; def (and
// *ok false) when no digit can be read. Values beyond the int range saturate.
int parseInt(std::string_view raw, int def, bool* ok = nullptr);
// The items of a list value "(a 'b c' d)" and the members of a set value "[x, y]".
QStringList parseList(std::string_view raw);
QStringList parseSet(std::string_view raw);

} // namespace dfm
