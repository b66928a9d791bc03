// The system's message box where the add-in imports it from the host
// process: the host answers it itself.
#include "host.h"

namespace zantiq::host {

void StartAnsweringMessageBoxes() {}
void StopAnsweringMessageBoxes() {}

}  // namespace zantiq::host

extern "C" int MessageBox(void* /*owner*/, const char* text, const char* caption, unsigned style)
{
    zantiq::host::Host* host = zantiq::host::Host::Current();
    if (host == nullptr)
        return 2;  // Cancel
    return host->AnswerMessageBox(text, caption, style);
}
