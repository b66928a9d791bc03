// HostCall: the one way into the host.  It hands the arguments to the
// host's callback as one array of pointers and empties the scratch arena
// afterwards, so a scratch value lives only as an argument of its call.
#include "bridge.h"

#include <cassert>

namespace zantiq::bridge {

namespace {

// The host takes at most this many arguments in one call.
constexpr std::size_t kMaxHostArguments = 30;

}  // namespace

int HostCall(int function, XLOPER* result, std::initializer_list<XLOPER*> arguments)
{
    assert(arguments.size() <= kMaxHostArguments);
    // Not cleared: the host reads the first `count` entries only, and
    // clearing all of them would cost more than the rest of this call.
    XLOPER* vector[kMaxHostArguments];
    int count = 0;
    for (XLOPER* argument : arguments) {
        if (count == static_cast<int>(kMaxHostArguments))
            break;
        vector[count++] = argument;
    }
    int code = Excel4v(function, result, count, vector);
    ScratchReset();
    return code;
}

}  // namespace zantiq::bridge
