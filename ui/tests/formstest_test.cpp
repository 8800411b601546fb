// The forms self-test offscreen: the phases without a layout file run, report and write their
// pictures.
#include "windowfixture.h"

#include "base/testsupport/tempdir.h"
#include "layout/container.h"
#include "ui/cabinet/cabinet.h"
#include "ui/formstest.h"
#include "ui/selftestoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

TEST(FormsSelfTest, NewMenuGridPoints)
{
    struct Case {
        int i, x, y;
    };
    for (const Case c : {Case{0, 10, 10}, Case{6, 760, 10}, Case{7, 10, 140}, Case{34, 760, 530}}) {
        SCOPED_TRACE(c.i);
        int x = 0, y = 0;
        formsTestGridPoint(c.i, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    EXPECT_EQ(formsTestNewMenuItems().size(), 35u);
    EXPECT_STREQ(formsTestNewMenuItems()[34], "Frame1");
}

TEST(FormsSelfTest, PhasesWithoutLayoutFileRunAndWritePictures)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.resize(900, 700);
    testsupport::TempDir dir;
    QStringList lines;
    auto previous = selfTestOutput();
    selfTestOutput() = [&lines](const QByteArray& l) { lines << QString::fromLocal8Bit(l).trimmed(); };
    const QString folder = QString::fromStdString(dir.file("out/sub"));
    w.formsTest(folder);
    selfTestOutput() = previous;
    const QString all = lines.join(QLatin1Char('\n'));
    SCOPED_TRACE(all.toStdString());
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] NewMenu devices: 35 asked, ")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] new layout: record mode 1, 1 records")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] window size 1280x800: layout ")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("[FORMSTEST] AWDS ladder: +")).size(), 1);
    for (const char* name : {"main", "main_edit", "main_added", "rec_layout", "awds_added"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\[FORMSTEST\\] %1 \\d+x\\d+$").arg(name)))
                      .size(),
                  1);
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/awds_ladder.bin")));
    // Every action the test asks for is either there or named as missing; nothing else is said.
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(QStringLiteral("[FORMSTEST] "))) << l.toStdString();
}

TEST(FormsSelfTest, LayoutFilePhasesSaveReloadAndEdit)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.resize(900, 700);
    testsupport::TempDir dir;
    QStringList lines;
    auto previous = selfTestOutput();
    selfTestOutput() = [&lines](const QByteArray& l) { lines << QString::fromLocal8Bit(l).trimmed(); };
    const QString folder = QString::fromStdString(dir.path());
    const QString layout =
        QFileInfo(QString::fromStdString(rw.game.game)).absolutePath() + QStringLiteral("/rig.kpw");
    runFormsTest(w, folder, layout);
    selfTestOutput() = previous;
    SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\[FORMSTEST\\] save 1 reload 1: "))).size(),
              1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/new_layout.kpw")));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\[FORMSTEST\\] zoom: index 2, "))).size(), 1);
    // A lasso cut keeps what lies outside its outline transparent.
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      QStringLiteral("^\\[FORMSTEST\\] lamp cut: 5 -> 6 records, last class 4 "
                                     "at 100,100 41x31 transparent 1$")))
                  .size(),
              1);
    // The screen's lamp belongs to it alone and is saved after the main screen's components and
    // the screen's header.
    EXPECT_EQ(lines
                  .filter(QRegularExpression(QStringLiteral(
                      "^\\[FORMSTEST\\] extra screen: made 1, lamp on screen 1 1, not in the main view 1, in "
                      "the screen view 1, saved after the main components 1, header 1; closed: \\d+ -> \\d+ "
                      "records, 0 screens$")))
                  .size(),
              1);
    for (const char* name : {"real_layout_edit", "real_layout_group", "real_layout_zoom3", "extra_screen"})
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")))
            << name;
}

namespace {

// What each report line is about: a screenshot's name, the words before a colon, or the whole of a
// "no ..." line; the numbers are the other tests' business.
QStringList formsTestPhaseKeys(const QStringList& lines)
{
    static const QRegularExpression shot(QStringLiteral("^(\\S+) \\d+x\\d+$"));
    QStringList keys;
    for (QString l : lines) {
        l.remove(0, QStringLiteral("[FORMSTEST] ").size());
        if (const QRegularExpressionMatch m = shot.match(l); m.hasMatch())
            keys << m.captured(1);
        else if (l.startsWith(QStringLiteral("no ")))
            keys << l;
        else
            keys << l.left(l.indexOf(QRegularExpression(QStringLiteral("[:,]"))));
    }
    return keys;
}

// `lamps` lamps are added to the rig's layout and saved next to it first.
// The pictures left in the folder go to `pictures`, the two pictures of the selected lamps to `group`
// and `groupAlt`.
QStringList runFormsTestLines(const QString& layout, int lamps, QStringList& pictures, QImage& group,
                              QImage& groupAlt)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.resize(900, 700);
    testsupport::TempDir dir;
    QString file = layout.isEmpty() ? QString()
                                    : QFileInfo(QString::fromStdString(rw.game.game)).absolutePath() + layout;
    if (lamps > 0) {
        Cabinet& v = *w.mainCabinet;
        EXPECT_TRUE(v.loadLayoutFile(file.toStdString()));
        for (int i = 0; i < lamps; ++i)
            v.addComponent(
                4, QPoint(10 + 45 * i, 110), QSize(40, 30),
                [i](tamb::RecTags& tags) {
                    tamb::setTagInt(tags.base, 56, 1);
                    tamb::setTag(tags.base, 57, tamb::Bytes{std::uint8_t(i + 1), 0, 0, 0});
                },
                0, false, true);
        // Group files take their container from an enciphered layout.
        const std::string sealed = dir.file("sealed.kpw");
        EXPECT_TRUE(tamb::writeContainerTemplate(sealed, true, 3));
        const QString withLamps = QString::fromStdString(dir.file("lamps.kpw"));
        EXPECT_TRUE(v.layout.saveWithTemplate(sealed, withLamps.toStdString()));
        file = withLamps;
    }
    QStringList lines;
    auto previous = selfTestOutput();
    selfTestOutput() = [&lines](const QByteArray& l) { lines << QString::fromLocal8Bit(l).trimmed(); };
    runFormsTest(w, QString::fromStdString(dir.path()), file);
    selfTestOutput() = previous;
    pictures = QDir(QString::fromStdString(dir.path())).entryList({QStringLiteral("*.png")});
    group = QImage(QString::fromStdString(dir.file("real_layout_group.png")));
    groupAlt = QImage(QString::fromStdString(dir.file("real_layout_group_alt.png")));
    return lines;
}

} // namespace

TEST(FormsSelfTest, EveryPhaseReportsInOrder)
{
    struct Case {
        const char* name;
        QString layout;
        QStringList keys;
        int lamps = 0;
        QStringList facts;
    };
    // Phases 1 to 18; the rig's cabinet has no lamps, so those that need one are quiet. The
    // configuration, component list and colour windows are not in this build: their phases say
    // nothing. The properties window pictures every Background, Lamp, Reel and Button record.
    auto mainPhases = [](int extraLamps) {
        QStringList keys = {"main",       "main_edit",  "NewMenu adds", "main_added", "props_background",
                            "props_lamp", "props_lamp", "props_reel"};
        for (int i = 0; i < extraLamps; ++i)
            keys << QStringLiteral("props_lamp");
        // The lamp, button and reel the NewMenu added.
        keys << QStringList{"props_lamp", "props_button", "props_reel"};
        keys << QStringList{"props_next",
                            "NewMenu",
                            "PropertiesMenu",
                            "new layout",
                            "NewMenu devices",
                            "rec_layout",
                            "record lamp Apply",
                            "working copy",
                            "record lamp Undo",
                            "rec_props_lamp",
                            "copy+paste",
                            "bring to front",
                            "visible toggled",
                            "delete",
                            "lamp matrix MPU4",
                            "button matrix MPU4",
                            "align tops",
                            "undo align",
                            "swap",
                            "nudge group right",
                            "rubber band",
                            "window size 1280x800",
                            "edited 1"};
        return keys;
    };
    // Phases 19 to 41 on the rig's layout, which has too few lamps for 25 to 30; the properties
    // window applies every record unedited and probes the first of each type.
    const QStringList layoutPhases = {"save 1 reload 1",
                                      "Apply with no edit",
                                      "edit class 1",
                                      "edit class 4",
                                      "edit class 3",
                                      "edit class 7",
                                      "lamp -> LED -> lamp",
                                      "real_props_lamp",
                                      "real_props_lamp_test1",
                                      "real_props_lamp_test1_off",
                                      "real_layout_edit",
                                      "real_layout_group",
                                      "real_layout_group_alt",
                                      "real_layout_numbers",
                                      "zoom",
                                      "real_layout_zoom3",
                                      "lamp cut",
                                      "real_layout_lampmode",
                                      "ctrl-drag lamp onto lamp",
                                      "layout_notes",
                                      "group_browser",
                                      "extra_screen",
                                      "extra screen"};
    // With three lamps more, phases 25 to 31 run too. The properties window counts among the
    // top-level windows of phase 29.
    QStringList layoutWithLamps = layoutPhases;
    const QStringList lampPhases = {"no action OuterBorder",
                                    "create border",
                                    "border members",
                                    "block",
                                    "colour_modifier",
                                    "colour modifier",
                                    "disco",
                                    "graphic_editor",
                                    "lamp_creator",
                                    "graphic editor 1 (windows 1 -> 1)",
                                    "group file",
                                    "copy size / apply"};
    const qsizetype at = layoutWithLamps.indexOf(QStringLiteral("real_props_lamp"));
    for (qsizetype k = 0; k < lampPhases.size(); ++k)
        layoutWithLamps.insert(at + k, lampPhases[k]);
    const QStringList award = {"awds_added", "AWDS ladder"};
    const Case cases[] = {
        {"without a layout file",
         QString(),
         mainPhases(0) + award,
         0,
         {"[FORMSTEST] AWDS ladder: +181 records (60 digits, 120 lamps, 1 Block), 180 in the Block",
          "[FORMSTEST] lamp matrix MPU4: +128 lamps; MPU5 after it: +0",
          "[FORMSTEST] button matrix MPU4: +46 buttons; again: +0"}},
        {"with the rig's layout",
         QStringLiteral("/rig.kpw"),
         mainPhases(0) + layoutPhases + award,
         0,
         // The lamp made again from its LED keeps its lamp number in the compact form, so the
         // real lamp's phase finds it; the lamp just cut hands its number to it and goes.
         {"[FORMSTEST] Apply with no edit: 5 records unchanged, 0 changed",
          "[FORMSTEST] lamp -> LED -> lamp: classes 18 then 4, records 5 -> 5, lamp slots 12",
          "[FORMSTEST] ctrl-drag lamp onto lamp: accepted 1, 6 -> 5 records, target lamps used 1"}},
        {"with three lamps",
         QStringLiteral("/rig.kpw"),
         mainPhases(3) + layoutWithLamps + award,
         3,
         // The three lamps go out as a group file and come back as three more records, selected.
         {"[FORMSTEST] group file: written 1, 8 -> 11 records, group 3",
          "[FORMSTEST] graphic editor 1 (windows 1 -> 1), lamp creator 1", "[FORMSTEST] disco 229x326",
          // 0x336699 lightened by 50 on every channel, applied; (g x 174 + r x 61 + b x 21) / 256.
          "[FORMSTEST] colour_modifier 282x178",
          "[FORMSTEST] colour modifier: result 1, panel 6598CB, live FF6598CB, intensity 90",
          "[FORMSTEST] Apply with no edit: 8 records unchanged, 0 changed",
          "[FORMSTEST] copy size / apply: 20x20 -> 20x20, 20x20",
          "[FORMSTEST] ctrl-drag lamp onto lamp: accepted 1, 12 -> 11 records, target lamps used 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList pictures;
        QImage group, groupAlt;
        const QStringList lines = runFormsTestLines(c.layout, c.lamps, pictures, group, groupAlt);
        EXPECT_EQ(formsTestPhaseKeys(lines).join(QLatin1Char('|')).toStdString(),
                  c.keys.join(QLatin1Char('|')).toStdString());
        for (const QString& fact : c.facts)
            EXPECT_TRUE(lines.contains(fact)) << fact.toStdString();
        // The design popups' delete, undo and swap act: one record out and back at the end, and
        // two positions exchanged.
        EXPECT_GE(lines.indexOf(QRegularExpression(QStringLiteral(
                      "^\\[FORMSTEST\\] delete: (\\d+) -> \\d+, undo -> \\1, class \\d+ back at the end 1, "
                      "undo slots now 0$"))),
                  0);
        EXPECT_GE(lines.indexOf(QRegularExpression(
                      QStringLiteral("^\\[FORMSTEST\\] swap: (\\d+,\\d+) <-> (\\d+,\\d+) now \\2 / \\1$"))),
                  0);
        // The probe names the field it edited: control, list letter and tag, the values around Apply.
        if (!c.layout.isEmpty()) {
            static const QRegularExpression probe(QStringLiteral(
                "^\\[FORMSTEST\\] edit class 4: LampButton \\(tag b18\\): 0 -> -?\\d+, Apply enabled [01]$"));
            EXPECT_EQ(lines.indexOf(probe),
                      lines.indexOf(QRegularExpression(QStringLiteral(".*edit class 4:.*"))));
            EXPECT_GE(lines.indexOf(probe), 0);
        }
        // The view's own pictures of a numbered lamp are made without the properties window.
        EXPECT_EQ(pictures.contains(QStringLiteral("behind_lamp.png")), !c.layout.isEmpty());
        EXPECT_EQ(pictures.contains(QStringLiteral("capture_all_lamp.png")), !c.layout.isEmpty());
        EXPECT_TRUE(pictures.contains(QStringLiteral("awds_added.png")));
        EXPECT_EQ(pictures.contains(QStringLiteral("disco.png")), c.lamps > 0);
        EXPECT_EQ(pictures.contains(QStringLiteral("graphic_editor.png")), c.lamps > 0);
        EXPECT_EQ(pictures.contains(QStringLiteral("lamp_creator.png")), c.lamps > 0);
        // The alternate marking drops the veil over the selected lamps.
        EXPECT_EQ(pictures.contains(QStringLiteral("real_layout_group_alt.png")), !c.layout.isEmpty());
        if (c.lamps > 0) {
            ASSERT_FALSE(group.isNull());
            ASSERT_EQ(group.size(), groupAlt.size());
            EXPECT_NE(group, groupAlt);
        }
    }
}
