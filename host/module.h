// A loaded add-in module: its file, and its exported procedures found by
// name ignoring case, as the host's loader finds them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantiq::host {

class Module {
public:
    virtual ~Module() = default;
    // The module's full path.
    virtual const std::string& Path() const = 0;
    // The names of the exported procedures.
    virtual const std::vector<std::string>& Exports() const = 0;
    // The address of the exported procedure `name`, ignoring case; null
    // when the module exports no such procedure.
    void* FindProc(std::string_view name) const;
    // The same for exactly `name`, as a case-sensitive loader finds it.
    void* FindExactProc(std::string_view name) const;
    // True when the system's loader runs the library's entry and exit
    // routines itself (Windows: DllMain), so the host must not.
    virtual bool LoaderRunsEntry() const { return false; }

protected:
    virtual void* Address(const std::string& exactName) const = 0;
};

// Loads a shared module file; null with `error` set when it cannot be loaded.
// Each platform has its own loader (module_posix.cpp, module_windows.cpp).
std::unique_ptr<Module> LoadSharedModule(const std::string& path, std::string& error);

// The directory of the running program; empty when it cannot be told.
std::string ProgramDirectory();

// A module whose procedures are linked into this program already.
using ProcTable = std::vector<std::pair<std::string, void*>>;
std::unique_ptr<Module> MakeLinkedModule(std::string path, ProcTable procedures);

bool SameTextIgnoringCase(std::string_view first, std::string_view second);

}  // namespace zantiq::host
