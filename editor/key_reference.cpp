// The key-map reference document.
#include "editor/key_reference.h"

#include "editor/key_label.h"
#include "editor/key_map.h"

namespace tsl {
namespace {

constexpr const char* kIntroduction[] = {
    "# Keys\n",
    "\n",
    "<!-- Made by `make keys-doc` from the key map in editor/key_map.cpp; do not edit. -->\n",
    "\n",
    "Every key of the default key map, in key order. Key names:\n",
    "\n",
    "- `Ctrl`, `Alt`, `Shft`: the modifier keys held with the key.\n",
    "- `Sel`: selecting, that is Shift held or a sticky selection pending (after Select Column,\n",
    "  Ctrl+B, or Ctrl+T).\n",
    "- `Dbl`: Shift was tapped, released and pressed again within 300 ms; the movement keys then\n",
    "  select a column. Tapping Shift twice alone starts a column selection.\n",
    "- `Ctrl+Ctrl`: Control held while the sticky Control of Ctrl+K is pending.\n",
    "- `Home,Home`: the key pressed twice in a row, `Home,Home,Home` three or more times.\n",
    "\n",
    "Sticky keys: Ctrl+J applies Shift, Ctrl+K Control and Ctrl+L Alt to the next key. Terminals\n",
    "that cannot report Ctrl+Shift+letter reach those bindings this way: Ctrl+J then Ctrl+Z is\n",
    "Ctrl+Shift+Z. Backspace is the terminal's erase key; the other of the two Backspace codes is\n",
    "Ctrl+Backspace.\n",
    "\n",
    "Keys marked in the Menu column are the ones the menus show beside their items.\n",
};

struct Writer {
    TextSink sink;
    void* context;
    bool ok = true;

    void Put(const char* text)
    {
        if (ok)
            ok = sink(context, text);
    }
    // Key names hold Markdown punctuation ("\", "`", "[", "]"): escaped.
    void PutEscaped(const char* text)
    {
        char one[3] = {'\\', '\0', '\0'};
        for (const char* p = text; *p; ++p) {
            bool special = *p == '\\' || *p == '`' || *p == '[' || *p == ']' || *p == '|' || *p == '*' ||
                           *p == '_' || *p == '<' || *p == '>';
            one[0] = special ? '\\' : *p;
            one[1] = special ? *p : '\0';
            Put(one);
        }
    }
};

// The key's name without the separator that AppendKeyName puts first.
void PutKeyName(Writer& w, const KeyBinding& b)
{
    char name[64] = "";
    AppendKeyName(b.key, b.value, name, sizeof name);
    w.PutEscaped(name + 1);
}

bool InForceAsDeclared(const KeyBinding& b, bool brief_keys) { return LookupKey(b.key, b.value, brief_keys) == &b; }

}  // namespace

bool WriteKeyReference(TextSink sink, void* context)
{
    Writer w{sink, context};
    for (const char* line : kIntroduction)
        w.Put(line);

    w.Put("\n## Standard keys\n\n| Key | Command | Menu |\n| --- | --- | --- |\n");
    for (const KeyBinding& b : SortedKeyMap()) {
        if (!InForceAsDeclared(b, false))
            continue;
        w.Put("| ");
        PutKeyName(w, b);
        w.Put(" | ");
        w.Put(Command(b.command)->name);
        w.Put((b.set & kBindingShown) ? " | yes |\n" : " | |\n");
    }

    w.Put("\n## With BriefKeys\n\n"
          "With the setting \"BriefKeys\" true these keys are added; where one takes the place of a\n"
          "standard key, the last column names the command it replaces.\n\n"
          "| Key | Command | Menu | Instead of |\n| --- | --- | --- | --- |\n");
    for (const KeyBinding& b : SortedKeyMap()) {
        if (!(b.set & kBindingBrief) || !InForceAsDeclared(b, true))
            continue;
        w.Put("| ");
        PutKeyName(w, b);
        w.Put(" | ");
        w.Put(Command(b.command)->name);
        w.Put((b.set & kBindingShown) ? " | yes |" : " | |");
        if (const KeyBinding* standard = LookupKey(b.key, b.value, false)) {
            w.Put(" ");
            w.Put(Command(standard->command)->name);
        }
        w.Put(" |\n");
    }
    return w.ok;
}

}  // namespace tsl
