// The search and replace commands and the Find dialog's request.
#include "editor/search_commands.h"

#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"
#include "editor/searching.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Runs the search and replace commands on the texts and options that the edit view keeps.
// Arguments overwrite the stored values first, and a missing one leaves its value as it was, so a
// command without arguments repeats the last search or replacement. The step functions work on a
// copy of the cursor, which goes back to the view when they give a new place for it.
// EditView::Find goes the other way: it stores what the dialog passed and queues commands by name,
// with those values as their arguments.
CursorState ReadCursor(View* view)
{
    CursorState s;
    s.mode = view->GetCursor(&s.cursor, &s.anchor);
    return s;
}

void WriteCursor(View* view, const CursorState& s)
{
    view->SetCursor(s.cursor, s.anchor, s.mode, true);
}

// Given option text replaces the stored options.
void TakeOptions(SearchState& state, const char* options)
{
    if (options == nullptr)
        return;
    // The bits are parsed from the stored copy, so letters cut off at the buffer's end cannot
    // switch on an option that option_text does not show.
    BoundedCopy(state.option_text, sizeof state.option_text, options);
    state.options = ParseSearchOptions(state.option_text);
}

// Null means not given and keeps the stored text. An empty string is a given text: as a
// replacement it deletes the match, as a search text it makes the search commands return at once.
void TakeText(char* stored, std::size_t size, const char* given)
{
    if (given != nullptr)
        BoundedCopy(stored, size, given);
}

// One search step with the stored state; `invert` flips the reverse bit for
// this step only.
void SearchWithState(const CommandContext& context, bool invert)
{
    SearchState& state = context.edit_view->Search();
    if (context.text == nullptr || state.search[0] == '\0')
        return;
    // Options 0x05 (ignore case, reverse) with `invert` search with 0x01, which is forward. The
    // stored value stays 0x05, so the next plain Search goes backward again.
    const std::uint32_t bits = state.options ^ (invert ? kSearchReverse : 0);
    const SearchStepResult r =
        SearchStep(context.text, ReadCursor(context.view), state.search, bits);
    switch (r.outcome) {
    case SearchStepResult::kFound:
        // The view is moved to each end of the match in turn.
        WriteCursor(context.view, r.far_end);
        WriteCursor(context.view, r.selected);
        return;
    case SearchStepResult::kNotFound:
        WriteCursor(context.view, r.failed);
        context.view->SetStatusText("search failed");
        progress::Fail();
        return;
    case SearchStepResult::kCancelled:
        return;
    }
}

void SearchCommand(const CommandContext& context, bool invert)
{
    SearchState& state = context.edit_view->Search();
    TakeText(state.search, sizeof state.search, context.Arg(1));
    TakeOptions(state, context.Arg(2));
    SearchWithState(context, invert);
}

// "Replace" with its arguments; false when the command failed.
bool ReplaceCommand(const CommandContext& context)
{
    SearchState& state = context.edit_view->Search();
    TakeText(state.replace, sizeof state.replace, context.Arg(1));
    TakeOptions(state, context.Arg(2));
    if (context.text == nullptr)
        return false;
    CursorState s = ReadCursor(context.view);
    bool refused = false;
    if (ReplaceSelection(context.text, &s, state.replace, state.options, &refused)) {
        WriteCursor(context.view, s);
        return true;
    }
    // A refused selection fails without a message. Otherwise an error is reported only if no
    // failure is recorded yet, so that one failure is not reported twice.
    if (refused)
        progress::Fail();
    else if (!progress::IsFailed())
        progress::ReportError(context.command->name, "The text could not be changed.");
    return false;
}

}  // namespace

namespace commands {

void QuerySearch(const CommandContext& context)
{
    const SearchState& state = context.edit_view->Search();
    context.view->FindDialog(state.search, state.replace, state.options);
}

void Search(const CommandContext& context) { SearchCommand(context, false); }
void SearchReverse(const CommandContext& context) { SearchCommand(context, true); }

void Replace(const CommandContext& context) { ReplaceCommand(context); }

void ReplaceSearch(const CommandContext& context)
{
    // The search starts from the cursor the replacement left, so it must not run after a failed
    // replacement, where the old match is still selected.
    if (ReplaceCommand(context) && !progress::IsFailed())
        SearchWithState(context, false);
}

void ReplaceSearchReverse(const CommandContext& context)
{
    // Only the search is inverted. The replacement still places its cursor by the stored
    // direction.
    if (ReplaceCommand(context) && !progress::IsFailed())
        SearchWithState(context, true);
}

void ReplaceAll(const CommandContext& context)
{
    SearchState& state = context.edit_view->Search();
    TakeText(state.search, sizeof state.search, context.Arg(1));
    TakeText(state.replace, sizeof state.replace, context.Arg(2));
    TakeOptions(state, context.Arg(3));
    if (context.text == nullptr || state.search[0] == '\0')
        return;
    CursorState s = ReadCursor(context.view);
    std::uint64_t count = 0;
    if (!ReplaceEvery(context.text, &s, state.search, state.replace, state.options, &count)) {
        if (!progress::IsFailed())
            progress::ReportError(context.command->name, "The text could not be changed.");
        return;
    }
    // 48 bytes are enough: a 64-bit count has at most 20 digits, the words add 15 characters and
    // the terminator one, 36 in all.
    char status[48] = "";
    AppendNumber(status, sizeof status, count);
    BoundedAppend(status, sizeof status, " change(s) made");
    context.view->SetStatusText(status);
    WriteCursor(context.view, s);
}

void ToggleSearchIgnoreCase(const CommandContext& context)
{
    SearchState& state = context.edit_view->Search();
    state.SetOptions(state.options ^ kSearchIgnoreCase);
    context.view->SetStatusText((state.options & kSearchIgnoreCase)
                                    ? "search/replace case insensitive"
                                    : "search/replace case sensitive");
}

}  // namespace commands

void EditView::Find(const char* search, const char* replace, std::uint32_t options)
{
    SearchRequest requests[2];
    const int n = FindRequests(search_, search, replace, options, requests);
    for (int i = 0; i < n; ++i) {
        const SearchRequest& r = requests[i];
        // Stopping here keeps a Search from being queued when the Replace before it was not.
        if (!Queue(FindCommand(r.command), r.arguments[0], r.arguments[1], r.arguments[2]))
            return;
    }
}

}  // namespace tsl
