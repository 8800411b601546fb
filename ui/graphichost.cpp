// The graphic editor's host: file dialogs, picture loading, the clipboard, the colour modifier and
// the size dialog lent to every editor the main window opens.
#include "editors/bmp32.h"
#include "editors/colourmodifier.h"
#include "editors/graphic/grapheditor.h"
#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"
#include "render/core/img32.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

namespace {

const QString kBitmapMime = QStringLiteral("application/x-tamb-bitmap");
const QString kGraphicHostColourMime = QStringLiteral("application/x-tamb-colour");
// The editor writes the format the chosen name ends in; a name without an ending gets ".bmp".
const QString kSaveFilter =
    QStringLiteral("Bitmaps (*.bmp);;PNG pictures (*.png);;JPEG pictures (*.jpg *.jpeg)");

// A picture file decoded only when it is PNG, BMP or JPEG and small enough to hold: the reader's
// allocation limit stops a header that promises more than the editors' largest picture.
devtool::Bmp32 readPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(static_cast<int>(kMaxImagePixels * 4 / (1024 * 1024)));
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "bmp" && format != "jpeg" && format != "jpg")
        return {};
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
                           std::int64_t{size.width()} * size.height() > kMaxImagePixels))
        return {};
    return devtool::fromQImage(reader.read());
}

// A tool's picture goes to the editor that opened the tool last, as that editor's own bitmap.
void handToolResult(const std::function<void(const devtool::Bmp32&)>& done, const Img32& image)
{
    if (!done)
        return;
    devtool::Bmp32 result;
    static_cast<Img32&>(result) = image;
    done(result);
}

} // namespace

GraphicEditor::Host MainWindow::graphicEditorHost(QWidget* parent)
{
    GraphicEditor::Host h;
    h.openImage = [parent](QWidget* editor) {
        return tooldialogs::openFile(editor ? editor : parent, QStringLiteral("Load Bitmap"), QString(),
                                     QStringLiteral("Images (*.bmp *.jpg *.png)"));
    };
    h.saveImage = [parent](QWidget* editor) {
        QString path = tooldialogs::saveFile(editor ? editor : parent, QStringLiteral("Save Bitmap"),
                                             QString(), kSaveFilter);
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".bmp");
        return path;
    };
    h.load = [](const QString& path, devtool::Bmp32& out) {
        out = readPicture(path);
        return !out.isEmpty();
    };
    h.copyBitmap = [](const devtool::Bmp32& bmp) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!devtool::toQImage(bmp).save(&buffer, "PNG"))
            return;
        auto* data = new QMimeData;
        data->setData(kBitmapMime, png);
        QApplication::clipboard()->setMimeData(data);
    };
    h.copyColour = [](std::uint32_t argb) {
        auto* data = new QMimeData;
        data->setData(kGraphicHostColourMime, QByteArray::number(argb, 16));
        QApplication::clipboard()->setMimeData(data);
    };
    h.pasteColour = []() -> std::uint32_t {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat(kGraphicHostColourMime))
            return 0;
        bool ok = false;
        const std::uint32_t value = data->data(kGraphicHostColourMime).trimmed().toUInt(&ok, 16);
        return ok ? value : 0;
    };
    // The editor's colour is 0x00BBGGRR and the modifier's "rgb" 0x00RRGGBB. The top byte is the
    // caller's: it goes back as it came, since the swap alone would make every colour clear.
    h.modifyColour = [parent](std::uint32_t& colour) {
        QWidget swatch;
        swatch.setProperty("rgb", ColourModifier::swapRedBlue(colour) & 0xFFFFFFu);
        QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : parent;
        if (ColourModifier::exec(ColourModifier::state(), &swatch, {}, over) != 1)
            return false;
        colour = (colour & 0xFF000000u) |
                 (ColourModifier::swapRedBlue(ColourModifier::widgetColour(&swatch)) & 0xFFFFFFu);
        return true;
    };
    h.lampMask = [this](int width, int height, std::function<void(const devtool::Bmp32&)> done) {
        if (!lampMaskTool) {
            LampMaskTool::Hooks hooks;
            hooks.apply = [this](std::uint64_t, const Img32& image, int, const LampMaskTool::Record&) {
                handToolResult(lampMaskDone, image);
            };
            // The mask follows the panel while the colour is tuned (the modifier writes the panel
            // before it calls back); a field that is no number leaves the last picture until the
            // tool's own redraw reports it.
            hooks.modifyColour = [this](QWidget* panel) {
                if (!lampMaskTool || !panel)
                    return false;
                LampMaskTool* tool = lampMaskTool.get();
                const QPointer<QWidget> window = tool->window();
                const int result = ColourModifier::exec(
                    ColourModifier::state(), panel,
                    [this, tool](std::uint32_t) {
                        if (lampMaskTool.get() != tool)
                            return;
                        try {
                            tool->redraw();
                        } catch (const devmask::ConvertError&) {
                        }
                    },
                    window ? window.data() : static_cast<QWidget*>(this));
                return result == 1;
            };
            hooks.message = [this](const QString& text) { showStatus(text, 6000); };
            lampMaskTool = std::make_unique<LampMaskTool>(this, std::move(hooks));
        }
        lampMaskDone = std::move(done);
        lampMaskTool->open(0, width, height, width, height, 0, nullptr);
    };
    h.gradientMask = [this](int width, int height, std::function<void(const devtool::Bmp32&)> done) {
        if (!gradientTool) {
            GradientTool::Hooks hooks;
            hooks.apply = [this](std::uint64_t, const Img32& image, int) {
                handToolResult(gradientDone, image);
            };
            gradientTool = std::make_unique<GradientTool>(this, std::move(hooks));
        }
        gradientDone = std::move(done);
        gradientTool->open(0, width, height, 0);
    };
    // The disc-reel member is left unset: the editor's item for it then does nothing, rather than
    // open a tool the window cannot host.
    h.resize = [this, parent](int& width, int& height) { return askBitmapSize(parent, width, height); };
    h.closed = [this](GraphicEditor* editor) {
        // From the event loop, so the editor's close handler returns before it is deleted.
        QTimer::singleShot(0, this, [this, editor] {
            std::erase_if(graphicEditors, [editor](const auto& e) { return e.get() == editor; });
        });
    };
    return h;
}

GraphicEditor* MainWindow::openGraphicEditor(QWidget* parent, devtool::Bmp32* target,
                                             const QObject* targetOwner,
                                             const GraphicEditor::EditSource& source, bool applyAllowed,
                                             std::function<bool(bool)> onApply,
                                             std::function<void()> onApplied)
{
    graphicEditors.push_back(std::make_unique<GraphicEditor>(parent, graphicEditorHost(parent)));
    GraphicEditor* editor = graphicEditors.back().get();
    editor->edit(target, source, applyAllowed, std::move(onApply), std::move(onApplied), targetOwner);
    return editor;
}

bool MainWindow::askBitmapSize(QWidget* parent, int& width, int& height)
{
    dfm::Form form(QStringLiteral("TRESIZEBITMAPFORM"), parent ? parent : this, false);
    auto* dialog = qobject_cast<QDialog*>(form.window.data());
    auto* w = qobject_cast<QLineEdit*>(form.find(QStringLiteral("ResizeWidth")));
    auto* h = qobject_cast<QLineEdit*>(form.find(QStringLiteral("ResizeHeight")));
    if (!dialog || !w || !h)
        return false;
    w->setText(QString::number(width));
    h->setText(QString::number(height));
    int newWidth = 0, newHeight = 0;
    form.bind(QStringLiteral("ResizeOKClick"), [&] {
        newWidth = devtool::strToIntDef(w->text(), 0);
        newHeight = devtool::strToIntDef(h->text(), 0);
        if (newWidth < 1 || newHeight < 1) {
            tooldialogs::message(dialog, QMessageBox::Warning, QStringLiteral("Resize Bitmap"),
                                 QStringLiteral("Width and height must be whole numbers of at least 1."));
            return;
        }
        dialog->accept();
    });
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        width = newWidth;
        height = newHeight;
    }
    delete dialog;
    return accepted;
}
