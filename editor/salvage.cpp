// Salvage of unsaved text after a fatal fault. Runs inside the fault
// handler: static buffers, no locks, no allocation, names tried with
// exclusive creates instead of listing folders, and the text written through
// the descriptor that was created (so a read-only original is salvaged too).
#include <cstring>

#include "config/fault_handler.h"
#include "editor/text_file.h"
#include "foundation/fault_signals.h"
#include "foundation/path.h"

namespace tsl {

namespace {

constexpr unsigned kMaxSalvageNames = 1000;
constexpr std::uint32_t kPrivateMode = 0600;

std::uint8_t salvage_buffer[16384];
char salvage_name[kPathSize];
char salvage_base[kPathSize];
char home_directory[kPathSize];
bool prepared = false;

// A new file for `base` with ".chk" (a.chk, a~1.chk, ...); -1 when none.
int CreateSalvageFile(const char* base, std::uint32_t mode)
{
    for (unsigned n = 0; n < kMaxSalvageNames; ++n) {
        if (!SiblingName(base, ".chk", n, salvage_name, sizeof salvage_name))
            return -1;
        bool exists = false;
        int descriptor = file::raw::CreateExclusive(salvage_name, mode, &exists);
        if (descriptor >= 0 || !exists)
            return descriptor;
    }
    return -1;
}

// `name` joined to the home directory, in salvage_base.
bool InHome(const char* name)
{
    if (!home_directory[0])
        return false;
    std::size_t home = std::strlen(home_directory);
    std::size_t length = std::strlen(name);
    if (home + 1 + length >= sizeof salvage_base)
        return false;
    std::memcpy(salvage_base, home_directory, home);
    salvage_base[home] = '/';
    std::memcpy(salvage_base + home + 1, name, length + 1);
    return true;
}

void SalvageDocument(void* argument)
{
    auto* document = static_cast<Document*>(argument);
    EditText* text = document->Text();
    const char* name = document->GetName();
    std::uint32_t mode = kPrivateMode;
    int descriptor = -1;
    if (name[0]) {
        std::uint32_t file_mode;
        if (file::raw::ModeOf(name, &file_mode))
            mode = file_mode | 0600;  // the salvage must stay readable by its owner
        descriptor = CreateSalvageFile(name, mode);
        if (descriptor < 0) {
            const char* slash = std::strrchr(name, '/');
            if (InHome(slash ? slash + 1 : name))
                descriptor = CreateSalvageFile(salvage_base, mode);
        }
    } else {
        if (file::raw::WritableDirectory("."))
            descriptor = CreateSalvageFile("unnamed", mode);
        if (descriptor < 0 && InHome("unnamed"))
            descriptor = CreateSalvageFile(salvage_base, mode);
    }
    if (descriptor < 0)
        return;
    std::uint64_t size = text->Size();
    bool ok = true;
    for (std::uint64_t offset = 0; ok && offset < size;) {
        std::uint64_t count = size - offset < sizeof salvage_buffer ? size - offset : sizeof salvage_buffer;
        text->Read(offset, salvage_buffer, count);
        ok = file::raw::WriteAll(descriptor, salvage_buffer, count);
        offset += count;
    }
    file::raw::Flush(descriptor);
    file::raw::Close(descriptor);
}

}  // namespace

void PrepareSalvage()
{
    char home[kPathSize];
    if (!HomeDirectory(home, sizeof home))
        home[0] = '\0';
    if (std::strcmp(home, home_directory) != 0)
        std::memcpy(home_directory, home, sizeof home);
    if (!prepared) {
        prepared = true;
        SetCrashSalvage(SalvageAll);
    }
}

void SalvageAll()
{
    for (Document* document = Document::First(); document; document = document->Next()) {
        EditText* text = document->Text();
        if (!text || !text->IsModified())
            continue;
        RunGuarded(SalvageDocument, document);
    }
}

}  // namespace tsl
