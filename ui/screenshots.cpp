// Pictures of the machine front for the game library: the screenshot command writes a numbered
// JPEG beside the game file, and the optional reminder offers one a few seconds after a game
// without any picture has loaded.
#include "forms/form.h"
#include "machine/host/generalsettings.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kReminderDelayMs = 3000;
constexpr int kJpegQuality = 90;
// Numbered names beyond this are not tried: a folder that full has a fault of its own.
constexpr int kMaxScreenshotNumber = 100000;

} // namespace

QStringList gamePictureFiles(const QString& base)
{
    QStringList found;
    auto firstOf = [&](std::initializer_list<QString> names) {
        for (const QString& n : names)
            if (QFileInfo(n).isFile()) {
                found << n;
                return;
            }
    };
    firstOf({base + QStringLiteral(".jpg"), base + QStringLiteral(".bmp"), base + QStringLiteral(".png")});
    for (int n = 1; n <= 10; ++n) {
        const QString k = QString::number(n);
        firstOf({base + QLatin1Char('_') + k + QStringLiteral(".jpg"),
                 base + QLatin1Char('_') + k + QStringLiteral(".bmp"),
                 base + QLatin1Char('_') + k + QStringLiteral(".png"), base + k + QStringLiteral(".bmp"),
                 base + k + QStringLiteral(".png")});
    }
    return found;
}

void MainWindow::armSnapReminder()
{
    if (!snapReminderTimer) {
        snapReminderTimer = new QTimer(this);
        snapReminderTimer->setSingleShot(true);
        connect(snapReminderTimer, &QTimer::timeout, this, [this] { snapReminder(); });
    }
    snapReminderTimer->stop();
    if (vorn::readSettingFlag("SnapShotReminders") != 0 && isGameLoaded() && !isGameClosed())
        snapReminderTimer->start(kReminderDelayMs);
}

void MainWindow::snapReminder()
{
    const std::string path = gameFilePath();
    if (path.empty())
        return;
    const QFileInfo game(QString::fromLocal8Bit(path.c_str()));
    const QString base = game.absolutePath() + QLatin1Char('/') + game.completeBaseName();
    const QStringList pictures = hosts.pictureFiles ? hosts.pictureFiles(base) : gamePictureFiles(base);
    if (!pictures.isEmpty() || snapshotForm)
        return;
    auto form = std::make_unique<dfm::Form>(QStringLiteral("TSnapshotForm"), this, false);
    if (!form->window)
        return;
    snapshotForm = std::move(form);
    QWidget* w = snapshotForm->window;
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    snapshotForm->bind(QStringLiteral("YesClick"), [this] {
        takeScreenshot();
        closeSnapReminder();
    });
    snapshotForm->bind(QStringLiteral("NoClick"), [this] { closeSnapReminder(); });
    snapshotForm->bindEvent(QStringLiteral("FormKeyDown"), [this](const dfm::Event& e) {
        if (!e.qevent || e.qevent->type() != QEvent::KeyPress)
            return;
        const int key = static_cast<QKeyEvent*>(e.qevent)->key();
        if (key == Qt::Key_Space) {
            closeSnapReminder();
        } else if (key == Qt::Key_F6) {
            closeSnapReminder();
            QTimer::singleShot(0, this, [this] { randomGame(); });
        }
    });
    // Closed from its frame, it goes as a No would.
    deleteAfterClose(w, [this, form = snapshotForm.get()] {
        if (snapshotForm.get() != form)
            return;
        QPointer<QWidget> window = snapshotForm->window;
        snapshotForm.reset();
        if (window)
            window->deleteLater();
    });
    w->move(x() + (width() - w->width()) / 2, y() + (height() - w->height()) / 2);
    w->show();
    w->raise();
    QApplication::beep();
}

void MainWindow::closeSnapReminder()
{
    if (!snapshotForm)
        return;
    // The form goes on the next turn, so that the click or key handler that called this returns
    // first; the member is emptied now so that a new reminder is not deleted with it.
    dfm::Form* form = snapshotForm.release();
    QPointer<QWidget> window = form->window;
    if (window)
        window->hide();
    QTimer::singleShot(0, this, [form, window] {
        delete form;
        if (window)
            window->deleteLater();
    });
}

QString MainWindow::takeScreenshot()
{
    Cabinet* c = cabinet;
    if (!c || c->layoutWidth <= 0 || c->layoutHeight <= 0)
        return {};
    QImage image(c->layoutWidth + 2, c->layoutHeight + 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.translate(1, 1);
        mainCabinet->drawLayout(p);
    }
    QString base = QStringLiteral("screenshot");
    if (const std::string path = gameFilePath(); isGameLoaded() && !path.empty()) {
        const QFileInfo game(QString::fromLocal8Bit(path.c_str()));
        base = game.absolutePath() + QLatin1Char('/') + game.completeBaseName();
    }
    QString target;
    for (int n = 1; n <= kMaxScreenshotNumber; ++n) {
        const QString name = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg");
        if (!QFileInfo::exists(name)) {
            target = name;
            break;
        }
    }
    // A picture that could not be written is told, not passed over in silence.
    if (target.isEmpty() || !image.save(target, "JPG", kJpegQuality)) {
        showStatus(
            QStringLiteral("The screenshot could not be saved") +
                (target.isEmpty() ? QString() : QStringLiteral(" as ") + QDir::toNativeSeparators(target)),
            6000);
        return {};
    }
    // The user is told where to look for it.
    showStatus(QStringLiteral("Picture saved as ") +
                   QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()),
               6000);
    return target;
}
