// The Game Manager's window on a real X server: what the server shows of it and where its saved
// place puts it. The binary starts its own Xvfb and runs Qt's xcb platform on it; without Xvfb it
// skips, and in a CI run it fails. The form's fonts are pinned to DejaVu Sans so that the picture
// does not depend on which fonts stand in for them.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/xvfb.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    std::string why;
    static testsupport::Xvfb server;
    const std::string display = server.start(1280, 1024, why);
    if (display.empty())
        return testsupport::noXvfb(why);
    testsupport::ScopedEnv xcb("DISPLAY", display);
    xcb.set("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            std::fprintf(stderr, "Qt runs on %s, not on the X server\n",
                         qPrintable(QGuiApplication::platformName()));
            return 1;
        }
        for (const char* family : {"Tahoma", "MS Sans Serif", "Microsoft Sans Serif"})
            QFont::insertSubstitution(QString::fromLatin1(family), QStringLiteral("DejaVu Sans"));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        result = RUN_ALL_TESTS();
    }
    server.stop();
    return result;
}
