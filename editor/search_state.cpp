// The search state and the search and replace steps.
#include "editor/search_state.h"

#include <cstring>

#include "editor/edit_text.h"
#include "editor/editing.h"
#include "foundation/progress.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Holds the search text, the replacement and the options, and carries out the steps that use them.
// The options exist twice, as letters for command arguments and as bits for the text's search, and
// each setter derives one form from the other through the table below. FindRequests fills the
// state from the dialog and turns it into commands. The step functions do not touch that state:
// they take a cursor state and option bits, normalise the selection and give back the cursor that
// results.
struct OptionLetter {
    char letter;
    std::uint32_t bit;
};
// The order here is the order in which MakeOptionText writes the letters: bits 0x05 give "ir".
constexpr OptionLetter kOptionLetters[] = {
    {'i', kSearchIgnoreCase},
    {'w', kSearchWholeWords},
    {'r', kSearchReverse},
};

}  // namespace

// Null clears the text, it does not keep the old one.
void SearchState::SetSearchText(const char* text)
{
    BoundedCopy(search_, sizeof search_, text ? text : "");
}

void SearchState::SetReplaceText(const char* text)
{
    BoundedCopy(replace_, sizeof replace_, text ? text : "");
}

// The text is kept as given, with its case and any unknown letters. Only the bits are normalised.
void SearchState::SetOptionText(const char* text)
{
    BoundedCopy(options_, sizeof options_, text ? text : "");
    bits_ = ParseOptions(options_);
}

void SearchState::SetBits(std::uint32_t bits)
{
    // Masking drops the dialog's replace bits: 0x0C is stored as 0x04. The text is then rewritten
    // from the bits, so an earlier "RI" becomes "ir".
    bits_ = bits & kSearchOptionBits;
    MakeOptionText(bits_, options_, sizeof options_);
}

// Case, order and repeats do not matter and unknown letters are skipped: "RxI" gives 0x05. Null or
// empty text gives 0.
std::uint32_t SearchState::ParseOptions(const char* text)
{
    std::uint32_t bits = 0;
    for (; text != nullptr && *text; ++text)
        for (const OptionLetter& o : kOptionLetters)
            if (AsciiLower(*text) == o.letter)
                bits |= o.bit;
    return bits;
}

void SearchState::MakeOptionText(std::uint32_t bits, char* buffer, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t n = 0;
    // One byte stays reserved for the terminator. With size 2 and bits 0x07 only "i" is written.
    for (const OptionLetter& o : kOptionLetters)
        if ((bits & o.bit) && n + 1 < size)
            buffer[n++] = o.letter;
    buffer[n] = '\0';
}

int FindRequests(SearchState& state, const char* search, const char* replace,
                 std::uint32_t bits, SearchRequest requests[2])
{
    state.SetSearchText(search);
    state.SetReplaceText(replace);
    state.SetBits(bits);
    // Read after SetBits, so that the commands get the new options and not those of the search
    // before.
    const char* options = state.OptionText();
    if ((bits & kFindReplace) && (bits & kFindReplaceAll)) {
        requests[0] = {"ReplaceAll", {state.SearchText(), state.ReplaceText(), options}};
        return 1;
    }
    if (bits & kFindReplace) {
        // The order matters: Replace acts on the match selected now, and Search then moves on to
        // the next one.
        requests[0] = {"Replace", {state.ReplaceText(), options, nullptr}};
        requests[1] = {"Search", {state.SearchText(), options, nullptr}};
        return 2;
    }
    requests[0] = {"Search", {state.SearchText(), options, nullptr}};
    return 1;
}

SearchStepResult SearchStep(EditText* text, const CursorState& state, const char* pattern,
                            std::uint32_t bits)
{
    SearchStepResult result;
    bool reverse = (bits & kSearchReverse) != 0;
    Selection sel = GetSelection(text, state);
    std::uint64_t line = state.line;
    std::uint64_t column = state.column;
    if (sel.mode == kSelectStream) {
        bool at_start = line == sel.first_line && column == sel.first_column;
        bool at_end = line == sel.last_line && column == sel.last_column;
        // With a match selected from column 3 to 7 and the cursor at 3, a forward search begins at
        // 4. Without the step it would find the same match again.
        if (!reverse && at_start)
            ++column;
        // From column 0 a backward search goes on with the lines before; it
        // never wraps to the end of this line.
        else if (reverse && at_end && column > 0)
            --column;
    }
    std::uint64_t found = 0, start = 0, end = 0;
    if (text->Search(line, column, pattern, bits & kSearchOptionBits, &found, &start, &end)) {
        result.outcome = SearchStepResult::kFound;
        CursorState at_start{found, start, found, end, kSelectStream};
        CursorState at_end{found, end, found, start, kSelectStream};
        result.far_end = reverse ? at_start : at_end;
        result.selected = reverse ? at_end : at_start;
        return result;
    }
    result.outcome =
        progress::IsFailed() ? SearchStepResult::kCancelled : SearchStepResult::kNotFound;
    // This is the position after the step above, so a failed search from column 3 leaves the
    // cursor at 4 with nothing selected.
    result.failed = CursorState::At(line, column);
    return result;
}

bool ReplaceSelection(EditText* text, CursorState* state, const char* replacement,
                      std::uint32_t bits, bool* refused)
{
    *refused = false;
    Selection sel = GetSelection(text, *state);
    // `refused` marks a selection that cannot be replaced, found before the text is touched. A
    // false return without it means that the text did not take the change.
    if (sel.mode != kSelectStream || sel.first_line != sel.last_line) {
        *refused = true;
        return false;
    }
    if (replacement == nullptr)
        replacement = "";
    std::uint64_t line = sel.first_line;
    std::uint64_t start = sel.first_column;
    std::size_t length = std::strlen(replacement);
    if (!text->DeleteColumns(line, start, sel.last_column))
        return false;
    if (length > 0 && !text->InsertText(line, start, replacement, length))
        return false;
    std::uint64_t end_line = line, end = start;
    // The end is computed and not taken as start plus length, because a tab can cover several
    // columns and a line break moves the end to another line.
    PositionAfter(replacement, length, text->TabSize(), &end_line, &end);
    if (bits & kSearchReverse)
        *state = {line, start, end_line, end, kSelectStream};
    else
        *state = {end_line, end, line, start, kSelectStream};
    return true;
}

bool ReplaceEvery(EditText* text, CursorState* state, const char* search,
                  const char* replacement, std::uint32_t bits, std::uint64_t* count)
{
    *count = 0;
    Selection sel = GetSelection(text, *state);
    bool reverse = (bits & kSearchReverse) != 0;
    // The start is the end of the selection that faces away from the search direction, so the
    // selected text is covered too.
    std::uint64_t line = reverse ? sel.last_line : sel.first_line;
    std::uint64_t column = reverse ? sel.last_column : sel.first_column;
    // Replacements on the starting line can move the start sideways, so the column is passed for
    // updating while the line stays.
    std::uint64_t new_column = column;
    if (!text->ReplaceAll(line, column, search, replacement ? replacement : "",
                          bits & kSearchOptionBits, &new_column, count))
        return false;
    *state = CursorState::At(line, new_column);
    return true;
}

}  // namespace tsl
