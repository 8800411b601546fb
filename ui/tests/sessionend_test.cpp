#include "ui/sessionend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

TEST(ProgramStartUp, SessionEndNoticesWithinTwoSecondsActOnce)
{
    QObject owner;
    auto* watch = new SessionEndWatch(&owner);
    int ends = 0;
    watch->setOnSessionEnd([&ends] { ++ends; });
    EXPECT_TRUE(watch->notice());
    EXPECT_FALSE(watch->notice()) << "a second notice at once";
    // Signals arrive through the event loop.
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200)
        QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(watch->handled(), 1);
}
