// Document: the file name, text, observers and the process-wide list.
#include "editor/document.h"

#include <cstring>
#include <new>

#include "foundation/strings.h"

namespace tsl {

namespace {

// Newest first. Touched only under the run token; read by the salvage
// writer on the thread that hit a fatal fault.
Document* document_list = nullptr;

// Cell of `column` in a row that starts at `from`, within 0 .. cells.
std::uint64_t CellOf(Column from, Column column, std::uint64_t cells)
{
    // Capping at `cells` gives a valid exclusive end: a distance of 100 in a row of 80 cells
    // becomes 80.
    std::uint64_t offset = from.DistanceTo(column);
    return offset < cells ? offset : cells;
}

}  // namespace

Document::Document(Configuration* config) : config_(Ref<Configuration>::Share(config))
{
    next_ = document_list;
    if (next_)
        next_->previous_ = this;
    document_list = this;
}

Document::~Document()
{
    if (previous_)
        previous_->next_ = next_;
    else
        document_list = next_;
    if (next_)
        next_->previous_ = previous_;
    // The nodes belong to the document, the observers do not.
    while (ObserverNode* node = observers_) {
        observers_ = node->next;
        delete node;
    }
    DropText();
}

Ref<Document> Document::Make(Configuration* config)
{
    // When memory runs out, nothrow new yields null and the constructor never runs, so the list is
    // untouched.
    return Ref<Document>::Adopt(new (std::nothrow) Document(config));
}

Document* Document::First() { return document_list; }

Interface* Document::Query(const char* name)
{
    if (text_ && name && std::strcmp(name, kTextStreamName) == 0)
        return Hand(static_cast<ByteStream*>(text_.Get()));
    return nullptr;
}

bool Document::AddObserver(DocumentObserver* observer)
{
    // Goes to the front without a check for duplicates; an observer added twice is told twice and
    // needs two removals.
    auto* node = new (std::nothrow) ObserverNode{observer, observers_};
    if (!node)
        return false;
    observers_ = node;
    return true;
}

void Document::RemoveObserver(DocumentObserver* observer)
{
    // `link` addresses the pointer that leads to the node, so the head needs no special case.
    for (ObserverNode** link = &observers_; *link; link = &(*link)->next) {
        if ((*link)->observer == observer) {
            ObserverNode* node = *link;
            *link = node->next;
            delete node;
            return;
        }
    }
}

Line Document::LineCount() { return text_ ? text_->LineCount() : Line{0}; }

Column Document::LineLength(Line line) { return text_ ? text_->LineLength(line) : Column{0}; }

const char* Document::LineFeedName(Line line) { return text_ ? text_->LineFeedName(line) : nullptr; }

void Document::GetFlags(bool* modified, bool* read_only_out)
{
    if (modified)
        *modified = text_ && text_->IsModified();
    if (read_only_out)
        *read_only_out = read_only;
}

void Document::SetText(Ref<EditText> text)
{
    DropText();
    text_ = std::move(text);
    if (text_)
        text_->SetOwner(this);
}

void Document::DropText()
{
    // The text may outlive this document through other references, so its owner pointer is cleared
    // before ours is released.
    if (text_)
        text_->SetOwner(nullptr);
    text_.Reset();
}

bool Document::SetName(const char* name)
{
    if (!name)
        name = "";
    std::size_t length = std::strlen(name);
    // A name too long for name_ with its terminator is refused and the old one stays.
    if (length >= sizeof name_)
        return false;
    // memmove allows `name` to point into name_ itself; the extra byte is the terminator.
    std::memmove(name_, name, length + 1);
    return true;
}

// Observers added during the round enter at the front and miss this change. An observer may remove
// itself, but not the one after it, which `next` already points to.
void Document::LinesChanged(int kind, std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                            std::uint64_t line_feeds)
{
    for (ObserverNode* node = observers_; node;) {
        // An observer may remove itself while it is told.
        ObserverNode* next = node->next;
        node->observer->LinesChanged(this, kind, offset, count, line, line_feeds);
        node = next;
    }
}

std::uint64_t Document::RenderLine(const char* glyphs, Line line, Column first_column, char* characters,
                                   std::uint8_t* attributes, std::uint64_t cells, Position first,
                                   Position last, int mode, std::uint8_t* rest)
{
    std::uint8_t rest_attribute = kPlainAttribute;
    // Set early so that the returns below leave a defined value.
    if (rest)
        *rest = rest_attribute;
    if (!text_ || !characters || line >= text_->LineCount())
        return 0;
    std::uint64_t produced =
        text_->DisplayText(line, first_column, characters, cells, show_virtual_space ? glyphs : nullptr);
    // Without attributes the selection is ignored, its padding included.
    if (!attributes)
        return produced;
    bool line_mode = mode == 3;
    bool column_mode = mode == 4;
    // Line mode runs on to the start of the line after the last one.
    Line range_last = line_mode ? last.line + 1 : last.line;
    bool selected = mode >= 1 && mode <= 4 && line >= first.line && line <= range_last;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (selected) {
        bool is_first = column_mode || line == first.line;
        bool is_last = column_mode || line == range_last;
        // Pads short rows with blanks so that a selection past the line's end is visible. Five
        // characters with columns 8 to 12 selected, from column 0, grow to 12 cells, of which 8 to
        // 11 are marked.
        if (is_first && !line_mode) {
            start = CellOf(first_column, first.column, cells);
            for (; produced < start; ++produced)
                characters[produced] = ' ';
        }
        // The selection continues on the next line, so it covers the whole text from `start` and
        // the rest of the row.
        if (!is_last) {
            end = produced;
            rest_attribute = kSelectedAttribute;
        } else {
            // In line mode the range's last line lies just after the selection, so nothing on it
            // is marked.
            end = line_mode ? 0 : CellOf(first_column, last.column, cells);
            for (; produced < end; ++produced)
                characters[produced] = ' ';
        }
        // A column block whose last column is left of its first becomes empty rather than
        // reversed.
        if (end < start)
            end = start;
    }
    for (std::uint64_t i = 0; i < produced; ++i)
        attributes[i] = i >= start && i < end ? kSelectedAttribute : kPlainAttribute;
    if (rest)
        *rest = rest_attribute;
    return produced;
}

}  // namespace tsl
