#pragma once
// The scratchpad browser: every scratchpad file under the scratchpad folder as one row of
// thumbnails with the file's path under it, to pick a file by sight. One per process, kept by
// scratchViewer(); its window is a dialog the reel band editor runs modally. GUI thread only.
#include "editors/reel/reeleditorimpl.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dfm {
class Form;
class Gr32ImgView;
} // namespace dfm

namespace toolreel {

class ScratchViewer : public QObject {
public:
    static constexpr int kRowWidth = 2000, kRowHeight = 128, kThumbBand = 112;
    // Each row costs about a megabyte of sheet, and the folder may be a whole game library.
    static constexpr int kMaxRows = 500;

    explicit ScratchViewer(QObject* parent);
    ~ScratchViewer() override;

    // Rescans the scratchpad folder and rebuilds the sheet.
    void refresh();
    // The folder becomes "GroupDir" when it names a folder, else the program's folder.
    void reset();
    // A folder dialog; a chosen folder becomes the scratchpad folder and "ScratchPadDir".
    void browse();
    // The row at picture height y is selected; none outside the rows.
    void select(int y);
    // Ends the dialog accepted when a file is selected.
    void accept();
    // One text command of a scripted run: "pick:N", "dbl", anything else the rows.
    QString test(const QString& command);

    std::unique_ptr<dfm::Form> form;
    QPointer<dfm::Gr32ImgView> view;
    QPointer<ImageContent> content;
    bool needsScan = true;
    int rowCount = 0;
    int maxRows = kMaxRows;
    int leftOut = 0; // scratchpad files past the last row shown
    QStringList fileNames;
    QString selectedFile;
    devtool::Bmp32 sheet;
    CanvasStyle labelStyle;
    // The folder dialog's answer (empty: cancelled); empty asks with Qt's folder dialog.
    std::function<QString(const QString& start)> chooseFolder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFolder();
    // The folder's scratchpad files, in the order their rows come, into paths_.
    void scanFolder(const QString& folder, QSet<QString>& visited);
    void addFile(const QString& path);
    void appendLabel(const QString& text);

    QStringList paths_;
    devtool::Bmp32 row_; // one row's thumbnails, reused for every file
    std::vector<std::uint32_t> sheetPixels_;
};

// The process-wide browser, made on first use as a child of parent (of none when it is null).
ScratchViewer* scratchViewer(QWidget* parent);

} // namespace toolreel
