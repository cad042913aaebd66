// Document: one file being edited, reached by the interface name "SOURCE".
//
// A document holds its absolute file name (empty when unnamed), its text,
// the settings of its file type, the flags that saving needs and what the
// file on disk looked like when it was last read or written. Every document
// is in the process-wide document list from creation to destruction, so that
// the fatal-fault handler can salvage unsaved text. Loading and saving are in
// text_file.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/configuration.h"
#include "editor/color_roles.h"
#include "editor/edit_text.h"
#include "editor/front_end.h"
#include "editor/text_owner.h"
#include "foundation/file_system.h"
#include "foundation/object.h"
#include "foundation/units.h"

namespace tsl {


// Hears of every change to a document's text. Observers are not referenced.
class DocumentObserver {
public:
    // The values of TextOwner::LinesChanged, after the document.
    virtual void LinesChanged(Document* document, int kind, std::uint64_t offset, std::uint64_t count,
                              std::uint64_t line, std::uint64_t line_feeds) = 0;

protected:
    ~DocumentObserver() = default;
};

// Attribute bytes of RenderLine cells.
inline constexpr std::uint8_t kPlainAttribute = LogicalAttribute(ColorRole::kPlainText);
inline constexpr std::uint8_t kSelectedAttribute = LogicalAttribute(ColorRole::kSelected);

class Document final : public Object<Interface>, private TextOwner {
public:
    // An unnamed document without text under `config` (referenced), put at
    // the front of the document list; null when memory runs out.
    static Ref<Document> Make(Configuration* config);

    // "TEXTSTREAM" (exactly) answers the text; nothing else answers.
    Interface* Query(const char* name) override;

    // False when memory runs out. Observers are called newest first.
    bool AddObserver(DocumentObserver* observer);
    void RemoveObserver(DocumentObserver* observer);

    // The absolute file name; empty when unnamed.
    const char* GetName() const { return name_; }
    Line LineCount();
    Column LineLength(Line line);
    const char* LineFeedName(Line line);

    // Writes the characters of `line` from `first_column`, at most `cells`,
    // into `characters`, and (when `attributes` is given) one attribute byte
    // per cell for the selection from `first` to `last` given exactly as the
    // edit view's GetSelection returns it (mode 0 none, 1 stream, 2 word, 3
    // line, 4 column: the corners of the block). Returns the cells written;
    // `rest` gets the attribute for the row after them. `glyphs` are passed
    // to the text only when the document shows virtual space.
    std::uint64_t RenderLine(const char* glyphs, Line line, Column first_column, char* characters,
                             std::uint8_t* attributes, std::uint64_t cells, Position first,
                             Position last, int mode, std::uint8_t* rest);

    // Either pointer may be null.
    void GetFlags(bool* modified, bool* read_only);

    // Saves the text under `new_name` (Save As; null or empty: the
    // document's own name), keeping a backup when the file type asks for it,
    // and refreshes the view. A new name is made absolute and refused when
    // too long or when another document of the view holds that file; the
    // document takes the new name and its type's settings only when the
    // write succeeded. A file changed on disk since it was read is
    // overwritten only when the user says so. Errors go to the current
    // tracker; a cancel reports nothing.
    bool Save(View* view, const char* new_name);

    // --- For loading and saving (text_file.h) --------------------------------
    EditText* Text() const { return text_.Get(); }
    // Makes the document the text's owner.
    void SetText(Ref<EditText> text);
    void DropText();
    Configuration* GetConfig() const { return config_.Get(); }
    // False when the name does not fit (the name stays as it was).
    bool SetName(const char* name);

    bool read_only = false;
    bool show_virtual_space = false;
    bool save_backups = false;
    bool preserve_links = true;
    bool keep_undo_after_save = false;  // "KeepUndoAfterSave": Undo may step back over a save
    // The file as it was last read or written; `disk_known` false when the
    // document has no file on disk yet.
    bool disk_known = false;
    FileIdentity disk{};

    // The document list, newest first (read by the salvage writer).
    static Document* First();
    Document* Next() const { return next_; }

private:
    struct ObserverNode {
        DocumentObserver* observer;
        ObserverNode* next;
    };

    explicit Document(Configuration* config);
    ~Document() override;

    void LinesChanged(int kind, std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                      std::uint64_t line_feeds) override;

    Ref<Configuration> config_;
    Ref<EditText> text_;
    ObserverNode* observers_ = nullptr;
    char name_[kPathSize] = {};
    // The document list; `previous_` makes leaving it cheap when many
    // documents close at once.
    Document* next_ = nullptr;
    Document* previous_ = nullptr;
};

}  // namespace tsl
