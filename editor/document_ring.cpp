// The document ring of a view.
#include "editor/document_ring.h"

#include <cstring>
#include <new>

#include "foundation/file_system.h"

namespace tsl {

namespace ring {

// The new entry starts with one reference, the ring's own. Linked after A in a ring A, B, it gives
// A, new, B. The new entry's next is set first, while `after` still points to B.
DocumentEntry* Create(DocumentEntry* after, Document* document)
{
    auto* entry = new (std::nothrow) DocumentEntry;
    if (!entry)
        return nullptr;
    entry->document = Ref<Document>::Share(document);
    if (after) {
        entry->next = after->next;
        after->next = entry;
    }
    return entry;
}

DocumentEntry* Next(DocumentEntry* entry) { return entry ? entry->next : nullptr; }

// Links run forward only, so this walks the whole ring, and it ends only if the entry can be
// reached from its own next. A ring of one gives the entry itself.
DocumentEntry* Previous(DocumentEntry* entry)
{
    if (!entry)
        return nullptr;
    DocumentEntry* walk = entry;
    while (walk->next != entry)
        walk = walk->next;
    return walk;
}

// Names go first, so an exact match further round wins over an identity match nearby, and the disk
// is asked only when no name fits. An empty name can find an unnamed document but never gets to
// the disk lookup.
DocumentEntry* FindByName(DocumentEntry* entry, const char* name)
{
    if (!entry || !name)
        return nullptr;
    DocumentEntry* walk = entry;
    do {
        if (std::strcmp(walk->document->GetName(), name) == 0)
            return walk;
        walk = walk->next;
    } while (walk != entry);
    FileIdentity identity;
    if (!name[0] || !file::PathIdentity(name, true, &identity))
        return nullptr;
    do {
        const Document* document = walk->document.Get();
        if (document->disk_known && document->GetName()[0] && document->disk.device == identity.device &&
            document->disk.inode == identity.inode)
            return walk;
        walk = walk->next;
    } while (walk != entry);
    return nullptr;
}

void AddRef(DocumentEntry* entry)
{
    if (entry)
        ++entry->refs;
}

DocumentEntry* Release(DocumentEntry* entry)
{
    if (!entry)
        return nullptr;
    if (--entry->refs > 0)
        return entry;
    DocumentEntry* next = entry->next == entry ? nullptr : entry->next;
    if (next)
        Previous(entry)->next = next;
    delete entry;
    return next;
}

}  // namespace ring

DocumentRing::~DocumentRing()
{
    while (current_)
        CloseCurrent();
}

bool DocumentRing::Show(Document* document)
{
    DocumentEntry* entry = ring::Create(current_, document);
    if (!entry)
        return false;
    current_ = entry;
    return true;
}

void DocumentRing::CloseCurrent()
{
    if (!current_)
        return;
    DocumentEntry* closing = current_;
    DocumentEntry* next = closing->next == closing ? nullptr : closing->next;
    // The entry goes even if someone else holds a reference to it; its
    // remaining references keep it alive outside the ring.
    if (next)
        ring::Previous(closing)->next = next;
    // Pointing the entry to itself makes a later last Release see a ring of one and skip
    // unlinking. With the old next, Previous would circle the remaining ring forever, since
    // nothing there leads back to this entry.
    closing->next = closing;
    current_ = next;
    ring::Release(closing);
}

void DocumentRing::ShowNext()
{
    if (current_)
        current_ = current_->next;
}

void DocumentRing::ShowPrevious()
{
    if (current_)
        current_ = ring::Previous(current_);
}

bool DocumentRing::SelectByName(const char* name)
{
    DocumentEntry* found = ring::FindByName(current_, name);
    if (!found)
        return false;
    current_ = found;
    return true;
}

// In a ring of one the result is `document` itself, so a caller going round must stop when it
// meets its starting document again, as Document::Save does.
Document* DocumentRing::After(Document* document) const
{
    if (!current_)
        return nullptr;
    DocumentEntry* walk = current_;
    do {
        if (walk->document.Get() == document)
            return walk->next->document.Get();
        walk = walk->next;
    } while (walk != current_);
    return nullptr;
}

}  // namespace tsl
