// zantiq_compare FUNCTION REPEATS ARG...: times one worksheet function of
// the linked add-in on the given arguments (CSV files or whole numbers) and
// prints the best time of one call, the counts of the work that depends on
// the data (Diagonalize's rotations), the best time of the result array
// alone (taken, checked and released at the answer's shape), then the
// answer as CSV.
// zantiq_compare --machine BYTES...: prints the machine's figures (see
// machine_probe.h).  bench/compare.py runs it beside numpy and scipy on the
// same inputs and works out each function's bound from these.
#include "bench_support.h"
#include "cells.h"
#include "machine_probe.h"
#include "numerics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using zantiq::bench::FpBlock;

// One argument in the C form the function takes.
struct Argument {
    std::unique_ptr<FpBlock> block;
    std::vector<double> original;
    WORD word = 0;
};

bool Convert(const std::string& text, char letter, Argument& argument)
{
    zantiq::host::Value value;
    std::string error;
    if (!zantiq::cli::ParseArgument(text, value, error)) {
        std::cerr << error << '\n';
        return false;
    }
    if (letter == 'H') {
        argument.word = static_cast<WORD>(value.number);
        return true;
    }
    std::size_t rows = value.IsArray() ? value.rows : 1;
    std::size_t columns = value.IsArray() ? value.columns : 1;
    argument.block = std::make_unique<FpBlock>(static_cast<WORD>(rows), static_cast<WORD>(columns));
    for (std::size_t i = 0; i < rows * columns; ++i)
        argument.original.push_back(value.IsArray() ? value.cells[i].number : value.number);
    std::copy(argument.original.begin(), argument.original.end(), argument.block->values());
    return true;
}

template <typename... Done>
XLOPER* Invoke(void* entry, const char* letters, std::vector<Argument>& arguments, std::size_t next, Done... done)
{
    if (next == arguments.size())
        return reinterpret_cast<XLOPER* (HOSTAPI*)(Done...)>(entry)(done...);
    if constexpr (sizeof...(Done) < 3) {
        if (letters[next] == 'H')
            return Invoke(entry, letters, arguments, next + 1, done..., arguments[next].word);
        return Invoke(entry, letters, arguments, next + 1, done..., arguments[next].block->get());
    } else {
        return nullptr;
    }
}

// Diagonalize's rotations on its argument, by the add-in's own solver on a
// copy of the matrix.
void PrintWork(const std::string& function, std::vector<Argument>& arguments)
{
    if (function != "Diagonalize" || arguments.size() != 1 || !arguments[0].block)
        return;
    const WORD n = arguments[0].block->get()->rows;
    std::vector<double> matrix = arguments[0].original;
    std::vector<double> vectors(matrix.size());
    std::vector<double> values(n);
    std::vector<double*> matrixRows(n);
    std::vector<double*> vectorRows(n);
    for (WORD i = 0; i < n; ++i) {
        matrixRows[i] = matrix.data() + static_cast<std::size_t>(i) * n;
        vectorRows[i] = vectors.data() + static_cast<std::size_t>(i) * n;
    }
    std::printf("rotations %u\n",
                unsigned{zantiq::numerics::JacobiEigen(matrixRows.data(), vectorRows.data(), values.data(), n)});
}

// The best time of taking, checking and releasing a result array of the
// answer's shape, as every function does around its own work.
double ResultArraySeconds(WORD rows, WORD columns, int repeats)
{
    double best = 1e300;
    for (int run = 0; run < repeats; ++run) {
        auto start = std::chrono::steady_clock::now();
        XLOPER* result = zantiq::bridge::FinishResult(zantiq::bridge::NewResultArray(rows, columns, xltypeNum));
        XLAUTOFREE(result);
        auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--machine") {
        std::vector<std::size_t> sizes;
        for (int i = 2; i < argc; ++i)
            sizes.push_back(static_cast<std::size_t>(std::atoll(argv[i])));
        return zantiq::bench::ProbeMachine(sizes) ? 0 : 1;
    }
    if (argc < 3) {
        std::cerr << "usage: zantiq_compare FUNCTION REPEATS ARG... | --machine BYTES...\n";
        return 2;
    }
    // The function as the add-in registered it: its procedure and the
    // argument letters of its type text.
    const zantiq::host::Registration* registration = zantiq::bench::BenchHost().FindRegistration(argv[1]);
    std::vector<std::string> texts(argv + 3, argv + argc);
    std::string letters;
    if (registration != nullptr)
        letters = registration->texts[zantiq::host::Registration::kTypeText].substr(1);
    if (registration == nullptr || letters.size() != texts.size()) {
        std::cerr << "zantiq_compare: unknown function or wrong argument count\n";
        return 2;
    }
    void* entry = registration->procedure;
    std::vector<Argument> arguments(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!Convert(texts[i], letters[i], arguments[i]))
            return 2;
    }

    int repeats = std::max(1, std::atoi(argv[2]));
    double best = 1e300;
    zantiq::host::Value answer;
    for (int run = 0; run < repeats; ++run) {
        // Some functions work in their arguments' place: every run starts
        // from the same values.
        for (Argument& argument : arguments) {
            if (argument.block)
                std::copy(argument.original.begin(), argument.original.end(), argument.block->values());
        }
        auto start = std::chrono::steady_clock::now();
        XLOPER* result = Invoke(entry, letters.c_str(), arguments, 0);
        auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
        if (run == 0 && result != nullptr && (result->xltype & ~xlbitDLLFree) == xltypeMulti) {
            std::vector<zantiq::host::Value> cells;
            std::size_t count = static_cast<std::size_t>(result->val.array.rows) * result->val.array.columns;
            for (std::size_t i = 0; i < count; ++i) {
                const XLOPER& cell = result->val.array.lparray[i];
                cells.push_back(cell.xltype == xltypeNum ? zantiq::host::Value::Number(cell.val.num)
                                                         : zantiq::host::Value::Error(cell.val.err));
            }
            answer = zantiq::host::Value::Array(result->val.array.rows, result->val.array.columns, std::move(cells));
        }
        XLAUTOFREE(result);
    }
    std::printf("seconds %.9g\n", best);
    PrintWork(argv[1], arguments);
    if (answer.IsArray())
        std::printf("result_seconds %.9g\n", ResultArraySeconds(static_cast<WORD>(answer.rows),
                                                                 static_cast<WORD>(answer.columns), repeats));
    std::fflush(stdout);
    std::cout << zantiq::cli::FormatCsv(answer);
    return 0;
}
