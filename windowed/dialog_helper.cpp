// The dialog helper's process.
#include "windowed/dialog_helper.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QSocketNotifier>

#include <cstring>
#include <new>

#include "foundation/file_system.h"
#include "foundation/local_socket.h"
#include "windowed/dialog_records.h"
#include "windowed/hand_off.h"
#include "windowed/instance_start.h"

namespace tsl {

namespace {

constexpr char kFolderName[] = "tslw";
// Added to TickCount() to make one deadline for a whole exchange: in Connect the sending of the
// number and both reads share the same ten seconds, rather than having ten each.
constexpr std::uint32_t kExchangeMs = 10000;

// The connection to the editor, ready announced and request read.
struct HelperLink {
    // Stays -1 until Connect has a socket. RunDialogHelper closes it on each way out, also when
    // Connect fails halfway.
    int fd = -1;
    // The payload behind `request`, whose folder, filters and face point into these bytes instead
    // of owning copies. It must stay unchanged for as long as the request is used.
    GrowBuffer request_bytes;
    dialogs::Request request;
};

// On false the descriptor may already be open in `link`; closing it is left to the caller.
bool Connect(std::uint32_t number, HelperLink* link)
{
    char program[kPathSize];
    char display[256];
    InstancePlace place;
    // The place is found by program path and display together, so the helper must run from the
    // same program and on the same display as the instance it is to reach.
    InstanceDisplay(display, sizeof display);
    if (!file::ProgramPath(program, sizeof program) ||
        !FindInstancePlace(kFolderName, InstanceKey(program, display), &place))
        return false;
    local::ConnectFailure failure;
    link->fd = local::Connect(place.socket_path, &failure);
    if (link->fd < 0)
        return false;
    std::uint32_t peer = 0;
    GrowBuffer ready;
    const std::uint64_t deadline = TickCount() + kExchangeMs;
    std::uint8_t header[handoff::kHeaderSize];
    // The user at the other end is compared before the first byte goes out, so nothing is sent to
    // or read from a process of another user. The header can only be read after the number is
    // sent, as the editor answers that with the request.
    if (!local::PeerUser(link->fd, &peer) || peer != process::EffectiveUser() || !dialogs::EncodeReady(number, &ready) ||
        !local::SendAll(link->fd, ready.Data(), ready.Size(), deadline) ||
        !local::ReceiveAll(link->fd, header, sizeof header, deadline))
        return false;
    const handoff::RecordHeader h = handoff::ReadHeader(header);
    // The length comes from the other side, so it is held to the record limit before memory is
    // reserved for it. A length of 0 reserves one byte and is then refused by DecodeRequest, which
    // finds no number.
    if (h.kind != static_cast<std::uint32_t>(handoff::RecordKind::kDialogRequest) ||
        h.length > handoff::kMaxRecordPayload || !link->request_bytes.Reserve(h.length ? h.length : 1) ||
        !local::ReceiveAll(link->fd, link->request_bytes.Data(), h.length, deadline))
        return false;
    link->request_bytes.SetSize(h.length);
    // A well-formed request for another number is refused too: the helper serves only the one
    // named on its command line.
    return dialogs::DecodeRequest(link->request_bytes.Data(), h.length, &link->request) &&
           link->request.number == number;
}

void SendResult(const HelperLink& link, const dialogs::Result& result)
{
    GrowBuffer record;
    if (dialogs::EncodeResult(result, &record))
        (void)local::SendAll(link.fd, record.Data(), record.Size(), TickCount() + kExchangeMs);  // the editor may be gone
}


// One record from the editor, which may only ask for the dialog to come
// forward; false for anything else.
bool ReadRaise(const HelperLink& link)
{
    std::uint8_t header[handoff::kHeaderSize];
    // Room for the single number that EncodeRaise writes.
    std::uint8_t payload[4];
    const std::uint64_t deadline = TickCount() + kExchangeMs;
    if (!local::ReceiveAll(link.fd, header, sizeof header, deadline))
        return false;
    const handoff::RecordHeader h = handoff::ReadHeader(header);
    std::uint32_t number = 0;
    // The order matters: the length must equal the four bytes of `payload` before anything is read
    // into it.
    return h.kind == static_cast<std::uint32_t>(handoff::RecordKind::kDialogRaise) && h.length == sizeof payload &&
           local::ReceiveAll(link.fd, payload, sizeof payload, deadline) &&
           dialogs::DecodeRaise(payload, sizeof payload, &number) && number == link.request.number;
}

// The open or save dialog, which sends one result per chosen file.
QDialog* FileDialog(const HelperLink& link, QApplication* application)
{
    const dialogs::Request& request = link.request;
    const bool open = request.kind == dialogs::DialogKind::kOpen;
    QFileDialog* dialog = new (std::nothrow) QFileDialog(nullptr, QString::fromLatin1(open ? "Open" : "Save As"));
    if (!dialog)
        return nullptr;
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (open) {
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
    } else {
        // The editor asks about replacing a file itself.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (request.folder[0])
        dialog->setDirectory(QFile::decodeName(request.folder));
    // Two semicolons part the filters, so kFileFilters becomes two entries, the text files and all
    // files.
    dialog->setNameFilters(QString::fromLatin1(request.filters).split(QStringLiteral(";;")));
    // Runs for a cancelled dialog as well, so the editor gets an answer either way. `link` is
    // captured by reference and has to outlive the dialog; RunDialogHelper deletes the dialog
    // first.
    QObject::connect(dialog, &QFileDialog::finished, [&link, dialog, application](int code) {
        dialogs::Result result;
        result.number = link.request.number;
        result.kind = link.request.kind;
        result.shown = true;
        const QStringList files = dialog->selectedFiles();
        if (code != QDialog::Accepted || files.isEmpty()) {
            result.result = dialogs::DialogResult::kCancelled;
            SendResult(link, result);
        } else {
            result.result = dialogs::DialogResult::kAccepted;
            for (qsizetype i = 0; i < files.size(); ++i) {
                const QByteArray name = QFile::encodeName(files[i]);
                // Points into `name`, which lives for this pass only, so the record is encoded and
                // sent before the next file is taken.
                result.name = name.constData();
                // Tells the editor whether to wait for another record: three files go out with
                // true, true, false.
                result.more = i + 1 < files.size();
                SendResult(link, result);
            }
        }
        application->quit();
    });
    return dialog;
}

// The font dialog (fixed-pitch faces), which sends the chosen face and its
// pixel size.
QDialog* FontDialog(const HelperLink& link, QApplication* application)
{
    QFont current(QString::fromUtf8(link.request.face));
    // DecodeRequest has made sure that a font request has a size of at least 1, which setPixelSize
    // needs.
    current.setPixelSize(static_cast<int>(link.request.pixel_size));
    QFontDialog* dialog = new (std::nothrow) QFontDialog(current);
    if (!dialog)
        return nullptr;
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->setOption(QFontDialog::MonospacedFonts);
    dialog->setWindowTitle(QStringLiteral("Font"));
    QObject::connect(dialog, &QFontDialog::finished, [&link, dialog, application](int code) {
        dialogs::Result result;
        result.number = link.request.number;
        result.kind = dialogs::DialogKind::kFont;
        result.shown = true;
        result.result = dialogs::DialogResult::kCancelled;
        // pixelSize() is -1 for a font set in points; QFontInfo then gives the pixels of the font
        // really used.
        const QFont font = dialog->selectedFont();
        // The dialog speaks in points; the editor wants pixels.
        const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        const QByteArray face = font.family().toUtf8();
        // A choice that fails these tests goes out as cancelled, because DecodeResult would refuse
        // an accepted font without a face or with a size out of range. A zero byte inside the face
        // would cut the name short, as Writer::String measures it with strlen.
        if (code == QDialog::Accepted && !face.isEmpty() && face.indexOf('\0') < 0 && pixels > 0 &&
            static_cast<std::uint32_t>(pixels) <= dialogs::kMaxFontPixels) {
            result.result = dialogs::DialogResult::kAccepted;
            result.name = face.constData();
            result.pixel_size = static_cast<std::uint32_t>(pixels);
        }
        SendResult(link, result);
        application->quit();
    });
    return dialog;
}

}  // namespace

// Only the beginning is compared, without the marker's terminating zero. A marker followed by a
// bad number therefore still counts as a helper start, and RunDialogHelper ends it when
// HelperRequestNumber gives 0.
bool IsHelperStart(int argc, char** argv)
{
    return argc >= 2 && argv[1] && std::strncmp(argv[1], dialogs::kHelperMarker, sizeof dialogs::kHelperMarker - 1) == 0;
}

// The request is fetched before Qt starts, so a start without a valid number or a reachable
// instance ends without opening the display.
int RunDialogHelper(int argc, char** argv)
{
    const std::uint32_t number = argc == 2 ? dialogs::HelperRequestNumber(argv[1]) : 0;
    HelperLink link;
    if (number == 0 || !Connect(number, &link)) {
        local::CloseDescriptor(link.fd);
        return 0;
    }
    // Qt sees the program name alone, not the marker argument. It keeps referring to both
    // variables, so they are declared before the application and outlive it.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QApplication application(qt_argc, qt_argv);
    const dialogs::Request& request = link.request;
    QDialog* shown = request.kind == dialogs::DialogKind::kFont ? FontDialog(link, &application)
                                                                 : FileDialog(link, &application);
    // The editor is waiting for an answer, so a dialog that could not be made is reported as well,
    // with `shown` not set here.
    if (!shown) {
        dialogs::Result result;
        result.number = number;
        result.kind = request.kind;
        SendResult(link, result);
        local::CloseDescriptor(link.fd);
        return 0;
    }
    // The editor closing the connection ends the dialog; its records ask
    // for the dialog to come forward.
    QSocketNotifier notifier(link.fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        // A closed connection also wakes the notifier, so that is tested before a record is read.
        // The socket then stays readable, and without disabling the notifier this would run again
        // and again.
        if (local::PeerClosed(link.fd) || !ReadRaise(link)) {
            notifier.setEnabled(false);
            application.quit();
            return;
        }
        shown->raise();
        shown->activateWindow();
    });
    // open() returns at once; the dialog, its finished handler and the notifier all work inside
    // exec() below.
    shown->open();
    application.exec();
    // Deleted while the application and `link` still exist: a widget must not outlive its
    // QApplication, and the finished handler refers to both.
    delete shown;
    local::CloseDescriptor(link.fd);
    return 0;
}

}  // namespace tsl
