#pragma once
// The diagnostics window (a log of the machine's device messages, filtered by group) and the
// picture preview (one picture at its aspect ratio, resizable and printable).
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class QLabel;
class QPainter;
class QPrinter;
class QWidget;

namespace dfm {
class Form;
class Gr32ImgView;
} // namespace dfm

class DataWindow {
public:
    // The category used for the machine's and the cabinet's general messages.
    static constexpr unsigned kMiscCategory = 0xB0;

    explicit DataWindow(QWidget* parent);
    ~DataWindow();
    DataWindow(const DataWindow&) = delete;
    DataWindow& operator=(const DataWindow&) = delete;

    bool built() const;
    QWidget* window() const;
    dfm::Form* form() const { return form_.get(); }

    // The mask bit of a message category; 0 for groups no box selects.
    static int categoryBit(unsigned category);
    void appendLine(unsigned category, const QString& text);
    QString text() const;
    void clear();

    int mask = 0;

private:
    std::unique_ptr<dfm::Form> form_;
};

class PreviewForm : public QObject {
    Q_OBJECT
public:
    // Without `keep` the preview deletes itself when its window closes.
    PreviewForm(QWidget* parent, bool keep);
    ~PreviewForm() override;

    bool built() const;
    QWidget* window() const;
    dfm::Form* form() const { return form_.get(); }

    void setImage(const QImage& image);
    // The print dialog, then the picture onto the printer chosen.
    void print();
    // The picture fitted into the page keeping its aspect, centred; nothing without a picture.
    void printTo(QPrinter& printer);
    void paintFitted(QPainter& painter, const QRect& page) const;
    static QRect fittedRect(QSize picture, const QRect& page);

    bool keep = false;
    bool adjusting = false;
    QImage picture;
    double aspect = 0.0;
    // Window size less the picture control's, measured when the picture is set.
    QSize margin{10, 10};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize extra() const;
    std::unique_ptr<dfm::Form> form_;
};

// Turns a label of a form into the host of an image view filling it; null without a label.
dfm::Gr32ImgView* hostImageView(QLabel* host);
