/*
 * Loads the program's bundled fonts into Qt's font database and remembers which family the text
 * displays use. registerProgramFonts stores that family in a function-local static that
 * textDisplayFamily reads, so it has to run first; until then the fallback name is returned. The
 * shared string has no lock.
 */
#include "render/programfonts.h"

#include "base/diagswitch.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>

namespace {

QString& fairfax()
{
    static QString family;
    return family;
}

bool fontDump()
{
    // Read once and kept, so later changes to the environment have no effect. Text that is not a
    // number counts as 0 and leaves the dump off.
    static const bool on = [] {
        const auto v = vorn::environmentText("TAMB_FONT_DUMP");
        return v && std::atoi(v->c_str()) != 0;
    }();
    return on;
}

} // namespace

ProgramFonts registerProgramFonts(const QString& baseFolder)
{
    ProgramFonts out;
    const QString base = QFileInfo(baseFolder).absoluteFilePath();
    for (const QString& file :
         {base + QStringLiteral("/Fairfax.ttf"), base + QStringLiteral("/assets/fonts/Fairfax.ttf")}) {
        const int id = QFontDatabase::addApplicationFont(file);
        // A negative id means the file is missing or was refused; the next place is tried.
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            out.fairfaxFamily = families.first();
        // The first file that loads ends the search.
        break;
    }
    // Assigned even when empty, so a later call that finds no Fairfax puts textDisplayFamily back
    // on its fallback.
    fairfax() = out.fairfaxFamily;
    const QDir fonts(base + QStringLiteral("/assets/fonts"));
    if (fonts.exists()) {
        const QFileInfoList files =
            fonts.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
        for (const QFileInfo& f : files) {
            const int id = QFontDatabase::addApplicationFont(f.absoluteFilePath());
            if (id < 0)
                continue;
            // A file may hold several families; they are joined with commas.
            const QString line = f.fileName() + QStringLiteral(" -> ") +
                                 QFontDatabase::applicationFontFamilies(id).join(QLatin1Char(','));
            out.registered << line;
            if (fontDump())
                std::fprintf(stderr, "[FONT] bundled %s -> %s\n", f.fileName().toLocal8Bit().constData(),
                             QFontDatabase::applicationFontFamilies(id)
                                 .join(QLatin1Char(','))
                                 .toLocal8Bit()
                                 .constData());
        }
    }
    // Qt consults the substitution only when the requested family is not available.
    QFont::insertSubstitution(QStringLiteral("TAMB - Developer Font"), QStringLiteral("TAMB Unreleased"));
    return out;
}

QString textDisplayFamily()
{
    return fairfax().isEmpty() ? QStringLiteral("Consolas") : fairfax();
}
