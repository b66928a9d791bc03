// Modules on Windows: DLL files loaded with LoadLibraryA, whose export names
// are read from the loaded image's export directory so that procedures can
// be found ignoring case as well as exactly.  Before the first module is
// loaded, the host's callback is handed to XLCALL32.DLL, the library from
// which an add-in imports Excel4v.
#include "host.h"
#include "host_win32.h"

#include <cstdint>
#include <cstring>

namespace zantiq::host {

namespace {

// The stand-in XLCALL32.DLL takes the callback to which it hands every call.
using Excel4vCallback = int (HOSTAPI*)(int, XLOPER*, int, XLOPER**);
using ConnectRoutine = void (*)(Excel4vCallback);
constexpr const char* kCallbackLibrary = "XLCALL32.DLL";
constexpr const char* kConnectRoutine = "ZantiqConnectHost";

bool ConnectCallback(std::string& error)
{
    static win32::HMODULE library = nullptr;
    if (library != nullptr)
        return true;
    win32::HMODULE loaded = LoadLibraryA(kCallbackLibrary);
    if (loaded == nullptr) {
        error = std::string("cannot load ") + kCallbackLibrary + ": error " + std::to_string(GetLastError());
        return false;
    }
    auto connect = reinterpret_cast<ConnectRoutine>(GetProcAddress(loaded, kConnectRoutine));
    if (connect == nullptr) {
        FreeLibrary(loaded);
        error = std::string(kCallbackLibrary) + " is not the stand-in host's (no " + kConnectRoutine + ")";
        return false;
    }
    connect(&Excel4v);
    library = loaded;  // kept for the life of the process
    return true;
}

// Offsets in the image headers of a PE module.  The optional header of a
// 32-bit image (PE32) holds its four stack and heap sizes in 4 bytes each
// where PE32+ has 8, so its data directories come 16 bytes earlier.
constexpr std::uint32_t kNewHeaderOffset = 0x3C;   // e_lfanew in the DOS header
constexpr std::uint32_t kOptionalHeader = 24;      // after "PE\0\0" and the file header
constexpr std::uint32_t kSizeOfImage = 56;         // in the optional header, either kind
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kNameCount = 24;           // in the export directory
constexpr std::uint32_t kNameTable = 32;

// The two kinds of image, each with the offsets in its optional header of
// NumberOfRvaAndSizes and of the data directories (the export directory
// first); a process loads images of its own kind only.
struct ImageKind {
    std::uint16_t magic;
    std::uint32_t rvaCount;
    std::uint32_t dataDirectories;
    const char* name;
};
constexpr ImageKind kPe32{kPe32Magic, 92, 96, "32-bit"};
constexpr ImageKind kPe32Plus{kPe32PlusMagic, 108, 112, "64-bit"};
constexpr const ImageKind& kOwnImageKind = sizeof(void*) == 8 ? kPe32Plus : kPe32;

template <typename T>
T ReadImage(const unsigned char* base, std::uint32_t offset)
{
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

// The names in the export directory of a loaded image of this process's
// kind (PE32+ in a 64-bit host, PE32 in a 32-bit one).  Every offset is
// checked against the image's size.
bool ReadPeExports(win32::HMODULE module, std::vector<std::string>& names, std::string& error)
{
    const auto* base = static_cast<const unsigned char*>(module);
    if (ReadImage<std::uint16_t>(base, 0) != 0x5A4D) {
        error = "the module has no DOS header";
        return false;
    }
    std::uint32_t pe = ReadImage<std::uint32_t>(base, kNewHeaderOffset);
    if (ReadImage<std::uint32_t>(base, pe) != 0x00004550 ||
        ReadImage<std::uint16_t>(base, pe + kOptionalHeader) != kOwnImageKind.magic) {
        error = std::string("the module is not a ") + kOwnImageKind.name + " PE image";
        return false;
    }
    std::uint32_t optional = pe + kOptionalHeader;
    std::uint32_t imageSize = ReadImage<std::uint32_t>(base, optional + kSizeOfImage);
    if (ReadImage<std::uint32_t>(base, optional + kOwnImageKind.rvaCount) == 0)
        return true;  // no export directory: nothing exported
    std::uint32_t directory = ReadImage<std::uint32_t>(base, optional + kOwnImageKind.dataDirectories);
    if (directory == 0)
        return true;
    auto fits = [imageSize](std::uint64_t offset, std::uint64_t size) {
        return offset <= imageSize && size <= imageSize - offset;
    };
    if (!fits(directory, kNameTable + 8)) {
        error = "the module's export directory lies outside its image";
        return false;
    }
    std::uint32_t count = ReadImage<std::uint32_t>(base, directory + kNameCount);
    std::uint32_t table = ReadImage<std::uint32_t>(base, directory + kNameTable);
    if (!fits(table, static_cast<std::uint64_t>(count) * 4)) {
        error = "the module's export names lie outside its image";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t name = ReadImage<std::uint32_t>(base, table + i * 4);
        if (!fits(name, 1))
            continue;
        const char* start = reinterpret_cast<const char*>(base + name);
        names.emplace_back(start, strnlen(start, imageSize - name));
    }
    return true;
}

class SharedModule final : public Module {
public:
    SharedModule(std::string path, win32::HMODULE handle, std::vector<std::string> exports)
        : path_(std::move(path)), handle_(handle), exports_(std::move(exports))
    {
    }
    ~SharedModule() override { FreeLibrary(handle_); }
    SharedModule(const SharedModule&) = delete;
    SharedModule& operator=(const SharedModule&) = delete;

    const std::string& Path() const override { return path_; }
    const std::vector<std::string>& Exports() const override { return exports_; }
    // The loader calls DllMain, which runs the library's entry and exit.
    bool LoaderRunsEntry() const override { return true; }

protected:
    void* Address(const std::string& exactName) const override
    {
        return GetProcAddress(handle_, exactName.c_str());
    }

private:
    std::string path_;
    win32::HMODULE handle_;
    std::vector<std::string> exports_;
};

// The full path of a loaded module; empty when it is longer than a path
// can be.
std::string ModulePath(win32::HMODULE module)
{
    char path[1024];
    win32::DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return {};
    return std::string(path, length);
}

}  // namespace

// `path` is searched for as Windows searches for a library: a name without
// a directory is looked for beside the program first.
std::unique_ptr<Module> LoadSharedModule(const std::string& path, std::string& error)
{
    if (!ConnectCallback(error))
        return nullptr;
    win32::HMODULE handle = LoadLibraryA(path.c_str());
    if (handle == nullptr) {
        error = "cannot load " + path + ": error " + std::to_string(GetLastError());
        return nullptr;
    }
    std::string fullPath = ModulePath(handle);
    std::vector<std::string> exports;
    if (fullPath.empty())
        error = "cannot tell the full path of " + path;
    if (fullPath.empty() || !ReadPeExports(handle, exports, error)) {
        FreeLibrary(handle);
        return nullptr;
    }
    return std::make_unique<SharedModule>(std::move(fullPath), handle, std::move(exports));
}

std::string ProgramDirectory()
{
    std::string program = ModulePath(nullptr);
    std::size_t slash = program.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

}  // namespace zantiq::host
