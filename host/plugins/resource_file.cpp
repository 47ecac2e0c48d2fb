/*
 * Decodes compiled Windows resource data. readResourceEntries walks the headers of the byte stream
 * into RawResource entries, and addResource sends each entry by type to a string-block,
 * dialog-template or version-block decoder, or keeps it as raw bytes. parseResources chains the
 * two, and readResourceFile does the same for a file on disk. Each decoder reads through a
 * ByteReader built with a message prefix naming the source and the resource, so errors name where
 * they happened. All UTF-16 text passes through utf16ToUtf8.
 */
#include "resource_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "byte_reader.h"
#include "plugin_error.h"

namespace qv::host {
namespace {

using detail::ByteReader;

// Resource types the host decodes (their numeric type IDs).
constexpr std::uint16_t kDialogType = 5;
// Each resource of this type is one block of 16 strings, and its ordinal name is the block number.
constexpr std::uint16_t kStringType = 6;
constexpr std::uint16_t kVersionType = 16;

// Dialog template bits and the predefined control classes, by atom.
constexpr std::uint32_t kSetFontStyle = 0x40;  // the template names a font
// The low 4 bits of a button's style select its kind, and 1 marks a default push button.
constexpr std::uint32_t kButtonTypeMask = 0x0F;
constexpr std::uint32_t kDefPushButton = 0x01;
// Static controls use the low 5 bits for their kind, and 7 marks a black frame.
constexpr std::uint32_t kStaticTypeMask = 0x1F;
constexpr std::uint32_t kBlackFrame = 0x07;

// Ordinals 0x80 to 0x85 name the predefined classes. Any other ordinal becomes "#" and its decimal
// number, so 0x90 gives "#144".
std::string classFromAtom(std::uint16_t atom) {
    switch (atom) {
        case 0x80:
            return "BUTTON";
        case 0x81:
            return "EDIT";
        case 0x82:
            return "STATIC";
        case 0x83:
            return "LISTBOX";
        case 0x84:
            return "SCROLLBAR";
        case 0x85:
            return "COMBOBOX";
        default:
            return std::string("#").append(std::to_string(atom));
    }
}

// Used so that named control classes and resource type names compare without regard to letter
// case.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// A zero-terminated UTF-16 string at the reader's position, terminator consumed.
std::string readWideString(ByteReader& r) {
    std::u16string text;
    // The terminating zero unit is read but not kept.
    for (char16_t c = r.u16(); c != 0; c = r.u16()) text.push_back(c);
    return utf16ToUtf8(text);
}

// A name or an ordinal: 0xFFFF and a 16-bit number, 0x0000 for none, else a string.
using NameOrOrdinal = ResourceKey;

// A leading 0xFFFF marks an ordinal, and the next unit is its number. A leading 0 ends the loop at
// once, giving an empty name with isOrdinal false. Any other first unit starts a zero-terminated
// name.
NameOrOrdinal readNameOrOrdinal(ByteReader& r) {
    NameOrOrdinal id;
    const std::uint16_t first = r.u16();
    if (first == 0xFFFF) {
        id.isOrdinal = true;
        id.ordinal = r.u16();
        return id;
    }
    std::u16string text;
    for (char16_t c = first; c != 0; c = r.u16()) text.push_back(c);
    id.name = utf16ToUtf8(text);
    return id;
}

// Sixteen counted UTF-16 strings: block B holds string IDs (B - 1) * 16 to (B - 1) * 16 + 15.
// An empty string is stored as length 0, the same as an absent one.
void parseStringBlock(std::span<const std::uint8_t> data, int block, const std::string& what,
                      std::map<int, std::string>& strings) {
    ByteReader r(data, what);
    // Block 1 holds IDs 0 to 15 and block 2 holds IDs 16 to 31; block 0 would give IDs from -16.
    const int first = (block - 1) * 16;
    // Stops when the data runs out, so a block holding fewer than 16 entries is accepted.
    for (int i = 0; i < 16 && !r.atEnd(); ++i) {
        const std::uint16_t length = r.u16();
        std::u16string text;
        text.reserve(length);
        for (std::uint16_t k = 0; k < length; ++k) text.push_back(r.u16());
        // emplace keeps an existing entry, so a block ID that appears twice does not overwrite
        // strings already read.
        if (length > 0) strings.emplace(first + i, utf16ToUtf8(text));
    }
}

// Takes the item by value and returns the completed copy. A named class is uppercased, so "button"
// also matches. An ordinal title yields no text.
TemplateItem finishItem(TemplateItem item, const NameOrOrdinal& cls, const NameOrOrdinal& title) {
    item.windowClass = cls.isOrdinal ? classFromAtom(cls.ordinal) : upper(cls.name);
    item.text = title.isOrdinal ? std::string() : title.name;
    // A style of 0x50010001 has low nibble 1, so a BUTTON with that style is marked as the default
    // button.
    item.defaultButton =
        item.windowClass == "BUTTON" && (item.style & kButtonTypeMask) == kDefPushButton;
    item.frame = item.windowClass == "STATIC" && (item.style & kStaticTypeMask) == kBlackFrame;
    return item;
}

// Classic and extended dialog templates; items start on 4-byte boundaries.
DialogTemplate parseDialog(std::span<const std::uint8_t> data, const std::string& what) {
    ByteReader r(data, what);
    DialogTemplate dlg;
    bool extended = false;
    // An extended template starts with the bytes 01 00 FF FF. A classic template starts directly
    // with its style.
    if (data.size() >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) {
        extended = true;
        r.skip(4);
        r.u32();  // help ID
        r.u32();  // extended style
        dlg.style = r.u32();
    } else {
        dlg.style = r.u32();
        r.u32();  // extended style
    }
    const std::uint16_t count = r.u16();
    dlg.x = r.i16();
    dlg.y = r.i16();
    dlg.width = r.i16();
    dlg.height = r.i16();
    // The menu and window class are read only to move past them.
    readNameOrOrdinal(r);  // menu
    readNameOrOrdinal(r);  // window class
    dlg.title = readWideString(r);
    // The font fields are present only when the style has kSetFontStyle. Extended templates add
    // weight, italic and character set before the name.
    if ((dlg.style & kSetFontStyle) != 0) {
        dlg.fontSize = r.u16();
        if (extended) {
            r.u16();  // weight
            r.u8();   // italic
            r.u8();   // character set
        }
        dlg.fontName = readWideString(r);
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        r.align(4);
        TemplateItem item;
        if (extended) {
            r.u32();  // help ID
            r.u32();  // extended style
            item.style = r.u32();
        } else {
            item.style = r.u32();
            r.u32();  // extended style
        }
        item.x = r.i16();
        item.y = r.i16();
        item.width = r.i16();
        item.height = r.i16();
        // Extended items carry a 32-bit ID and classic items an unsigned 16-bit one, so the
        // classic ID 0xFFFF becomes 65535, not -1.
        item.id = extended ? r.i32() : r.u16();
        const NameOrOrdinal cls = readNameOrOrdinal(r);
        const NameOrOrdinal title = readNameOrOrdinal(r);
        // A 16-bit byte count comes first, and that many creation-data bytes are then skipped
        // unread.
        r.skip(r.u16());  // creation data
        dlg.items.push_back(finishItem(item, cls, title));
    }
    return dlg;
}

// One node of the version block: length, value length, type (1 text, 0 binary), key,
// value, then child nodes up to the node's length. Nodes start on 4-byte boundaries.
struct VersionNode {
    std::string key;
    std::string text;  // the value of a text node
    std::vector<VersionNode> children;
};

VersionNode parseVersionNode(std::span<const std::uint8_t> bytes, const std::string& what,
                             int depth) {
    // The root is depth 0, so a node at depth 9 is refused; this bounds the recursion.
    if (depth > 8) throw PluginError(what + ": version block nested too deeply");
    ByteReader r(bytes, what);
    const std::uint16_t length = r.u16();
    // A node must hold at least its three 16-bit fields. Reading is then confined to its first
    // `length` bytes, so its value and children cannot run into the next sibling.
    if (length < 6 || length > bytes.size()) r.fail("bad version block node length");
    ByteReader node(bytes.first(length), what);
    node.skip(2);
    const std::uint16_t valueLength = node.u16();
    const std::uint16_t type = node.u16();
    VersionNode out;
    out.key = readWideString(node);
    node.align(4);
    // For text nodes the value length counts UTF-16 units, so 5 means 10 bytes; for binary nodes
    // it counts bytes. A value longer than what is left of the node is cut to fit.
    const std::size_t valueBytes = type == 1 ? std::size_t{valueLength} * 2 : valueLength;
    auto value = node.bytes(std::min(valueBytes, node.remaining()));
    if (type == 1) {
        std::u16string text;
        // Builds each unit from a little-endian byte pair and stops at the first zero unit; an odd
        // trailing byte is dropped.
        for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
            const auto c = static_cast<char16_t>(value[i] | (value[i + 1] << 8));
            if (c == 0) break;
            text.push_back(c);
        }
        out.text = utf16ToUtf8(text);
    }
    // Children follow the value up to the node's end, each starting on a 4-byte boundary.
    for (node.align(4); !node.atEnd(); node.align(4)) {
        const std::size_t start = node.position();
        // The child's slice is limited to the rest of this node.
        VersionNode child = parseVersionNode(bytes.subspan(start, length - start), what, depth + 1);
        // Advances by the child's own declared length, read again from its first two bytes.
        ByteReader peek(bytes.subspan(start), what);
        node.skip(peek.u16());
        out.children.push_back(std::move(child));
    }
    return out;
}

// The string values of every string table of the version block, by key; the first table
// that names a key wins.
void parseVersion(std::span<const std::uint8_t> data, const std::string& what,
                  std::map<std::string, std::string>& version) {
    // Only the StringFileInfo children of the root are used: their children are string tables, and
    // each table's children are key and value entries. Other blocks are ignored.
    const VersionNode root = parseVersionNode(data, what, 0);
    for (const VersionNode& info : root.children) {
        if (info.key != "StringFileInfo") continue;
        for (const VersionNode& table : info.children) {
            for (const VersionNode& entry : table.children) version.emplace(entry.key, entry.text);
        }
    }
}

bool sameTypeName(const std::string& a, const char* b) {
    return upper(a) == b;
}

}  // namespace

// Encodes each code point in 1 to 4 bytes chosen by its range: U+0041 gives 41, U+00E9 gives C3
// A9, and U+20AC gives E2 82 AC.
std::string utf16ToUtf8(std::span<const char16_t> text) {
    std::string out;
    out.reserve(text.size());
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // A high surrogate followed by a low one forms one code point. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            put(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(c);
        }
    }
    return out;
}

// Ordinal 16000 gives "16000", and a name gives itself.
std::string ResourceKey::text() const {
    return isOrdinal ? std::to_string(ordinal) : name;
}

std::vector<RawResource> readResourceEntries(std::span<const std::uint8_t> bytes,
                                             const std::string& source) {
    std::vector<RawResource> entries;
    ByteReader r(bytes, source + ": damaged resources");
    // Entries start on 4-byte boundaries, and the loop runs until the data is used up.
    for (r.align(4); !r.atEnd(); r.align(4)) {
        const std::size_t start = r.position();
        const std::uint32_t dataSize = r.u32();
        const std::uint32_t headerSize = r.u32();
        // The header size counts the 8 bytes already read, so it may be at most remaining + 8. At
        // least 16 bytes are needed: those two sizes plus an ordinal type and an ordinal name.
        if (headerSize < 16 || headerSize > r.remaining() + 8) r.fail("bad resource header size");
        RawResource entry;
        entry.type = readNameOrOrdinal(r);
        entry.name = readNameOrOrdinal(r);
        r.align(4);
        // Version, flags and language are read only when the header has room for them after
        // alignment; otherwise language stays 0.
        if (r.position() + 8 <= start + headerSize) {
            r.u32();  // data version
            r.u16();  // memory flags
            entry.language = r.u16();
        }
        // Jumps to the declared end of the header, so any extra header fields are skipped; the
        // data begins at start + headerSize.
        r.seek(start + headerSize);
        const auto data = r.bytes(dataSize);
        // Any type-0 entry, not only the first, is dropped after its data is consumed.
        if (entry.type.isOrdinal && entry.type.ordinal == 0) continue;  // the leading empty entry
        entry.data.assign(data.begin(), data.end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

void addResource(PluginResources& res, const ResourceKey& type, const ResourceKey& name,
                 std::span<const std::uint8_t> data, const std::string& source) {
    const std::string what = source + ": damaged resource " + type.text() + " " + name.text();
    // String blocks and dialogs need an ordinal name, and named ones fall through to raw storage.
    // The version block is decoded under any name, and several version blocks are merged into one
    // map.
    if (type.isOrdinal && type.ordinal == kStringType && name.isOrdinal) {
        parseStringBlock(data, name.ordinal, what, res.strings);
    } else if (type.isOrdinal && type.ordinal == kDialogType && name.isOrdinal) {
        res.dialogs.emplace(name.ordinal, parseDialog(data, what));
    } else if (type.isOrdinal && type.ordinal == kVersionType) {
        parseVersion(data, what, res.version);
    } else if (!type.isOrdinal && sameTypeName(type.name, "PIPL") && name.isOrdinal) {
        // The type name is compared ignoring case, so "pipl" also matches. When an ID repeats, the
        // first data is kept.
        res.pipl.emplace(name.ordinal, std::vector<std::uint8_t>(data.begin(), data.end()));
    } else {
        // The key joins the type and name text, so an ordinal type 10 with name 5 is stored under
        // "10/5". When a key repeats, the first entry is kept.
        res.other.emplace(type.text() + "/" + name.text(),
                          std::vector<std::uint8_t>(data.begin(), data.end()));
    }
}

PluginResources parseResources(std::span<const std::uint8_t> bytes, const std::string& source) {
    PluginResources res;
    for (const RawResource& entry : readResourceEntries(bytes, source))
        addResource(res, entry.type, entry.name, entry.data, source);
    return res;
}

PluginResources readResourceFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PluginError(file.string() + ": cannot open for reading");
    // The whole file is read into memory before decoding.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // bad() reports a read failure; reaching the end of the file is not an error.
    if (in.bad()) throw PluginError(file.string() + ": read error");
    return parseResources(bytes, file.string());
}

}  // namespace qv::host
