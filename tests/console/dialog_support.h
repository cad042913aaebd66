// A dialog content for tests that builds controls with a function and
// records the results it is closed with, and listeners that log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/check_box.h"
#include "console/edit_line.h"
#include "console/push_button.h"
#include "console/text_dialog.h"
#include "foundation/object.h"

namespace tsl::test {

// Stands in for the code around a dialog so that a test can see what the toolkit reports to it.
// The content hands building over to a function given by the test and stores closing results and
// sizes in public vectors, while the button, edit and check box listeners turn their calls into
// short strings. Listeners given the same log share one list, so a test can check the order of
// events across controls.
class TestContent final : public Object<DialogContent> {
public:
    explicit TestContent(std::function<bool(TextDialog*, TextWindow*)> build) : build_(std::move(build)) {}
    bool Build(TextDialog* dialog, TextWindow* window) override { return build_(dialog, window); }
    void Closed(TextDialog*, std::uint32_t result) override { results.push_back(result); }
    void Resized(std::int32_t, std::int32_t, std::int32_t w, std::int32_t h) override
    {
        // Keeps the size alone, as in "40x10"; the position is dropped.
        resized.push_back(std::to_string(w) + "x" + std::to_string(h));
    }

    std::vector<std::uint32_t> results;
    std::vector<std::string> resized;

private:
    std::function<bool(TextDialog*, TextWindow*)> build_;
};

struct Log {
    std::vector<std::string> entries;
    void Add(const std::string& e) { entries.push_back(e); }
};

class LoggingButtons final : public PushButtonListener {
public:
    explicit LoggingButtons(Log* log) : log_(log) {}
    void Pressed(PushButton*, std::uint32_t id) override { log_->Add("pressed " + std::to_string(id)); }
    void Clicked(PushButton*, std::uint32_t id) override { log_->Add("clicked " + std::to_string(id)); }

private:
    // Borrowed, so the log must outlive the listener.
    Log* log_;
};

class LoggingEdits final : public EditLineListener {
public:
    explicit LoggingEdits(Log* log) : log_(log) {}
    void Changed(EditLine* edit) override
    {
        // Room for the edit line's 299 characters and the terminating nul.
        char text[300];
        edit->GetText(text, sizeof text);
        log_->Add(std::string("changed ") + text);
    }
    bool Up(EditLine*) override
    {
        log_->Add("up");
        // Up answers true and Down false, so a test can observe both replies to the edit line.
        return true;
    }
    bool Down(EditLine*) override
    {
        log_->Add("down");
        return false;
    }

private:
    Log* log_;
};

class LoggingChecks final : public CheckBoxListener {
public:
    explicit LoggingChecks(Log* log) : log_(log) {}
    void Changed(CheckBox* box) override { log_->Add(box->IsChecked() ? "checked" : "unchecked"); }

private:
    Log* log_;
};

}  // namespace tsl::test
