// The stand-in host's workbook: the documents it has open, each one
// worksheet of 65536 rows by 256 columns, the active document with its
// selection, and the texts of references in A1 and R1C1 style.  The
// callbacks that read and write sheets (callbacks_workbook.cpp) and the
// session scripts of the command line work on it.
#pragma once

#include "macros.h"
#include "value.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantiq::host {

constexpr std::size_t kSheetRows = 65536;
constexpr std::size_t kSheetColumns = 256;

// A rectangle of cells, rows and columns counted from 0, both ends
// included: what one area of a reference record addresses.
struct Area {
    std::uint16_t firstRow = 0;
    std::uint16_t lastRow = 0;
    std::uint8_t firstColumn = 0;
    std::uint8_t lastColumn = 0;

    std::size_t Rows() const { return std::size_t(lastRow) - firstRow + 1; }
    std::size_t Columns() const { return std::size_t(lastColumn) - firstColumn + 1; }
    bool operator==(const Area&) const = default;
};

// The area with its first row and column before its last.
Area Normalised(Area area);

// A reference as a value: a sheet and one or more areas of it.
struct Reference {
    std::uint32_t sheetId = 0;
    std::vector<Area> areas;
    bool operator==(const Reference&) const = default;
};

// One document: a worksheet with a name such as "DATA.CSV" and its own
// sheet identifier.  Cells hold numbers, texts, booleans or errors; a cell
// never set holds nothing (Value::Kind::Empty).  A cell of a macro sheet
// may hold a function macro, which it reads as a text: "=" and its formula
// ("=NAME()" for a C++ macro); writing over the cell replaces the macro like
// any other content.
//
// The cells are kept by column in chunks of 1024 rows, each chunk taken
// when a cell of it is first set and given back when its last one is
// cleared: 16 bytes a cell, texts apart, so that a sheet full of numbers
// takes about 270 MB.
struct Document {
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    std::string name;
    std::uint32_t sheetId = 0;
    bool isProtected = false;
    // The password the protection was set with (case-sensitive); empty for
    // none.  Only the right one lifts it.
    std::string password;

    // A cell outside the sheet reads as empty.
    Value Cell(std::size_t row, std::size_t column) const;
    // Setting an Empty value clears the cell.  A cell outside the sheet
    // (std::out_of_range) or an array value (std::invalid_argument) is
    // refused, and nothing changes.
    void SetCell(std::size_t row, std::size_t column, Value value);
    // Clears every cell of `area`, visiting only the cells that hold values.
    void Clear(const Area& area);
    // The cells of `area` as an array value, row after row (a whole sheet
    // is 16M values: callers bound the areas they read).
    Value Range(const Area& area) const;
    // The smallest area holding every cell that is not empty; nothing for
    // an empty sheet.
    std::optional<Area> UsedArea() const;
    // The bytes the cells take: their chunks and texts.
    std::size_t StorageBytes() const;

    // Defined names (names.cpp), ignoring case.  A name starts with a letter,
    // "_" or "\", goes on with letters, digits, "_", "." or "\", is at
    // most 255 characters and reads as no cell reference; a definition starts
    // with "=" and is at most 255 characters.  Defining a name again replaces
    // its definition; a name that is a macro of this sheet is refused.  Bad
    // names and definitions: std::invalid_argument, nothing changes.
    void DefineName(std::string_view name, std::string_view definition);
    bool DeleteName(std::string_view name);
    const std::vector<DefinedName>& Names() const { return names_; }
    // The definition of a name, or of a macro's name ("=R1C1", its cell in
    // R1C1 style); nothing when neither is defined.
    std::optional<std::string> Definition(std::string_view name) const;

    // A macro sheet holds function macros in cells of column A, each new
    // one in the first empty cell from the row after the last macro's.
    // Adding a macro of a name this sheet has already replaces it in its
    // cell (a bad formula leaves the old one), also when the cell was
    // written over since; the name rules are those of defined names.  A
    // sheet that is no macro sheet, a bad name, a taken name, a column A
    // with no cell left or a bad formula (the message names the position):
    // std::invalid_argument (std::runtime_error when the host was built
    // without muparser), nothing changes.  A macro's name keeps its cell
    // when the macro is written over (Definition, FindMacro), but the cell
    // holds no macro then (MacroAt).
    bool isMacroSheet = false;
    Macro& AddFormulaMacro(std::string_view name, std::string_view formula);
    Macro& AddFunctionMacro(std::string_view name, MacroFunction function);
    Macro* FindMacro(std::string_view name);  // ignoring case
    const Macro* FindMacro(std::string_view name) const;
    // The macro in the cell (row, column); null when that cell holds none.
    Macro* MacroAt(std::size_t row, std::size_t column);
    const std::deque<Macro>& Macros() const { return macros_; }

private:
    struct CellStore;

    Macro& PlaceMacro(std::string_view name, Macro macro);
    bool CellEmpty(std::size_t row, std::size_t column) const;
    // Puts macro `index` of the list into cell (row, 0).
    void PutMacro(std::size_t row, std::size_t index);

    std::unique_ptr<CellStore> cells_;
    std::vector<DefinedName> names_;
    std::deque<Macro> macros_;  // each with its cell's row; a deque keeps references valid
};

// The most characters a document's name has: the host hands it over in a
// counted string of at most 255, and every reference text carries it as a
// prefix, so the longest text of one area, "NAME!R65535C255:R65536C256",
// must fit one too.
constexpr std::size_t kMostDocumentNameCharacters = 255 - std::string_view("!R65535C255:R65536C256").size();

// Why `name` cannot name a document: empty, longer than the most above, or
// not read back from the prefix of a reference text ("NAME!A1"); empty
// when it can.
std::string DocumentNameProblem(std::string_view name);

class Workbook {
public:
    // Opens a new, empty macro sheet, as Open does a document.
    Document& OpenMacroSheet(std::string_view name);
    // Opens a new, empty document named `name` and makes it active, with
    // A1 selected; a document of that name (ignoring case) already open is
    // replaced, keeping its sheet identifier.  A name that cannot name a
    // document (DocumentNameProblem): std::invalid_argument, nothing changes.
    Document& Open(std::string_view name);
    // Closes the document; the next open one, if any, becomes active.
    bool Close(std::string_view name);
    Document* Find(std::string_view name);            // ignoring case
    const Document* Find(std::string_view name) const;
    Document* FindSheet(std::uint32_t sheetId);
    const Document* FindSheet(std::uint32_t sheetId) const;
    const std::vector<std::unique_ptr<Document>>& Documents() const { return documents_; }

    // The document in the active window; null when none is open.
    Document* Active();
    const Document* Active() const;
    bool Activate(std::string_view name);

    // The selection of the active document: one or more areas.
    const std::vector<Area>& Selection() const { return selection_; }
    void Select(std::vector<Area> areas);

private:
    std::vector<std::unique_ptr<Document>> documents_;
    Document* active_ = nullptr;
    std::vector<Area> selection_;
    std::uint32_t nextSheetId_ = 0x5A000001;
};

// Reference texts.  A1 style writes absolute references, "$A$1:$B$4", one
// cell as "$A$1"; R1C1 style "R1C1:R4C2", one cell as "R1C1".  Several areas
// are joined by commas.  A document prefix is the document's name and "!".
std::string AreaText(const Area& area, bool a1);
std::string ReferenceText(const std::vector<Area>& areas, bool a1, std::string_view documentName = {});

// Reads a reference text in the given style, "$" signs optional in A1
// style, with or without a document prefix; several areas joined by
// commas.  Nothing when the text is empty or not a reference of this
// style on the sheet.
struct ParsedReference {
    std::string documentName;  // empty when the text has no prefix
    std::vector<Area> areas;
    bool operator==(const ParsedReference&) const = default;
};
std::optional<ParsedReference> ParseReference(std::string_view text, bool a1);

// Either style: A1 is tried first, then R1C1 ("R1C1" itself reads as R1C1).
std::optional<ParsedReference> ParseAnyReference(std::string_view text);

}  // namespace zantiq::host
