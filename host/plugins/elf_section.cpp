/*
 * Finds one named section in an ELF file and returns its bytes, reading only the headers and that
 * section. readElfSection checks the identification bytes, works out whether fields need byte
 * swapping and picks the 32- or 64-bit header layout; findSection then reads the section headers,
 * loads the section name table and scans the headers in order for the wanted name. FileReader
 * range-checks every read against the file size and turns each failure into a PluginError naming
 * the file.
 */
#include "elf_section.h"

#include <elf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <string>

#include "plugin_error.h"

namespace qv::host {
namespace {

// Reads fixed-size records from the file, with every offset checked against its size.
class FileReader {
  public:
    explicit FileReader(const std::filesystem::path& file) : file_(file) {
        std::error_code ec;
        size_ = std::filesystem::file_size(file, ec);
        if (ec) fail("cannot read: " + ec.message());
        in_.open(file, std::ios::binary);
        if (!in_) fail("cannot open for reading");
    }

    std::uint64_t size() const { return size_; }

    // Fails unless [offset, offset + n) lies inside the file.
    void checkRange(std::uint64_t offset, std::uint64_t n, const char* what) const {
        // Written as n > size_ − offset rather than offset + n > size_ so huge damaged values
        // cannot wrap around; the first test keeps the subtraction itself from wrapping. An empty
        // range at the very end (offset == size_, n == 0) passes.
        if (offset > size_ || n > size_ - offset) {
            fail(std::string("damaged ELF file: ") + what + " lies outside the file");
        }
    }

    void read(std::uint64_t offset, void* out, std::uint64_t n, const char* what) {
        checkRange(offset, n, what);
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        if (!in_) fail("read error");
    }

    [[noreturn]] void fail(const std::string& problem) const {
        throw PluginError(file_.string() + ": " + problem);
    }

  private:
    std::filesystem::path file_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// One section header, widened to the 64-bit layout.
struct Section {
    std::uint32_t name = 0, type = 0, link = 0;
    std::uint64_t offset = 0, size = 0;
};

// ELF fields are stored in the file's byte order; swap when it differs from ours.
template <typename T>
T fromFile(T value, bool swap) {
    // The swap is chosen by size, so one-byte fields come back unchanged.
    if (!swap) return value;
    if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(value));
    if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(value));
    if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(value));
    return value;
}

template <typename Ehdr, typename Shdr>
std::optional<std::vector<std::uint8_t>> findSection(FileReader& in, bool swap,
                                                     std::string_view wanted) {
    Ehdr eh{};
    in.read(0, &eh, sizeof eh, "the file header");
    const std::uint64_t shoff = fromFile(eh.e_shoff, swap);
    const std::uint16_t shentsize = fromFile(eh.e_shentsize, swap);
    std::uint64_t shnum = fromFile(eh.e_shnum, swap);
    std::uint32_t shstrndx = fromFile(eh.e_shstrndx, swap);
    if (shoff == 0) in.fail("damaged ELF file: no section headers");
    // Larger entries are allowed: only the first sizeof(Shdr) bytes of each are read, while the
    // stride stays shentsize.
    if (shentsize < sizeof(Shdr)) in.fail("damaged ELF file: bad section header size");

    auto readSection = [&](std::uint64_t index) {
        Shdr sh{};
        in.read(shoff + index * shentsize, &sh, sizeof sh, "a section header");
        Section s;
        s.name = fromFile(sh.sh_name, swap);
        s.type = fromFile(sh.sh_type, swap);
        s.link = fromFile(sh.sh_link, swap);
        s.offset = fromFile(sh.sh_offset, swap);
        s.size = fromFile(sh.sh_size, swap);
        return s;
    };

    // Files with many sections keep the real counts in the first section header.
    if (shnum == 0 || shstrndx == SHN_XINDEX) {
        const Section first = readSection(0);
        if (shnum == 0) shnum = first.size;
        if (shstrndx == SHN_XINDEX) shstrndx = first.link;
    }
    // Each header occupies shentsize bytes of the file, so a count above size / shentsize cannot
    // be real; the bound also keeps index * shentsize in readSection from overflowing. A 4096-byte
    // file with 64-byte entries allows at most 64 sections.
    if (shnum > in.size() / shentsize) in.fail("damaged ELF file: bad section count");
    if (shstrndx >= shnum) in.fail("damaged ELF file: no section name table");

    const Section names = readSection(shstrndx);
    // Checked before the vector is sized, so a damaged size fails instead of allocating a huge
    // buffer.
    in.checkRange(names.offset, names.size, "the section name table");
    std::vector<char> nameTable(names.size);
    // A name without a terminating zero ends at the table's end instead of running past it.
    const char* const tableEnd = nameTable.data() + nameTable.size();
    in.read(names.offset, nameTable.data(), names.size, "the section name table");

    for (std::uint64_t i = 0; i < shnum; ++i) {
        const Section s = readSection(i);
        // A name offset outside the table is skipped, not treated as damage.
        if (s.name >= nameTable.size()) continue;
        const char* begin = nameTable.data() + s.name;
        const char* end = std::find(begin, tableEnd, '\0');
        if (std::string_view(begin, static_cast<std::size_t>(end - begin)) != wanted) continue;
        // A section of this type occupies no file bytes, so its offset and size cannot be read as
        // content.
        if (s.type == SHT_NOBITS) {
            in.fail("damaged ELF file: section " + std::string(wanted) + " holds no bytes");
        }
        in.checkRange(s.offset, s.size, "a section's bytes");
        std::vector<std::uint8_t> bytes(s.size);
        in.read(s.offset, bytes.data(), s.size, "a section's bytes");
        // The first section with the wanted name wins; later ones of the same name are never
        // looked at.
        return bytes;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readElfSection(const std::filesystem::path& file,
                                                        std::string_view name) {
    FileReader in(file);
    std::array<unsigned char, EI_NIDENT> ident{};
    // Tested first so that a short file is reported as not being ELF rather than as a range error.
    if (in.size() < EI_NIDENT) in.fail("not a plug-in: not an ELF file");
    in.read(0, ident.data(), ident.size(), "the identification bytes");
    if (std::memcmp(ident.data(), ELFMAG, SELFMAG) != 0) in.fail("not a plug-in: not an ELF file");

    const bool little = ident[EI_DATA] == ELFDATA2LSB;
    if (!little && ident[EI_DATA] != ELFDATA2MSB) in.fail("damaged ELF file: unknown byte order");
    const bool swap = little != (std::endian::native == std::endian::little);

    switch (ident[EI_CLASS]) {
        case ELFCLASS64:
            return findSection<Elf64_Ehdr, Elf64_Shdr>(in, swap, name);
        case ELFCLASS32:
            return findSection<Elf32_Ehdr, Elf32_Shdr>(in, swap, name);
        default:
            in.fail("damaged ELF file: unknown class");
    }
}

}  // namespace qv::host
