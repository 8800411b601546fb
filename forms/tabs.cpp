/*
 * Frames a tab bar in one class and holds the page area at fixed margins in another. VclTabControl
 * places its QTabBar along the top and outlines the space below. VclPageControl gets its margins
 * from setPageMargins, and its eventFilter puts the page stack back after a move or resize.
 */
#include "forms/tabs.h"

#include <QEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVariant>

namespace dfm {

VclTabControl::VclTabControl(QWidget* parent) : QWidget(parent)
{
    tabBar = new QTabBar(this);
    tabBar->setDrawBase(true);
    tabBar->setExpanding(false);
    // Children share the area below the tabs, whatever height the style gives the tab bar.
    setProperty("vclClientMargins", QVariant::fromValue(QMargins(4, 22, 4, 4)));
}

void VclTabControl::resizeEvent(QResizeEvent*)
{
    tabBar->setGeometry(0, 0, width(), tabBar->sizeHint().height());
}

void VclTabControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height(), t = tabBar->sizeHint().height();
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, t - 1, 0, h - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, t - 1, w - 1, h - 1);
}

VclPageControl::VclPageControl(QWidget* parent) : QTabWidget(parent) {}

QWidget* VclPageControl::pageStack() const
{
    return findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void VclPageControl::setPageMargins(QSize controlSize, QSize pageSize)
{
    // The left, right and bottom borders are taken as equal and the rest goes on top: a control of
    // 200 by 150 with pages of 192 by 122 gives 4, and 24 above.
    const int side = (controlSize.width() - pageSize.width()) / 2;
    pageMargins = QMargins(side, controlSize.height() - side - pageSize.height(), side, side);
    pinPages = true;
}

bool VclPageControl::eventFilter(QObject* watched, QEvent* event)
{
    if (pinPages && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (auto* stack = qobject_cast<QStackedWidget*>(watched)) {
            const QRect target = rect().marginsRemoved(pageMargins);
            // Setting the geometry causes another move or resize event; this comparison ends the
            // loop.
            if (stack->geometry() != target)
                stack->setGeometry(target);
        }
    }
    return false;
}

QTabBar* tabBarOf(QObject* object)
{
    auto* t = qobject_cast<VclTabControl*>(object);
    return t ? t->tabBar : nullptr;
}

} // namespace dfm
