#pragma once
// The circuit editor's model: the circuit it edits (a working copy it owns, or the running
// ELECTRO game's own circuit while attached), the circuit tree and terminal list as plain data,
// the property panel as one state record per control, and every editing, file and test command.
// Owned by the main window, which lends it an EmEditor::Host; the window built from the form
// text TEMEDITORFORM is a thin view of it. Questions and file dialogs go through Dialogs, so that
// the model runs without widgets. Used on the GUI thread only.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "em/model/emmodel.h"

class Z20SoundManager;

class EmEditor {
public:
    struct Host {
        std::function<z20em::Model*()> gameModel;
        std::function<std::string()> gameNodeListPath;
        std::function<QString()> defaultFolder;
        std::function<Z20SoundManager*()> soundManager;
        std::function<void(const QString& text)> showStatus;
        std::function<void()> releaseEditor;
    };

    enum Button : int { Ok = 1, Yes = 2, No = 4, Cancel = 8 };
    // The questions and file choices the user answers. An empty ask answers No (Cancel when
    // offered), an empty file choice counts as cancelled: nothing is changed without an answer.
    struct Dialogs {
        std::function<int(const QString& title, const QString& text, int buttons)> ask;
        std::function<QString(const QString& folder, const QString& filter)> openFile;
        std::function<QString(const QString& proposed, const QString& filter)> saveFile;
    };

    enum ItemKind : int {
        KindNone = 0,
        KindCategory = 1,
        KindNode = 2,
        KindTerminal = 3,
        KindConnection = 4
    };
    struct Item {
        int kind = KindNone;
        uint64_t identity = 0; // category index, or the node or terminal's address
        QString text;
        bool editable = false;
        bool expanded = false;
        Item* parent = nullptr;
        std::vector<std::unique_ptr<Item>> children;
    };
    struct ListEntry {
        z20em::Terminal* terminal = nullptr;
        QString text;
    };
    // One control of the property panel.
    struct Control {
        bool enabled = false;
        bool visible = true;
        bool checked = false;
        int index = 0; // combo boxes: the current entry, -1 none
        QString text;
    };

    static constexpr int kCategories = 14;
    static constexpr int kDiscretes = 13;
    static constexpr int kColours = 12;
    static constexpr int kMaxStuds = 360;
    static const char* const kCategoryNames[kCategories];
    static const char* const kColourCodes[kColours];
    static const QString kFilter; // "Node List (*.txt)"

    explicit EmEditor(Host host, Dialogs dialogs = {});
    ~EmEditor();
    EmEditor(const EmEditor&) = delete;
    EmEditor& operator=(const EmEditor&) = delete;

    // ---- state
    z20em::Model* currentModel() const { return current_; }
    bool isAttached() const { return attached_; }
    bool isEdited() const { return edited_; }
    const QString& fileName() const { return fileName_; }
    const QString& title() const { return title_; }
    bool isWindowOpen() const { return windowOpen_; }
    bool simulatorEnabled() const { return simulatorEnabled_; }
    void setEdited(bool edited);

    // ---- tree and list
    const std::vector<std::unique_ptr<Item>>& tree() const { return tree_; }
    const std::vector<ListEntry>& list() const { return list_; }
    Item* currentItem() const { return current_item_; }
    void setCurrentItem(Item* item);
    int listCurrent() const { return listCurrent_; }
    void setListCurrent(int index);
    Item* categoryItem(int c) const { return c >= 0 && c < kCategories ? categories_[c] : nullptr; }
    void fillTree();
    void rebuild();
    static QString terminalText(const z20em::Terminal* t);
    static int itemKind(const Item* item) { return item ? item->kind : KindNone; }
    static z20em::Node* itemNode(const Item* item);
    static z20em::Terminal* itemTerminal(const Item* item);
    z20em::Node* selectedNode() const { return itemNode(current_item_); }
    z20em::Terminal* selectedTerminal() const;
    z20em::Terminal* listTerminal() const;
    // Pre-order walk (each item before its children).
    void forEachItem(const std::function<void(Item&)>& f) const;
    void expandAll(bool expand);
    void expandCurrent(bool expand);
    void findNode();     // tree menu "Find Node"
    void findTerminal(); // tree menu "Find Terminal"
    void findListNode(); // list menu "Find Node"

    // ---- editing commands
    void addToCategory();
    void addDiscrete(int kind);
    void addCam();
    void addContact();
    void addMotor(bool reelMotor);
    void addReel();
    void addReelWiper();
    void addWiper();
    void deleteNode(); // asks first
    bool canConnect() const;
    void connectTerminals();
    void disconnectTerminal(z20em::Terminal* t);
    void disconnectSelected(); // asks first
    // Gives the selected terminal's group the colours; indices outside 0..11 are refused.
    bool setColour(int main, int stripe);
    // An in-place edit of a node or terminal item committed with text; false when refused (the
    // item's text is then restored).
    bool renameItem(Item* item, const QString& text);
    void clearLayout();
    // The tree menu entries visible for the current item.
    std::map<QString, bool> prepareTreeMenu() const;
    // Cam tools on the selected cam.
    void camModify();
    void camClear();
    void invertCamProfile();
    void camCreate();
    const std::array<uint32_t, 360>& camPicture() const { return camPicture_; }

    // ---- property panel
    Control& control(const QString& name) { return controls_[name]; }
    const Control* findControl(const QString& name) const;
    void showProperties();
    void changeProperty(const QString& handler, const QString& text);
    void selectSound(bool onSound, int entry);
    void playSound(bool onSound, bool play);
    void updateCounts();

    // ---- files, attachment, tests
    bool confirmDiscard();
    void attachGame();
    void copyGame();
    void loadNodeList();
    bool save();
    bool saveAs();
    void saveComponent();
    void detachGame();
    // The window's close request; true when the window may close (the editor then asks to be
    // released).
    bool requestClose();
    void showWindow() { windowOpen_ = true; }
    // Layout > Check for Errors, Debug > Lock Reels, Simulator and unbound handlers: a status
    // line naming what is not there yet.
    void notPorted(const QString& what);
    // Options > Double Click to Connect flips the option; a double click on a tree item or a
    // list entry connects only while it is on.
    void toggleDoubleClickConnect() { doubleClickConnect_ = !doubleClickConnect_; }
    bool doubleClickConnect() const { return doubleClickConnect_; }
    void doubleClick();
    QString test(const QString& command);

private:
    Item* addItem(Item* parent, int kind, uint64_t identity, const QString& text, bool editable);
    Item* addNodeItem(Item* parent, z20em::Node* node);
    void addTerminalEntries(Item* item, z20em::Terminal* t);
    void updateCategoryCaption(int c);
    void placeNode(z20em::Node* node);
    void replaceModel(std::unique_ptr<z20em::Model> model);
    void afterChange(std::initializer_list<const z20em::Node*> expand);
    void expandNode(const z20em::Node* node);
    bool warn(const QString& title, const QString& text);
    int ask(const QString& title, const QString& text, int buttons);
    void status(const QString& text);
    QString statusLine() const;
    bool readInto(z20em::Model& model, const QString& path);
    void showCam(const z20em::Cam* cam, bool updateText);
    void setEdit(const QString& name, bool enabled, const QString& text);
    void wiperStuds(z20em::Wiper* w, int studs);
    void reelStops(z20em::Reel* reel, int stops);
    void removeNode(z20em::Node* node);

    Host host_;
    Dialogs dialogs_;
    std::unique_ptr<z20em::Model> working_;
    z20em::Model* current_ = nullptr;
    QString fileName_;
    QString title_;
    bool edited_ = false;
    bool attached_ = false;
    bool filling_ = false;
    bool rebuilding_ = false;
    bool windowOpen_ = false;
    bool simulatorEnabled_ = true;
    bool doubleClickConnect_ = false;
    std::vector<std::unique_ptr<Item>> tree_;
    std::array<Item*, kCategories> categories_{};
    Item* current_item_ = nullptr;
    std::vector<ListEntry> list_;
    int listCurrent_ = -1;
    std::map<QString, Control> controls_;
    std::array<uint32_t, 360> camPicture_{};
};

// New names step past the names in use: prefix + n for the first free n from start.
std::string freeName(const std::string& prefix, int start, const z20em::NodeList& inUse);
