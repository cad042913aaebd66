// A headless view for tests of the file commands, on the core's ViewBase
// like every front end (so it shows, switches and closes documents as they
// do): it records the ring calls and the questions it gets, answers them
// from a script, and owns an EditView with its embedded CommandTracker. Its
// page is 21 rows by 80 columns. Tests hold the run token and let the worker
// run with RunUntilIdle.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "editor/command_tracker.h"
#include "editor/document.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"
#include "editor/view_base.h"
#include "foundation/run_token.h"
#include "tests/support/wait_until_idle.h"

namespace tsl::test {

class DocumentView final : public Object<ViewBase>, public ProgressSink {
public:
    static Ref<DocumentView> Create(Configuration* config)
    {
        Ref<DocumentView> view = Ref<DocumentView>::Adopt(new (std::nothrow) DocumentView);
        if (!view)
            return nullptr;
        view->config = Ref<Configuration>::Share(config);
        view->tracker.SetSink(view.Get());
        view->edit_view = EditView::Create(view.Get(), &view->tracker);
        if (!view->edit_view)
            return nullptr;
        view->SetPage(Line{21}, Column{80});
        return view;
    }

    // Ends the EditView first (the worker stops), then the documents.
    void Shutdown()
    {
        Ref<EditView> ending = std::move(edit_view);
        ending.Reset();
        ReleaseDocuments();
    }

    bool RunUntilIdle(int timeout_ms = 20000) { return WaitUntilIdle(edit_view.Get(), timeout_ms); }

    // Runs one command with arguments and waits for it.
    void Run(const char* name, const char* arg = nullptr)
    {
        // A fatal failure in here ends only Run. The calling test goes on with its next line.
        ASSERT_TRUE(edit_view->Queue(FindCommand(name), arg)) << name;
        ASSERT_TRUE(RunUntilIdle()) << name;
    }

    // The names of the ring from the shown document on.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        DocumentEntry* first = State().Entry();
        for (DocumentEntry* entry = first; entry;) {
            names.push_back(entry->document->GetName());
            entry = entry->next;
            if (entry == first)
                break;
        }
        return names;
    }
    Document* Shown() const { return State().Shown(); }

    // --- Recorded calls and answers --------------------------------------------
    std::vector<std::string> calls;  // "Refresh", "SetStatusText(file saved)", ...
    struct Question {
        std::string title;
        std::string text;
        int default_answer;
    };
    // Filled on each Ask, whether the answer comes from the script or is the default.
    std::vector<Question> questions;
    std::deque<int> answers;  // empty: the default answer
    std::vector<std::string> dialogs;  // the proposed name of each Save As dialog
    struct SaveAsAnswer {
        int answer;
        std::string name;
    };
    std::deque<SaveAsAnswer> save_as_answers;  // empty: cancel
    std::vector<std::string> errors;  // ShowCommandError and ShowError as "name: message"
    int closes = 0;

    Ref<Configuration> config;
    CommandTracker tracker;
    Ref<EditView> edit_view;

    // Matches the whole entry, arguments included: "SetStatusText" alone finds nothing,
    // "SetStatusText(file saved)" does.
    std::size_t CountCalls(const std::string& call) const
    {
        std::size_t n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    // --- View -------------------------------------------------------------------
    Interface* Query(const char* name) override { return QueryShown(name); }
    void OpenFiles(const char* const* names, std::size_t count) override
    {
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
        calls.push_back(std::string("ShowDocument(") + document->GetName() + ")");
        return ViewBase::ShowDocument(document);
    }
    void CloseDocument() override
    {
        calls.push_back("CloseDocument");
        ViewBase::CloseDocument();
    }
    void Refresh() override
    {
        calls.push_back("Refresh");
        ViewBase::Refresh();
    }
    void SetCaretShape(int) override {}
    int GetCaretShape() override { return kCaretInsert; }
    void ShowMessage(const char*, const char*) override {}
    void ShowError(const char* title, const char* message) override
    {
        errors.push_back(std::string(title ? title : "") + ": " + message);
    }
    Answer Ask(const char* title, const char* question, Answer default_answer) override
    {
        questions.push_back({title, question, static_cast<int>(default_answer)});
        if (answers.empty())
            return default_answer;
        const int answer = answers.front();
        answers.pop_front();
        return AnswerOfNumber(answer);
    }
    void OpenFileDialog() override { calls.push_back("OpenFileDialog"); }
    Answer SaveAsDialog(char* buffer, std::size_t size) override
    {
        dialogs.push_back(buffer);
        if (save_as_answers.empty())
            return Answer::kCancel;
        SaveAsAnswer a = save_as_answers.front();
        save_as_answers.pop_front();
        std::snprintf(buffer, size, "%s", a.name.c_str());
        return AnswerOfNumber(a.answer);
    }
    void FindDialog(const char*, const char*, std::uint32_t) override {}
    void GotoLineDialog(Line) override {}
    void SetStatusText(const char* status) override { calls.push_back(std::string("SetStatusText(") + status + ")"); }
    void CancelCommands() override { tracker.Fail(); }
    void SetProgressLevel(std::uint64_t value) override { tracker.SetPendingValue(value); }
    Ref<Configuration> GetConfiguration() override { return config; }
    void ShowMenu() override {}
    bool IsMenuBarShown() override { return false; }
    void ShowAbout() override {}

    // --- Sink -------------------------------------------------------------------
    void ProgressChanged(bool, std::uint64_t, std::uint64_t, std::uint64_t) override {}
    void ShowCommandError(const char* name, const char* message) override
    {
        errors.push_back(std::string(name ? name : "") + ": " + message);
    }

    EditView* Edit() const override { return edit_view.Get(); }

private:
    // Private, like the destructor: views come from Create and live by reference counting, never
    // on the stack.
    DocumentView() = default;
    // Runs while the members still exist, which covers tests that never call Shutdown themselves.
    ~DocumentView() override { Shutdown(); }

    // The base's hooks: nothing to draw.
    void OnLinesChanged(Line, Line) override {}
    void OnScrolled() override {}
    void OnLayoutChanged() override {}
    void OnCaretMoved() override {}
    void OnStatusChanged(const char*) override {}
};

}  // namespace tsl::test
