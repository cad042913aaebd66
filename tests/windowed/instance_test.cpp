// The running instance against fake later starts: a good record is
// answered and run as a start with absolute names, every defective one is
// answered 0 and runs nothing, and an ending instance takes no more.
#include "windowed/instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/local_socket.h"
#include "foundation/run_token.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/dialog_records.h"
#include "windowed/hand_off.h"
#include "windowed/system_dialogs.h"

namespace tsl {
namespace {

// Copies each name into a string, so the list stays valid after the caller's array is gone.
// Nothing clears it: names from a second OpenFiles call would follow those of the first.
class RecordingDisplay final : public Object<Display> {
public:
    void OpenFiles(const char* const* names, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i)
            files.emplace_back(names[i]);
    }
    std::vector<std::string> files;
};

class RecordingFrontEnd final : public FrontEnd {
public:
    // Hands out a further reference to the one shared display and counts the request. The front
    // end keeps its own reference, so a test can still read `files` once the instance has let go
    // of its display.
    Ref<Display> CreateDisplay(Config*) override
    {
        ++displays;
        return Ref<Display>(display);
    }
    bool ShowTextWindow(const char*, const char*) override { return false; }
    bool ShowStartMessages(const char* text) override
    {
        messages += text;
        return true;
    }

    Ref<RecordingDisplay> display = MakeRef<RecordingDisplay>();
    int displays = 0;
    std::string messages;
};

const EditorProgram kProgram{"tslw test", SwitchTable{nullptr, 0}, 2000, nullptr};

// Lowest byte first, whatever the machine's byte order: 1 becomes 01 00 00 00.
void PutLe32(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Builds a record by hand, without the encoder's checks, so a test can pair any kind with any
// payload. The header is eight bytes, kind then payload length: Record(2, {1, 0, 0, 0}) gives 02
// 00 00 00, 04 00 00 00, 01 00 00 00.
std::vector<std::uint8_t> Record(std::uint32_t kind, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> out;
    PutLe32(&out, kind);
    PutLe32(&out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Uses the real encoder with "/D" as the start's folder, which is why the tests expect relative
// names to come back under /D. The count travels separately, so `args` needs no closing null
// pointer.
std::vector<std::uint8_t> CommandLine(const std::vector<const char*>& args)
{
    GrowBuffer out;
    EXPECT_EQ(handoff::EncodeCommandLine("/D", static_cast<int>(args.size()), args.data(), &out),
              handoff::EncodeResult::kOk);
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Size());
}

// Runs a real instance on the test's own thread while fake clients talk to its socket from other
// threads or a child process. The instance answers only while this thread processes events, so a
// test that waits for a client has to pump meanwhile.
class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chmod(dir_.Path().c_str(), 0700);
        test::TestApplication();
        // The runtime folder is a fresh temporary one, so no other instance can be found there and
        // the start has to become the instance.
        ASSERT_EQ(instance_.Settle(1, argv_), StartRole::kServe);
        instance_.Serve();
        char display[64];
        InstanceDisplay(display, sizeof display);
        char program[kPathSize];
        // The clients need the path the instance listens on, so it is worked out again here from
        // the program's path and the display. With no Wayland display and ":77.0", the display
        // part is "x::77". If the two paths differed, Send would return -3.
        ASSERT_TRUE(file::ProgramPath(program, sizeof program));
        ASSERT_TRUE(FindInstancePlace("tslw", InstanceKey(program, display), &place_));
    }

    // Sends `bytes` as a later start would and returns the answer: -1 for
    // none (the instance closed the connection), else the answer's value.
    // The instance is served meanwhile.
    int Send(const std::vector<std::uint8_t>& bytes, bool close_after_send = false)
    {
        std::atomic<bool> done{false};
        int result = -2;
        std::thread client([&] {
            local::ConnectFailure failure;
            const int fd = local::Connect(place_.socket_path, &failure);
            const std::uint64_t deadline = TickCount() + 20000;
            std::uint8_t answer[handoff::kAnswerSize];
            if (fd >= 0 && local::SendAll(fd, bytes.data(), bytes.size(), deadline)) {
                // Closes just the sending half: the instance sees the end of the input, while an
                // answer could still be read here. Without it, an instance given a short record
                // would go on waiting for the missing bytes.
                if (close_after_send)
                    shutdown(fd, SHUT_WR);
                // The answer's value is the first byte after the header. 100 is added if the
                // record is not of kind 2, so a record of the wrong kind carrying 1 gives 101 and
                // cannot pass for a real answer.
                result = local::ReceiveAll(fd, answer, sizeof answer, deadline)
                             ? static_cast<int>(answer[handoff::kHeaderSize]) +
                                   (handoff::ReadHeader(answer).kind == 2 ? 0 : 100)
                             : -1;
            } else {
                // Keeps a failed connection or send apart from -1, where the record went out but
                // no full answer came back.
                result = -3;
            }
            local::CloseDescriptor(fd);
            // Set last, on both paths, so the loop below ends even when the connection failed.
            // `result` is a plain int; the join is what makes it readable on the test's thread.
            done = true;
        });
        // The instance lives on this thread. Joining the client straight away would leave it
        // waiting for an answer that nobody is producing.
        while (!done) {
            BlockingCall outside;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        client.join();
        return result;
    }

    test::TempDir dir_;
    // The order of these members matters. The environment is set before `instance_` is built and
    // put back after it is destroyed, and the folder, declared first, goes last.
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Path().c_str()};
    test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Path().c_str()};
    test::ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
    test::ScopedEnv display_{"DISPLAY", ":77.0"};
    // A writable array, because argv takes `char*` and a string literal is const. It stands before
    // `argv_`, which points to it.
    char name_[16] = "tslw";
    char* argv_[2] = {name_, nullptr};
    RecordingFrontEnd front_end_;
    // Keeps company with `front_end_` by address, so the front end must be declared earlier in
    // order to outlive the instance.
    Instance instance_{kProgram, &front_end_};
    InstancePlace place_;
};

// Sends 64 arguments: the program's name, three chosen names and 60 generated ones. The program's
// name is not opened, so 63 files are expected, in the order given. Relative names gain "/D/",
// quotes and spaces stay as they are, and "/abs.txt" is unchanged.
TEST_F(InstanceTest, AGoodRecordIsAnsweredAndRunAsAStartWithAbsoluteNames)
{
    std::vector<const char*> args{"/bin/tslw", "b.txt", "my \"odd\" name.txt", "/abs.txt"};
    std::vector<std::string> expected{"/D/b.txt", "/D/my \"odd\" name.txt", "/abs.txt"};
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i)
        many.push_back("f" + std::to_string(i));
    // The pointers are taken in a second loop, once `many` has stopped growing. Growth moves the
    // strings, and pointers taken earlier could dangle.
    for (const std::string& name : many) {
        args.push_back(name.c_str());
        expected.push_back("/D/" + name);
    }
    EXPECT_EQ(Send(CommandLine(args)), 1);
    // No events are processed after Send returns, so the start must already have run by the time
    // the client had its answer.
    EXPECT_EQ(front_end_.displays, 1);
    EXPECT_EQ(front_end_.display->files, expected);
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(InstanceTest, EveryDefectiveRecordIsAnsweredZeroAndRunsNothing)
{
    const std::vector<std::uint8_t> good = CommandLine({"/bin/tslw", "b.txt"});
    std::vector<std::uint8_t> longer = good;
    // One byte more than the header's length announces.
    longer.push_back(0);
    std::vector<std::uint8_t> unterminated = good;
    // Overwrites the final NUL and leaves the length correct, so the text itself is the sole
    // defect.
    unterminated[unterminated.size() - 1] = 't';
    std::vector<std::uint8_t> huge;
    PutLe32(&huge, 1);
    // A header with no payload behind it, and the client keeps its end open. The refusal therefore
    // has to come from the length alone, not after waiting for bytes that never arrive.
    PutLe32(&huge, static_cast<std::uint32_t>(handoff::kMaxRecordPayload + 1));
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool close_after_send;
        int answer;
    } cases[] = {
        {"wrong kind", Record(7, std::vector<std::uint8_t>(good.begin() + 8, good.end())), false, 0},
        {"answer kind sent in", Record(2, {1, 0, 0, 0}), false, 0},
        {"longer than it says", longer, false, 0},
        {"no terminating NUL", unterminated, false, 0},
        {"past the bound", huge, false, 0},
        // A start that stops half-way gets nothing once it hangs up.
        {"short", std::vector<std::uint8_t>(good.begin(), good.end() - 3), true, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Send(c.bytes, c.close_after_send), c.answer) << c.what;
        EXPECT_EQ(front_end_.displays, 0) << c.what;
    }
    // The instance still serves.
    EXPECT_EQ(Send(good), 1);
    // Exactly one display: the count was 0 after each defective record, and this good one adds the
    // first.
    EXPECT_EQ(front_end_.displays, 1);
}

TEST_F(InstanceTest, AStartOfAnotherUserIsTurnedAway)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to connect as another user";
    // Open the way to the socket, which only the user's folder closes.
    const std::string folder = dir_.Path() + "/tslw";
    // Connecting needs search permission on both folders and write permission on the socket. With
    // these modes the file system lets the other user through, so it is the instance itself that
    // has to turn the start away.
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(chmod(place_.socket_path, 0666), 0);
    const std::vector<std::uint8_t> good = CommandLine({"/bin/tslw", "b.txt"});
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed first, since after setuid the process no longer has the right to
        // change it. The child leaves through _exit, so it never runs the fixture's teardown on
        // the parent's folder. Its codes are 2 for no change of user, 3 for no connection or send,
        // 4 for an answer and 0 for none.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        local::ConnectFailure failure;
        const int fd = local::Connect(place_.socket_path, &failure);
        std::uint8_t answer[handoff::kAnswerSize];
        const std::uint64_t deadline = TickCount() + 20000;
        if (fd < 0 || !local::SendAll(fd, good.data(), good.size(), deadline))
            _exit(3);
        _exit(local::ReceiveAll(fd, answer, sizeof answer, deadline) ? 4 : 0);
    }
    int status = -1;
    // WNOHANG returns 0 while the child runs, which leaves this thread free to serve it. If
    // waitpid fails, `status` keeps its -1, which does not count as a normal exit, and the
    // assertion below fails.
    while (waitpid(child, &status, WNOHANG) == 0) {
        BlockingCall outside;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "it was answered";
    EXPECT_EQ(front_end_.displays, 0);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
}

// What a dialog's callback was told.
struct Replies {
    // The four lists grow together, one entry per call, so the same index in each belongs to the
    // same reply.
    std::vector<DialogOutcome> outcomes;
    std::vector<std::string> names;
    std::vector<bool> more;
    std::vector<std::uint32_t> pixel_sizes;
    // `context` must be the Replies object given with the request, and it has to live until the
    // request is over. The name is copied, so it can be checked after the callback returns.
    static void Record(void* context, const DialogReply& reply)
    {
        Replies* r = static_cast<Replies*>(context);
        r->outcomes.push_back(reply.outcome);
        r->pixel_sizes.push_back(reply.pixel_size);
        r->names.emplace_back(reply.name);
        r->more.push_back(reply.more);
    }
};

// A fake helper: connects, announces `number` and, unless told otherwise,
// reads the request before `then` runs on the connection.
class FakeHelper {
public:
    // `then` runs on the helper's thread, and `place` is held by reference. What `then` writes to
    // plain variables may be read once the destructor has joined the thread, which is why the
    // tests put each helper in its own block.
    FakeHelper(const InstancePlace& place, std::uint32_t number, std::function<void(int, const std::vector<std::uint8_t>&)> then)
        : thread_([&place, number, then, this] {
              local::ConnectFailure failure;
              const int fd = local::Connect(place.socket_path, &failure);
              GrowBuffer ready;
              const std::uint64_t deadline = TickCount() + 20000;
              std::uint8_t header[handoff::kHeaderSize];
              std::vector<std::uint8_t> request;
              if (fd >= 0 && dialogs::EncodeReady(number, &ready) &&
                  local::SendAll(fd, ready.Data(), ready.Size(), deadline) &&
                  local::ReceiveAll(fd, header, sizeof header, deadline)) {
                  request.assign(header, header + sizeof header);
                  std::vector<std::uint8_t> payload(handoff::ReadHeader(header).length);
                  // If the payload does not arrive in full, `then` still runs, with just the
                  // header in `request`. Callers therefore check the size before decoding.
                  if (local::ReceiveAll(fd, payload.data(), payload.size(), deadline))
                      request.insert(request.end(), payload.begin(), payload.end());
                  then(fd, request);
              }
              local::CloseDescriptor(fd);
              // Set even when connecting or sending failed and `then` was skipped, so a test
              // waiting for Done() is not held up. The connection is already closed by then.
              done_ = true;
          })
    {
    }
    // The join processes no events, so a helper still waiting for the instance would hold up the
    // test. Pump until Done() before leaving the helper's block.
    ~FakeHelper() { thread_.join(); }
    bool Done() const { return done_; }

private:
    // Must stay ahead of `thread_`: members are initialised in this order, and the thread sets
    // this flag as soon as it finishes.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Returns when `until` holds or after 20 seconds, without saying which, so callers have to check
// the outcome themselves. `until` is tested first: if it already holds, no events are processed.
void Pump(const std::function<bool()>& until)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!until() && std::chrono::steady_clock::now() < end) {
        BlockingCall outside;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// An accepted file result from the real encoder. The number is a parameter so that a test can
// answer for the wrong request, and `more` says whether further files follow for the same one.
std::vector<std::uint8_t> ResultRecord(std::uint32_t number, bool more, const std::string& name)
{
    dialogs::Result result;
    result.number = number;
    result.kind = dialogs::DialogKind::kOpen;
    result.shown = true;
    result.result = dialogs::DialogResult::kAccepted;
    result.more = more;
    result.name = name.c_str();
    GrowBuffer out;
    EXPECT_TRUE(dialogs::EncodeResult(result, &out));
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Size());
}

void SendBytes(int fd, const std::vector<std::uint8_t>& bytes)
{
    EXPECT_TRUE(local::SendAll(fd, bytes.data(), bytes.size(), TickCount() + 20000));
}

TEST_F(InstanceTest, AHelperGetsItsRequestAndItsResultsReachTheCallback)
{
    // The launched program exits at once and never connects; a FakeHelper thread that knows the
    // request's number takes its place. The second value is how long a helper may take to report,
    // and the setting outlives the test, so it is put back at the end.
    SetHelperProgram("/bin/true", 20000);
    Replies replies;
    const std::uint32_t number = RequestDialog(dialogs::DialogKind::kOpen, "/start here", Replies::Record, &replies);
    ASSERT_NE(number, 0u);
    std::string folder, filters;
    {
        FakeHelper helper(place_, number, [&](int fd, const std::vector<std::uint8_t>& request) {
            dialogs::Request read;
            if (request.size() > handoff::kHeaderSize &&
                dialogs::DecodeRequest(request.data() + handoff::kHeaderSize, request.size() - handoff::kHeaderSize, &read)) {
                folder = read.folder;
                filters = read.filters;
            }
            // Three results on one connection. `more` is true on the first two and false on the
            // last, which ends the request, so three replies are expected and then nothing
            // pending.
            SendBytes(fd, ResultRecord(number, true, "/d/one"));
            SendBytes(fd, ResultRecord(number, true, "/d/two \"2\""));
            SendBytes(fd, ResultRecord(number, false, "/d/three"));
        });
        Pump([&] { return replies.outcomes.size() == 3 && helper.Done(); });
    }
    EXPECT_EQ(folder, "/start here");
    EXPECT_EQ(filters, dialogs::kFileFilters);
    EXPECT_EQ(replies.names, (std::vector<std::string>{"/d/one", "/d/two \"2\"", "/d/three"}));
    EXPECT_EQ(replies.more, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(PendingDialogs(), 0u);
    SetHelperProgram(nullptr, kHelperReadyMs);
}

TEST_F(InstanceTest, AFontHelperGetsTheFaceComesForwardWhenAskedAndItsFontReachesTheCallback)
{
    SetHelperProgram("/bin/true", 20000);
    // A result of 0 means no request was made. The null context is harmless for that reason:
    // Replies::Record would write through it if it were ever called.
    EXPECT_EQ(RequestFontDialog("", 17, Replies::Record, nullptr), 0u) << "a font request names a face";
    EXPECT_EQ(RequestFontDialog("Mono", dialogs::kMaxFontPixels + 1, Replies::Record, nullptr), 0u);
    // In both cases the helper claims acceptance. The second answers a font request with a file
    // result, so the callback must hear kNotShown instead.
    const struct {
        const char* what;
        dialogs::DialogKind answered_kind;
        DialogOutcome outcome;
    } cases[] = {
        {"the font", dialogs::DialogKind::kFont, DialogOutcome::kAccepted},
        {"a file for a font", dialogs::DialogKind::kOpen, DialogOutcome::kNotShown},
    };
    for (const auto& c : cases) {
        Replies replies;
        const std::uint32_t number = RequestFontDialog("Some Mono \"Face\"", 17, Replies::Record, &replies);
        ASSERT_NE(number, 0u) << c.what;
        std::atomic<bool> requested{false};
        std::atomic<bool> raised{false};
        dialogs::Request read;
        std::vector<std::uint8_t> request_bytes;
        {
            FakeHelper helper(place_, number, [&](int fd, const std::vector<std::uint8_t>& request) {
                request_bytes = request;
                requested = true;
                std::uint8_t raise[handoff::kHeaderSize + 4];
                std::uint32_t raise_number = 0;
                // The helper waits here before it sends its result, so the request is still open
                // when the test raises it. `raised` becomes true only for a complete record of the
                // raise kind with this request's number. The result is sent either way, so a
                // failed check does not leave the test waiting.
                raised = local::ReceiveAll(fd, raise, sizeof raise, TickCount() + 20000) &&
                         handoff::ReadHeader(raise).kind == static_cast<std::uint32_t>(handoff::RecordKind::kDialogRaise) &&
                         dialogs::DecodeRaise(raise + handoff::kHeaderSize, 4, &raise_number) && raise_number == number;
                dialogs::Result result;
                result.number = number;
                result.kind = c.answered_kind;
                result.shown = true;
                result.result = dialogs::DialogResult::kAccepted;
                result.name = c.answered_kind == dialogs::DialogKind::kFont ? "Other Mono" : "/d/f";
                result.pixel_size = c.answered_kind == dialogs::DialogKind::kFont ? 23 : 0;
                GrowBuffer out;
                EXPECT_TRUE(dialogs::EncodeResult(result, &out));
                SendBytes(fd, std::vector<std::uint8_t>(out.Data(), out.Data() + out.Size()));
            });
            // The raise has to wait until the helper has its request; `requested` is atomic
            // because it is set on the helper's thread and polled here.
            Pump([&] { return requested.load(); });
            // A second Font item while the dialog is up asks for it again.
            EXPECT_TRUE(RaiseDialog(number)) << c.what;
            Pump([&] { return helper.Done() && PendingDialogs() == 0; });
        }
        // Stops the test before the subtraction below, which would wrap round to a huge size if
        // fewer bytes than a header had arrived.
        ASSERT_GT(request_bytes.size(), handoff::kHeaderSize) << c.what;
        ASSERT_TRUE(dialogs::DecodeRequest(request_bytes.data() + handoff::kHeaderSize,
                                           request_bytes.size() - handoff::kHeaderSize, &read))
            << c.what;
        EXPECT_EQ(read.kind, dialogs::DialogKind::kFont) << c.what;
        EXPECT_STREQ(read.face, "Some Mono \"Face\"") << c.what;
        EXPECT_EQ(read.pixel_size, 17u) << c.what;
        EXPECT_TRUE(raised) << c.what;
        ASSERT_EQ(replies.outcomes.size(), 1u) << c.what;
        EXPECT_EQ(replies.outcomes[0], c.outcome) << c.what;
        if (c.outcome == DialogOutcome::kAccepted) {
            EXPECT_EQ(replies.names[0], "Other Mono");
            EXPECT_EQ(replies.pixel_sizes[0], 23u);
        }
        EXPECT_FALSE(RaiseDialog(number)) << "a finished request is not raised";
    }
    SetHelperProgram(nullptr, kHelperReadyMs);
}

TEST_F(InstanceTest, AHelperThatFailsInAnyWayEndsItsRequestOnce)
{
    SetHelperProgram("/bin/true", 20000);
    // Each action runs after the helper has read its request, and then the connection closes. The
    // empty one is a plain hang-up, and `n + 1` is a number that does not match the request on
    // this connection.
    const struct {
        const char* what;
        std::function<void(int, std::uint32_t)> act;
    } cases[] = {
        {"hangs up", [](int, std::uint32_t) {}},
        {"answers for another request", [](int fd, std::uint32_t n) { SendBytes(fd, ResultRecord(n + 1, false, "/d/f")); }},
        {"sends a name without its NUL",
         [&](int fd, std::uint32_t n) {
             // Changes the last byte alone, so the header's length still matches and the defect
             // lies in the text.
             std::vector<std::uint8_t> bytes = ResultRecord(n, false, "/d/f");
             bytes.back() = 'x';
             SendBytes(fd, bytes);
         }},
        {"sends a record of another kind", [](int fd, std::uint32_t) { SendBytes(fd, Record(1, {0, 0, 0, 0})); }},
        {"dies after one of several files", [](int fd, std::uint32_t n) { SendBytes(fd, ResultRecord(n, true, "/d/f")); }},
    };
    for (const auto& c : cases) {
        Replies replies;
        const std::uint32_t number = RequestDialog(dialogs::DialogKind::kOpen, "/", Replies::Record, &replies);
        ASSERT_NE(number, 0u);
        {
            FakeHelper helper(place_, number, [&](int fd, const std::vector<std::uint8_t>&) { c.act(fd, number); });
            Pump([&] { return helper.Done() && PendingDialogs() == 0; });
        }
        ASSERT_FALSE(replies.outcomes.empty()) << c.what;
        // Looks at the last reply rather than a count of one: the helper that dies part-way has
        // already delivered a file with `more` true. The closing reply must carry `more` false, so
        // that the caller stops waiting for further files.
        EXPECT_EQ(replies.outcomes.back(), DialogOutcome::kNotShown) << c.what;
        EXPECT_FALSE(replies.more.back()) << c.what;
        EXPECT_EQ(PendingDialogs(), 0u) << c.what;
    }
    SetHelperProgram(nullptr, kHelperReadyMs);
}

TEST_F(InstanceTest, AHelperThatNeverComesIsReportedAndAStrangerIsTurnedAway)
{
    // A short wait this time, because no helper ever reports with this request's number.
    SetHelperProgram("/bin/true", 200);
    Replies replies;
    const std::uint32_t number = RequestDialog(dialogs::DialogKind::kOpen, "/", Replies::Record, &replies);
    ASSERT_NE(number, 0u);
    // A helper naming a request nobody made is answered 0.
    std::vector<std::uint8_t> answer;
    {
        // FakeHelper reads whatever record comes back, so `got` holds the refusal here rather than
        // a request.
        FakeHelper stranger(place_, number + 100, [&](int, const std::vector<std::uint8_t>& got) { answer = got; });
        Pump([&] { return stranger.Done(); });
    }
    ASSERT_EQ(answer.size(), handoff::kAnswerSize);
    EXPECT_EQ(handoff::ReadAnswer(answer.data()), handoff::Answer::kRefused);
    Pump([&] { return !replies.outcomes.empty(); });
    // Exactly one reply, and it is kNotStarted, whereas a helper that connected and then failed
    // gives kNotShown. The stranger's refusal did not reach this callback.
    EXPECT_EQ(replies.outcomes, std::vector<DialogOutcome>{DialogOutcome::kNotStarted});
    EXPECT_EQ(PendingDialogs(), 0u);
    // A cancelled request calls nobody back.
    SetHelperProgram("/bin/true", 20000);
    Replies cancelled;
    const std::uint32_t other = RequestDialog(dialogs::DialogKind::kOpen, "/", Replies::Record, &cancelled);
    // The checks follow with no events processed in between, so the request has to be gone when
    // CancelDialog returns.
    CancelDialog(other);
    EXPECT_EQ(PendingDialogs(), 0u);
    EXPECT_TRUE(cancelled.outcomes.empty());
    SetHelperProgram(nullptr, kHelperReadyMs);
}

TEST_F(InstanceTest, AnEndedInstanceTakesNoMoreStarts)
{
    // More than a question: once it returns true, the instance has stopped listening and given up
    // its lock, as the checks below require.
    ASSERT_TRUE(instance_.MayEnd());
    // Starts as kNone, so the check for kNoServer shows that Connect itself reported the reason.
    local::ConnectFailure failure = local::ConnectFailure::kNone;
    EXPECT_LT(local::Connect(place_.socket_path, &failure), 0);
    EXPECT_EQ(failure, local::ConnectFailure::kNoServer);
    // The lock is free for the next instance.
    const int lock = local::OpenLock(place_.lock_path);
    // The lock belongs to an open file, not to the process, so this separately opened descriptor
    // would be refused if the instance still held it.
    EXPECT_TRUE(local::TryLock(lock));
    local::CloseDescriptor(lock);
}

}  // namespace
}  // namespace tsl
