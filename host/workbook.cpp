// The stand-in host's workbook: sparse cells of each document, the open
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
#include <cctype>
#include <stdexcept>
#include <utility>

namespace zantiq::host {

namespace {

const Value EmptyCell;

std::uint32_t CellKey(std::size_t row, std::size_t column)
{
    return static_cast<std::uint32_t>(row * kSheetColumns + column);
}

Area CellArea(std::size_t row, std::size_t column)
{
    return Area{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(row), static_cast<std::uint8_t>(column),
                static_cast<std::uint8_t>(column)};
}

// Column letters: 0 is A, 25 Z, 26 AA, 255 IV.
std::string ColumnLetters(std::size_t column)
{
    std::string letters;
    if (column >= 26)
        letters += static_cast<char>('A' + column / 26 - 1);
    letters += static_cast<char>('A' + column % 26);
    return letters;
}

// Reads the text of one reference, character by character.
class ReferenceReader {
public:
    explicit ReferenceReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ == text_.size(); }
    bool Take(char wanted)
    {
        if (AtEnd() || text_[at_] != wanted)
            return false;
        ++at_;
        return true;
    }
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
        auto last = first;
        if (Take(':')) {
            last = Cell(a1);
            if (!last)
                return std::nullopt;
        }
        Area area{static_cast<std::uint16_t>(first->first), static_cast<std::uint16_t>(last->first),
                  static_cast<std::uint8_t>(first->second), static_cast<std::uint8_t>(last->second)};
        return Normalised(area);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

Area Normalised(Area area)
{
    if (area.firstRow > area.lastRow)
        std::swap(area.firstRow, area.lastRow);
    if (area.firstColumn > area.lastColumn)
        std::swap(area.firstColumn, area.lastColumn);
    return area;
}

// ==== Document ===========================================================

const Value& Document::Cell(std::size_t row, std::size_t column) const
{
    if (row >= kSheetRows || column >= kSheetColumns)
        return EmptyCell;
    auto found = cells_.find(CellKey(row, column));
    return found != cells_.end() ? found->second : EmptyCell;
}

void Document::SetCell(std::size_t row, std::size_t column, Value value)
{
    if (row >= kSheetRows || column >= kSheetColumns)
        throw std::out_of_range("row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                                " is outside the sheet");
    if (value.kind == Value::Kind::Array)
        throw std::invalid_argument("a cell holds one value, not an array");
    if (value.kind == Value::Kind::Empty)
        cells_.erase(CellKey(row, column));
    else
        cells_.insert_or_assign(CellKey(row, column), std::move(value));
}

void Document::Clear(const Area& area)
{
    Area clear = Normalised(area);
    for (auto cell = cells_.lower_bound(CellKey(clear.firstRow, 0)); cell != cells_.end();) {
        std::size_t row = cell->first / kSheetColumns;
        std::size_t column = cell->first % kSheetColumns;
        if (row > clear.lastRow)
            break;
        if (column >= clear.firstColumn && column <= clear.lastColumn)
            cell = cells_.erase(cell);
        else
            ++cell;
    }
}

Value Document::Range(const Area& area) const
{
    Area range = Normalised(area);
    std::vector<Value> cells;
    cells.reserve(range.Rows() * range.Columns());
    for (std::size_t row = range.firstRow; row <= range.lastRow; ++row) {
        for (std::size_t column = range.firstColumn; column <= range.lastColumn; ++column)
            cells.push_back(Cell(row, column));
    }
    return Value::Array(range.Rows(), range.Columns(), std::move(cells));
}

std::optional<Area> Document::UsedArea() const
{
    if (cells_.empty())
        return std::nullopt;
    // Keys run row by row, so the first and last give the rows.
    Area used = CellArea(cells_.begin()->first / kSheetColumns, kSheetColumns - 1);
    used.lastRow = static_cast<std::uint16_t>(cells_.rbegin()->first / kSheetColumns);
    used.lastColumn = 0;
    for (const auto& cell : cells_) {
        auto column = static_cast<std::uint8_t>(cell.first % kSheetColumns);
        used.firstColumn = std::min(used.firstColumn, column);
        used.lastColumn = std::max(used.lastColumn, column);
    }
    return used;
}

// ==== Workbook ===========================================================

std::string DocumentNameProblem(std::string_view name)
{
    if (name.empty())
        return "a document needs a name";
    if (name.size() > kMostDocumentNameCharacters)
        return "a document's name has at most " + std::to_string(kMostDocumentNameCharacters) +
               " characters, so that its reference texts fit the host's 255, not " + std::to_string(name.size());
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
        std::uint32_t sheetId = document->sheetId;
        *document = Document{};
        document->sheetId = sheetId;
    } else {
        documents_.push_back(std::make_unique<Document>());
        document = documents_.back().get();
        document->sheetId = nextSheetId_++;
    }
    document->name = std::string(name);
    active_ = document;
    selection_ = {Area{}};
    return *document;
}

bool Workbook::Close(std::string_view name)
{
    auto found = std::find_if(documents_.begin(), documents_.end(),
                              [name](const auto& document) { return SameTextIgnoringCase(document->name, name); });
    if (found == documents_.end())
        return false;
    bool wasActive = found->get() == active_;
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
    for (Area& area : areas)
        area = Normalised(area);
    selection_ = std::move(areas);
}

// ==== Reference texts ====================================================

std::string AreaText(const Area& area, bool a1)
{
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
    if (std::size_t bang = text.find('!'); bang != std::string_view::npos) {
        if (bang == 0)
            return std::nullopt;
        parsed.documentName = std::string(text.substr(0, bang));
        text.remove_prefix(bang + 1);
    }
    ReferenceReader reader(text);
    do {
        std::optional<Area> area = reader.ReadArea(a1);
        if (!area)
            return std::nullopt;
        parsed.areas.push_back(*area);
    } while (reader.Take(','));
    if (!reader.AtEnd())
        return std::nullopt;
    return parsed;
}

std::optional<ParsedReference> ParseAnyReference(std::string_view text)
{
    if (auto parsed = ParseReference(text, true))
        return parsed;
    return ParseReference(text, false);
}

}  // namespace zantiq::host
