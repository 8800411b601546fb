#include "em/editor/emeditor.h"

#include <gtest/gtest.h>

TEST(EmEditorSmoke, Builds)
{
    EmEditor e({});
    EXPECT_EQ(e.test("count"), "nodes 0 groups 0 edited 0 attached 0");
}
