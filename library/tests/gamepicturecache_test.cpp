// Game pictures: which file beside a game is its picture, and the cache that loads pictures at
// their shown size off the user-interface thread, keeps one entry per size, forgets a game's
// entries and drops loads a forget overtook.
#include "base/testsupport/childtest.h"
#include "library/gamepicturecache.h"
#include "library/tests/libraryfixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A game's path is turned into a picture's path by trying names in a fixed order, and the cache
// then decodes that picture for the size asked. The first thumbnail call for a game and size
// returns a null pixmap and starts a load; the result arrives through the event loop, so the tests
// wait by handling events until isCached turns true. CacheEnv counts the change notifications, and
// loadsStarted shows whether a call began new work. forgetGame drops the stored entries and also
// cancels the effect of loads still under way. The double pixel ratio needs a process of its own,
// started by a second test.
struct PathCase {
    const char* name;
    QStringList files;
    QString expected; // a file name, or "" for no picture
};

TEST(GamePictureCache, PicturePathOrder)
{
    const PathCase cases[] = {
        {"only Lucky_3.png", {QStringLiteral("Lucky_3.png")}, QStringLiteral("Lucky_3.png")},
        {"Lucky.jpg wins",
         {QStringLiteral("Lucky_3.png"), QStringLiteral("Lucky.jpg")},
         QStringLiteral("Lucky.jpg")},
        {".bmp before .png",
         {QStringLiteral("Lucky.png"), QStringLiteral("Lucky.bmp")},
         QStringLiteral("Lucky.bmp")},
        {"Lucky3.jpg is not looked for", {QStringLiteral("Lucky3.jpg")}, QString()},
        {"Lucky3.bmp is", {QStringLiteral("Lucky3.bmp")}, QStringLiteral("Lucky3.bmp")},
        {"Lucky10.png is", {QStringLiteral("Lucky10.png")}, QStringLiteral("Lucky10.png")},
        {"the underscore forms of a number first",
         {QStringLiteral("Lucky1.bmp"), QStringLiteral("Lucky_1.png")},
         QStringLiteral("Lucky_1.png")},
        {"a lower number first",
         {QStringLiteral("Lucky_2.jpg"), QStringLiteral("Lucky1.png")},
         QStringLiteral("Lucky1.png")},
        {"Lucky_11.png is past the numbers", {QStringLiteral("Lucky_11.png")}, QString()},
        {"Lucky.gam.png last", {QStringLiteral("Lucky.gam.png")}, QStringLiteral("Lucky.gam.png")},
        {"Lucky.gam.png after every numbered form",
         {QStringLiteral("Lucky.gam.png"), QStringLiteral("Lucky_10.bmp")},
         QStringLiteral("Lucky_10.bmp")},
        {"Lucky.gam.jpg before Lucky.gam.png",
         {QStringLiteral("Lucky.gam.png"), QStringLiteral("Lucky.gam.jpg")},
         QStringLiteral("Lucky.gam.jpg")},
        {"Lucky.JPG is found for Lucky.jpg", {QStringLiteral("Lucky.JPG")}, QStringLiteral("Lucky.JPG")},
        {"the exact name wins over another case",
         {QStringLiteral("Lucky.JPG"), QStringLiteral("Lucky.jpg")},
         QStringLiteral("Lucky.jpg")},
        {"Lucky.GAM.PNG in the last step",
         {QStringLiteral("Lucky.GAM.PNG")},
         QStringLiteral("Lucky.GAM.PNG")},
        {"other games' pictures are not this one's",
         {QStringLiteral("Lucky2.jpg"), QStringLiteral("Luck.png")},
         QString()},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that pictures from an earlier row cannot be found.
        testsupport::TempDir dir;
        const QString folder = QString::fromStdString(dir.path());
        const QString game = folder + QStringLiteral("/Lucky.gam");
        ASSERT_TRUE(librarytest::writeBytes(game, "Game Lucky\n"));
        // The row with both Lucky.JPG and Lucky.jpg needs a case-sensitive file system; elsewhere
        // the second write would land in the first file.
        for (const QString& f : c.files)
            ASSERT_TRUE(librarytest::writeBytes(folder + QLatin1Char('/') + f, "picture"));
        // An empty expectation has to stay empty, as joining it to the folder would give the
        // folder's own path with a slash.
        const QString expected = c.expected.isEmpty() ? QString() : folder + QLatin1Char('/') + c.expected;
        EXPECT_EQ(gamePicturePath(game), expected);
        EXPECT_EQ(hasGamePicture(game), !c.expected.isEmpty());
    }
    EXPECT_EQ(gamePicturePath(QString()), QString());
}

// A folder of pictures of the test's own and a cache whose changes are counted.
struct CacheEnv {
    // Must be declared before folder, whose initializer reads it: members are initialized in the
    // order of declaration.
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    PictureCache cache;
    int changes = 0;
    CacheEnv()
    {
        // The callback keeps a pointer to this object, so a CacheEnv must stay where it was made
        // and not be copied.
        cache.setOnChanged([this] { ++changes; });
    }
    // The default size is invalid and means a game without a picture. Otherwise the picture is
    // saved under the game's full name plus ".png", the last name the search tries.
    QString game(const QString& name, const QSize& picture = {}) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        librarytest::writeBytes(path, "Game\n");
        if (picture.isValid()) {
            QImage image(picture, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
            EXPECT_TRUE(image.save(path + QStringLiteral(".png")));
        }
        return path;
    }
    bool waitCached(const QString& game, const QSize& size)
    {
        // Handles events while it waits, which lets a finished load be delivered. It gives up
        // after five seconds and returns false.
        return QTest::qWaitFor([&] { return cache.isCached(game, size); }, 5000);
    }
};

TEST(GamePictureCache, OneLoadPerKey)
{
    CacheEnv env;
    const QString game = env.game(QStringLiteral("lucky.gam"), QSize(400, 300));
    const QSize small(120, 90), large(240, 180);
    EXPECT_TRUE(env.cache.thumbnail(game, small).isNull());
    // The second request finds the load already under way and joins it, so the count below stays
    // at 1. A pending load does not count as cached.
    EXPECT_TRUE(env.cache.thumbnail(game, small).isNull());
    EXPECT_FALSE(env.cache.isCached(game, small));
    EXPECT_EQ(env.cache.loadsStarted(), 1);
    ASSERT_TRUE(env.waitCached(game, small));
    EXPECT_EQ(env.changes, 1);
    const QPixmap first = env.cache.thumbnail(game, small);
    EXPECT_EQ(first.size(), QSize(120, 90));
    EXPECT_EQ(env.cache.loadsStarted(), 1);

    // The size is part of the key: the larger picture needs its own load, and the small entry
    // stays beside it.
    EXPECT_TRUE(env.cache.thumbnail(game, large).isNull());
    EXPECT_EQ(env.cache.loadsStarted(), 2);
    ASSERT_TRUE(env.waitCached(game, large));
    EXPECT_EQ(env.cache.thumbnail(game, large).size(), QSize(240, 180));
    EXPECT_EQ(env.cache.thumbnail(game, small).size(), QSize(120, 90));
    EXPECT_EQ(env.cache.loadsStarted(), 2);
    EXPECT_EQ(env.changes, 2);
}

struct FitCase {
    const char* name;
    QSize picture, asked, shown;
};

TEST(GamePictureCache, DecodedToFitTheAskedSize)
{
    // The smaller of the two scale factors applies. For 400x300 in 100x100 that is 0.25, giving
    // 100x75; for 300x600 it is 1/6, giving 50x100. For 4x2 in 3x3 it is 0.75, which gives 3x1.5
    // and is rounded to 3x2.
    const FitCase cases[] = {
        {"wide into a square", {400, 300}, {100, 100}, {100, 75}},
        {"tall into a square", {300, 600}, {100, 100}, {50, 100}},
        {"a small picture is scaled up", {40, 30}, {100, 100}, {100, 75}},
        {"halves round away from zero", {4, 2}, {3, 3}, {3, 2}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        CacheEnv env;
        const QString game = env.game(QStringLiteral("g.gam"), c.picture);
        // This call just starts the load; its null result is ignored and the picture is fetched
        // after the wait.
        env.cache.thumbnail(game, c.asked);
        ASSERT_TRUE(env.waitCached(game, c.asked));
        const QPixmap p = env.cache.thumbnail(game, c.asked);
        EXPECT_EQ(p.size(), c.shown);
        EXPECT_EQ(p.devicePixelRatio(), qGuiApp->devicePixelRatio());
    }
}

// Run in a process of its own whose screens have a device pixel ratio of 2.
TEST(GamePictureCache, DISABLED_ChildDoubleRatio)
{
    // Stops at once when the test is run without the scale factor its parent sets.
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    CacheEnv env;
    const QString game = env.game(QStringLiteral("g.gam"), QSize(400, 300));
    EXPECT_TRUE(env.cache.thumbnail(game, QSize(100, 100)).isNull());
    ASSERT_TRUE(env.waitCached(game, QSize(100, 100)));
    const QPixmap p = env.cache.thumbnail(game, QSize(100, 100));
    // The asked 100x100 becomes 200x200 device pixels, where 400x300 fits as 200x150. Divided by
    // the ratio of 2, that shows as 100x75.
    EXPECT_EQ(p.size(), QSize(200, 150));
    EXPECT_EQ(p.devicePixelRatio(), 2.0);
    EXPECT_EQ(p.deviceIndependentSize(), QSizeF(100, 75));
}

TEST(GamePictureCache, DoubleRatioDecodesAtDevicePixels)
{
    // Qt reads the scale factor when the application starts, so it cannot be changed in this
    // process. The offscreen platform lets the child run without a display.
    const testsupport::ChildRun run =
        testsupport::runChildTest("GamePictureCache.DISABLED_ChildDoubleRatio",
                                  {{"QT_SCALE_FACTOR", "2"}, {"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_TRUE(run.passed) << run.out;
}

TEST(GamePictureCache, ForgetGameKeepsOtherGames)
{
    CacheEnv env;
    const QString a = env.game(QStringLiteral("a.gam"), QSize(40, 30));
    // The first path is the beginning of this one, so forgetting by a mere prefix match would
    // wrongly drop these entries too.
    const QString a2 = env.game(QStringLiteral("a.gam2"), QSize(40, 30));
    const QSize s1(40, 30), s2(20, 15);
    for (const QString& g : {a, a2})
        for (const QSize& s : {s1, s2}) {
            env.cache.thumbnail(g, s);
            ASSERT_TRUE(env.waitCached(g, s));
        }
    const int before = env.changes;
    env.cache.forgetGame(a);
    // One notification for the call, although two sizes were dropped.
    EXPECT_EQ(env.changes, before + 1);
    EXPECT_FALSE(env.cache.isCached(a, s1));
    EXPECT_FALSE(env.cache.isCached(a, s2));
    EXPECT_TRUE(env.cache.isCached(a2, s1));
    EXPECT_TRUE(env.cache.isCached(a2, s2));
    // A forgotten game loads again when it is asked for.
    const int loads = env.cache.loadsStarted();
    env.cache.thumbnail(a, s1);
    EXPECT_EQ(env.cache.loadsStarted(), loads + 1);
    EXPECT_TRUE(env.waitCached(a, s1));
}

TEST(GamePictureCache, LoadOvertakenByForgetStoresNothing)
{
    CacheEnv env;
    const QString game = env.game(QStringLiteral("g.gam"), QSize(40, 30));
    const QSize size(40, 30);
    env.cache.thumbnail(game, size);
    // No event is handled in between: the load cannot have been delivered yet.
    env.cache.forgetGame(game);
    // Forgetting notifies even though nothing was stored yet.
    EXPECT_EQ(env.changes, 1);
    // The overtaken load also notifies when it lands. The test waits for that second change
    // because isCached will not turn true for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return env.changes == 2; }, 5000));
    EXPECT_FALSE(env.cache.isCached(game, size));
    // Asked again before the old load lands, the old one still stores nothing.
    env.cache.thumbnail(game, size);
    env.cache.forgetGame(game);
    env.cache.thumbnail(game, size);
    // One load before the first forget, one before the second and one after it. Forgetting also
    // clears the pending mark, so the last request starts afresh instead of waiting for a load
    // whose result is dropped.
    EXPECT_EQ(env.cache.loadsStarted(), 3);
    ASSERT_TRUE(env.waitCached(game, size));
    EXPECT_FALSE(env.cache.thumbnail(game, size).isNull());
}

// A picture that is missing or cannot be decoded is remembered as a null pixmap. Without that
// entry each request would start another load.
TEST(GamePictureCache, MissingAndBrokenPicturesCacheANullEntry)
{
    CacheEnv env;
    const QString broken = env.game(QStringLiteral("broken.gam"));
    ASSERT_TRUE(librarytest::writeBytes(broken + QStringLiteral(".png"), "\x89PNG not really a picture"));
    const QString none = env.game(QStringLiteral("none.gam"));
    const QSize size(50, 50);
    for (const QString& g : {broken, none}) {
        SCOPED_TRACE(g.toStdString());
        const int loads = env.cache.loadsStarted();
        EXPECT_TRUE(env.cache.thumbnail(g, size).isNull());
        // The pixmap is null both before and after the load, so isCached is what tells a finished
        // failure from a pending load.
        ASSERT_TRUE(env.waitCached(g, size));
        EXPECT_TRUE(env.cache.thumbnail(g, size).isNull());
        EXPECT_TRUE(env.cache.thumbnail(g, size).isNull());
        EXPECT_EQ(env.cache.loadsStarted(), loads + 1);
    }
}

} // namespace
