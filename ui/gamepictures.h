#pragma once
// The game library as the window's picture maker needs it: the listed games with their run
// status, whether a game has a picture, and forgetting a cached picture. installGameLibrary fills
// the entries from the game library; unset ones fall back to the library's own picture rule and
// cache, or list nothing. Owned by value by the main window.
#include <QString>

#include <functional>
#include <vector>

class QImage;

struct PictureLibrary {
    struct Entry {
        QString path;
        // The library's run status of the game: exactly "OK" for a game that runs.
        QString status;
    };
    // The listed games; unset, there is no Game Manager and nothing is queued.
    std::function<std::vector<Entry>()> games;
    // Unset: gamePictureExists.
    std::function<bool(const QString& gamePath)> hasPicture;
    // A picture was written for the game; unset: the process's picture cache forgets it.
    std::function<void(const QString& gamePath)> forget;
    // Instance lines of a game file (a linked set); unset: counted in the file.
    std::function<unsigned(const QString& gamePath)> instanceCount;
};

// Whether a picture exists for a game file, by the game library's one rule (hasGamePicture): its
// base name with ".jpg", ".bmp" or ".png", with "_1" to "_10" before those and "1" to "10"
// before ".bmp" and ".png", or the game path with ".jpg" or ".png" appended; letter case aside.
bool gamePictureExists(const QString& gamePath);
// A picture viewer's file name: accepted as it is with a ".bmp", ".jpg" or ".png" suffix (any
// case), else completed with ".bmp" or ".jpg" when such a file exists; false and unchanged else.
bool completeImageFileName(QString& path);
// The touch shell's count of games below a folder without their own path + ".jpg" or ".png";
// logged and returned.
int countMissingTilePictures(const QString& gamesFolder);
// A game picture as it is written: at most 680 pixels wide, 32-bit RGB, JPEG of quality 85.
bool writeGamePicture(const QImage& picture, const QString& path);
