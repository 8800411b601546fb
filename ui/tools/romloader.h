#pragma once
// The ROM loader: starts a machine of a chosen platform from loose ROM files, without a game file.
// The window only collects the platform and the four ordered ROM lists; what Start and Stop do to
// the machine is the host's.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QListWidget;
class QWidget;

namespace dfm {
class Form;
struct Event;
} // namespace dfm

// One row of the platform list: the name shown and the System name the machine knows it by.
struct RomLoaderPlatform {
    QString display;
    QString system;
};

// The 41 platforms the loader offers, in the order of its list; built once.
const std::vector<RomLoaderPlatform>& romLoaderPlatforms();

class RomLoader {
public:
    struct Host {
        std::function<bool(const QString& platform, const QStringList& program, const QStringList& sound,
                           const QStringList& video, const QStringList& slave)>
            start;
        std::function<void()> stop;
        std::function<bool()> isRunning;
        std::function<QString()> gameFolder;
    };
    // The choosers; tests put their own in. Unset, the system's dialogs are shown.
    struct Choosers {
        std::function<QStringList(QWidget* parent, const QString& start)> files;
        std::function<QString(QWidget* parent, const QString& title, const QString& start)> folder;
    };

    RomLoader(QWidget* parent, Host host);
    ~RomLoader();
    RomLoader(const RomLoader&) = delete;
    RomLoader& operator=(const RomLoader&) = delete;

    bool built() const;
    QWidget* window() const;
    dfm::Form* form() const { return form_.get(); }

    void bind();
    void setIdle(bool idle);
    void updateStart();
    // The list of a tag (0 Program, 1 Sound, 2 Video, 3 Slave; anything else Program).
    QListWidget* romList(int tag) const;
    QStringList listItems(int tag) const;
    // Opening from the main window: Path shows the game folder, then the window comes up.
    void open();
    // After the main window closed the game: no lists, no platform.
    void clearAll();
    // Makes the names the Program list (the unpacked ROM files of the loaded game).
    void setProgramList(const QStringList& names);
    // Chooses the platform of that System name in TechList as a user would; false when the list
    // has no such platform (the choice is then cleared).
    bool selectPlatform(const QString& system);
    // Whether the form is in its running state (Stop enabled).
    bool showsRunning() const;

    // The ten handlers.
    void formShow();
    void techListChange();
    void browseClick();
    void loadClick(int tag);
    void clearClick(int tag);
    void moveUpClick(int tag);
    void moveDownClick(int tag);
    void removeClick(int tag);
    void startClick();
    void stopClick();

    Host host;
    Choosers choosers;
    QString platform;

private:
    bool running() const { return host.isRunning && host.isRunning(); }
    QString pathText() const;
    std::unique_ptr<dfm::Form> form_;
};
