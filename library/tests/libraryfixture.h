#pragma once
// Fixtures of the game library tests: a temporary user data folder and games tree of our own
// made in the test, game files written byte for byte, and list files built record by record.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "library/gamerecord.h"
#include "library/manager.h"
#include "library/managerimpl.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace librarytest {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record's sixteen texts with the given name, System and path; the rest as a scan writes them.
inline QStringList recordTexts(const QString& name, const QString& path,
                               const QString& system = QStringLiteral("MPU4"))
{
    return {name,
            QStringLiteral("3"),
            QStringLiteral("1.0"),
            system,
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0.00"),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QStringLiteral("0"),
            QStringLiteral("OK"),
            path};
}

inline QByteArray listBytes(const std::vector<QStringList>& records)
{
    QByteArray data;
    for (const QStringList& r : records)
        gamemgr::appendListRecord(data, r);
    return data;
}

// A library folder of the test's own in VORN_LIBRARY_DIR (not made yet), beside room for the
// test's other files.
struct LibraryFolderEnv {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env;
    QString folder;
    LibraryFolderEnv()
    {
        folder = QString::fromStdString(dir.path()) + QStringLiteral("/library");
        env.set("VORN_LIBRARY_DIR", folder.toStdString());
    }
    QString file(const QString& name) const
    {
        return QString::fromStdString(dir.path()) + QLatin1Char('/') + name;
    }
    QString storePath() const { return folder + QStringLiteral("/machine_database.json"); }
};

// What the manager would have shown.
struct ShownBox {
    gamemgr::ManagerDialogs::Icon icon;
    QString title, text;
};

// A user data folder and a main game folder of the test's own; saves are allowed because the
// main folder is named in TAMB_MANAGER_FOLDER, as a test run must.
struct LibraryEnv {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env;
    QString user, games;

    explicit LibraryEnv(bool namedFolder = true)
    {
        user = QString::fromStdString(dir.path()) + QStringLiteral("/user/");
        games = QString::fromStdString(dir.path()) + QStringLiteral("/games");
        QDir().mkpath(user);
        QDir().mkpath(games);
        env.set("VORN_USER_DATA_DIR", user.toStdString());
        env.set("TAMB_UITEST", "1");
        env.unset("VORN_TEST_SAVES");
        if (namedFolder)
            env.set("TAMB_MANAGER_FOLDER", games.toStdString());
        else
            env.unset("TAMB_MANAGER_FOLDER");
    }
    QString game(const QString& name) const { return games + QLatin1Char('/') + name; }
    // A game file that runs: our own ROM and layout bytes beside it.
    QString runner(const QString& relative, const QByteArray& extra = {}) const
    {
        const QString path = game(relative);
        const QString folder = QFileInfo(path).absolutePath();
        writeBytes(folder + QStringLiteral("/prog.bin"), QByteArray(64, '\x55'));
        writeBytes(folder + QStringLiteral("/look.kpw"), QByteArray(16, '\x01'));
        writeBytes(path, QByteArray("System MPU4\nGame ") + QFileInfo(path).completeBaseName().toUtf8() +
                             "\nROM prog.bin\nLayout look.kpw\n" + extra);
        return path;
    }
};

// A manager on the environment, its boxes recorded, not shown.
struct TestManager {
    std::vector<ShownBox> boxes;
    std::unique_ptr<gamemgr::Manager> manager;
    int listChanges = 0;
    TestManager()
    {
        manager = std::make_unique<gamemgr::Manager>();
        wire();
    }
    void wire()
    {
        manager->dialogs.box = [this](QWidget*, gamemgr::ManagerDialogs::Icon icon, const QString& title,
                                      const QString& text) {
            boxes.push_back({icon, title, text});
        };
        manager->dialogs.chooseFolder = [](QWidget*, const QString&, const QString&) { return QString(); };
        manager->dialogs.chooseFile = [](QWidget*, const QString&, const QString&, const QString&) {
            return QString();
        };
        manager->dialogs.chooseSaveFile = [](QWidget*, const QString&, const QString&, const QString&) {
            return QString();
        };
        manager->dialogs.showFile = [](const QString&) {};
        manager->dialogs.confirm = [](QWidget*, const QString&, const QString&) { return true; };
        manager->dialogs.startDetached = [](const QString&, const QStringList&, const QString&) {
            return false;
        };
        manager->listChanged = [this] { ++listChanges; };
    }
    gamemgr::Manager::Impl& impl() { return manager->impl(); }
    gamemgr::Manager* operator->() { return manager.get(); }
};

} // namespace librarytest
