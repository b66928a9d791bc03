// Modules on POSIX systems: shared-object files loaded with the dynamic
// loader, whose export names are read from the file's dynamic symbol table
// so that procedures can be found ignoring case.
#include "module.h"

#include <dlfcn.h>
#include <elf.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace zantiq::host {

namespace {

// The defined global functions of an ELF64 file's dynamic symbol table.
// Every offset is checked against the file's size.
bool ReadElfExports(const std::string& path, std::vector<std::string>& names, std::string& error)
{
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        error = path + (std::filesystem::is_directory(path, status) ? " is a directory, not a module"
                                                                    : " is not a module file");
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // The whole file in one read, through the stream, which reports a
    // failing read in its state rather than by throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    if (status || size > std::numeric_limits<std::streamsize>::max()) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.bad() || file.gcount() != static_cast<std::streamsize>(bytes.size())) {
        error = "cannot read " + path;
        return false;
    }
    auto fits = [&](std::uint64_t offset, std::uint64_t size) {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    };
    Elf64_Ehdr header;
    if (!fits(0, sizeof header)) {
        error = path + " is not an ELF file";
        return false;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        !fits(header.e_shoff, static_cast<std::uint64_t>(header.e_shnum) * sizeof(Elf64_Shdr))) {
        error = path + " is not a 64-bit ELF module";
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (!fits(section.sh_offset, section.sh_size) || !fits(strings.sh_offset, strings.sh_size))
            break;
        std::size_t count = section.sh_size / sizeof(Elf64_Sym);
        for (std::size_t i = 0; i < count; ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + section.sh_offset + i * sizeof(Elf64_Sym), sizeof symbol);
            int binding = ELF64_ST_BIND(symbol.st_info);
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF ||
                (binding != STB_GLOBAL && binding != STB_WEAK) || symbol.st_name >= strings.sh_size)
                continue;
            const char* start = bytes.data() + strings.sh_offset + symbol.st_name;
            std::size_t room = strings.sh_size - symbol.st_name;
            names.emplace_back(start, strnlen(start, room));
        }
        return true;
    }
    error = path + " has no dynamic symbol table";
    return false;
}

class SharedModule final : public Module {
public:
    SharedModule(std::string path, void* handle, std::vector<std::string> exports)
        : path_(std::move(path)), handle_(handle), exports_(std::move(exports))
    {
    }
    ~SharedModule() override { dlclose(handle_); }
    SharedModule(const SharedModule&) = delete;
    SharedModule& operator=(const SharedModule&) = delete;

    const std::string& Path() const override { return path_; }
    const std::vector<std::string>& Exports() const override { return exports_; }

protected:
    void* Address(const std::string& exactName) const override { return dlsym(handle_, exactName.c_str()); }

private:
    std::string path_;
    void* handle_;
    std::vector<std::string> exports_;
};

}  // namespace

std::unique_ptr<Module> LoadSharedModule(const std::string& path, std::string& error)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        error = "cannot find " + path;
        return nullptr;
    }
    std::vector<std::string> exports;
    if (!ReadElfExports(resolved, exports, error))
        return nullptr;
    void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = std::string("cannot load ") + resolved + ": " + (reason ? reason : "unknown error");
        return nullptr;
    }
    return std::make_unique<SharedModule>(resolved, handle, std::move(exports));
}

std::string ProgramDirectory()
{
    std::error_code status;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", status);
    return status ? std::string() : self.parent_path().string();
}

}  // namespace zantiq::host
