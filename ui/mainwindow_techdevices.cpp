// The technician device dialog of a system layout's ball unit, ticket dispenser and graphic LCD,
// and the design commands that add them.
#include "forms/form.h"
#include "ui/cabinet/cabinet.h"
#include "ui/layoutwork.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/techdevices.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

// Returns a name, not a path, that does not exist in the folder yet. With ticket.png taken it
// tries ticket_2.png, then ticket_3.png, and so on. The file is not created here, so the caller
// has to write it before asking for another name.
QString freeFileName(const QString& folder, const QString& base, const QString& suffix)
{
    const QDir dir(folder);
    QString name = base + QLatin1Char('.') + suffix;
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(suffix);
    return name;
}

// Makes sure that a ticket picture lies in the folder and reports its bare file name. An empty
// source or kStockTicket creates a new stock file, a picture already in the folder is used where
// it is, and any other is copied in under a free name. The three output pointers may be null;
// fileName is written only on success and error only on failure.
bool placeTicketPictureIn(const QString& folder, const QString& source, QString* fileName, QString* error,
                          bool* copied)
{
    const auto failWith = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (copied)
        *copied = false;
    const QDir dir(folder);
    const bool stock = source.isEmpty() || source == kStockTicket;
    if (stock) {
        const QString name = freeFileName(folder, QStringLiteral("ticket"), QStringLiteral("png"));
        const QString target = dir.filePath(name);
        if (QFile::exists(kStockTicket)) {
            if (!QFile::copy(kStockTicket, target))
                return failWith(QStringLiteral("Cannot write ") + target);
            // QFile::copy carries over the permissions of its source, which may be read-only, so
            // the copy is made writable for its owner.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadUser | QFileDevice::WriteUser |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
        } else {
            // No stock ticket in this build: a plain one is drawn instead.
            QImage ticket(400, 200, QImage::Format_ARGB32);
            ticket.fill(QColor(243, 231, 196));
            {
                // The painter must end before the image is saved, hence the block around it.
                QPainter p(&ticket);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(QColor(150, 40, 40), 6));
                p.drawRoundedRect(QRect(14, 14, 372, 172), 10, 10);
                p.setPen(QPen(QColor(120, 110, 90), 2, Qt::DashLine));
                p.drawLine(0, 1, 400, 1);
                QFont font(QStringLiteral("Arial"));
                font.setBold(true);
                font.setPixelSize(64);
                p.setFont(font);
                p.setPen(QColor(150, 40, 40));
                p.drawText(QRect(0, 20, 400, 110), Qt::AlignCenter, QStringLiteral("TICKET"));
            }
            if (!ticket.save(target, "PNG"))
                return failWith(QStringLiteral("Cannot write ") + target);
        }
        // A drawn ticket counts as copied too: the flag tells that a new file was made in the
        // folder, whichever way it came about.
        if (copied)
            *copied = true;
        if (fileName)
            *fileName = name;
        return true;
    }
    const QFileInfo info(source);
    // Canonical paths are compared so that a symbolic link or a differently written path to the
    // same folder is recognised. The picture is then not duplicated, and copied stays false.
    if (QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath()) {
        if (fileName)
            *fileName = info.fileName();
        return true;
    }
    // completeBaseName keeps inner dots: my.ticket.png splits into my.ticket and png, and becomes
    // my.ticket_2.png when the first name is taken.
    const QString name = freeFileName(folder, info.completeBaseName(), info.suffix());
    if (!QFile::copy(source, dir.filePath(name)))
        return failWith(QStringLiteral("Cannot copy %1 into %2").arg(source, folder));
    if (copied)
        *copied = true;
    if (fileName)
        *fileName = name;
    return true;
}

// Uses the folder of the layout in the current cabinet. addTechDevice calls placeTicketPictureIn
// itself because it works on mainCabinet.
bool MainWindow::placeTicketPicture(const QString& source, QString* fileName, QString* error, bool* copied)
{
    return placeTicketPictureIn(QFileInfo(cabinet->nativeLayout.path).absolutePath(), source, fileName, error,
                                copied);
}

namespace {

QDoubleSpinBox* realField(QWidget* parent, const char* name, double lo, double hi, int decimals, double value)
{
    // The range and decimals must be set before the value. A new spin box stops at 99.99 and
    // rounds to two decimals, so a slot at 640 or a mouth of 0.125 would be altered if the value
    // came first.
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(lo, hi);
    box->setDecimals(decimals);
    box->setValue(value);
    return box;
}

QLineEdit* textField(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// The text has the form #rrggbb, without alpha, and is empty when no colour is set. The colourOf
// lambda in editTechDevice turns it back.
QString colourText(const std::optional<std::uint32_t>& colour)
{
    return colour ? QColor::fromRgb(*colour).name() : QString();
}

} // namespace

// Runs the modal properties dialog for device 1 (ball unit), 2 (ticket dispenser) or 3 (graphic
// LCD). The dispenser has fields of its own and returns from its branch; the other two share the
// rectangle fields, with two colours added for the LCD. The device's settings are written only
// after OK, and cancelling leaves them as they were.
void MainWindow::editTechDevice(int device)
{
    if (!cabinet)
        return;
    Cabinet& cab = *cabinet;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("vornTechDeviceDialog"));
    dialog.setWindowTitle(device == 1   ? QStringLiteral("Gamball ball unit")
                          : device == 2 ? QStringLiteral("Ticket dispenser")
                                        : QStringLiteral("Graphic LCD panel"));
    auto* form = new QFormLayout(&dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const QString layoutFolder = QFileInfo(cab.nativeLayout.path).absolutePath();

    if (device == 2) {
        const TicketNumberStyle& s = cab.nativeLayout.ticketDispenser;
        // Holds the picture chosen by a button until OK. Only then is it copied, so cancelling
        // leaves no stray file in the layout's folder.
        QString pending;
        auto* picture = textField(&dialog, "vornTicketPicture", s.ticket);
        auto* choose = new QPushButton(QStringLiteral("Choose..."), &dialog);
        choose->setObjectName(QStringLiteral("vornTicketChoose"));
        auto* stock = new QPushButton(QStringLiteral("Stock ticket"), &dialog);
        stock->setObjectName(QStringLiteral("vornTicketStock"));
        auto* row = new QHBoxLayout;
        row->addWidget(picture, 1);
        row->addWidget(choose);
        row->addWidget(stock);
        form->addRow(QStringLiteral("Ticket picture"), row);
        auto* slotX = realField(&dialog, "vornTicketSlotX", -100000, 100000, 2, s.slotX);
        auto* slotY = realField(&dialog, "vornTicketSlotY", -100000, 100000, 2, s.slotY);
        auto* width = realField(&dialog, "vornTicketWidth", 1, 100000, 2, s.width);
        auto* mouth = realField(&dialog, "vornTicketMouth", 0, 5, 3, s.mouth);
        form->addRow(QStringLiteral("Slot X (the strip's middle)"), slotX);
        form->addRow(QStringLiteral("Slot Y (the mouth)"), slotY);
        form->addRow(QStringLiteral("Strip width"), width);
        form->addRow(QStringLiteral("Mouth (tickets inside)"), mouth);
        form->addRow(new QLabel(
            QStringLiteral("The printed number (ticket picture pixels; height 0 = no number):"), &dialog));
        auto* font = textField(&dialog, "vornTicketFont", s.font);
        auto* prefix = textField(&dialog, "vornTicketPrefix", s.prefix);
        auto* digits = new QSpinBox(&dialog);
        digits->setObjectName(QStringLiteral("vornTicketDigits"));
        digits->setRange(0, 12);
        digits->setValue(s.digits);
        form->addRow(QStringLiteral("Font"), font);
        form->addRow(QStringLiteral("Prefix"), prefix);
        form->addRow(QStringLiteral("Digits"), digits);
        auto* baseline = realField(&dialog, "vornTicketBaseline", 0, 100000, 2, s.baseline);
        auto* height = realField(&dialog, "vornTicketZeroHeight", 0, 100000, 2, s.height);
        auto* zeroWidth = realField(&dialog, "vornTicketZeroWidth", 0, 100000, 2, s.zeroWidth);
        auto* prefixCentre = realField(&dialog, "vornTicketPrefixCentre", 0, 100000, 2, s.prefixCentre);
        auto* firstCentre = realField(&dialog, "vornTicketFirstCentre", 0, 100000, 2, s.firstCentre);
        auto* pitch = realField(&dialog, "vornTicketPitch", 0, 100000, 2, s.pitch);
        form->addRow(QStringLiteral("Baseline"), baseline);
        form->addRow(QStringLiteral("Height of a 0"), height);
        form->addRow(QStringLiteral("Width of a 0"), zeroWidth);
        form->addRow(QStringLiteral("Prefix centre"), prefixCentre);
        form->addRow(QStringLiteral("First digit centre"), firstCentre);
        form->addRow(QStringLiteral("Digit pitch"), pitch);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("vornTicketOk"));
        // Capturing by reference works because the clicks arrive during dialog.exec() below, while
        // the locals of this function are still alive.
        QObject::connect(choose, &QPushButton::clicked, &dialog, [&] {
            QFileDialog files(&dialog, QStringLiteral("The ticket's picture"), layoutFolder,
                              QStringLiteral("Pictures (*.png *.jpg *.bmp)"));
            files.setObjectName(QStringLiteral("vornTicketFiles"));
            files.setOption(QFileDialog::DontUseNativeDialog);
            files.setFileMode(QFileDialog::ExistingFile);
            if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
                return;
            pending = files.selectedFiles().first();
            picture->setText(QFileInfo(pending).fileName());
            // The number of another picture lies elsewhere: none until it is measured.
            height->setValue(0);
        });
        // Restores the number style that belongs to the stock picture along with the picture
        // itself. The six measurements are the same as those in addTechDevice, so a change to the
        // stock ticket has to be made in both places.
        QObject::connect(stock, &QPushButton::clicked, &dialog, [&] {
            pending = kStockTicket;
            picture->setText(QFileInfo(kStockTicket).fileName());
            font->setText(QStringLiteral("Times New Roman"));
            prefix->setText(QStringLiteral("A"));
            digits->setValue(7);
            baseline->setValue(95);
            height->setValue(34);
            zeroWidth->setValue(20.5);
            prefixCentre->setValue(56);
            firstCentre->setValue(90);
            pitch->setValue(27.5);
        });
        form->addRow(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // A typed name is taken as it stands and nothing is copied for it. When a picture is
        // pending, its final name in the folder replaces the typed text, since it may have gained
        // a suffix such as _2.
        QString name = picture->text().trimmed();
        if (!pending.isEmpty()) {
            QString error;
            // A failed copy ends the edit before any field is stored, so the old dispenser
            // settings stay whole.
            if (!placeTicketPicture(pending, &name, &error)) {
                if (neighbours.criticalBox)
                    neighbours.criticalBox(this, QStringLiteral("Ticket dispenser"), error);
                else
                    QMessageBox::critical(this, QStringLiteral("Ticket dispenser"), error);
                return;
            }
        }
        TicketNumberStyle& out = cab.nativeLayout.ticketDispenser;
        out.ticket = name;
        out.slotX = slotX->value();
        out.slotY = slotY->value();
        out.width = width->value();
        out.mouth = mouth->value();
        out.font = font->text();
        out.prefix = prefix->text();
        out.digits = digits->value();
        out.baseline = baseline->value();
        out.height = height->value();
        out.zeroWidth = zeroWidth->value();
        out.prefixCentre = prefixCentre->value();
        out.firstCentre = firstCentre->value();
        out.pitch = pitch->value();
        // The reload comes before the picture test below, which would otherwise judge the previous
        // picture. A picture that does not load only brings a message: the new settings are kept.
        cab.reloadTechDevices();
        if (cab.layoutEditedHook)
            cab.layoutEditedHook();
        if (cab.ticketDispenser.picture.isNull())
            showStatus(QStringLiteral("The ticket picture ") + name + QStringLiteral(" does not load"), 8000);
        return;
    }

    // The ball unit's fields start from the unit's own position and the LCD's from the layout. An
    // empty rectangle has width 0, which the field raises to its minimum of 1.
    const QRect start = device == 1   ? QRect(cab.ballUnit.x, cab.ballUnit.y, cab.ballUnit.w, cab.ballUnit.h)
                        : device == 3 ? cab.nativeLayout.graphicLcdRect
                                      : QRect();
    // Zero decimals keep these fields to whole numbers, so the casts to int after OK cut nothing
    // off.
    auto* left = realField(&dialog, "vornDeviceLeft", -100000, 100000, 0, start.x());
    auto* top = realField(&dialog, "vornDeviceTop", -100000, 100000, 0, start.y());
    auto* w = realField(&dialog, "vornDeviceWidth", 1, 100000, 0, start.width());
    auto* h = realField(&dialog, "vornDeviceHeight", 1, 100000, 0, start.height());
    form->addRow(QStringLiteral("Left"), left);
    form->addRow(QStringLiteral("Top"), top);
    form->addRow(QStringLiteral("Width"), w);
    form->addRow(QStringLiteral("Height"), h);
    // Both stay null for the ball unit and may be read only where device is 3.
    QLineEdit* driven = nullptr;
    QLineEdit* clear = nullptr;
    if (device == 3) {
        driven = textField(&dialog, "vornLcdDriven", colourText(cab.nativeLayout.graphicLcdDriven));
        clear = textField(&dialog, "vornLcdClear", colourText(cab.nativeLayout.graphicLcdClear));
        for (QLineEdit* e : {driven, clear})
            e->setPlaceholderText(QStringLiteral("#rrggbb (empty: the module's own)"));
        form->addRow(QStringLiteral("Driven dot"), driven);
        form->addRow(QStringLiteral("Clear dot"), clear);
    }
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QRect r(static_cast<int>(left->value()), static_cast<int>(top->value()),
                  static_cast<int>(w->value()), static_cast<int>(h->value()));
    cab.setTechDeviceRect(device, r);
    if (device == 1) {
        // The unit's fields are filled before saveBallUnitGeometry, which takes no arguments and
        // so cannot be handed the new rectangle.
        cab.ballUnit.x = r.x();
        cab.ballUnit.y = r.y();
        cab.ballUnit.w = r.width();
        cab.ballUnit.h = r.height();
        cab.saveBallUnitGeometry();
    } else if (device == 3) {
        cab.nativeLayout.graphicLcdRect = r;
        // Reads a colour field. simplified() turns tabs and other white space into plain spaces,
        // so the single remove gets rid of them all. Empty and unreadable text both give no
        // colour.
        const auto colourOf = [](const QLineEdit* e) -> std::optional<std::uint32_t> {
            const QString text = e->text().simplified().remove(QLatin1Char(' '));
            if (text.isEmpty())
                return std::nullopt;
            // QColor accepts colour names as well as #rrggbb, so "red" works. Either form is
            // opaque, which makes the stored value 0xffff0000 for red.
            const QColor c = QColor::fromString(text);
            return c.isValid() ? std::optional<std::uint32_t>(c.rgba()) : std::nullopt;
        };
        cab.nativeLayout.graphicLcdDriven = colourOf(driven);
        cab.nativeLayout.graphicLcdClear = colourOf(clear);
        // The layout document keeps its own copy; an invalid colour leaves its number alone.
        tamb::LayoutGraphicLcd& copy = cab.layout.graphicLcd;
        copy.x = r.x();
        copy.y = r.y();
        copy.width = r.width();
        copy.height = r.height();
        if (cab.nativeLayout.graphicLcdDriven)
            copy.drivenColour = *cab.nativeLayout.graphicLcdDriven;
        if (cab.nativeLayout.graphicLcdClear)
            copy.clearColour = *cab.nativeLayout.graphicLcdClear;
    }
    if (cab.layoutEditedHook)
        cab.layoutEditedHook();
    cab.update();
}

// Takes a device out by putting its settings back to their empty state, the same state that
// addTechDevice tests for, so that the device can be added again afterwards.
void MainWindow::deleteTechDevice(int device)
{
    Cabinet& cab = *cabinet;
    if (device == 1) {
        // An empty rectangle stands for no ball unit. It has to be set before setupBallUnit runs,
        // as when the unit is added.
        cab.nativeLayout.ballUnitRect = QRect();
        cab.setupBallUnit();
    } else if (device == 2) {
        // A default style replaces the whole record, so no font, number position or picture name
        // of the old dispenser remains in the layout.
        cab.nativeLayout.ticketDispenser = TicketNumberStyle();
        cab.reloadTechDevices();
    } else if (device == 3) {
        // The LCD is kept twice, in nativeLayout and in the layout document, and both must be
        // told. The document's copy only loses its present flag; its position and colour numbers
        // stay until they are overwritten.
        cab.nativeLayout.graphicLcdRect = QRect();
        cab.nativeLayout.graphicLcdDriven.reset();
        cab.nativeLayout.graphicLcdClear.reset();
        cab.layout.graphicLcd.present = false;
    }
    // Device numbers start at 1, so 0 means that none is selected or under the pointer.
    cab.selectedTechDevice = 0;
    cab.deviceHover = 0;
    if (cab.layoutEditedHook)
        cab.layoutEditedHook();
    cab.update();
}

// Gives the cabinet a hook that shows the context menu of a device at a global position. It is set
// on the cabinet that is current at the time of the call.
void MainWindow::installTechDeviceMenu()
{
    cabinet->deviceMenuHook = [this](QPoint global, int device) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("vornTechDeviceMenu"));
        QAction* properties = menu.addAction(QStringLiteral("Properties..."));
        properties->setObjectName(QStringLiteral("VornExtraPropertiesClick"));
        QAction* remove = menu.addAction(QStringLiteral("Delete"));
        remove->setObjectName(QStringLiteral("VornExtraDeleteClick"));
        // exec blocks until the menu closes and returns null when it is dismissed, so neither
        // branch runs then.
        QAction* chosen = menu.exec(global);
        // The dialog opens once the menu has gone.
        if (chosen == properties)
            QTimer::singleShot(0, this, [this, device] { editTechDevice(device); });
        else if (chosen == remove)
            deleteTechDevice(device);
    };
}

// Adds one device of the given kind to the main view's layout. A layout holds one of each kind: if
// it is there already, the method only selects it and says so, without reporting an edit. A
// refusal from ensureNativeLayout ends the command before anything changes.
void MainWindow::addTechDevice(int device)
{
    const QString kind = device == 1   ? QStringLiteral("Gamball ball unit")
                         : device == 2 ? QStringLiteral("Ticket dispenser")
                                       : QStringLiteral("Graphic LCD panel");
    if (!ensureNativeLayout(kind))
        return;
    // The offer may have loaded a new package into the main view: everything below works on it.
    Cabinet& cab = *mainCabinet;
    // The device goes where the menu was opened. A negative coordinate in either direction counts
    // as no position, and the top left corner is used.
    const QPoint at = cab.menuPoint.x() < 0 || cab.menuPoint.y() < 0 ? QPoint(0, 0) : cab.menuPoint;
    const auto edited = [&cab] {
        if (cab.layoutEditedHook)
            cab.layoutEditedHook();
    };
    if (device == 1) {
        if (cab.nativeLayout.ballUnitRect.isEmpty()) {
            // The unit takes 44 % of the layout's width and 22 % of its height, but at least 120 x
            // 90. A layout of 1000 x 800 gives 440 x 176, while one of 200 x 200 would give 88 x
            // 44 and gets 120 x 90 instead.
            cab.nativeLayout.ballUnitRect =
                QRect(at, QSize(std::max(120, static_cast<int>(cab.layout.width * 0.44)),
                                std::max(90, static_cast<int>(cab.layout.height * 0.22))));
            cab.setupBallUnit();
            cab.selectedTechDevice = 1;
            edited();
        } else {
            showStatus(QStringLiteral("This layout has its ball unit already"), 6000);
            cab.selectedTechDevice = 1;
        }
    } else if (device == 3) {
        if (cab.nativeLayout.graphicLcdRect.isEmpty()) {
            const QRect r(at, QSize(480, 128));
            cab.nativeLayout.graphicLcdRect = r;
            // The layout document's copy is filled with the same rectangle and its present flag is
            // set, so that it agrees with nativeLayout. deleteTechDevice clears that flag again.
            tamb::LayoutGraphicLcd& copy = cab.layout.graphicLcd;
            copy.present = true;
            copy.x = r.x();
            copy.y = r.y();
            copy.width = r.width();
            copy.height = r.height();
            cab.selectedTechDevice = 3;
            edited();
            showStatus(
                QStringLiteral("Graphic LCD panel added: a ProConn board fits its T6963C module (PIO 6) "
                               "when the game loads with this layout saved"),
                8000);
        } else {
            showStatus(QStringLiteral("This layout has its graphic LCD already"), 6000);
            cab.selectedTechDevice = 3;
        }
    } else {
        // A dispenser counts as present only with both a positive width and a picture name.
        const TicketNumberStyle& present = cab.nativeLayout.ticketDispenser;
        if (present.width > 0 && !present.ticket.isEmpty()) {
            showStatus(QStringLiteral("This layout has its ticket dispenser already"), 6000);
            cab.selectedTechDevice = 2;
        } else {
            QString name, error;
            // The empty source asks for the stock ticket. The name comes back through the pointer
            // because it may differ from ticket.png when that file exists.
            if (!placeTicketPictureIn(QFileInfo(cab.nativeLayout.path).absolutePath(), QString(), &name,
                                      &error, nullptr)) {
                layoutBox(*this, QMessageBox::Critical, QStringLiteral("Ticket dispenser"), error,
                          QMessageBox::Ok);
                // Leaving here keeps the layout as it was, since the style is stored only after
                // the picture is in place.
                return;
            }
            // The picture is always the stock ticket here, so its number style comes with it.
            TicketNumberStyle t;
            // slotX is the middle of the strip, so half of the width of 80 is added: a click at x
            // 100 gives 140, and the strip runs from 100 to 180.
            t.slotX = at.x() + 40.0;
            t.slotY = at.y() + 16;
            t.width = 80.0;
            t.ticket = name;
            t.baseline = 95;
            t.height = 34;
            t.zeroWidth = 20.5;
            t.prefixCentre = 56;
            t.firstCentre = 90;
            t.pitch = 27.5;
            // The finished style is stored in one step before the reload, so the reload finds the
            // picture name and the measurements together.
            cab.nativeLayout.ticketDispenser = t;
            cab.reloadTechDevices();
            cab.selectedTechDevice = 2;
            edited();
            showStatus(QStringLiteral("Ticket dispenser added with the stock ticket: right-click it, "
                                      "Properties..., to give it another picture"),
                       8000);
        }
    }
    cab.update();
}

// Appends the three add commands to the form's NewMenu, below a separator. A form without that
// menu simply gets none of them.
void MainWindow::bindTechDeviceAdds()
{
    QMenu* menu = mainForm ? mainForm->findMenu(QStringLiteral("NewMenu")) : nullptr;
    if (!menu)
        return;
    menu->addSeparator();
    const struct {
        const char* text;
        const char* name;
        // The number given to addTechDevice, which has to match the 1, 2 and 3 used throughout the
        // device methods.
        int device;
    } items[] = {
        {"Gamball Ball Unit (VORN)", "VornBallUnitClick", 1},
        {"Ticket Dispenser (VORN)", "VornTicketDispenserClick", 2},
        {"Graphic LCD Panel (VORN, ProConn)", "VornGraphicLcdClick", 3},
    };
    for (const auto& item : items) {
        QAction* a = menu->addAction(QLatin1String(item.text));
        a->setObjectName(QLatin1String(item.name));
        // The number is captured by value, because item refers to a local array that no longer
        // exists when the action is triggered.
        connect(a, &QAction::triggered, this, [this, device = item.device] { addTechDevice(device); });
    }
}
