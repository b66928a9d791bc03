// zantiq_compare --serve: the timing driver of bench/compare.py.  It reads
// one command a line and answers each:
//   case ID FUNCTION ARG...   our call of FUNCTION (a worksheet function,
//                             or CubicSplines+CalcSpline: the coefficients
//                             of the one handed to the other) on ARGs (CSV
//                             files or whole numbers), and every linked
//                             peer of it set up on the same values and
//                             checked against our answer: "ok", then
//                             "rotations R" (Diagonalize), "result_seconds
//                             S" (our result array alone), a "peer" line
//                             each (index, name, difference, tolerance,
//                             measure, note, tab-separated), then "end";
//                             or "error TEXT"
//   time ID WHO K             K calls of ours (WHO "ours") or of peer WHO,
//                             each timed alone: "times S1 ... SK"
//   answer ID                 our answer, a line a row, then "end"
// so that the script can alternate the contenders round by round, ours in
// this process and numpy's in another, and every ratio comes from the
// same moments.
// zantiq_compare --check: every linked peer on small inputs beside our
// answer; fails when one disagrees.
// zantiq_compare --machine BYTES...: the machine's figures (machine_probe.h).
#include "bench_support.h"
#include "cells.h"
#include "machine_probe.h"
#include "numerics.h"
#include "peer_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zantiq::bench::FpBlock;
using zantiq::bench::Peer;
using zantiq::bench::PeerCall;
using zantiq::bench::Table;

// One argument in the C form the function takes, and its values.
struct Argument {
    // Null for a plain WORD argument, which has only `values` and `word`; Restore tests for this.
    std::unique_ptr<FpBlock> block;
    Table values;
    WORD word = 0;

    // Writes the kept values back into the block the function is given. The block must have
    // exactly as many cells as `values`, since nothing here checks the length.
    void Restore()
    {
        if (block)
            std::copy(values.cells.begin(), values.cells.end(), block->values());
    }
};

// Builds the block with the table's shape and fills it through Restore, so `values` stays the
// master copy and the block the working one. Rows and columns are narrowed to WORD, so each must
// be at most 65535.
Argument FromTable(const Table& table)
{
    Argument argument;
    argument.values = table;
    argument.block = std::make_unique<FpBlock>(static_cast<WORD>(table.rows), static_cast<WORD>(table.columns));
    argument.Restore();
    return argument;
}

// Parses one text into the form its type letter asks for: 'H' gives a WORD, every other letter an
// FP block. On a parse failure it returns false with the parser's text in `error`.
bool Convert(const std::string& text, char letter, Argument& argument, std::string& error)
{
    zantiq::host::Value value;
    if (!zantiq::cli::ParseArgument(text, value, error))
        return false;
    // A single number becomes a table of 1 x 1, so "5" for a block argument is handed over as a
    // block with one cell.
    Table table{value.IsArray() ? value.rows : 1, value.IsArray() ? value.columns : 1, {}};
    for (std::size_t i = 0; i < table.rows * table.columns; ++i)
        table.cells.push_back(value.IsArray() ? value.cells[i].number : value.number);
    if (letter == 'H') {
        argument.values = table;
        // Only the first cell counts, and a fraction is cut off: 3.7 gives 3. The table is kept as
        // well, because the peers receive their arguments as tables.
        argument.word = static_cast<WORD>(table.cells.at(0));
        return true;
    }
    argument = FromTable(table);
    return true;
}

// Turns a list of arguments known only at run time into a typed C call. Each level reads one
// letter and appends one value to `done`, a WORD for 'H' and an FP pointer otherwise; when the
// arguments run out, the types gathered so far are the signature. Letters "KKH" thus end in a call
// of a function taking (FP*, FP*, WORD).
template <typename... Done>
XLOPER* Invoke(void* entry, const std::string& letters, std::vector<Argument>& arguments, std::size_t next,
               Done... done)
{
    // The entry is a bare pointer, so the compiler cannot check this cast: the letters must
    // describe the function's real parameters, or the call is undefined.
    if (next == arguments.size())
        return reinterpret_cast<XLOPER* (HOSTAPI*)(Done...)>(entry)(done...);
    // The limit has to be tested at compile time, since each level instantiates the next for both
    // letter kinds and would otherwise never stop. With three arguments at most there are 1 + 2 +
    // 4 + 8 = 15 signatures. A fourth argument gives a null result, which ToTable reads as no
    // rows.
    if constexpr (sizeof...(Done) < 3) {
        if (letters[next] == 'H')
            return Invoke(entry, letters, arguments, next + 1, done..., arguments[next].word);
        return Invoke(entry, letters, arguments, next + 1, done..., arguments[next].block->get());
    } else {
        return nullptr;
    }
}

// A result array's numbers, an error cell as NaN; no array is no rows.
Table ToTable(const XLOPER* result)
{
    Table table;
    // The type word can also carry the flag that asks for the result to be freed by the add-in, so
    // the flag is masked off before the comparison.
    if (result == nullptr || (result->xltype & ~xlbitDLLFree) != xltypeMulti)
        return table;
    table.rows = result->val.array.rows;
    table.columns = result->val.array.columns;
    table.cells.reserve(table.rows * table.columns);
    for (std::size_t i = 0; i < table.rows * table.columns; ++i) {
        const XLOPER& cell = result->val.array.lparray[i];
        table.cells.push_back(cell.xltype == xltypeNum ? cell.val.num : NAN);
    }
    return table;
}

// One registered worksheet function on its arguments.
struct Step {
    // Stays null in a step that is not used; Ours::Call takes a null second entry to mean a single
    // function.
    void* entry = nullptr;
    std::string letters;
    std::vector<Argument> arguments;

    XLOPER* Run()
    {
        // Refilled before each run, so a function that writes into its blocks cannot change the
        // input of the next run. TimeCalls measures the whole call, so this copying is part of our
        // time.
        for (Argument& argument : arguments)
            argument.Restore();
        return Invoke(entry, letters, arguments, 0);
    }
};

// Looks the function up by its worksheet name among the host's registrations, opening the host if
// this is its first use, and fills the step's entry and letters but not its arguments.
bool FindFunction(const std::string& name, Step& step, std::string& error)
{
    const zantiq::host::Registration* registration = zantiq::bench::BenchHost().FindRegistration(name);
    if (registration == nullptr) {
        error = "unknown function " + name;
        return false;
    }
    step.entry = registration->procedure;
    // The first letter of the type text describes the result, so dropping it leaves one letter per
    // argument: "RKK" would leave "KK".
    step.letters = registration->texts[zantiq::host::Registration::kTypeText].substr(1);
    return true;
}

// Our contender: one worksheet function, or CubicSplines' coefficients
// handed to CalcSpline as a sheet would hand them on.
class Ours {
public:
    // Looks up the functions, checks the argument count, converts the texts and hands each step
    // its own copies. It appends to its lists, so it expects an object that has not been set up
    // before. On failure the object is incomplete and must not be called.
    bool SetUp(const std::string& function, const std::vector<std::string>& texts, std::string& error)
    {
        function_ = function;
        const bool joined = function == "CubicSplines+CalcSpline";
        if (!FindFunction(joined ? "CubicSplines" : function, first_, error))
            return false;
        if (joined && !FindFunction("CalcSpline", second_, error))
            return false;
        // The joined case takes three blocks: knots, values and the x to evaluate at. The
        // coefficients are not among the texts, because Call fills them in.
        const std::string letters = joined ? std::string("KKK") : first_.letters;
        if (letters.size() != texts.size()) {
            error = "wrong argument count for " + function;
            return false;
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            arguments_.emplace_back();
            if (!Convert(texts[i], letters[i], arguments_.back(), error))
                return false;
        }
        if (!joined) {
            // The steps get copies, so `arguments_` keeps the input as given for ArgumentTables.
            for (const Argument& argument : arguments_)
                first_.arguments.push_back(Copy(argument));
            return true;
        }
        first_.arguments.push_back(Copy(arguments_[0]));
        first_.arguments.push_back(Copy(arguments_[1]));
        const std::size_t knots = arguments_[0].values.cells.size();
        second_.arguments.push_back(Copy(arguments_[0]));
        // A zero-filled place for the coefficients, one row of four per interval: 12 knots give 11
        // x 4. The test for no knots keeps the unsigned subtraction from wrapping round.
        second_.arguments.push_back(FromTable(Table{knots > 0 ? knots - 1 : 0, 4, std::vector<double>(knots > 0 ? 4 * (knots - 1) : 0)}));
        second_.arguments.push_back(Copy(arguments_[2]));
        return true;
    }

    // One call; its result for the caller to release.
    XLOPER* Call()
    {
        if (second_.entry == nullptr)
            return first_.Run();
        XLOPER* coefficients = first_.Run();
        // The numbers are copied into a table first, so the first result can be released before
        // the second function runs.
        Table table = ToTable(coefficients);
        XLAUTOFREE(coefficients);
        Argument& handed = second_.arguments[1];
        // Restore will copy this table into a block sized in SetUp, so a different shape would run
        // past its end or leave old cells in it. An error result has no rows and stops here too.
        if (table.rows != handed.values.rows || table.columns != 4)
            return nullptr;
        // Only the kept values are replaced; the Restore at the start of Run moves them into the
        // block.
        handed.values = std::move(table);
        return second_.Run();
    }

    const std::string& function() const { return function_; }
    // The arguments as the case was given them, in order; for the joined case that is knots,
    // values and x, without the coefficients.
    std::vector<Table> ArgumentTables() const
    {
        std::vector<Table> tables;
        for (const Argument& argument : arguments_)
            tables.push_back(argument.values);
        return tables;
    }

private:
    // Needed because an Argument owns its block through a unique_ptr and cannot be copied
    // directly. A word is copied by its fields; anything else gets a new block of its own.
    static Argument Copy(const Argument& argument)
    {
        if (!argument.block) {
            Argument word;
            word.values = argument.values;
            word.word = argument.word;
            return word;
        }
        return FromTable(argument.values);
    }

    std::string function_;
    std::vector<Argument> arguments_;
    Step first_, second_;
};

double Seconds(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point stop)
{
    return std::chrono::duration<double>(stop - start).count();
}

// Diagonalize's rotations on its argument, by the add-in's own solver on a
// copy of the matrix.
unsigned Rotations(const Table& argument)
{
    const WORD n = static_cast<WORD>(argument.rows);
    std::vector<double> matrix = argument.cells;
    std::vector<double> vectors(matrix.size());
    std::vector<double> values(n);
    std::vector<double*> matrixRows(n);
    std::vector<double*> vectorRows(n);
    // The solver takes arrays of row pointers, here into flat storage by rows: with n = 7, row 2
    // starts at element 14. The matrix has to be square, as n comes from its rows alone.
    for (WORD i = 0; i < n; ++i) {
        matrixRows[i] = matrix.data() + static_cast<std::size_t>(i) * n;
        vectorRows[i] = vectors.data() + static_cast<std::size_t>(i) * n;
    }
    return zantiq::numerics::JacobiEigen(matrixRows.data(), vectorRows.data(), values.data(), n);
}

// The best time of taking, checking and releasing a result array of the
// answer's shape, as every function does around its own work.
double ResultArraySeconds(WORD rows, WORD columns, int repeats)
{
    // Larger than any real timing, so the first run replaces it; with no repeats it would be
    // returned as it is.
    double best = 1e300;
    for (int run = 0; run < repeats; ++run) {
        auto start = std::chrono::steady_clock::now();
        XLOPER* result = zantiq::bridge::FinishResult(zantiq::bridge::NewResultArray(rows, columns, xltypeNum));
        XLAUTOFREE(result);
        best = std::min(best, Seconds(start, std::chrono::steady_clock::now()));
    }
    return best;
}

std::vector<Peer> LinkedPeers()
{
    // Which peers exist is settled when the program is built. With none of the macros defined the
    // list is empty, and only our own calls can be timed.
    std::vector<Peer> peers;
#ifdef ZANTIQ_PEER_GSL
    zantiq::bench::AddGslPeers(peers);
#endif
#ifdef ZANTIQ_PEER_EIGEN
    zantiq::bench::AddEigenPeers(peers);
#endif
#ifdef ZANTIQ_PEER_LAPACKE
    zantiq::bench::AddLapackePeers(peers);
#endif
    return peers;
}

// One case: our call, its answer, and the peers of its function.
struct Case {
    Ours ours;
    Table answer;
    struct Contender {
        // Points into the list given to SetUpCase, so that list must outlive the case and must not
        // grow meanwhile.
        const Peer* peer;
        std::unique_ptr<PeerCall> call;
        double difference;
    };
    std::vector<Contender> peers;
};

// Runs our function once for the reference answer, then makes each peer of the same function, runs
// it once and stores how far it is from that answer. A large difference is not an error here:
// Serve reports it and Check judges it.
bool SetUpCase(Case& c, const std::string& function, const std::vector<std::string>& texts,
               const std::vector<Peer>& peers, std::string& error)
{
    if (!c.ours.SetUp(function, texts, error))
        return false;
    XLOPER* result = c.ours.Call();
    c.answer = ToTable(result);
    XLAUTOFREE(result);
    // A null result, an error value and an empty array all arrive here as a table without rows.
    if (c.answer.rows == 0) {
        error = function + " gave no array";
        return false;
    }
    const std::vector<Table> arguments = c.ours.ArgumentTables();
    for (const Peer& peer : peers) {
        if (function != peer.function)
            continue;
        Case::Contender contender{&peer, peer.make(arguments, c.answer), 0.0};
        // The order matters: Prepare readies the input, Call does the work, and Difference looks
        // at what that call left behind. This run is also untimed, so TimeCalls never measures a
        // peer's very first call.
        contender.call->Prepare();
        contender.call->Call();
        contender.difference = contender.call->Difference(c.answer);
        c.peers.push_back(std::move(contender));
    }
    return true;
}

// Times each call alone and returns one figure in seconds per call, in order. For ours the release
// of the result is outside the interval, and for a peer so is Prepare.
std::vector<double> TimeCalls(Case& c, const std::string& who, int calls)
{
    std::vector<double> seconds;
    if (who == "ours") {
        for (int i = 0; i < calls; ++i) {
            auto start = std::chrono::steady_clock::now();
            XLOPER* result = c.ours.Call();
            auto stop = std::chrono::steady_clock::now();
            XLAUTOFREE(result);
            seconds.push_back(Seconds(start, stop));
        }
        return seconds;
    }
    const std::size_t index = static_cast<std::size_t>(std::atoi(who.c_str()));
    // An index past the last peer gives an empty list, so the reply is a bare "times". A negative
    // one turns into a huge unsigned number and ends here too.
    if (index >= c.peers.size())
        return seconds;
    PeerCall& call = *c.peers[index].call;
    for (int i = 0; i < calls; ++i) {
        call.Prepare();
        auto start = std::chrono::steady_clock::now();
        call.Call();
        seconds.push_back(Seconds(start, std::chrono::steady_clock::now()));
    }
    return seconds;
}

int Serve()
{
    // Declared before the cases, whose contenders point into it, so it is destroyed after them.
    const std::vector<Peer> peers = LinkedPeers();
    std::map<std::string, Case> cases;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, id;
        words >> command >> id;
        if (command == "case") {
            std::string function, text;
            std::vector<std::string> texts;
            words >> function;
            while (words >> text)
                texts.push_back(text);
            Case& c = cases[id];
            std::string error;
            if (!SetUpCase(c, function, texts, peers, error)) {
                std::printf("error %s\n", error.c_str());
                // Removes the half-built case, so a later "time" or "answer" for this ID gets the
                // error line.
                cases.erase(id);
            } else {
                std::printf("ok\n");
                if (function == "Diagonalize")
                    std::printf("rotations %u\n", Rotations(c.ours.ArgumentTables()[0]));
                // The best of 50 runs, for an array of the same shape as the answer.
                std::printf("result_seconds %.9g\n", ResultArraySeconds(static_cast<WORD>(c.answer.rows),
                                                                        static_cast<WORD>(c.answer.columns), 50));
                for (std::size_t i = 0; i < c.peers.size(); ++i) {
                    const Case::Contender& p = c.peers[i];
                    std::printf("peer\t%zu\t%s\t%.3g\t%.3g\t%s\t%s\n", i, p.peer->name, p.difference, p.peer->tolerance,
                                p.peer->measure, p.call->note.c_str());
                }
                std::printf("end\n");
            }
        } else if (command == "time" && cases.count(id) != 0) {
            std::string who;
            // Stays 1 if the count is left out. Text that is not a number sets it to 0, which the
            // max below raises to 1 again.
            int calls = 1;
            words >> who >> calls;
            std::printf("times");
            for (double seconds : TimeCalls(cases[id], who, std::max(1, calls)))
                std::printf(" %.9g", seconds);
            std::printf("\n");
        } else if (command == "answer" && cases.count(id) != 0) {
            const Table& answer = cases[id].answer;
            for (std::size_t r = 0; r < answer.rows; ++r) {
                // Seventeen significant digits are enough to read the same double back.
                for (std::size_t column = 0; column < answer.columns; ++column)
                    std::printf(column == 0 ? "%.17g" : ",%.17g", answer.At(r, column));
                std::printf("\n");
            }
            std::printf("end\n");
        } else if (command == "quit") {
            return 0;
        } else {
            std::printf("error unknown command or case: %s\n", line.c_str());
        }
        // Output to a pipe is buffered in full, so without the flush the script would wait for a
        // reply still held here.
        std::fflush(stdout);
    }
    return 0;
}

// An inline matrix of the command line's form, every digit kept.
std::string Inline(const std::vector<double>& cells, std::size_t columns)
{
    std::string text;
    // A semicolon opens each new row and a comma each further column: 1, 2, 3, 4 in two columns
    // gives "1,2;3,4", and one column gives "1;2;3;4".
    for (std::size_t i = 0; i < cells.size(); ++i)
        text += (i == 0 ? "" : i % columns == 0 ? ";" : ",") + zantiq::cli::FormatNumber(cells[i]);
    return text;
}

// Every linked peer on small inputs, beside our answer.
int Check()
{
    const std::vector<Peer> peers = LinkedPeers();
    const std::size_t n = 7;
    std::vector<double> matrix(n * n);
    // Only the lower triangle is computed, and each value is stored on both sides of the diagonal,
    // so the matrix is symmetric to the last bit.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j <= i; ++j)
            matrix[i * n + j] = matrix[j * n + i] = std::sin(1.0 + 3.0 * static_cast<double>(i) + static_cast<double>(j * j));
    }
    std::vector<double> knots, heights, x, ys;
    for (int i = 0; i < 12; ++i) {
        // The sine shifts neighbouring knots by less than 0.3 against each other, so they still
        // increase, by more than 0.7 a step.
        knots.push_back(i + 0.3 * std::sin(i));
        heights.push_back(std::cos(0.7 * i));
    }
    // Forty evenly spaced points, from the first knot at i = 0 to the last at i = 39.
    for (int i = 0; i < 40; ++i)
        x.push_back(knots.front() + (knots.back() - knots.front()) * i / 39.0);
    std::vector<double> px, py;
    // The x run from -1 at i = 0 to 1 at i = 29. The y follow the cubic 1 + 0.5x - 2x^2 - 0.25x^3
    // with a ripple of at most 0.01, so a cubic does not fit them exactly.
    for (int i = 0; i < 30; ++i) {
        px.push_back(-1.0 + i / 14.5);
        py.push_back(1.0 + px.back() * (0.5 - px.back() * (2.0 + 0.25 * px.back())) + 0.01 * std::sin(9.0 * i));
    }
    // CalcSpline takes CubicSplines' coefficients as they come.
    Case splines;
    std::string error;
    // No peers are passed, as only our coefficients are wanted; they become the second argument of
    // the CalcSpline input below.
    if (!SetUpCase(splines, "CubicSplines", {Inline(knots, 1), Inline(heights, 1)}, {}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> inputs = {
        {"Diagonalize", {Inline(matrix, n)}},
        {"CubicSplines", {Inline(knots, 1), Inline(heights, 1)}},
        {"CalcSpline", {Inline(knots, 1), Inline(splines.answer.cells, 4), Inline(x, 1)}},
        {"CubicSplines+CalcSpline", {Inline(knots, 1), Inline(heights, 1), Inline(x, 1)}},
        {"PolyCurvefit", {Inline(px, 1), Inline(py, 1), "3"}},
    };
    int failures = 0;
    std::size_t checked = 0;
    for (const auto& [function, texts] : inputs) {
        Case c;
        if (!SetUpCase(c, function, texts, peers, error)) {
            std::fprintf(stderr, "%s: %s\n", function.c_str(), error.c_str());
            return 1;
        }
        for (const Case::Contender& p : c.peers) {
            // A difference that is NaN fails this comparison, so it counts as a disagreement.
            const bool agrees = p.difference <= p.peer->tolerance;
            failures += agrees ? 0 : 1;
            ++checked;
            std::printf("%-24s %-36s %-9s %.3g (at most %.3g: %s) %s\n", function.c_str(), p.peer->name,
                        agrees ? "agrees" : "DIFFERS", p.difference, p.peer->tolerance, p.peer->measure,
                        p.call->note.c_str());
        }
    }
    std::printf("%zu peers checked, %d differ\n", checked, failures);
    // The count must match as well: a linked peer whose function is not among the inputs is never
    // run, and that fails the check. With no peers linked, both counts are zero and it passes.
    return failures == 0 && checked == peers.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without an argument the mode is empty, matches nothing below and ends in the usage text with
    // status 2.
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "--machine") {
        std::vector<std::size_t> sizes;
        for (int i = 2; i < argc; ++i)
            sizes.push_back(static_cast<std::size_t>(std::atoll(argv[i])));
        return zantiq::bench::ProbeMachine(sizes) ? 0 : 1;
    }
    if (mode == "--serve")
        return Serve();
    if (mode == "--check")
        return Check();
    std::cerr << "usage: zantiq_compare --serve | --check | --machine BYTES...\n";
    return 2;
}
