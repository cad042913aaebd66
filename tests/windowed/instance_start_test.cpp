// Settling a start against fake instances: what it sends, what it makes of
// each answer, that it holds the lock for the exchange, its bounds, and two
// starts racing an instance that ends.
#include "windowed/instance_start.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/heap.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "windowed/hand_off.h"

namespace tsl {
namespace {

using Clock = std::chrono::steady_clock;

TEST(InstanceStartTest, TheDisplayPartIgnoresTheScreenAndPrefersWayland)
{
    const struct {
        const char* wayland;
        const char* x;
        const char* expected;
    } cases[] = {
        {nullptr, ":0", "x::0"},
        {nullptr, ":0.1", "x::0"},
        {nullptr, "host:12.0", "x:host:12"},
        {nullptr, "host.name:3", "x:host.name:3"},
        {"wayland-1", ":0", "wayland:wayland-1"},
        {"", "", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        test::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        test::ScopedEnv x("DISPLAY", c.x);
        char display[64];
        InstanceDisplay(display, sizeof display);
        EXPECT_STREQ(display, c.expected) << (c.x ? c.x : "(none)");
    }
}

TEST(InstanceStartTest, TheKeySeparatesProgramsByExactPathAndDisplays)
{
    const std::string tail(120, 'p');
    const std::uint64_t base = InstanceKey(("/opt/a/" + tail + "/tslw").c_str(), "x::0");
    EXPECT_EQ(base, InstanceKey(("/opt/a/" + tail + "/tslw").c_str(), "x::0"));
    EXPECT_NE(base, InstanceKey(("/opt/b/" + tail + "/tslw").c_str(), "x::0")) << "same last 99 characters";
    EXPECT_NE(base, InstanceKey(("/opt/A/" + tail + "/tslw").c_str(), "x::0")) << "letter case";
    EXPECT_NE(base, InstanceKey(("/opt/a/" + tail + "/tslw").c_str(), "x::1")) << "display";
    EXPECT_NE(InstanceKey("/a", "b"), InstanceKey("/ab", "")) << "path and display stay apart";
}

// What a fake instance does with one connection.
enum class Peer {
    kTake,  // reads the record and answers taken
    kRefuse,  // reads the record and answers refused
    kWrongKind,  // answers with a record of another kind
    kHangUp,  // reads the record and closes without an answer
    kSilent,  // reads the record and never answers
};

class InstanceStartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        chmod(dir_.Path().c_str(), 0700);
        runtime_ = std::make_unique<test::ScopedEnv>("XDG_RUNTIME_DIR", dir_.Path().c_str());
        ASSERT_TRUE(FindInstancePlace("tslw", 0x1234, &place_));
    }

    // A listening socket at the instance's place, as a running instance has.
    int ListenHere()
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, place_.socket_path);
        unlink(place_.socket_path);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd, 4), 0);
        return fd;
    }

    // Serves one connection on `server` the way `peer` says, on a thread;
    // keeps the record and whether the start held the lock meanwhile.
    void Serve(int server, Peer peer)
    {
        peer_ = std::thread([this, server, peer] {
            const int fd = accept(server, nullptr, nullptr);
            if (fd < 0)
                return;
            const int probe = local::OpenLock(place_.lock_path);
            locked_by_start_ = probe >= 0 && !local::TryLock(probe);
            local::CloseDescriptor(probe);
            std::uint8_t header[handoff::kHeaderSize];
            const std::uint64_t deadline = TickCount() + 5000;
            if (local::ReceiveAll(fd, header, sizeof header, deadline)) {
                const handoff::RecordHeader h = handoff::ReadHeader(header);
                record_.assign(header, header + sizeof header);
                std::vector<std::uint8_t> payload(h.length);
                if (h.length <= handoff::kMaxRecordPayload && local::ReceiveAll(fd, payload.data(), h.length, deadline))
                    record_.insert(record_.end(), payload.begin(), payload.end());
            }
            std::uint8_t answer[handoff::kAnswerSize];
            handoff::PutAnswer(answer, peer == Peer::kRefuse ? handoff::Answer::kRefused : handoff::Answer::kTaken);
            if (peer == Peer::kWrongKind)
                handoff::PutHeader(answer, handoff::RecordKind::kCommandLine, 4);
            if (peer == Peer::kTake || peer == Peer::kRefuse || peer == Peer::kWrongKind)
                (void)local::SendAll(fd, answer, sizeof answer, deadline);
            if (peer == Peer::kSilent) {
                // Until the start gives up and closes its end.
                char byte;
                (void)local::ReceiveAll(fd, &byte, 1, deadline);
            }
            close(fd);
        });
    }

    void TearDown() override
    {
        if (peer_.joinable())
            peer_.join();
    }

    test::TempDir dir_;
    std::unique_ptr<test::ScopedEnv> runtime_;
    InstancePlace place_;
    std::thread peer_;
    std::vector<std::uint8_t> record_;
    bool locked_by_start_ = false;
};

const char* const kArgs[] = {"/bin/tslw", "b.txt", "a \"quoted\" name", nullptr};

TEST_F(InstanceStartFixture, ThePlaceIsAPrivateFolderOfTheUser)
{
    struct stat st;
    ASSERT_EQ(lstat((dir_.Path() + "/tslw").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::string(place_.socket_path), dir_.Path() + "/tslw/0000000000001234.socket");
    // A link in its place is refused.
    test::TempDir other;
    ASSERT_EQ(rmdir((dir_.Path() + "/tslw").c_str()), 0);
    ASSERT_EQ(symlink(other.Path().c_str(), (dir_.Path() + "/tslw").c_str()), 0);
    InstancePlace place;
    EXPECT_FALSE(FindInstancePlace("tslw", 1, &place));
}

TEST_F(InstanceStartFixture, WithoutARunningInstanceTheStartServes)
{
    // No socket, and a socket nobody listens on any more.
    for (const bool stale : {false, true}) {
        if (stale)
            close(ListenHere());
        InstanceStart start;
        EXPECT_EQ(start.Settle(place_, "/w", 3, kArgs), StartRole::kServe) << stale;
        EXPECT_FALSE(start.HandOffFailed());
        // It holds the lock until it listens.
        const int probe = local::OpenLock(place_.lock_path);
        EXPECT_FALSE(local::TryLock(probe));
        const int fd = start.Listen();
        EXPECT_GE(fd, 0);
        start.Unlock();
        EXPECT_TRUE(local::TryLock(probe));
        local::CloseDescriptor(probe);
        local::CloseDescriptor(fd);
        start.RemoveSocket();
    }
}

TEST_F(InstanceStartFixture, ATakenAnswerEndsTheStartAndEveryOtherAnswerMakesItTheInstance)
{
    const struct {
        Peer peer;
        StartRole role;
    } cases[] = {
        {Peer::kTake, StartRole::kHandedOver},
        {Peer::kRefuse, StartRole::kServe},
        {Peer::kWrongKind, StartRole::kServe},
        {Peer::kHangUp, StartRole::kServe},
        {Peer::kSilent, StartRole::kServe},
    };
    GrowBuffer expected;
    ASSERT_EQ(handoff::EncodeCommandLine("/w", 3, kArgs, &expected), handoff::EncodeResult::kOk);
    for (const auto& c : cases) {
        const int server = ListenHere();
        Serve(server, c.peer);
        InstanceStart start;
        start.SetBounds(5000, 300);
        const auto began = Clock::now();
        EXPECT_EQ(start.Settle(place_, "/w", 3, kArgs), c.role) << static_cast<int>(c.peer);
        EXPECT_EQ(start.HandOffFailed(), c.role == StartRole::kServe);
        EXPECT_LT(Clock::now() - began, std::chrono::seconds(5)) << "the exchange is bounded";
        start.Unlock();
        peer_.join();
        close(server);
        EXPECT_TRUE(locked_by_start_) << "the start holds the lock while it talks";
        EXPECT_EQ(record_, std::vector<std::uint8_t>(expected.Data(), expected.Data() + expected.Size()));
        record_.clear();
    }
}

TEST_F(InstanceStartFixture, ATooLongCommandLineIsRefusedBeforeAnythingIsSent)
{
    const int server = ListenHere();
    const std::string long_name(handoff::kMaxRecordPayload, 'n');
    const char* const args[] = {"/bin/tslw", long_name.c_str(), nullptr};
    InstanceStart start;
    EXPECT_EQ(start.Settle(place_, "/w", 2, args), StartRole::kTooLong);
    pollfd p{server, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "no connection was made";
    close(server);
}

TEST_F(InstanceStartFixture, ALockHeldPastTheBoundLeavesTheStartAlone)
{
    const int holder = local::OpenLock(place_.lock_path);
    ASSERT_TRUE(local::TryLock(holder));
    InstanceStart start;
    start.SetBounds(200, 200);
    EXPECT_EQ(start.Settle(place_, "/w", 3, kArgs), StartRole::kAlone);
    local::CloseDescriptor(holder);
}

TEST_F(InstanceStartFixture, AnEndingInstanceRemovesOnlyItsOwnSocket)
{
    InstanceStart old_instance;
    ASSERT_EQ(old_instance.Settle(place_, "/w", 3, kArgs), StartRole::kServe);
    const int old_fd = old_instance.Listen();
    old_instance.Unlock();
    // A newer instance replaced the name (the old one had stopped answering).
    InstanceStart newer;
    newer.SetBounds(5000, 200);
    ASSERT_EQ(newer.Settle(place_, "/w", 3, kArgs), StartRole::kServe);
    const int new_fd = newer.Listen();
    newer.Unlock();
    old_instance.RemoveSocket();
    struct stat st;
    EXPECT_EQ(lstat(place_.socket_path, &st), 0) << "the newer instance's socket stays";
    newer.RemoveSocket();
    EXPECT_NE(lstat(place_.socket_path, &st), 0);
    close(old_fd);
    close(new_fd);
}

// The child's exit codes.
constexpr int kServed = 10;
constexpr int kHandedOver = 20;

// A start in a child process; the one that becomes the instance serves one
// later start and answers it.
int RacingStart(const InstancePlace& place)
{
    InstanceStart start;
    const StartRole role = start.Settle(place, "/w", 3, kArgs);
    if (role == StartRole::kHandedOver)
        return kHandedOver;
    if (role != StartRole::kServe)
        return 30 + static_cast<int>(role);
    const int server = start.Listen();
    start.Unlock();
    const int fd = accept(server, nullptr, nullptr);
    std::uint8_t header[handoff::kHeaderSize];
    const std::uint64_t deadline = TickCount() + 20000;
    if (fd < 0 || !local::ReceiveAll(fd, header, sizeof header, deadline))
        return 40;
    std::vector<std::uint8_t> payload(handoff::ReadHeader(header).length);
    std::uint8_t answer[handoff::kAnswerSize];
    handoff::PutAnswer(answer, handoff::Answer::kTaken);
    if (!local::ReceiveAll(fd, payload.data(), payload.size(), deadline) ||
        !local::SendAll(fd, answer, sizeof answer, deadline))
        return 41;
    close(fd);
    start.RemoveSocket();
    return kServed;
}

TEST_F(InstanceStartFixture, TwoStartsRacingAnEndingInstanceGiveOneInstanceAndNoFailure)
{
    // The ending instance: it holds the lock and still has its socket, but
    // it answers nobody any more.
    const int lock = local::OpenLock(place_.lock_path);
    ASSERT_TRUE(local::TryLock(lock));
    const int server = ListenHere();
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        if (child == 0) {
            // A lock is held by an open file, which the child shares.
            close(lock);
            close(server);
            _exit(RacingStart(place_));
        }
    }
    // It ends as an instance does: server closed and name gone, then the lock.
    close(server);
    unlink(place_.socket_path);
    local::CloseDescriptor(lock);
    std::vector<int> codes;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        codes.push_back(WEXITSTATUS(status));
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{kServed, kHandedOver}));
}

}  // namespace
}  // namespace tsl
