#pragma once
// The "Layout Font Check" window: the fonts the main layout's components name, each marked
// present or missing, the components with a missing font reported, and the game's font files.
#include "forms/form.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace tamb {
class Layout;
struct RecTagEntry;
} // namespace tamb

class FontCheckForm {
public:
    struct Host {
        std::function<const tamb::Layout&()> layout;
        std::function<void(const QString&)> report;
        std::function<QStringList()> fontFiles;
    };

    FontCheckForm(QWidget* parent, Host host);
    ~FontCheckForm();
    FontCheckForm(const FontCheckForm&) = delete;
    FontCheckForm& operator=(const FontCheckForm&) = delete;

    bool built() const { return form_ && form_->window; }
    QWidget* window() const { return form_ ? form_->window.data() : nullptr; }
    dfm::Form* form() const { return form_.get(); }

    // Lists the fonts in use afresh; with report every component whose font is missing is
    // reported. The window opens when report is set or a font in use is missing, else closes.
    void refresh(bool report);
    // Whether the application knows no family of that name; a name seen for the first time in
    // this check gets its line in the list.
    bool isFontMissing(const QString& name);
    // Missing fonts in use found by the last check (a font counts once per component using it).
    int missingCount() const { return missing_; }

private:
    void checkFont(const tamb::RecTagEntry* value, bool counted, bool report, int number, int type);
    void showFontFiles();

    Host host_;
    std::unique_ptr<dfm::Form> form_;
    std::map<QString, bool> cache_;
    int missing_ = 0;
};
