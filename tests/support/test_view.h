// A headless view for tests of the editing core. Its state half is the
// core's ViewBase, as in every front end, so cursor, selection, scrolling and
// the document ring behave as in the product; it records the calls it gets
// and what the base asks it to repaint, answers questions and dialogs from a
// script, and owns an EditView with its embedded CommandTracker like a real
// front end. Its page is 21 rows by 80 columns (20 page lines) unless set.
// Tests hold the run token (they are the first editor thread) and let the
// worker run with RunUntilIdle.
//
// The text a test works on is shown as an unnamed document (SetText); like
// a view without documents, Query answers only "TEXTSTREAM".
//
// Commands can be scripted: Script(name, function) makes the EditView's
// command hook run the function instead of the command's handler.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "editor/command_tracker.h"
#include "editor/document.h"
#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"
#include "editor/view_base.h"
#include "foundation/run_token.h"
#include "tests/support/wait_until_idle.h"

namespace tsl::test {

class TestView final : public Object<ViewBase>, public ProgressSink {
public:
    // The view with its EditView; the configuration is an empty in-memory
    // one unless given. Null when the EditView cannot be made.
    static Ref<TestView> Create(Configuration* config = nullptr)
    {
        Ref<TestView> view = Ref<TestView>::Adopt(new (std::nothrow) TestView);
        if (!view)
            return nullptr;
        view->config = config ? Ref<Configuration>::Share(config) : Ref<Configuration>(ConfigStore::MakeMemory());
        view->tracker.SetSink(view.Get());
        view->edit_view = EditView::Create(view.Get(), &view->tracker);
        if (!view->edit_view)
            return nullptr;
        view->edit_view->SetCommandHook(&TestView::Hook, view.Get());
        view->SetPageLines(20);
        return view;
    }

    // Ends the EditView (the view's close); the view stays for inspection.
    void Shutdown()
    {
        Ref<EditView> ending = std::move(edit_view);
        ending.Reset();
    }

    // Gives the worker the token until nothing is queued or running;
    // false after about `timeout_ms`.
    bool RunUntilIdle(int timeout_ms = 20000) { return WaitUntilIdle(edit_view.Get(), timeout_ms); }

    // --- The text and the cursor --------------------------------------------------
    // Shows `shown` as a new unnamed document (none: shows nothing new); the
    // cursor starts at (0, 0). False when the document cannot be made.
    bool SetText(Ref<EditText> shown)
    {
        if (!shown)
            return false;
        Ref<Document> document = Document::Make(config.Get());
        if (!document)
            return false;
        document->SetText(shown);
        return ViewBase::ShowDocument(document.Get());
    }
    // The shown text, or none.
    EditText* Text() const { return State().Shown() ? State().Shown()->Text() : nullptr; }
    // Sets the cursor state as it stands, no rule applied.
    void Place(const Position& cursor, const Position& anchor, SelectionMode mode)
    {
        Mutable().Place(cursor, anchor, mode);
    }
    Position Cursor() const { return State().Cursor(); }
    Position Anchor() const { return State().Anchor(); }
    SelectionMode Mode() const { return State().Mode(); }
    // A page of `lines` page lines: one row more, 80 columns.
    void SetPageLines(std::uint64_t lines) { SetPage(Line{lines + 1}, Column{80}); }
    // Sets the page.
    void SetPageSize(Line rows, Column width) { SetPage(rows, width); }
    void SetRowsCovered(Line top, Line bottom) { SetMargins(top, bottom); }

    // --- Scripting -------------------------------------------------------------
    using Script = std::function<void(const CommandContext&)>;
    // Runs `script` instead of the handler of the named command.
    void ScriptCommand(const char* name, Script script) { scripts[name] = std::move(script); }
    // Every command that reached the hook: its name and arguments joined by
    // "|" ("Insert|a").
    std::vector<std::string> ran;

    // --- Recorded calls and answers ---------------------------------------------
    std::vector<std::string> calls;  // "Refresh", "SetStatusText(file saved)", ...
    // What the view base asked to repaint, and how often it scrolled.
    std::vector<LineSpan> repaints;
    int scrolls = 0;
    std::vector<std::uint64_t> progress_levels;  // every SetProgressLevel value
    std::vector<std::string> errors;  // ShowCommandError as "name: message"
    std::deque<int> answers;  // answers of Ask; empty: the default answer
    struct SaveAsAnswer {
        int answer;
        std::string name;
    };
    std::deque<SaveAsAnswer> save_as_answers;  // empty: cancel
    // Ask then waits (token given up) until CancelCommands, and answers cancel.
    bool block_in_ask = false;
    bool waiting_in_ask = false;
    int cancels = 0;
    int closes = 0;

    // --- The sink's view of the progress ------------------------------------------
    struct ProgressReport {
        bool idle;
        std::uint64_t pending;
        std::uint64_t total;
        std::uint64_t position;
    };
    std::vector<ProgressReport> reports;
    // Called with every report (after it was recorded).
    std::function<void(const ProgressReport&)> on_progress;

    // --- View state -------------------------------------------------------------
    Ref<Configuration> config;
    CommandTracker tracker;
    Ref<EditView> edit_view;
    int caret = kCaretInsert;
    bool menu_bar = false;

    std::size_t CountCalls(const std::string& call) const
    {
        std::size_t n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    // --- Interface ----------------------------------------------------------------
    Interface* Query(const char* name) override
    {
        if (name && std::strcmp(name, kTextStreamName) == 0)
            return QueryShown(name);
        return nullptr;
    }
    void OpenFiles(const char* const* names, std::size_t count) override
    {
        calls.push_back("OpenFiles");
        if (edit_view)
            edit_view->OpenFiles(names, count);
    }
    void Close() override
    {
        calls.push_back("Close");
        ++closes;
    }
    bool ShowDocument(Document* document) override
    {
        calls.push_back("ShowDocument");
        return ViewBase::ShowDocument(document);
    }
    void CloseDocument() override
    {
        calls.push_back("CloseDocument");
        ViewBase::CloseDocument();
    }
    void PreviousDocument() override
    {
        calls.push_back("PreviousDocument");
        ViewBase::PreviousDocument();
    }
    void NextDocument() override
    {
        calls.push_back("NextDocument");
        ViewBase::NextDocument();
    }
    bool SelectDocumentByName(const char* name) override
    {
        calls.push_back(std::string("SelectDocumentByName(") + (name ? name : "") + ")");
        return ViewBase::SelectDocumentByName(name);
    }
    void Refresh() override
    {
        calls.push_back("Refresh");
        ViewBase::Refresh();
    }
    void SetCaretShape(int shape) override { caret = shape; }
    int GetCaretShape() override { return caret; }
    void SetCursor(Position c, Position a, SelectionMode m, bool follow) override
    {
        calls.push_back("SetCursor");
        ViewBase::SetCursor(c, a, m, follow);
    }
    void Scroll(std::int64_t lines, std::int64_t columns) override
    {
        calls.push_back("Scroll(" + std::to_string(lines) + "," + std::to_string(columns) + ")");
        ViewBase::Scroll(lines, columns);
    }
    void ScrollCursorToTop() override
    {
        calls.push_back("ScrollCursorToTop");
        ViewBase::ScrollCursorToTop();
    }
    void ScrollCursorToCenter() override
    {
        calls.push_back("ScrollCursorToCenter");
        ViewBase::ScrollCursorToCenter();
    }
    void ScrollCursorToBottom() override
    {
        calls.push_back("ScrollCursorToBottom");
        ViewBase::ScrollCursorToBottom();
    }
    void ShowMessage(const char* title, const char* message) override
    {
        calls.push_back(std::string("ShowMessage(") + (title ? title : "") + "," + message + ")");
    }
    void ShowError(const char* title, const char* message) override
    {
        calls.push_back(std::string("ShowError(") + (title ? title : "") + "," + message + ")");
    }
    Answer Ask(const char*, const char* question, Answer default_answer) override
    {
        calls.push_back(std::string("Ask(") + question + ")");
        if (block_in_ask) {
            progress::BeginWait();
            waiting_in_ask = true;
            int seen = cancels;
            while (cancels == seen)
                Wait(1);
            waiting_in_ask = false;
            progress::EndWait();
            return Answer::kCancel;
        }
        if (answers.empty())
            return default_answer;
        const int answer = answers.front();
        answers.pop_front();
        return AnswerOfNumber(answer);
    }
    void OpenFileDialog() override { calls.push_back("OpenFileDialog"); }
    Answer SaveAsDialog(char* buffer, std::size_t size) override
    {
        calls.push_back(std::string("SaveAsDialog(") + buffer + ")");
        if (save_as_answers.empty())
            return Answer::kCancel;
        SaveAsAnswer a = save_as_answers.front();
        save_as_answers.pop_front();
        std::snprintf(buffer, size, "%s", a.name.c_str());
        return AnswerOfNumber(a.answer);
    }
    void FindDialog(const char* search, const char* replace, std::uint32_t options) override
    {
        calls.push_back(std::string("FindDialog(") + search + "," + replace + "," + std::to_string(options) + ")");
    }
    void GotoLineDialog(Line l) override { calls.push_back("GotoLineDialog(" + std::to_string(l.Get()) + ")"); }
    void SetStatusText(const char* status) override { calls.push_back(std::string("SetStatusText(") + status + ")"); }
    void CancelCommands() override
    {
        ++cancels;
        tracker.Fail();
    }
    void SetProgressLevel(std::uint64_t value) override
    {
        progress_levels.push_back(value);
        tracker.SetPendingValue(value);
    }
    Ref<Configuration> GetConfiguration() override { return config; }
    void ShowMenu() override { calls.push_back("ShowMenu"); }
    bool IsMenuBarShown() override { return menu_bar; }
    void ShowAbout() override { calls.push_back("ShowAbout"); }

    // --- Sink -------------------------------------------------------------------
    void ProgressChanged(bool idle, std::uint64_t pending, std::uint64_t total, std::uint64_t position) override
    {
        reports.push_back({idle, pending, total, position});
        if (on_progress)
            on_progress(reports.back());
    }
    void ShowCommandError(const char* name, const char* message) override
    {
        errors.push_back(std::string(name) + ": " + message);
    }

    EditView* Edit() const override { return edit_view.Get(); }

private:
    TestView() = default;
    ~TestView() override
    {
        Shutdown();
        ReleaseDocuments();
    }

    // --- The base's hooks: nothing to draw ---------------------------------------
    void OnLinesChanged(Line first, Line last) override { repaints.push_back({first, last}); }
    void OnScrolled() override { ++scrolls; }
    void OnLayoutChanged() override {}
    void OnCaretMoved() override {}
    void OnStatusChanged(const char*) override {}

    static bool Hook(void* data, const CommandContext& context)
    {
        auto* self = static_cast<TestView*>(data);
        std::string entry = context.command->name;
        for (std::size_t i = 1; i <= context.count; ++i)
            entry += std::string("|") + context.args[i];
        self->ran.push_back(entry);
        auto it = self->scripts.find(context.command->name);
        if (it == self->scripts.end())
            return false;
        it->second(context);
        return true;
    }

    std::map<std::string, Script> scripts;
};

}  // namespace tsl::test
