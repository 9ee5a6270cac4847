#pragma once

#include <juce_core/juce_core.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vandrel::test
{
// Where a variable of a loaded plug-in lives: the object loaded from `binary` (any spelling of its path),
// the symbol's value in the file's full symbol table (a plug-in exports next to nothing, but an
// unstripped build keeps every name there), moved by the object's load address. Null when the object is
// not loaded or has no such symbol. Lets a host test look at the plug-in's own copy of a JUCE singleton.
inline void* loadedStatic (const char* binary, const char* symbol)
{
    char wanted[PATH_MAX];
    if (realpath (binary, wanted) == nullptr)
        return nullptr;

    struct Search
    {
        const char* path;
        ElfW (Addr) base = 0;
        bool found = false;
    } search { wanted };
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data) {
        auto& s = *static_cast<Search*> (data);
        char path[PATH_MAX];
        if (info->dlpi_name == nullptr || info->dlpi_name[0] == 0 || realpath (info->dlpi_name, path) == nullptr
            || std::strcmp (path, s.path) != 0)
            return 0;
        s.base = info->dlpi_addr;
        s.found = true;
        return 1;
    }, &search);
    if (! search.found)
        return nullptr;

    // Only the section table, the symbol table and its names are read.
    const int fd = open (wanted, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const auto readAt = [fd] (std::size_t offset, std::size_t size) {
        std::vector<char> bytes (size);
        if (pread (fd, bytes.data(), size, (off_t) offset) != (ssize_t) size)
            bytes.clear();
        return bytes;
    };
    void* address = nullptr;
    ElfW (Ehdr) header {};
    const auto headerBytes = readAt (0, sizeof header);
    if (! headerBytes.empty())
        std::memcpy (&header, headerBytes.data(), sizeof header);
    const auto sectionBytes = std::memcmp (header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_shentsize == sizeof (ElfW (Shdr))
                                  ? readAt (header.e_shoff, (std::size_t) header.e_shnum * sizeof (ElfW (Shdr)))
                                  : std::vector<char>();
    std::vector<ElfW (Shdr)> sections (sectionBytes.size() / sizeof (ElfW (Shdr)));
    if (! sections.empty())
        std::memcpy (sections.data(), sectionBytes.data(), sections.size() * sizeof (ElfW (Shdr)));
    for (const auto& table : sections)
    {
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size() || address != nullptr)
            continue;
        const auto symbolBytes = readAt (table.sh_offset, table.sh_size);
        auto names = readAt (sections[table.sh_link].sh_offset, sections[table.sh_link].sh_size);
        names.push_back (0);
        std::vector<ElfW (Sym)> symbols (symbolBytes.size() / sizeof (ElfW (Sym)));
        if (! symbols.empty())
            std::memcpy (symbols.data(), symbolBytes.data(), symbols.size() * sizeof (ElfW (Sym)));
        for (const auto& entry : symbols)
            if (entry.st_shndx != SHN_UNDEF && entry.st_name < names.size() && std::strcmp (names.data() + entry.st_name, symbol) == 0)
            {
                address = reinterpret_cast<void*> (search.base + entry.st_value);
                break;
            }
    }
    close (fd);
    return address;
}

// The plug-in's own JUCE singletons, read from its statics (null while none exists).
struct PluginSingletons
{
    explicit PluginSingletons (const char* binary)
        : desktop (loadedStatic (binary, "_ZN4juce7Desktop8instanceE")),
          windowSystem (loadedStatic (binary, "_ZN4juce13XWindowSystem15singletonHolderE"))
    {
    }

    // Whether both statics were found (an unstripped plug-in of this build).
    bool found() const { return desktop != nullptr && windowSystem != nullptr; }

    // The plug-in's juce::Desktop, once something made it.
    const void* desktopMade() const { return desktop != nullptr ? *static_cast<void* const*> (desktop) : nullptr; }

    // The plug-in's X window system (its own connection to the display), once its message thread opened it.
    const void* displayConnection() const
    {
        if (windowSystem == nullptr)
            return nullptr;
        // The holder keeps the instance as it keeps any other type's.
        juce::SingletonHolder<int, juce::CriticalSection, false> probe;
        const auto offset = reinterpret_cast<const char*> (&probe.instance) - reinterpret_cast<const char*> (&probe);
        return *reinterpret_cast<void* const*> (static_cast<const char*> (windowSystem) + offset);
    }

    void* desktop;
    void* windowSystem;
};
} // namespace vandrel::test
