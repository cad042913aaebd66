// The command machinery: one-character "Insert" commands through the
// command queue and the worker thread of an EditView.
//
//   BM_BacklogCost/<backlog>  cost of one command (queued at the end, taken
//                             from the front, run) while <backlog> commands
//                             wait behind it; counter ratio_to_10 compares it
//                             with a backlog of 10 measured in the same run.
//   BM_Throughput             1,000,000 commands queued and run, against the
//                             same insertions with an undo checkpoint each
//                             called directly (counter ratio).
//   BM_ThroughputRealHandlers the same typing through the real "Insert" and
//                             "NewLine" handlers, against the direct calls.
//   BM_MacroReplay            a 100,000-command quick macro replayed, against
//                             the same commands queued one by one (ratio).
//   BM_TypeAheadMemory        bytes of queue per waiting command, and bytes
//                             of memory its chunks hold per command.
//
// The commands' work is the insertion the "Insert" handler makes (the text's
// InsertText at the cursor, the cursor moved after it); the bench runs it
// through the EditView's command hook, so only the machinery differs from the
// direct calls. Every 60 characters a line feed is typed instead, so lines
// stay short.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "bench/bench_support.h"
#include "config/config_store.h"
#include "editor/command_tracker.h"
#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"
#include "editor/undo_layer.h"
#include "foundation/run_token.h"

namespace tsl {
namespace {

using bench::Clock;

constexpr std::uint64_t kLineWidth = 60;

// A view with no display: cursor state and the text, nothing recorded.
class BenchView final : public Object<View> {
public:
    static Ref<BenchView> Create()
    {
        Ref<BenchView> view = Ref<BenchView>::Adopt(new (std::nothrow) BenchView);
        if (!view)
            return nullptr;
        view->config_ = ConfigStore::MakeMemory();
        view->text = EditText::Create();
        view->edit_view = EditView::Create(view.Get(), &view->tracker_);
        if (!view->text || !view->edit_view)
            return nullptr;
        return view;
    }
    void Shutdown() { edit_view.Reset(); }

    Interface* Query(const char* name) override
    {
        return std::strcmp(name, kTextStreamName) == 0 ? text->Query(name) : nullptr;
    }
    void OpenFiles(const char* const*, std::size_t) override {}
    void Close() override {}
    bool ShowDocument(Document*) override { return false; }
    void CloseDocument() override {}
    void PreviousDocument() override {}
    void NextDocument() override {}
    bool SelectDocumentByName(const char*) override { return false; }
    void Refresh() override {}
    Document* DocumentAfter(Document*) override { return nullptr; }
    std::uint64_t PageLines() override { return 40; }
    void SetCaretShape(int) override {}
    int GetCaretShape() override { return kCaretInsert; }
    void SetCursor(Position c, Position, SelectionMode, bool) override { cursor = c; }
    SelectionMode GetCursor(Position* c, Position* a) override
    {
        if (c)
            *c = cursor;
        if (a)
            *a = cursor;
        return SelectionMode::kNone;
    }
    Range GetVisibleRange() override { return Range{}; }
    void Scroll(std::int64_t, std::int64_t) override {}
    void ScrollCursorToTop() override {}
    void ScrollCursorToCenter() override {}
    void ScrollCursorToBottom() override {}
    void ShowMessage(const char*, const char*) override {}
    void ShowError(const char*, const char*) override {}
    Answer Ask(const char*, const char*, Answer answer) override { return answer; }
    void OpenFileDialog() override {}
    Answer SaveAsDialog(char*, std::size_t) override { return Answer::kCancel; }
    void FindDialog(const char*, const char*, std::uint32_t) override {}
    void GotoLineDialog(Line) override {}
    void SetStatusText(const char*) override {}
    void CancelCommands() override { tracker_.Fail(); }
    void SetProgressLevel(std::uint64_t value) override { tracker_.SetPendingValue(value); }
    Ref<Configuration> GetConfiguration() override { return config_; }
    void ShowMenu() override {}
    bool IsMenuBarShown() override { return false; }
    void ShowAbout() override {}

    Ref<EditText> text;
    Ref<EditView> edit_view;
    Position cursor;

private:
    BenchView() = default;
    ~BenchView() override = default;

    CommandTracker tracker_;
    Ref<Configuration> config_;
};

// The insertion of one typed character at `cursor`; a line feed ends each
// line of kLineWidth characters.
bool TypeOne(EditText* text, Position* cursor, const char* character)
{
    if (cursor->column.Get() >= kLineWidth) {
        if (!text->InsertText(*cursor, "\n"))
            return false;
        *cursor = Position{cursor->line + 1, Column{0}};
        return true;
    }
    if (!text->InsertText(*cursor, character))
        return false;
    cursor->column += 1;
    return true;
}

// The hook: runs "Insert" like its handler; with a refill target it queues
// one more Insert per run, so the backlog stays the same, and it notes the
// time of the first and the last measured run.
struct Runner {
    BenchView* view = nullptr;
    std::uint64_t runs = 0;
    std::uint64_t measure = 0;  // runs to time; 0 for no refill
    Clock::time_point first;
    Clock::time_point last;

    static bool Hook(void* data, const CommandContext& context)
    {
        auto* self = static_cast<Runner*>(data);
        if (CommandIdOf(context.command) != CommandId::kInsert)
            return false;
        Position cursor = self->view->cursor;
        if (!TypeOne(context.text, &cursor, context.Arg(1)))
            progress::Fail();
        context.view->SetCursor(cursor, cursor, SelectionMode::kNone, false);
        context.edit_view->SetCurrentEdited();
        if (self->runs++ == 0)
            self->first = Clock::now();
        if (self->measure) {
            if (self->runs == self->measure) {
                self->last = Clock::now();
                context.edit_view->FlushQueue();
            } else {
                context.edit_view->Queue(Command(CommandId::kInsert), "a");
            }
        }
        self->last = Clock::now();
        return true;
    }
};

// Lets the worker run (token given up) until the queue is empty.
void RunUntilIdle(EditView* edit_view)
{
    while (edit_view->PendingCount() > 0 || edit_view->IsRunning() || !edit_view->IsWorkerIdle())
        Wait(1);
}

double SecondsBetween(Clock::time_point a, Clock::time_point b) { return bench::Seconds(a, b); }

// Seconds per command with `backlog` commands waiting behind it.
double BacklogCost(std::uint64_t backlog, std::uint64_t measured)
{
    Ref<BenchView> view = BenchView::Create();
    if (!view)
        return 0;
    Runner runner{view.Get(), 0, measured, {}, {}};
    view->edit_view->SetCommandHook(&Runner::Hook, &runner);
    for (std::uint64_t i = 0; i < backlog; ++i)
        view->edit_view->Queue(Command(CommandId::kInsert), "a");
    RunUntilIdle(view->edit_view.Get());
    double seconds = SecondsBetween(runner.first, runner.last) / static_cast<double>(measured - 1);
    view->Shutdown();
    return seconds;
}

void BM_BacklogCost(benchmark::State& state)
{
    const auto backlog = static_cast<std::uint64_t>(state.range(0));
    constexpr std::uint64_t kMeasured = 200000;
    // The best of the runs, taken in turns with the backlog of 10, so that
    // both see the same machine.
    double cost = 1e9;
    double base = 1e9;
    for (auto _ : state) {
        double c = BacklogCost(backlog, kMeasured);
        double b = BacklogCost(10, kMeasured);
        cost = std::min(cost, c);
        base = std::min(base, b);
        state.SetIterationTime(c);
    }
    state.counters["ns_per_command"] = cost * 1e9;
    state.counters["ns_per_command_10"] = base * 1e9;
    state.counters["ratio_to_10"] = base > 0 ? cost / base : 0;
}
BENCHMARK(BM_BacklogCost)->Arg(10)->Arg(100000)->UseManualTime()->Iterations(7)->Unit(benchmark::kNanosecond);

// Seconds for `count` commands queued at once and run.
double QueuedRun(std::uint64_t count)
{
    Ref<BenchView> view = BenchView::Create();
    if (!view)
        return 0;
    Runner runner{view.Get(), 0, 0, {}, {}};
    view->edit_view->SetCommandHook(&Runner::Hook, &runner);
    Clock::time_point start = Clock::now();
    for (std::uint64_t i = 0; i < count; ++i)
        view->edit_view->Queue(Command(CommandId::kInsert), "a");
    RunUntilIdle(view->edit_view.Get());
    double seconds = SecondsBetween(start, runner.last);
    view->Shutdown();
    return seconds;
}

// Seconds for the same insertions with a checkpoint each, called directly.
double DirectRun(std::uint64_t count)
{
    Ref<EditText> text = EditText::Create();
    if (!text)
        return 0;
    Position cursor;
    Clock::time_point start = Clock::now();
    for (std::uint64_t i = 0; i < count; ++i) {
        text->AddCheckpoint(false, CursorRecord{0, cursor, cursor});
        TypeOne(text.Get(), &cursor, "a");
    }
    return SecondsBetween(start, Clock::now());
}

void BM_Throughput(benchmark::State& state)
{
    constexpr std::uint64_t kCount = 1000000;
    double queued = 0;
    double direct = 0;
    direct = 1e9;
    queued = 1e9;
    for (auto _ : state) {
        double d = DirectRun(kCount);
        double q = QueuedRun(kCount);
        direct = std::min(direct, d);
        queued = std::min(queued, q);
        state.SetIterationTime(q);
    }
    state.counters["direct_ms"] = direct * 1e3;
    state.counters["queued_ms"] = queued * 1e3;
    state.counters["ratio"] = direct > 0 ? queued / direct : 0;
}
BENCHMARK(BM_Throughput)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same typing through the real "Insert" and "NewLine" handlers (which
// also look at the selection and the caret shape), against the direct calls.
double HandlerRun(std::uint64_t count)
{
    Ref<BenchView> view = BenchView::Create();
    if (!view)
        return 0;
    EditView* edit_view = view->edit_view.Get();
    Clock::time_point start = Clock::now();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i % (kLineWidth + 1) == kLineWidth)
            edit_view->QueueCommand(Command(CommandId::kNewLine));
        else
            edit_view->Queue(Command(CommandId::kInsert), "a");
    }
    RunUntilIdle(edit_view);
    double seconds = SecondsBetween(start, Clock::now());
    view->Shutdown();
    return seconds;
}

void BM_ThroughputRealHandlers(benchmark::State& state)
{
    constexpr std::uint64_t kCount = 1000000;
    double handlers = 1e9;
    double direct = 1e9;
    for (auto _ : state) {
        double d = DirectRun(kCount);
        double h = HandlerRun(kCount);
        direct = std::min(direct, d);
        handlers = std::min(handlers, h);
        state.SetIterationTime(h);
    }
    state.counters["direct_ms"] = direct * 1e3;
    state.counters["handlers_ms"] = handlers * 1e3;
    state.counters["ratio"] = direct > 0 ? handlers / direct : 0;
}
BENCHMARK(BM_ThroughputRealHandlers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MacroReplay(benchmark::State& state)
{
    constexpr std::uint64_t kCount = 100000;
    double replay = 1e9;
    double queued = 1e9;
    for (auto _ : state) {
        queued = std::min(queued, QueuedRun(kCount));
        Ref<BenchView> view = BenchView::Create();
        if (!view)
            break;
        Runner runner{view.Get(), 0, 0, {}, {}};
        EditView* edit_view = view->edit_view.Get();
        edit_view->SetCommandHook(&Runner::Hook, &runner);
        edit_view->QueueCommand(Command(CommandId::kQuickMacroRecord));
        for (std::uint64_t i = 0; i < kCount; ++i)
            edit_view->Queue(Command(CommandId::kInsert), "a");
        edit_view->QueueCommand(Command(CommandId::kQuickMacroRecord));
        RunUntilIdle(edit_view);
        if (edit_view->QuickMacroCount() != kCount) {
            state.SkipWithError("the macro was not recorded whole");
            view->Shutdown();
            break;
        }
        Clock::time_point start = Clock::now();
        edit_view->QueueCommand(Command(CommandId::kQuickMacroPlay));
        RunUntilIdle(edit_view);
        replay = std::min(replay, SecondsBetween(start, runner.last));
        view->Shutdown();
        state.SetIterationTime(replay);
    }
    state.counters["queued_ms"] = queued * 1e3;
    state.counters["replay_ms"] = replay * 1e3;
    state.counters["ratio"] = queued > 0 ? replay / queued : 0;
}
BENCHMARK(BM_MacroReplay)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TypeAheadMemory(benchmark::State& state)
{
    constexpr std::uint64_t kCount = 100000;
    double per_command = 0;
    double memory_per_command = 0;
    for (auto _ : state) {
        Ref<BenchView> view = BenchView::Create();
        if (!view)
            break;
        for (std::uint64_t i = 0; i < kCount; ++i)
            view->edit_view->Queue(Command(CommandId::kInsert), "a");
        per_command = static_cast<double>(view->edit_view->QueueSize()) / static_cast<double>(kCount);
        memory_per_command = static_cast<double>(view->edit_view->QueueMemory()) / static_cast<double>(kCount);
        view->edit_view->FlushQueue();
        view->Shutdown();
    }
    state.counters["queue_bytes_per_command"] = per_command;
    state.counters["memory_bytes_per_command"] = memory_per_command;
}
BENCHMARK(BM_TypeAheadMemory)->Iterations(1);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
