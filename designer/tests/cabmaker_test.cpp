// The cabinet maker driven through its widgets: loading photos, dragging corners, the outline
// and paint pick, saving into the user's cabinets folder (read back as a profile), the test
// description, and saves that fail part way.
#include "artworkfixture.h"
#include "designer/cabmaker.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "machine/desktop/tooldialogs.h"
#include "ui/cabinet/cabinetlook.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using cabmaker::CabinetPlan;

namespace {

// One message box the maker would have shown, kept so that a test can check its words and icon.
struct Box {
    int icon;
    QString title, text;
};

// A user data folder of the test's own, the maker's boxes answered and recorded.
class CabinetMaker : public ::testing::Test {
protected:
    // Declared before data, which takes its path: the variable is then set to an existing folder,
    // and restored before that folder goes. Saved cabinets end up under home, while photos and
    // scripts go to files.
    testsupport::TempDir home;
    testsupport::TempDir files;
    testsupport::ScopedEnv data{"VORN_USER_DATA_DIR", home.path()};
    std::vector<Box> boxes;
    // Given to every box. Tests that save over an existing cabinet rely on this being Yes unless
    // they change it.
    int answer = QMessageBox::Yes;
    // The ids passed to the maker's callback, in order. A save that was refused or declined adds
    // none, so the count shows how many went through.
    std::vector<QString> saved;
    std::unique_ptr<cabmaker::Maker> maker;

    void SetUp() override
    {
        // Replaced before the maker exists, so no real box can open and wait for a user.
        tooldialogs::dialogs().message = [this](QWidget*, int icon, const QString& title, const QString& text,
                                                int, int) {
            boxes.push_back({icon, title, text});
            return answer;
        };
        maker =
            std::make_unique<cabmaker::Maker>(nullptr, [this](const QString& id) { saved.push_back(id); });
        maker->show();
    }
    void TearDown() override
    {
        // The maker goes first, while its boxes are still answered here. Then the shared dialogs
        // are reset, because the function put there holds a pointer to this fixture, which is
        // about to be destroyed.
        maker.reset();
        tooldialogs::dialogs() = {};
    }

    // The default name matters: the maker takes the cabinet's name from it, which makes the id
    // club_casino that many tests look for.
    QString photo(int w, int h, const char* name = "Club Casino.png")
    {
        QImage p(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.setPixel(x, y, qRgb((x * 30) & 0xFF, (y * 30) & 0xFF, 100));
        return artworktest::save(p, files, name);
    }
    QPushButton* button(const char* text)
    {
        // Finds a button by its exact text. A missing one is recorded as a failure and returned as
        // null, which click then skips, so the test goes on without a crash.
        for (QPushButton* b : maker->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text))
                return b;
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }
    void click(const char* text)
    {
        if (QPushButton* b = button(text))
            QTest::mouseClick(b, Qt::LeftButton);
    }
    // The parts are numbered 0 top glass, 1 lower glass, 2 button deck, 3 coin mech, 4 outline and
    // 5 paint colour.
    void choosePart(int part) { QTest::mouseClick(maker->parts->button(part), Qt::LeftButton); }
    QPoint shown(QPointF photoPoint) const
    {
        // Fits the photo first, so that scale and offset match the widget's present size. toPoint
        // then rounds to a whole widget pixel, so a position that went through the mouse can be
        // off by a fraction of a photo pixel.
        maker->canvas->fitPhoto();
        return (photoPoint * maker->canvas->scale + maker->canvas->offset).toPoint();
    }
    // The start has to be on a handle of the chosen part, or the press does not take hold of it.
    // Both ends are photo positions.
    void drag(QPointF from, QPointF to)
    {
        cabmaker::Canvas* c = maker->canvas;
        QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, shown(from));
        QTest::mouseMove(c, shown(to));
        QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, shown(to));
    }
    QString folder(const char* id) const
    {
        return userCabinetsFolder() + QLatin1Char('/') + QLatin1String(id);
    }
    QJsonObject cabinetJson(const char* id) const
    {
        QFile f(folder(id) + QStringLiteral("/cabinet.json"));
        // A fatal assertion cannot be used in a function that returns a value. If the file does
        // not open, the failure is recorded and an empty object comes back.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // A missing file gives empty bytes, so comparing with earlier contents that were not empty
    // also notices a deleted file.
    QByteArray bytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A plan that makeCabinet accepts, without coin, outline or paint. Tests change one thing in
    // it, so a refusal can be put down to that change.
    CabinetPlan plan(int w = 200, int h = 300) const
    {
        CabinetPlan p;
        p.name = QStringLiteral("Test Cab");
        p.photo = QImage(w, h, QImage::Format_ARGB32);
        p.photo.fill(0xFF336699u);
        p.top = cabmaker::startCorners(0, p.photo.size());
        p.lower = cabmaker::startCorners(1, p.photo.size());
        p.deck = cabmaker::startCorners(2, p.photo.size());
        return p;
    }
};

} // namespace

TEST_F(CabinetMaker, ThePanelHoldsItsControlsInOrder)
{
    EXPECT_EQ(maker->windowTitle(), QStringLiteral("Cabinet Maker"));
    EXPECT_EQ(maker->size(), QSize(1100, 860));
    QWidget* side = maker->findChild<QWidget*>(QStringLiteral("side"));
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->width(), 300);
    QStringList texts;
    // children() holds direct children in the order they were added, which makes the list a check
    // of the order too. Push buttons and radio buttons share the base class; labels and the name
    // field are passed over.
    for (QObject* o : side->children())
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            texts << b->text();
    EXPECT_EQ(texts,
              (QStringList{"Load photo...", "Open a made cabinet...", "Top glass", "Lower glass",
                           "Button deck", "Coin mech (optional)", "Outline (optional)", "Paint colour",
                           "Clear the outline", "Corners back to the start", "Save cabinet", "Close"}));
    EXPECT_TRUE(maker->parts->button(0)->isChecked());
    EXPECT_EQ(maker->parts->button(1)->styleSheet(), QStringLiteral("QRadioButton { color:#50e678; }"));
    EXPECT_EQ(maker->swatch->text(), QStringLiteral("  paint not picked yet"));
    EXPECT_TRUE(
        maker->styleSheet().startsWith(QStringLiteral("QWidget { background:#1a222d; color:#e5e9ef; }")));
    // Choosing another part has to change the hint as well.
    choosePart(4);
    EXPECT_TRUE(maker->hint->text().startsWith(QStringLiteral("Click round the cabinet's edge")));
}

// The limit is 1600 pixels a side. The maker halves 3200 x 2400 to 1600 x 1200, while the scripted
// reader refuses the same file.
TEST_F(CabinetMaker, ALargePhotoIsScaledDownButATestPhotoIsRefused)
{
    const QString path = photo(3200, 2400);
    maker->loadPhoto(path);
    EXPECT_EQ(maker->canvas->photo.size(), QSize(1600, 1200));
    EXPECT_EQ(maker->canvas->photo.format(), QImage::Format_ARGB32);
    EXPECT_EQ(maker->status->text(), QStringLiteral("Photo 1600 x 1200"));
    EXPECT_EQ(maker->nameField->text(), QStringLiteral("Club Casino"));
    // The starting corners come from the scaled size; taken from the original they would lie far
    // outside the photo shown.
    EXPECT_EQ(maker->canvas->quads[0], cabmaker::startCorners(0, QSizeF(1600, 1200)));

    const std::string description = files.file("test.json");
    std::ofstream(description) << "{\"label\": \"Big\", \"photo\": \"" << path.toStdString() << "\"}";
    CabinetPlan p;
    QString error;
    EXPECT_FALSE(cabmaker::readTestPhoto(QString::fromStdString(description), p, error));
    EXPECT_EQ(error, QStringLiteral("the test photo must be at most 1600 pixels a side"));

    maker->loadPhoto(artworktest::pathIn(files, "none.png"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Cannot read ") + artworktest::pathIn(files, "none.png"));
    // A failed load must leave the earlier photo in place.
    EXPECT_EQ(maker->canvas->photo.size(), QSize(1600, 1200));
}

TEST_F(CabinetMaker, CrossedTopCornersAreRefusedOnSave)
{
    maker->loadPhoto(photo(400, 600));
    const QPolygonF top = maker->canvas->quads[0];
    // The top-left corner dragged past the right edge.
    drag(top[0], QPointF(top[1].x() + 40, top[0].y() + 30));
    // Shows that the drag really took hold of the corner. The canvas lets corners cross, and only
    // saving objects.
    EXPECT_NE(maker->canvas->quads[0][0], top[0]);
    click("Save cabinet");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Cabinet Maker"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("The top glass's corners cross: drag them back into place."));
    // The check comes before any writing, so not even the cabinet's folder is made.
    EXPECT_FALSE(QFileInfo::exists(folder("club_casino")));
    EXPECT_TRUE(saved.empty());
}

TEST_F(CabinetMaker, SavingTwiceAsksAndNoWritesNothing)
{
    maker->loadPhoto(photo(400, 600));
    click("Save cabinet");
    ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    // The first save asks nothing, as no cabinet has this id yet.
    ASSERT_EQ(saved, std::vector<QString>{QStringLiteral("club_casino")});
    EXPECT_EQ(maker->status->text(), QStringLiteral("Saved ") + folder("club_casino"));
    // Kept to compare after the answer No.
    const QByteArray first = bytes(folder("club_casino") + QStringLiteral("/cabinet.json"));

    CabinetProfile profile;
    QString error;
    ASSERT_TRUE(readCabinetProfile(folder("club_casino"), profile, error)) << error.toStdString();
    EXPECT_EQ(profile.label, QStringLiteral("Club Casino"));
    EXPECT_EQ(profile.viewBox, QSizeF(400, 600));
    EXPECT_TRUE(profile.coin.isNull());

    // With a new paint colour a second save would change cabinet.json. Without it, a wrong rewrite
    // could leave the same bytes and go unnoticed.
    maker->canvas->paint = QColor(10, 20, 30);
    answer = QMessageBox::No;
    click("Save cabinet");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[0].text, QStringLiteral("There is already a cabinet called club_casino. Replace it?"));
    EXPECT_EQ(bytes(folder("club_casino") + QStringLiteral("/cabinet.json")), first);
    EXPECT_EQ(saved.size(), 1u);

    answer = QMessageBox::Yes;
    click("Save cabinet");
    EXPECT_EQ(saved.size(), 2u);
    // 10, 20 and 30 are 0a, 14 and 1e in hex, so the new colour was written this time.
    EXPECT_EQ(cabinetJson("club_casino").value(QStringLiteral("colour")).toString(),
              QStringLiteral("#0a141e"));
}

TEST_F(CabinetMaker, AnOutlineOfTwoPointsCutsNothing)
{
    maker->loadPhoto(photo(400, 600));
    choosePart(4);
    QTest::mouseClick(maker->canvas, Qt::LeftButton, Qt::NoModifier, shown(QPointF(100, 100)));
    QTest::mouseClick(maker->canvas, Qt::LeftButton, Qt::NoModifier, shown(QPointF(300, 100)));
    // The canvas keeps both points. It is the save that treats fewer than three as no outline.
    EXPECT_EQ(maker->canvas->outline.size(), 2);
    click("Save cabinet");
    ASSERT_EQ(saved.size(), 1u);
    const QImage frame(folder("club_casino") + QStringLiteral("/frame.png"));
    ASSERT_FALSE(frame.isNull());
    // The room corners stay, the top glass is a hole.
    EXPECT_EQ(qAlpha(frame.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(frame.pixel(397, 597)), 255);
    // The top glass is cut out of the frame even without an outline.
    EXPECT_EQ(qAlpha(frame.pixel(200, 150)), 0);

    // Three points do cut: outside the triangle the frame is clear.
    QTest::mouseClick(maker->canvas, Qt::LeftButton, Qt::NoModifier, shown(QPointF(200, 590)));
    click("Save cabinet");
    const QImage cut(folder("club_casino") + QStringLiteral("/frame.png"));
    EXPECT_EQ(qAlpha(cut.pixel(2, 2)), 0);
    // The triangle narrows to its tip at (200, 590). At y = 560 it still reaches about 6 pixels to
    // each side of x = 200, so this pixel lies inside and stays opaque.
    EXPECT_EQ(qAlpha(cut.pixel(200, 560)), 255);
    const QJsonArray outline = cabinetJson("club_casino")
                                   .value(QStringLiteral("maker"))
                                   .toObject()
                                   .value(QStringLiteral("outline"))
                                   .toArray();
    EXPECT_EQ(outline.size(), 3);
}

TEST_F(CabinetMaker, ASaveWithoutCoinRemovesTheCoinOfAnEarlierSave)
{
    maker->loadPhoto(photo(400, 600));
    choosePart(3);
    // Choosing the coin part is enough to place a coin rectangle. In a 400 x 600 photo it starts
    // at (280, 60) and measures 48 x 72.
    const QRectF coin = maker->canvas->coinRect;
    EXPECT_EQ(coin, QRectF(0.7 * 400, 0.1 * 600, 0.12 * 400, 0.12 * 600));
    click("Save cabinet");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(folder("club_casino") + QStringLiteral("/coin.png")));
    QJsonObject json = cabinetJson("club_casino");
    EXPECT_EQ(json.value(QStringLiteral("coin")).toString(), QStringLiteral("coin.png"));
    const QJsonArray makerCoin =
        json.value(QStringLiteral("maker")).toObject().value(QStringLiteral("coin")).toArray();
    // Must be fatal, as the elements are read by index below.
    ASSERT_EQ(makerCoin.size(), 4);
    // Written as the rectangle holds it, not to one decimal.
    EXPECT_EQ(makerCoin[1].toDouble(), 0.1 * 600);
    EXPECT_EQ(makerCoin[2].toDouble(), 0.12 * 400);
    CabinetProfile profile;
    QString error;
    ASSERT_TRUE(readCabinetProfile(folder("club_casino"), profile, error)) << error.toStdString();
    // The profile's coin has the size of the rectangle in photo pixels: 0.12 * 400 = 48 and 0.12 *
    // 600 = 72.
    EXPECT_EQ(profile.coin.size(), QSize(48, 72));

    // An empty rectangle stands for no coin. The second save goes into the same folder, so it has
    // to delete coin.png as well as leave out both keys; otherwise the old picture would stay
    // behind.
    maker->canvas->coinRect = QRectF();
    click("Save cabinet");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(folder("club_casino") + QStringLiteral("/coin.png")));
    json = cabinetJson("club_casino");
    EXPECT_FALSE(json.contains(QStringLiteral("coin")));
    EXPECT_FALSE(json.value(QStringLiteral("maker")).toObject().contains(QStringLiteral("coin")));
}

TEST_F(CabinetMaker, PaintAtTheEdgeAveragesOnlyThePixelsInside)
{
    maker->loadPhoto(photo(400, 600));
    choosePart(5);
    // Photo pixels (x, y) are (30x, 30y, 100): the 3 x 3 inside the photo average (30, 30, 100).
    QTest::mouseClick(maker->canvas, Qt::LeftButton, Qt::NoModifier, shown(QPointF(0, 0)));
    // The columns 0, 1 and 2 have red 0, 30 and 60, which average 30, and the rows do the same for
    // green. Counting places outside the photo as black would make the colour darker.
    EXPECT_EQ(maker->canvas->paint, QColor(30, 30, 100));
    // 30 is 1e and 100 is 64 in hex. The swatch's "not picked yet" text has to go once there is a
    // colour.
    EXPECT_EQ(maker->swatch->styleSheet(), QStringLiteral("background:#1e1e64; border:1px solid #2f3e50;"));
    EXPECT_TRUE(maker->swatch->text().isEmpty());
}

TEST_F(CabinetMaker, CornersBackToTheStartKeepTheCoin)
{
    maker->loadPhoto(photo(400, 600));
    choosePart(3);
    const QRectF coin = maker->canvas->coinRect;
    // Dragging the top-left handle resizes the coin: that corner follows the mouse while the
    // opposite one stays, as the checks below show.
    drag(coin.topLeft(), coin.topLeft() - QPointF(20, 20));
    const QRectF moved = maker->canvas->coinRect;
    // The mouse lands on whole widget pixels: within one of them in photo pixels.
    const double pixel = 1.0 / maker->canvas->scale;
    EXPECT_NEAR(moved.left(), coin.left() - 20, pixel);
    EXPECT_NEAR(moved.top(), coin.top() - 20, pixel);
    EXPECT_EQ(moved.bottomRight(), coin.bottomRight());
    // The reset is tried with the lower glass chosen and moved, so that both effects show: its
    // corners return to the start, and the coin keeps its changed rectangle.
    choosePart(1);
    const QPolygonF lower = maker->canvas->quads[1];
    drag(lower[2], lower[2] + QPointF(10, 10));
    // Without this, a drag that missed the handle would make the reset look as if it worked.
    EXPECT_NE(maker->canvas->quads[1], lower);
    click("Corners back to the start");
    EXPECT_EQ(maker->canvas->quads[1], lower);
    EXPECT_EQ(maker->canvas->coinRect, moved);
}

TEST_F(CabinetMaker, AProfileWithoutMakerLeavesTheCanvas)
{
    maker->loadPhoto(photo(400, 600));
    const QImage before = maker->canvas->photo;
    testsupport::TempDir other;
    // Format and version are there but the "maker" part is not, and that part is where the photo's
    // name would be.
    std::ofstream(other.file("cabinet.json")) << "{\"format\": \"tamb-zendry-cabinet\", \"version\": 1}";
    maker->openMadeCabinet(QString::fromStdString(other.path()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("That cabinet was not made here, so it has no photo to change."));
    // QImage compares the pixels, so this notices a changed picture and not just a new object.
    EXPECT_EQ(maker->canvas->photo, before);
    // A folder without a cabinet gets a message of its own, so the two causes can be told apart.
    maker->openMadeCabinet(QString::fromStdString(other.file("nowhere")));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("No cabinet in ") + QString::fromStdString(other.file("nowhere")));
}

TEST_F(CabinetMaker, AMadeCabinetOpensAgain)
{
    maker->loadPhoto(photo(400, 600));
    choosePart(3);
    // Part 5 makes the next click pick a paint colour, so this cabinet has a coin and a paint to
    // bring back.
    choosePart(5);
    QTest::mouseClick(maker->canvas, Qt::LeftButton, Qt::NoModifier, shown(QPointF(50, 50)));
    click("Save cabinet");
    ASSERT_EQ(saved.size(), 1u);
    const auto quads = maker->canvas->quads;
    const QRectF coin = maker->canvas->coinRect;
    const QColor paint = maker->canvas->paint;

    // A second maker with nothing carried over from the first: what it shows can only come from
    // the saved folder. The empty callback is enough, as this one saves nothing.
    cabmaker::Maker again(nullptr, {});
    again.openMadeCabinet(folder("club_casino"));
    EXPECT_EQ(again.status->text(), QStringLiteral("Opened club_casino"));
    EXPECT_EQ(again.nameField->text(), QStringLiteral("Club Casino"));
    EXPECT_EQ(again.canvas->photo.size(), QSize(400, 600));
    EXPECT_EQ(again.canvas->coinRect, coin);
    EXPECT_EQ(again.canvas->paint, paint);
    for (std::size_t q = 0; q < 3; ++q)
        for (int i = 0; i < 4; ++i) {
            // Corners are written to one decimal, so each coordinate may come back up to 0.05
            // away. The coin is written in full and needs no tolerance.
            EXPECT_NEAR(again.canvas->quads[q][i].x(), quads[q][i].x(), 0.05);
            EXPECT_NEAR(again.canvas->quads[q][i].y(), quads[q][i].y(), 0.05);
        }
}

TEST_F(CabinetMaker, SavedKeysComeSortedAsPythonSortsThem)
{
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (python.empty() && testsupport::haveTool(candidate))
            python = candidate;
    ZENDRY_REQUIRE_TOOLS("python3");
    CabinetPlan p = plan();
    // The numbers are chosen to show the rounding to one decimal: 10.04 becomes 10, 20.06 becomes
    // 20.1, 150.55 becomes 150.6 and 90.949 becomes 90.9.
    p.top = QPolygonF({QPointF(10.04, 20.06), QPointF(150.55, 20), QPointF(150, 90.949), QPointF(10, 90)});
    // Three decimals, which must all survive: the coin is not rounded like the corners.
    p.coinRect = QRectF(120.123, 30.456, 20.5, 10.25);
    p.outline = QPolygonF({QPointF(0.333, 0), QPointF(199, 0), QPointF(199, 299)});
    p.paint = QColor(200, 100, 50);
    QString id, error;
    ASSERT_TRUE(cabmaker::makeCabinet(p, id, error)) << error.toStdString();
    EXPECT_EQ(id, QStringLiteral("test_cab"));
    const QString json = folder("test_cab") + QStringLiteral("/cabinet.json");
    const std::string script = files.file("sorted.py");
    // Python dictionaries keep the order of the file, but comparing two of them ignores it. The
    // script therefore turns each level into a list of key and subtree pairs, so that one key out
    // of place at any depth prints "unsorted".
    std::ofstream(script) << "import json, sys\n"
                             "text = open(sys.argv[1]).read()\n"
                             "data = json.loads(text)\n"
                             "def keys(o):\n"
                             "    if isinstance(o, dict):\n"
                             "        return [[k, keys(v)] for k, v in o.items()]\n"
                             "    if isinstance(o, list):\n"
                             "        return [keys(v) for v in o]\n"
                             "    return None\n"
                             "again = json.loads(json.dumps(data, sort_keys=True))\n"
                             "print('sorted' if keys(data) == keys(again) else 'unsorted')\n"
                             "print('indented' if text.startswith('{\\n    \"') else 'flat')\n";
    // The quotes keep a path with spaces in one piece. commandOutput catches standard output only,
    // so a Python error message does not show up in the text but in the status.
    const std::string cmd = python + " '" + script + "' '" + json.toStdString() + "'";
    int status = 0;
    const std::string out = artworktest::commandOutput(cmd, status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "sorted\nindented\n");

    const QJsonObject o = cabinetJson("test_cab");
    EXPECT_EQ(o.value(QStringLiteral("top")).toArray()[0].toArray(), (QJsonArray{10.0, 20.1}));
    EXPECT_EQ(o.value(QStringLiteral("top")).toArray()[1].toArray(), (QJsonArray{150.6, 20}));
    // The top glass is written twice, on its own and under "openings", and both copies have to
    // agree.
    EXPECT_EQ(o.value(QStringLiteral("openings")).toObject().value(QStringLiteral("top")),
              o.value(QStringLiteral("top")));
    EXPECT_EQ(
        o.value(QStringLiteral("maker")).toObject().value(QStringLiteral("outline")).toArray()[0].toArray(),
        (QJsonArray{0.3, 0}));
    EXPECT_EQ(o.value(QStringLiteral("maker")).toObject().value(QStringLiteral("coin")).toArray(),
              (QJsonArray{120.123, 30.456, 20.5, 10.25}));
    EXPECT_EQ(o.value(QStringLiteral("viewBox")).toArray(), (QJsonArray{200, 300}));
    EXPECT_EQ(o.value(QStringLiteral("colour")).toString(), QStringLiteral("#c86432"));
    // The deck in a 200 x 300 photo starts with its corners at x 20 and 180 and y 249 and 264. The
    // path goes round them and is closed by Z.
    EXPECT_EQ(o.value(QStringLiteral("deckPath")).toString(),
              QStringLiteral("M20.0 249.0 L180.0 249.0 L180.0 264.0 L20.0 264.0 Z"));
    CabinetProfile profile;
    ASSERT_TRUE(readCabinetProfile(folder("test_cab"), profile, error)) << error.toStdString();
    EXPECT_EQ(profile.colour, QColor(200, 100, 50));
    // Reading back gives the rounded 90.9, not the 90.949 of the plan.
    EXPECT_EQ(profile.top[2], QPointF(150, 90.9));
    EXPECT_FALSE(profile.deckPath.isEmpty());
}

TEST_F(CabinetMaker, FailedSavesLeaveTheOldProfileWhole)
{
    CabinetPlan p = plan();
    QString id, error;
    // The baseline: a whole cabinet without a coin. Each failing save below is compared with it.
    ASSERT_TRUE(cabmaker::makeCabinet(p, id, error)) << error.toStdString();
    const QString dir = folder("test_cab");
    const QByteArray oldJson = bytes(dir + QStringLiteral("/cabinet.json"));
    const QByteArray oldFrame = bytes(dir + QStringLiteral("/frame.png"));

    struct Case {
        const char* name;
        // The file whose write fails, blocked by a folder where its temporary goes.
        const char* blocked;
    };
    const Case cases[] = {
        {"the first file", "frame.png"},
        {"between files", "coin.png"},
        {"the last file", "cabinet.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The photo and the coin both differ from the baseline, so any file replaced too early
        // would show in the comparisons.
        CabinetPlan changed = plan(200, 300);
        changed.photo.fill(0xFFAA2200u);
        changed.coinRect = QRectF(10, 10, 20, 20);
        // For frame.png the blocking folder is ".frame.png.saving". A file cannot be opened for
        // writing where a folder stands, so exactly this one write fails.
        const QString block =
            dir + QStringLiteral("/.") + QLatin1String(c.blocked) + QStringLiteral(".saving");
        ASSERT_TRUE(QDir().mkpath(block));
        QString madeId, failure;
        EXPECT_FALSE(cabmaker::makeCabinet(changed, madeId, failure));
        EXPECT_EQ(failure,
                  QStringLiteral("Cannot write ") + dir + QLatin1Char('/') + QLatin1String(c.blocked));
        // Removed before the checks, so that the next case is blocked in one place only.
        QDir(block).removeRecursively();
        EXPECT_EQ(bytes(dir + QStringLiteral("/cabinet.json")), oldJson);
        // Also holds when coin.png or cabinet.json is the one that fails. The frame may therefore
        // not be replaced until the other files have been written.
        EXPECT_EQ(bytes(dir + QStringLiteral("/frame.png")), oldFrame);
        // The baseline had no coin, so a coin.png here would come from the failed save.
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/coin.png")));
        // No temporary is left behind.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"cabinet.json", "frame.png", "photo.png"}));
        CabinetProfile profile;
        EXPECT_TRUE(readCabinetProfile(dir, profile, error)) << error.toStdString();
    }

    // A folder the user may not write into (as root the mode alone stops nothing, so the
    // temporaries' places are taken as well).
    ASSERT_EQ(::chmod(dir.toLocal8Bit().constData(), 0555), 0);
    const bool root = ::geteuid() == 0;
    // The names are those of a save without a coin, which is what plan() gives, so coin.png needs
    // no block.
    if (root)
        for (const char* name : {"frame.png", "photo.png", "cabinet.json"})
            QDir().mkpath(dir + QStringLiteral("/.") + QLatin1String(name) + QStringLiteral(".saving"));
    QString madeId, failure;
    EXPECT_FALSE(cabmaker::makeCabinet(plan(), madeId, failure));
    // The frame is the first file to fail, whether the mode or a blocking folder stops it.
    EXPECT_EQ(failure, QStringLiteral("Cannot write ") + dir + QStringLiteral("/frame.png"));
    ::chmod(dir.toLocal8Bit().constData(), 0755);
    // The folder is writable again at this point, which is needed to remove the blocks and later
    // the test's own folder.
    if (root)
        for (const char* name : {"frame.png", "photo.png", "cabinet.json"})
            QDir(dir + QStringLiteral("/.") + QLatin1String(name) + QStringLiteral(".saving"))
                .removeRecursively();
    EXPECT_EQ(bytes(dir + QStringLiteral("/cabinet.json")), oldJson);
    CabinetProfile profile;
    EXPECT_TRUE(readCabinetProfile(dir, profile, error)) << error.toStdString();
}

// Each case spoils one thing in a good plan and expects the matching message.
TEST_F(CabinetMaker, MakeCabinetRefusesWhatCannotBeAProfile)
{
    struct Case {
        const char* name;
        std::function<void(CabinetPlan&)> change;
        const char* error;
    };
    const Case cases[] = {
        {"no photo", [](CabinetPlan& p) { p.photo = QImage(); }, "no photo or no name"},
        {"blank name", [](CabinetPlan& p) { p.name = QStringLiteral("   "); }, "no photo or no name"},
        {"three deck corners", [](CabinetPlan& p) { p.deck.removeLast(); },
         "a glass or the deck is not four corners going round"},
        {"a flat lower glass",
         [](CabinetPlan& p) {
             // All four points have y = 1, so the shape has the right count but no area.
             p.lower = QPolygonF({QPointF(1, 1), QPointF(5, 1), QPointF(9, 1), QPointF(3, 1)});
         },
         "a glass or the deck is not four corners going round"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CabinetPlan p = plan();
        c.change(p);
        QString id, error;
        EXPECT_FALSE(cabmaker::makeCabinet(p, id, error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        // The refusal has to come before anything is created. Each test has its own home, so not
        // even the folder that holds the cabinets may exist.
        EXPECT_FALSE(QFileInfo::exists(userCabinetsFolder()));
    }
}

TEST_F(CabinetMaker, IdsFromNamesAndCornersGoingRound)
{
    // Letters become small, and each run of other characters becomes one underscore, with none
    // left at the ends. The é falls in the same run as the space after it, giving caf_royal. When
    // nothing remains the id is "cabinet".
    const std::pair<const char*, const char*> ids[] = {{"Club Casino 2000!", "club_casino_2000"},
                                                       {"!!!", "cabinet"},
                                                       {"  Bar--Top  ", "bar_top"},
                                                       {"Caf\u00e9 Royal", "caf_royal"},
                                                       {"", "cabinet"}};
    for (const auto& [name, id] : ids) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cabmaker::cabinetIdFromName(QString::fromUtf8(name)), QString::fromLatin1(id));
    }
    struct Case {
        const char* name;
        QPolygonF points;
        bool round;
    };
    // Either direction is accepted, but each corner must turn the same way and none may be
    // straight. In "dented" the cross products of neighbouring edges start 30, -40: the turn
    // changes sides at (3, 3). In "a straight corner" the one at (5, 0) is 0.
    const Case cases[] = {
        {"clockwise", QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)}), true},
        {"anticlockwise", QPolygonF({QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0)}), true},
        {"crossed", QPolygonF({QPointF(0, 0), QPointF(10, 10), QPointF(10, 0), QPointF(0, 10)}), false},
        {"all in one point", QPolygonF({QPointF(3, 3), QPointF(3, 3), QPointF(3, 3), QPointF(3, 3)}), false},
        {"on one line", QPolygonF({QPointF(0, 0), QPointF(5, 0), QPointF(10, 0), QPointF(2, 0)}), false},
        {"a straight corner", QPolygonF({QPointF(0, 0), QPointF(5, 0), QPointF(10, 0), QPointF(5, 10)}),
         false},
        {"dented", QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(3, 3), QPointF(0, 10)}), false},
        {"three points", QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cabmaker::isFourCornersGoingRound(c.points), c.round);
    }
}

TEST_F(CabinetMaker, ATestDescriptionIsReadIntoAPlan)
{
    const QString path = photo(120, 160, "small.png");
    const std::string description = files.file("test.json");
    // The coin has three numbers on purpose. It is dropped without an error, and the rest of the
    // description still counts.
    std::ofstream(description)
        << "{\"label\": \"Scripted\", \"photo\": \"" << path.toStdString()
        << "\", \"top\": [[1,2],[100,2],[100,50],[1,50]], \"lower\": [[1,60],[100,60],"
           "[100,90],[1,90]], \"deck\": [[1,100],[100,100],[100,110],[1,110]],"
           " \"outline\": [[0,0],[119,0],[119,159]], \"coin\": [5, 6, 7], \"paint\": \"#102030\"}";
    CabinetPlan p;
    QString error;
    ASSERT_TRUE(cabmaker::readTestPhoto(QString::fromStdString(description), p, error))
        << error.toStdString();
    EXPECT_EQ(p.name, QStringLiteral("Scripted"));
    EXPECT_EQ(p.photo.size(), QSize(120, 160));
    EXPECT_EQ(p.top[2], QPointF(100, 50));
    EXPECT_EQ(p.outline.size(), 3);
    EXPECT_TRUE(p.coinRect.isEmpty()) << "three coin numbers are no rectangle";
    EXPECT_EQ(p.paint, QColor(0x10, 0x20, 0x30));
    QString id;
    // The plan read from the file is complete enough to save as it stands.
    ASSERT_TRUE(cabmaker::makeCabinet(p, id, error)) << error.toStdString();
    EXPECT_EQ(id, QStringLiteral("scripted"));

    struct Case {
        const char* name;
        const char* text;
        QString error;
    };
    const QString missing = artworktest::pathIn(files, "gone.png");
    const Case cases[] = {
        {"no photo", "{\"label\": \"x\"}", QStringLiteral("cannot read the photo ")},
        {"unreadable photo", nullptr, QStringLiteral("cannot read the photo ") + missing},
        {"not JSON", "{{", QStringLiteral("cannot read the photo ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            c.text ? std::string(c.text) : "{\"photo\": \"" + missing.toStdString() + "\"}";
        std::ofstream(description) << text;
        CabinetPlan q;
        QString e;
        EXPECT_FALSE(cabmaker::readTestPhoto(QString::fromStdString(description), q, e));
        EXPECT_EQ(e, c.error);
    }
    QString e;
    // A description file that cannot be opened is reported by its own path, unlike a photo that
    // cannot be read.
    EXPECT_FALSE(cabmaker::readTestPhoto(artworktest::pathIn(files, "none.json"), p, e));
    EXPECT_EQ(e, QStringLiteral("cannot read ") + artworktest::pathIn(files, "none.json"));
}

TEST_F(CabinetMaker, HandlesAreReachedWithinNinePixelsAndOutlinePointsComeAndGo)
{
    maker->loadPhoto(photo(400, 600));
    cabmaker::Canvas* c = maker->canvas;
    c->fitPhoto();
    // Kept in fractions of a widget pixel. Rounding it as shown() does could move it by up to half
    // a pixel and spoil the test of the limit.
    const QPointF corner = c->quads[0][0] * c->scale + c->offset;
    struct Reach {
        double dx, dy;
        int handle;
    };
    // The reach is a circle, with its edge included. (6, 6) is about 8.5 pixels away and is
    // reached, (7, 7) is about 9.9 and is not.
    const Reach reaches[] = {{0, 0, 0}, {9, 0, 0}, {0, -9, 0}, {6, 6, 0}, {9.5, 0, -1}, {7, 7, -1}};
    for (const Reach& r : reaches) {
        SCOPED_TRACE(testing::Message() << r.dx << ", " << r.dy);
        EXPECT_EQ(c->handleAt(corner + QPointF(r.dx, r.dy)), r.handle);
    }
    choosePart(4);
    // Only the chosen part's handles answer: the glass corner at this spot no longer counts.
    EXPECT_EQ(c->handleAt(corner), -1) << "the outline has no points yet";
    // With the outline chosen, a left click away from existing points adds one at the end.
    for (const QPointF p : {QPointF(50, 50), QPointF(350, 50), QPointF(350, 550), QPointF(50, 550)})
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, shown(p));
    ASSERT_EQ(c->outline.size(), 4);
    // A right click off every point removes nothing, on one removes it.
    QTest::mouseClick(c, Qt::RightButton, Qt::NoModifier, shown(QPointF(200, 300)));
    EXPECT_EQ(c->outline.size(), 4);
    QTest::mouseClick(c, Qt::RightButton, Qt::NoModifier, shown(QPointF(350, 50)));
    ASSERT_EQ(c->outline.size(), 3);
    // The second point is gone, so the former third, (350, 550), has moved up to index 1.
    EXPECT_NEAR(c->outline[1].x(), 350, 1.0 / c->scale);
    EXPECT_NEAR(c->outline[1].y(), 550, 1.0 / c->scale);
    // A point dragged moves; a press off the photo lands on its edge.
    drag(c->outline[0], QPointF(60, 70));
    EXPECT_NEAR(c->outline[0].x(), 60, 1.0 / c->scale);
    QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    // The widget's corner is outside the photo, so the position is brought to the nearest place on
    // it, (0, 0), and added as the last point.
    EXPECT_EQ(c->outline.last(), QPointF(0, 0));
    click("Clear the outline");
    EXPECT_TRUE(c->outline.isEmpty());
}

TEST_F(CabinetMaker, AMadeCabinetsPhotoMustLieInItsFolder)
{
    maker->loadPhoto(photo(400, 600));
    const QImage before = maker->canvas->photo;
    testsupport::TempDir other;
    QImage outside(10, 10, QImage::Format_ARGB32);
    outside.fill(Qt::red);
    // The picture outside must exist and be readable. Otherwise the refusal below could be due to
    // a missing file and would say nothing about where it lies.
    ASSERT_TRUE(outside.save(QString::fromStdString(other.file("outside.png"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other.file("cab"))));
    // From the folder cab, "../outside.png" leads to the picture just saved, one level up.
    std::ofstream(other.file("cab/cabinet.json")) << "{\"format\": \"tamb-zendry-cabinet\", \"version\": 1, "
                                                     "\"maker\": {\"photo\": \"../outside.png\"}}";
    maker->openMadeCabinet(QString::fromStdString(other.file("cab")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("That cabinet was not made here, so it has no photo to change."));
    EXPECT_EQ(maker->canvas->photo, before);
}
