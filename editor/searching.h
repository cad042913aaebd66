// The search and replace steps over a text and a cursor: what the Find
// dialog's request queues, stepping to the next match with the
// skip-current-match rule, replacing the selected match, replacing every
// match in one direction. The search state itself is the edit view's
// (SearchState in editor/edit_view.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/search_options.h"
#include "editor/selection.h"

namespace tsl {

class EditText;
struct SearchState;

// A command that the Find dialog's result queues, with its arguments.
struct SearchRequest {
    const char* command = nullptr;
    const char* arguments[3] = {};
};

// Stores the dialog's texts (cut to their limits) and search bits (the
// dialog-only bits are not kept) and fills `requests` with what to queue;
// returns how many (1 or 2).
int FindRequests(SearchState& state, const char* search, const char* replace,
                 std::uint32_t bits, SearchRequest requests[2]);

// The outcome of one search step.
struct SearchStepResult {
    enum Outcome { kFound, kNotFound, kCancelled } outcome = kNotFound;
    // Found: the match selected with the cursor at the far end of the
    // search direction (the view is moved there first), then as it ends.
    CursorState far_end;
    CursorState selected;
    // Not found: the cursor at the column the search began from.
    CursorState failed;
};

// Searches from the cursor of `state` for `pattern` with `bits` (the
// reverse bit as this step uses it). A stream selection with the cursor at
// its start (forward) or end (backward) is stepped over by one column so
// that the selected match is not found again.
SearchStepResult SearchStep(EditText* text, const CursorState& state, const char* pattern,
                            std::uint32_t bits);

// Replaces a stream selection within one line by `replacement`: the match
// goes, the replacement is inserted at its start and becomes the selection
// (cursor at its end, or at its start with the reverse bit). False without a
// suitable selection (`refused` set) or when the text refused the change.
bool ReplaceSelection(EditText* text, CursorState* state, const char* replacement,
                      std::uint32_t bits, bool* refused);

// Replaces every match from the selection's first position (its last with
// the reverse bit; the cursor without a selection) in the search direction.
// The cursor goes to where the start is after the changes, with no
// selection; `count` gets the replacements made.
bool ReplaceEvery(EditText* text, CursorState* state, const char* search,
                  const char* replacement, std::uint32_t bits, std::uint64_t* count);

}  // namespace tsl
