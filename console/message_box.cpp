// Message and question boxes, with the reserve retry and the fallback.
#include "console/message_box.h"

#include <new>

#include "console/console_driver.h"
#include "console/event_loop.h"
#include "console/push_button.h"
#include "console/static_text.h"
#include "console/text_dialog.h"
#include "console/text_screen.h"
#include "console/toolkit_state.h"

namespace tsl {
namespace {

// Set as a pair by SetMessageFallback. While the function is null, ShowBox puts the text into the
// console title.
void (*message_fallback)(const char*, const char*, void*) = nullptr;
void* fallback_context = nullptr;

struct ButtonPlace {
    const char* text;
    std::uint32_t id;
    std::int32_t x;
    std::int32_t y;
};

constexpr std::uint32_t Id(BoxAnswer answer) { return static_cast<std::uint32_t>(answer); }

constexpr ButtonPlace kMessageButtons[] = {{"OK", Id(BoxAnswer::kYes), 15, 3}};
constexpr ButtonPlace kQuestionButtons[] = {
    {"&Yes", Id(BoxAnswer::kYes), 28, 1},
    {"&No", Id(BoxAnswer::kNo), 28, 4},
    {"Cancel", Id(BoxAnswer::kCancel), 28, 7},
};

// The answer a dialog's result names: a button's id, anything else (the
// dialog closed another way) Cancel.
BoxAnswer AnswerOf(std::uint32_t result)
{
    for (const ButtonPlace& place : kQuestionButtons)
        if (place.id == result)
            return static_cast<BoxAnswer>(result);
    return BoxAnswer::kCancel;
}

class BoxContent final : public Object<DialogContent> {
public:
    BoxContent(const char* text, bool question, BoxAnswer default_answer)
        : text_(text), question_(question), default_answer_(default_answer)
    {
    }

    bool Build(TextDialog*, TextWindow* window) override
    {
        label_ = question_ ? CreateStaticText(window, text_, 2, 2, 25, 8, 0)
                           : CreateStaticText(window, text_, 2, 2, 36, 1, 0);
        if (!label_)
            return false;
        const ButtonPlace* places = question_ ? kQuestionButtons : kMessageButtons;
        const int count = question_ ? 3 : 1;
        Ref<PushButton> focus;
        for (int i = 0; i < count; ++i) {
            std::uint32_t style = 0;
            if (!question_)
                style = kControlDefault | kControlCancel;
            else if (places[i].id == Id(BoxAnswer::kCancel))
                style = kControlCancel;
            else if (places[i].id == Id(default_answer_))
                style = kControlDefault;
            Ref<PushButton> button =
                CreatePushButton(window, nullptr, places[i].text, places[i].id, places[i].x, places[i].y, 10, style);
            if (!button)
                return false;
            const BoxAnswer focus_on =
                (default_answer_ == BoxAnswer::kNone || default_answer_ == BoxAnswer::kYes) ? BoxAnswer::kYes
                                                                                             : BoxAnswer::kNo;
            if (!question_ || places[i].id == Id(focus_on))
                focus = button;
        }
        if (focus)
            focus->Activate();
        return true;
    }
    void Closed(TextDialog*, std::uint32_t) override { label_ = nullptr; }

    StaticText* Label() const { return label_.Get(); }

private:
    const char* text_;  // the caller's, for the duration of the box
    bool question_;
    BoxAnswer default_answer_;
    Ref<StaticText> label_;
};

// Runs one box; false when it could not be made.
bool RunBox(const char* title, const char* text, bool question, BoxAnswer default_answer, const KeyStroke* typed,
            std::size_t count, BoxAnswer* result)
{
    Ref<BoxContent> content = MakeRef<BoxContent>(text ? text : "", question, default_answer);
    if (!content)
        return false;
    Ref<TextDialog> dialog;
    {
        // The keys typed ahead wait for the box before the loop can hand it
        // any later key: it gets the box only once the lock is left.
        ToolkitLock lock;
        dialog = TextDialog::Create(content.Get(), title ? title : "", 0, 0, 40, question ? 11 : 7,
                                    kWindowModal | kWindowTopmost);
        if (!dialog)
            return false;
        if (StaticText* label = content->Label())
            label->Fit();
        if (TextWindow* window = dialog->Window()) {
            window->Centre();
            if (count > 0)
                ReplayKeysTo(window, typed, count);
        }
    }
    *result = AnswerOf(dialog->RunModal());
    dialog->Close();
    return true;
}

BoxAnswer ShowBox(const char* title, const char* text, bool question, BoxAnswer default_answer,
                  const KeyStroke* typed = nullptr, std::size_t count = 0)
{
    Ref<TextWindow> focus = GetFocusWindow();
    BoxAnswer result = BoxAnswer::kCancel;
    bool shown = RunBox(title, text, question, default_answer, typed, count, &result);
    bool released = false;
    if (!shown) {
        // Once with the reserve freed; then give up rather than loop.
        ReleaseReserve();
        released = true;
        shown = RunBox(title, text, question, default_answer, typed, count, &result);
    }
    if (!shown) {
        if (question) {
            result = BoxAnswer::kCancel;
        } else {
            result = BoxAnswer::kNone;
            if (message_fallback)
                message_fallback(title, text, fallback_context);
            else
                ConSetTitle(text ? text : "");
        }
    }
    if (focus && !focus->IsClosed())
        focus->Activate();
    if (released)
        RestoreReserve();
    return result;
}

}  // namespace

BoxAnswer MessageBox(const char* title, const char* text)
{
    return ShowBox(title, text, false, BoxAnswer::kNone);
}

BoxAnswer QuestionBox(const char* title, const char* text, BoxAnswer default_answer, const KeyStroke* typed,
                      std::size_t count)
{
    const BoxAnswer answer = ShowBox(title, text, true, default_answer, typed, count);
    return (answer == BoxAnswer::kYes || answer == BoxAnswer::kNo) ? answer : BoxAnswer::kCancel;
}

// The context is handed back at each call and must stay valid while the fallback is set. A null
// fallback brings back the console title.
void SetMessageFallback(void (*fallback)(const char* title, const char* text, void* context), void* context)
{
    message_fallback = fallback;
    fallback_context = context;
}

}  // namespace tsl
