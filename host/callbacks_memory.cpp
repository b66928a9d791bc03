// Host memory in the values the host fills: strings, arrays with the strings
// of their cells, reference lists.  Each filled value is tracked by the
// pointer inside its record until xlFree gives it back; xlFree then clears
// that pointer, so that a second release of the same record is harmless.
#include "callbacks.h"

#include <cstring>
#include <stdexcept>

namespace zantiq::host {

namespace {

// A zeroed block of `bytes` kept in `memory`.
std::byte* TakeBlock(std::vector<std::unique_ptr<std::byte[]>>& blocks, std::size_t bytes)
{
    blocks.push_back(std::make_unique<std::byte[]>(bytes == 0 ? 1 : bytes));
    return blocks.back().get();
}

// A counted string of at most 255 characters, also ended by a NUL.
char* TakeText(std::vector<std::unique_ptr<std::byte[]>>& blocks, std::string_view text)
{
    std::size_t length = text.size() > 255 ? 255 : text.size();
    auto* counted = reinterpret_cast<char*>(TakeBlock(blocks, length + 2));
    counted[0] = static_cast<char>(length);
    std::memcpy(counted + 1, text.data(), length);
    return counted;
}

// The pointer by which a filled value's memory is known; null for a value
// that holds none.
const void* MemoryKey(const XLOPER& value)
{
    switch (BaseType(value)) {
    case xltypeStr: return value.val.str;
    case xltypeMulti: return value.val.array.lparray;
    case xltypeRef: return value.val.mref.lpmref;
    default: return nullptr;
    }
}

}  // namespace

void Host::FillText(std::string_view text, XLOPER& target)
{
    HostMemory memory;
    char* counted = TakeText(memory.blocks, text);
    owned_.emplace(counted, std::move(memory));
    target = XLOPER{};
    target.xltype = xltypeStr;
    target.val.str = counted;
}

bool Host::FillCopy(const XLOPER& source, XLOPER& target)
{
    XLOPER copy{};
    copy.xltype = BaseType(source);
    copy.val = source.val;
    HostMemory memory;
    switch (copy.xltype) {
    case xltypeStr:
        if (source.val.str == nullptr)
            return false;
        copy.val.str = TakeText(memory.blocks, CountedText(source.val.str));
        break;
    case xltypeMulti: {
        std::size_t count = static_cast<std::size_t>(source.val.array.rows) * source.val.array.columns;
        if (source.val.array.lparray == nullptr || count == 0)
            return false;
        auto* cells = reinterpret_cast<XLOPER*>(TakeBlock(memory.blocks, count * sizeof(XLOPER)));
        for (std::size_t i = 0; i < count; ++i) {
            const XLOPER& cell = source.val.array.lparray[i];
            WORD type = BaseType(cell);
            // A cell holds a plain value: no array, no reference.
            if (type == xltypeMulti || type == xltypeRef || type == xltypeSRef ||
                (type == xltypeStr && cell.val.str == nullptr))
                return false;
            cells[i].xltype = type;
            cells[i].val = cell.val;
            if (type == xltypeStr)
                cells[i].val.str = TakeText(memory.blocks, CountedText(cell.val.str));
        }
        copy.val.array.lparray = cells;
        break;
    }
    case xltypeRef: {
        if (source.val.mref.lpmref == nullptr)
            break;
        WORD areas = source.val.mref.lpmref->count;
        std::size_t bytes = offsetof(XLMREF, reftbl) + std::size_t{areas} * sizeof(XLREF);
        auto* list = reinterpret_cast<XLMREF*>(TakeBlock(memory.blocks, bytes < sizeof(XLMREF) ? sizeof(XLMREF) : bytes));
        std::memcpy(list, source.val.mref.lpmref, bytes);
        copy.val.mref.lpmref = list;
        break;
    }
    default: break;
    }
    if (const void* key = MemoryKey(copy); key != nullptr && !memory.blocks.empty())
        owned_.emplace(key, std::move(memory));
    target = copy;
    return true;
}

void Host::FillReference(std::uint32_t sheetId, const std::vector<Area>& areas, XLOPER& target)
{
    if (areas.size() > 0xFFFF)
        throw std::length_error("more areas than a reference list counts");
    HostMemory memory;
    std::size_t bytes = offsetof(XLMREF, reftbl) + areas.size() * sizeof(XLREF);
    auto* list = reinterpret_cast<XLMREF*>(TakeBlock(memory.blocks, bytes < sizeof(XLMREF) ? sizeof(XLMREF) : bytes));
    list->count = static_cast<WORD>(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        XLREF area{areas[i].firstRow, areas[i].lastRow, areas[i].firstColumn, areas[i].lastColumn};
        std::memcpy(reinterpret_cast<char*>(list) + offsetof(XLMREF, reftbl) + i * sizeof(XLREF), &area, sizeof area);
    }
    owned_.emplace(list, std::move(memory));
    target = XLOPER{};
    target.xltype = xltypeRef;
    target.val.mref.lpmref = list;
    target.val.mref.idSheet = sheetId;
}

void Host::Release(XLOPER& value)
{
    const void* key = MemoryKey(value);
    if (key == nullptr || owned_.erase(key) == 0)
        return;  // not the host's: left as it is
    switch (BaseType(value)) {
    case xltypeStr: value.val.str = nullptr; break;
    case xltypeMulti: value.val.array.lparray = nullptr; break;
    case xltypeRef: value.val.mref.lpmref = nullptr; break;
    default: break;
    }
}

int Callbacks::Free(Host& host, XLOPER*, int count, XLOPER** arguments, std::string&)
{
    for (int i = 0; i < count; ++i) {
        if (arguments[i] != nullptr)
            host.Release(*arguments[i]);
    }
    return xlretSuccess;
}

int Callbacks::GetName(Host& host, XLOPER* result, int count, XLOPER**, std::string&)
{
    if (count != 0)
        return xlretInvCount;
    if (result == nullptr)
        return xlretSuccess;
    if (!host.module_ || host.module_->Path().size() > 255)
        return xlretFailed;
    host.FillText(host.module_->Path(), *result);
    return xlretSuccess;
}

}  // namespace zantiq::host
