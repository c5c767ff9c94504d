#include "platform/executable_symbols.h"

#include "platform/signal_safe_output.h"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace brindle {
namespace {

struct Image {
    std::uintptr_t bias = 0;
    std::uintptr_t code_start = 0;
    std::uintptr_t code_end = 0;
    char path[512] = {};
};

// A frame's name as found in the symbol table.
struct SymbolHit {
    const char* name = nullptr;
    std::uintptr_t offset = 0;
};

// The program's symbol and string tables, mapped at the first lookup.
struct SymbolTable {
    bool tried = false;
    const Elf64_Sym* symbols = nullptr;
    std::size_t count = 0;
    const char* strings = nullptr;
    std::size_t strings_size = 0;
};

Image g_image;
bool g_image_known = false;
SymbolTable g_table;

int record_main_image(dl_phdr_info* info, std::size_t, void*)
{
    // The first entry is the program itself.
    g_image.bias = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (g_image.code_start == 0 || start < g_image.code_start)
            g_image.code_start = start;
        if (start + segment.p_memsz > g_image.code_end)
            g_image.code_end = start + segment.p_memsz;
    }
    return 1;
}

bool within(std::size_t offset, std::size_t length, std::size_t size)
{
    return offset <= size && length <= size - offset;
}

// Maps the executable and finds its full symbol table (or, in a stripped
// file, the dynamic one). Leaves the table empty when the file is unusable.
void map_symbol_table(SymbolTable& table)
{
    table.tried = true;
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info { };
    void* file = MAP_FAILED;
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        file = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (file == MAP_FAILED)
        return;
    const auto* bytes = static_cast<const unsigned char*>(file);
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size < sizeof(Elf64_Ehdr) || std::memcmp(bytes, ELFMAG, SELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
        return;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    if (header->e_shentsize != sizeof(Elf64_Shdr)
        || !within(header->e_shoff, std::size_t(header->e_shnum) * sizeof(Elf64_Shdr), size))
        return;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header->e_shoff);
    const Elf64_Shdr* chosen = nullptr;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type == SHT_SYMTAB)
            chosen = &sections[i];
        else if (sections[i].sh_type == SHT_DYNSYM && !chosen)
            chosen = &sections[i];
    }
    if (!chosen || chosen->sh_link >= header->e_shnum || chosen->sh_entsize != sizeof(Elf64_Sym)
        || !within(chosen->sh_offset, chosen->sh_size, size))
        return;
    const Elf64_Shdr& strings = sections[chosen->sh_link];
    if (!within(strings.sh_offset, strings.sh_size, size))
        return;
    table.symbols = reinterpret_cast<const Elf64_Sym*>(bytes + chosen->sh_offset);
    table.count = chosen->sh_size / sizeof(Elf64_Sym);
    table.strings = reinterpret_cast<const char*>(bytes + strings.sh_offset);
    table.strings_size = strings.sh_size;
}

// The function whose code holds `address` (an address in the file's terms).
SymbolHit find_function(const SymbolTable& table, std::uintptr_t address)
{
    const Elf64_Sym* best = nullptr;
    for (std::size_t i = 0; i < table.count; ++i) {
        const Elf64_Sym& symbol = table.symbols[i];
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF
            || symbol.st_name >= table.strings_size || address < symbol.st_value)
            continue;
        const std::uintptr_t offset = address - symbol.st_value;
        if (offset >= symbol.st_size && !(symbol.st_size == 0 && offset == 0))
            continue;
        if (!best || symbol.st_value > best->st_value)
            best = &symbol;
    }
    if (!best)
        return {};
    const char* name = table.strings + best->st_name;
    // A name must end inside the string table.
    if (!memchr(name, '\0', table.strings_size - best->st_name) || !*name)
        return {};
    return {name, address - best->st_value};
}

bool write_own_frame(int fd, std::uintptr_t address)
{
    if (!g_image_known || address < g_image.code_start || address >= g_image.code_end)
        return false;
    if (!g_table.tried)
        map_symbol_table(g_table);
    const SymbolHit hit = find_function(g_table, address - g_image.bias);
    if (!hit.name)
        return false;
    put(fd, g_image.path);
    put(fd, "(");
    put(fd, hit.name);
    put(fd, "+");
    put_number(fd, hit.offset, 16);
    put(fd, ")[");
    put_number(fd, address, 16);
    put(fd, "]\n");
    return true;
}

} // namespace

void remember_executable_image()
{
    if (g_image_known)
        return;
    dl_iterate_phdr(record_main_image, nullptr);
    const ssize_t n = readlink("/proc/self/exe", g_image.path, sizeof g_image.path - 1);
    if (n <= 0)
        std::strcpy(g_image.path, "program");
    g_image_known = g_image.code_end > g_image.code_start;
}

void write_symbolized_frames(int fd, void* const* frames, int depth)
{
    for (int i = 0; i < depth; ++i)
        if (!write_own_frame(fd, reinterpret_cast<std::uintptr_t>(frames[i])))
            backtrace_symbols_fd(frames + i, 1, fd);
}

} // namespace brindle
