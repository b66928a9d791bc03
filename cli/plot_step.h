// The plot step of session scripts: ranges of a sheet charted as a user
// charts them in the spreadsheet, written as an SVG file.
//
//   plot BLOCK KIND [as NAMES] [BLOCK KIND [as NAMES]...] [below BLOCK KIND ...]
//        [model SHEET!NAME PARAMETERS [as NAME]]
//        [x LABEL] [y LABEL] [y2 LABEL] to FILE.svg [TITLE]
//   plot REF levels [y LABEL] to FILE.svg [TITLE]
//
// A BLOCK is a reference of one or more areas of one document
// ("A1:A31,C1:C31", no blanks), put side by side (or one above the other
// when they are as wide).  With more rows than columns its columns are the
// variables, else its rows: the first is x, each other one a series drawn
// as KIND, points or lines; a block of one column (row) is a series against
// its cells' row (column) numbers.  A first row (column) of texts names the
// series and x; `as NAMES` names them instead (split by commas when the
// block holds several series).  Blocks
// after `below` go into a panel under the first, on the same x axis (a
// residual, a derivative); y2 labels it.  `model SHEET!NAME PARAMETERS` in
// place of a block draws a formula macro as a line on 401 points across the
// other blocks' x, with p1..pN from the cells PARAMETERS (i is 0).  `levels` draws every number of REF
// as a level of an energy-level diagram.  A LABEL or TITLE with blanks is
// in double quotes.
#pragma once

#include "chart.h"
#include "workbook.h"

#include <string>
#include <vector>

namespace zantiq::cli {

struct PlotBlock {
    host::ParsedReference reference;  // the cells; for a model, its parameters
    std::string text;  // as written
    std::string model;  // model SHEET!NAME: the formula macro's sheet and name, '!' between
    Marks marks = Marks::Points;
    bool below = false;
    std::vector<std::string> names;
    bool operator==(const PlotBlock&) const = default;
};

// A plot step as read: its blocks of cells, the axes' names, the file and the title.
struct PlotRequest {
    std::vector<PlotBlock> blocks;
    bool levels = false;
    std::string xLabel;
    std::string yLabel;
    std::string y2Label;
    std::string file;
    std::string title;
    bool operator==(const PlotRequest&) const = default;
};

// Reads the words of a plot step (words[0] is "plot"); false with
// `problem` set.
bool ParsePlot(const std::vector<std::string>& words, PlotRequest& request, std::string& problem);

// Draws the chart of the blocks' cells in `workbook` (a block without a
// document's name reads the active document); false with `problem` set.
// `summary` tells what was drawn ("3 series, 31 points each").
bool DrawPlot(const PlotRequest& request, const host::Workbook& workbook, std::string& svg, std::string& summary,
              std::string& problem);

}  // namespace zantiq::cli
