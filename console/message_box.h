// The standard boxes: a message with an OK button, and a question with Yes,
// No and Cancel. Both run modally (from any thread: other threads wait for
// the loop thread to finish the box). When a box cannot be made even after
// the emergency reserve is released, it does not retry: a message goes to
// the fallback (status text), a question answers Cancel.
#pragma once

#include <cstdint>

#include "editor/front_end.h"

namespace tsl {

// The answers (kAnswerCancel 1, kAnswerYes 2, kAnswerNo 3) are the view
// interface's, from editor/front_end.h.

// Returns 2 when OK ended it, 1 when it was closed otherwise, 0 when it could
// not be shown (the text went to the fallback).
std::uint32_t MessageBox(const char* title, const char* text);
// Returns 2 (Yes), 3 (No) or 1 (Cancel, the close box, or no box). The
// default button is Yes for default answer 2 and No for 3; the focus starts
// on Yes for 0 and 2, else on No.
std::uint32_t QuestionBox(const char* title, const char* text, std::uint32_t default_answer);

// Where a message goes when no box can be shown (the console view shows it
// as status text); without one it becomes the console title.
void SetMessageFallback(void (*fallback)(const char* title, const char* text, void* context), void* context);

}  // namespace tsl
