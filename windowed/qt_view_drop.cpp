// The Qt view's dropped files: each local file of a "text/uri-list" opens
// in this view by its exact name (switching to it when it is open already).
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "editor/command_table.h"
#include "foundation/strings.h"
#include "windowed/dropped_files.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

constexpr char kUriList[] = "text/uri-list";

}  // namespace

bool QtView::AcceptsDrop(QDragEnterEvent* event)
{
    return !closing_ && event->mimeData() && event->mimeData()->hasFormat(QString::fromLatin1(kUriList));
}

void QtView::Dropped(QDropEvent* event)
{
    if (closing_ || !event->mimeData())
        return;
    event->acceptProposedAction();
    DropUriList(event->mimeData()->data(QString::fromLatin1(kUriList)));
}

void QtView::DropUriList(const QByteArray& list)
{
    if (closing_ || !edit_view_)
        return;
    const char* p = list.constData();
    const char* end = p + list.size();
    while (p < end) {
        const char* line_end = p;
        while (line_end < end && *line_end != '\n' && *line_end != '\r')
            ++line_end;
        char path[kPathSize];
        switch (DecodeDroppedName(p, static_cast<std::size_t>(line_end - p), path, sizeof path)) {
        case DroppedName::kPath:
            // The exact name: a dropped name is never a wildcard pattern.
            (void)edit_view_->Queue(Command(CommandId::kOpenFileInternal), path);
            break;
        case DroppedName::kTooLong:
            ShowError(nullptr, "A dropped file's name is too long to open.");
            break;
        case DroppedName::kSkipped:
            break;
        }
        p = line_end;
        while (p < end && (*p == '\n' || *p == '\r'))
            ++p;
    }
}

}  // namespace tsl
