/*
 * Parses a PE image held in memory without loading it. Image::read walks the DOS and COFF headers,
 * locates the data directories, records the section table in sections_, then reads the export,
 * import and resource tables; every later table is found by translating an image address through
 * offsetOf, which needs sections_ filled first. Table reads go through ByteReaders over the whole
 * buffer, so bounds are checked against the file's end and any failure becomes a PluginError
 * prefixed by the caller's description.
 */
#include "pe_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "byte_reader.h"
#include "plugin_error.h"

namespace qv::host {
namespace {

using detail::ByteReader;

struct Section {
    std::uint32_t virtualAddress = 0, virtualSize = 0, rawOffset = 0, rawSize = 0;
};

// The nesting of the resource tree: type, name, language.
constexpr int kResourceLevels = 3;
// Tables of a well-formed plug-in hold a few dozen entries; this bounds damaged counts.
constexpr std::uint32_t kMaxEntries = 65536;

class Image {
  public:
    Image(std::span<const std::uint8_t> bytes, std::string what)
        : bytes_(bytes), what_(std::move(what)) {}

    PeImage read() {
        ByteReader r(bytes_, what_);
        // 64 bytes covers the DOS header, whose four bytes at 0x3C hold the file offset of the PE
        // signature.
        if (bytes_.size() < 64 || bytes_[0] != 'M' || bytes_[1] != 'Z')
            fail("not a PE image (no MZ)");
        r.seek(0x3C);
        const std::uint32_t peOffset = r.u32();
        r.seek(peOffset);
        const auto signature = r.bytes(4);
        if (signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
            fail("not a PE image (no PE signature)");
        PeImage image;
        image.machine = r.u16();
        const std::uint16_t sectionCount = r.u16();
        r.skip(12);  // time stamp, symbol table, symbol count
        const std::uint16_t optionalSize = r.u16();
        const std::uint16_t characteristics = r.u16();
        // Bit 0x2000 of the COFF characteristics marks a DLL.
        image.dll = (characteristics & 0x2000) != 0;

        const std::size_t optional = r.position();
        const std::uint16_t magic = r.u16();
        std::size_t directories = 0;
        // 0x10B is the PE32 optional header and 0x20B PE32+; their data directories begin 96 and
        // 112 bytes in, with the directory count in the four bytes just before.
        if (magic == 0x10B) {
            directories = optional + 96;
        } else if (magic == 0x20B) {
            directories = optional + 112;
        } else {
            fail("unknown optional header magic " + std::to_string(magic));
        }
        r.seek(directories - 4);
        const std::uint32_t directoryCount = r.u32();
        // A directory beyond the declared count reads as {0, 0}, which callers treat as absent; a
        // separate reader leaves r's position untouched. Each entry is 8 bytes: address, then
        // size.
        auto directory = [&](std::uint32_t index) -> std::pair<std::uint32_t, std::uint32_t> {
            if (index >= directoryCount) return {0, 0};
            ByteReader d(bytes_, what_);
            d.seek(directories + index * 8);
            const std::uint32_t rva = d.u32();
            return {rva, d.u32()};
        };

        // The section table follows the optional header at its declared size, not at the size the
        // magic implies.
        r.seek(optional + optionalSize);
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            // Each section header is 40 bytes: 8 of name, four 32-bit fields, then 16 skipped.
            r.skip(8);  // name
            Section s;
            s.virtualSize = r.u32();
            s.virtualAddress = r.u32();
            s.rawSize = r.u32();
            s.rawOffset = r.u32();
            r.skip(16);
            sections_.push_back(s);
        }

        if (const auto [rva, size] = directory(0); rva != 0) readExports(rva, image);
        if (const auto [rva, size] = directory(1); rva != 0) readImports(rva, image);
        if (const auto [rva, size] = directory(2); rva != 0) {
            // resourceBase_ must be set before the walk, since every offset inside the tree,
            // including those of name strings, counts from it.
            resourceBase_ = offsetOf(rva, "the resource tree");
            readResourceDirectory(resourceBase_, 0, {}, image);
        }
        return image;
    }

  private:
    [[noreturn]] void fail(const std::string& problem) const {
        throw PluginError(what_ + ": " + problem);
    }

    // The file offset of the image address `rva`.
    std::size_t offsetOf(std::uint32_t rva, const char* what) const {
        // Finds the section whose span, the larger of its virtual and raw sizes, contains rva and
        // adds the distance into it to rawOffset: virtualAddress 0x1000, rawOffset 0x400 and rva
        // 0x1010 give 0x410. An address past the section's raw data has no bytes in the file and
        // fails.
        for (const Section& s : sections_) {
            const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
                const std::size_t offset = std::size_t{s.rawOffset} + (rva - s.virtualAddress);
                if (rva - s.virtualAddress >= s.rawSize || offset >= bytes_.size())
                    fail(std::string(what) + " lies outside the file");
                return offset;
            }
        }
        fail(std::string(what) + " at address " + std::to_string(rva) + " lies in no section");
    }

    // Reads a zero-terminated string; a missing terminator runs into the buffer's end and throws
    // as truncated.
    std::string textAt(std::uint32_t rva, const char* what) const {
        ByteReader r(bytes_, what_);
        r.seek(offsetOf(rva, what));
        std::string text;
        for (char c = static_cast<char>(r.u8()); c != 0; c = static_cast<char>(r.u8()))
            text.push_back(c);
        return text;
    }

    void readExports(std::uint32_t rva, PeImage& image) const {
        ByteReader r(bytes_, what_);
        r.seek(offsetOf(rva, "the export table"));
        // Skips to the count of names at offset 24 of the export directory; the name table's
        // address follows at offset 32.
        r.skip(24);
        const std::uint32_t names = r.u32();
        r.skip(4);  // the functions' addresses
        const std::uint32_t nameTable = r.u32();
        if (names > kMaxEntries) fail("export table names " + std::to_string(names) + " exports");
        for (std::uint32_t i = 0; i < names; ++i) {
            ByteReader n(bytes_, what_);
            // Each name-table entry is a 4-byte image address of the name, so every entry is
            // translated on its own.
            n.seek(offsetOf(nameTable + i * 4, "the export name table"));
            image.exports.push_back(textAt(n.u32(), "an export name"));
        }
    }

    void readImports(std::uint32_t rva, PeImage& image) const {
        ByteReader r(bytes_, what_);
        r.seek(offsetOf(rva, "the import table"));
        for (std::uint32_t i = 0; i < kMaxEntries; ++i) {
            // Import descriptors are 20 bytes each and the list ends at one that is all zero; the
            // DLL name's address is the little-endian word in bytes 12 to 15.
            const auto entry = r.bytes(20);
            if (std::all_of(entry.begin(), entry.end(), [](std::uint8_t b) { return b == 0; }))
                return;
            const std::uint32_t name = static_cast<std::uint32_t>(entry[12]) |
                                       (static_cast<std::uint32_t>(entry[13]) << 8) |
                                       (static_cast<std::uint32_t>(entry[14]) << 16) |
                                       (static_cast<std::uint32_t>(entry[15]) << 24);
            image.imports.push_back(textAt(name, "an imported DLL's name"));
        }
        fail("import table without its end");
    }

    // An entry's name: a number, or (high bit set) a counted UTF-16 string at that offset
    // from the tree's start.
    ResourceKey keyOf(std::uint32_t field) const {
        ResourceKey key;
        if ((field & 0x80000000u) == 0) {
            key.isOrdinal = true;
            key.ordinal = static_cast<std::uint16_t>(field);
            return key;
        }
        ByteReader r(bytes_, what_ + ": resource name");
        r.seek(resourceBase_ + (field & 0x7FFFFFFFu));
        // The length counts UTF-16 units, not bytes.
        const std::uint16_t length = r.u16();
        std::u16string text;
        for (std::uint16_t i = 0; i < length; ++i) text.push_back(r.u16());
        key.name = utf16ToUtf8(text);
        return key;
    }

    void readResourceDirectory(std::size_t offset, int level, std::vector<ResourceKey> path,
                               PeImage& image) {
        // The tree has exactly three levels, so this bound also stops directories that point back
        // at themselves, which would otherwise recurse without end.
        if (level >= kResourceLevels) fail("resource tree deeper than type, name and language");
        ByteReader r(bytes_, what_ + ": resource directory");
        r.seek(offset);
        r.skip(12);
        // The header's first 12 bytes are skipped; the two 16-bit counts of named and numbered
        // entries are summed, and that many 8-byte entries follow.
        const std::uint32_t count = std::uint32_t{r.u16()} + r.u16();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t name = r.u32();
            const std::uint32_t target = r.u32();
            std::vector<ResourceKey> here = path;
            here.push_back(keyOf(name));
            // Both kinds of target are offsets from the tree's start; the high bit marks a
            // subdirectory.
            const std::size_t at = resourceBase_ + (target & 0x7FFFFFFFu);
            if ((target & 0x80000000u) != 0) {
                readResourceDirectory(at, level + 1, std::move(here), image);
                continue;
            }
            // Leaves are accepted only at the third level, which guarantees that here holds the
            // three keys read below.
            if (level != kResourceLevels - 1) fail("resource data above the language level");
            ByteReader leaf(bytes_, what_ + ": resource data entry");
            leaf.seek(at);
            const std::uint32_t dataRva = leaf.u32();
            const std::uint32_t size = leaf.u32();
            ByteReader data(bytes_, what_ + ": resource data");
            // A data entry holds an image address, not a tree offset, so it goes through offsetOf.
            data.seek(offsetOf(dataRva, "resource data"));
            const auto content = data.bytes(size);
            RawResource resource;
            resource.type = here[0];
            resource.name = here[1];
            resource.language = here[2].ordinal;
            resource.data.assign(content.begin(), content.end());
            image.resources.push_back(std::move(resource));
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::string what_;
    std::vector<Section> sections_;
    std::size_t resourceBase_ = 0;
};

}  // namespace

PeImage readPeImage(std::span<const std::uint8_t> bytes, const std::string& what) {
    return Image(bytes, what).read();
}

// Reads the whole file into memory; the vector outlives the parse it is passed to.
PeImage readPeImage(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PluginError(file.string() + ": cannot open for reading");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return readPeImage(bytes, file.string());
}

}  // namespace qv::host
