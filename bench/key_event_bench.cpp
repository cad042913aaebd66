// A typed character through EditView::KeyEvent (key state, key map look-up,
// then the queue) against queueing the same "Insert" command directly.
// The benchmark thread holds the run token, so the worker never runs and
// every command stays in the queue; the queue is emptied between batches.
//
// Counter: key_event_vs_queue, the time per key stroke divided by the time
// per direct queueing (the target is at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "config/config_store.h"
#include "editor/command_tracker.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"

namespace tsl {
namespace {

constexpr int kBatch = 10000;

// A view that answers what the key handling and the queue ask and ignores
// everything else.
class QuietView final : public Object<View> {
public:
    void OpenFiles(const char* const*, std::size_t) override {}
    void Close() override {}
    bool ShowDocument(Document*) override { return false; }
    void CloseDocument() override {}
    void PreviousDocument() override {}
    void NextDocument() override {}
    bool SelectDocumentByName(const char*) override { return false; }
    void Refresh() override {}
    Document* DocumentAfter(Document*) override { return nullptr; }
    std::uint64_t PageLines() override { return 20; }
    void SetCaretShape(int shape) override { caret_ = shape; }
    int GetCaretShape() override { return caret_; }
    void SetCursor(Position, Position, SelectionMode, bool) override {}
    SelectionMode GetCursor(Position* cursor, Position* anchor) override
    {
        for (Position* p : {cursor, anchor})
            if (p)
                *p = Position{};
        return SelectionMode::kNone;
    }
    Range GetVisibleRange() override { return Range{}; }
    void Scroll(std::int64_t, std::int64_t) override {}
    void ScrollCursorToTop() override {}
    void ScrollCursorToCenter() override {}
    void ScrollCursorToBottom() override {}
    void ShowMessage(const char*, const char*) override {}
    void ShowError(const char*, const char*) override {}
    Answer Ask(const char*, const char*, Answer) override { return Answer::kNone; }
    void OpenFileDialog() override {}
    Answer SaveAsDialog(char*, std::size_t) override { return Answer::kNone; }
    void FindDialog(const char*, const char*, std::uint32_t) override {}
    void GotoLineDialog(Line) override {}
    void SetStatusText(const char*) override {}
    void CancelCommands() override { tracker.Fail(); }
    void SetProgressLevel(std::uint64_t value) override { tracker.SetPendingValue(value); }
    Ref<Configuration> GetConfiguration() override { return config_; }
    void ShowMenu() override {}
    bool IsMenuBarShown() override { return false; }
    void ShowAbout() override {}

    CommandTracker tracker;

private:
    Ref<Configuration> config_ = ConfigStore::MakeMemory();
    int caret_ = kCaretInsert;
};

struct Rig {
    Rig()
    {
        view = MakeRef<QuietView>();
        if (view)
            edit = EditView::Create(view.Get(), &view->tracker);
    }
    ~Rig()
    {
        edit.Reset();
        view.Reset();
    }
    Ref<QuietView> view;
    Ref<EditView> edit;
};

// Seconds for one batch of typed characters, through the keys or directly.
double Batch(EditView& edit, bool through_keys, std::uint64_t* time)
{
    const CommandRecord* insert = Command(CommandId::kInsert);
    char text[2] = {'a', '\0'};
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
        // Alternating letters, so that no stroke is a repeat of the last.
        std::uint32_t key = (i & 1) ? 'B' : 'A';
        if (through_keys) {
            benchmark::DoNotOptimize(edit.KeyEvent(KeyStroke{key, 0, static_cast<std::uint8_t>(key + ('a' - 'A')), static_cast<std::uint32_t>(++*time)}));
        } else {
            text[0] = static_cast<char>(key + ('a' - 'A'));
            benchmark::DoNotOptimize(edit.Queue(insert, text));
        }
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    edit.FlushQueue();
    return spent.count();
}

void BM_KeyEventAgainstQueue(benchmark::State& state)
{
    Rig rig;
    if (!rig.edit) {
        state.SkipWithError("no EditView");
        return;
    }
    std::uint64_t time = 0;
    double keys = 0;
    double direct = 0;
    for (auto _ : state) {
        keys += Batch(*rig.edit, true, &time);
        direct += Batch(*rig.edit, false, &time);
    }
    state.counters["key_event_vs_queue"] = direct > 0 ? keys / direct : 0;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch * 2);
}
BENCHMARK(BM_KeyEventAgainstQueue)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
