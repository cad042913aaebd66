// EditText: the text of one document, reached by the interface name
// "TEXTSTREAM".
//
// The file's bytes stay unchanged in a paged byte stream with a line-feed
// index; an undo layer sits between the two so that every change is logged.
// On top of the bytes the text offers what the editing commands need in terms
// of lines and display columns: tab expansion, line lengths and indentation,
// the characters shown on screen, word boundaries, insertion and deletion at
// any column (past the end of a line and inside a tab too), per-line
// operations for line and column selections, search and replace, and the
// clipboard transfers.
//
// Text model: lines are separated by line feeds; a carriage return right
// before a line feed belongs to the separator, anywhere else it is an
// ordinary character. A text ending in a line feed has an empty last line.
// A tab advances to the next multiple of the tab size, but only tabs that end
// before column 256 are expanded (see LoadLine); every other byte takes one
// column. Positions are (line, display column), both from 0 (foundation/units.h).
//
// Only one line is cached at a time, in fixed buffers; any change forgets it.
//
// In UTF-8 mode (the "TextEncoding" setting) a column is a screen cell: a
// character takes one or two, marks join the character before them, and
// each invalid byte takes one (text/unicode.h). The cursor and edits step
// over units; the bytes stay exactly as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "editor/column_index.h"
#include "editor/line_layout.h"
#include "editor/search_options.h"
#include "editor/text_owner.h"
#include "editor/undo_layer.h"
#include "foundation/heap.h"
#include "foundation/object.h"
#include "foundation/progress.h"
#include "foundation/units.h"
#include "foundation/byte_stream.h"
#include "text/line_feed_index.h"
#include "text/paged_stream.h"

namespace tsl {

class ClipboardRecord;
class ConfigSection;

inline constexpr const char kTextStreamName[] = "TEXTSTREAM";

class EditText final : public Object<ByteStream>, private ChangeObserver, private LineSource {
public:
    // Columns of a line laid out with its tabs expanded.
    static constexpr std::uint32_t kExpandColumns = LineLayout::kColumns;
    // A column past the end of any line ("the end of the line").
    static constexpr Column kEndColumn = Column::Max();
    // Longest search pattern.
    static constexpr std::size_t kMaxPattern = 299;
    // Columns read at a time by Search, and at most examined by the word
    // movements.
    static constexpr std::uint64_t kSearchWindow = 600;
    static constexpr std::uint64_t kWordSpan = 500;
    // Longest new-line sequence.
    static constexpr std::size_t kMaxNewLine = 19;

    // A cell of a line as a front end draws it (Cells).
    enum class CellKind : std::uint8_t {
        kText,    // `text` holds the character's UTF-8 (or the byte itself)
        kWide,    // the same, two columns wide
        kTab,     // a column of a tab; `first` on its first column
        kByte,    // a control byte, shown as the byte (`text` holds it)
        kInvalid, // an invalid byte: shown as U+FFFD, `text` holds it
        kSubstitute, // a non-printable character: shown as U+FFFD
    };
    struct Cell {
        std::uint64_t column = 0;
        std::uint64_t offset = 0;  // of the unit's first byte in the text
        std::uint32_t bytes = 0;   // of the unit
        std::uint8_t width = 1;    // columns
        CellKind kind = CellKind::kText;
        bool first = true;         // a tab's first column
        bool trailing = false;     // a column of the line's trailing blanks
        // What to draw, UTF-8 (at most 12 bytes: marks past them are left
        // out): the character with its marks, U+25CC before marks that
        // have no character, U+FFFD for invalid and non-printable units.
        std::uint8_t length = 0;
        char text[12] = {};
    };

    // A text over a new paged stream with its undo layer; null when any part
    // cannot be made.
    static Ref<EditText> Create();

    // --- Byte stream (changes go through the undo layer) ---------------------
    // Empties the bytes and the undo history.
    void Clear() override;
    // Answers "TEXTSTREAM" with the text itself.
    Interface* Query(const char* name) override;
    std::uint64_t Size() override;
    void Read(std::uint64_t offset, void* buffer, std::uint64_t count) override;
    bool Write(std::uint64_t offset, const void* data, std::uint64_t count) override;
    bool Delete(std::uint64_t offset, std::uint64_t count) override;
    std::uint8_t ByteAt(std::uint64_t offset) override;
    bool InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                    bool undo) override;
    bool InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                    std::uint64_t count, bool undo) override;
    void GetName(char* buffer, std::uint64_t size) override;

    // --- Undo layer ----------------------------------------------------------
    // As the undo layer's operations of the same names.
    void ClearHistory();
    // Keeps the history over a save (UndoLayer::MarkSaved).
    void MarkSaved();
    void BeginLoad();
    void EndLoad();
    bool AddCheckpoint(bool replace, const CursorRecord& state);
    void MergeWithPrevious();
    // Undo and Redo make their inverse changes through this text, so that
    // they are reported to the owner like any other change.
    [[nodiscard]] bool Undo(bool* applied, CursorRecord* state);
    [[nodiscard]] bool Redo(bool* applied, CursorRecord* state);
    bool IsModified();
    // The undo layer below, to look at its logs.
    const UndoLayer& History() const { return *undo_; }

    // Changes of the bytes made so far (any kind, undo and redo included):
    // a command that leaves it as it was changed nothing.
    std::uint64_t ChangeCount() const { return changes_; }

    // --- Owner and settings --------------------------------------------------
    // The owner (not referenced) hears of every change; null for none.
    void SetOwner(TextOwner* owner) { owner_ = owner; }
    // Reads "UseHardTabs", "StripTrailingSpace", "AutoLineFeed", "TabSize"
    // and "LineFeed" from `settings`; null, or a key that is missing, means
    // the default (true, true, true, 4, carriage return + line feed). With
    // automatic line feed the new-line bytes follow the first line of the
    // text when it has a separator. A tab size of 0 or above 256 counts as 4.
    // "TextEncoding" is "auto" (the default: what the front end chose,
    // foundation/text_encoding.h), "utf8" or "8bit".
    void ApplySettings(ConfigSection* settings);
    // Whether columns are cells of UTF-8 characters.
    bool IsUtf8() const { return utf8_; }

    // --- Lines and columns ---------------------------------------------------
    // Lines are numbered from 0; a line past the last one reads as empty.
    // The number of lines: line feeds + 1.
    Line LineCount();
    // Columns of the line, without its trailing blanks when trailing space is
    // stripped; 0 past the last line.
    Column LineLength(Line line);
    // Column of the first character after the leading spaces and tabs; 0 for
    // a line that is all trailing blanks (with hard tabs, tabs are not
    // trailing blanks, so a line of tabs gives its width).
    Column Indentation(Line line);
    // "rn" for a carriage return + line feed, "n" for a line feed; null for
    // the last line and past it.
    const char* LineFeedName(Line line);
    // Writes the characters shown in columns [first, first + count) of the
    // line and returns how many there are. Tabs show as spaces. Without
    // `glyphs` the line ends before its trailing blanks; with glyphs (three
    // characters) the first column of a tab shows glyphs[0], its other
    // columns glyphs[1], and trailing spaces glyphs[2].
    std::uint64_t DisplayText(Line line, Column first, char* buffer, std::uint64_t count,
                              const char* glyphs);
    // The character shown at the position (without glyphs); a space past the
    // end of the line.
    char CharAt(Position at);
    // The cells of the line from the one that holds column `first` (which
    // may start before it, for a wide character) on, at most `count`;
    // returns how many. The line's trailing blanks are included.
    std::uint64_t Cells(Line line, Column first, Cell* cells, std::uint64_t count);
    // The bytes of the whole unit at the position (in 8-bit mode the byte;
    // a tab column reads as a space): at most `size` of them; 0 past the
    // end of the line.
    std::uint64_t CharacterAt(Position at, char* buffer, std::uint64_t size);
    // The position of the start of the character that holds the column:
    // the first column of a wide character, the column itself otherwise
    // (8-bit mode, tabs and virtual space).
    Position CharStart(Position at);
    // The column one unit to the left or the right (in 8-bit mode one
    // column): a wide character is stepped over whole.
    Column CharLeft(Position at);
    Column CharRight(Position at);
    // Start of the run of same-class characters before the position (at
    // most kWordSpan columns back); from past the end of the line, the end
    // of its text.
    Column WordLeft(Position at);
    // The column after the run of same-class characters at the position (at
    // most kWordSpan); the column itself at or past the end of the line.
    Column WordRight(Position at);

    // --- Search -------------------------------------------------------------
    // Matches on the display text of lines (tabs read as spaces); trailing
    // spaces of the pattern may match the virtual space after a line.
    // Forward: the first match starting at or after `from`, then on the
    // following lines. With kReverse: the rightmost match ending at or
    // before the column (kEndColumn: the end of the line), then on the lines
    // before. `found` gets the match (begin and end on one line, end
    // excluded). Stops when the current command is cancelled.
    [[nodiscard]] bool Search(Position from, const char* text, std::uint32_t options, Range* found);

    // --- Editing -------------------------------------------------------------
    // Every edit returns false when a change of the bytes failed (out of
    // memory, cancelled, a broken undo layer). A failed edit takes back what
    // it had changed, so the text and its undo history are as before it
    // (see UndoLayer::RollBack for the one case where that fails too).
    //
    // Inserting at a column: past the end of the line the gap is filled with
    // blanks, inside a tab the tab is split so that the text after it keeps
    // its columns, and on the line after the last one the line is created.
    // With trailing space stripped the line loses its trailing blanks first,
    // and blanks typed at or past the end of its text are not inserted.
    [[nodiscard]] bool InsertText(Position at, const char* text);
    [[nodiscard]] bool InsertText(Position at, const char* text, std::uint64_t length);
    // The same, with the position after the inserted text in `end` (past
    // blanks that stripping dropped, as if they had been inserted).
    [[nodiscard]] bool InsertText(Position at, const char* text, std::uint64_t length,
                                  Position* end);
    // Per-line operations (the ...OnLines forms, IndentLines, UnindentLines)
    // run the single-line operation on each line from first to last; a last
    // line past the text counts as the last line. They stop at the first
    // failing line or when the command is cancelled: the lines before it
    // keep their change, the failing line is as before.
    [[nodiscard]] bool InsertTextOnLines(Line first_line, Column column, Line last_line, const char* text);
    // The same for `length` bytes; `end_column` gets the column after the
    // text on the first line.
    [[nodiscard]] bool InsertTextOnLines(Line first_line, Column column, Line last_line,
                                         const char* text, std::uint64_t length,
                                         Column* end_column);
    // Deletes the column's character, then inserts `c` there.
    [[nodiscard]] bool OverwriteChar(Position at, char c);
    [[nodiscard]] bool OverwriteCharOnLines(Line first_line, Column column, Line last_line, char c);
    // Overwrite with a character of `length` bytes (a UTF-8 sequence in
    // UTF-8 mode): the unit at the position goes, the character comes;
    // `end` gets the position after it.
    [[nodiscard]] bool OverwriteText(Position at, const char* text, std::uint64_t length,
                                     Position* end);
    // The same on each line; `end_column` gets the column after the
    // character on the first line.
    [[nodiscard]] bool OverwriteTextOnLines(Line first_line, Column column, Line last_line,
                                            const char* text, std::uint64_t length,
                                            Column* end_column);
    // Replaces every match from `from` on in the search direction.
    // `new_column` gets the start column as it stands after the
    // replacements, `count` the number made; false when a change failed or
    // the command was cancelled, and then the text is as it was. When every
    // match is plain bytes the matches are found first and then rewritten
    // in one pass, logged as one undo record; otherwise each is a deletion
    // and an insertion.
    [[nodiscard]] bool ReplaceAll(Position from, const char* search, const char* replace,
                    std::uint32_t options, Column* new_column, std::uint64_t* count);
    // Whether ReplaceAll may take the one pass (the default); off, every
    // match is replaced on its own. For comparisons in tests and benchmarks.
    void SetOnePassReplace(bool on) { one_pass_replace_ = on; }
    // Columns [first_column, end_column) of one line.
    [[nodiscard]] bool DeleteColumns(Line line, Column first_column, Column end_column);
    // Deletes the stream of text from range.begin to range.end (excluded).
    // A start inside a tab or past the end of its line keeps its column (the
    // gap is filled with blanks); an end inside a tab gives back the tab's
    // columns after it as spaces.
    [[nodiscard]] bool DeleteRange(const Range& range);
    // Columns [begin.column, end.column) of each line from begin.line to
    // end.line: a column block given by its corners.
    [[nodiscard]] bool DeleteColumnsOnLines(const Range& block);
    // Whole lines with their separators; the last line of the text becomes
    // empty instead of disappearing.
    [[nodiscard]] bool DeleteLines(Line first_line, Line last_line);
    // The character at the position; on a tab, up to the tab's end.
    [[nodiscard]] bool DeleteChar(Position at);
    // The character before the position (a tab from its first column);
    // `new_column` gets where the cursor goes.
    [[nodiscard]] bool Backspace(Position at, Column* new_column);
    // BackspaceToSpace at column + 1 on each line.
    [[nodiscard]] bool BackspaceOnLines(Line first_line, Column column, Line last_line);
    // Overwrite-mode backspace: the character before the position becomes a
    // space.
    [[nodiscard]] bool BackspaceToSpace(Position at, Column* new_column);
    // Breaks the line at the column (never inside its trailing blanks); the
    // new line gets the indentation of the old one when the break was inside
    // its text. `new_column` gets the cursor column on the new line.
    [[nodiscard]] bool SplitLine(Position at, Column* new_column);
    // Appends the next line at max(column, end of the line's text), dropping
    // as much of the next line's indentation as lies before `limit`.
    [[nodiscard]] bool JoinLine(Position at, Column limit);
    // A tab (hard tabs, next stop below 256) or spaces up to the next stop;
    // `new_column` gets the stop (the largest column when the next stop lies
    // beyond it).
    [[nodiscard]] bool InsertTab(Position at, Column* new_column);
    [[nodiscard]] bool InsertTabOnLines(Line first_line, Column column, Line last_line, Column* new_column);
    [[nodiscard]] bool IndentLines(Line first_line, Line last_line);
    // Removes the blanks between the previous tab stop and the column.
    [[nodiscard]] bool BackTab(Position at, Column* new_column);
    // `new_column` gets the smallest column reached.
    [[nodiscard]] bool BackTabOnLines(Line first_line, Column column, Line last_line, Column* new_column);
    // Removes up to one tab size of leading blank columns from each line.
    [[nodiscard]] bool UnindentLines(Line first_line, Line last_line);

    // --- Clipboard -----------------------------------------------------------
    // With `append` the copy goes after the clipboard's content and the kind
    // follows the append rules; otherwise the clipboard gets a new record.
    // Copies and cuts yield the run token (reading the clipboard for an
    // append, writing it): the text may change meanwhile. Positions are
    // mapped to offsets after the clipboard was read; callers re-read the
    // cursor afterwards instead of trusting values from before.
    // The stream of text from range.begin to range.end (excluded).
    [[nodiscard]] bool CopyStream(bool append, const Range& range);
    // The column block with the corners block.begin and block.end: rows of
    // end.column - begin.column characters (tabs as spaces, short lines
    // padded), each followed by carriage return + line feed.
    [[nodiscard]] bool CopyColumns(bool append, const Range& block);
    [[nodiscard]] bool CopyLines(bool append, Line first_line, Line last_line);
    [[nodiscard]] bool CutStream(bool append, const Range& range);
    [[nodiscard]] bool CutColumns(bool append, const Range& block);
    [[nodiscard]] bool CutLines(bool append, Line first_line, Line last_line);
    // Inserts the clipboard at the position: stream text there, whole lines
    // at column 0 of the line, a column block row by row on the lines from
    // `at.line` on. Reports the end of what was inserted and the kind (1, 3
    // or 4); an empty clipboard inserts nothing and reports kind 1.
    [[nodiscard]] bool Paste(Position at, Position* end, std::uint32_t* kind);

    // --- Helpers outside the text interface ---------------------------------
    // The settings in force.
    bool UsesHardTabs() const { return hard_tabs_; }
    std::uint32_t TabSize() const { return tab_size_; }
    bool StripsTrailingSpace() const { return strip_; }
    bool AutoLineFeed() const { return auto_line_feed_; }
    const std::uint8_t* NewLine(std::size_t* length) const
    {
        *length = new_line_length_;
        return new_line_;
    }

    // Text position of a byte offset; an offset inside a line's separator
    // gives the end of that line.
    Position PositionOf(Offset offset);
    // Byte offset of a position: inside a tab, the tab's offset; at or past
    // the end of the line, the end of its bytes. False past the last line.
    bool OffsetOf(Position at, Offset* offset);

    // Whether every cache of the text (the line cache and its layout, the
    // read-ahead window, the line-start hint, the known sizes, the undo
    // layer's logs and the page tree with its cached leaf) agrees with the
    // bytes; a self-check for tests and debugging, costly on large texts.
    bool CachesConsistent();

    // Word characters are letters, digits, "_" and bytes 128 and up.
    static bool IsWordChar(std::uint8_t c);

    // Bytes of long UTF-8 lines decoded so far (by layouts and column
    // indexes): what an edit costs on such a line.
    std::uint64_t DecodedBytes() const { return index_decoded_ + layout_.DecodedBytes(); }

private:
    static constexpr std::uint64_t kNoLine = ~std::uint64_t{0};
    static constexpr std::size_t kWindowSize = 16384;
    // The first refill after a change reads this much; each refill after it
    // reads twice as much, up to kWindowSize. Edits that come one after the
    // other (a replace-all) look only a few bytes past each change.
    static constexpr std::size_t kFirstWindowFill = 256;

    // Where a column lies on the cached line.
    struct Span {
        std::uint64_t offset;  // of the byte that makes the column
        std::uint64_t start;   // first column of that byte (of the tab)
        std::uint64_t width;   // columns of the tab; 0 for any other byte
        LineLayout::Kind kind = LineLayout::Kind::kNarrow;
        std::uint32_t cells = 1;  // columns of the unit (of a tab: width)
        bool InTab(std::uint64_t column) const { return width > 0 && column > start; }
        bool InWide(std::uint64_t column) const
        {
            return kind == LineLayout::Kind::kWide && column > start;
        }
    };
    // What an insertion inserts: bytes, a repeated byte, a range of a stream
    // or of a clipboard record.
    struct Content {
        enum Source : std::uint8_t { kBytes, kFill, kStream, kClip };
        Source source = kBytes;
        const std::uint8_t* bytes = nullptr;
        std::uint8_t fill = 0;
        ByteStream* stream = nullptr;
        ClipboardRecord* clip = nullptr;
        std::uint64_t offset = 0;  // in the stream or the record
        std::uint64_t length = 0;
    };
    struct Pattern;

    EditText() = default;
    ~EditText() override;

    // ChangeObserver.
    void Inserted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                  std::uint64_t line_feeds) override;
    void Deleted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                 std::uint64_t line_feeds) override;
    void Forget();

    std::uint64_t TotalSize();
    // Raw forms of the public line operations, for the code inside.
    std::uint64_t Lines();
    std::uint64_t LengthOf(std::uint64_t line);
    std::uint64_t Shown(std::uint64_t line, std::uint64_t first, char* buffer,
                        std::uint64_t count, const char* glyphs);
    char ShownChar(std::uint64_t line, std::uint64_t column);
    void PositionOf(std::uint64_t offset, Position* position);
    void PositionAt(std::uint64_t offset, std::uint64_t* line, std::uint64_t* column);
    // Fills the line cache; with `create`, the line after the last is made
    // first. False past the text.
    bool LoadLine(std::uint64_t line, bool create);
    std::uint64_t FindLineFeed(std::uint64_t line, std::uint64_t from, std::uint64_t total);
    // Refills the window with the bytes from `from` (below `total`, the size).
    void FillWindow(std::uint64_t from, std::uint64_t total);
    // LineSource: copies bytes [index, index + count) of the cached line.
    void ReadLine(std::uint64_t index, std::uint8_t* buffer, std::uint64_t count) override;
    std::uint64_t CachedIndentation() { return layout_.Indentation(*this); }
    // The column's byte on the cached line.
    Span MapColumn(std::uint64_t column);
    std::uint64_t ContentEnd() const { return layout_.ContentEnd(); }
    std::uint64_t Width() const { return layout_.Width(); }
    bool IsBlank(std::uint8_t c) const { return c == ' ' || (c == '\t' && !hard_tabs_); }

    // Raw forms of the public edits, for the code inside.
    bool InsertBytes(std::uint64_t line, std::uint64_t column, const char* text,
                     std::uint64_t length, Position* end = nullptr);
    bool OverwriteAt(std::uint64_t line, std::uint64_t column, char c);
    bool DeleteBetween(std::uint64_t first_line, std::uint64_t first_column,
                       std::uint64_t last_line, std::uint64_t end_column);
    bool DeleteLineRange(std::uint64_t first_line, std::uint64_t last_line);
    bool DeleteCharAt(std::uint64_t line, std::uint64_t column);
    bool SplitAt(std::uint64_t line, std::uint64_t column, std::uint64_t* new_column);
    bool BackspaceToSpaceAt(std::uint64_t line, std::uint64_t column, std::uint64_t* new_column);
    bool InsertTabAt(std::uint64_t line, std::uint64_t column, std::uint64_t* new_column);
    std::uint64_t NextTabStop(std::uint64_t column) const;
    bool BackTabAt(std::uint64_t line, std::uint64_t column, std::uint64_t* new_column);

    // Change helpers (through the undo layer).
    bool InsertBlanks(std::uint64_t offset, std::uint64_t start_column, std::uint64_t columns,
                      std::uint64_t* bytes);
    bool StripLine(std::uint64_t line);
    // `inserted` (may be null) gets the bytes inserted: fewer than the
    // content's when stripping dropped its trailing blanks.
    bool InsertAt(std::uint64_t line, std::uint64_t column, const Content& content,
                  bool stream, std::uint64_t* end_line, std::uint64_t* end_column,
                  std::uint64_t* inserted = nullptr);
    // Whether the column is a blank (a space or a tab column) on the cached
    // line.
    bool BlankColumn(std::uint64_t column);
    std::uint64_t TrailingBlanksOf(const Content& content);
    bool ContentHasReturnAt(const Content& content, std::uint64_t index);
    bool PutContent(std::uint64_t offset, const Content& content, std::uint64_t length);

    // Runs one edit; when it fails, what it changed is taken back.
    template <class Change>
    bool Atomic(Change change);
    // Runs `step` on the lines from first to last, the last clamped to the
    // text's last line.
    template <class Step>
    bool OnLines(std::uint64_t first_line, std::uint64_t last_line, Step step);
    // The same on every line of the range, past the text too (the step
    // makes the lines it needs).
    template <class Step>
    bool OnEachLine(std::uint64_t first_line, std::uint64_t last_line, Step step);

    // Search helpers.
    enum class ReplaceStep : std::uint8_t { kGoOn, kFailed, kGiveUp };
    template <class OnMatch>
    ReplaceStep ScanMatches(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                            OnMatch on_match);
    bool OnePassFits(const Pattern& pattern, const std::uint8_t* replace,
                     std::uint64_t length) const;
    ReplaceStep ReplaceInOnePass(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                                 const Content& content, std::uint64_t* new_column,
                                 std::uint64_t* count);
    bool ReplaceEachMatch(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                          const Content& content, std::uint64_t* new_column,
                          std::uint64_t* count);
    bool ReplaceFrom(std::uint64_t line, std::uint64_t column, const char* search,
                     const char* replace, std::uint32_t options, std::uint64_t* new_column,
                     std::uint64_t* count);
    // A match on the line: its start and end columns.
    bool MatchLine(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                   std::uint64_t* start, std::uint64_t* end);
    bool MatchLine(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                   std::uint64_t* start);
    std::uint64_t LineStart(std::uint64_t line);
    bool FindCandidate(std::uint64_t from, const Pattern& pattern, std::uint64_t* offset);
    // Moves `line` on to the first line from it whose bytes may hold a
    // match; false when no later line can.
    bool SkipToCandidate(std::uint64_t* line, const Pattern& pattern);
    void LoadColumns(std::uint64_t line, std::uint64_t first, std::uint64_t count,
                     std::uint8_t* buffer);

    // Clipboard helpers.
    bool PasteAt(std::uint64_t line, std::uint64_t column, std::uint64_t* end_line,
                 std::uint64_t* end_column, std::uint32_t* kind);
    struct StreamExtent;
    bool StreamExtentOf(std::uint64_t first_line, std::uint64_t first_column,
                        std::uint64_t last_line, std::uint64_t end_column, StreamExtent* extent);
    // `kind` is read after `measure` ran, which may change it.
    template <class Measure, class Writer>
    bool PutOnClipboard(bool append, const std::uint32_t& kind, std::uint32_t width,
                        Measure measure, Writer writer);
    static bool IsCellBlock(ClipboardRecord* record, std::uint64_t size);
    bool PasteCells(ClipboardRecord* record, std::uint64_t line, std::uint64_t column,
                    std::uint64_t* end_line, std::uint64_t* end_column);
    bool WriteColumns(ClipboardRecord* record, std::uint64_t offset, std::uint64_t first_line,
                      std::uint64_t first_column, std::uint64_t last_line, std::uint64_t width);

    Ref<PagedStream> stream_;
    Ref<LineFeedIndex> index_;
    Ref<UndoLayer> undo_;
    TextOwner* owner_ = nullptr;
    std::uint64_t changes_ = 0;  // reports heard from the line-feed index

    // The column index of the line at `start` of `length` bytes, built when
    // there is none (null when it cannot be).
    const ColumnIndex* IndexFor(std::uint64_t start, std::uint64_t length);
    // UTF-8 helpers.
    bool WordLeftUtf8(std::uint64_t line, std::uint64_t column, std::uint64_t* result);
    std::uint64_t WordRightUtf8(std::uint64_t line, std::uint64_t column);
    bool MatchLineUtf8(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                       std::uint64_t* start, std::uint64_t* end);
    bool ColumnRow(std::uint64_t line, std::uint64_t first_column, std::uint64_t width,
                   GrowBuffer* row);

    // Column indexes of long UTF-8 lines: each valid one describes a line
    // of the text as it stands (patched by every change, or dropped); the
    // least recently used is rebuilt for another line.
    static constexpr std::size_t kIndexSlots = 8;
    ColumnIndex indexes_[kIndexSlots];
    std::uint64_t index_uses_ = 0;
    std::uint64_t index_decoded_ = 0;

    // Settings.
    bool utf8_ = false;
    bool hard_tabs_ = true;
    std::uint32_t tab_size_ = 4;
    bool strip_ = true;
    bool auto_line_feed_ = true;
    std::uint8_t new_line_[kMaxNewLine + 1] = {13, 10};
    std::size_t new_line_length_ = 2;

    bool one_pass_replace_ = true;

    // changes_ when the last copy to the clipboard read the text; a cut
    // compares the two.
    std::uint64_t copied_changes_ = 0;

    // Sizes known since the last change (kNoLine when not): size_ is the
    // text's byte count, line_count_ its line feeds + 1.
    std::uint64_t size_ = kNoLine;
    std::uint64_t line_count_ = kNoLine;

    // A window of the bytes read ahead, so that lines read in order need no
    // index look-ups: Window()[0, window_length_) are the text's bytes from
    // window_start_ on, and window_start_ + window_length_ <= the size.
    // Emptied (window_length_ 0) by every change. The window's memory is
    // taken on the first refill (a text opened and never read costs none);
    // while it cannot be had, refills use small_window_ and hold at most
    // kFirstWindowFill bytes.
    const std::uint8_t* Window() const { return window_ ? window_.Get() : small_window_; }
    HeapArray<std::uint8_t> window_;
    std::uint8_t small_window_[kFirstWindowFill];
    std::uint64_t window_start_ = 0;
    std::uint64_t window_length_ = 0;
    std::uint64_t window_fill_ = kWindowSize;  // the next refill's length, at most kWindowSize

    // Where a line starts, when a scan has just passed its start: line
    // start_hint_line_ (kNoLine for none) starts at offset start_hint_.
    // Forgotten on every change.
    std::uint64_t start_hint_line_ = kNoLine;
    std::uint64_t start_hint_ = 0;

    // The line cache: the line line_ of the text as it stands, or none
    // (kNoLine) after any change (Forget) and after a settings change. While
    // line_ != kNoLine:
    //   start_ is the offset of the line's first byte (0 for line 0, else
    //   one past line feed line_ - 1);
    //   length_ is its byte count without the separator, and equals
    //   layout_.Length();
    //   separator_ is 2 for a carriage return + line feed, 1 for a lone line
    //   feed, 0 for the last line; next_ = start_ + length_ + separator_ is
    //   the start of the next line (the text's size for the last line);
    //   layout_ is the layout of exactly those bytes with the current tab
    //   settings.
    std::uint64_t line_ = kNoLine;
    std::uint64_t start_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t next_ = 0;
    std::uint8_t separator_ = 0;
    LineLayout layout_;
    // Buffer for copies and scans; holds nothing between calls.
    std::uint8_t scratch_[kExpandColumns];
};

template <class Change>
bool EditText::Atomic(Change change)
{
    const std::uint64_t mark = undo_->Mark();
    if (change())
        return true;
    if (!undo_->RollBack(mark)) {
        // Out of memory again: the stream below has reported it, and what
        // could not be taken back stays in the undo log for Undo.
    }
    return false;
}

// Runs `step` on each line from first to last in order, with a progress
// level over the lines; stops at the first failing line (whose own change
// is taken back) or when the current command is cancelled (which fails
// too).
template <class Step>
bool EditText::OnLines(std::uint64_t first_line, std::uint64_t last_line, Step step)
{
    return OnEachLine(first_line, std::min(last_line, Lines() - 1), step);
}

template <class Step>
bool EditText::OnEachLine(std::uint64_t first_line, std::uint64_t last_line, Step step)
{
    if (last_line < first_line)
        return true;
    ProgressLevel level(RowCount(Line{first_line}, Line{last_line}));
    bool ok = true;
    for (std::uint64_t line = first_line;; ++line) {
        if (progress::IsFailed() || !Atomic([&] { return step(line); })) {
            ok = false;
            break;
        }
        level.SetPosition(line - first_line + 1);
        if (line == last_line)
            break;
    }
    return ok;
}

}  // namespace tsl
