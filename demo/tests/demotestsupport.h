#pragma once
// What the demo machine's tests share: the program's symbols from its source, and the alpha
// display read as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "tools/asm6809.h"

namespace demotest {

// The demo program assembled from its source, once per test binary.
inline const asm6809::Result& program()
{
    static const asm6809::Result r = [] {
        std::string src;
        EXPECT_TRUE(vorn::readWholeFile(mpu4demo::sourcePath(), src)) << mpu4demo::sourcePath();
        return asm6809::assemble(src, mpu4demo::sourcePath());
    }();
    return r;
}

// The address of one of the program's labels; 0 (and a failure) when it has none.
inline uint16_t sym(const char* name)
{
    const auto& s = program().symbols;
    const auto it = s.find(name);
    EXPECT_NE(it, s.end()) << name;
    return it == s.end() ? 0 : static_cast<uint16_t>(it->second);
}

// One display character as text: codes 1-26 are the letters.
inline char alphaLetter(int code)
{
    return static_cast<char>(code >= 0 && code < 0x20 ? code + 0x40 : code);
}

// The display line the program shows: an 11-character message, then the credits.
inline std::string creditsText(const char* message, int credits)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%-11s CR%02d", message, credits);
    return buf;
}

// The demo's game file, image and layout copied into dir, so that what a run writes beside the
// game lands there; the copied game file.
inline std::string copyDemoFolder(const testsupport::TempDir& dir)
{
    return mpu4demo::copyTo(dir.path() + "/");
}

} // namespace demotest
