#pragma once
// A game's lamp names file: the names of its lamp numbers in sections, and the segment wiring of
// its LED digits, kept beside the game file as "<game>.placement.tsv".
#include "designer/lamplearner.h"

#include <QDate>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace placement {

struct LampName {
    QString name;
    QString section;
    int testNumber = -1;
};

struct NameSection {
    QString name;
    std::vector<int> lamps;
};

struct NamesFile {
    std::map<int, LampName> lamps;
    std::vector<NameSection> sections;
    // Segment letter driven by LED bit 0..7 of a digit ('p' the point, '?' none).
    char ledWiring[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'p'};
    bool loaded = false;

    int segmentIndex(char letter) const;
};

// "<folder>/<complete base name>.placement.tsv" for a game file; empty for an empty path.
QString namesFilePath(const std::string& gamePath);
NamesFile readNamesFile(const std::string& gamePath, const QString& fallback);
// Applies the text of a names file (its lines) to a default record; loaded is left false.
NamesFile parseNamesText(const QString& text);
QString sectionOf(const QString& name);
// The writer's sections: runs of two or more names sharing a section go under it, the rest under
// "Other lamps", each title at the place of its first entry.
std::vector<std::pair<QString, std::vector<const LearnedEntry*>>>
groupLearned(const std::vector<LearnedEntry>& entries);
// The whole file as written: the two comment lines, the kept wiring line when not empty, then the
// sections. Tabs and line breaks inside names become blanks so that a name cannot break a line.
QString namesFileText(const QString& gameName, QDate date, const QString& wiringLine,
                      const std::vector<LearnedEntry>& entries);

} // namespace placement
