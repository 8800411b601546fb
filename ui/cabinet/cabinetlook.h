#pragma once
// The cabinet profile a system layout may name, and its fit around the layout. Profiles and their
// geometry are not built yet: the reader takes only a profile's id, and the fit records what the
// Cabinet hands it but fits nothing, so no cabinet is ever drawn. Held by the Cabinet by value.
#include "layout/nativelayout.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

struct CabinetProfile {
    QString id, label, folder;
    bool loaded = false;

    // The folder's "cabinet.json": false with an error text when it does not read or names no id.
    static bool read(const QString& folder, CabinetProfile& out, QString* error);
    // The same on the file's text; name is the file's name for the messages.
    static bool parse(const QByteArray& text, const QString& name, const QString& folder, CabinetProfile& out,
                      QString* error);
};

// The folders searched for profiles, in order: those set, else the user data folder's "cabinets".
QStringList cabinetProfileRoots();
void setCabinetProfileRoots(const QStringList& roots);
// The first folder named after the profile under the roots that holds a "cabinet.json"; empty
// when there is none, and for a name that is not a plain folder name (a shared package must not
// send the search elsewhere on the disk).
QString findCabinetProfileFolder(const QString& name);

struct CabinetFit {
    bool valid = false;
    QSizeF size;
    double scale = 1.0;
    // What the last fit was handed: the profile's id and the buttons on the deck and beneath it.
    QString profileId;
    std::vector<QRectF> deckButtons, beneathButtons;
    QImage glassArt;

    bool fitted() const { return valid; }
    void clear() { *this = CabinetFit(); }
    // False with "no cabinet" without a loaded profile, a profile name or a top glass; the
    // openings are not mapped yet, so every other profile fails on its top glass.
    bool fit(const CabinetProfile& profile, const NativeLayout& section, QSize layoutSize,
             const std::vector<QRectF>& deck, const std::vector<QRectF>& beneath, const QImage& art,
             const QRectF& glassRect, QString* error);
};
