// The default key map as data, its sorted order and the key look-up.
#include "editor/key_map.h"

#include <array>

namespace tsl {
namespace {

using enum CommandId;

// Short names for the state patterns of the table.
constexpr std::uint32_t S = kKeyShift;
constexpr std::uint32_t C = kKeyControl;
constexpr std::uint32_t A = kKeyAlt;
constexpr std::uint32_t R2 = kKeyRepeat;  // second press
constexpr std::uint32_t R3 = kKeyThirdPress;  // third or later press
// KeyEvent sets this bit only together with Sel, so rows for column selection carry both.
constexpr std::uint32_t Dbl = kKeyColumnToggle;
// Set by KeyEvent when Shift is down or a sticky selection is pending. Rows that select therefore
// test this bit and not Shift, and work in both cases.
constexpr std::uint32_t Sel = kKeySelecting;
// Set when a sticky Control meets a Control that is held down. The plain Control bit stays set
// beside it, which is why the rows write CC | C.
constexpr std::uint32_t CC = kKeyControlTwice;

// Masks: modifiers exactly; modifiers with selection; modifiers with
// selection and column toggle; the same with Control twice; repeat rows.
constexpr std::uint32_t kMods = S | C | A;
// Shift is left out because Sel stands for it. A row with value 0 needs Sel, Control and Alt
// clear, and ignores repeats, so holding an arrow key down keeps moving.
constexpr std::uint32_t kNav = Sel | C | A;
// Adds Dbl to tell the two kinds of selection apart. Shift+Left arrives as S | Sel, which leaves
// Sel under this mask and gives kMoveSelectLeft; after a double Shift it leaves Sel | Dbl and
// gives kMoveAltSelectLeft.
constexpr std::uint32_t kNavSel = Sel | Dbl | C | A;
// With CC in the mask, a row for C no longer accepts Control twice. Control+K followed by
// Control+D gives CC | C and reaches kMoveBottom, while Control+K followed by a plain D gives C
// and reaches kMovePageDown (both without "BriefKeys").
constexpr std::uint32_t kTwiceNav = CC | Sel | C | A;
constexpr std::uint32_t kTwiceNavSel = CC | Sel | Dbl | C | A;
// Rows under plain kMods ignore CC, so Control twice counts as Control for them: Control+K and
// then Control+S still saves. Use this mask where the two must differ.
constexpr std::uint32_t kTwiceMods = CC | kMods;
// Both repeat bits are in the mask, so a row with value R2 fits the second press only: from the
// third press on R3 is set too and the comparison fails.
constexpr std::uint32_t kPress2 = R3 | Sel | Dbl | R2 | C | A;
// R2 is left out on purpose. KeyEvent sets R2 along with R3, so with R2 in the mask a row with
// value R3 would never match a real key stroke.
constexpr std::uint32_t kPress3 = R3 | Sel | Dbl | C | A;

// Binding sets.
constexpr std::uint8_t kHidden = 0x00;
// KeyLabel reads this bit. A row without it is named only when all keys are asked for or when no
// shown key of its command is in force.
constexpr std::uint8_t kShown = kBindingShown;
// Rows with the brief bit belong to the second key set and are skipped by LookupKey while
// "BriefKeys" is off.
constexpr std::uint8_t kBriefHidden = kBindingBrief;
constexpr std::uint8_t kBriefShown = kBindingBrief | kBindingShown;

// `value` holds the bits that must be set; bits in `mask` but not in `value` must be clear, and
// bits outside `mask` are ignored. The default mask compares Shift, Control and Alt exactly, so a
// row for Control does not accept Control+Shift.
constexpr KeyBinding B(CommandId command, std::uint8_t set, std::uint8_t key, std::uint32_t value,
                       std::uint32_t mask = kMods)
{
    return KeyBinding{command, set, key, value, mask};
}

// Order matters among rows of the same key: the first one that matches and is in force wins. The
// second key set therefore stands before the standard bindings it overrides: Insert is kPaste with
// "BriefKeys" and kToggleInsert without. The repeat rows of Home must also precede kMoveHome,
// whose mask ignores repeats. With "BriefKeys", pressing Home three times runs kMoveHome (state
// 0), kMovePageHome (R2) and kMoveTopHome (R2 | R3). The order of rows with different keys has no
// effect on the look-up.
constexpr KeyBinding kDeclared[] = {
    // The second key set: in force only with "BriefKeys".
    B(kScrollCursorCenter, kBriefShown, 'C', C),
    B(kDeleteWord, kBriefShown, kVkBackspace, A),
    B(kBackspaceWord, kBriefShown, kVkBackspace, C),
    B(kDeleteStartOfLine, kBriefShown, 'K', A | S),
    B(kDeleteEndOfLine, kBriefShown, 'K', A),
    B(kCopy, kBriefShown, kVkAdd, 0),
    B(kCopyAppend, kBriefShown, kVkAdd, C),
    B(kCut, kBriefShown, kVkSubtract, 0),
    B(kCutAppend, kBriefShown, kVkSubtract, C),
    B(kQueryCloseFile, kBriefShown, kVkMinus, C),
    B(kDeleteLine, kBriefShown, 'D', A),
    B(kQueryOpenFile, kBriefShown, 'E', A),
    B(kNextFile, kBriefShown, 'N', A),
    B(kPreviousFile, kBriefShown, kVkMinus, A),
    B(kQueryGoto, kBriefShown, 'G', A),
    B(kToggleInsert, kBriefShown, 'I', A),
    B(kSelectStreamSticky, kBriefShown, 'M', A),
    B(kSelectColumnSticky, kBriefShown, 'C', A),
    B(kSelectLineSticky, kBriefShown, 'L', A),
    B(kSelectStreamSticky, kBriefHidden, 'A', A),
    B(kNewLine, kBriefShown, kVkEnter, C),
    B(kQuerySaveAsFile, kBriefShown, 'O', A),
    B(kRedo, kBriefShown, 'U', C),
    B(kScrollPageDown, kBriefShown, 'D', C),
    B(kScrollPageUp, kBriefShown, 'E', C),
    B(kScrollCursorBottom, kBriefShown, 'B', C),
    B(kScrollCursorTop, kBriefShown, 'T', C),
    B(kUndo, kBriefShown, 'U', A),
    B(kUndo, kBriefHidden, kVkMultiply, 0),
    B(kQueryAbout, kBriefShown, 'V', A),
    B(kQuerySaveFile, kBriefShown, 'W', A),
    B(kQuerySaveAndCloseFile, kBriefShown, 'X', C),
    B(kQueryMainMenu, kBriefShown, 'H', A),
    B(kSearch, kBriefShown, kVkF5, S),
    B(kSearchReverse, kBriefShown, kVkF5, A),
    B(kToggleSearchIgnoreCase, kBriefShown, kVkF5, C),
    B(kQuerySearch, kBriefShown, kVkF5, 0),
    B(kQuerySearch, kBriefHidden, 'S', A),
    B(kQuerySearch, kBriefHidden, kVkF6, 0),
    B(kQuerySearch, kBriefHidden, 'T', A),
    B(kReplaceSearch, kBriefShown, kVkF6, S),
    B(kReplaceSearchReverse, kBriefShown, kVkF6, A),
    B(kPaste, kBriefShown, kVkInsert, 0),

    // Home and End of the second key set: Alt and Control move by pages,
    // pressing the key again goes further.
    B(kMovePageLeft, kBriefShown, kVkHome, A, kNavSel),
    B(kMoveSelectPageLeft, kBriefShown, kVkHome, Sel | A, kNavSel),
    B(kMoveAltSelectPageLeft, kBriefShown, kVkHome, Sel | Dbl | A, kNavSel),
    B(kMovePageTop, kBriefShown, kVkHome, C, kNavSel),
    B(kMoveSelectPageTop, kBriefShown, kVkHome, Sel | C, kNavSel),
    B(kMoveAltSelectPageTop, kBriefShown, kVkHome, Sel | Dbl | C, kNavSel),
    B(kMovePageHome, kBriefHidden, kVkHome, R2, kPress2),
    B(kMoveSelectPageHome, kBriefHidden, kVkHome, Sel | R2, kPress2),
    B(kMoveAltSelectPageHome, kBriefHidden, kVkHome, Sel | Dbl | R2, kPress2),
    B(kMoveTopHome, kBriefHidden, kVkHome, R3, kPress3),
    B(kMoveSelectTopHome, kBriefHidden, kVkHome, Sel | R3, kPress3),
    B(kMoveAltSelectTopHome, kBriefHidden, kVkHome, Sel | Dbl | R3, kPress3),
    B(kMovePageRight, kBriefShown, kVkEnd, A, kNavSel),
    B(kMoveSelectPageRight, kBriefShown, kVkEnd, Sel | A, kNavSel),
    B(kMoveAltSelectPageRight, kBriefShown, kVkEnd, Sel | Dbl | A, kNavSel),
    B(kMovePageBottom, kBriefShown, kVkEnd, C, kNavSel),
    B(kMoveSelectPageBottom, kBriefShown, kVkEnd, Sel | C, kNavSel),
    B(kMoveAltSelectPageBottom, kBriefShown, kVkEnd, Sel | Dbl | C, kNavSel),
    B(kMovePageEnd, kBriefHidden, kVkEnd, R2, kPress2),
    B(kMoveSelectPageEnd, kBriefHidden, kVkEnd, Sel | R2, kPress2),
    B(kMoveAltSelectPageEnd, kBriefHidden, kVkEnd, Sel | Dbl | R2, kPress2),
    B(kMoveBottomEnd, kBriefHidden, kVkEnd, R3, kPress3),
    B(kMoveSelectBottomEnd, kBriefHidden, kVkEnd, Sel | R3, kPress3),
    B(kMoveAltSelectBottomEnd, kBriefHidden, kVkEnd, Sel | Dbl | R3, kPress3),
    B(kMoveTopHome, kBriefShown, kVkPageUp, C, kNav),
    B(kMoveSelectTopHome, kBriefShown, kVkPageUp, Sel | C, kNavSel),
    B(kMoveAltSelectTopHome, kBriefShown, kVkPageUp, Sel | Dbl | C, kNavSel),
    B(kMoveBottomEnd, kBriefShown, kVkPageDown, C, kNav),
    B(kMoveSelectBottomEnd, kBriefShown, kVkPageDown, Sel | C, kNavSel),
    B(kMoveAltSelectBottomEnd, kBriefShown, kVkPageDown, Sel | Dbl | C, kNavSel),

    // The standard bindings.
    B(kBackspace, kShown, kVkBackspace, 0),
    B(kUndo, kHidden, kVkBackspace, A),
    B(kRedo, kHidden, kVkBackspace, A | S),
    B(kIndent, kShown, kVkTab, 0),
    B(kUnindent, kShown, kVkTab, S),
    B(kNextFile, kHidden, kVkTab, C),
    B(kPreviousFile, kHidden, kVkTab, C | S),
    B(kScrollCursorCenter, kShown, kVkCenter, 0),
    B(kSplitLine, kShown, kVkEnter, 0),
    B(kUnselect, kShown, kVkEscape, 0),

    // Navigation keys: plain, selecting, selecting a column; the same with
    // Control; Alt scrolls.
    B(kMovePageUp, kShown, kVkPageUp, 0, kNav),
    B(kMoveSelectPageUp, kShown, kVkPageUp, Sel, kNavSel),
    B(kMoveAltSelectPageUp, kShown, kVkPageUp, Sel | Dbl, kNavSel),
    B(kMoveTop, kShown, kVkPageUp, C, kNav),
    B(kMoveSelectTop, kShown, kVkPageUp, Sel | C, kNavSel),
    B(kMoveAltSelectTop, kShown, kVkPageUp, Sel | Dbl | C, kNavSel),
    B(kScrollPageUp, kShown, kVkPageUp, A, kMods),
    B(kMovePageDown, kShown, kVkPageDown, 0, kNav),
    B(kMoveSelectPageDown, kShown, kVkPageDown, Sel, kNavSel),
    B(kMoveAltSelectPageDown, kShown, kVkPageDown, Sel | Dbl, kNavSel),
    B(kMoveBottom, kShown, kVkPageDown, C, kNav),
    B(kMoveSelectBottom, kShown, kVkPageDown, Sel | C, kNavSel),
    B(kMoveAltSelectBottom, kShown, kVkPageDown, Sel | Dbl | C, kNavSel),
    B(kScrollPageDown, kShown, kVkPageDown, A, kMods),
    B(kMoveEnd, kShown, kVkEnd, 0, kNav),
    B(kMoveSelectEnd, kShown, kVkEnd, Sel, kNavSel),
    B(kMoveAltSelectEnd, kShown, kVkEnd, Sel | Dbl, kNavSel),
    B(kMoveBottomEnd, kShown, kVkEnd, C, kNav),
    B(kMoveSelectBottomEnd, kShown, kVkEnd, Sel | C, kNavSel),
    B(kMoveAltSelectBottomEnd, kShown, kVkEnd, Sel | Dbl | C, kNavSel),
    B(kScrollEnd, kShown, kVkEnd, A, kMods),
    B(kMoveHome, kShown, kVkHome, 0, kNav),
    B(kMoveSelectHome, kShown, kVkHome, Sel, kNavSel),
    B(kMoveAltSelectHome, kShown, kVkHome, Sel | Dbl, kNavSel),
    B(kMoveTopHome, kShown, kVkHome, C, kNav),
    B(kMoveSelectTopHome, kShown, kVkHome, Sel | C, kNavSel),
    B(kMoveAltSelectTopHome, kShown, kVkHome, Sel | Dbl | C, kNavSel),
    B(kScrollHome, kShown, kVkHome, A, kMods),
    B(kMoveLeft, kShown, kVkLeft, 0, kNav),
    B(kMoveSelectLeft, kShown, kVkLeft, Sel, kNavSel),
    B(kMoveAltSelectLeft, kShown, kVkLeft, Sel | Dbl, kNavSel),
    B(kMoveWordLeft, kShown, kVkLeft, C, kNav),
    B(kMoveSelectWordLeft, kShown, kVkLeft, Sel | C, kNavSel),
    B(kMoveAltSelectWordLeft, kShown, kVkLeft, Sel | Dbl | C, kNavSel),
    B(kScrollLeft, kShown, kVkLeft, A, kMods),
    B(kMoveUp, kShown, kVkUp, 0, kNav),
    B(kMoveSelectUp, kShown, kVkUp, Sel, kNavSel),
    B(kMoveAltSelectUp, kShown, kVkUp, Sel | Dbl, kNavSel),
    B(kMoveColumnUp, kShown, kVkUp, C, kNav),
    B(kMoveSelectColumnUp, kShown, kVkUp, Sel | C, kNavSel),
    B(kMoveAltSelectColumnUp, kShown, kVkUp, Sel | Dbl | C, kNavSel),
    B(kScrollUp, kShown, kVkUp, A, kMods),
    B(kMoveRight, kShown, kVkRight, 0, kNav),
    B(kMoveSelectRight, kShown, kVkRight, Sel, kNavSel),
    B(kMoveAltSelectRight, kShown, kVkRight, Sel | Dbl, kNavSel),
    B(kMoveWordRight, kShown, kVkRight, C, kNav),
    B(kMoveSelectWordRight, kShown, kVkRight, Sel | C, kNavSel),
    B(kMoveAltSelectWordRight, kShown, kVkRight, Sel | Dbl | C, kNavSel),
    B(kScrollRight, kShown, kVkRight, A, kMods),
    B(kMoveDown, kShown, kVkDown, 0, kNav),
    B(kMoveSelectDown, kShown, kVkDown, Sel, kNavSel),
    B(kMoveAltSelectDown, kShown, kVkDown, Sel | Dbl, kNavSel),
    B(kMoveColumnDown, kShown, kVkDown, C, kNav),
    B(kMoveSelectColumnDown, kShown, kVkDown, Sel | C, kNavSel),
    B(kMoveAltSelectColumnDown, kShown, kVkDown, Sel | Dbl | C, kNavSel),
    B(kScrollDown, kShown, kVkDown, A, kMods),

    B(kToggleInsert, kShown, kVkInsert, 0),
    B(kPaste, kHidden, kVkInsert, S),
    B(kCopy, kHidden, kVkInsert, C),
    B(kDelete, kShown, kVkDelete, 0),
    B(kCut, kHidden, kVkDelete, S),
    B(kDeleteLine, kShown, kVkDelete, C),
    B(kSelectAll, kShown, 'A', C),
    B(kSelectColumnSticky, kShown, 'B', C),
    B(kCopy, kShown, 'C', C),
    B(kCopyAppend, kShown, 'C', C | S),

    // Control letters that move like the navigation keys; Control twice
    // goes to the end of the text, Control and Alt scroll.
    B(kMovePageDown, kHidden, 'D', C, kTwiceNav),
    B(kMoveSelectPageDown, kHidden, 'D', Sel | C, kTwiceNavSel),
    B(kMoveAltSelectPageDown, kHidden, 'D', Sel | Dbl | C, kTwiceNavSel),
    B(kMoveBottom, kHidden, 'D', CC | C, kTwiceNav),
    B(kMoveSelectBottom, kHidden, 'D', CC | Sel | C, kTwiceNavSel),
    B(kMoveAltSelectBottom, kHidden, 'D', CC | Sel | Dbl | C, kTwiceNavSel),
    B(kScrollPageDown, kHidden, 'D', C | A, kTwiceMods),
    B(kMovePageUp, kHidden, 'E', C, kTwiceNav),
    B(kMoveSelectPageUp, kHidden, 'E', Sel | C, kTwiceNavSel),
    B(kMoveAltSelectPageUp, kHidden, 'E', Sel | Dbl | C, kTwiceNavSel),
    B(kMoveTop, kHidden, 'E', CC | C, kTwiceNav),
    B(kMoveSelectTop, kHidden, 'E', CC | Sel | C, kTwiceNavSel),
    B(kMoveAltSelectTop, kHidden, 'E', CC | Sel | Dbl | C, kTwiceNavSel),
    B(kScrollPageUp, kHidden, 'E', C | A, kTwiceMods),

    B(kQuerySearch, kShown, 'F', C),
    B(kQueryGoto, kShown, 'G', C),
    B(kReplaceSearch, kHidden, 'H', C),
    B(kReplaceSearchReverse, kHidden, 'H', C | S),

    // Sticky modifiers for the next key: J Shift, K Control, L Alt; Control
    // twice or Alt or Shift add the others.
    B(kStickyShift, kHidden, 'J', C, kTwiceMods),
    B(kStickyControlShift, kHidden, 'J', CC | C, kTwiceMods),
    B(kStickyAltShift, kHidden, 'J', C | A, kTwiceMods),
    B(kStickyControlAltShift, kHidden, 'J', CC | C | A, kTwiceMods),
    B(kStickyControl, kHidden, 'K', C, kMods),
    B(kStickyControlAlt, kHidden, 'K', C | A, kMods),
    B(kStickyControlShift, kHidden, 'K', C | S, kMods),
    B(kStickyControlAltShift, kHidden, 'K', C | A | S, kMods),
    B(kStickyAlt, kHidden, 'L', C, kTwiceMods),
    B(kStickyControlAlt, kHidden, 'L', CC | C, kTwiceMods),
    B(kStickyAltShift, kHidden, 'L', C | S, kTwiceMods),
    B(kStickyControlAltShift, kHidden, 'L', CC | C | S, kTwiceMods),

    B(kSelectStreamSticky, kHidden, 'M', C),
    B(kSearch, kShown, 'N', C),
    B(kSearchReverse, kShown, 'N', C | S),
    B(kQueryOpenFile, kShown, 'O', C),
    B(kQueryCloseFile, kShown, 'Q', C),
    B(kMoveEnd, kHidden, 'R', C, kTwiceNav),
    B(kMoveSelectEnd, kHidden, 'R', Sel | C, kTwiceNavSel),
    B(kMoveAltSelectEnd, kHidden, 'R', Sel | Dbl | C, kTwiceNavSel),
    B(kMoveBottomEnd, kHidden, 'R', CC | C, kTwiceNav),
    B(kMoveSelectBottomEnd, kHidden, 'R', CC | Sel | C, kTwiceNavSel),
    B(kMoveAltSelectBottomEnd, kHidden, 'R', CC | Sel | Dbl | C, kTwiceNavSel),
    B(kScrollEnd, kHidden, 'R', C | A, kTwiceMods),
    B(kQuerySaveFile, kShown, 'S', C),
    B(kSelectStreamSticky, kShown, 'T', C),
    B(kQuickMacroPlay, kShown, 'U', C),
    B(kQuickMacroRecord, kShown, 'U', C | S),
    B(kPaste, kShown, 'V', C),
    B(kMoveHome, kHidden, 'W', C, kTwiceNav),
    B(kMoveSelectHome, kHidden, 'W', Sel | C, kTwiceNavSel),
    B(kMoveAltSelectHome, kHidden, 'W', Sel | Dbl | C, kTwiceNavSel),
    B(kMoveTopHome, kHidden, 'W', CC | C, kTwiceNav),
    B(kMoveSelectTopHome, kHidden, 'W', CC | Sel | C, kTwiceNavSel),
    B(kMoveAltSelectTopHome, kHidden, 'W', CC | Sel | Dbl | C, kTwiceNavSel),
    B(kScrollHome, kHidden, 'W', C | A, kTwiceMods),
    B(kCut, kShown, 'X', C),
    B(kCutAppend, kShown, 'X', C | S),
    B(kQueryClose, kShown, 'X', A),
    B(kReplaceSearch, kShown, 'Y', C),
    B(kReplaceSearchReverse, kShown, 'Y', C | S),
    B(kUndo, kShown, 'Z', C),
    B(kRedo, kShown, 'Z', C | S),

    B(kSplitLine, kHidden, kVkPadEnter, 0),
    B(kQueryMainMenu, kHidden, kVkF1, 0),
    B(kSearch, kHidden, kVkF3, 0),
    B(kSearchReverse, kHidden, kVkF3, S),
    B(kQuerySearch, kHidden, kVkF3, A),
    B(kQueryCloseFile, kHidden, kVkF4, C),
    B(kQueryClose, kHidden, kVkF4, A),
    B(kNextFile, kHidden, kVkF6, 0),
    B(kPreviousFile, kHidden, kVkF6, S),
    B(kQuickMacroRecord, kShown, kVkF7, 0),
    B(kQuickMacroPlay, kShown, kVkF8, 0),
    B(kPreviousFile, kHidden, kVkComma, C),
    B(kPreviousFile, kShown, kVkComma, A),
    B(kNextFile, kHidden, kVkPeriod, C),
    B(kNextFile, kShown, kVkPeriod, A),
    B(kAbort, kShown, kVkBackslash, C),
    B(kQueryMainMenu, kShown, kVkRightBracket, C),
};
// The sort and the fixed-size spans rely on this count, so adding or removing a row means changing
// kKeyBindingCount too.
static_assert(std::size(kDeclared) == kKeyBindingCount);

using Table = std::array<KeyBinding, kKeyBindingCount>;

// Insertion sort by key: stable, and cheap enough to run at compile time.
constexpr Table SortByKey()
{
    Table table{};
    // Before each round the first i slots hold the first i declared rows in sorted order; the
    // round inserts row i among them.
    for (std::size_t i = 0; i < kKeyBindingCount; ++i) {
        std::size_t j = i;
        // The strict comparison keeps rows of equal key in declared order, on which LookupKey
        // depends. For the keys C, A, C the result is A, first C, second C; with >= the second C
        // would move ahead of the first, and standard bindings would beat those of the second key
        // set.
        for (; j > 0 && table[j - 1].key > kDeclared[i].key; --j)
            table[j] = table[j - 1];
        // j is now the gap left by the shifted rows, or i itself when nothing had to move.
        table[j] = kDeclared[i];
    }
    return table;
}

// Built at compile time and never changed, so pointers to its rows, as LookupKey returns them,
// stay valid for the whole run.
constexpr Table kSorted = SortByKey();

// kFirst[k] is the index of the first sorted binding whose key is k or more,
// so the bindings of key k are kSorted[kFirst[k]] up to kSorted[kFirst[k + 1]].
constexpr std::array<std::uint16_t, 257> FirstIndexes()
{
    // One entry more than there are key codes, so that key 255 also has an end index, first[256],
    // which equals kKeyBindingCount.
    std::array<std::uint16_t, 257> first{};
    // Not reset for each k: the keys ascend, so one pass over the table serves all the entries.
    std::size_t i = 0;
    for (std::size_t k = 0; k <= 256; ++k) {
        // The bound is tested first, so no row past the end is read once the keys run out. For
        // sorted keys 8, 8, 9 this gives first[8] = 0, first[9] = 2 and first[10] = 3: key 8 owns
        // rows 0 and 1, key 9 owns row 2.
        while (i < kKeyBindingCount && kSorted[i].key < k)
            ++i;
        // A key without bindings gets the same index as the key after it, which makes its range
        // empty. The 16-bit entries limit the table to 65535 rows.
        first[k] = static_cast<std::uint16_t>(i);
    }
    return first;
}

constexpr std::array<std::uint16_t, 257> kFirst = FirstIndexes();

// Checks the declared rows at compile time, so a mistyped row stops the build instead of leaving a
// dead key.
constexpr bool ValuesInsideMasks()
{
    for (const KeyBinding& b : kDeclared) {
        // A value of C | S under kNav would fail here, since Shift is not in that mask. The second
        // test keeps each command id below kCommandCount, within the range of the command table.
        if ((b.value & ~b.mask) != 0 || static_cast<std::size_t>(b.command) >= kCommandCount)
            return false;
    }
    return true;
}
static_assert(ValuesInsideMasks(), "a binding whose value has bits outside its mask never matches");

}  // namespace

// A view of the rows in the order they are written, without a copy.
std::span<const KeyBinding, kKeyBindingCount> DeclaredKeyMap()
{
    return std::span<const KeyBinding, kKeyBindingCount>(kDeclared);
}

// KeyLabel walks this view, so the keys in a label appear by ascending key code, and those of one
// key in declared order.
std::span<const KeyBinding, kKeyBindingCount> SortedKeyMap()
{
    return std::span<const KeyBinding, kKeyBindingCount>(kSorted);
}

// Returns the first row in declared order that fits both the state and the setting. Control+C
// gives kScrollCursorCenter with "BriefKeys" and kCopy without. KeyEvent passes the state of a
// real stroke; KeyLabel passes the value of a row to learn whether that row's command is reached.
const KeyBinding* LookupKey(std::uint32_t key, std::uint32_t state, bool brief_keys)
{
    // Key codes in the table are 8 bits wide, so no larger code can be bound, and one would index
    // past the end of kFirst.
    if (key > 255)
        return nullptr;
    // Visits only the rows of this key; for an unbound key both indexes are equal and the loop
    // does not run.
    for (std::size_t i = kFirst[key]; i < kFirst[key + 1]; ++i) {
        const KeyBinding& b = kSorted[i];
        // A row that matches but is not in force does not end the search, so with "BriefKeys" off
        // a stroke falls through to the standard row further down.
        if (b.Matches(state) && b.InForce(brief_keys))
            return &b;
    }
    // KeyEvent takes null as "no command" and then considers typing the character of the key.
    return nullptr;
}

}  // namespace tsl
