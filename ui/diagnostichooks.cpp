/*
 * Logs the state of a running machine at intervals and checks the layout export by reading its
 * output back. The log starts with one file and one record, which a timer owned by the window
 * keeps using; each tick writes a line, empties the run statistics shared through linkRunStats and
 * may end the application. The two export checks both need the loaded game's layout path as
 * template, write their files into the caller's folder and send counts or a failure line to the
 * self-test output. One of them first builds a layout through the designer's own calls, while the
 * other works on the layout already loaded and can put the read-back copy in its place.
 */
#include "ui/diagnostichooks.h"

#include "layout/layout.h"
#include "layout/layoutexport.h"
#include "layout/readlayout.h"
#include "layout/rectags.h"
#include "link/machinelink.h"
#include "machine/host/machineapi.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/linkclock.h"
#include "ui/mainwindow.h"
#include "ui/selftestoutput.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cstdarg>
#include <memory>

namespace {

// vsnprintf returns the length the whole text would have had, or a negative value on error, so the
// count is clamped to 0..1023 before the buffer is appended. A line of 1500 characters is cut to
// 1023 and loses its newline; an error appends nothing.
std::string appendLine(std::string text, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text.append(buffer, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
    return text;
}

// The size matches the 700 x 500 layout that runDesignerCheck creates, so the grid can be compared
// with layout coordinates.
QImage designerBackground()
{
    QImage picture(700, 500, QImage::Format_RGB32);
    picture.fill(QColor(40, 44, 60));
    QPainter p(&picture);
    p.setPen(QColor(95, 100, 128));
    // The last step, x = 700, lies one past the last pixel column 699 and is clipped; the same
    // goes for y = 500 below.
    for (int x = 0; x <= 700; x += 50)
        p.drawLine(x, 0, x, 500);
    for (int y = 0; y <= 500; y += 50)
        p.drawLine(0, y, 700, y);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(18);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 8, 700, 40), Qt::AlignHCenter, QStringLiteral("DESIGNER TEST BACKGROUND"));
    return picture;
}

QImage designerArtwork()
{
    QImage picture(130, 90, QImage::Format_RGB32);
    picture.fill(QColor(205, 70, 70));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(15);
    font.setBold(true);
    p.setFont(font);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("ARTWORK"));
    return picture;
}

// Sets image slots of a record to a picture; false when the record does not decode.
bool setRecordPicture(Cabinet& c, int record, const QImage& picture, std::initializer_list<int> imageSlots,
                      bool resize)
{
    // Index -1 is an expected input: runDesignerCheck passes it when the designer added no record
    // of the wanted kind.
    if (record < 0 || static_cast<std::size_t>(record) >= c.layout.records.size())
        return false;
    tamb::LayoutRecord& r = c.layout.records[static_cast<std::size_t>(record)];
    tamb::RecTags t;
    if (!r.decode(t))
        return false;
    const tamb::Bytes bmp = imageToBmpBytes(picture);
    // A tag of 0 means this record type has no such image slot. That slot is skipped and the call
    // can still return true.
    for (int slot : imageSlots)
        if (const std::uint8_t tag = tamb::imageTagFor(static_cast<int>(r.type), slot))
            tamb::setTag(t.typeTags, tag, bmp);
    // The tags were changed in a decoded copy, so nothing reaches the layout until they are
    // encoded back into the record.
    if (!r.fromRecTags(t))
        return false;
    // The component keeps its top left corner and takes the picture's size, 130 x 90 for the
    // artwork.
    if (resize) {
        const QRect old = c.componentRect(record);
        c.setComponentRect(record, old.x(), old.y(), picture.width(), picture.height());
    }
    return true;
}

// countsOf fills this by position and every member has the same type, so a changed order here
// would still build but print counts under the wrong names.
struct KindCounts {
    std::size_t imgs, labels, shapes, bmplamps, reels, segs, btns;
};

// The names differ from the layout's: shapes counts lamps, and bmplamps counts lampImages.
KindCounts countsOf(const tamb::Layout& l)
{
    return {l.bitmaps.size(), l.labels.size(),    l.lamps.size(),  l.lampImages.size(),
            l.reels.size(),   l.sevenSegs.size(), l.buttons.size()};
}

} // namespace

// The remainder of a negative number is negative in C++, hence the added 64 and second modulo: -1
// gives 63, shown as '?'. Code 1 gives 65, 'A', and code 48 stays '0'. Results lie in 32 to 95, so
// the text holds no control characters. Without a function each code is 0, shown as '@'.
std::string linkLogAlphaText(const std::function<int(int)>& alphaChar)
{
    std::string s;
    for (int i = 0; i < 16; ++i) {
        const int c = ((alphaChar ? alphaChar(i) : 0) % 64 + 64) % 64;
        s += static_cast<char>(c < 32 ? c + 64 : c);
    }
    return s;
}

// The statistics are reset even when there is no file, so the figures cover the time since the
// previous call. A slave does not report its time as up, whatever its limit.
bool linkLogStatusLine(LinkLogRecord& record, MachineCalls& machine)
{
    const qint64 ms = record.elapsedMs ? record.elapsedMs() : record.started.elapsed();
    const double seconds = static_cast<double>(ms) / 1000.0;
    const std::string alpha = linkLogAlphaText([&machine](int i) { return machine.alphaChar(i); });
    // Sixteen digits of two hex characters and one terminator. Each snprintf writes two characters
    // and a zero that the next digit overwrites; the mask keeps a value from needing more than
    // two.
    char led[16 * 2 + 1] = {};
    for (int j = 0; j < 16; ++j)
        std::snprintf(led + 2 * j, 3, "%02X", machine.ledDigit(j) & 0xFF);
    LinkRunStats& stats = linkRunStats();
    // The converted text is held in a local so that the pointer given to fprintf stays valid
    // during the call.
    const QByteArray status = record.link ? record.link->statusText().toLocal8Bit() : QByteArray();
    if (record.file) {
        std::fprintf(record.file,
                     "%5.1fs | alpha [%s] | LED %s | reels %d %d %d %d | steps %d gap %.1f paint %.1f first "
                     "%lld | %s\n",
                     seconds, alpha.c_str(), led, machine.reelPosition(0), machine.reelPosition(1),
                     machine.reelPosition(2), machine.reelPosition(3), static_cast<int>(stats.runs),
                     stats.longestGapMs, stats.longestPaintMs, stats.firstRunUs, status.constData());
        // Flushing after each line keeps what was logged so far readable if the process ends
        // abruptly.
        std::fflush(record.file);
    }
    // firstRunUs is left alone and so appears again on later lines.
    stats.runs = 0;
    stats.longestGapMs = 0.0;
    stats.longestPaintMs = 0.0;
    // A limit of 2.5 is reached at 2500 ms; zero or a negative limit means no limit.
    return !record.slave && record.limitSeconds > 0 &&
           static_cast<double>(ms) >= record.limitSeconds * 1000.0;
}

// The process id in the file name keeps several instances that log to the same folder apart.
bool startLinkLog(MainWindow& window, MachineLink& link, const QString& folder, const QString& limitSeconds)
{
    const QString path = folder + QStringLiteral("/%1.log").arg(QCoreApplication::applicationPid());
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    if (!file)
        return false;
    auto record = std::make_shared<LinkLogRecord>();
    record->file = file;
    record->started.start();
    // Text that is not a number converts to 0, which linkLogStatusLine takes as no limit.
    record->limitSeconds = limitSeconds.toDouble();
    record->slave = !link.serverName().isEmpty();
    // The record does not own the link, so the link must outlive the timer's ticks.
    record->link = &link;
    std::fprintf(file, "game %s, link position %d, %s\n", window.gameFilePath().c_str(),
                 window.linkHookValue(), record->slave ? "linked machine" : "top box / single");
    std::fflush(file);
    auto* timer = new QTimer(&window);
    timer->setInterval(1000);
    // The lambda's shared pointer keeps the record alive after this function returns. The window
    // is the connection's context, so no tick runs with a destroyed window.
    QObject::connect(timer, &QTimer::timeout, &window, [record, w = &window] {
        if (linkLogStatusLine(*record, *w))
            QCoreApplication::quit();
    });
    timer->start();
    return true;
}

// The first line compares totals and flags, source on the left and read-back on the right.
std::string layoutConversionText(const tamb::Layout& a, const char* tag, const tamb::Layout& b,
                                 const std::string& gameName)
{
    const KindCounts x = countsOf(a), y = countsOf(b);
    std::string text = appendLine({},
                                  "[KPWTEST:%s] %s: shapes %zu->%zu bmplamps %zu->%zu reels %zu->%zu segs "
                                  "%zu->%zu btns %zu->%zu labels "
                                  "%zu->%zu imgs %zu->%zu bg %d->%d W %d->%d H %d->%d\n",
                                  tag, gameName.c_str(), x.shapes, y.shapes, x.bmplamps, y.bmplamps, x.reels,
                                  y.reels, x.segs, y.segs, x.btns, y.btns, x.labels, y.labels, x.imgs, y.imgs,
                                  a.hasBackgroundPicture ? 1 : 0, b.hasBackgroundPicture ? 1 : 0, a.width,
                                  b.width, a.height, b.height);
    // Only reel numbers present on both sides are compared: with 5->4 reels, four detail lines
    // follow and the loss shows only in the totals above.
    for (std::size_t i = 0; i < a.reels.size() && i < b.reels.size(); ++i) {
        const tamb::LayoutReel &r = a.reels[i], &s = b.reels[i];
        text = appendLine(
            std::move(text),
            "[KPWTEST:%s]   reel%zu band %zu->%zu  h %d->%d  stops %d->%d  overlay %zu->%zu  mask "
            "%zu->%zu\n",
            tag, i, r.bandPicture.size(), s.bandPicture.size(), r.reelHeight, s.reelHeight, r.stops, s.stops,
            r.extraPicture.size(), s.extraPicture.size(), r.lampMask.size(), s.lampMask.size());
    }
    return text;
}

void checkLayoutConversion(const tamb::Layout& source, const char* tag, const tamb::Layout& readBack)
{
    const std::string text = layoutConversionText(source, tag, readBack, machineapi::gameName());
    selfTestOutput()(QByteArray::fromStdString(text));
}

void runDesignerCheck(Cabinet& c, const QString& folder)
{
    c.newLayout(700, 500);
    const QString background = folder + QStringLiteral("/tamb_designtest_bg.png");
    // The Cabinet loads the background from a file, so it is set only once the picture has been
    // saved.
    if (designerBackground().save(background))
        c.setBackgroundImage(background);
    int image = -1, bitmapLamp = -1;
    for (int kind : {0, 4, 2, 3, 1, 5, 6}) {
        const std::size_t before = c.layout.records.size();
        c.designAddComponent(kind, QPoint(-1, -1));
        // A new record is taken to be the last one; an unchanged record count gives -1, which
        // setRecordPicture later refuses.
        const int added =
            c.layout.records.size() > before ? static_cast<int>(c.layout.records.size()) - 1 : -1;
        if (kind == 0 && image < 0)
            image = added;
        if (kind == 3 && bitmapLamp < 0)
            bitmapLamp = added;
    }
    bool changed = setRecordPicture(c, image, designerArtwork(), {0}, true);
    QImage lamp(24, 24, QImage::Format_RGB32);
    lamp.fill(QColor(80, 200, 255));
    // The call stands left of the || so that it runs even when the first picture already
    // succeeded. Both image slots get the same picture, and the component keeps its size.
    changed = setRecordPicture(c, bitmapLamp, lamp, {0, 1}, false) || changed;
    if (changed) {
        c.refreshAfterRecordEdit(false);
        c.update();
    }
    const std::string templatePath = machineapi::layoutPath();
    const std::string output = (folder + QStringLiteral("/tamb_designtest.kpw")).toLocal8Bit().toStdString();
    // An empty template path skips the export and ends in the save FAILED line, which then shows
    // an empty tmpl.
    if (!templatePath.empty() && tamb::exportLayout(c.layout, templatePath, output)) {
        tamb::Layout back;
        if (tamb::readLayout(output, back)) {
            const KindCounts x = countsOf(c.layout), y = countsOf(back);
            selfTestLine(
                "[DESIGNTEST] kpw round-trip: imgs %zu->%zu labels %zu->%zu shapes %zu->%zu bmplamps "
                "%zu->%zu "
                "reels %zu->%zu segs %zu->%zu btns %zu->%zu bg=%d W=%d H=%d\n",
                x.imgs, y.imgs, x.labels, y.labels, x.shapes, y.shapes, x.bmplamps, y.bmplamps, x.reels,
                y.reels, x.segs, y.segs, x.btns, y.btns, back.hasBackgroundPicture ? 1 : 0, back.width,
                back.height);
        } else {
            selfTestLine("[DESIGNTEST] kpw RELOAD FAILED\n");
        }
    } else {
        selfTestLine("[DESIGNTEST] kpw save FAILED (tmpl=%s)\n", templatePath.c_str());
    }
    // Reached after a failed export or read-back too, so the test layout can still be inspected in
    // design mode.
    c.setEditMode(true);
}

void runKpwCheck(Cabinet& c, const QString& folder, bool show)
{
    const std::string templatePath = machineapi::layoutPath();
    const std::string output = (folder + QStringLiteral("/tamb_kpwtest.kpw")).toLocal8Bit().toStdString();
    // Both failure returns leave the Cabinet's layout as it was, even when show is set.
    if (templatePath.empty() || !tamb::exportLayout(c.layout, templatePath, output)) {
        selfTestLine("[KPWTEST:kpw] export FAILED (tmpl=%s)\n", templatePath.c_str());
        return;
    }
    tamb::Layout back;
    if (!tamb::readLayout(output, back)) {
        selfTestLine("[KPWTEST:kpw] reload FAILED\n");
        return;
    }
    // The comparison must come before the move below, which takes the contents of back.
    checkLayoutConversion(c.layout, "kpw", back);
    if (!show)
        return;
    c.layout = std::move(back);
    // The renderers were built for the replaced layout, so they are cleared before new ones are
    // made; the component index is then rebuilt for the new records.
    c.clearComponentRenderers();
    c.buildComponentRenderers(c.layout);
    c.rebuildComponentIndex();
    c.update();
}
