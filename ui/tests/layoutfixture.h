#pragma once
// A main window with its boxes and file dialogs answered from queues, and layout files made in
// code: containers on a template of our own, plain or enciphered (the group files need one).
#include "base/testsupport/tempdir.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "layout/readlayout.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/tests/windowfixture.h"

#include <QFile>
#include <QMessageBox>

#include <deque>
#include <string>
#include <vector>

namespace layouttest {

// A layout container of l on a template of our own; enciphered ones take the key of seed.
inline bool writeKpw(const std::string& path, tamb::Layout l, bool enciphered = false)
{
    l.rebuild();
    const std::string tmpl = path + ".tmpl";
    const bool ok =
        tamb::writeContainerTemplate(tmpl, enciphered, 7) && tamb::exportContainer(l.encode(), tmpl, path);
    std::remove(tmpl.c_str());
    return ok;
}

inline tamb::LayoutRecord recordOf(tamb::RecTags t)
{
    return *tamb::encodeRecord(t);
}

// A record of a type at a rectangle, on screen 0.
inline tamb::LayoutRecord boxRecord(int type, int x, int y, int w, int h, int number = 0)
{
    return recordOf(tamb::RecTags::make(type, x, y, w, h, number));
}

inline QByteArray fileBytes(const std::string& path)
{
    QFile f(QString::fromLocal8Bit(path.c_str()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Box {
    int icon;
    QString title, text;
};

// Every box and dialog of the window, answered from queues (an empty queue: OK and cancel).
struct Asked {
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::vector<QString> captions;
    std::deque<QString> files;

    void attach(MainWindow& w)
    {
        w.messageBox = [this](int icon, const QString& title, const QString& text, int, int) {
            boxes.push_back({icon, title, text});
            if (answers.empty())
                return int(QMessageBox::Ok);
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        w.fileDialog = [this](const QString& caption, const QString&, const QString&, bool) {
            captions.push_back(caption);
            if (files.empty())
                return QString();
            const QString f = files.front();
            files.pop_front();
            return f;
        };
    }
};

// A window without a game showing the layout file path in its main Cabinet.
struct LayoutWindow {
    windowtest::Boxes warnings;
    std::unique_ptr<MainWindow> window;
    Asked asked;

    explicit LayoutWindow(const std::string& layoutPath = {})
    {
        window = std::make_unique<MainWindow>(nullptr, nullptr, warnings.neighbours());
        asked.attach(*window);
        if (!layoutPath.empty())
            EXPECT_TRUE(window->mainCabinet->loadLayoutFile(layoutPath)) << layoutPath;
    }
    MainWindow& w() { return *window; }
    Cabinet& cab() { return *window->mainCabinet; }
};

} // namespace layouttest
