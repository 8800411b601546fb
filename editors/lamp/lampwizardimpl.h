#pragma once
// The lamp wizard's inside: its window, working pictures and the lamp operations. Shared by the
// window code, the detection and cutting code and the tests.
#include "editors/lamp/lampwizard.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class QPainter;

namespace dfm {
class Form;
class Gr32ImgView;
} // namespace dfm

// The widget on the view's viewport that paints the sheet through its callback.
class SheetContent : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter&, const QRect&)> paint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct WizardPoint {
    std::int32_t x = 0, y = 0;
};

class LampWizard::Impl : public QObject {
public:
    // Lamp states of the working mask.
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    static constexpr std::uint32_t kSelected = 0xFFFF0000u;
    static constexpr std::uint32_t kMade = 0xFFFFFF00u;
    static constexpr std::uint32_t kExisting = 0xFF0000FFu;

    Impl(LampWizard* owner, Host host, CursorSource cursors);
    ~Impl() override;
    bool eventFilter(QObject* receiver, QEvent* event) override;

    void build(QWidget* parent);

    // Window side.
    bool startFreeForm(int key);
    void mousePress(int button, QPoint point);
    void addPathPoint(int x, int y);
    void mouseMove(QPoint point);
    void mouseLeave();
    void updateCursorAt(QPoint pixel);
    void setModeCursor(int mode);
    void paintSheet(QPainter& painter, const QRect& r);
    void setLabelText(const char* name, const QString& text);
    void setControlEnabled(const char* name, bool on);
    void setStatusText(int panel, const QString& text);
    void refreshSheet();
    void chooseTransparentColour();
    void keyRelease(int key);
    void wheel(int angleDeltaY);
    bool ownsReceiver(QObject* receiver) const;

    // Lamp side.
    void setSheets(devtool::Bmp32* mask, devtool::Bmp32* off, devtool::Bmp32* on, devtool::Bmp32* on2);
    void refresh();
    void setView(int v);
    void loadExistingLamps();
    int addLampRecord(int left, int top, int right, int bottom);
    void fillLampFromMask(int index, int left, int top, bool withOn2);
    void showLampOnDisplay(int index);
    void createAll();
    void toggleSelection(int x, int y);
    void clearSelections();
    void createSelected(bool withOn2);
    void cutFreeForm(bool withOn2);
    void deleteLampAt(int x, int y, std::uint32_t state);
    void deleteCreated();
    void restoreLampArea(int index, const devtool::Bmp32& picture, bool transparent);
    void showCounts();
    // The box (left, top, right, bottom) of the red pixels of the working mask; left and top
    // 65535, right and bottom 0 when there are none.
    devtool::Rect selectedBox() const;

    LampWizard* owner;
    Host host;
    std::unique_ptr<dfm::Form> form;
    QPointer<dfm::Gr32ImgView> sheetView;
    QPointer<SheetContent> sheetContent;
    devtool::Bmp32 display;
    std::uint32_t transparentArgb = 0;
    devtool::Bmp32 workMask;
    devtool::Bmp32 maskCopy;
    devtool::Bmp32 on2Copy;
    devtool::Bmp32 onCopy;
    devtool::Bmp32 offCopy;
    devtool::Bmp32 scratch;
    devtool::Bmp32 displayBackup;
    devtool::Bmp32* maskSheet = nullptr;
    devtool::Bmp32* offSheet = nullptr;
    devtool::Bmp32* onSheet = nullptr;
    devtool::Bmp32* on2Sheet = nullptr;
    std::vector<devtool::Point> path;
    WizardPoint lastPoint;
    WizardPoint panOrigin;
    WizardPoint startPoint;
    std::int32_t wheelDepth = 0;
    std::int32_t createdCount = 0;
    std::int32_t loadedCount = 0;
    std::int32_t selectionCount = 0;
    bool penDown = false;
    bool creating = false;
    bool firstPointPending = false;
    bool panning = false;
    bool bothOn = false;
    std::int32_t view = 4;
    std::int32_t transparentColour = 0x00FF00;
    std::set<std::uint32_t> createdIds;
    bool cursorOverridden = false;
    // Not part of the window's state: how the design cursors are made.
    CursorSource cursors;
    // Tests put their own colour dialog in; empty means the platform's.
    std::function<bool(QColor& colour)> chooseColour;
};
