// The stand-in host's workbook: the cells of each document, the open
// documents with their sheet identifiers, the active one and its
// selection, and the texts of references in A1 and R1C1 style.
//
// Reference texts are read strictly: absolute R1C1 ("R1C1", "R1C1:R5C1";
// no relative R[1]C forms), A1 with optional "$" signs ("A1", "$A$1:B4",
// letters in either case), columns A..IV, rows 1..65536 written without
// leading zeros, areas joined by "," and one optional "NAME!" prefix
// before the first area.  Whole rows or columns, blanks and anything after
// the last area are refused.  An area written backwards ("B4:A1") is kept
// with its first row and column before its last.
#include "workbook.h"

#include "module.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace zantiq::host {

namespace {

// The casts keep only the low bits, so the row must be below 65536 and the column below 256.
Area CellArea(std::size_t row, std::size_t column)
{
    return Area{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(row), static_cast<std::uint8_t>(column),
                static_cast<std::uint8_t>(column)};
}

// Column letters: 0 is A, 25 Z, 26 AA, 255 IV.
std::string ColumnLetters(std::size_t column)
{
    std::string letters;
    // The first letter counts from 1 and the second from 0: column 27 gives 27 / 26 - 1 = 0, "A",
    // then 27 % 26 = 1, "B", so "AB".
    if (column >= 26)
        letters += static_cast<char>('A' + column / 26 - 1);
    letters += static_cast<char>('A' + column % 26);
    return letters;
}

// Reads the text of one reference, character by character.
class ReferenceReader {
public:
    // Keeps only a view, so the text must outlive the reader. A failed read does not go back to
    // where it began; the reader is then given up, and another style starts with a new one.
    explicit ReferenceReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ == text_.size(); }
    bool Take(char wanted)
    {
        if (AtEnd() || text_[at_] != wanted)
            return false;
        ++at_;
        return true;
    }
    // Only the character of the text is raised to upper case, so `wanted` must be upper case
    // itself.
    bool TakeIgnoringCase(char wanted)
    {
        if (AtEnd() || std::toupper(static_cast<unsigned char>(text_[at_])) != wanted)
            return false;
        ++at_;
        return true;
    }

    // A number from 1 to `limit`, in decimal digits without a leading zero.
    std::optional<std::size_t> Number(std::size_t limit)
    {
        if (AtEnd() || text_[at_] < '1' || text_[at_] > '9')
            return std::nullopt;
        std::size_t number = 0;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            number = number * 10 + static_cast<std::size_t>(text_[at_] - '0');
            // Tested after each digit, so a long run of digits stops as soon as it passes the
            // limit and cannot overflow.
            if (number > limit)
                return std::nullopt;
            ++at_;
        }
        return number;
    }

    // One or two column letters, A..IV, as a column from 0.
    std::optional<std::size_t> Column()
    {
        std::size_t column = 0;
        std::size_t letters = 0;
        while (!AtEnd() && std::isalpha(static_cast<unsigned char>(text_[at_]))) {
            if (++letters > 2)
                return std::nullopt;
            // Letters count as digits 1 to 26 in base 26: "IV" is 9 * 26 + 22 = 256, returned as
            // 255, while "IW" makes 257 and is refused below.
            column = column * 26 + static_cast<std::size_t>(std::toupper(static_cast<unsigned char>(text_[at_])) - 'A' + 1);
            ++at_;
        }
        if (letters == 0 || column > kSheetColumns)
            return std::nullopt;
        return column - 1;
    }

    // A cell: "$A$1" or "A1" in A1 style, "R1C1" in R1C1 style; row and
    // column from 0.
    std::optional<std::pair<std::size_t, std::size_t>> Cell(bool a1)
    {
        if (a1) {
            // The result is ignored because each "$" is optional; "$A1" and "A$1" read like "A1".
            Take('$');
            std::optional<std::size_t> column = Column();
            if (!column)
                return std::nullopt;
            Take('$');
            std::optional<std::size_t> row = Number(kSheetRows);
            if (!row)
                return std::nullopt;
            return std::make_pair(*row - 1, *column);
        }
        if (!TakeIgnoringCase('R'))
            return std::nullopt;
        std::optional<std::size_t> row = Number(kSheetRows);
        if (!row || !TakeIgnoringCase('C'))
            return std::nullopt;
        std::optional<std::size_t> column = Number(kSheetColumns);
        if (!column)
            return std::nullopt;
        return std::make_pair(*row - 1, *column - 1);
    }

    // A cell or two cells joined by ":".
    std::optional<Area> ReadArea(bool a1)
    {
        auto first = Cell(a1);
        if (!first)
            return std::nullopt;
        // A single cell is an area whose two ends are the same.
        auto last = first;
        if (Take(':')) {
            last = Cell(a1);
            if (!last)
                return std::nullopt;
        }
        // The casts lose nothing: Number and Column have bounded the row to 65535 and the column
        // to 255.
        Area area{static_cast<std::uint16_t>(first->first), static_cast<std::uint16_t>(last->first),
                  static_cast<std::uint8_t>(first->second), static_cast<std::uint8_t>(last->second)};
        return Normalised(area);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// Rows and columns are swapped independently, so "B1:A4" becomes A1:B4 too. Rows() and Columns()
// subtract first from last in an unsigned type and give a true count only in this order.
Area Normalised(Area area)
{
    if (area.firstRow > area.lastRow)
        std::swap(area.firstRow, area.lastRow);
    if (area.firstColumn > area.lastColumn)
        std::swap(area.firstColumn, area.lastColumn);
    return area;
}

// ==== The cell store ======================================================

// Each column is a list of chunks of 1024 rows, a chunk taken when one of its
// cells is first set and given back when its last one is cleared.  A stored
// cell is 16 bytes: a number, or the index of a text (in `texts`, whose free
// slots are used again), a boolean, an error code or a macro (in the
// document's list of macros).
struct Document::CellStore {
    // kEmpty is 0, so a value-initialised Stored is an empty cell and a new chunk needs no filling
    // loop.
    enum Kind : std::uint8_t { kEmpty, kNumber, kText, kBoolean, kError, kMacro };
    struct Stored {
        double number;
        std::uint32_t index;
        std::uint8_t kind;
    };
    static_assert(sizeof(Stored) == 16);
    static constexpr std::size_t kChunkRows = 1024;
    // 65536 / 1024 = 64 chunks a column, with no part chunk at the end.
    static constexpr std::size_t kChunks = kSheetRows / kChunkRows;
    struct Chunk {
        std::array<Stored, kChunkRows> cells{};  // all kEmpty
        // The number of cells that are not kEmpty. Slot raises it and Erase lowers it; at 0 the
        // chunk is freed, and UsedArea relies on that.
        std::size_t used = 0;
    };

    // A column's list is empty until its first cell is set, then has 64 entries, null where no
    // chunk is taken. Readers therefore test both the size of the list and the entry.
    std::array<std::vector<std::unique_ptr<Chunk>>, kSheetColumns> columns;
    // Chunks taken over all columns; 0 means that the sheet is empty.
    std::size_t chunks = 0;
    std::vector<std::string> texts;
    std::vector<std::uint32_t> freeTexts;

    // Null means that the chunk is not taken, but a cell of a taken chunk may still be kEmpty, so
    // callers test for both. The column indexes the array unchecked: callers bound it first.
    const Stored* Find(std::size_t row, std::size_t column) const
    {
        const auto& list = columns[column];
        std::size_t k = row / kChunkRows;
        if (k >= list.size() || !list[k])
            return nullptr;
        return &list[k]->cells[row % kChunkRows];
    }

    // The cell, its chunk taken when it has none yet.
    Stored& Slot(std::size_t row, std::size_t column)
    {
        auto& list = columns[column];
        std::size_t k = row / kChunkRows;
        if (list.empty())
            list.resize(kChunks);
        if (!list[k]) {
            list[k] = std::make_unique<Chunk>();
            ++chunks;
        }
        Chunk& chunk = *list[k];
        Stored& cell = chunk.cells[row % kChunkRows];
        // The cell is counted before it is filled, so the caller must store a kind other than
        // kEmpty at once. Writing over a filled cell does not count it again.
        if (cell.kind == kEmpty)
            ++chunk.used;
        return cell;
    }

    // Gives back what a cell held (its text's slot).
    void Release(Stored& cell)
    {
        // Leaves `used` alone: Put and PutMacro refill the cell at once, and Erase lowers the
        // count itself.
        if (cell.kind == kText) {
            // The swap frees the text's memory, which clear() would usually keep. The slot itself
            // stays, so the indices of other texts do not move.
            std::string().swap(texts[cell.index]);
            freeTexts.push_back(cell.index);
        }
        cell = Stored{};
    }

    void Erase(std::size_t row, std::size_t column)
    {
        auto& list = columns[column];
        std::size_t k = row / kChunkRows;
        if (k >= list.size() || !list[k])
            return;
        Chunk& chunk = *list[k];
        Stored& cell = chunk.cells[row % kChunkRows];
        if (cell.kind == kEmpty)
            return;
        Release(cell);
        // Once the chunk is reset, `chunk` and `cell` refer to freed memory and must not be used.
        if (--chunk.used == 0) {
            list[k].reset();
            --chunks;
        }
    }

    std::uint32_t KeepText(std::string text)
    {
        // Takes the slot freed last, if there is one, and lets the list grow only when none is
        // free. The slot leaves the free list after the text is in it.
        if (!freeTexts.empty()) {
            std::uint32_t index = freeTexts.back();
            texts[index] = std::move(text);
            freeTexts.pop_back();
            return index;
        }
        texts.push_back(std::move(text));
        return static_cast<std::uint32_t>(texts.size() - 1);
    }

    void Put(std::size_t row, std::size_t column, Value value)
    {
        // The text is kept before the cell changes, so that a failure leaves it.
        std::uint32_t text = value.kind == Value::Kind::Text ? KeepText(std::move(value.text)) : 0;
        Stored& cell = Slot(row, column);
        Release(cell);
        switch (value.kind) {
        case Value::Kind::Number: cell = Stored{value.number, 0, kNumber}; break;
        case Value::Kind::Text: cell = Stored{0.0, text, kText}; break;
        case Value::Kind::Boolean: cell = Stored{0.0, value.boolean ? 1u : 0u, kBoolean}; break;
        case Value::Kind::Error: cell = Stored{0.0, value.error, kError}; break;
        // Empty and Array do not get here: SetCell erases for the one and refuses the other. A
        // cell left empty at this point would still be counted in `used`, and its chunk would
        // never be given back.
        default: break;
        }
    }

    // Stores the macro's place in the document's list, not a pointer. It stays right because
    // macros are appended or replaced in place, and one is taken off the end only when its placing
    // failed.
    void PutMacro(std::size_t row, std::size_t column, std::size_t macro)
    {
        Stored& cell = Slot(row, column);
        Release(cell);
        cell = Stored{0.0, static_cast<std::uint32_t>(macro), kMacro};
    }
};

// These members are defined here because unique_ptr must see the whole CellStore to destroy it,
// and the header only declares it. A moved-from document has no cell store: assign to it or
// destroy it, but do not read its cells.
Document::Document() : cells_(std::make_unique<CellStore>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// ==== Document ===========================================================

Value Document::Cell(std::size_t row, std::size_t column) const
{
    // Must come before Find, which does not check its column.
    if (row >= kSheetRows || column >= kSheetColumns)
        return Value{};
    const CellStore::Stored* cell = cells_->Find(row, column);
    if (cell == nullptr)
        return Value{};
    switch (cell->kind) {
    case CellStore::kNumber: return Value::Number(cell->number);
    case CellStore::kText: return Value::Text(cells_->texts[cell->index]);
    case CellStore::kBoolean: return Value::Boolean(cell->index != 0);
    case CellStore::kError: return Value::Error(static_cast<std::uint16_t>(cell->index));
    case CellStore::kMacro: {
        // The text is made from the macro list on each read, so a macro replaced under its name
        // shows its new formula here.
        const Macro& macro = macros_[cell->index];
        return Value::Text("=" + (macro.formula.empty() ? macro.name + "()" : macro.formula));
    }
    default: return Value{};
    }
}

void Document::SetCell(std::size_t row, std::size_t column, Value value)
{
    if (row >= kSheetRows || column >= kSheetColumns)
        throw std::out_of_range("row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                                " is outside the sheet");
    // Both refusals come before the store is touched, so a bad call leaves the cell as it was.
    if (value.kind == Value::Kind::Array)
        throw std::invalid_argument("a cell holds one value, not an array");
    if (value.kind == Value::Kind::Empty)
        cells_->Erase(row, column);
    else
        cells_->Put(row, column, std::move(value));
}

void Document::Clear(const Area& area)
{
    Area clear = Normalised(area);
    constexpr std::size_t rows = CellStore::kChunkRows;
    // The counters are wider than the fields of Area: an 8-bit column could never pass 255, and
    // the loop over a whole sheet would not end.
    for (std::size_t column = clear.firstColumn; column <= clear.lastColumn; ++column) {
        const auto& list = cells_->columns[column];
        // Goes chunk by chunk; a column never written has an empty list and is skipped. Rows 1000
        // to 3000 (from 0) become 1000..1023 in chunk 0, 1024..2047 in chunk 1 and 2048..3000 in
        // chunk 2.
        for (std::size_t k = clear.firstRow / rows; k < list.size() && k <= clear.lastRow / rows; ++k) {
            std::size_t first = std::max<std::size_t>(clear.firstRow, k * rows);
            std::size_t last = std::min<std::size_t>(clear.lastRow, k * rows + rows - 1);
            // `list[k]` is tested on each round because Erase frees the chunk with its last cell,
            // which also ends the loop early.
            for (std::size_t row = first; row <= last && list[k]; ++row)
                cells_->Erase(row, column);
        }
    }
}

// Counts the capacity taken rather than what is in use, so free text slots and empty entries of
// the chunk lists are included. Names and macros are not.
std::size_t Document::StorageBytes() const
{
    std::size_t bytes = sizeof(CellStore) + cells_->chunks * sizeof(CellStore::Chunk);
    for (const auto& list : cells_->columns)
        bytes += list.capacity() * sizeof(list[0]);
    bytes += cells_->texts.capacity() * sizeof(std::string) + cells_->freeTexts.capacity() * sizeof(std::uint32_t);
    // A text of up to 15 characters is taken to lie inside the string object, already counted
    // above; a longer one adds its buffer and the closing zero.
    for (const std::string& text : cells_->texts)
        bytes += text.capacity() > 15 ? text.capacity() + 1 : 0;
    return bytes;
}

bool Document::CellEmpty(std::size_t row, std::size_t column) const
{
    // The row and column must lie on the sheet; PlaceMacro tests the row before it asks.
    const CellStore::Stored* cell = cells_->Find(row, column);
    return cell == nullptr || cell->kind == CellStore::kEmpty;
}

void Document::PutMacro(std::size_t row, std::size_t index)
{
    cells_->PutMacro(row, 0, index);
}

Macro* Document::MacroAt(std::size_t row, std::size_t column)
{
    if (row >= kSheetRows || column >= kSheetColumns)
        return nullptr;
    const CellStore::Stored* cell = cells_->Find(row, column);
    // The cell decides, not the row noted in the macro: once something else is written there, the
    // macro is found by name only.
    if (cell == nullptr || cell->kind != CellStore::kMacro)
        return nullptr;
    return &macros_[cell->index];
}

Value Document::Range(const Area& area) const
{
    Area range = Normalised(area);
    std::vector<Value> cells;
    cells.reserve(range.Rows() * range.Columns());
    // Rows outside and columns inside give the order Value::At expects, row * columns + column.
    // The wide counters let the loops end at row 65535 and column 255.
    for (std::size_t row = range.firstRow; row <= range.lastRow; ++row) {
        for (std::size_t column = range.firstColumn; column <= range.lastColumn; ++column)
            cells.push_back(Cell(row, column));
    }
    return Value::Array(range.Rows(), range.Columns(), std::move(cells));
}

std::optional<Area> Document::UsedArea() const
{
    if (cells_->chunks == 0)
        return std::nullopt;
    // Every chunk kept holds a cell; only the first and last chunks of each
    // column are looked into.
    constexpr std::size_t rows = CellStore::kChunkRows;
    // Starts inside out, the first row and column at their largest and the last ones at 0, so that
    // the first cell found sets all four bounds.
    Area used = CellArea(kSheetRows - 1, kSheetColumns - 1);
    used.lastRow = 0;
    used.lastColumn = 0;
    for (std::size_t column = 0; column < kSheetColumns; ++column) {
        const auto& list = cells_->columns[column];
        auto first = std::find_if(list.begin(), list.end(), [](const auto& chunk) { return chunk != nullptr; });
        if (first == list.end())
            continue;
        auto last = std::find_if(list.rbegin(), list.rend(), [](const auto& chunk) { return chunk != nullptr; });
        std::size_t k = static_cast<std::size_t>(first - list.begin());
        // Turns the reverse position into an index: with chunks 0 and 2 taken, `list.rend() -
        // last` is 3 and j is 2, so the search for the bottom starts at row 2 * 1024 + 1023 =
        // 3071.
        std::size_t j = static_cast<std::size_t>(list.rend() - last) - 1;
        std::size_t top = k * rows, bottom = j * rows + rows - 1;
        // Neither loop needs a bound, and Find cannot return null: a chunk that is kept has at
        // least one filled cell, which stops the search inside it.
        while (cells_->Find(top, column)->kind == CellStore::kEmpty)
            ++top;
        while (cells_->Find(bottom, column)->kind == CellStore::kEmpty)
            --bottom;
        used.firstRow = std::min(used.firstRow, static_cast<std::uint16_t>(top));
        used.lastRow = std::max(used.lastRow, static_cast<std::uint16_t>(bottom));
        used.firstColumn = std::min(used.firstColumn, static_cast<std::uint8_t>(column));
        // Columns are visited in growing order, so the latest one with a chunk is the last used.
        used.lastColumn = static_cast<std::uint8_t>(column);
    }
    return used;
}

// ==== Workbook ===========================================================

std::string DocumentNameProblem(std::string_view name)
{
    if (name.empty())
        return "a document needs a name";
    // The longest text after the name has 22 characters, which leaves 255 - 22 = 233 for the name.
    if (name.size() > kMostDocumentNameCharacters)
        return "a document's name has at most " + std::to_string(kMostDocumentNameCharacters) +
               " characters, so that its reference texts fit the host's 255, not " + std::to_string(name.size());
    // Tries the name as a real prefix. "A!B" fails, because "A!B!A1" is split at its first "!" and
    // "B!A1" is no area.
    std::optional<ParsedReference> parsed = ParseReference(std::string(name) + "!A1", true);
    if (!parsed || !SameTextIgnoringCase(parsed->documentName, name))
        return "\"" + std::string(name) + "\" cannot name a document (references could not name it)";
    return {};
}

Document& Workbook::Open(std::string_view name)
{
    if (std::string problem = DocumentNameProblem(name); !problem.empty())
        throw std::invalid_argument(problem);
    Document* document = Find(name);
    if (document != nullptr) {
        // Assigning a fresh Document resets every field, the macro sheet flag, protection, names
        // and macros included, so the identifier is carried over by hand. The object stays in
        // place, which keeps pointers to it and its position in the list valid.
        std::uint32_t sheetId = document->sheetId;
        *document = Document{};
        document->sheetId = sheetId;
    } else {
        documents_.push_back(std::make_unique<Document>());
        document = documents_.back().get();
        // Identifiers count up and are not given out again when a document closes, so an old one
        // does not find a newer document.
        document->sheetId = nextSheetId_++;
    }
    document->name = std::string(name);
    active_ = document;
    // A default Area is row 0, column 0: the cell A1.
    selection_ = {Area{}};
    return *document;
}

bool Workbook::Close(std::string_view name)
{
    auto found = std::find_if(documents_.begin(), documents_.end(),
                              [name](const auto& document) { return SameTextIgnoringCase(document->name, name); });
    if (found == documents_.end())
        return false;
    // Asked before the erase, which destroys the document and would leave `active_` pointing at
    // freed memory.
    bool wasActive = found->get() == active_;
    // erase returns the place of the following document. With A, B and C open, closing an active B
    // makes C active, and closing an active C makes B active.
    found = documents_.erase(found);
    if (wasActive) {
        // The document after it, or the last one when it was the last.
        if (found != documents_.end())
            active_ = found->get();
        else
            active_ = documents_.empty() ? nullptr : documents_.back().get();
        selection_ = {Area{}};
    }
    return true;
}

Document* Workbook::Find(std::string_view name)
{
    // as_const picks the const overload; without it this would call itself without end. Casting
    // const away is allowed because the workbook is not const here.
    return const_cast<Document*>(std::as_const(*this).Find(name));
}

const Document* Workbook::Find(std::string_view name) const
{
    for (const auto& document : documents_) {
        if (SameTextIgnoringCase(document->name, name))
            return document.get();
    }
    return nullptr;
}

Document* Workbook::FindSheet(std::uint32_t sheetId)
{
    return const_cast<Document*>(std::as_const(*this).FindSheet(sheetId));
}

const Document* Workbook::FindSheet(std::uint32_t sheetId) const
{
    for (const auto& document : documents_) {
        if (document->sheetId == sheetId)
            return document.get();
    }
    return nullptr;
}

Document* Workbook::Active()
{
    return active_;
}

const Document* Workbook::Active() const
{
    return active_;
}

bool Workbook::Activate(std::string_view name)
{
    Document* document = Find(name);
    if (document == nullptr)
        return false;
    // Activating the document that is already active keeps its selection; a switch goes back to
    // A1, as one selection is kept for the workbook, not one for each document.
    if (document != active_) {
        active_ = document;
        selection_ = {Area{}};
    }
    return true;
}

void Workbook::Select(std::vector<Area> areas)
{
    if (areas.empty())
        throw std::invalid_argument("a selection has at least one area");
    // Areas keep their order and may overlap; only their corners are put in order.
    for (Area& area : areas)
        area = Normalised(area);
    selection_ = std::move(areas);
}

// ==== Reference texts ====================================================

std::string AreaText(const Area& area, bool a1)
{
    // An area given backwards gets the same text as its normal form.
    Area text = Normalised(area);
    auto cell = [a1](std::size_t row, std::size_t column) {
        if (a1)
            return "$" + ColumnLetters(column) + "$" + std::to_string(row + 1);
        return "R" + std::to_string(row + 1) + "C" + std::to_string(column + 1);
    };
    std::string first = cell(text.firstRow, text.firstColumn);
    if (text.Rows() == 1 && text.Columns() == 1)
        return first;
    return first + ":" + cell(text.lastRow, text.lastColumn);
}

std::string ReferenceText(const std::vector<Area>& areas, bool a1, std::string_view documentName)
{
    std::string text;
    // The prefix is written once, before the first area, the only place ParseReference accepts it:
    // "DATA.CSV!$A$1,$B$2". With no areas the text is the bare prefix, which does not read back.
    if (!documentName.empty())
        text = std::string(documentName) + "!";
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (i > 0)
            text += ',';
        text += AreaText(areas[i], a1);
    }
    return text;
}

std::optional<ParsedReference> ParseReference(std::string_view text, bool a1)
{
    ParsedReference parsed;
    // Splits at the first "!", so any further one stays in the area text and makes it fail. "!A1"
    // is refused, since an empty documentName means that there was no prefix.
    if (std::size_t bang = text.find('!'); bang != std::string_view::npos) {
        if (bang == 0)
            return std::nullopt;
        parsed.documentName = std::string(text.substr(0, bang));
        text.remove_prefix(bang + 1);
    }
    ReferenceReader reader(text);
    // The body runs before the test, so at least one area is needed, and one more after each
    // comma: "" and "A1," are both refused.
    do {
        std::optional<Area> area = reader.ReadArea(a1);
        if (!area)
            return std::nullopt;
        parsed.areas.push_back(*area);
    } while (reader.Take(','));
    // This also keeps the styles apart: read as A1, "R1C1" gives the cell R1 and leaves "C1" over,
    // so it is refused.
    if (!reader.AtEnd())
        return std::nullopt;
    return parsed;
}

std::optional<ParsedReference> ParseAnyReference(std::string_view text)
{
    // No text reads in both styles, because R1C1 has a "C" after the row digits where A1 needs
    // ":", "," or the end. The order of the two attempts therefore does not change the result.
    if (auto parsed = ParseReference(text, true))
        return parsed;
    return ParseReference(text, false);
}

}  // namespace zantiq::host
