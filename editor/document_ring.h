// The ring of documents a view shows: one DocumentEntry per document, with
// the cursor, selection and scroll state the front end keeps for it while
// another document is shown. The ring is circular and singly linked and
// belongs to its view; it is touched only under the run token.
#pragma once

#include <cstdint>

#include "editor/document.h"
#include "foundation/object.h"
#include "foundation/units.h"

namespace tsl {

struct DocumentEntry {
    Ref<Document> document;
    std::uint64_t width_extent = 1;  // the widest line width the front end saw
    Position cursor;
    Position anchor;
    Column scroll_column;  // saved horizontal scroll position
    Line scroll_line;  // saved vertical scroll position
    std::uint32_t mode = 0;  // selection mode
    std::uint32_t refs = 1;
    DocumentEntry* next = this;  // never null: a ring of one points to itself
};

namespace ring {

// A new entry for `document` (referenced), linked after `after`, or a ring of
// one without it; null when memory runs out.
DocumentEntry* Create(DocumentEntry* after, Document* document);
DocumentEntry* Next(DocumentEntry* entry);
// The entry whose next is this one.
DocumentEntry* Previous(DocumentEntry* entry);
// Going round once from `entry`: the first entry whose document is `name`
// (compared exactly), or is the same file on disk (device and inode), so a
// file reached through another link or path is found too; null if none.
DocumentEntry* FindByName(DocumentEntry* entry, const char* name);
void AddRef(DocumentEntry* entry);
// Drops one reference. At 0 the entry leaves the ring, releases its document
// and is freed, and the result is the entry that followed it (null if it was
// alone); otherwise the entry itself.
DocumentEntry* Release(DocumentEntry* entry);

}  // namespace ring

// A view's ring with its shown entry, for front ends.
class DocumentRing {
public:
    DocumentRing() = default;
    ~DocumentRing();
    DocumentRing(const DocumentRing&) = delete;
    DocumentRing& operator=(const DocumentRing&) = delete;

    // The shown entry, or null when the ring is empty.
    DocumentEntry* Current() const { return current_; }
    Document* CurrentDocument() const { return current_ ? current_->document.Get() : nullptr; }
    // Adds the document after the shown one and shows it.
    bool Show(Document* document);
    // Drops the shown entry; the next one is shown.
    void CloseCurrent();
    void ShowNext();
    void ShowPrevious();
    bool SelectByName(const char* name);
    // The document after `document` in the ring (borrowed), or null when it
    // is not in the ring.
    Document* After(Document* document) const;

private:
    DocumentEntry* current_ = nullptr;
};

}  // namespace tsl
