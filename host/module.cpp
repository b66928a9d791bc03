// Modules, whatever their platform: procedures found by name ignoring case
// or exactly, and modules whose procedures are linked into the program.
#include "module.h"

#include <algorithm>
#include <cctype>

namespace zantiq::host {

bool SameTextIgnoringCase(std::string_view first, std::string_view second)
{
    // Unequal lengths end here, so the loop can index both views by the length of the first.
    if (first.size() != second.size())
        return false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        // tolower is undefined for negative values other than EOF, hence the casts for characters
        // above 127.
        if (std::tolower(static_cast<unsigned char>(first[i])) !=
            std::tolower(static_cast<unsigned char>(second[i])))
            return false;
    }
    return true;
}

void* Module::FindProc(std::string_view name) const
{
    // The first match in export order wins when names differ only in case. Address compares
    // exactly, so it gets the exported spelling: a search for "RUN" that meets "Run" asks for
    // "Run".
    for (const std::string& exported : Exports()) {
        if (SameTextIgnoringCase(exported, name))
            return Address(exported);
    }
    return nullptr;
}

void* Module::FindExactProc(std::string_view name) const
{
    const std::vector<std::string>& exports = Exports();
    // Checking the list first keeps Address to the module's own exports; dlsym would also search
    // the libraries it depends on.
    auto found = std::find(exports.begin(), exports.end(), name);
    return found != exports.end() ? Address(*found) : nullptr;
}

namespace {

class LinkedModule final : public Module {
public:
    LinkedModule(std::string path, ProcTable procedures) : path_(std::move(path)), procedures_(std::move(procedures))
    {
        // Reads the member, since the parameter has been moved from.
        for (const auto& entry : procedures_)
            exports_.push_back(entry.first);
    }

    const std::string& Path() const override { return path_; }
    const std::vector<std::string>& Exports() const override { return exports_; }

protected:
    void* Address(const std::string& exactName) const override
    {
        for (const auto& entry : procedures_) {
            if (entry.first == exactName)
                return entry.second;
        }
        return nullptr;
    }

private:
    std::string path_;
    // The addresses are borrowed: destroying the module unloads nothing.
    ProcTable procedures_;
    std::vector<std::string> exports_;
};

}  // namespace

std::unique_ptr<Module> MakeLinkedModule(std::string path, ProcTable procedures)
{
    return std::make_unique<LinkedModule>(std::move(path), std::move(procedures));
}

}  // namespace zantiq::host
