/*
 * Builds TBasics, finds its OK button and deletes the window itself.
 */
#include "forms/form.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(Smoke, Builds)
{
    dfm::Form f("TBasics", nullptr, true);
    ASSERT_TRUE(f.window);
    EXPECT_NE(f.find("OkButton"), nullptr);
    delete f.window;
}
