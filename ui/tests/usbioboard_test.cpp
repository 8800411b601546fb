// The main window with the program's own USB I/O board: no board at all, the meter figures on
// its displays, its inputs as the window's keys, over a scripted HID layer and, where the
// kernel lets the test make one, over a virtual device of its own.
#include "base/testsupport/tools.h"
#include "devices/cabinethooks.h"
#include "hardware/pacio.h"
#include "hardware/tests/fakehid.h"
#include "ui/tools/configform.h"
#include "windowfixture.h"

#include <QElapsedTimer>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <linux/uhid.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct IoBoardWindow {
    testsupport::ScopedEnv env;
    rigtest::RigGame game;
    windowtest::Boxes boxes;
    std::shared_ptr<HidTransport> transport;
    std::unique_ptr<MainWindow> window;
    PacIo* pac = nullptr;
    std::vector<std::pair<int, std::string>> lines;

    explicit IoBoardWindow(std::shared_ptr<HidTransport> t) : game("io.kpw", true), transport(std::move(t))
    {
        env.set("TAMB_DETERMINISTIC", "1");
        pacRunningCopies = [] { return 1; };
        // The game's folder holds no output-board library.
        const std::string folder = game.dir.path() + "/";
        pacBoardDiscovery = [this, folder](PacIo& p) {
            p.hidTransport = transport;
            p.libraryFolder = folder;
            return p.discoverLibraryBoards();
        };
        WindowNeighbours n = boxes.neighbours();
        n.dataWindowLog = [this](int category, const std::string& text) {
            lines.emplace_back(category, text);
        };
        window = std::make_unique<MainWindow>(game.game.c_str(), nullptr, std::move(n));
        EXPECT_TRUE(window->mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
        pac = window->cabinetHardware();
    }
    ~IoBoardWindow()
    {
        window.reset();
        defaultMachine().closeGame();
        pacBoardDiscovery = nullptr;
        pacRunningCopies = nullptr;
        clearCabinetHooks();
    }
    // Runs the event loop until done() holds; the bound only ends a hung test.
    template <typename F> bool waitFor(F done, const std::function<void()>& each = {})
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 20000)
                return false;
            if (each)
                each();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return true;
    }
    bool logged(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.first == 176 && l.second == text)
                return true;
        return false;
    }
    // The hopper 1 slot of the board's first group.
    PacSlot hopperSlot() const
    {
        const PacGroup g = pac->group(0, 0);
        for (int s = 0; s < g.slotCount; ++s)
            if (g.slots[s].type == 2)
                return g.slots[s];
        return {};
    }
    // Output 4 runs hopper 1; input 4 (output 5's key) is its coin-out opto.
    void assignHopper()
    {
        pac->addEntry([] {
            PacAssignment e;
            e.output = 4;
            e.kind = int(PacKind::Hopper1);
            e.value = 2;
            return e;
        }());
        pac->addEntry([] {
            PacAssignment e;
            e.output = 5;
            e.kind = int(PacKind::HopperOpto1);
            e.key = 219;
            return e;
        }());
        pac->rebuildOutputMap();
    }
};

std::vector<uint8_t> displayDigits(const std::vector<uint8_t>& report, int display)
{
    return {report.begin() + 10 + 8 * display, report.begin() + 18 + 8 * display};
}

// What a right-aligned figure of eight characters shows.
std::vector<uint8_t> digitsOfText(const QString& text)
{
    std::vector<uint8_t> out;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            out.back() |= 0x80;
            continue;
        }
        out.push_back(c == QLatin1Char('-') ? 10 : uint8_t(c.unicode() - '0'));
    }
    while (out.size() < 8)
        out.insert(out.begin(), 15);
    return out;
}

} // namespace

TEST(UsbIoBoard, NoBoardLeavesOneLogLineNoWorkerAndAnEmptyOutputPage)
{
    auto hid = std::make_shared<FakeHidTransport>();
    IoBoardWindow w(hid);
    windowtest::settle();
    EXPECT_EQ(hid->state->findCalls, 1);
    EXPECT_EQ(w.pac->boardCount(), 0);
    EXPECT_FALSE(w.pac->workerRunning());
    EXPECT_EQ(w.lines,
              (std::vector<std::pair<int, std::string>>{{176, "cabinet hardware: no output board found"}}));
    EXPECT_FALSE(w.pac->lampMapped(0));
}

TEST(UsbIoBoard, MeterFiguresReachTheDisplays)
{
    auto hid = std::make_shared<FakeHidTransport>();
    hid->present = {"/dev/hidraw0"};
    IoBoardWindow w(hid);
    ASSERT_TRUE(w.pac->usbBoardOpen());
    ASSERT_TRUE(w.pac->workerRunning());
    // The worker's first poll blanks the displays it starts with.
    ASSERT_TRUE(w.waitFor([&] { return w.pac->pollCount() >= 2; }));
    w.window->refreshMeters();
    auto text = [&](const char* name) {
        auto* e = qobject_cast<QLineEdit*>(w.window->mainForm->find(QLatin1String(name)));
        return e ? e->text() : QString();
    };
    const std::vector<uint8_t> report = w.pac->usbOutputReport();
    EXPECT_EQ(displayDigits(report, 0), digitsOfText(text("TotalOutMeter")));
    EXPECT_EQ(displayDigits(report, 1), digitsOfText(text("TotalInMeter")));
    EXPECT_EQ(displayDigits(report, 2), digitsOfText(text("PercentMeter")));
}

TEST(UsbIoBoard, InputKeyReachesTheWindowAsHopperOpto)
{
    auto hid = std::make_shared<FakeHidTransport>();
    hid->present = {"/dev/hidraw0"};
    IoBoardWindow w(hid);
    ASSERT_TRUE(w.pac->workerRunning());
    w.assignHopper();
    for (int i = 0; i < 3; ++i)
        hid->state->queueInputs({4});
    ASSERT_TRUE(w.waitFor([&] { return w.hopperSlot().keyLatch == 1; })) << "the press reached the window";
    EXPECT_EQ(w.hopperSlot().coinSeen, 1);
    EXPECT_TRUE(w.waitFor([&] { return w.logged("Opto Hopper 1"); }));
    for (int i = 0; i < 3; ++i)
        hid->state->queueInputs({});
    EXPECT_TRUE(w.waitFor([&] { return w.hopperSlot().keyLatch == 0; })) << "the release reached the window";
}

namespace {

// A virtual 04d8:003f board made through /dev/uhid: 64-byte input and output reports without
// report ids.
class UhidBoard {
public:
    bool open(std::string& why)
    {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            why = std::strerror(errno);
            return false;
        }
        static const uint8_t descriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                                             0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01,
                                             0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        std::snprintf(reinterpret_cast<char*>(ev.u.create2.name), sizeof ev.u.create2.name,
                      "Zendry test I/O board");
        ev.u.create2.rd_size = sizeof descriptor;
        ev.u.create2.bus = 0x03; // USB
        ev.u.create2.vendor = 0x04d8;
        ev.u.create2.product = 0x003f;
        std::memcpy(ev.u.create2.rd_data, descriptor, sizeof descriptor);
        if (::write(fd_, &ev, sizeof ev) != ssize_t(sizeof ev)) {
            why = std::string("the device was not made: ") + std::strerror(errno);
            return false;
        }
        created_ = true;
        return true;
    }
    ~UhidBoard()
    {
        if (created_) {
            uhid_event ev{};
            ev.type = UHID_DESTROY;
            [[maybe_unused]] const ssize_t n = ::write(fd_, &ev, sizeof ev);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Takes the kernel's events; keeps the output reports.
    void service()
    {
        uhid_event ev{};
        while (::read(fd_, &ev, sizeof ev) > 0)
            if (ev.type == UHID_OUTPUT) {
                const uint8_t* data = &ev.u.output.data[0];
                const size_t size = std::min<size_t>(ev.u.output.size, sizeof ev.u.output.data);
                outputs.emplace_back(data, data + size);
            }
    }
    // An input report with the given inputs active (report byte 2 is the first data byte's
    // successor: the id byte is not sent).
    void sendInputs(std::initializer_list<int> inputs)
    {
        uhid_event ev{};
        ev.type = UHID_INPUT2;
        ev.u.input2.size = 64;
        for (int n : inputs)
            ev.u.input2.data[1 + n / 8] |= uint8_t(1u << (n % 8));
        [[maybe_unused]] const ssize_t written = ::write(fd_, &ev, sizeof ev);
    }
    // An output report with this command came in (the report id may or may not lead).
    bool sawCommand(uint8_t command) const
    {
        for (const auto& o : outputs)
            if ((o.size() > 1 && o[0] == 0 && o[1] == command) || (!o.empty() && o[0] == command))
                return true;
        return false;
    }
    std::vector<std::vector<uint8_t>> outputs;

private:
    int fd_ = -1;
    bool created_ = false;
};

} // namespace

TEST(UsbIoBoard, VirtualBoardOverUhidIsFoundDrivenAndPressesTheOptoKey)
{
    UhidBoard board;
    std::string why;
    if (!board.open(why)) {
        // A kernel built without the uhid device (a container's, say) has nothing the test
        // command could install; a device that is there but will not open is a fault in CI.
        if (!std::filesystem::exists("/dev/uhid"))
            GTEST_SKIP() << "this kernel has no /dev/uhid: no virtual board to test with";
        if (testsupport::underCi())
            FAIL() << "/dev/uhid cannot be opened (" << why << "), and CI runs the virtual board test";
        GTEST_SKIP() << "/dev/uhid cannot be opened here (" << why << "): no virtual board to test with";
    }
    QElapsedTimer t;
    t.start();
    while (systemHidTransport()->find(0x04d8, 0x003f).empty() && t.elapsed() < 20000) {
        board.service();
        QThread::msleep(5);
    }
    ASSERT_FALSE(systemHidTransport()->find(0x04d8, 0x003f).empty())
        << "the virtual board has no hidraw node";

    IoBoardWindow w(systemHidTransport());
    ASSERT_TRUE(w.pac->usbBoardOpen());
    EXPECT_EQ(w.pac->boardType(0), kPacTambIoKind);
    ASSERT_TRUE(w.pac->workerRunning());
    EXPECT_TRUE(w.waitFor([&] { return board.sawCommand(0x83); }, [&] { board.service(); }))
        << "the output report reached the device";

    w.assignHopper();
    EXPECT_TRUE(w.waitFor([&] { return w.hopperSlot().keyLatch == 1; },
                          [&] {
                              board.service();
                              board.sendInputs({4});
                          }))
        << "the opto input reached the window as key 219";
    EXPECT_TRUE(w.waitFor([&] { return w.logged("Opto Hopper 1"); }, [&] { board.service(); }));
    EXPECT_TRUE(w.waitFor([&] { return w.hopperSlot().keyLatch == 0; },
                          [&] {
                              board.service();
                              board.sendInputs({});
                          }));
    w.window.reset();
    board.service();
}
