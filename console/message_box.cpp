// Message and question boxes, with the reserve retry and the fallback.
#include "console/message_box.h"

#include <new>

#include "console/console_driver.h"
#include "console/push_button.h"
#include "console/static_text.h"
#include "console/text_dialog.h"
#include "console/text_screen.h"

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

constexpr ButtonPlace kMessageButtons[] = {{"OK", kAnswerYes, 15, 3}};
constexpr ButtonPlace kQuestionButtons[] = {
    {"&Yes", kAnswerYes, 28, 1},
    {"&No", kAnswerNo, 28, 4},
    {"Cancel", kAnswerCancel, 28, 7},
};

// The content of one box. The dialog calls Build to make the label and buttons and Closed to let
// the label go, after which Label returns null.
class BoxContent final : public Object<DialogContent> {
public:
    BoxContent(const char* text, bool question, std::uint32_t default_answer)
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
            // The only button of a message carries both styles. In a question Cancel is tested
            // before the default answer, so it never becomes the default button; default answer 0
            // matches no id and leaves the box without one.
            if (!question_)
                style = kControlDefault | kControlCancel;
            else if (places[i].id == kAnswerCancel)
                style = kControlCancel;
            else if (places[i].id == default_answer_)
                style = kControlDefault;
            Ref<PushButton> button =
                CreatePushButton(window, nullptr, places[i].text, places[i].id, places[i].x, places[i].y, 10, style);
            if (!button)
                return false;
            // Chosen apart from the default style: answer 0 puts the focus on Yes although no
            // button is the default, and 1 puts it on No.
            const std::uint32_t focus_id = (default_answer_ == 0 || default_answer_ == kAnswerYes) ? kAnswerYes : kAnswerNo;
            if (!question_ || places[i].id == focus_id)
                focus = button;
        }
        // Waits until the loop is done, so no button is activated in a box that then fails to
        // build.
        if (focus)
            focus->Activate();
        return true;
    }
    void Closed(TextDialog*, std::uint32_t) override { label_ = nullptr; }

    StaticText* Label() const { return label_.Get(); }

private:
    const char* text_;  // the caller's, for the duration of the box
    bool question_;
    std::uint32_t default_answer_;
    Ref<StaticText> label_;
};

// Runs one box; false when it could not be made.
bool RunBox(const char* title, const char* text, bool question, std::uint32_t default_answer, std::uint32_t* result)
{
    Ref<BoxContent> content = MakeRef<BoxContent>(text ? text : "", question, default_answer);
    if (!content)
        return false;
    Ref<TextDialog> dialog =
        TextDialog::Create(content.Get(), title ? title : "", 0, 0, 40, question ? 11 : 7, kWindowModal | kWindowTopmost);
    if (!dialog)
        return false;
    // The box is made at 0, 0 and gets its real place only here, once the label has been fitted.
    if (StaticText* label = content->Label())
        label->Fit();
    if (TextWindow* window = dialog->Window())
        window->Centre();
    *result = dialog->RunModal();
    dialog->Close();
    return true;
}

// Remembers the focus window, tries the box at most twice and falls back if both fail. The focus
// and the reserve are put back on every path.
std::uint32_t ShowBox(const char* title, const char* text, bool question, std::uint32_t default_answer)
{
    Ref<TextWindow> focus = GetFocusWindow();
    std::uint32_t result = kAnswerCancel;
    bool shown = RunBox(title, text, question, default_answer, &result);
    bool released = false;
    if (!shown) {
        // Once with the reserve freed; then give up rather than loop.
        ReleaseReserve();
        released = true;
        shown = RunBox(title, text, question, default_answer, &result);
    }
    if (!shown) {
        // An unseen question must not pass for consent, so it answers Cancel. A message returns 0,
        // which tells the caller that no box was shown.
        if (question) {
            result = kAnswerCancel;
        } else {
            result = 0;
            // The fallback gets title and text just as the caller passed them, null included;
            // RunBox and the title path turn null into "".
            if (message_fallback)
                message_fallback(title, text, fallback_context);
            else
                ConSetTitle(text ? text : "");
        }
    }
    // The window may have been closed while the box ran; the reference keeps the object valid for
    // this test.
    if (focus && !focus->IsClosed())
        focus->Activate();
    // Restored only if it was released above, and not before the second try and the fallback have
    // had the freed memory.
    if (released)
        RestoreReserve();
    return result;
}

}  // namespace

std::uint32_t MessageBox(const char* title, const char* text) { return ShowBox(title, text, false, 0); }

std::uint32_t QuestionBox(const char* title, const char* text, std::uint32_t default_answer)
{
    std::uint32_t answer = ShowBox(title, text, true, default_answer);
    // Any result other than Yes or No counts as Cancel, so callers have three answers to handle.
    return (answer == kAnswerYes || answer == kAnswerNo) ? answer : kAnswerCancel;
}

// The context is handed back at each call and must stay valid while the fallback is set. A null
// fallback brings back the console title.
void SetMessageFallback(void (*fallback)(const char* title, const char* text, void* context), void* context)
{
    message_fallback = fallback;
    fallback_context = context;
}

}  // namespace tsl
