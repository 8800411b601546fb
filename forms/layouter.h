#pragma once
// Align and anchor layout of form controls. The design geometry lives in dynamic properties of
// the widgets ("vclDesign", "vclRect", "vclAlign", "vclAnchors", "vclClientMargins"), and one
// shared event filter re-places a container's children whenever the container is resized.
#include <QObject>
#include <QRect>

class QWidget;

namespace dfm {

enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// The one layouter of the process; its parent is the application object.
class VclLayouter : public QObject {
    Q_OBJECT
public:
    static VclLayouter* instance();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit VclLayouter(QObject* parent);
};

void installLayouter(QWidget* container);
void layoutChildren(QWidget* container);
// Moves a control at run time so that later layouts start from the new place.
void setControlRect(QWidget* widget, const QRect& rect);
// Sets a label's text and, for an auto-sized label, sizes it to the text.
void setLabelText(QObject* object, const QString& text);
// The width of a caption as shown: "&&" counts as one "&", other "&" are mnemonic markers.
QString shownCaption(const QString& text);

} // namespace dfm
