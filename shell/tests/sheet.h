/*
 * Paints the shell's widgets off screen and returns, for each picture, a name, its grey levels and
 * the full image. paintSheet builds the widgets under one host that is never shown, sets their
 * state and size, and has picture() render them; fingerprint() averages the pixels into cells, and
 * hexOf() turns the levels into text. A state must be set before the add call that records it,
 * because an entry is a snapshot. Entries keep the order of those calls.
 */
#pragma once
// Every widget of the kit in the states that change its look, each reduced to a small grid of
// mean grey levels: a picture small enough to keep in the test's source, coarse enough that it
// holds across runs, fine enough that a wrong colour, a missing part or a shifted layout shows.
#include "shell/bezel.h"
#include "shell/widgetkit.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace shellsheet {

constexpr int kColumns = 16;
constexpr int kRows = 8;

struct Entry {
    QString name;
    // The cell in column bx of row by has index by * kColumns + bx: column 3 of row 2 is index 35
    // of 128.
    std::vector<int> grey; // kColumns x kRows mean levels, row by row
    QImage image;
};

// Red, green and blue weigh the same, and the mean is rounded down to a level from 0 to 255. A
// cell of bare backdrop from picture() gives 80 / 3 = 26.
inline std::vector<int> fingerprint(const QImage& source)
{
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    std::vector<int> grey;
    for (int by = 0; by < kRows; ++by)
        for (int bx = 0; bx < kColumns; ++bx) {
            // A cell ends where the next one begins, so no pixel is lost or counted twice even
            // when the size doesn't divide evenly. At width 170 the first cells cover 0 to 9 and
            // 10 to 20, and the last ends at 170.
            const int x0 = bx * img.width() / kColumns, x1 = (bx + 1) * img.width() / kColumns;
            const int y0 = by * img.height() / kRows, y1 = (by + 1) * img.height() / kRows;
            long sum = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++n) {
                    const QRgb c = img.pixel(x, y);
                    sum += qRed(c) + qGreen(c) + qBlue(c);
                }
            // An image narrower than 16 or lower than 8 pixels leaves some cells without pixels;
            // they get 0 instead of a division by zero.
            grey.push_back(n ? static_cast<int>(sum / (3 * n)) : 0);
        }
    return grey;
}

// Paints a widget over a fixed backdrop colour, at its own size.
inline QImage picture(QWidget& w)
{
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(QColor(0, 0, 80));
    // DrawChildren without DrawWindowBackground leaves the backdrop wherever the widget paints
    // nothing, so a part that goes missing changes the levels.
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

inline std::vector<Entry> paintSheet()
{
    std::vector<Entry> out;
    // Declared before the widgets, so the ones on the stack are destroyed first and leave the
    // host's child list; otherwise the host would delete them too. A QApplication must already
    // exist.
    QWidget host;
    host.resize(1600, 900);
    auto add = [&out](const char* name, QWidget& w) {
        const QImage img = picture(w);
        out.push_back({QString::fromLatin1(name), fingerprint(img), img});
    };

    for (int kind = 0; kind < 3; ++kind) {
        vorn::CaptionButton b(kind, &host);
        add(kind == 0 ? "caption minimise" : kind == 1 ? "caption maximise" : "caption close", b);
    }
    {
        vorn::IconButton b(16, QStringLiteral("List"), &host, true);
        add("icon", b);
        // The same button is rendered again, so the two entries differ by the checked state alone.
        b.setChecked(true);
        add("icon checked", b);
    }
    {
        vorn::LinkButton b(&host);
        b.setText(QStringLiteral("Show every game"));
        b.resize(b.sizeHint());
        add("link", b);
    }
    {
        vorn::TabButton b(QStringLiteral("ALL GAMES"), &host);
        b.resize(120, 32);
        add("tab", b);
        b.setChecked(true);
        add("tab checked", b);
    }
    // The hover, pressed and disabled rows repeat the first row with one flag changed, which ties
    // a difference between their pictures to that flag.
    const struct {
        const char* name;
        int glyph, style;
        const char* caption;
        const char* key;
        bool down, disabled, compact, lamp, lit, hover;
    } buttons[] = {
        {"metal", 4, 0, "COIN IN", "", false, false, false, false, false, false},
        {"metal hover", 4, 0, "COIN IN", "", false, false, false, false, false, true},
        {"metal pressed", 4, 0, "COIN IN", "", true, false, false, false, false, false},
        {"metal disabled", 4, 0, "COIN IN", "", false, true, false, false, false, false},
        {"red", 1, 1, "PLAY", "", false, false, false, false, false, false},
        {"red pressed", 1, 1, "PLAY", "", true, false, false, false, false, false},
        {"amber keyed", 6, 2, "TEST", "F3", false, false, false, false, false, false},
        {"two lines keyed", 2, 0, "FOCUS ON\nMACHINE", "BORDERLESS  F1", false, false, false, false, false,
         false},
        {"lamp unlit", 7, 0, "SERVICE DOOR", "", false, false, false, true, false, false},
        {"lamp lit", 7, 0, "SERVICE DOOR", "", false, false, false, true, true, false},
        {"compact", 10, 0, "SOUND", "F5", false, false, true, false, false, false},
    };
    for (const auto& c : buttons) {
        vorn::MetalButton b(c.glyph, QString::fromLatin1(c.caption), &host, c.style,
                            QString::fromLatin1(c.key));
        b.setCompact(c.compact);
        b.lamp = c.lamp;
        b.lit = c.lit;
        b.hover = c.hover;
        // setDown gives the pressed look without emitting a click.
        b.setDown(c.down);
        b.setEnabled(!c.disabled);
        // The height hint is read after the caption, key and flags are set, so it can take them
        // into account.
        b.resize(c.compact ? QSize(104, 70) : QSize(170, b.sizeHint().height()));
        add(c.name, b);
    }
    {
        vorn::LedMeter m(QStringLiteral("CREDIT"), 5, &host);
        m.setValue(QStringLiteral("12.50"));
        m.resize(m.sizeHint());
        add("meter labelled", m);
        vorn::LedMeter bare(QString(), 4, &host);
        bare.setValue(QStringLiteral("-E7"));
        bare.resize(bare.sizeHint());
        add("meter bare", bare);
    }
    {
        vorn::Panel titled(QStringLiteral("GAMES LIBRARY"), 15, &host);
        titled.resize(300, 120);
        add("panel titled", titled);
        vorn::Panel plain(QString(), 0, &host);
        plain.resize(200, 80);
        add("panel plain", plain);
    }
    {
        vorn::Plate text(false, QStringLiteral("MACHINE CONTROLS"), &host);
        text.resize(260, 48);
        add("plate text", text);
        vorn::Plate maker(true, QStringLiteral("MADE IN BRITAIN"), &host);
        maker.resize(200, 66);
        add("plate maker", maker);
    }
    {
        vorn::TaglinePlate t(&host);
        t.resize(360, 60);
        add("tagline", t);
        t.subtitle = QStringLiteral("Sample Game 1.0");
        add("tagline subtitle", t);
    }
    {
        vorn::LogoArea logo(&host);
        add("logo", logo);
        vorn::Masthead mast(&host);
        mast.resize(600, 92);
        add("masthead", mast);
    }
    {
        vorn::MeterBox box(&host);
        box.resize(240, 70);
        // Both meters belong to the box, which deletes them at the end of the block. The second
        // gets no value, so a filled and an empty meter share one picture.
        auto* a = new vorn::LedMeter(QString(), 4, &box);
        a->setGeometry(8, 8, 92, 38);
        a->setValue(QStringLiteral("100"));
        auto* b = new vorn::LedMeter(QString(), 4, &box);
        b->setGeometry(112, 8, 92, 38);
        box.show();
        add("meter box", box);
        box.hide();
    }
    {
        vorn::Field f(&host);
        f.resize(260, 30);
        f.setText(QStringLiteral("/games/sample/a-rather-long-folder-name/sample.p1"));
        add("field", f);
    }
    {
        vorn::LoadingPlate plate(&host);
        plate.text = QStringLiteral("Sample Game");
        plate.resize(400, 300);
        add("loading", plate);
    }
    {
        // Deleted by hand below, so that no plate outlives its two pictures.
        auto* keyed = new vorn::HintPlate(&host, QStringLiteral("ESC"), QStringLiteral("Show the library"));
        add("hint keyed", *keyed);
        auto* bare = new vorn::HintPlate(&host, QString(), QStringLiteral("Show the library"));
        add("hint bare", *bare);
        delete keyed;
        delete bare;
    }
    {
        vorn::Bezel bezel(&host);
        bezel.resize(430, 330);
        bezel.setBezelActive(true);
        add("bezel face", bezel);
        // From here the same bezel shows its frame instead of its face.
        bezel.setBezelActive(false);
        add("bezel frame", bezel);
    }
    return out;
}

// Two lower-case digits per level, padded with a zero: 26 becomes "1a" and 5 becomes "05". A whole
// fingerprint is 256 characters, and position 2 * i finds cell i again.
inline QString hexOf(const std::vector<int>& grey)
{
    QString s;
    for (int g : grey)
        s += QStringLiteral("%1").arg(g, 2, 16, QLatin1Char('0'));
    return s;
}

} // namespace shellsheet
