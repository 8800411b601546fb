#pragma once
// The program's own fonts, registered once at start from the folder the program's data lies in:
// "Fairfax.ttf" (the face of the 16-character text displays) and every font of "assets/fonts".
#include <QString>
#include <QStringList>

struct ProgramFonts {
    // First family of "Fairfax.ttf"; empty when it was not registered.
    QString fairfaxFamily;
    // One line "file -> families" per registered file of "assets/fonts", in folder order.
    QStringList registered;
};

// Registers base/"Fairfax.ttf" (else base/"assets/fonts/Fairfax.ttf"), then every *.ttf and *.otf
// file of base/"assets/fonts"; with TAMB_FONT_DUMP a non-zero number, a "[FONT] bundled" line per
// file goes to the error stream. The developer font's family gets its stand-in.
ProgramFonts registerProgramFonts(const QString& baseFolder);
// The family the 16-character text displays are drawn with: Fairfax when registered, else
// "Consolas".
QString textDisplayFamily();
