// Numbered messages: a text of the module's message table shown in the
// host's error alert, with the add-in's help reference.
#include "bridge.h"

namespace zantiq::bridge {

char MessageBuffer[kMessageBufferBytes];
XLOPER MessageHelpRef;
HINSTANCE ModuleInstance = nullptr;

namespace {

// The host's alert type of an error alert with an OK button.
constexpr double kErrorAlert = 3;

}  // namespace

void ShowMessage(int id)
{
    if (id < 0)
        return;
    if (LoadString(ModuleInstance, static_cast<UINT>(id), MessageBuffer,
                   static_cast<int>(kMessageBufferBytes)) == 0)
        return;
    // The alert is a hidden call for whoever was building arguments when the
    // failure came: keep the values made before its own.
    std::size_t kept = ScratchInUse();
    HostCall(xlcAlert, nullptr,
             {ScratchString(MessageBuffer), ScratchNumber(kErrorAlert), &MessageHelpRef});
    ScratchRestore(kept);
}

XLOPER* ReportFailure(int id)
{
    ShowMessage(id);
    return &ErrorResult;
}

}  // namespace zantiq::bridge
