// Widget tests need one application object for the whole run. Test discovery runs the binary
// without the test environment, so the window system is chosen here as well. The binary also
// serves as its own child process for what must hold across two processes.
#include "base/testsupport/scopedenv.h"
#include "shell/look.h"
#include "shell/shell.h"
#include "shell/tests/sheet.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const testsupport::ScopedEnv platform("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        platform.set("offscreen");
    QApplication app(argc, argv);
    // The pictures the tests compare are painted in one known font: the shell's own candidates are
    // not installed, so its families fall back to this one.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    if (argc == 2 && std::strcmp(argv[1], "--texture-digest") == 0) {
        const QImage& img = vorn::brushedMetalImage();
        QByteArray grey;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                grey.append(static_cast<char>(qRed(img.pixel(x, y))));
        std::printf("%s\n", QCryptographicHash::hash(grey, QCryptographicHash::Sha256).toHex().constData());
        return 0;
    }
    // The shell's choice, then the choice again after VORN_SHELL has been turned round.
    if (argc == 2 && std::strcmp(argv[1], "--shell-enabled") == 0) {
        const bool first = vorn::shellEnabled();
        const testsupport::ScopedEnv turned("VORN_SHELL", first ? "0" : "1");
        const testsupport::ScopedEnv touch("TAMB_TOUCH_UI", first ? "1" : "0");
        std::printf("%d %d\n", first ? 1 : 0, vorn::shellEnabled() ? 1 : 0);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--three-fonts") == 0) {
        for (int i = 0; i < 3; ++i)
            (void)vorn::shellFont(14, 400, i != 1, 0);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--print-sheet") == 0) {
        for (const shellsheet::Entry& e : shellsheet::paintSheet())
            std::printf("{\"%s\", \"%s\"},\n", e.name.toLatin1().constData(),
                        shellsheet::hexOf(e.grey).toLatin1().constData());
        return 0;
    }
    // A contact sheet of the same pictures, for a developer to look at; written only where asked.
    if (argc == 3 && std::strcmp(argv[1], "--sheet-png") == 0) {
        const std::vector<shellsheet::Entry> sheet = shellsheet::paintSheet();
        int height = 0;
        for (const shellsheet::Entry& e : sheet)
            height += e.image.height() + 4;
        QImage all(640, height, QImage::Format_RGB32);
        all.fill(Qt::white);
        QPainter p(&all);
        int y = 0;
        for (const shellsheet::Entry& e : sheet) {
            p.drawImage(0, y, e.image);
            y += e.image.height() + 4;
        }
        p.end();
        return all.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
