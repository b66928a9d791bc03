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
// Only the parts that lead to it are read (the header, the section table,
// the symbols and their names), each checked against the file's size: a
// module's file is mostly code and debugging sections, and reading all of
// it would be the largest part of opening the add-in.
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
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    if (status || size > std::numeric_limits<std::streamsize>::max()) {
        error = "cannot read " + path;
        return false;
    }
    auto fits = [&](std::uint64_t offset, std::uint64_t length) { return offset <= size && length <= size - offset; };
    // A part of the file that fits in it, through the stream, which reports
    // a failing read in its state rather than by throwing.
    auto readAt = [&](std::uint64_t offset, void* into, std::size_t length) {
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(static_cast<char*>(into), static_cast<std::streamsize>(length));
        if (file && file.gcount() == static_cast<std::streamsize>(length))
            return true;
        error = "cannot read " + path;
        return false;
    };
    Elf64_Ehdr header;
    if (!fits(0, sizeof header)) {
        error = path + " is not an ELF file";
        return false;
    }
    if (!readAt(0, &header, sizeof header))
        return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        !fits(header.e_shoff, static_cast<std::uint64_t>(header.e_shnum) * sizeof(Elf64_Shdr))) {
        error = path + " is not a 64-bit ELF module";
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return false;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (!fits(section.sh_offset, section.sh_size) || !fits(strings.sh_offset, strings.sh_size))
            break;
        std::size_t count = section.sh_size / sizeof(Elf64_Sym);
        std::vector<Elf64_Sym> symbols(count);
        std::vector<char> text(static_cast<std::size_t>(strings.sh_size));
        if (!readAt(section.sh_offset, symbols.data(), count * sizeof(Elf64_Sym)) ||
            !readAt(strings.sh_offset, text.data(), text.size()))
            return false;
        for (const Elf64_Sym& symbol : symbols) {
            int binding = ELF64_ST_BIND(symbol.st_info);
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF ||
                (binding != STB_GLOBAL && binding != STB_WEAK) || symbol.st_name >= strings.sh_size)
                continue;
            const char* start = text.data() + symbol.st_name;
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
