/*
 * Collects a platform and four ordered lists of ROM files, then hands them to the host to start a
 * machine. Each list is addressed by a tag from 0 to 3, which the buttons carry as a property and
 * which matches the argument order of host.start. The chosen platform is kept in platform, where
 * empty means none. Changes to the platform or the program list go through updateStart(), which
 * decides whether Start is available, while setIdle() switches the whole form between editing and
 * running.
 */
#include "ui/tools/romloader.h"

#include "forms/form.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

// The order matters: the constructor fills the TechList box from this table, and techListChange()
// uses the box's row as an index back into it.
const std::vector<RomLoaderPlatform>& romLoaderPlatforms()
{
    // A function-local static: built on first use, and safely so from any thread.
    static const std::vector<RomLoaderPlatform> platforms = [] {
        // The first text is shown to the user and the second is what the host receives: picking
        // "SYS 80" sends "SYSTEM80". Changing a second text also changes what selectPlatform()
        // matches.
        static const std::pair<const char*, const char*> rows[] = {
            {"MPU 2", "MPU2"},
            {"MPU 3", "MPU3"},
            {"MPU 4", "MPU4"},
            {"MPU 4 Video", "MPU4VIDEO"},
            {"MPU 4 Plasma", "MPU4PLASMA"},
            {"MPU 5", "MPU5"},
            {"MPU 6", "MPU6"},
            {"BLACKBOX", "BLACKBOX"},
            {"SYS 83", "SYS83"},
            {"SYS 85", "SYS85"},
            {"Scorpion 1", "SCORPION1"},
            {"Scorpion 2", "SCORPION2"},
            {"Scorpion 4", "SCORPION4"},
            {"Scorpion 5", "SCORPION5"},
            {"Adder 5", "ADDER5"},
            {"Proconn", "PROCONN"},
            {"Ace Sys 1", "SYS1"},
            {"Ace SPACE", "spACE"},
            {"MMM", "MMM"},
            {"M1AB", "M1AB"},
            {"Epoch", "EPOCH"},
            {"SRU", "SRU"},
            {"SYS 80", "SYSTEM80"},
            {"MPS 2", "MPS2"},
            {"SYS 5", "SYS5"},
            {"IMPACT", "IMPACT"},
            {"Mach 2000E", "MACH2000E"},
            {"Mach 2000A", "MACH2000A"},
            {"IGT S+", "IGTS+"},
            {"IGT S2000", "IGTS2000"},
            {"ACE Video", "ACEVIDEO"},
            {"Electrocoin", "ELECTROCOIN"},
            {"Coinmaster", "COINMASTER"},
            {"Astra A1", "ASTRASYSA1"},
            {"Pluto5", "PLUTO5"},
            {"Phoenix", "PHOENIX"},
            {"Electro", "ELECTRO"},
            {"M1 Video", "M1VIDEO"},
            {"INDER", "INDER"},
            {"PCL MAXI", "PCLMAXI"},
            {"Phoenix2", "PHOENIX2"},
        };
        std::vector<RomLoaderPlatform> out;
        for (const auto& [display, system] : rows)
            out.push_back({QLatin1String(display), QLatin1String(system)});
        return out;
    }();
    return platforms;
}

RomLoader::RomLoader(QWidget* parent, Host h)
    : host(std::move(h)), form_(std::make_unique<dfm::Form>(QStringLiteral("TPLATFORMFORM"), parent, true))
{
    if (!built())
        return;
    // Closing hides the window instead of deleting it, so open() can show it again with its lists
    // intact.
    form_->window->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->window->setWindowFlag(Qt::Tool, true);
    if (auto* list = qobject_cast<QComboBox*>(form_->find(QStringLiteral("TechList")))) {
        // Adding the first item to an empty combo box selects it. The blocker keeps that from
        // being reported, and the -1 below leaves no platform selected.
        const QSignalBlocker block(list);
        list->clear();
        for (const RomLoaderPlatform& p : romLoaderPlatforms())
            list->addItem(p.display);
        list->setCurrentIndex(-1);
    }
    bind();
}

RomLoader::~RomLoader() = default;

bool RomLoader::built() const
{
    return form_ && form_->window;
}

QWidget* RomLoader::window() const
{
    return form_ ? form_->window.data() : nullptr;
}

void RomLoader::bind()
{
    dfm::Form& f = *form_;
    f.bind(QStringLiteral("FormShow"), [this] { formShow(); });
    f.bind(QStringLiteral("TechListChange"), [this] { techListChange(); });
    f.bind(QStringLiteral("BrowseClick"), [this] { browseClick(); });
    f.bind(QStringLiteral("StartClick"), [this] { startClick(); });
    f.bind(QStringLiteral("StopClick"), [this] { stopClick(); });
    // A missing sender or Tag property gives 0, which means the program list.
    auto tagOf = [](const dfm::Event& e) { return e.sender ? e.sender->property("Tag").toInt() : 0; };
    f.bindEvent(QStringLiteral("LoadClick"), [this, tagOf](const dfm::Event& e) { loadClick(tagOf(e)); });
    f.bindEvent(QStringLiteral("ClearClick"), [this, tagOf](const dfm::Event& e) { clearClick(tagOf(e)); });
    f.bindEvent(QStringLiteral("MoveUpClick"), [this, tagOf](const dfm::Event& e) { moveUpClick(tagOf(e)); });
    f.bindEvent(QStringLiteral("MoveDownClick"),
                [this, tagOf](const dfm::Event& e) { moveDownClick(tagOf(e)); });
    f.bindEvent(QStringLiteral("RemoveClick"), [this, tagOf](const dfm::Event& e) { removeClick(tagOf(e)); });
}

// Idle enables the named widgets except Stop, and running does the reverse. That also enables
// Start regardless of the lists, so updateStart() must follow to apply its own conditions.
void RomLoader::setIdle(bool idle)
{
    if (!built())
        return;
    for (QWidget* w : form_->window->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty())
            continue; // the parts of a control (a combo box's list, a group's frame) follow it
        w->setEnabled(w->objectName() == QLatin1String("Stop") ? !idle : idle);
    }
    if (idle)
        updateStart();
}

// Start needs a platform, at least one program file and no running machine; the other three lists
// may be empty. Call this after changing any of those conditions.
void RomLoader::updateStart()
{
    auto* start = qobject_cast<QWidget*>(form_ ? form_->find(QStringLiteral("Start")) : nullptr);
    if (!start)
        return;
    QListWidget* program = romList(0);
    start->setEnabled(!running() && program && program->count() > 0 && !platform.isEmpty());
}

// A tag outside 0 to 3 falls back to the program list, so 4 gives the same list as 0.
QListWidget* RomLoader::romList(int tag) const
{
    static const char* const names[] = {"Program", "Sound", "Video", "Slave"};
    const char* name = tag >= 0 && tag < 4 ? names[tag] : names[0];
    return form_ ? qobject_cast<QListWidget*>(form_->find(QLatin1String(name))) : nullptr;
}

// Keeps the order shown from top to bottom, so the Move Up and Move Down handlers decide the order
// the host receives.
QStringList RomLoader::listItems(int tag) const
{
    QStringList out;
    if (QListWidget* l = romList(tag))
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
    return out;
}

QString RomLoader::pathText() const
{
    auto* e = qobject_cast<QLineEdit*>(form_ ? form_->find(QStringLiteral("Path")) : nullptr);
    return e ? e->text() : QString();
}

// Each call resets the Path field to the host's game folder, or to blank without that callback.
// raise() matters when the window is already open behind another.
void RomLoader::open()
{
    if (!built())
        return;
    if (auto* e = qobject_cast<QLineEdit*>(form_->find(QStringLiteral("Path"))))
        e->setText(host.gameFolder ? host.gameFolder() : QString());
    form_->window->show();
    form_->window->raise();
}

void RomLoader::clearAll()
{
    for (int tag = 0; tag < 4; ++tag)
        if (QListWidget* l = romList(tag))
            l->clear();
    if (auto* list = qobject_cast<QComboBox*>(form_ ? form_->find(QStringLiteral("TechList")) : nullptr)) {
        // With signals blocked, techListChange() does not run, so platform is cleared by hand
        // below.
        const QSignalBlocker block(list);
        list->setCurrentIndex(-1);
    }
    platform.clear();
    updateStart();
}

// Replaces the program list, whereas loadClick() adds to it.
void RomLoader::setProgramList(const QStringList& names)
{
    if (QListWidget* l = romList(0)) {
        l->clear();
        l->addItems(names);
    }
    updateStart();
}

// Compares the system text exactly, not the displayed one: "MPU4" selects row 2, but "MPU 4"
// matches nothing. An unknown name clears both the selection and platform, then returns false.
bool RomLoader::selectPlatform(const QString& system)
{
    auto* list = qobject_cast<QComboBox*>(form_ ? form_->find(QStringLiteral("TechList")) : nullptr);
    if (!list)
        return false;
    const auto& platforms = romLoaderPlatforms();
    int row = -1;
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i].system == system)
            row = int(i);
    {
        // The signal is held back so that the direct call below does the update, even when the row
        // was already selected and no signal would come.
        const QSignalBlocker block(list);
        list->setCurrentIndex(row);
    }
    techListChange();
    return row >= 0;
}

// Reads the state of the Stop button as setIdle() left it, so this tells what the form shows,
// without asking the host.
bool RomLoader::showsRunning() const
{
    auto* stop = qobject_cast<QWidget*>(form_ ? form_->find(QStringLiteral("Stop")) : nullptr);
    return stop && stop->isEnabled();
}

// If a machine runs but no platform is chosen here, the form stays editable, and updateStart()
// still keeps Start disabled.
void RomLoader::formShow()
{
    setIdle(!(running() && !platform.isEmpty()));
    updateStart();
}

void RomLoader::techListChange()
{
    auto* list = qobject_cast<QComboBox*>(form_ ? form_->find(QStringLiteral("TechList")) : nullptr);
    const int row = list ? list->currentIndex() : -1;
    const auto& platforms = romLoaderPlatforms();
    if (row >= 0 && row < int(platforms.size()))
        platform = platforms[size_t(row)].system;
    else
        platform.clear();
    updateStart();
}

void RomLoader::browseClick()
{
    const QString title = QStringLiteral("Select ROM Folder");
    const QString folder = choosers.folder ? choosers.folder(window(), title, pathText())
                                           : QFileDialog::getExistingDirectory(window(), title, pathText());
    if (folder.isEmpty())
        return;
    if (auto* e = qobject_cast<QLineEdit*>(form_->find(QStringLiteral("Path"))))
        e->setText(folder);
}

// New files go after those already listed, and a cancelled chooser returns an empty list, which
// adds nothing. The Path text is passed on as the starting folder.
void RomLoader::loadClick(int tag)
{
    const QStringList files = choosers.files ? choosers.files(window(), pathText())
                                             : QFileDialog::getOpenFileNames(window(), QString(), pathText());
    if (QListWidget* l = romList(tag))
        l->addItems(files);
    if (tag == 0)
        updateStart();
}

void RomLoader::clearClick(int tag)
{
    if (QListWidget* l = romList(tag))
        l->clear();
    updateStart();
}

void RomLoader::moveUpClick(int tag)
{
    QListWidget* l = romList(tag);
    const int r = l ? l->currentRow() : -1;
    // Covers both no selection, -1, and the top row, 0, which has nowhere to go.
    if (r <= 0)
        return;
    // takeItem() gives up ownership of the item and insertItem() takes it back, so nothing is
    // copied or leaked.
    l->insertItem(r - 1, l->takeItem(r));
    l->setCurrentRow(r - 1);
}

void RomLoader::moveDownClick(int tag)
{
    QListWidget* l = romList(tag);
    const int r = l ? l->currentRow() : -1;
    if (r < 0 || r + 1 >= l->count())
        return;
    // Taking the item out shifts the rows below up by one, so r + 1 lands just past the old
    // neighbour: moving A in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    l->insertItem(r + 1, l->takeItem(r));
    l->setCurrentRow(r + 1);
}

void RomLoader::removeClick(int tag)
{
    QListWidget* l = romList(tag);
    const int r = l ? l->currentRow() : -1;
    if (r < 0)
        return;
    // The list no longer owns an item once it is taken out, so it must be deleted here.
    delete l->takeItem(r);
    if (l->count() > 0)
        l->setCurrentRow(std::min(r, l->count() - 1));
    updateStart();
}

void RomLoader::startClick()
{
    if (!host.start || platform.isEmpty())
        return;
    // Passes program, sound, video and slave files in tag order. If the host returns false, the
    // form stays editable so the choices can be changed.
    if (host.start(platform, listItems(0), listItems(1), listItems(2), listItems(3)))
        setIdle(false);
}

void RomLoader::stopClick()
{
    // The host is asked to stop only while a machine runs, but the form returns to idle either
    // way, which also covers a machine that has already ended.
    if (running())
        host.stop();
    setIdle(true);
}
