// Numbered messages: a text of the module's message table shown in the
// host's error alert, with the add-in's help reference.
#include "bridge.h"

#include <cstring>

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

namespace {

// The format as loaded, and the text with its fields: the alert's counted
// string, its first byte the placeholder of the length.
char FormatBuffer[256];
char FormattedBuffer[kFormattedMessageBytes];

// The most characters a counted string holds after its length byte.
constexpr std::size_t kMaxAlertCharacters = 255;

}  // namespace

void ShowMessageWith(int id, const char* first, const char* second, const char* third, const char* fourth)
{
    if (id < 0)
        return;
    if (LoadString(ModuleInstance, static_cast<UINT>(id), FormatBuffer, static_cast<int>(sizeof FormatBuffer)) == 0)
        return;
    const char* fields[] = {first, second, third, fourth};
    for (const char*& field : fields) {
        if (field == nullptr)
            field = "";
    }
    wsprintf(FormattedBuffer, FormatBuffer, fields[0], fields[1], fields[2], fields[3]);
    // The placeholder and at most 255 characters.
    if (std::strlen(FormattedBuffer) > kMaxAlertCharacters + 1)
        FormattedBuffer[kMaxAlertCharacters + 1] = '\0';
    std::size_t kept = ScratchInUse();
    HostCall(xlcAlert, nullptr,
             {ScratchString(FormattedBuffer), ScratchNumber(kErrorAlert), &MessageHelpRef});
    ScratchRestore(kept);
}

const char* NumberField(double value, char (&field)[kMessageFieldBytes])
{
    XLOPER text{};
    text.xltype = xltypeNil;
    HostCall(xlCoerce, &text, {ScratchNumber(value), ScratchInt(xltypeStr)});
    field[0] = '?';
    field[1] = '\0';
    if (text.xltype == xltypeStr && text.val.str != nullptr && CountedLength(text.val.str) > 0)
        CountedToField(field, text.val.str, kMessageFieldBytes);
    HostCall(xlFree, nullptr, {&text});
    return field;
}

const char* CountField(long value, char (&field)[kMessageFieldBytes])
{
    wsprintf(field, "%ld", value);
    return field;
}

XLOPER* ReportFailure(int id)
{
    ShowMessage(id);
    return &ErrorResult;
}

}  // namespace zantiq::bridge
