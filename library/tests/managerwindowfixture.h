#pragma once
// Fixtures of the Game Manager window tests: an ordinary (saving) run on folders of the test's
// own, the window settings cleared before and after, and a store of a dozen games that between
// them hold every kind of row the list tells apart.
#include "base/errorlog.h"
#include "forms/form.h"
#include "library/tests/libraryfixture.h"
#include "machine/host/settingsstore.h"

#include <QApplication>
#include <QSettings>
#include <QTreeWidget>

#include <map>
#include <optional>

namespace managertest {

// Keys of the window that a test may set; removed before and after every test.
inline QStringList windowSettingKeys()
{
    QStringList keys = {"BrowseDir",           "AdditionalFolders",
                        "UseFileNames",        "ManagerS1",
                        "ManagerS2",           "ManagerSortedColumnV19",
                        "ManagerSortedColumn", "ManagerSortedDirection",
                        "ManagerLeft",         "ManagerTop",
                        "ManagerWidth",        "ManagerHeight",
                        "SlideShowTimeout"};
    for (int n = 0; n < 15; ++n) {
        keys << QStringLiteral("ManagerColumn%1").arg(n) << QStringLiteral("ManagerColumnWidth%1").arg(n);
    }
    return keys;
}

inline void clearWindowSettings()
{
    auto s = vorn::openSettings();
    for (const QString& k : windowSettingKeys())
        s->remove(k);
    s->sync();
}

inline void setSetting(const char* key, const QString& value)
{
    vorn::settingsSet(key, value.toStdString());
}

inline QString storedSetting(const char* key)
{
    std::string v;
    return vorn::settingsGet(key, v) ? QString::fromStdString(v) : QString();
}

// An ordinary run: saves allowed, settings written, folders of the test's own. The main folder is
// named through TAMB_MANAGER_FOLDER unless asked otherwise.
struct WindowEnv {
    testsupport::TempDir dir;
    std::optional<testsupport::ScopedEnv> scoped{std::in_place};
    testsupport::ScopedEnv& env = *scoped;
    QString user, games;
    explicit WindowEnv(bool namedFolder = true)
    {
        user = QString::fromStdString(dir.path()) + QStringLiteral("/user/");
        games = QString::fromStdString(dir.path()) + QStringLiteral("/games");
        QDir().mkpath(user);
        QDir().mkpath(games);
        env.set("VORN_USER_DATA_DIR", user.toStdString());
        for (const char* v :
             {"TAMB_UITEST", "TAMB_SHOT", "TAMB_FORMSTEST", "VORN_TEST_SAVES", "TAMB_DETERMINISTIC"})
            env.unset(v);
        if (namedFolder)
            env.set("TAMB_MANAGER_FOLDER", games.toStdString());
        else
            env.unset("TAMB_MANAGER_FOLDER");
        vorn::rereadScriptedRun();
        clearWindowSettings();
    }
    ~WindowEnv()
    {
        clearWindowSettings();
        // The variables go back first, so that the kept answer is the one of the run outside.
        scoped.reset();
        vorn::rereadScriptedRun();
    }
    QString game(const QString& name) const
    {
        return games + QLatin1Char('/') + name + QStringLiteral(".gam");
    }
};

// One game of the fixture store.
struct FixtureGame {
    const char* name;
    const char* system;
    const char* status;
    const char* wip;
    const char* dx;
    const char* link;
    const char* loTech;
    const char* tags;
    const char* rating;
    const char* version;
    int in, out, played;
};

// A dozen games: runners, WIPs, non-runners, a slave and masters, "mpu4" beside "MPU4", tags
// "clubland" and "fruit".
inline const std::vector<FixtureGame>& fixtureGames()
{
    static const std::vector<FixtureGame> games = {
        {"Alpha Club", "MPU4", "OK", "", "", "", "", "clubland", "3", "1.2", 1000, 800, 40},
        {"Bravo Fruits", "mpu4", "OK", "", "Yes", "", "", "fruit", "0", "", 500, 450, 12},
        {"Charlie Work", "Scorpion 4", "OK", "Yes", "", "", "", "", "4", "2.0", 300, 100, 7},
        {"Delta Broken", "Impact", "ROM entry missing", "", "", "", "", "club", "2", "1.0", 0, 0, 0},
        {"Echo Slave", "MPU4", "OK", "", "", "Slave 1", "", "", "1", "", 200, 210, 5},
        {"Foxtrot Master", "MPU4", "OK", "", "", "Master", "", "fruit", "5", "3.1", 700, 600, 9},
        {"Golf Mpu Deluxe", "MPU5", "OK", "", "Yes", "", "Yes", "", "0", "1.0", 1000, 900, 30},
        {"Hotel Tinker", "Scorpion 4", "Layout missing", "Yes", "", "", "", "", "1", "", 10, 0, 1},
        {"India Classic", "Impact", "OK", "", "", "", "Yes", "CLUBLAND", "2", "0.9", 250, 200, 3},
        {"Juliet", "MPU3", "OK", "", "", "", "", "", "3", "", 1000, 450, 8},
        {"Kilo", "System 80", "OK", "", "", "", "", "", "0", "2.2", 90, 95, 2},
        {"Lima Stub", "MPU3", "ROM entry missing", "", "", "Slave 2", "", "", "", "", 0, 0, 0},
    };
    return games;
}

inline QStringList fixtureTexts(const WindowEnv& env, const FixtureGame& g)
{
    const auto q = [](const char* t) { return QString::fromUtf8(t); };
    const int percent100 = g.in == 0 ? 0 : g.out * 10000 / g.in;
    return {q(g.name),
            q(g.rating),
            q(g.version),
            q(g.system),
            QString::number(g.played),
            QString::number(g.in),
            QString::number(g.out),
            QStringLiteral("%1.%2").arg(percent100 / 100).arg(percent100 % 100, 2, 10, QLatin1Char('0')),
            q(g.wip),
            q(g.dx),
            q(g.link),
            q(g.loTech),
            q(g.tags),
            QStringLiteral("0"),
            q(g.status),
            env.game(q(g.name))};
}

// The manager over the games, its technology boxes and tag list made, the view filled.
inline void loadGames(librarytest::TestManager& m, const WindowEnv& env,
                      const std::vector<FixtureGame>& games)
{
    for (const FixtureGame& g : games)
        m.impl().addRecord(fixtureTexts(env, g));
    m.impl().rebuildTechFilter();
    m.impl().refreshTagList();
    m.impl().fillList(true);
}

// The names of the rows in their order.
inline QStringList rowNames(const QTreeWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.topLevelItem(i)->text(0);
    return out;
}

// A test with the manager over the fixture store and its window shown.
class ShownManager : public ::testing::Test {
protected:
    WindowEnv env;
    librarytest::TestManager m;
    gamemgr::Manager::Impl& impl = m.impl();
    void SetUp() override
    {
        loadGames(m, env, fixtureGames());
        m->show();
    }
    void TearDown() override { m->hide(); }
};

} // namespace managertest
