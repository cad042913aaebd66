// The file commands: opening (with wildcard patterns), saving, closing with
// the questions they ask, switching documents, opening the configuration
// files; and EditView::OpenFile / OpenFiles, which queue them.
#include "editor/file_commands.h"

#include <cstring>

#include "config/config.h"
#include "config/settings_table.h"
#include "editor/document.h"
#include "editor/edit_view.h"
#include "editor/file_messages.h"
#include "editor/text_file.h"
#include "foundation/file_system.h"
#include "foundation/path.h"
#include "foundation/progress.h"
#include "foundation/strings.h"
#include "foundation/wildcard_iterator.h"

namespace tsl {

namespace {

// Moves a view's documents through their life: finding or creating them, saving them, and closing
// them with or without a question. EditView::OpenFile and OpenFiles only queue commands; the
// OpenFile handler later either opens a name directly through OpenByName or inserts one internal
// open per wildcard match. The closing commands end in CloseCurrent, which also closes a view left
// without a document. Steps tell each other about cancelling and failing through the failure state
// of the current progress tracker, so that state has to be read right after a save or a question,
// before anything is closed.
constexpr unsigned kOpenFlags = kIterateFilesOnly | kIterateMatchesOnly;

// Passes everything on to the command's tracker but the errors of one open,
// which it keeps: a file that cannot be read is shown on its own and does not
// drop the opens (and other commands) queued behind it. Low memory still
// fails the command.
class OpenTracker final : public ProgressTracker {
public:
    explicit OpenTracker(ProgressTracker* outer) : outer_(outer) {}

    // With an outer tracker the failure is recorded there alone, and IsFailed still sees it by
    // asking both. The own flag therefore marks an error of this open, low memory, or a failure
    // without an outer tracker.
    void Fail() override { outer_ ? outer_->Fail() : void(failed_ = true); }
    void ClearFailure() override
    {
        failed_ = false;
        if (outer_)
            outer_->ClearFailure();
    }
    bool IsFailed() override { return failed_ || (outer_ && outer_->IsFailed()); }
    void ReportError(const char* name, const char* message) override
    {
        // The first error wins, since later ones are usually consequences of it. Nothing is passed
        // to the outer tracker, so the command itself does not count as failed.
        if (failed_)
            return;
        failed_ = true;
        BoundedCopy(name_, sizeof name_, name ? name : "");
        BoundedCopy(message_, sizeof message_, message ? message : "");
    }
    void ReportLowMemory(const char* location) override
    {
        // Setting the flag as well makes ReportError ignore errors that follow, so no message box
        // is added to the low memory report.
        failed_ = true;
        if (outer_)
            outer_->ReportLowMemory(location);
    }
    // Progress levels go to the outer tracker unchanged, so the reading of the file counts in the
    // command's own progress. Without one, level 0 is a dummy that the other level calls ignore.
    int PushLevel(std::uint64_t total) override { return outer_ ? outer_->PushLevel(total) : 0; }
    void SetLevelPosition(int level, std::uint64_t position) override
    {
        if (outer_)
            outer_->SetLevelPosition(level, position);
    }
    void PopLevel(int level) override
    {
        if (outer_)
            outer_->PopLevel(level);
    }
    void BeginWait() override
    {
        if (outer_)
            outer_->BeginWait();
    }
    void EndWait() override
    {
        if (outer_)
            outer_->EndWait();
    }

    // The kept error, or null.
    const char* Message() const { return message_[0] ? message_ : nullptr; }
    const char* Name() const { return name_; }

private:
    ProgressTracker* outer_;
    bool failed_ = false;
    char name_[kPathSize] = {};
    // An empty text means that no error is kept. An error reported with a null or empty message
    // thus sets failed_ but leaves Message() null, and OpenByName shows no box for it.
    char message_[kMessageSize] = {};
};

// The result holds a reference, so a caller can go on using the document after the view has
// dropped it. It is null when the view shows none.
Ref<Document> CurrentDocument(View* view) { return QueryAs<Document>(view, kSourceName); }

bool IsModified(Document* document)
{
    bool modified = false;
    document->GetFlags(&modified, nullptr);
    return modified;
}

bool HasWildcards(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

// A salvage copy newer than the file (a crash or a close request saved
// edits there) is said in the status popup, so that the user can get it.
void TellOfSalvage(View* view, Document* document)
{
    const char* name = document->GetName();
    FileIdentity file;
    if (!name[0] || !file::PathIdentity(name, true, &file) || !file.regular)
        return;
    constexpr unsigned kLooked = 10;  // salvage names beside the file: a.chk, a~1.chk, ...
    for (unsigned n = 0; n < kLooked; ++n) {
        char salvage[kPathSize];
        FileIdentity copy;
        if (!SiblingName(name, ".chk", n, salvage, sizeof salvage) || !file::PathIdentity(salvage, true, &copy))
            break;
        if (!copy.regular || copy.time <= file.time)
            continue;
        char text[kPathSize + 40];
        BoundedCopy(text, sizeof text, "a salvage copy exists: ");
        PathParts parts;
        BoundedAppend(text, sizeof text, SplitPath(salvage, &parts) ? salvage + parts.directory_end : salvage);
        view->SetStatusText(text);
        return;
    }
}

// Opens `name` (empty: a new unnamed document) in the view, or shows the
// document that already holds it.
void OpenByName(const CommandContext& context, const char* name)
{
    View* view = context.view;
    if (name[0] && view->SelectDocumentByName(name))
        return;
    char path[kPathSize];
    if (name[0] && AbsoluteFileName(name, path, sizeof path) && std::strcmp(path, name) != 0 &&
        view->SelectDocumentByName(path))
        return;
    Ref<Configuration> config = view->GetConfiguration();
    Ref<Document> document;
    OpenTracker tracker(CurrentTracker());
    {
        ScopedTracker scoped(&tracker);
        document = CreateDocument(config.Get(), name);
    }
    if (!document) {
        progress::ReportLowMemory(kNoDocumentLocation);
        return;
    }
    if (tracker.Message())
        view->ShowError(tracker.Name(), tracker.Message());
    if (!document->Text())
        return;
    view->ShowDocument(document.Get());
    TellOfSalvage(view, document.Get());
    // An in-place save of this file that never finished left the old bytes
    // beside it; the file itself may be half old, half new.
    char copy[kPathSize];
    if (FindSafetyCopy(document.Get(), copy)) {
        char question[kMessageSize];
        SafetyCopyQuestion(document->GetName(), copy, question, sizeof question);
        if (view->Ask(kSafetyCopyTitle, question, Answer::kYes) == Answer::kYes) {
            OpenByName(context, copy);
            // Shown last, after the file the command line asks to show.
            const char* args[] = {copy};
            context.edit_view->QueueArgs(Command(CommandId::kSelectFile), args, 1);
        }
    }
}

// The name of a file that exists under exactly this name (wildcard
// characters included), made absolute; false when there is none.
bool ExistingFile(const char* name, char* path)
{
    FileIdentity identity;
    // Only the success of the lookup counts; the identity is thrown away. The caller's buffer must
    // hold kPathSize bytes, because the size is not passed in.
    return AbsoluteFileName(name, path, kPathSize) && file::PathIdentity(path, true, &identity);
}

// The save question for `name` into `question`; answers as View::Ask.
Answer AskSaveChanges(View* view, const char* name)
{
    char question[kMessageSize];
    SaveChangesQuestion(name, question, sizeof question);
    return view->Ask(kSaveChangesTitle, question, Answer::kYes);
}

// "QuerySaveFile" for the current document; true when it was saved.
bool SaveAsking(const CommandContext& context, Document* document);

void CloseCurrent(const CommandContext& context)
{
    context.view->CloseDocument();
    // Asked again after the drop, because the view shows its next document if it has one. The view
    // is closed only when none is left.
    if (!CurrentDocument(context.view))
        context.view->Close();
}

// "CloseFile": refuses a modified document.
void CloseUnlessModified(const CommandContext& context, Document* document)
{
    // The flag is read at this moment, not taken from the caller, so a document that is still
    // modified after an attempted save is kept open and reported.
    if (IsModified(document)) {
        const char* name = document->GetName();
        progress::ReportError(name[0] ? name : kUnnamed, kFileNotSaved);
        return;
    }
    CloseCurrent(context);
}

// Asks the save question for the current document and acts on the answer:
// save and close, discard, or cancel.
void CloseAsking(const CommandContext& context, Document* document, const char* shown_name)
{
    const Answer answer = AskSaveChanges(context.view, shown_name);
    if (answer == Answer::kYes) {
        SaveAsking(context, document);
        if (!progress::IsFailed())
            CloseUnlessModified(context, document);
    } else if (answer == Answer::kNo) {
        CloseCurrent(context);
    } else {
        progress::Fail();
    }
    context.edit_view->FlushQueue();
}

bool SaveAsDialog(const CommandContext& context, Document* document)
{
    char buffer[kPathSize];
    BoundedCopy(buffer, sizeof buffer, document->GetName());
    for (;;) {
        Answer answer = context.view->SaveAsDialog(buffer, sizeof buffer);
        if (answer != Answer::kYes) {
            progress::Fail();
        } else if (buffer[0]) {
            char path[kPathSize];
            if (ExistingFile(buffer, path)) {
                char question[kMessageSize];
                OverwriteQuestion(buffer, question, sizeof question);
                answer = context.view->Ask(kOverwriteTitle, question, Answer::kNo);
                if (answer == Answer::kNo)
                    buffer[0] = '\0';
                else if (answer != Answer::kYes)
                    progress::Fail();
            }
        }
        context.edit_view->FlushQueue();
        if (progress::IsFailed() || answer != Answer::kNo)
            break;
    }
    if (!buffer[0] || progress::IsFailed())
        return false;
    return document->Save(context.view, buffer);
}

bool SaveAsking(const CommandContext& context, Document* document)
{
    // A document without a name has nowhere to be saved to, so the user is asked for a name first.
    // That path sets no status text here.
    if (!document->GetName()[0])
        return SaveAsDialog(context, document);
    if (!document->Save(context.view, nullptr))
        return false;
    context.view->SetStatusText(kFileSaved);
    return true;
}

// A user file that is still empty gets the comment header before the user
// first sees it; the store takes the new text in, so that its own later
// writes keep it. A store with changes of its own is left as it is.
void StartUserFile(ConfigStore* store)
{
    if (store->TextSize() != 0 || store->IsModified() || store->IsReadOnly())
        return;
    FileIdentity identity;
    if (!file::PathIdentity(store->FilePath(), true, &identity) || !identity.regular || identity.size != 0)
        return;
    char header[1000] = "";
    AppendUserFileHeader(header, sizeof header);
    FileHandle handle = file::OpenReadWrite(store->FilePath());
    if (handle == 0)
        return;
    const bool written = file::WriteAt(handle, 0, header, static_cast<std::uint32_t>(std::strlen(header)));
    if (file::CloseChecked(handle) && written)
        store->Reload();
}

void OpenConfigFile(const CommandContext& context, bool user)
{
    Ref<Configuration> configuration = context.view->GetConfiguration();
    if (!configuration)
        return;
    const char* path = nullptr;
    if (auto* config = dynamic_cast<Config*>(configuration.Get())) {
        ConfigStore* writable = config->WritableLayer();
        path = user ? (writable ? writable->FilePath() : nullptr) : config->DefaultPath();
        if (user && path && path[0])
            StartUserFile(writable);
    } else if (user) {
        path = configuration->FilePath();
    }
    if (path && path[0])
        OpenByName(context, path);
}

}  // namespace

void SaveChangesQuestion(const char* name, char* buffer, std::size_t size)
{
    BoundedCopy(buffer, size, "Save contents of ");
    if (name && name[0]) {
        BoundedAppend(buffer, size, "\"");
        BoundedAppend(buffer, size, name);
        BoundedAppend(buffer, size, "\"");
    } else {
        BoundedAppend(buffer, size, kUnnamed);
    }
    BoundedAppend(buffer, size, " before exit?");
}

// Has no branch for an empty name, unlike SaveChangesQuestion; SaveAsDialog calls it only with a
// name that is not empty.
void OverwriteQuestion(const char* name, char* buffer, std::size_t size)
{
    BoundedCopy(buffer, size, "\"");
    BoundedAppend(buffer, size, name);
    BoundedAppend(buffer, size, "\" already exists.\nOverwrite existing file?");
}

void ChangedOnDiskQuestion(const char* name, char* buffer, std::size_t size)
{
    BoundedCopy(buffer, size, "\"");
    BoundedAppend(buffer, size, name);
    BoundedAppend(buffer, size, "\" has changed on disk since it was read.\nOverwrite it?");
}

void SafetyCopyQuestion(const char* file, const char* copy, char* buffer, std::size_t size)
{
    const char* slash = std::strrchr(copy, '/');
    const char* file_slash = std::strrchr(file, '/');
    bool beside = slash && file_slash && slash - copy == file_slash - file &&
                  std::strncmp(copy, file, static_cast<std::size_t>(slash - copy)) == 0;
    BoundedCopy(buffer, size, "A safety copy of this file exists: ");
    BoundedAppend(buffer, size, beside ? slash + 1 : copy);
    BoundedAppend(buffer, size, "\nOpen it?");
}

namespace commands {

void OpenFile(const CommandContext& context)
{
    const char* name = context.Arg(1) ? context.Arg(1) : "";
    if (!name[0]) {
        OpenByName(context, "");
        return;
    }
    const CommandRecord* internal = Command(CommandId::kOpenFileInternal);
    char path[kPathSize];
    // A name that exists is opened as it stands, "*" and "?" included.
    if (ExistingFile(name, path)) {
        const char* args[] = {path};
        context.edit_view->InsertCommand(0, internal, args, 1);
        return;
    }
    if (!HasWildcards(name)) {
        OpenByName(context, name);
        return;
    }
    Ref<WildcardIterator> iterator;
    unsigned bits = WildcardIterator::Create(nullptr, kOpenFlags, name, nullptr, 0, nullptr, nullptr, &iterator);
    std::uint64_t position = 0;
    bool matched = false;
    if ((bits & kIterateAccepted) && iterator) {
        char match[kPathSize];
        while (unsigned found = iterator->Next(nullptr, nullptr, match, sizeof match, nullptr)) {
            if (!(found & kIterateMatches) || (found & kIterateDirectory))
                continue;
            const char* args[] = {match};
            position = context.edit_view->InsertCommand(position, internal, args, 1);
            matched = true;
        }
    }
    if (!matched && !progress::IsFailed())
        OpenByName(context, name);
}

void OpenFileInternal(const CommandContext& context)
{
    const char* name = context.Arg(1);
    if (name && name[0])
        OpenByName(context, name);
}

void OpenDefaultConfig(const CommandContext& context) { OpenConfigFile(context, false); }

void OpenUserConfig(const CommandContext& context) { OpenConfigFile(context, true); }

void QueryOpenFile(const CommandContext& context) { context.view->OpenFileDialog(); }

void SaveFile(const CommandContext& context)
{
    Ref<Document> document = CurrentDocument(context.view);
    if (document && document->Save(context.view, context.Arg(1)))
        context.view->SetStatusText(kFileSaved);
}

void QuerySaveFile(const CommandContext& context)
{
    // The dialogs below give up the run token, so the view could be let go meanwhile. This
    // reference keeps it alive until the handler returns; the other handlers that ask questions do
    // the same.
    Ref<View> hold = Ref<View>::Share(context.view);
    if (Ref<Document> document = CurrentDocument(context.view))
        SaveAsking(context, document.Get());
}

void QuerySaveAsFile(const CommandContext& context)
{
    Ref<View> hold = Ref<View>::Share(context.view);
    if (Ref<Document> document = CurrentDocument(context.view))
        SaveAsDialog(context, document.Get());
}

void QuerySaveAndCloseFile(const CommandContext& context)
{
    Ref<View> hold = Ref<View>::Share(context.view);
    Ref<Document> document = CurrentDocument(context.view);
    if (!document)
        return;
    // Saves even when the document is unmodified. The close follows only if nothing failed, and it
    // still refuses a document that remained modified.
    SaveAsking(context, document.Get());
    if (!progress::IsFailed())
        CloseUnlessModified(context, document.Get());
}

void CloseFile(const CommandContext& context)
{
    if (Ref<Document> document = CurrentDocument(context.view))
        CloseUnlessModified(context, document.Get());
}

void DiscardFile(const CommandContext& context)
{
    // Closes without looking at the modified flag, so unsaved changes are lost without a question.
    if (CurrentDocument(context.view))
        CloseCurrent(context);
}

void QueryCloseFile(const CommandContext& context)
{
    Ref<View> hold = Ref<View>::Share(context.view);
    Ref<Document> document = CurrentDocument(context.view);
    if (!document) {
        context.view->Close();
        return;
    }
    if (IsModified(document.Get()))
        CloseAsking(context, document.Get(), document->GetName());
    else
        CloseUnlessModified(context, document.Get());
}

// Closes the shown document again and again until none is left. With an unmodified A followed by a
// modified B, A closes at once, B raises the question, and a No closes B and, through
// CloseCurrent, the view; the next round finds no document and returns. A failure at any step
// leaves the remaining documents open.
void QueryClose(const CommandContext& context)
{
    Ref<View> hold = Ref<View>::Share(context.view);
    Document* previous = nullptr;
    for (;;) {
        Ref<Document> document = CurrentDocument(context.view);
        if (!document) {
            // Closing the last document closed the view already.
            if (!previous)
                context.view->Close();
            return;
        }
        // The same document twice in a row: cancelled, or saving failed.
        if (document.Get() == previous)
            return;
        // Kept only to compare addresses in the next round; it holds no reference and must not be
        // dereferenced.
        previous = document.Get();
        if (IsModified(document.Get())) {
            const char* name = document->GetName();
            // An unnamed document is passed as kUnnamed, so the question shows it in quotes like a
            // name.
            CloseAsking(context, document.Get(), name[0] ? name : kUnnamed);
        } else {
            CloseUnlessModified(context, document.Get());
        }
        if (progress::IsFailed())
            return;
    }
}

void NextFile(const CommandContext& context) { context.view->NextDocument(); }

void PreviousFile(const CommandContext& context) { context.view->PreviousDocument(); }

void SelectFile(const CommandContext& context)
{
    if (context.view->SelectDocumentByName(context.Arg(1) ? context.Arg(1) : ""))
        return;
    // The command line queues this last: when none of its files could be
    // opened (a folder, a file without read rights), the view would be left
    // without any document; it gets an unnamed one, as with no names.
    if (!CurrentDocument(context.view))
        OpenByName(context, "");
}

}  // namespace commands

void EditView::OpenFile(const char* name)
{
    const CommandRecord* open = Command(CommandId::kOpenFile);
    if (!name || !name[0]) {
        Queue(open, "");
        return;
    }
    char path[kPathSize];
    // Made absolute now, since the command runs later; the name goes in as given if that does not
    // work.
    Queue(open, AbsoluteFileName(name, path, sizeof path) ? path : name);
}

// Queues an open for each name and finally selects the first file found to exist. For
// "missing.txt", "a.txt", "b.txt", the first loop queues the first two and stops with a.txt in
// `shown`; the second loop queues b.txt, and the last command brings a.txt to the front.
void EditView::OpenFiles(const char* const* names, std::size_t count)
{
    const CommandRecord* open = Command(CommandId::kOpenFile);
    char shown[kPathSize] = {};
    std::size_t i = 0;
    for (; i < count && !shown[0]; ++i) {
        const char* name = names[i] ? names[i] : "";
        char path[kPathSize];
        if (!name[0]) {
            Queue(open, "");
        } else if (ExistingFile(name, path)) {
            BoundedCopy(shown, sizeof shown, path);
            Queue(open, path);
        } else if (!HasWildcards(name)) {
            Queue(open, name);
        } else {
            char pattern[kPathSize];
            Ref<WildcardIterator> iterator;
            unsigned bits =
                WildcardIterator::Create(nullptr, kOpenFlags, name, pattern, sizeof pattern, nullptr, nullptr, &iterator);
            char match[kPathSize];
            unsigned found = 0;
            if ((bits & kIterateAccepted) && iterator) {
                // Runs only up to the first file that matches, which is the one to select later.
                // The pattern itself is queued, and the OpenFile handler expands it when it runs.
                while ((found = iterator->Next(nullptr, nullptr, match, sizeof match, nullptr)) != 0 &&
                       (!(found & kIterateMatches) || (found & kIterateDirectory)))
                    ;
            }
            if (found) {
                BoundedCopy(shown, sizeof shown, match);
                Queue(open, pattern);
            } else {
                Queue(open, name);
            }
        }
    }
    // Continues at the index where the first loop stopped. These names need no existence check,
    // because the file to select is already known.
    for (; i < count; ++i) {
        const char* name = names[i] ? names[i] : "";
        char path[kPathSize];
        Queue(open, name[0] && AbsoluteFileName(name, path, sizeof path) ? path : name);
    }
    // Must be queued after the opens, as the document has to be there before it can be selected.
    // If no existing file was found, no selection is queued.
    if (shown[0])
        Queue(Command(CommandId::kSelectFile), shown);
}

}  // namespace tsl
