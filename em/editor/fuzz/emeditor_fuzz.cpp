// Scripted editor commands come from test scripts, and every circuit the editor reads comes from
// a file: a node list followed by any sequence of commands must never crash the editor, and what
// it then holds must save and read back. Input: a node list, a line "%%", then one command a
// line (the test hook's verbs, or "!" and a handler name, a colon and a text for the panel).
#include "em/editor/emeditor.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n%%\n");
    EmEditor::Dialogs dialogs;
    dialogs.ask = [](const QString&, const QString&, int) { return static_cast<int>(EmEditor::Yes); };
    EmEditor e({}, dialogs);
    e.currentModel()->readNodeListText(input.substr(0, split));
    e.fillTree();
    if (split == std::string::npos)
        return 0;
    std::size_t pos = split + 4;
    int commands = 0;
    while (pos < input.size() && commands++ < 200) {
        std::size_t end = input.find('\n', pos);
        if (end == std::string::npos)
            end = input.size();
        const QString line = QString::fromLatin1(input.data() + pos, static_cast<qsizetype>(end - pos));
        pos = end + 1;
        // Files stay out of it: the fuzzer must not write into the folder it runs in.
        if (line.startsWith("load") || line.startsWith("save") || line.startsWith("copy"))
            continue;
        if (line.startsWith('!')) {
            const qsizetype colon = line.indexOf(':');
            const QString name = line.mid(1, colon < 0 ? -1 : colon - 1);
            const QString text = colon < 0 ? QString() : line.mid(colon + 1);
            if (name == "rename")
                e.renameItem(e.currentItem(), text);
            else if (name == "cam") {
                e.control("CamProfile").text = text;
                e.camModify();
                e.invertCamProfile();
            } else if (name == "colour")
                e.setColour(text.toInt(), text.toInt() / 12);
            else if (name == "sound")
                e.selectSound(text.size() % 2, text.toInt());
            else if (name == "discrete")
                e.addDiscrete(text.toInt());
            else if (name == "parts") {
                e.addCam();
                e.addMotor(text.size() % 2);
                e.addReel();
                e.addReelWiper();
                e.addWiper();
            } else if (name == "delete")
                e.deleteNode();
            else if (name == "clear")
                e.clearLayout();
            else
                e.changeProperty(name, text);
            continue;
        }
        e.test(line);
    }
    std::string text = e.currentModel()->nodeListText();
    z20em::Model again;
    again.readNodeListText(text);
    return 0;
}
