// Parsing and building a large form: the main window's form text has several thousand lines, and
// every window of the program is built this way when it first opens.
#include "bench/benchgui.h"
#include "forms/form.h"
#include "forms/text/node.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

// A form of `count` panels, each holding a label, an edit and a button, about 30 lines apiece.
QString largeFormText(int count)
{
    QString t = QStringLiteral("object Big: TBig\n  ClientWidth = 800\n  ClientHeight = 600\n");
    for (int i = 0; i < count; ++i) {
        t += QStringLiteral(
                 "  object Panel%1: TPanel\n    Left = %2\n    Top = %3\n    Width = 200\n"
                 "    Height = 40\n    Anchors = [akLeft, akTop, akRight]\n    BevelOuter = bvLowered\n")
                 .arg(i)
                 .arg(i % 4 * 200)
                 .arg(i / 4 * 40);
        t += QStringLiteral("    object Label%1: TLabel\n      Left = 4\n      Top = 4\n      Width = 60\n"
                            "      Height = 13\n      Caption = 'Item \\u00e9 %1'\n    end\n")
                 .arg(i);
        t += QStringLiteral(
                 "    object Edit%1: TEdit\n      Left = 70\n      Top = 4\n      Width = 60\n"
                 "      Height = 21\n      Text = '%1'\n      MaxLength = 6\n      OnChange = EditChange\n"
                 "    end\n")
                 .arg(i);
        t += QStringLiteral(
                 "    object Button%1: TButton\n      Left = 140\n      Top = 4\n      Width = 50\n"
                 "      Height = 25\n      Caption = 'Go'\n      OnClick = GoClick\n    end\n  end\n")
                 .arg(i);
    }
    return t + QStringLiteral("end\n");
}

} // namespace

static void BM_FormParse(benchmark::State& state)
{
    const QString text = largeFormText(int(state.range(0)));
    const qsizetype lines = text.count(u'\n');
    for (auto _ : state) {
        dfm::Node root;
        benchmark::DoNotOptimize(dfm::parseFormText(text, root));
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetLabel("lines");
}
BENCHMARK(BM_FormParse)->Arg(200)->Unit(benchmark::kMillisecond);

static void BM_FormBuild(benchmark::State& state)
{
    ensureBenchGuiApp();
    dfm::Node root;
    dfm::parseFormText(largeFormText(int(state.range(0))), root);
    for (auto _ : state) {
        // A form without a text of its own still builds controls into a given window.
        dfm::Form form(QStringLiteral("TNoText"), nullptr, true);
        QWidget window;
        window.resize(800, 600);
        form.buildChildren(root, &window, window.font());
        form.wireEvents(root, &window);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
    state.SetLabel("controls");
}
BENCHMARK(BM_FormBuild)->Arg(200)->Unit(benchmark::kMillisecond);
