#pragma once
// Helpers of the GUI benchmarks: the application object that canvas drawing and widgets need
// (made once, kept to the end) and noise BMP pictures of a given size.
#include <QApplication>

#include <cstdint>
#include <vector>

// One QApplication for the whole run, whichever case comes first: widgets cannot live under a
// plain QGuiApplication, so no case may make one of its own. It is left to the end of the process
// (destroying it among the static destructors would come after parts of Qt it needs are gone).
// False when some other kind of application object was made first.
inline bool ensureBenchGuiApp()
{
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zendry_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    return true;
}

// A top-down 32-bit BMP of opaque noise.
inline std::vector<std::uint8_t> noiseBmp32(int w, int h, std::uint32_t seed)
{
    std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(w) * h * 4, 0);
    auto put = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(10, 54), put(14, 40), put(18, static_cast<std::uint32_t>(w)), put(22, static_cast<std::uint32_t>(-h));
    b[26] = 1, b[28] = 32;
    for (std::size_t i = 54; i < b.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        put(i, 0xFF000000u | seed >> 8);
    }
    return b;
}
