// Reader threads over FIFOs standing in for event devices, and the scan that
// opens pads and starts them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "sofara-pad/src/mapping.h"
#include "sofara-pad/src/readers.h"
#include "sofara-pad/tests/recording_port.h"
#include "sofara-pad/tests/temp_dir.h"

using namespace halvane::pad;
using namespace std::chrono_literals;
using pad_test::TempDir;

namespace {

std::string record(uint16_t type, uint16_t code, int32_t value) {
    std::string r(RECORD_SIZE, '\0');
    int64_t sec = 1234, usec = 5678;
    std::memcpy(r.data(), &sec, 8);
    std::memcpy(r.data() + 8, &usec, 8);
    std::memcpy(r.data() + 16, &type, 2);
    std::memcpy(r.data() + 18, &code, 2);
    std::memcpy(r.data() + 20, &value, 4);
    return r;
}

void write_all(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A FIFO opened for reading the way the scan opens a pad, and its writer.
struct Fifo {
    explicit Fifo(const std::filesystem::path& p) : path(p.string()) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    // Read-write, so it opens whether or not a reader is there yet; the reader
    // sees the end of the file once this is closed.
    void open_writer() { writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC); }
    void close_writer() {
        if (writer >= 0) ::close(writer);
        writer = -1;
    }
    ~Fifo() { close_writer(); }
    std::string path;
    int writer = -1;
};

std::optional<PadEvent> next(Channel& c) { return c.receive(5s); }

}  // namespace

TEST(PadReader, WholeRecordsThenTheCloseMarker) {
    TempDir dir;
    Fifo fifo(dir / "event3");
    int fd = ::open(fifo.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fifo.open_writer();
    ASSERT_GE(fifo.writer, 0);

    auto channel = std::make_shared<Channel>();
    std::ostringstream err;
    std::thread reader(read_pad_events, channel, fifo.path, fd, true, &err);

    // 30 bytes in one write: one record, the other 6 bytes are dropped.
    write_all(fifo.writer, record(1, 0x130, 1) + "abcdef");
    EXPECT_EQ(next(*channel), (PadEvent{fifo.path, 1, 1, 0x130}));
    write_all(fifo.writer, record(3, 0, -32767) + record(0, 0, 0));
    EXPECT_EQ(next(*channel), (PadEvent{fifo.path, -32767, 3, 0}));
    EXPECT_EQ(next(*channel), (PadEvent{fifo.path, 0, 0, 0}));
    // Nine records in one write arrive whole, across two reads of eight.
    std::string many;
    for (int i = 0; i < 9; ++i) many += record(1, 0x131, i);
    write_all(fifo.writer, many);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(next(*channel), (PadEvent{fifo.path, i, 1, 0x131}));

    fifo.close_writer();  // the pad goes away
    EXPECT_EQ(next(*channel), (PadEvent{fifo.path, 0, CLOSE_MARKER, 0}));
    reader.join();
    EXPECT_EQ(err.str(), "sofara-pad: " + fifo.path + " closed\n");
    EXPECT_EQ(channel->receive(10ms), std::nullopt);
}

TEST(PadReader, EndsWithoutMarkerWhenNobodyListens) {
    TempDir dir;
    Fifo fifo(dir / "event4");
    int fd = ::open(fifo.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fifo.open_writer();
    auto channel = std::make_shared<Channel>();
    channel->close();
    std::ostringstream err;
    std::thread reader(read_pad_events, channel, fifo.path, fd, true, &err);
    write_all(fifo.writer, record(1, 0x130, 1));
    reader.join();  // ends at the failed send, while the writer is still there
    EXPECT_EQ(err.str(), "");
}

TEST(PadRescan, OpensNewPadsOnceAndForgetsThemAtTheirMarker) {
    TempDir dir;
    auto add = [&](std::string_view event, std::string_view name) {
        auto device = dir / "sys" / event / "device";
        pad_test::write(device / "name", name);
        pad_test::write(device / "capabilities/ev", "b\n");
        pad_test::write(device / "capabilities/key", "100000000 0 0 0 0 0 0 0 0\n");  // BTN_DPAD_UP
    };
    add("event7", "Pad Seven\n");
    add("event8", "Missing Node\n");
    std::filesystem::create_directories(dir / "dev");
    Fifo fifo(dir / "dev/event7");

    pad_test::Sent sent;
    std::ostringstream err;
    BridgeState s(Injector(std::make_unique<pad_test::RecordingPort>(sent), {}), Config{}, true, err, Clock::now());
    s.class_dir = (dir / "sys").string();
    s.dev_dir = (dir / "dev").string();

    fifo.open_writer();  // the pad is plugged in
    ASSERT_GE(fifo.writer, 0);
    rescan(s);
    std::string seven = (dir / "dev/event7").string(), eight = (dir / "dev/event8").string();
    ASSERT_EQ(s.open_pads, std::set<std::string>{seven});
    EXPECT_EQ(err.str(), "sofara-pad: using " + seven + " (Pad Seven)\nsofara-pad: cannot open " + eight +
                             ": No such file or directory\n");
    err.str("");
    rescan(s);  // open pads are not opened again; the refused one is retried
    EXPECT_EQ(err.str(), "sofara-pad: cannot open " + eight + ": No such file or directory\n");

    // The reader is running: records from the FIFO reach the channel.
    write_all(fifo.writer, record(1, 0x220, 1));
    auto e = next(*s.channel);
    ASSERT_TRUE(e);
    handle(s, e, Clock::now());
    EXPECT_TRUE(s.repeats.contains(UP));

    fifo.close_writer();
    auto marker = next(*s.channel);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->type, CLOSE_MARKER);
    handle(s, marker, Clock::now());
    EXPECT_TRUE(s.open_pads.empty());
    EXPECT_TRUE(s.repeats.empty());
}
