/*
 * Splits an interleaved program image into separate ROM files in the image's own folder. run
 * drives the command: it finds the image, checks its size, has nameDialog fill a SetName, asks
 * before replacing files and then calls splitImageChecked. partNames and splitImageChecked each
 * build the file names, and the two patterns must stay alike, or the replace question would list
 * other files than those written. The Host and Dialogs callbacks may be unset, so each is tested
 * before it is called.
 */
#include "ui/tools/unpackrom.h"

#include "forms/form.h"
#include "forms/inputs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>

namespace unpackrom {

namespace {

// One chunk holds a pair of interleaved blocks: 2 * 524288 = 1048576 bytes.
constexpr qsizetype kUnpackChunkBytes = 2 * kBlockBytes;

void showUnpackMessage(const Dialogs& d, QWidget* parent, int icon, const QString& title, const QString& text)
{
    if (d.message) {
        d.message(parent, icon, title, text);
        return;
    }
    QMessageBox box(QMessageBox::Icon(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

// No is the default button, so pressing Enter without reading keeps the existing files.
bool askUnpack(const Dialogs& d, QWidget* parent, const QString& title, const QString& text)
{
    if (d.ask)
        return d.ask(parent, title, text);
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace

// The item is an index into the letters: item 2 gives "B", or "DB" for a DataPak, while -1 and 8
// fall back to "S".
QString typeCode(int item, bool dataPak)
{
    static const char kLetters[] = "SABHKRYZ";
    const QChar letter = item >= 0 && item < 8 ? QLatin1Char(kLetters[item]) : QLatin1Char('S');
    return dataPak ? QStringLiteral("D") + letter : QString(letter);
}

// Expects text already in upper case, since a lower-case letter is refused like any other
// character outside the set. Only the first offending character is reported.
QString nameProblem(const QString& upperName)
{
    if (upperName.isEmpty())
        return QStringLiteral("Type the ROM set's name.");
    for (const QChar c : upperName) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                        c == QLatin1Char('-');
        if (!ok)
            return QStringLiteral("The name may hold only letters, digits, \"_\" and \"-\" (not \"%1\").")
                .arg(c);
    }
    return {};
}

// Blocks are interleaved in pairs, so an odd number of them is refused: 1572864 bytes (three
// blocks) fails, 2097152 (four) passes.
bool validImageSize(qsizetype size)
{
    return size > 0 && size % kUnpackChunkBytes == 0;
}

QStringList partNames(qsizetype size, const QString& name, const QString& type)
{
    QStringList out;
    for (qsizetype i = 0; i < size / kBlockBytes; ++i)
        out << name + type + QStringLiteral(".p%1").arg(i + 1);
    return out;
}

bool nameDialog(QWidget* parent, SetName& out)
{
    dfm::Form form(QStringLiteral("TUNPACKNAMEFORM"), parent, false);
    auto* dialog = qobject_cast<QDialog*>(form.window.data());
    if (!dialog)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(form.find(QStringLiteral("OrigName")));
    auto* save = qobject_cast<QWidget*>(form.find(QStringLiteral("SpeedButton1")));
    // Save stays off while the name could not stand in a file name, and its tip says why.
    auto* note = qobject_cast<QLabel*>(form.find(QStringLiteral("Label2")));
    // The label's own text is kept before check first overwrites it, so that it can come back once
    // the name is valid again.
    const QString plea = note ? note->text() : QString();
    // An empty box counts as no problem here, which leaves the label's own text showing; the click
    // handler below is what refuses an empty name.
    auto check = [edit, save, note, plea] {
        const bool empty = !edit || edit->text().isEmpty();
        const QString problem = empty ? QString() : nameProblem(edit->text().toUpper());
        if (save) {
            save->setEnabled(problem.isEmpty());
            save->setToolTip(problem);
        }
        if (note)
            note->setText(problem.isEmpty() ? plea : problem);
    };
    if (edit)
        QObject::connect(edit, &QLineEdit::textChanged, dialog, check);
    check();
    // Capturing by reference works because exec runs modally, so form and out outlive each click.
    // out is filled only here, once the name has passed; every other way out leaves it untouched.
    form.bind(QStringLiteral("SpeedButton1Click"), [&] {
        const QString name = edit ? edit->text().toUpper() : QString();
        if (name.isEmpty() || !nameProblem(name).isEmpty())
            return;
        auto* dataPak = qobject_cast<QCheckBox*>(form.find(QStringLiteral("DataPak")));
        out.name = name;
        out.type = typeCode(dfm::controlIndex(form.find(QStringLiteral("ROMTypes"))),
                            dataPak && dataPak->isChecked());
        dialog->done(1);
    });
    // Any result other than 1 makes nameDialog return false, so 2 counts as cancelled.
    form.bind(QStringLiteral("SpeedButton2Click"), [dialog] { dialog->done(2); });
    return dialog->exec() == 1;
}

// The folder must end in a separator, because the file name is appended directly. Writing stops at
// the first failure; files finished before it stay on disk and are listed in written.
SplitResult splitImageChecked(const QByteArray& image, const QString& folder, const QString& name,
                              const QString& type)
{
    SplitResult r;
    const qsizetype blocks = image.size() / kBlockBytes;
    QByteArray block(kBlockBytes, '\0');
    for (qsizetype i = 0; i < blocks; ++i) {
        const QString file = name + type + QStringLiteral(".p%1").arg(i + 1);
        // For i = 3 the base is 1 * 1048576 + 1 = 1048577, the first odd byte of the second chunk.
        // The last byte read is 1048577 + 2 * 524287 = 2097151, the end of a 2 MiB image.
        const qsizetype base = (i / 2) * kUnpackChunkBytes + (i % 2);
        // Tests the last byte the block needs before any is read. A lone 512 KiB image stops here,
        // since its first block would reach byte 1048574.
        if (base + 2 * (kBlockBytes - 1) >= image.size()) {
            r.error = QStringLiteral("%1: the image ends inside this block").arg(file);
            return r;
        }
        for (qsizetype j = 0; j < kBlockBytes; ++j)
            block[j] = image[base + 2 * j];
        QSaveFile out(folder + file);
        // A short write counts as a failure too, and only commit puts the file under its final
        // name.
        if (!out.open(QIODevice::WriteOnly) || out.write(block) != kBlockBytes || !out.commit()) {
            r.error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder + file), out.errorString());
            return r;
        }
        r.written << file;
    }
    return r;
}

QStringList splitImage(const QByteArray& image, const QString& folder, const QString& name,
                       const QString& type)
{
    return splitImageChecked(image, folder, name, type).written;
}

void run(QWidget* parent, const Host& host, const Dialogs& dialogs)
{
    const bool loaded = host.gameLoaded && host.gameLoaded();
    QString path;
    // A loaded game fixes the image path and must be on the MPU5 platform; without one the user
    // chooses the file, and cancelling ends the command.
    if (loaded) {
        path = (host.gameFolder ? host.gameFolder() : QString()) + QStringLiteral("/rom.hex");
        if (!host.platformIndex || host.platformIndex() != kMpu5PlatformIndex)
            return;
    } else {
        path = dialogs.openImage
                   ? dialogs.openImage(parent)
                   : QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                  QStringLiteral("ROM Image (*.hex *.bin);;Any File (*.*)"));
        if (path.isEmpty())
            return;
    }
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray image = file.readAll();
    file.close();
    // A failed read that returns no bytes is also caught here, since size 0 is refused.
    if (!validImageSize(image.size())) {
        showUnpackMessage(dialogs, parent, QMessageBox::Warning, QStringLiteral("Error"),
                          QStringLiteral("Invalid ROM file"));
        return;
    }
    SetName set;
    if (!nameDialog(parent, set))
        return;
    // Files of the same names are replaced only when the user agrees.
    QStringList existing;
    for (const QString& n : partNames(image.size(), set.name, set.type))
        if (QFileInfo::exists(folder + n))
            existing << n;
    if (!existing.isEmpty() &&
        !askUnpack(dialogs, parent, QStringLiteral("Unpack ROM"),
                   QStringLiteral("These files exist and will be replaced:\n%1\n\nReplace them?")
                       .arg(existing.join(QLatin1Char('\n')))))
        return;
    const SplitResult r = splitImageChecked(image, folder, set.name, set.type);
    // The game gets the new names only after a complete split, so a partial set never replaces its
    // ROM list.
    if (loaded && r.error.isEmpty() && r.written.size() == image.size() / kBlockBytes && host.setRomFiles)
        host.setRomFiles(r.written);
    if (!r.error.isEmpty())
        showUnpackMessage(dialogs, parent, QMessageBox::Critical, QStringLiteral("Error"),
                          QStringLiteral("Could not write %1").arg(r.error));
    // After a split that stopped midway both messages appear: first the error, then the count of
    // files that were written.
    if (!r.written.isEmpty())
        showUnpackMessage(dialogs, parent, QMessageBox::Warning, QStringLiteral("Information"),
                          QStringLiteral("Unpacked %1 rom files to: %2")
                              .arg(r.written.size())
                              .arg(QDir::toNativeSeparators(folder)));
}

} // namespace unpackrom
