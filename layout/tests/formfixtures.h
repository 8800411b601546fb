#pragma once
// The stored-form fixtures that Free Pascal's form stream writer makes at build time, and a
// layout container around any bytes.
#include "base/diagswitch.h"
#include "base/testsupport/tools.h"
#include "layout/container.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace formfixtures {

inline std::optional<tamb::Bytes> load(const std::string& name)
{
    std::ifstream in(std::string(LAYOUT_FORMS_DIR) + "/" + name, std::ios::binary);
    if (!in)
        return std::nullopt;
    return tamb::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes as a plain layout container at path.
inline bool writeContainer(const std::string& folder, const std::string& path, const tamb::Bytes& bytes)
{
    const std::string tpl = folder + "/template.kpw";
    return tamb::writeContainerTemplate(tpl, false) && tamb::exportContainer(bytes, tpl, path);
}

} // namespace formfixtures

// A fixture that is missing means Free Pascal was not there at build time: a skip on a
// developer's machine, a failure in CI.
#define LOAD_FORM_OR_SKIP(var, name)                                                                         \
    auto var##_loaded = formfixtures::load(name);                                                            \
    if (!var##_loaded) {                                                                                     \
        if (testsupport::underCi())                                                                          \
            FAIL() << "fixture " << name << " missing: fp-compiler is needed to write it";                   \
        GTEST_SKIP() << "fixture " << name << " missing (install fp-compiler)";                              \
    }                                                                                                        \
    const tamb::Bytes& var = *var##_loaded
