// A headless view with a real document ring, for tests of the file
// commands: it shows, switches and closes documents like a front end,
// records the calls and the questions it gets, answers them from a script,
// and owns an EditView with its embedded CommandTracker. Tests hold the run
// token and let the worker run with RunUntilIdle.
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
#include "editor/document_ring.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"
#include "foundation/run_token.h"

namespace tsl::test {

class DocumentView final : public Object<View>, public ProgressSink {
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
        return view;
    }

    // Ends the EditView first (the worker stops), then the documents.
    void Shutdown()
    {
        Ref<EditView> ending = std::move(edit_view);
        ending.Reset();
        while (ring.Current())
            ring.CloseCurrent();
    }

    bool RunUntilIdle(int timeout_ms = 20000)
    {
        for (int i = 0; i < timeout_ms; ++i) {
            if (!edit_view || (edit_view->PendingCount() == 0 && !edit_view->IsRunning() &&
                               edit_view->IsWorkerIdle()))
                return true;
            Wait(1);
        }
        return false;
    }

    // Runs one command with arguments and waits for it.
    void Run(const char* name, const char* arg = nullptr)
    {
        ASSERT_TRUE(edit_view->Queue(FindCommand(name), arg)) << name;
        ASSERT_TRUE(RunUntilIdle()) << name;
    }

    // The names of the ring from the shown document on.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        DocumentEntry* first = ring.Current();
        for (DocumentEntry* entry = first; entry;) {
            names.push_back(entry->document->GetName());
            entry = entry->next;
            if (entry == first)
                break;
        }
        return names;
    }
    Document* Shown() const { return ring.CurrentDocument(); }

    // --- Recorded calls and answers --------------------------------------------
    std::vector<std::string> calls;  // "Refresh", "SetStatusText(file saved)", ...
    struct Question {
        std::string title;
        std::string text;
        int default_answer;
    };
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
    DocumentRing ring;
    Position cursor;
    Position anchor;
    SelectionMode mode = SelectionMode::kNone;

    std::size_t CountCalls(const std::string& call) const
    {
        std::size_t n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    // --- View -------------------------------------------------------------------
    Interface* Query(const char* name) override
    {
        Document* document = ring.CurrentDocument();
        if (!document || !name)
            return nullptr;
        if (std::strcmp(name, kSourceName) == 0) {
            document->AddRef();
            return document;
        }
        return document->Query(name);
    }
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
        return ring.Show(document);
    }
    void CloseDocument() override
    {
        calls.push_back("CloseDocument");
        ring.CloseCurrent();
    }
    void PreviousDocument() override { ring.ShowPrevious(); }
    void NextDocument() override { ring.ShowNext(); }
    bool SelectDocumentByName(const char* name) override { return ring.SelectByName(name); }
    void Refresh() override { calls.push_back("Refresh"); }
    Document* DocumentAfter(Document* document) override { return ring.After(document); }
    std::uint64_t PageLines() override { return 20; }
    void SetCaretShape(int) override {}
    int GetCaretShape() override { return kCaretInsert; }
    void SetCursor(Position c, Position a, SelectionMode m, bool) override
    {
        if (c.line != Line::Max())
            cursor.line = c.line;
        if (c.column != Column::Max())
            cursor.column = c.column;
        if (a.line != Line::Max())
            anchor.line = a.line;
        if (a.column != Column::Max())
            anchor.column = a.column;
        if (m != kKeepMode)
            mode = m;
    }
    SelectionMode GetCursor(Position* c, Position* a) override
    {
        if (c)
            *c = cursor;
        if (a)
            *a = anchor;
        return mode;
    }
    Range GetVisibleRange() override { return Range{Position{}, Position{Line{19}, Column{79}}}; }
    void Scroll(std::int64_t, std::int64_t) override {}
    void ScrollCursorToTop() override {}
    void ScrollCursorToCenter() override {}
    void ScrollCursorToBottom() override {}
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

private:
    DocumentView() = default;
    ~DocumentView() override { Shutdown(); }
};

}  // namespace tsl::test
