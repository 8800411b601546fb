#pragma once
// Unpacking a combined MPU5 program image: pairs of 512 KiB ROMs interleaved byte by byte in
// 1 MiB chunks become the separate ROM files the board loads, named from the set's name and type.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace unpackrom {

struct Host {
    std::function<bool()> gameLoaded;
    // The loaded game's 1-based place in the machine's platform table (18 = MPU5), 0 unlisted.
    std::function<int()> platformIndex;
    std::function<QString()> gameFolder;
    std::function<void(const QStringList& names)> setRomFiles;
};

// The boxes and choosers of the command; tests put their own in. Unset, the system's are shown.
struct Dialogs {
    std::function<QString(QWidget* parent)> openImage;
    // icon is a QMessageBox::Icon.
    std::function<void(QWidget* parent, int icon, const QString& title, const QString& text)> message;
    // A yes/no question; true for yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask;
};

inline constexpr int kMpu5PlatformIndex = 18;
inline constexpr qsizetype kBlockBytes = 512 * 1024;

// The name and type code chosen in the name dialog.
struct SetName {
    QString name; // upper case
    QString type; // the type letter, after "D" for a DataPak
};

// The type code of a ROMTypes item (no item or one outside the list is "S").
QString typeCode(int item, bool dataPak);
// Whether the name can stand in a file name: A-Z, 0-9, "_" and "-" only, not empty. The reason
// it cannot, or empty.
QString nameProblem(const QString& upperName);
// A whole number of MiB, not empty.
bool validImageSize(qsizetype size);
// The file names (without folder) a split of an image of that size writes.
QStringList partNames(qsizetype size, const QString& name, const QString& type);

// The dialog "Original ROM Name", run modally; false when it was cancelled or could not be built.
bool nameDialog(QWidget* parent, SetName& out);

// What a split wrote, and why it stopped early (empty when every block was written).
struct SplitResult {
    QStringList written;
    QString error;
};
// Block i is the even (i even) or odd bytes of chunk i div 2; each file is written under a
// temporary name and renamed, so a failed write leaves no torn file.
SplitResult splitImageChecked(const QByteArray& image, const QString& folder, const QString& name,
                              const QString& type);
QStringList splitImage(const QByteArray& image, const QString& folder, const QString& name,
                       const QString& type);

void run(QWidget* parent, const Host& host, const Dialogs& dialogs = {});

} // namespace unpackrom
