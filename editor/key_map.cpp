// The default key map as data, its sorted order and the key look-up.
#include "editor/key_map.h"

#include <array>

namespace tsl {
namespace {

// Short names for the state patterns of the table.
constexpr std::uint32_t S = kKeyShift;
constexpr std::uint32_t C = kKeyControl;
constexpr std::uint32_t A = kKeyAlt;
constexpr std::uint32_t R2 = kKeyRepeat;  // second press
constexpr std::uint32_t R3 = kKeyThirdPress;  // third or later press
constexpr std::uint32_t Dbl = kKeyColumnToggle;
constexpr std::uint32_t Sel = kKeySelecting;
constexpr std::uint32_t CC = kKeyControlTwice;

// Masks: modifiers exactly; modifiers with selection; modifiers with
// selection and column toggle; the same with Control twice; repeat rows.
constexpr std::uint32_t kMods = S | C | A;
constexpr std::uint32_t kNav = Sel | C | A;
constexpr std::uint32_t kNavSel = Sel | Dbl | C | A;
constexpr std::uint32_t kTwiceNav = CC | Sel | C | A;
constexpr std::uint32_t kTwiceNavSel = CC | Sel | Dbl | C | A;
constexpr std::uint32_t kTwiceMods = CC | kMods;
constexpr std::uint32_t kPress2 = R3 | Sel | Dbl | R2 | C | A;
constexpr std::uint32_t kPress3 = R3 | Sel | Dbl | C | A;

// Binding sets.
constexpr std::uint8_t kHidden = 0x00;
constexpr std::uint8_t kShown = kBindingShown;
constexpr std::uint8_t kBriefHidden = kBindingBrief;
constexpr std::uint8_t kBriefShown = kBindingBrief | kBindingShown;

constexpr KeyBinding B(const char* command, std::uint8_t set, std::uint8_t key, std::uint32_t value,
                       std::uint32_t mask = kMods)
{
    return KeyBinding{command, set, key, value, mask};
}

constexpr KeyBinding kDeclared[] = {
    // The second key set: in force only with "BriefKeys".
    B("ScrollCursorCenter", kBriefShown, 'C', C),
    B("DeleteWord", kBriefShown, kVkBackspace, A),
    B("BackspaceWord", kBriefShown, kVkBackspace, C),
    B("DeleteStartOfLine", kBriefShown, 'K', A | S),
    B("DeleteEndOfLine", kBriefShown, 'K', A),
    B("Copy", kBriefShown, kVkAdd, 0),
    B("CopyAppend", kBriefShown, kVkAdd, C),
    B("Cut", kBriefShown, kVkSubtract, 0),
    B("CutAppend", kBriefShown, kVkSubtract, C),
    B("QueryCloseFile", kBriefShown, kVkMinus, C),
    B("DeleteLine", kBriefShown, 'D', A),
    B("QueryOpenFile", kBriefShown, 'E', A),
    B("NextFile", kBriefShown, 'N', A),
    B("PreviousFile", kBriefShown, kVkMinus, A),
    B("QueryGoto", kBriefShown, 'G', A),
    B("ToggleInsert", kBriefShown, 'I', A),
    B("SelectStreamSticky", kBriefShown, 'M', A),
    B("SelectColumnSticky", kBriefShown, 'C', A),
    B("SelectLineSticky", kBriefShown, 'L', A),
    B("SelectStreamSticky", kBriefHidden, 'A', A),
    B("NewLine", kBriefShown, kVkEnter, C),
    B("QuerySaveAsFile", kBriefShown, 'O', A),
    B("Redo", kBriefShown, 'U', C),
    B("ScrollPageDown", kBriefShown, 'D', C),
    B("ScrollPageUp", kBriefShown, 'E', C),
    B("ScrollCursorBottom", kBriefShown, 'B', C),
    B("ScrollCursorTop", kBriefShown, 'T', C),
    B("Undo", kBriefShown, 'U', A),
    B("Undo", kBriefHidden, kVkMultiply, 0),
    B("QueryAbout", kBriefShown, 'V', A),
    B("QuerySaveFile", kBriefShown, 'W', A),
    B("QuerySaveAndCloseFile", kBriefShown, 'X', C),
    B("QueryMainMenu", kBriefShown, 'H', A),
    B("Search", kBriefShown, kVkF5, S),
    B("SearchReverse", kBriefShown, kVkF5, A),
    B("ToggleSearchIgnoreCase", kBriefShown, kVkF5, C),
    B("QuerySearch", kBriefShown, kVkF5, 0),
    B("QuerySearch", kBriefHidden, 'S', A),
    B("QuerySearch", kBriefHidden, kVkF6, 0),
    B("QuerySearch", kBriefHidden, 'T', A),
    B("ReplaceSearch", kBriefShown, kVkF6, S),
    B("ReplaceSearchReverse", kBriefShown, kVkF6, A),
    B("Paste", kBriefShown, kVkInsert, 0),

    // Home and End of the second key set: Alt and Control move by pages,
    // pressing the key again goes further.
    B("MovePageLeft", kBriefShown, kVkHome, A, kNavSel),
    B("MoveSelectPageLeft", kBriefShown, kVkHome, Sel | A, kNavSel),
    B("MoveAltSelectPageLeft", kBriefShown, kVkHome, Sel | Dbl | A, kNavSel),
    B("MovePageTop", kBriefShown, kVkHome, C, kNavSel),
    B("MoveSelectPageTop", kBriefShown, kVkHome, Sel | C, kNavSel),
    B("MoveAltSelectPageTop", kBriefShown, kVkHome, Sel | Dbl | C, kNavSel),
    B("MovePageHome", kBriefHidden, kVkHome, R2, kPress2),
    B("MoveSelectPageHome", kBriefHidden, kVkHome, Sel | R2, kPress2),
    B("MoveAltSelectPageHome", kBriefHidden, kVkHome, Sel | Dbl | R2, kPress2),
    B("MoveTopHome", kBriefHidden, kVkHome, R3, kPress3),
    B("MoveSelectTopHome", kBriefHidden, kVkHome, Sel | R3, kPress3),
    B("MoveAltSelectTopHome", kBriefHidden, kVkHome, Sel | Dbl | R3, kPress3),
    B("MovePageRight", kBriefShown, kVkEnd, A, kNavSel),
    B("MoveSelectPageRight", kBriefShown, kVkEnd, Sel | A, kNavSel),
    B("MoveAltSelectPageRight", kBriefShown, kVkEnd, Sel | Dbl | A, kNavSel),
    B("MovePageBottom", kBriefShown, kVkEnd, C, kNavSel),
    B("MoveSelectPageBottom", kBriefShown, kVkEnd, Sel | C, kNavSel),
    B("MoveAltSelectPageBottom", kBriefShown, kVkEnd, Sel | Dbl | C, kNavSel),
    B("MovePageEnd", kBriefHidden, kVkEnd, R2, kPress2),
    B("MoveSelectPageEnd", kBriefHidden, kVkEnd, Sel | R2, kPress2),
    B("MoveAltSelectPageEnd", kBriefHidden, kVkEnd, Sel | Dbl | R2, kPress2),
    B("MoveBottomEnd", kBriefHidden, kVkEnd, R3, kPress3),
    B("MoveSelectBottomEnd", kBriefHidden, kVkEnd, Sel | R3, kPress3),
    B("MoveAltSelectBottomEnd", kBriefHidden, kVkEnd, Sel | Dbl | R3, kPress3),
    B("MoveTopHome", kBriefShown, kVkPageUp, C, kNav),
    B("MoveSelectTopHome", kBriefShown, kVkPageUp, Sel | C, kNavSel),
    B("MoveAltSelectTopHome", kBriefShown, kVkPageUp, Sel | Dbl | C, kNavSel),
    B("MoveBottomEnd", kBriefShown, kVkPageDown, C, kNav),
    B("MoveSelectBottomEnd", kBriefShown, kVkPageDown, Sel | C, kNavSel),
    B("MoveAltSelectBottomEnd", kBriefShown, kVkPageDown, Sel | Dbl | C, kNavSel),

    // The standard bindings.
    B("Backspace", kShown, kVkBackspace, 0),
    B("Undo", kHidden, kVkBackspace, A),
    B("Redo", kHidden, kVkBackspace, A | S),
    B("Indent", kShown, kVkTab, 0),
    B("Unindent", kShown, kVkTab, S),
    B("NextFile", kHidden, kVkTab, C),
    B("PreviousFile", kHidden, kVkTab, C | S),
    B("ScrollCursorCenter", kShown, kVkCenter, 0),
    B("SplitLine", kShown, kVkEnter, 0),
    B("Unselect", kShown, kVkEscape, 0),

    // Navigation keys: plain, selecting, selecting a column; the same with
    // Control; Alt scrolls.
    B("MovePageUp", kShown, kVkPageUp, 0, kNav),
    B("MoveSelectPageUp", kShown, kVkPageUp, Sel, kNavSel),
    B("MoveAltSelectPageUp", kShown, kVkPageUp, Sel | Dbl, kNavSel),
    B("MoveTop", kShown, kVkPageUp, C, kNav),
    B("MoveSelectTop", kShown, kVkPageUp, Sel | C, kNavSel),
    B("MoveAltSelectTop", kShown, kVkPageUp, Sel | Dbl | C, kNavSel),
    B("ScrollPageUp", kShown, kVkPageUp, A, kMods),
    B("MovePageDown", kShown, kVkPageDown, 0, kNav),
    B("MoveSelectPageDown", kShown, kVkPageDown, Sel, kNavSel),
    B("MoveAltSelectPageDown", kShown, kVkPageDown, Sel | Dbl, kNavSel),
    B("MoveBottom", kShown, kVkPageDown, C, kNav),
    B("MoveSelectBottom", kShown, kVkPageDown, Sel | C, kNavSel),
    B("MoveAltSelectBottom", kShown, kVkPageDown, Sel | Dbl | C, kNavSel),
    B("ScrollPageDown", kShown, kVkPageDown, A, kMods),
    B("MoveEnd", kShown, kVkEnd, 0, kNav),
    B("MoveSelectEnd", kShown, kVkEnd, Sel, kNavSel),
    B("MoveAltSelectEnd", kShown, kVkEnd, Sel | Dbl, kNavSel),
    B("MoveBottomEnd", kShown, kVkEnd, C, kNav),
    B("MoveSelectBottomEnd", kShown, kVkEnd, Sel | C, kNavSel),
    B("MoveAltSelectBottomEnd", kShown, kVkEnd, Sel | Dbl | C, kNavSel),
    B("ScrollEnd", kShown, kVkEnd, A, kMods),
    B("MoveHome", kShown, kVkHome, 0, kNav),
    B("MoveSelectHome", kShown, kVkHome, Sel, kNavSel),
    B("MoveAltSelectHome", kShown, kVkHome, Sel | Dbl, kNavSel),
    B("MoveTopHome", kShown, kVkHome, C, kNav),
    B("MoveSelectTopHome", kShown, kVkHome, Sel | C, kNavSel),
    B("MoveAltSelectTopHome", kShown, kVkHome, Sel | Dbl | C, kNavSel),
    B("ScrollHome", kShown, kVkHome, A, kMods),
    B("MoveLeft", kShown, kVkLeft, 0, kNav),
    B("MoveSelectLeft", kShown, kVkLeft, Sel, kNavSel),
    B("MoveAltSelectLeft", kShown, kVkLeft, Sel | Dbl, kNavSel),
    B("MoveWordLeft", kShown, kVkLeft, C, kNav),
    B("MoveSelectWordLeft", kShown, kVkLeft, Sel | C, kNavSel),
    B("MoveAltSelectWordLeft", kShown, kVkLeft, Sel | Dbl | C, kNavSel),
    B("ScrollLeft", kShown, kVkLeft, A, kMods),
    B("MoveUp", kShown, kVkUp, 0, kNav),
    B("MoveSelectUp", kShown, kVkUp, Sel, kNavSel),
    B("MoveAltSelectUp", kShown, kVkUp, Sel | Dbl, kNavSel),
    B("MoveColumnUp", kShown, kVkUp, C, kNav),
    B("MoveSelectColumnUp", kShown, kVkUp, Sel | C, kNavSel),
    B("MoveAltSelectColumnUp", kShown, kVkUp, Sel | Dbl | C, kNavSel),
    B("ScrollUp", kShown, kVkUp, A, kMods),
    B("MoveRight", kShown, kVkRight, 0, kNav),
    B("MoveSelectRight", kShown, kVkRight, Sel, kNavSel),
    B("MoveAltSelectRight", kShown, kVkRight, Sel | Dbl, kNavSel),
    B("MoveWordRight", kShown, kVkRight, C, kNav),
    B("MoveSelectWordRight", kShown, kVkRight, Sel | C, kNavSel),
    B("MoveAltSelectWordRight", kShown, kVkRight, Sel | Dbl | C, kNavSel),
    B("ScrollRight", kShown, kVkRight, A, kMods),
    B("MoveDown", kShown, kVkDown, 0, kNav),
    B("MoveSelectDown", kShown, kVkDown, Sel, kNavSel),
    B("MoveAltSelectDown", kShown, kVkDown, Sel | Dbl, kNavSel),
    B("MoveColumnDown", kShown, kVkDown, C, kNav),
    B("MoveSelectColumnDown", kShown, kVkDown, Sel | C, kNavSel),
    B("MoveAltSelectColumnDown", kShown, kVkDown, Sel | Dbl | C, kNavSel),
    B("ScrollDown", kShown, kVkDown, A, kMods),

    B("ToggleInsert", kShown, kVkInsert, 0),
    B("Paste", kHidden, kVkInsert, S),
    B("Copy", kHidden, kVkInsert, C),
    B("Delete", kShown, kVkDelete, 0),
    B("Cut", kHidden, kVkDelete, S),
    B("DeleteLine", kShown, kVkDelete, C),
    B("SelectAll", kShown, 'A', C),
    B("SelectColumnSticky", kShown, 'B', C),
    B("Copy", kShown, 'C', C),
    B("CopyAppend", kShown, 'C', C | S),

    // Control letters that move like the navigation keys; Control twice
    // goes to the end of the text, Control and Alt scroll.
    B("MovePageDown", kHidden, 'D', C, kTwiceNav),
    B("MoveSelectPageDown", kHidden, 'D', Sel | C, kTwiceNavSel),
    B("MoveAltSelectPageDown", kHidden, 'D', Sel | Dbl | C, kTwiceNavSel),
    B("MoveBottom", kHidden, 'D', CC | C, kTwiceNav),
    B("MoveSelectBottom", kHidden, 'D', CC | Sel | C, kTwiceNavSel),
    B("MoveAltSelectBottom", kHidden, 'D', CC | Sel | Dbl | C, kTwiceNavSel),
    B("ScrollPageDown", kHidden, 'D', C | A, kTwiceMods),
    B("MovePageUp", kHidden, 'E', C, kTwiceNav),
    B("MoveSelectPageUp", kHidden, 'E', Sel | C, kTwiceNavSel),
    B("MoveAltSelectPageUp", kHidden, 'E', Sel | Dbl | C, kTwiceNavSel),
    B("MoveTop", kHidden, 'E', CC | C, kTwiceNav),
    B("MoveSelectTop", kHidden, 'E', CC | Sel | C, kTwiceNavSel),
    B("MoveAltSelectTop", kHidden, 'E', CC | Sel | Dbl | C, kTwiceNavSel),
    B("ScrollPageUp", kHidden, 'E', C | A, kTwiceMods),

    B("QuerySearch", kShown, 'F', C),
    B("QueryGoto", kShown, 'G', C),
    B("ReplaceSearch", kHidden, 'H', C),
    B("ReplaceSearchReverse", kHidden, 'H', C | S),

    // Sticky modifiers for the next key: J Shift, K Control, L Alt; Control
    // twice or Alt or Shift add the others.
    B("StickyShift", kHidden, 'J', C, kTwiceMods),
    B("StickyControlShift", kHidden, 'J', CC | C, kTwiceMods),
    B("StickyAltShift", kHidden, 'J', C | A, kTwiceMods),
    B("StickyControlAltShift", kHidden, 'J', CC | C | A, kTwiceMods),
    B("StickyControl", kHidden, 'K', C, kMods),
    B("StickyControlAlt", kHidden, 'K', C | A, kMods),
    B("StickyControlShift", kHidden, 'K', C | S, kMods),
    B("StickyControlAltShift", kHidden, 'K', C | A | S, kMods),
    B("StickyAlt", kHidden, 'L', C, kTwiceMods),
    B("StickyControlAlt", kHidden, 'L', CC | C, kTwiceMods),
    B("StickyAltShift", kHidden, 'L', C | S, kTwiceMods),
    B("StickyControlAltShift", kHidden, 'L', CC | C | S, kTwiceMods),

    B("SelectStreamSticky", kHidden, 'M', C),
    B("Search", kShown, 'N', C),
    B("SearchReverse", kShown, 'N', C | S),
    B("QueryOpenFile", kShown, 'O', C),
    B("QueryCloseFile", kShown, 'Q', C),
    B("MoveEnd", kHidden, 'R', C, kTwiceNav),
    B("MoveSelectEnd", kHidden, 'R', Sel | C, kTwiceNavSel),
    B("MoveAltSelectEnd", kHidden, 'R', Sel | Dbl | C, kTwiceNavSel),
    B("MoveBottomEnd", kHidden, 'R', CC | C, kTwiceNav),
    B("MoveSelectBottomEnd", kHidden, 'R', CC | Sel | C, kTwiceNavSel),
    B("MoveAltSelectBottomEnd", kHidden, 'R', CC | Sel | Dbl | C, kTwiceNavSel),
    B("ScrollEnd", kHidden, 'R', C | A, kTwiceMods),
    B("QuerySaveFile", kShown, 'S', C),
    B("SelectStreamSticky", kShown, 'T', C),
    B("QuickMacroPlay", kShown, 'U', C),
    B("QuickMacroRecord", kShown, 'U', C | S),
    B("Paste", kShown, 'V', C),
    B("MoveHome", kHidden, 'W', C, kTwiceNav),
    B("MoveSelectHome", kHidden, 'W', Sel | C, kTwiceNavSel),
    B("MoveAltSelectHome", kHidden, 'W', Sel | Dbl | C, kTwiceNavSel),
    B("MoveTopHome", kHidden, 'W', CC | C, kTwiceNav),
    B("MoveSelectTopHome", kHidden, 'W', CC | Sel | C, kTwiceNavSel),
    B("MoveAltSelectTopHome", kHidden, 'W', CC | Sel | Dbl | C, kTwiceNavSel),
    B("ScrollHome", kHidden, 'W', C | A, kTwiceMods),
    B("Cut", kShown, 'X', C),
    B("CutAppend", kShown, 'X', C | S),
    B("QueryClose", kShown, 'X', A),
    B("ReplaceSearch", kShown, 'Y', C),
    B("ReplaceSearchReverse", kShown, 'Y', C | S),
    B("Undo", kShown, 'Z', C),
    B("Redo", kShown, 'Z', C | S),

    B("SplitLine", kHidden, kVkPadEnter, 0),
    B("QueryMainMenu", kHidden, kVkF1, 0),
    B("Search", kHidden, kVkF3, 0),
    B("SearchReverse", kHidden, kVkF3, S),
    B("QuerySearch", kHidden, kVkF3, A),
    B("QueryCloseFile", kHidden, kVkF4, C),
    B("QueryClose", kHidden, kVkF4, A),
    B("NextFile", kHidden, kVkF6, 0),
    B("PreviousFile", kHidden, kVkF6, S),
    B("QuickMacroRecord", kShown, kVkF7, 0),
    B("QuickMacroPlay", kShown, kVkF8, 0),
    B("PreviousFile", kHidden, kVkComma, C),
    B("PreviousFile", kShown, kVkComma, A),
    B("NextFile", kHidden, kVkPeriod, C),
    B("NextFile", kShown, kVkPeriod, A),
    B("Abort", kShown, kVkBackslash, C),
    B("QueryMainMenu", kShown, kVkRightBracket, C),
};
static_assert(std::size(kDeclared) == kKeyBindingCount);

using Table = std::array<KeyBinding, kKeyBindingCount>;

// Insertion sort by key: stable, and cheap enough to run at compile time.
constexpr Table SortByKey()
{
    Table table{};
    for (std::size_t i = 0; i < kKeyBindingCount; ++i) {
        std::size_t j = i;
        for (; j > 0 && table[j - 1].key > kDeclared[i].key; --j)
            table[j] = table[j - 1];
        table[j] = kDeclared[i];
    }
    return table;
}

constexpr Table kSorted = SortByKey();

// kFirst[k] is the index of the first sorted binding whose key is k or more,
// so the bindings of key k are kSorted[kFirst[k]] up to kSorted[kFirst[k + 1]].
constexpr std::array<std::uint16_t, 257> FirstIndexes()
{
    std::array<std::uint16_t, 257> first{};
    std::size_t i = 0;
    for (std::size_t k = 0; k <= 256; ++k) {
        while (i < kKeyBindingCount && kSorted[i].key < k)
            ++i;
        first[k] = static_cast<std::uint16_t>(i);
    }
    return first;
}

constexpr std::array<std::uint16_t, 257> kFirst = FirstIndexes();

constexpr bool ValuesInsideMasks()
{
    for (const KeyBinding& b : kDeclared) {
        if ((b.value & ~b.mask) != 0 || b.command == nullptr)
            return false;
    }
    return true;
}
static_assert(ValuesInsideMasks(), "a binding whose value has bits outside its mask never matches");

}  // namespace

std::span<const KeyBinding, kKeyBindingCount> DeclaredKeyMap()
{
    return std::span<const KeyBinding, kKeyBindingCount>(kDeclared);
}

std::span<const KeyBinding, kKeyBindingCount> SortedKeyMap()
{
    return std::span<const KeyBinding, kKeyBindingCount>(kSorted);
}

const KeyBinding* LookupKey(std::uint32_t key, std::uint32_t state, bool brief_keys)
{
    if (key > 255)
        return nullptr;
    for (std::size_t i = kFirst[key]; i < kFirst[key + 1]; ++i) {
        const KeyBinding& b = kSorted[i];
        if (b.Matches(state) && b.InForce(brief_keys))
            return &b;
    }
    return nullptr;
}

}  // namespace tsl
