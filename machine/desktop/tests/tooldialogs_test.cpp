// The tool windows' dialogs: a filled record answers them, an empty one shows Qt's own, driven
// here by their real buttons.
#include "base/testsupport/tempdir.h"
#include "machine/desktop/tooldialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Resets the record whatever the test did.
struct CleanDialogs {
    // The record is one static object shared by the whole process, so answers left by an earlier
    // test would otherwise take the place of Qt's dialogs here.
    CleanDialogs() { tooldialogs::dialogs() = {}; }
    // Runs on every return from the test body, early ones included, so lambdas holding references
    // to that test's locals do not stay behind for the next test.
    ~CleanDialogs() { tooldialogs::dialogs() = {}; }
};

// Runs act on the modal dialog of type T once it is shown.
template <typename T> void whenShown(const std::function<void(T&)>& act)
{
    // The functions under test block inside the dialog's own event loop, so whenShown has to be
    // called before them. The timer then ticks inside that loop and polls every 10 ms until the
    // dialog is up.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        // With no modal widget, or one of another type, the cast gives null and the timer keeps
        // polling.
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, since act may process events and another tick would run it
            // a second time. The timer is deleted later, not here, because this lambda is running
            // from its signal.
            timer->stop();
            timer->deleteLater();
            act(*d);
        }
    });
    timer->start();
}

TEST(ToolDialogs, TheRecordAnswers)
{
    CleanDialogs clean;
    // A reference into the live record: the members assigned below take effect at once, without a
    // step to install them.
    auto& d = tooldialogs::dialogs();
    QStringList seen;
    d.message = [&seen](QWidget*, int icon, const QString& title, const QString& text, int buttons, int def) {
        // Each arg call fills the lowest places still open: the icon %1, title and text together
        // %2 and %3, then buttons %4 and the default %5.
        seen << QStringLiteral("%1 %2 %3 %4 %5").arg(icon).arg(title, text).arg(buttons).arg(def);
        // No differs from the default button passed below (Yes), so the result can be told apart
        // from a fallback to the default.
        return int(QMessageBox::No);
    };
    d.file = [&seen](QWidget*, const QString& caption, const QString& start, const QString& filter,
                     bool save) {
        seen << caption + QLatin1Char('|') + start + QLatin1Char('|') + filter + (save ? "|save" : "|open");
        // The answer depends on the save flag, which shows that openFile and saveFile share this
        // member but pass different flags.
        return QStringLiteral("/x/%1.bmp").arg(save ? "saved" : "opened");
    };
    d.folder = [&seen](QWidget*, const QString& caption, const QString& start) {
        seen << caption + QLatin1Char('|') + start;
        return QString();
    };
    d.colour = [&seen](QWidget*, QColor& c, const QString& title) {
        // Noted before the overwrite, so seen holds the colour that came in: red is written as
        // "#ff0000".
        seen << title + QLatin1Char('|') + c.name();
        c = QColor(1, 2, 3);
        return true;
    };
    EXPECT_EQ(tooldialogs::message(nullptr, QMessageBox::Question, "T", "Go on?",
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              int(QMessageBox::No));
    EXPECT_EQ(tooldialogs::openFile(nullptr, "Open", "/s", "Images (*.bmp)"), "/x/opened.bmp");
    EXPECT_EQ(tooldialogs::saveFile(nullptr, "Save", "/t", "Bitmaps (*.bmp)"), "/x/saved.bmp");
    EXPECT_TRUE(tooldialogs::chooseFolder(nullptr, "Folder", "/u").isEmpty());
    QColor c(Qt::red);
    EXPECT_TRUE(tooldialogs::chooseColour(nullptr, c, "Colour"));
    EXPECT_EQ(c, QColor(1, 2, 3));
    d.font = [&seen](QWidget*, QFont& f, const QString& title) {
        seen << title + QLatin1Char('|') + QString::number(f.pointSize());
        f.setPointSize(12);
        return true;
    };
    QFont f;
    f.setPointSize(9);
    EXPECT_TRUE(tooldialogs::chooseFont(nullptr, f, "Font"));
    EXPECT_EQ(f.pointSize(), 12);
    // The entries stand in call order, so the comparison checks the forwarded arguments and also
    // that each wrapper asked its handler exactly once.
    const QStringList want = {
        QStringLiteral("%1 T Go on? %2 %3")
            .arg(int(QMessageBox::Question))
            .arg(int(QMessageBox::Yes | QMessageBox::No))
            .arg(int(QMessageBox::Yes)),
        "Open|/s|Images (*.bmp)|open",
        "Save|/t|Bitmaps (*.bmp)|save",
        "Folder|/u",
        "Colour|#ff0000",
        "Font|9",
    };
    EXPECT_EQ(seen, want);
}

TEST(ToolDialogs, QtsOwnWhenUnset)
{
    CleanDialogs clean;
    QString title, text;
    // Title and text are copied out because the box no longer exists once message returns; they
    // are compared after the call.
    whenShown<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        // The cast brings both sides to the same pointer type, as defaultButton gives a
        // QPushButton and button a QAbstractButton.
        EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::Yes));
        // Clicks the button that is not the default, so the No returned below must come from the
        // click.
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(tooldialogs::message(nullptr, QMessageBox::Question, "Lamp names", "Save them?",
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              int(QMessageBox::No));
    EXPECT_EQ(title, "Lamp names");
    EXPECT_EQ(text, "Save them?");

    whenShown<QColorDialog>([](QColorDialog& dlg) {
        EXPECT_EQ(dlg.currentColor(), QColor(10, 20, 30));
        EXPECT_EQ(dlg.windowTitle(), "Cabinet colour");
        // accept makes the current colour the selected one, which is what the caller gets back; it
        // has to be set first.
        dlg.setCurrentColor(QColor(200, 100, 50));
        dlg.accept();
    });
    QColor colour(10, 20, 30);
    EXPECT_TRUE(tooldialogs::chooseColour(nullptr, colour, "Cabinet colour"));
    EXPECT_EQ(colour, QColor(200, 100, 50));

    // colour still holds 200, 100, 50 from the accepted dialog, and the rejected one must leave
    // exactly that.
    whenShown<QColorDialog>([](QColorDialog& dlg) { dlg.reject(); });
    EXPECT_FALSE(tooldialogs::chooseColour(nullptr, colour, "Cabinet colour"));
    EXPECT_EQ(colour, QColor(200, 100, 50)) << "a cancel keeps the colour";

    QString fontTitle;
    whenShown<QFontDialog>([&fontTitle](QFontDialog& dlg) {
        fontTitle = dlg.windowTitle();
        // Starts from the dialog's current font and changes just the size, so the 14 checked below
        // replaces the 10 passed in.
        QFont chosen = dlg.currentFont();
        chosen.setPointSize(14);
        dlg.setCurrentFont(chosen);
        dlg.accept();
    });
    QFont font;
    font.setPointSize(10);
    EXPECT_TRUE(tooldialogs::chooseFont(nullptr, font, "Font"));
    EXPECT_EQ(fontTitle, "Font");
    EXPECT_EQ(font.pointSize(), 14);
    whenShown<QFontDialog>([](QFontDialog& dlg) { dlg.reject(); });
    EXPECT_FALSE(tooldialogs::chooseFont(nullptr, font, "Font"));
    EXPECT_EQ(font.pointSize(), 14) << "a cancel keeps the font";

    testsupport::TempDir dir;
    const std::string file = dir.file("lamp.bmp");
    // The open dialog accepts only a file that exists. The temporary stream is closed at the end
    // of this statement, so the file is on disk before the dialog starts.
    std::ofstream(file) << "x";
    whenShown<QFileDialog>([&](QFileDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Open a picture");
        // Typed into the name field and opened with the dialog's own button: selecting the file
        // instead would race the folder the dialog's model is still reading.
        auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Both children are looked up by the object names that Qt's widget-based file dialog gives
        // them, and checked for null before use.
        auto* buttons = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        // A full path, so the result does not depend on the folder the dialog is showing.
        name->setText(QString::fromStdString(file));
        buttons->button(QDialogButtonBox::Open)->click();
    });
    EXPECT_EQ(tooldialogs::openFile(nullptr, "Open a picture", QString::fromStdString(dir.path()),
                                    "Bitmaps (*.bmp)"),
              QString::fromStdString(file));

    // The folder chooser is a QFileDialog too, so the same helper finds it; rejecting it gives the
    // empty string that stands for a cancel.
    whenShown<QFileDialog>([](QFileDialog& dlg) { dlg.reject(); });
    EXPECT_TRUE(
        tooldialogs::chooseFolder(nullptr, "Export folder", QString::fromStdString(dir.path())).isEmpty());
}

} // namespace
