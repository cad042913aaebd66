// The console driver's process-wide state: the cell grid, the dirty region,
// the cursor request, the event queue, and the terminal behind them.
#include "console/console_driver.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "console/dirty_region.h"
#include "console/event_queue.h"
#include "console/screen_encoder.h"
#include "console/terminal.h"
#include "foundation/file_system.h"
#include "foundation/heap.h"
#include "foundation/process_state.h"
#include "foundation/run_token.h"

namespace tsl {

namespace {

// Largest grid the driver keeps; a terminal that reports more is clipped.
constexpr std::int32_t kMaxWidth = 4096;
// Both limits also fit the 16-bit size fields that ConWaitEvent writes back into a resize event.
constexpr std::int32_t kMaxHeight = 2048;

// Bytes stored for the graphics codes 256 to 279: code page 437 glyphs, and
// the ASCII substitutes used when "UseGraphicsCharacters" is off.
struct GraphicsByte {
    std::uint8_t graphics;
    std::uint8_t plain;
};
// Indexed by code - 256: code 260 is entry 4, stored as 0xC4 or, without graphics, as '-'.
constexpr GraphicsByte kGraphicsBytes[24] = {
    {0xDB, '#'}, {0xDF, '#'}, {0xDC, '#'}, {0xB1, '#'}, {0xC4, '-'}, {0xB3, '|'},
    {0xDA, '+'}, {0xBF, '+'}, {0xC0, '+'}, {0xD9, '+'}, {0xCD, '='}, {0xBA, '|'},
    {0xC9, '/'}, {0xBB, '\\'}, {0xC8, '\\'}, {0xBC, '/'}, {0x1E, 'A'}, {0x1F, 'V'},
    {0x11, '<'}, {0x10, '>'}, {0x18, '^'}, {0x19, 'v'}, {0x1B, '<'}, {0x1A, '>'},
};

// There is one console per process. The grid and the dirty region exist only between a successful
// open and ConShutdown, so the drawing calls test open before they touch them.
struct Driver {
    bool open = false;
    bool headless = false;
    std::int32_t width = 80;
    std::int32_t height = 25;
    HeapArray<ConsoleCell> grid;  // width * height cells, row-major
    Ref<DirtyRegion> dirty;
    bool graphics = true;  // "UseGraphicsCharacters"
    bool modified_keys = true;  // the terminal reports Ctrl+Shift+letter and the like
    // Requested cursor: position (negative: none) and shape.
    std::int32_t cursor_x = -1;
    std::int32_t cursor_y = -1;
    int cursor_shape = kConCursorUnderline;
    // Until this is set, Flush asks for a hidden cursor whatever shape was requested.
    bool drawn = false;  // something was drawn or a position requested
};

// Process-wide, never destroyed (ConShutdown gives their memory back).
NeverDestroyed<Driver> driver_storage;
NeverDestroyed<EventQueue> queue_storage;
NeverDestroyed<ScreenEncoder> encoder_storage;
NeverDestroyed<GrowBuffer> output_storage;  // bytes of one flush
Driver& driver = driver_storage.Get();
EventQueue& queue = queue_storage.Get();
ScreenEncoder& encoder = encoder_storage.Get();
GrowBuffer& output = output_storage.Get();
// Stays set after ConShutdown, so opening the console again does not register the hook twice.
bool exit_hook_registered = false;

// Covers a process that ends through exit() with the console still open. After an earlier
// ConShutdown the terminal is already closed and is skipped.
void ShutdownAtExit() { ConShutdown(); }

// Both sides are widened before multiplying. They must have gone through ClampSize, since a
// negative size would turn into a huge one.
[[nodiscard]] bool NewGrid(HeapArray<ConsoleCell>* grid, std::int32_t width, std::int32_t height)
{
    return grid->Allocate(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

// Each side is handled alone: 0 x 50 becomes 80 x 50, and 5000 x 50 becomes 4096 x 50.
void ClampSize(std::int32_t* width, std::int32_t* height)
{
    if (*width < 1)
        *width = 80;
    if (*height < 1)
        *height = 25;
    if (*width > kMaxWidth)
        *width = kMaxWidth;
    if (*height > kMaxHeight)
        *height = kMaxHeight;
}

// Takes a new size: the overlap of the old grid is kept, the rest is blank.
bool Resize(std::int32_t width, std::int32_t height)
{
    // Clamping comes before the comparison, so a terminal of 5000 columns does not rebuild a grid
    // that is already 4096 wide.
    ClampSize(&width, &height);
    if (width == driver.width && height == driver.height && driver.grid)
        return true;
    // The new grid is complete before the old one is replaced; if memory runs out, the old size
    // and cells stay in use.
    HeapArray<ConsoleCell> grid;
    if (!NewGrid(&grid, width, height))
        return false;
    if (driver.grid) {
        const std::int32_t w = width < driver.width ? width : driver.width;
        const std::int32_t h = height < driver.height ? height : driver.height;
        // Rows are copied one by one because the two grids have different row lengths.
        for (std::int32_t y = 0; y < h; ++y)
            std::memcpy(grid.Get() + static_cast<std::size_t>(y) * width,
                        driver.grid.Get() + static_cast<std::size_t>(y) * driver.width, sizeof(ConsoleCell) * w);
    }
    driver.grid = std::move(grid);
    driver.width = width;
    driver.height = height;
    // Old rectangles may lie outside a smaller grid, and they are not needed when the whole screen
    // is sent again.
    if (driver.dirty)
        driver.dirty->Clear();
    // The terminal may have reflowed or cleared anything: every cell is
    // sent again, the blank ones too, so nothing stale stays.
    if (!driver.headless)
        encoder.Resize(width, height);
    return true;
}

// A false return can leave the grid or the dirty region behind; both callers answer it with
// ConShutdown, which gives them back.
bool OpenCommon(const ConsoleOptions& options, std::int32_t width, std::int32_t height)
{
    ClampSize(&width, &height);
    driver.width = width;
    driver.height = height;
    const bool grid = NewGrid(&driver.grid, width, height);
    driver.dirty = DirtyRegion::Create();
    if (!grid || !driver.dirty)
        return false;
    driver.graphics = options.graphics;
    driver.cursor_x = -1;
    driver.cursor_y = -1;
    driver.cursor_shape = kConCursorUnderline;
    driver.drawn = false;
    return true;
}

// Sends the grid's changes and the cursor.
void Flush()
{
    // There is nowhere to send the changes, but the region is still emptied so that it does not
    // gather them without end.
    if (driver.headless) {
        driver.dirty->Clear();
        return;
    }
    // Taking the request also clears it, so the repaint has to be arranged here or it would be
    // lost.
    if (terminal::TakeRedrawRequest())
        encoder.Invalidate();
    output.Clear();
    const bool encoded = encoder.Encode(driver.grid.Get(), driver.dirty.Get(), driver.cursor_x, driver.cursor_y,
                                        driver.drawn ? driver.cursor_shape : kConCursorHidden, &output);
    // After a failure it is unknown what the terminal shows, so the encoder is told to forget its
    // picture and the next flush sends everything.
    if (!encoded || !terminal::Write(output.Data(), output.Size()))
        encoder.Invalidate();
    // A large flush (a full repaint of a big screen) leaves no big buffer.
    if (output.Size() > 1u << 20)
        output.Reset();
}

bool OpenOnTerminal(const ConsoleOptions& options, int fd, bool owns_fd)
{
    terminal::Info info;
    // Must come before terminal::Open, which is given the queue; emptying it later could lose
    // events that have already arrived.
    queue.Reset();
    driver.headless = false;
    if (!terminal::Open(fd, owns_fd, &queue, &info))
        return false;
    // The terminal is open by now, so a failure goes through ConShutdown, which closes it again.
    if (!OpenCommon(options, info.width, info.height)) {
        ConShutdown();
        return false;
    }
    ScreenEncoder::Options encoding;
    encoding.utf8 = info.utf8;
    encoding.colours16 = info.colours16;
    encoding.synchronized = info.synchronized;
    encoder.SetOptions(encoding);
    driver.modified_keys = info.kitty || info.other_keys;
    // Uses the driver's size and not the reported one, since OpenCommon may have clamped it and
    // the encoder must match the grid.
    encoder.Resize(driver.width, driver.height);
    // If registration fails, the flag stays false and the next open tries again.
    if (!exit_hook_registered)
        exit_hook_registered = std::atexit(ShutdownAtExit) == 0;
    // Set last, when the grid, the region and the encoder are all ready for the drawing calls.
    driver.open = true;
    return true;
}

std::uint8_t StoredByte(int code)
{
    // These codes go through the table and may give bytes below 32, such as 0x1E for code 272,
    // which the control character test further down would turn into 127.
    if (code >= 256 && code <= 279) {
        const GraphicsByte& g = kGraphicsBytes[code - 256];
        return driver.graphics ? g.graphics : g.plain;
    }
    if (code == 0)
        return ' ';
    // Other codes keep their low eight bits. Control characters and 127 become 127: code 10 is
    // stored as 127, code 65 as 'A'.
    const std::uint8_t byte = static_cast<std::uint8_t>(code);
    if (byte < 32 || byte == 127)
        return 127;
    return byte;
}

// After cells [x0, x1) of row y were written, a wide character they cut in
// two loses its other half too: never half a character on the grid.
void FixPairs(std::int64_t y, std::int64_t x0, std::int64_t x1)
{
    // The range must hold at least one cell and lie within the grid, as cells x0 and x1 - 1 are
    // read.
    ConsoleCell* row = driver.grid.Get() + y * driver.width;
    // Left side: with a wide character in columns 4 and 5, writing [5, 8) overwrites its second
    // half, so column 4 becomes a blank in its old attribute and is marked dirty.
    if (x0 > 0 && row[x0 - 1].kind == kConCellWide && row[x0].kind != kConCellWideRest) {
        row[x0 - 1] = ByteCell(' ', row[x0 - 1].attribute);
        driver.dirty->AddRect(static_cast<std::int32_t>(x0 - 1), static_cast<std::int32_t>(y),
                              static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y + 1));
    }
    // Right side: with a wide character in columns 7 and 8, writing [5, 8) overwrites its first
    // half, so column 8 is blanked. At the grid's right edge there is no neighbour to mend.
    if (x1 < driver.width && row[x1].kind == kConCellWideRest && row[x1 - 1].kind != kConCellWide) {
        row[x1] = ByteCell(' ', row[x1].attribute);
        driver.dirty->AddRect(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y),
                              static_cast<std::int32_t>(x1 + 1), static_cast<std::int32_t>(y + 1));
    }
}

// The 64-bit parameters keep x + w and y + h from overflowing for every 32-bit input.
void FillCells(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint8_t byte,
               std::uint16_t attribute)
{
    // Cutting at the left shortens the width by the hidden part: x = -3 with w = 10 becomes x = 0
    // with w = 7.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > driver.width)
        w = driver.width - x;
    if (y + h > driver.height)
        h = driver.height - y;
    // A rectangle wholly outside the grid ends up with a width or height of zero or less after the
    // clipping and is dropped here.
    if (w <= 0 || h <= 0)
        return;
    driver.dirty->AddRect(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                          static_cast<std::int32_t>(x + w), static_cast<std::int32_t>(y + h));
    for (std::int64_t row = y; row < y + h; ++row) {
        ConsoleCell* cell = driver.grid.Get() + row * driver.width + x;
        for (std::int64_t i = 0; i < w; ++i)
            cell[i] = ByteCell(byte, attribute);
        // Every row needs its own check, since wide characters may straddle the edges in some rows
        // and not in others.
        FixPairs(row, x, x + w);
    }
}

}  // namespace

bool ConOpen(const ConsoleOptions& options)
{
    // A console that is already open stays as it is, and the new options are ignored.
    if (driver.open)
        return true;
    const int fd = terminal::OpenControllingTerminal();
    if (fd < 0)
        return false;
    // The descriptor was opened here, so ownership goes to the terminal layer; ConOpenTerminal
    // passes false because its descriptor belongs to the caller.
    return OpenOnTerminal(options, fd, true);
}

bool ConOpenTerminal(const ConsoleOptions& options, int terminal_fd)
{
    if (driver.open)
        return true;
    return OpenOnTerminal(options, terminal_fd, false);
}

// Builds the same grid and event queue with no terminal behind them, so drawing can be read back
// through ConGetCell. No exit hook is needed, as there is nothing to restore.
bool ConOpenHeadless(const ConsoleOptions& options, std::int32_t width, std::int32_t height)
{
    if (driver.open)
        return true;
    queue.Reset();
    driver.headless = true;
    if (!OpenCommon(options, width, height)) {
        ConShutdown();
        return false;
    }
    driver.open = true;
    return true;
}

bool ConIsOpen() { return driver.open; }

// Goes straight to the terminal layer and reads none of the driver's own state, which may be
// inconsistent after a fault.
void ConFaultRestore() { terminal::FaultRestore(); }

// Works from any state, including a half-finished open, and may be called repeatedly. Afterwards
// the console can be opened again.
void ConShutdown()
{
    // The terminal was given the queue when it was opened, so it is closed before the queue is
    // reset.
    if (terminal::IsOpen())
        terminal::Close();
    driver.grid.Reset();
    driver.dirty = nullptr;
    encoder.Resize(0, 0);
    output.Reset();
    queue.Reset();
    driver.open = false;
    driver.headless = false;
    driver.width = 80;
    driver.height = 25;
}

void ConGetSize(std::int32_t* width, std::int32_t* height)
{
    if (width)
        *width = driver.width;
    if (height)
        *height = driver.height;
}

void ConFill(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, int code,
             std::uint16_t attribute)
{
    if (!driver.open)
        return;
    driver.drawn = true;
    FillCells(x, y, width, height, StoredByte(code), attribute);
}

void ConText(std::int32_t x, std::int32_t y, const char* text, std::int32_t length, std::uint16_t attribute)
{
    if (!driver.open || !text)
        return;
    driver.drawn = true;
    std::int64_t n = length;
    // A length of kConTextToNul or more means that the text runs to its terminating zero; smaller
    // lengths are taken as given.
    if (length >= kConTextToNul)
        n = static_cast<std::int64_t>(std::strlen(text));
    if (n > 0x3FFFFFFF)
        n = 0x3FFFFFFF;
    if (n <= 0 || y < 0 || y >= driver.height)
        return;
    std::int64_t start = x;
    std::int64_t skip = 0;
    // The hidden bytes at the left are skipped: 10 bytes at x = -3 start with byte 3 in column 0
    // and fill 7 cells.
    if (start < 0) {
        skip = -start;
        start = 0;
        if (skip >= n)
            return;
    }
    std::int64_t count = n - skip;
    if (start + count > driver.width)
        count = driver.width - start;
    if (count <= 0)
        return;
    ConsoleCell* cell = driver.grid.Get() + static_cast<std::int64_t>(y) * driver.width + start;
    // The bytes are stored as they are, without the mapping ConFill applies through StoredByte.
    for (std::int64_t i = 0; i < count; ++i)
        cell[i] = ByteCell(static_cast<std::uint8_t>(text[skip + i]), attribute);
    driver.dirty->AddRect(static_cast<std::int32_t>(start), y, static_cast<std::int32_t>(start + count), y + 1);
    FixPairs(y, start, start + count);
}

void ConCells(std::int32_t x, std::int32_t y, const ConsoleCell* cells, std::int32_t count)
{
    if (!driver.open || !cells || count <= 0 || y < 0 || y >= driver.height)
        return;
    driver.drawn = true;
    std::int64_t start = x, skip = 0;
    // The skipped cells may leave nothing to draw; n then drops to zero or below and the call ends
    // before touching the grid.
    if (start < 0) {
        skip = -start;
        start = 0;
    }
    std::int64_t n = static_cast<std::int64_t>(count) - skip;
    if (start + n > driver.width)
        n = driver.width - start;
    if (n <= 0)
        return;
    ConsoleCell* row = driver.grid.Get() + static_cast<std::int64_t>(y) * driver.width;
    for (std::int64_t i = 0; i < n; ++i) {
        ConsoleCell cell = cells[skip + i];
        // A half whose other half is cut off by the grid's edges, or does
        // not follow, is a blank.
        const bool first_alone = cell.kind == kConCellWide &&
                                 (i + 1 >= n || cells[skip + i + 1].kind != kConCellWideRest);
        // Neighbours are looked up in the caller's cells. At i = 0 the first half is either absent
        // or cut off: a pair placed at x = -1 leaves one blank in column 0.
        const bool rest_alone = cell.kind == kConCellWideRest &&
                                (i == 0 || cells[skip + i - 1].kind != kConCellWide);
        // Keeping the attribute lets the blank carry on the background of the character it
        // replaces.
        if (first_alone || rest_alone)
            cell = ByteCell(' ', cell.attribute);
        row[start + i] = cell;
    }
    driver.dirty->AddRect(static_cast<std::int32_t>(start), y, static_cast<std::int32_t>(start + n), y + 1);
    // The loop settled the halves inside the run; this mends characters already on the grid that
    // the run's ends cut in two.
    FixPairs(y, start, start + n);
}

// The codes run top left, top, top right, left, right, bottom left, bottom, bottom right. The top
// and left sides take the light attribute, the bottom and right sides the dark one, and the
// interior is not touched.
void ConFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const int codes[8],
              std::uint16_t light, std::uint16_t dark)
{
    if (!driver.open || !codes || width < 2 || height < 2)
        return;
    // The right and bottom edges are worked out in 64 bits, so a frame far off the grid is clipped
    // instead of wrapping round.
    const std::int64_t r = static_cast<std::int64_t>(x) + width - 1;
    const std::int64_t b = static_cast<std::int64_t>(y) + height - 1;
    driver.drawn = true;
    FillCells(x, y, 1, 1, StoredByte(codes[0]), light);
    // With a width of 2 this side is 0 cells long and FillCells draws nothing, leaving just the
    // corners.
    FillCells(x + 1ll, y, width - 2ll, 1, StoredByte(codes[1]), light);
    FillCells(r, y, 1, 1, StoredByte(codes[2]), dark);
    FillCells(x, y + 1ll, 1, height - 2ll, StoredByte(codes[3]), light);
    FillCells(r, y + 1ll, 1, height - 2ll, StoredByte(codes[4]), dark);
    FillCells(x, b, 1, 1, StoredByte(codes[5]), light);
    FillCells(x + 1ll, b, width - 2ll, 1, StoredByte(codes[6]), dark);
    FillCells(r, b, 1, 1, StoredByte(codes[7]), dark);
}

ConsoleCell ConGetCell(std::int32_t x, std::int32_t y)
{
    // A position outside the grid, or a closed console, gives a default cell, so callers need not
    // check bounds first.
    if (!driver.open || x < 0 || y < 0 || x >= driver.width || y >= driver.height)
        return ConsoleCell{};
    return driver.grid[static_cast<std::size_t>(y) * static_cast<std::size_t>(driver.width) + static_cast<std::size_t>(x)];
}

void ConFlush()
{
    if (driver.open)
        Flush();
}

void ConSetCursor(std::int32_t x, std::int32_t y, int shape)
{
    // A negative coordinate hides the cursor whatever shape was asked for; an unknown shape at a
    // valid position becomes an underline.
    if (x < 0 || y < 0)
        shape = kConCursorHidden;
    if (shape < kConCursorHidden || shape > kConCursorBlock)
        shape = kConCursorUnderline;
    driver.cursor_shape = shape;
    // Only a new position counts as drawing. A change of shape alone is remembered but does not
    // reveal the cursor before something has been drawn.
    if (x != driver.cursor_x || y != driver.cursor_y) {
        driver.cursor_x = x;
        driver.cursor_y = y;
        driver.drawn = true;
    }
}

void ConSetTitle(const char* text)
{
    if (driver.open && !driver.headless)
        terminal::SetTitle(text);
}

bool ConPostEvent(const ConsoleEvent* event) { return queue.Post(event); }

bool ConWaitEvent(std::uint32_t timeout_ms, ConsoleEvent* event)
{
    ConsoleEvent taken;
    // An event already queued is taken without giving the token up: giving
    // it up would only hand it to the worker to be asked back at once.
    bool got = queue.Take(0, &taken);
    if (!got) {
        // Lives only for the blocking wait, so the token is held again before the driver's state
        // is touched below.
        BlockingCall unlocked;
        got = queue.Take(timeout_ms, &taken);
    }
    if (!got)
        return false;
    // The grid changes size only here, when the event is taken, so the caller can rely on a steady
    // size between two calls.
    if (taken.kind == kConEventResize && driver.open) {
        // Without memory for the new grid the size stays, and the event
        // says so.
        Resize(taken.resize.width, taken.resize.height);
        // The event reports the size now in force, which differs from the terminal's after
        // clamping or a failed allocation.
        taken.resize.width = static_cast<std::uint16_t>(driver.width);
        taken.resize.height = static_cast<std::uint16_t>(driver.height);
    }
    if (driver.open && !driver.headless && terminal::TakeRedrawRequest()) {
        // Back from a suspension: the terminal shows the shell's screen.
        encoder.Invalidate();
        // Flushed at once, because the caller may have nothing to draw and would leave the shell's
        // screen standing.
        Flush();
    }
    // With a null pointer the event is still taken from the queue and its effects applied.
    if (event)
        *event = taken;
    return true;
}

// Without a terminal the events come from ConPostEvent, which can carry any key combination.
bool ConReportsModifiedKeys() { return driver.headless || driver.modified_keys; }

// Only the low 32 bits are kept, so the count wraps; an unsigned difference of two counts stays
// right across one wrap.
std::uint32_t ConTickCount() { return static_cast<std::uint32_t>(TickCount()); }

}  // namespace tsl
