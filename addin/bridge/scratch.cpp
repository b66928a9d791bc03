// The scratch arena: a fixed static area from which the temporary argument
// values of one host call are taken in order and all given back at once.
#include "bridge.h"

#include <cstring>

namespace zantiq::bridge {

namespace {

alignas(XLOPER) unsigned char ScratchArena[kScratchBytes];
std::size_t ScratchUsed = 0;

XLOPER* NewScratchValue(WORD type)
{
    auto* value = static_cast<XLOPER*>(ScratchAlloc(sizeof(XLOPER)));
    if (value != nullptr) {
        std::memset(value, 0, sizeof(XLOPER));
        value->xltype = type;
    }
    return value;
}

}  // namespace

void* ScratchAlloc(std::size_t bytes)
{
    // Compared without wrapping: a request that ends exactly at the end fits.
    if (bytes > kScratchBytes || ScratchUsed > kScratchBytes - bytes)
        return nullptr;
    void* place = ScratchArena + ScratchUsed;
    ScratchUsed += bytes;
    if (ScratchUsed % 2 != 0)
        ++ScratchUsed;
    return place;
}

void ScratchReset()
{
    ScratchUsed = 0;
}

void ScratchRestore(std::size_t used)
{
    ScratchUsed = used < kScratchBytes ? used : kScratchBytes;
}

std::size_t ScratchInUse()
{
    return ScratchUsed;
}

const void* ScratchStart()
{
    return ScratchArena;
}

XLOPER* ScratchNumber(double number)
{
    XLOPER* value = NewScratchValue(xltypeNum);
    if (value != nullptr)
        value->val.num = number;
    return value;
}

XLOPER* ScratchString(char* text)
{
    XLOPER* value = NewScratchValue(xltypeStr);
    if (value != nullptr) {
        text[0] = static_cast<char>(std::strlen(text + 1) & 0xFF);
        value->val.str = text;
    }
    return value;
}

XLOPER* ScratchBool(short flag)
{
    XLOPER* value = NewScratchValue(xltypeBool);
    if (value != nullptr)
        value->val.xbool = flag != 0 ? 1 : 0;
    return value;
}

XLOPER* ScratchInt(short number)
{
    XLOPER* value = NewScratchValue(xltypeInt);
    if (value != nullptr)
        value->val.w = number;
    return value;
}

}  // namespace zantiq::bridge
