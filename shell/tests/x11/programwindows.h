#pragma once
// What the tests of the program on the X server share: its top-level windows as the server
// sees them, the screen's pixels, waiting on a condition, the one font the kept pictures were
// taken in, and the program started with its standard error read away as it writes.
#include "base/testsupport/programstart.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace x11program {

struct TopWindow {
    unsigned long id = 0;
    QRect rect;
    std::string title;
};

// The viewable top-level windows of a process; with no window manager they are the root's children.
inline std::vector<TopWindow> windowsOf(Display* d, pid_t pid)
{
    std::vector<TopWindow> out;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (pidAtom == None || !XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return out;
    for (unsigned i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ours = XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                             &format, &items, &after, &data) == Success &&
                          data && items == 1 && format == 32 &&
                          static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid;
        if (data)
            XFree(data);
        XWindowAttributes a{};
        if (!ours || !XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        TopWindow w;
        w.id = children[i];
        w.rect = QRect(a.x, a.y, a.width, a.height);
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            w.title = name;
            XFree(name);
        }
        out.push_back(w);
    }
    if (children)
        XFree(children);
    return out;
}

// The main window: the largest of the process's windows.
inline TopWindow mainWindowOf(Display* d, pid_t pid)
{
    TopWindow best;
    for (const TopWindow& w : windowsOf(d, pid))
        if (w.rect.width() * w.rect.height() > best.rect.width() * best.rect.height())
            best = w;
    return best;
}

inline QImage grabScreen(Display* d, const QRect& r)
{
    XImage* x = XGetImage(d, DefaultRootWindow(d), r.x(), r.y(), r.width(), r.height(), AllPlanes, ZPixmap);
    if (!x)
        return {};
    QImage img(r.width(), r.height(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y)
        for (int col = 0; col < r.width(); ++col)
            img.setPixel(col, y, static_cast<QRgb>(XGetPixel(x, col, y)) | 0xFF000000u);
    XDestroyImage(x);
    return img;
}

template <typename F> bool waitFor(F done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A font configuration under which the program's sans serif is DejaVu Sans, the one font the
// kept pictures were taken in.
inline bool writeDejaVuFontConfig(const std::string& path)
{
    QFile conf(QString::fromStdString(path));
    return conf.open(QIODevice::WriteOnly) &&
           conf.write(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
               "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
               "<alias binding=\"strong\"><family>sans-serif</family><prefer><family>DejaVu Sans</family>"
               "</prefer></alias>\n"
               "<alias binding=\"strong\"><family>Sans Serif</family><prefer><family>DejaVu Sans</family>"
               "</prefer></alias>\n</fontconfig>\n") > 0;
}

// The program started, its standard error read away as it writes (so that it never blocks) and
// kept; ended at the end of the scope.
struct DrainedProgram {
    testsupport::TimedStart s;
    std::mutex said;
    std::string log;
    std::atomic<bool> reading{true};
    std::thread drain;

    explicit DrainedProgram(testsupport::TimedStart started) : s(std::move(started))
    {
        drain = std::thread([this] {
            char buffer[4096];
            while (reading) {
                pollfd p{s.err, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = ::read(s.err, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                const std::lock_guard<std::mutex> hold(said);
                log.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    ~DrainedProgram()
    {
        reading = false;
        drain.join();
        testsupport::endProgram(s);
    }
    bool logged(const std::string& text)
    {
        const std::lock_guard<std::mutex> hold(said);
        return log.find(text) != std::string::npos;
    }
};

// A coarse picture: the mean grey of each cell of a cols x rows grid over r, 0 to 255.
inline std::vector<int> regionPicture(const QImage& img, const QRect& r, int cols, int rows)
{
    std::vector<int> out;
    const int cw = r.width() / cols, ch = r.height() / rows;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            long sum = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    sum += qGray(img.pixel(r.x() + col * cw + x, r.y() + row * ch + y));
            out.push_back(static_cast<int>(sum / (cw * ch)));
        }
    return out;
}

inline int worstDifference(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

inline void printPicture(const char* name, const std::vector<int>& p, int cols)
{
    std::printf("%s:\n", name);
    for (std::size_t i = 0; i < p.size(); ++i)
        std::printf("%d,%s", p[i], (i + 1) % static_cast<std::size_t>(cols) == 0 ? "\n" : " ");
}

} // namespace x11program
