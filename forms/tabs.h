#pragma once
// Look-alike tabbed containers: a tab control (a row of tabs over one shared area) and a page
// control whose page area stays at the geometry of the design.
#include <QMargins>
#include <QTabWidget>
#include <QWidget>

class QTabBar;

namespace dfm {

class VclTabControl : public QWidget {
    Q_OBJECT
public:
    explicit VclTabControl(QWidget* parent = nullptr);

    QTabBar* tabBar = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class VclPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit VclPageControl(QWidget* parent = nullptr);

    // Derives the page area from the design sizes of the control and of its pages, and pins it.
    void setPageMargins(QSize controlSize, QSize pageSize);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The internal page stack, on which the control watches moves and resizes.
    QWidget* pageStack() const;

    QMargins pageMargins;
    bool pinPages = false;
};

QTabBar* tabBarOf(QObject* object);

} // namespace dfm
