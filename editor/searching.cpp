// The search and replace steps.
#include "editor/searching.h"

#include <cstring>

#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "editor/editing.h"
#include "foundation/progress.h"
#include "foundation/strings.h"
#include "foundation/text_encoding.h"
#include "text/unicode.h"

namespace tsl {

namespace {

// The text cut to the buffer; for a UTF-8 front end the cut goes back to
// the start of a character it would split.
void CopyPattern(char* buffer, std::size_t size, const char* text)
{
    BoundedCopy(buffer, size, text ? text : "");
    const std::size_t kept = std::strlen(buffer);
    if (!FrontEndUsesUtf8() || text == nullptr || text[kept] == '\0')
        return;
    const std::size_t total = kept + strnlen(text + kept, 4);
    buffer[unicode::CutBack(reinterpret_cast<const std::uint8_t*>(text), total, kept)] = '\0';
}

}  // namespace

int FindRequests(SearchState& state, const char* search, const char* replace,
                 std::uint32_t bits, SearchRequest requests[2])
{
    CopyPattern(state.search, sizeof state.search, search);
    CopyPattern(state.replace, sizeof state.replace, replace);
    state.SetOptions(bits & kSearchOptionBits);
    const char* options = state.option_text;
    if ((bits & kFindReplace) && (bits & kFindReplaceAll)) {
        requests[0] = {"ReplaceAll", {state.search, state.replace, options}};
        return 1;
    }
    if (bits & kFindReplace) {
        requests[0] = {"Replace", {state.replace, options, nullptr}};
        requests[1] = {"Search", {state.search, options, nullptr}};
        return 2;
    }
    requests[0] = {"Search", {state.search, options, nullptr}};
    return 1;
}

SearchStepResult SearchStep(EditText* text, const CursorState& state, const char* pattern,
                            std::uint32_t bits)
{
    SearchStepResult result;
    const bool reverse = (bits & kSearchReverse) != 0;
    const Selection sel = GetSelection(text, state);
    Position from = state.cursor;
    // A word selection also arrives here as a stream, widened to whole words. A cursor in the
    // middle of a word then equals neither end, and the search starts right at it.
    if (sel.mode == kSelectStream) {
        if (!reverse && from == sel.first)
            ++from.column;
        // From column 0 a backward search goes on with the lines before; it
        // never wraps to the end of this line.
        else if (reverse && from == sel.last && from.column > Column{0})
            --from.column;
    }
    Range found;
    if (text->Search(from, pattern, bits & kSearchOptionBits, &found)) {
        result.outcome = SearchStepResult::kFound;
        const CursorState at_start{found.begin, found.end, kSelectStream};
        const CursorState at_end{found.end, found.begin, kSelectStream};
        result.far_end = reverse ? at_start : at_end;
        result.selected = reverse ? at_end : at_start;
        return result;
    }
    // The text's search returns false both for no match and for a stop, and only the progress
    // state tells them apart.
    result.outcome =
        progress::IsFailed() ? SearchStepResult::kCancelled : SearchStepResult::kNotFound;
    result.failed = CursorState::At(from);
    return result;
}

bool ReplaceSelection(EditText* text, CursorState* state, const char* replacement,
                      std::uint32_t bits, bool* refused)
{
    *refused = false;
    const Selection sel = GetSelection(text, *state);
    if (sel.mode != kSelectStream || sel.first.line != sel.last.line) {
        *refused = true;
        return false;
    }
    if (replacement == nullptr)
        replacement = "";
    const std::size_t length = std::strlen(replacement);
    // The match goes first and the replacement takes its place, so that tabs
    // and line breaks in the replacement cannot shift what is deleted.
    if (!text->DeleteColumns(sel.first.line, sel.first.column, sel.last.column))
        return false;
    Position end = sel.first;
    if (text->IsUtf8()) {
        // The layout says where the replacement ends: characters take cells.
        if (length > 0 && !text->InsertText(sel.first, replacement, length, &end))
            return false;
    } else {
        if (length > 0 && !text->InsertText(sel.first, replacement, length))
            return false;
        end = PositionAfter(sel.first, replacement, length, text->TabSize());
    }
    if (bits & kSearchReverse)
        *state = {sel.first, end, kSelectStream};
    else
        *state = {end, sel.first, kSelectStream};
    return true;
}

bool ReplaceEvery(EditText* text, CursorState* state, const char* search,
                  const char* replacement, std::uint32_t bits, std::uint64_t* count)
{
    *count = 0;
    const Selection sel = GetSelection(text, *state);
    const Position from = (bits & kSearchReverse) ? sel.last : sel.first;
    Column column = from.column;
    if (!text->ReplaceAll(from, search, replacement ? replacement : "", bits & kSearchOptionBits,
                          &column, count))
        return false;
    *state = CursorState::At({from.line, column});
    // Reached only on success, so after a failure the caller still has its old cursor and
    // selection.
    return true;
}

}  // namespace tsl
