#include "ui/preferences.h"

#include "forms/form.h"
#include "machine/host/generalsettings.h"

#include <QAbstractButton>
#include <QWidget>

namespace prefs {

Form::Form(QWidget* parent, Host hostIn) : host(std::move(hostIn))
{
    form_ = std::make_unique<dfm::Form>(QStringLiteral("TGeneralConfig"), parent, false);
    if (!form_->window)
        return;
    // The window is kept after it closes: the opener reads the marks and then destroys the form.
    form_->window->setAttribute(Qt::WA_DeleteOnClose, false);
    for (QAbstractButton* box : form_->window->findChildren<QAbstractButton*>()) {
        if (!box->isCheckable() || box->objectName().isEmpty())
            continue;
        const QSignalBlocker quiet(box);
        box->setChecked(vorn::readSettingFlag(box->objectName().toStdString()) != 0);
    }
    form_->bindEvent(QStringLiteral("SettingClick"),
                     [this](const dfm::Event& e) { settingClicked(e.sender); });
    form_->bind(QStringLiteral("ClearHistoryClick"), [this] {
        if (host.clearRecentGames)
            host.clearRecentGames();
    });
}

Form::~Form()
{
    if (form_ && form_->window)
        form_->window->deleteLater();
}

bool Form::built() const
{
    return form_ && form_->window;
}

QWidget* Form::window() const
{
    return form_ ? form_->window.data() : nullptr;
}

void Form::settingClicked(QObject* sender)
{
    auto* box = qobject_cast<QAbstractButton*>(sender);
    if (!box)
        return;
    const QString name = box->objectName();
    const bool on = box->isChecked();
    vorn::writeSettingInt(name.toStdString(), on ? 1 : 0);
    if (name == QLatin1String("LongTermMeters"))
        longTermMetersClicked = true;
    else if (name == QLatin1String("MeterPanelOff"))
        meterPanelOffClicked = true;
    else if (name == QLatin1String("DragMove") && host.setDragMove)
        host.setDragMove(on);
    else if (name == QLatin1String("DragOffscreen") && host.setDragOffscreen)
        host.setDragOffscreen(on);
    else if (name == QLatin1String("Muted") && host.setMuted)
        host.setMuted(on);
}

} // namespace prefs
