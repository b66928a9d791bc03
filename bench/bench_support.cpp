#include "bench/bench_support.h"

namespace zantiq::bench {

host::Host& BenchHost()
{
    static host::Host* host = [] {
        auto* created = new host::Host;
        created->recordCalls = false;
        created->LoadLinked(host::MakeLinkedModule(
            "/addins/ZANTIQ.XLL", {{"LIBMAIN", reinterpret_cast<void*>(&LIBMAIN)},
                                   {"XLAUTOOPEN", reinterpret_cast<void*>(&XLAUTOOPEN)},
                                   {"XLAUTOFREE", reinterpret_cast<void*>(&XLAUTOFREE)}}));
        created->Open();
        return created;
    }();
    return *host;
}

FpBlock::FpBlock(WORD rows, WORD columns) : storage_(FpBytes(static_cast<std::size_t>(rows) * columns) / sizeof(double) + 1)
{
    get()->rows = rows;
    get()->columns = columns;
}

}  // namespace zantiq::bench
