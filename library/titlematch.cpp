// Title matching: the text keys under which a game and a machine meet, and the cautious choice
// of one machine for a game (none when several fit and nothing tells them apart).
#include "library/machinedatabase.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <array>

namespace {

// Prices (after a pound, dollar or euro sign, or the replacement character a mis-decoded pound
// becomes), stakes in pence, percentages, screen sizes and dotted versions. Default options:
// \d, \w and \b are ASCII, so a price glued to an accented letter keeps the letter.
const QRegularExpression& titleNoise()
{
    // Compiled once, on first use. The p and v are lower case, so the text must be lowered first.
    // A bare number goes if it is a listed screen size: "lucky 800" loses it, "lucky 42" does not.
    static const QRegularExpression re(QStringLiteral(
        u"(?:[\u00A3$\u20AC\\x{FFFD}]\\s*\\d+(?:\\.\\d+)?\\w*)|(?:\\b\\d+(?:\\.\\d+)?\\s*p\\b)|"
        u"(?:\\b\\d+(?:\\.\\d+)?\\s*%)|"
        u"(?:\\b(?:720|768|800|900|1024|1050|1080|1200|1280|1366|1440|1600|1680|1920|2160|2560|"
        u"3440|3840)p?\\b)|(?:\\bv?\\d+(?:\\.\\d+)+\\b)"));
    return re;
}

// A maker named before the title: in brackets, before "'s", a colon or a spaced hyphen, or as
// its first word; and after it, behind a spaced hyphen.
const std::array<QRegularExpression, 3>& makerFirst()
{
    // The order matters, from the clearest mark to the weakest. In all three the first group is
    // the maker and the second the title.
    static const std::array<QRegularExpression, 3> re{
        QRegularExpression(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s*(.+)$")),
        QRegularExpression(QStringLiteral("^\\s*([^:\\[\\]]+?)(?:'s\\s+|\\s*:\\s*|\\s+-\\s+)(.+)$")),
        QRegularExpression(QStringLiteral("^\\s*(\\S+)\\s+(.+)$"))};
    return re;
}

const QRegularExpression& makerLast()
{
    // Groups are the other way round here: title first, then maker. The maker may not contain a
    // hyphen, so "A - B - Acme" gives "A - B" and "Acme".
    static const QRegularExpression re(QStringLiteral("^\\s*(.+?)\\s+-\\s+([^-]+?)\\s*$"));
    return re;
}

// Whether the tail after a " - " is a subtitle worth keeping (several words, no web address, not
// a "... version").
bool realSubtitle(const QString& text, qsizetype dash)
{
    // The three characters skipped are " - " itself. The tail runs to the end of the text, later
    // hyphens included.
    const QString tail = text.mid(dash + 3).trimmed();
    return !tail.isEmpty() && tail.contains(QLatin1Char(' ')) && !tail.contains(QLatin1String("www.")) &&
           !tail.endsWith(QLatin1String("version"));
}

// The runs of Unicode letters and digits, code point by code point.
QStringList titleWords(const QString& text)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        qsizetype len = 1;
        // Two halves of a surrogate pair are judged as one character; a half on its own is no
        // letter and ends the word.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            len = 2;
        }
        if (QChar::isLetterOrNumber(c)) {
            word += text.mid(i, len);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
        i += len;
    }
    // The last word has no separator after it to store it.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool droppedWord(const QString& w, bool dropClassic)
{
    if (w == QLatin1String("dx") || w == QLatin1String("wdx") || w == QLatin1String("layout"))
        return true;
    if (dropClassic && w == QLatin1String("classic"))
        return true;
    if (w.size() >= 2 && w.at(0) == QLatin1Char('v') && w.at(1).isDigit())
        return true;
    // Digits first and at least five characters: "2000dx" is dropped, "12dx" stays.
    return w.size() >= 5 && w.at(0).isDigit() && w.endsWith(QLatin1String("dx"));
}

// Joins the words without spaces, so "Acme Games" and "acme-games" give the same key.
QString lettersAndDigits(const QString& text)
{
    QString out;
    for (const QString& w : titleWords(text.toLower()))
        out += w;
    return out;
}

// Looks for the whole word, so "clubs" does not count.
bool clubInKey(const QString& key)
{
    return key.split(QLatin1Char(' ')).contains(QLatin1String("club"));
}

} // namespace

// The steps depend on their order. Lowering comes first because the marks, the noise and the
// dropped words are written in lower case; noise goes before the split into words, which would
// break "v3.10" into "v3" and "10". The key can be empty, for example when the text begins with a
// bracket, and callers must expect that.
QString normalizeTitle(const QString& text, bool dropClassic)
{
    QString s = text.toLower();
    // The earliest of the marks wins, whatever their order in the list.
    qsizetype cut = s.size();
    for (const QLatin1String mark : {QLatin1String(" by "), QLatin1String("www."), QLatin1String("(")}) {
        const qsizetype at = s.indexOf(mark);
        if (at >= 0 && at < cut)
            cut = at;
    }
    s.truncate(cut);
    for (qsizetype dash = s.indexOf(QLatin1String(" - ")); dash >= 0;
         dash = s.indexOf(QLatin1String(" - "), dash + 3)) {
        if (!realSubtitle(s, dash)) {
            s.truncate(dash);
            break;
        }
    }
    s = withoutTitleNoise(s);
    s.replace(QLatin1String("'n'"), QLatin1String(" n "));
    // Without this the split into words would simply lose the sign.
    s.replace(QLatin1String("&"), QLatin1String(" and "));
    QStringList kept;
    for (const QString& w : titleWords(s))
        if (!droppedWord(w, dropClassic))
            kept.append(w);
    return kept.join(QLatin1Char(' '));
}

QString withoutTitleNoise(const QString& text)
{
    QString s = text;
    // A space, not nothing, so that the words on both sides do not grow together.
    return s.replace(titleNoise(), QStringLiteral(" "));
}

QString normalizeMaker(const QString& text)
{
    const QString m = lettersAndDigits(text);
    // The alias replaces a whole key, never a part of one.
    return m == QLatin1String("bfm") ? QStringLiteral("bellfruit") : m;
}

bool makersMatch(const QString& a, const QString& b)
{
    const QString x = normalizeMaker(a), y = normalizeMaker(b);
    // An empty string is contained in every other, so unknown makers are ruled out before the
    // comparison.
    if (x.isEmpty() || y.isEmpty())
        return false;
    if (x == y)
        return true;
    const QString& shorter = x.size() <= y.size() ? x : y;
    const QString& longer = x.size() <= y.size() ? y : x;
    // Under four characters a name is too likely to be found inside an unrelated one, so short
    // names must be equal.
    return shorter.size() >= 4 && longer.contains(shorter);
}

QString normalizePlatform(const QString& text)
{
    QString p = lettersAndDigits(text);
    p.replace(QLatin1String("system"), QLatin1String("sys"));
    if (p == QLatin1String("scorpion23"))
        return QStringLiteral("scorpion2");
    if (p == QLatin1String("mps"))
        return QStringLiteral("mps2");
    return p;
}

// The known makers must be in normalizeMaker's form. Without a known maker both parts are empty,
// which match reads as having no rest to try.
std::pair<QString, QString> splitMakerFromTitle(const QString& text, const QSet<QString>& knownMakers)
{
    // A pattern that fits but names an unknown maker does not end the search; the next one may cut
    // the text elsewhere.
    for (const QRegularExpression& re : makerFirst()) {
        const QRegularExpressionMatch m = re.match(text);
        if (m.hasMatch() && knownMakers.contains(normalizeMaker(m.captured(1))))
            return {m.captured(2), m.captured(1).trimmed()};
    }
    const QRegularExpressionMatch m = makerLast().match(text);
    if (m.hasMatch() && knownMakers.contains(normalizeMaker(m.captured(2))))
        return {m.captured(1), m.captured(2).trimmed()};
    return {};
}

// Reads the name of the folder directly above the file, with the title taken from its first
// opening bracket on. The maker is unchecked.
std::pair<QString, QString> folderHints(const QString& path)
{
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).fileName();
    const qsizetype open = folder.indexOf(QLatin1Char('('));
    if (open < 0)
        return {};
    qsizetype end = folder.size();
    for (const QChar stop : {QChar(0x00A3), QChar(u'(')}) {
        const qsizetype at = folder.indexOf(stop, open + 1);
        if (at >= 0 && at < end)
            end = at;
    }
    const QString title = folder.mid(open + 1, end - open - 1).trimmed();
    QString maker;
    const qsizetype dash = folder.lastIndexOf(QLatin1String(" - "));
    // A hyphen before the bracket belongs to the folder's own name, not to the hint.
    if (dash > open) {
        const qsizetype close = folder.indexOf(QLatin1Char(')'), dash + 3);
        if (close >= 0)
            maker = folder.mid(dash + 3, close - dash - 3).trimmed();
    }
    return {title, maker};
}

QString withoutClubWord(const QString& key)
{
    QStringList words = key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.removeAll(QStringLiteral("club"));
    return words.join(QLatin1Char(' '));
}

// Tries the game title, then the file name, then the folder title, and the first attempt with a
// fitting machine gives the answer, even if that is undecided. The machine returned points into
// machines_ and is valid while that list is unchanged.
MatchResult MachineDatabase::match(const QString& title, const QString& path, const QString& system) const
{
    if (machines_.empty())
        return {};
    auto [folderTitle, folderMaker] = folderHints(path);
    // This maker can rule machines out below, so an unknown name must not take part.
    if (!knownMakers_.contains(normalizeMaker(folderMaker)))
        folderMaker.clear();
    QString fileTitle = QFileInfo(path).fileName();
    const qsizetype dot = fileTitle.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        fileTitle.truncate(dot);
    fileTitle.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString gamePlatform = normalizePlatform(system);
    // Attempts often coincide, for example where the title has no "classic" to drop, and a
    // repeated key with the same maker would find nothing new.
    QSet<QString> tried;
    struct Attempt {
        QString key, maker;
    };
    const QString* sources[] = {&title, &fileTitle, &folderTitle};
    for (const QString* source : sources) {
        if (source->trimmed().isEmpty())
            continue;
        const auto [rest, titleMaker] = splitMakerFromTitle(*source, knownMakers_);
        // The full text comes before the text without its maker, so a machine whose name begins
        // with a maker's name is found under its full name.
        const Attempt attempts[] = {{normalizeTitle(*source, false), QString()},
                                    {normalizeTitle(*source, true), QString()},
                                    {rest.isEmpty() ? QString() : normalizeTitle(rest, false), titleMaker},
                                    {rest.isEmpty() ? QString() : normalizeTitle(rest, true), titleMaker}};
        for (const Attempt& a : attempts) {
            if (a.key.isEmpty())
                continue;
            const QString triedKey = a.key + QLatin1Char('|') + a.maker;
            if (tried.contains(triedKey))
                continue;
            tried.insert(triedKey);
            auto found = byName_.constFind(a.key);
            // The index without "club" is asked just when the full key is missing, so an exact
            // name takes precedence.
            if (found == byName_.cend() && clubInKey(a.key)) {
                found = byNameNoClub_.constFind(withoutClubWord(a.key));
                if (found == byNameNoClub_.cend())
                    continue;
            } else if (found == byName_.cend()) {
                continue;
            }
            // Fits are machines nothing speaks against; sure ones among them also have a platform
            // equal to the game's.
            QList<int> fits, sure;
            for (const int i : found.value()) {
                const MachineRecord& m = machines_[std::size_t(i)];
                const QString platform = m.platform.isEmpty() ? QString() : normalizePlatform(m.platform);
                // An empty platform on either side is no contradiction and lets the machine
                // through.
                if (!gamePlatform.isEmpty() && !m.platform.isEmpty() && platform != gamePlatform)
                    continue;
                const bool confirmed = !gamePlatform.isEmpty() && !m.platform.isEmpty();
                // The folder is a weak hint: it does not overrule a confirmed platform and passes
                // machines without a manufacturer.
                if (!confirmed && !folderMaker.isEmpty() && !m.manufacturer.isEmpty() &&
                    !makersMatch(folderMaker, m.manufacturer))
                    continue;
                // A maker from the title is stricter: a machine without a manufacturer fails here,
                // since an empty name never matches.
                if (!a.maker.isEmpty() && !makersMatch(a.maker, m.manufacturer))
                    continue;
                fits.append(i);
                if (confirmed)
                    sure.append(i);
            }
            if (fits.isEmpty())
                continue;
            if (fits.size() == 1)
                return {&machines_[std::size_t(fits.front())], 1};
            int choice = sure.size() == 1 ? sure.front() : -1;
            const QString& deciding = a.maker.isEmpty() ? folderMaker : a.maker;
            if (!deciding.isEmpty()) {
                // With two or more sure machines the maker chooses among them, so an unconfirmed
                // machine of the same maker cannot spoil the choice. With fewer, all the fits are
                // considered.
                const QList<int>& pool = sure.size() >= 2 ? sure : fits;
                int only = -1, matching = 0;
                for (const int i : pool)
                    if (makersMatch(deciding, machines_[std::size_t(i)].manufacturer)) {
                        only = i;
                        ++matching;
                    }
                if (matching == 1) {
                    // Platform and maker point to different machines, so none is chosen.
                    if (choice >= 0 && choice != only)
                        return {nullptr, int(fits.size())};
                    choice = only;
                }
            }
            return {choice >= 0 ? &machines_[std::size_t(choice)] : nullptr, int(fits.size())};
        }
    }
    return {};
}
