// The standard boxes: a message with an OK button, and a question with Yes,
// No and Cancel. Both run modally (from any thread: other threads wait for
// the loop thread to finish the box). When a box cannot be made even after
// the emergency reserve is released, it does not retry: a message goes to
// the fallback (status text), a question answers Cancel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/key_codes.h"

namespace tsl {

// What a box was answered with (its buttons' ids).
enum class BoxAnswer : std::uint32_t {
    kNone = 0,  // a message box that could not be shown; as a default: none
    kCancel = 1,
    kYes = 2,  // Yes, or OK
    kNo = 3,
};

// kYes when OK ended it, kCancel when it was closed otherwise, kNone when
// it could not be shown (the text went to the fallback).
BoxAnswer MessageBox(const char* title, const char* text);
// kYes, kNo or kCancel (Cancel, the close box, or no box). The default
// button is Yes for a default answer kYes and No for kNo; the focus starts
// on Yes for kNone and kYes, else on No.
// `typed` (count keys) were typed before the box opened and answer it first.
BoxAnswer QuestionBox(const char* title, const char* text, BoxAnswer default_answer,
                      const KeyStroke* typed = nullptr, std::size_t count = 0);

// Where a message goes when no box can be shown (the console view shows it
// as status text); without one it becomes the console title.
void SetMessageFallback(void (*fallback)(const char* title, const char* text, void* context), void* context);

}  // namespace tsl
