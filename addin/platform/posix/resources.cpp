// The module's message table on platforms without string resources: the
// texts come from the same list that the Windows resource script compiles.
#include "platform.h"

#include <cstring>

namespace {

struct MessageText {
    UINT id;
    const char* text;
};

constexpr MessageText kMessageTable[] = {
#define ZANTIQ_MESSAGE(id, text) {id, text},
#include "messages.inc"
#undef ZANTIQ_MESSAGE
};

}  // namespace

int LoadString(HINSTANCE /*instance*/, UINT id, char* buffer, int bufferMax)
{
    if (buffer == nullptr || bufferMax <= 0)
        return 0;
    for (const MessageText& message : kMessageTable) {
        if (message.id != id)
            continue;
        std::size_t length = std::strlen(message.text);
        if (length > static_cast<std::size_t>(bufferMax - 1))
            length = static_cast<std::size_t>(bufferMax - 1);
        std::memcpy(buffer, message.text, length);
        buffer[length] = '\0';
        return static_cast<int>(length);
    }
    return 0;
}
