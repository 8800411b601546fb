// Text needs a QGuiApplication; the offscreen platform keeps the tests off any display.
#include "base/testsupport/scopedenv.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GuiAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A platform already chosen in the environment wins; an unset or empty variable becomes
        // "offscreen". This has to come before the constructor below, which reads the variable.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            platform_.set("offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    const testsupport::ScopedEnv platform_{"QT_QPA_PLATFORM"};
    // QGuiApplication keeps references to argc and argv, so both live here as members, declared
    // before app_ and therefore destroyed after it.
    int argc_ = 1;
    char name_[16] = "render_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment);

} // namespace
