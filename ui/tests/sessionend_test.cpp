/*
 * Checks that the end of a desktop session runs the session-end callback once, whether it is told
 * by a direct notice, a POSIX signal or a window message. The first test sends repeated notices to
 * one watch, and the second gives each message its own watch, so an earlier notice cannot swallow
 * a later one.
 */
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
    // Runs the full 200 ms even after a callback, so a late second end would still be counted.
    while (t.elapsed() < 200)
        QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(watch->handled(), 1);
}

TEST(ProgramStartUp, SessionNoticesAreSortedByKind)
{
    struct Case {
        const char* name;
        vorn::WindowMessage message;
        bool acted;
        int ends;
    };
    const Case cases[] = {
        {"query end of session", {vorn::kQueryEndSession, 0, 0}, true, 1},
        {"end of session", {vorn::kEndSession, 1, 0}, true, 1},
        {"end of session cancelled", {vorn::kEndSession, 0, 0}, false, 0},
        {"suspend powers down without quitting", {vorn::kPowerBroadcast, vorn::kPowerSuspend, 0}, true, 0},
        {"another power notice", {vorn::kPowerBroadcast, 7, 0}, false, 0},
        {"any other message", {15, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject owner;
        auto* watch = new SessionEndWatch(&owner);
        int ends = 0;
        watch->setOnSessionEnd([&ends] { ++ends; });
        EXPECT_EQ(watch->notice(c.message), c.acted);
        EXPECT_EQ(ends, c.ends);
        // A suspend counts as handled although the callback stays silent, so the two counters are
        // checked apart.
        EXPECT_EQ(watch->handled(), c.acted ? 1 : 0);
    }
}
