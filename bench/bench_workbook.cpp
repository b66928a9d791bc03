// A whole sheet of numbers (A1:IV65536, 16.7 million cells) filled through
// the host's xlSet, as a command writes its output, in blocks of 4096 rows:
// the time of the writes, and the bytes the sheet's cells then take
// (`bytes`, the store's own count; `rss_growth`, what the process grew by).
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace zantiq::bench {
namespace {

constexpr std::size_t kBlockRows = 4096;

// The resident size of the process in bytes, from /proc; 0 where unknown.
double ResidentBytes()
{
    std::FILE* status = std::fopen("/proc/self/statm", "r");
    if (status == nullptr)
        return 0;
    unsigned long pages = 0, resident = 0;
    int read = std::fscanf(status, "%lu %lu", &pages, &resident);
    std::fclose(status);
    return read == 2 ? static_cast<double>(resident) * 4096.0 : 0.0;
}

void FillWholeSheet(benchmark::State& state)
{
    host::Host& host = BenchHost();
    // One block of distinct numbers, written at every 4096 rows.
    std::vector<XLOPER> cells(kBlockRows * host::kSheetColumns);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].xltype = xltypeNum;
        cells[i].val.num = 0.5 + static_cast<double>(i);
    }
    XLOPER block{};
    block.xltype = xltypeMulti;
    block.val.array.lparray = cells.data();
    block.val.array.rows = static_cast<WORD>(kBlockRows);
    block.val.array.columns = static_cast<WORD>(host::kSheetColumns);

    double bytes = 0, growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double before = ResidentBytes();
        host::Document& sheet = host.workbook.Open("FULL.CSV");
        XLMREF list{};
        list.count = 1;
        XLOPER area{};
        area.xltype = xltypeRef;
        area.val.mref.lpmref = &list;
        area.val.mref.idSheet = sheet.sheetId;
        XLOPER* arguments[] = {&area, &block};
        state.ResumeTiming();
        for (std::size_t row = 0; row < host::kSheetRows; row += kBlockRows) {
            list.reftbl[0] = XLREF{static_cast<WORD>(row), static_cast<WORD>(row + kBlockRows - 1), 0, 255};
            XLOPER result;
            if (host.Dispatch(xlSet, &result, 2, arguments) != xlretSuccess) {
                state.SkipWithError("xlSet refused a block");
                break;
            }
        }
        state.PauseTiming();
        bytes = static_cast<double>(sheet.StorageBytes());
        growth = ResidentBytes() - before;
        if (sheet.Cell(host::kSheetRows - 1, host::kSheetColumns - 1).kind != host::Value::Kind::Number)
            state.SkipWithError("the last cell is not filled");
        host.workbook.Close("FULL.CSV");
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(host::kSheetRows * host::kSheetColumns);
    state.counters["bytes"] = bytes;
    state.counters["rss_growth"] = growth;
}
BENCHMARK(FillWholeSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zantiq::bench
