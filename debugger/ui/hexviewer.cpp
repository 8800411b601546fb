// The hex viewer's window, its search and its pop-up commands.
#include "debugger/ui/hexviewer.h"

#include "debugger/core/debugger.h"
#include "debugger/ui/formcontrol.h"
#include "debugger/ui/memview.h"
#include "forms/form.h"
#include "machine/host/machineapi.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace debugui {

namespace {

bool isChecked(const dfm::Form& form, const char* name)
{
    auto* b = control<QAbstractButton>(form, name);
    return b && b->isChecked();
}

} // namespace

QByteArray searchPattern(const QString& text, bool hex, bool fold)
{
    if (!hex) {
        QByteArray bytes = text.toLatin1();
        if (fold)
            for (char& c : bytes)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
        return bytes;
    }
    const QString even = text.size() % 2 ? QStringLiteral("0") + text : text;
    QByteArray bytes;
    bytes.reserve(even.size() / 2);
    for (qsizetype i = 0; i + 1 < even.size(); i += 2)
        bytes.append(char(parseHex(even.mid(i, 2)) & 0xFFu));
    return bytes;
}

HexViewer::HexViewer(QWidget* parent, int slotIndex) : slot(slotIndex)
{
    ensureResources();
    form = std::make_unique<dfm::Form>(QStringLiteral("THEXVIEWERFORM"), parent, false);
    if (!form->window)
        return;
    form->window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* host = control<QWidget>(*form, "Data");
    view = new MemView(host ? host : form->window.data(), control<QScrollBar>(*form, "ScrollBar"), nullptr,
                       nullptr, kCodeSpace, 0);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = form->findMenu(QStringLiteral("PopupMenu1"))) {
            menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(view));
            menu->popup(view->mapToGlobal(pos));
        }
    });
    view->setSlot(slot);

    timer_ = new QTimer(this);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &HexViewer::step);

    form->bind(QStringLiteral("SearchClick"), [this] { searchClick(); });
    form->bind(QStringLiteral("SearchTypeClick"), [this] { searchTypeClick(); });
    form->bind(QStringLiteral("ResetClick"), [this] { resetClick(); });
    form->bindEvent(QStringLiteral("FormMouseWheel"), [this](const dfm::Event& e) {
        if (e.qevent && e.qevent->type() == QEvent::Wheel)
            view->scrollBy(static_cast<QWheelEvent*>(e.qevent)->angleDelta().y());
    });
    auto withSelection = [this](auto call) {
        return [this, call] {
            if (view->selActive)
                call();
        };
    };
    form->bind(QStringLiteral("DisplayCode1Click"), withSelection([this] {
                   if (showCode)
                       showCode(hexText(view->selStart, 1));
               }));
    form->bind(QStringLiteral("DisplayMemory1Click"), withSelection([this] {
                   if (showMemory)
                       showMemory(hexText(view->selStart, 1));
               }));
    form->bind(QStringLiteral("AddReadBP1Click"), withSelection([this] {
                   if (addBreakpoint)
                       addBreakpoint(1, view->selStart);
               }));
    form->bind(QStringLiteral("AddWriteBP1Click"), withSelection([this] {
                   if (addBreakpoint)
                       addBreakpoint(2, view->selStart);
               }));
    form->bind(QStringLiteral("FormShow"), [this] { view->update(); });
    form->bind(QStringLiteral("FormClose"), [this] {
        if (onClosed)
            onClosed();
    });
}

HexViewer::~HexViewer()
{
    if (timer_)
        timer_->stop();
    if (form && form->window)
        delete form->window.data();
}

void HexViewer::setStatus(const QString& text)
{
    if (auto* l = control<QLabel>(*form, "Status"))
        l->setText(text);
}

void HexViewer::searchTypeClick()
{
    const bool text = isChecked(*form, "TextSearch");
    if (auto* w = control<QWidget>(*form, "IgnoreCase"))
        w->setEnabled(text);
    if (auto* l = control<QLabel>(*form, "Type"))
        l->setText(text ? QStringLiteral("Text :") : QStringLiteral("Hex :"));
}

void HexViewer::searchClick()
{
    auto* edit = control<QLineEdit>(*form, "SearchText");
    if (!edit || edit->text().isEmpty() || slot < 0)
        return;
    const bool text = isChecked(*form, "TextSearch");
    search_ = {};
    search_.fold = text && isChecked(*form, "IgnoreCase");
    search_.pattern = searchPattern(edit->text(), !text, search_.fold);
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        search_.size = debugger::memorySize(slot, kCodeSpace);
    }
    search_.next = view->selActive ? uint64_t(view->selStart) + 1 : 0;
    search_.active = true;
    step();
}

void HexViewer::step()
{
    if (!search_.active)
        return;
    const uint64_t n = uint64_t(search_.pattern.size());
    if (n == 0 || search_.next + n > search_.size) {
        finish(false, 0);
        return;
    }
    // Start positions s with s + n <= size; this turn takes at most kChunk of them.
    const uint64_t lastStart = search_.size - n;
    const uint64_t end = std::min(lastStart + 1, search_.next + kChunk);
    const uint64_t from = search_.next;
    const uint64_t length = end - from + n - 1;
    bytes_.resize(qsizetype(length));
    readable_.resize(qsizetype(length));
    values_.resize(size_t(length));
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::readMemoryBlock(slot, uint32_t(from), kCodeSpace, 0, values_.data(), int(length));
    }
    char* out = bytes_.data();
    char* good = readable_.data();
    for (uint64_t i = 0; i < length; ++i) {
        const int b = values_[size_t(i)];
        uint8_t v = uint8_t(b);
        if (search_.fold && v >= 0x61 && v <= 0x7A)
            v = uint8_t(v - 0x20);
        out[i] = char(v);
        good[i] = char(b >= 0);
    }
    const char* data = bytes_.constData();
    const char* ok = readable_.constData();
    const char* pat = search_.pattern.constData();
    const uint64_t starts = end - from;
    uint64_t s = 0;
    while (s < starts) {
        const void* hit = std::memchr(data + s, pat[0], size_t(starts - s));
        if (!hit)
            break;
        s = uint64_t(static_cast<const char*>(hit) - data);
        bool match = true;
        for (uint64_t i = 0; i < n && match; ++i)
            match = ok[s + i] && data[s + i] == pat[i];
        if (match) {
            finish(true, from + s);
            return;
        }
        ++s;
    }
    search_.next = end;
    if (end > lastStart) {
        finish(false, 0);
        return;
    }
    setStatus(QStringLiteral("Searching ") + hexText(uint32_t(end), 8) + QStringLiteral(" ..."));
    if (!timer_->isActive())
        timer_->start();
}

void HexViewer::finish(bool found, uint64_t at)
{
    search_.active = false;
    timer_->stop();
    setStatus(QString());
    auto* address = control<QLineEdit>(*form, "Address");
    if (found) {
        view->selectRange(uint32_t(at), uint32_t(search_.pattern.size()), true);
        if (address)
            address->setText(hexText(uint32_t(at), 1));
    } else {
        view->selActive = false;
        view->selLength = 0;
        if (address)
            address->clear();
    }
    view->update();
}

void HexViewer::resetClick()
{
    if (search_.active) {
        search_.active = false;
        timer_->stop();
        setStatus(QString());
    }
    if (auto* address = control<QLineEdit>(*form, "Address"))
        address->clear();
    view->clearSelection();
}

} // namespace debugui
