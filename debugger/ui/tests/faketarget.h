#pragma once
// A debugger slot over byte arrays, one per memory space, with unreadable holes (-1), and a
// paint recorder that keeps the texts and fills a widget paints, with where it put them.
#include "debugger/core/debugger.h"

#include <QColor>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace debugtest {

struct FakeSpaces {
    std::array<std::vector<int>, 15> bytes;
    // A space larger than any array: its size and a generator for its bytes.
    int bigSpace = -1;
    uint64_t bigSize = 0;
    std::function<int(uint64_t)> bigByte;
    int reads = 0;
    int sizeAsks = 0;
    int writes = 0;

    void attach(int slot = 0)
    {
        debugger::DebugTarget t;
        t.kind = 3;
        t.read = [this](uint32_t a, int space, int) {
            ++reads;
            if (space == bigSpace)
                return a < bigSize && bigByte ? bigByte(a) : -1;
            if (space < 0 || space >= 15 || a >= bytes[size_t(space)].size())
                return -1;
            return bytes[size_t(space)][a];
        };
        t.write = [this](uint32_t a, uint8_t value, int space) {
            ++writes;
            if (space >= 0 && space < 15 && space != bigSpace && a < bytes[size_t(space)].size())
                bytes[size_t(space)][a] = value;
        };
        t.spaceSize = [this](int space) -> uint64_t {
            ++sizeAsks;
            if (space == bigSpace)
                return bigSize;
            return space >= 0 && space < 15 ? bytes[size_t(space)].size() : 0;
        };
        debugger::attachTarget(slot, std::move(t));
    }
};

// Every text drawn (with its top-left) and every filled rectangle (with its brush colour).
struct PaintRecord {
    struct Text {
        QPointF at; // left end of the baseline
        QString text;
    };
    struct Fill {
        QRectF rect;
        QColor colour;
    };
    std::vector<Text> texts;
    std::vector<Fill> fills;

    // The n characters drawn from the cell whose top-left is (x, y), on the 8-pixel grid of a
    // fixed-pitch text; empty when nothing is drawn there.
    QString textAt(double x, double y, int n) const
    {
        for (const Text& t : texts) {
            if (t.at.y() <= y || t.at.y() > y + 15 || t.at.x() > x + 1)
                continue;
            const int index = int((x - t.at.x() + 1) / 8);
            if (index < t.text.size() && (x - t.at.x()) - 8 * index < 2)
                return t.text.mid(index, n);
        }
        return {};
    }
    bool filled(const QRectF& r, const QColor& c) const
    {
        for (const Fill& f : fills)
            if (f.rect == r && f.colour == c)
                return true;
        return false;
    }
};

class PaintLog : public QPaintDevice {
public:
    PaintLog(int w, int h) : engine_(std::make_unique<Engine>(this)), w_(w), h_(h) {}
    QPaintEngine* paintEngine() const override { return engine_.get(); }
    PaintRecord record;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return w_;
        case PdmHeight: return h_;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1000;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PaintLog* log) : QPaintEngine(AllFeatures), log_(log) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& s) override
        {
            if (s.state() & DirtyBrush)
                brush_ = s.brush().color();
            if (s.state() & DirtyTransform)
                offset_ = QPointF(s.transform().dx(), s.transform().dy());
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                log_->record.fills.push_back({rects[i].translated(offset_), brush_});
        }
        void drawRects(const QRect* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                log_->record.fills.push_back({QRectF(rects[i]).translated(offset_), brush_});
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            log_->record.texts.push_back({p + offset_, item.text()});
        }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return User; }

    private:
        PaintLog* log_;
        QColor brush_;
        QPointF offset_;
    };
    std::unique_ptr<Engine> engine_;
    int w_, h_;
};

// What one paint of the widget draws.
inline PaintRecord paintOf(QWidget* w)
{
    PaintLog log(w->width(), w->height());
    w->render(&log);
    return log.record;
}

} // namespace debugtest
