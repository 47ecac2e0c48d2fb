// Plug-in loading: the compiled resources of every deliverable (property list, string lists,
// dialog templates, version block), the same resources read back from the built libraries,
// the test plug-in's messages, and the loader's refusals of broken files.
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "elf_section.h"
#include "plugin_error.h"
#include "plugin_folder.h"
#include "plugin_library.h"
#include "property_list.h"
#include "resource_file.h"
#include "shell/api/ai_filter.h"
#include "shell/api/ai_md_memory.h"
#include "shell/api/message.h"
#include "shell/api/sp_basic.h"
#include "support/expected_pipl.h"

namespace fs = std::filesystem;
using namespace qv::host;
using qv::test::kFissuraFragment;
using qv::test::kPipl;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Shared by the first two codes of the error table, which map to the same message.
const char* const kMemoryMessage =
    "The filter cannot complete because there isn't enough memory (RAM) available.";
// Code and message pairs in the order string list 16050 stores them. Entry 1+2i holds the code of
// pair i and entry 2+2i holds its message, so the six pairs fill entries 1 to 12.
const std::vector<std::pair<std::string, std::string>> kErrorTable = {
    {"-108", kMemoryMessage},
    {"271", kMemoryMessage},
    {"SEGM", "The filter cannot complete because a layer is locked or invisible."},
    {"NESS", "The filter cannot complete because a path has too many anchor points."},
    {"!sel", "The selection is not valid for this filter."},
    {"<Others>", "The filter cannot complete because of an unknown error."},
};

// A rectangle in dialog units, with fields in the order x, y, width, height that the brace
// initialisers below use.
struct Rect {
    int x, y, width, height;
};

// One row per deliverable, holding the texts and sizes its compiled script must carry; the same
// rows drive both the script tests and the built-library tests.
struct Deliverable {
    std::string name;
    std::string menuTitle;
    std::string frameTitle;
    int frameWidth, frameHeight;
    std::string aboutTitle;
    int aboutWidth, aboutHeight;
    std::string okText;
    Rect ok;
    std::string nameLine;
    bool errorTable;  // error table 16050 and error dialog 16051
    bool fragment;    // uncounted property after the three
};

// gtest calls this to print a parameter, so failure messages show the deliverable's name instead
// of a dump of every field.
void PrintTo(const Deliverable& d, std::ostream* os) {
    *os << d.name;
}

// The name is the stem of both the .res file under the compiled resource folder and the .so file
// under the plug-in folder, and it also becomes the test name.
const std::vector<Deliverable> kDeliverableTable = {
    {"QV27_Puffora",
     "Puffora...",
     "Puffora / Distortion Plug-in",
     161,
     118,
     "Puffora / Distortion  Plugin About",
     320,
     158,
     "OK",
     {130, 138, 46, 14},
     "Plugin Name: Puffora / Distortion Plugin",
     true,
     false},
    {"QV27_Wedgery",
     "Wedgery...",
     "Wedgery Plugin",
     283,
     302,
     "Wedgery Plug-in About",
     298,
     175,
     "&OK",
     {127, 156, 40, 14},
     "Plugin Name: Wedgery",
     true,
     false},
    {"QV27_Fissura",
     "Fissura...",
     "Fissura plugin",
     295,
     154,
     "Fissura Plug-in About",
     312,
     170,
     "OK",
     {126, 144, 46, 14},
     "Plugin Name: Fissura Plugin",
     false,
     true},
    {"QV27_Angulon",
     "Angulon...",
     "Angulon Plug-in",
     171,
     99,
     "Angulon Plug-in About",
     301,
     167,
     "OK",
     {128, 145, 46, 14},
     "Plugin Name: Angulon Plugin",
     true,
     false},
};

// Each mismatch is tagged with the item id, since several items are checked in one test.
void expectRect(const TemplateItem& item, Rect r) {
    EXPECT_EQ(item.x, r.x) << "item " << item.id;
    EXPECT_EQ(item.y, r.y) << "item " << item.id;
    EXPECT_EQ(item.width, r.width) << "item " << item.id;
    EXPECT_EQ(item.height, r.height) << "item " << item.id;
}

// Looks items up by control id, not by position. A missing id throws std::runtime_error rather
// than PluginError, which gtest reports as an unexpected exception and which ends that test.
const TemplateItem& itemById(const DialogTemplate& dlg, int id) {
    for (const auto& item : dlg.items) {
        if (item.id == id) return item;
    }
    throw std::runtime_error("no item " + std::to_string(id));
}

Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep the first argument from being parsed as a parameter declaration.
    // A file that cannot be opened yields an empty vector, which the callers' size assertions then
    // catch.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path compiledScript(const std::string& name) {
    // QV_COMPILED_RESOURCE_DIR comes from the build; the deliverable name plus ".res" selects its
    // compiled script.
    return fs::path(QV_COMPILED_RESOURCE_DIR) / (name + ".res");
}

// A fresh folder per test, removed afterwards.
class TempDir {
  public:
    // The folder name joins the process id with the suite and test names, so separate test
    // processes and separate tests never share a folder.
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("qv_plugins_test_") + std::to_string(::getpid()) + "_" +
                           info->test_suite_name() + "_" + info->name();
        // Parameterised suite and test names contain '/', which would otherwise create nested
        // directories.
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = fs::temp_directory_path() / name;
        // Clears anything left under the same name by an earlier process that got the same id.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path write(const std::string& name, const std::string& content) const {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned. Empty content gives an empty file.
        std::ofstream(path_ / name, std::ios::binary) << content;
        return path_ / name;
    }

  private:
    fs::path path_;
};

// ---------------------------------------------------------------------------------------
// The compiled resource scripts of the four deliverables.

class DeliverableResources : public ::testing::TestWithParam<Deliverable> {
  protected:
    // Each test of the suite reads its deliverable's script afresh into res_.
    void SetUp() override { res_ = readResourceFile(compiledScript(GetParam().name)); }
    PluginResources res_;
};

TEST_P(DeliverableResources, PropertyListHasTheExactBytesAndThreeCountedProperties) {
    const Deliverable& d = GetParam();
    // ASSERT stops the test here, so at() below cannot throw on a missing list.
    ASSERT_TRUE(res_.pipl.contains(16000));
    const Bytes& raw = res_.pipl.at(16000);

    // Every deliverable carries the same property list. Fissura's also has trailing bytes that its
    // stored count of three leaves out.
    Bytes expected = kPipl;
    if (d.fragment)
        expected.insert(expected.end(), kFissuraFragment.begin(), kFissuraFragment.end());
    EXPECT_EQ(raw, expected);

    const PropertyList list = parsePropertyList(raw, d.name);
    EXPECT_EQ(list.version, 1);
    EXPECT_EQ(list.listVersion, 0);
    ASSERT_EQ(list.properties.size(), 3u);
    // fourCharCode gives the code in the form the tests compare against. The stored bytes are in
    // reverse order, as the kind data 'A','E','P','S' against the expected kind "SPEA" shows.
    const std::uint32_t keys[] = {fourCharCode("kind"), fourCharCode("ivrs"), fourCharCode("wx86")};
    // The data of each property: the kind, interface version 2 as a little-endian 32-bit value,
    // and the null-terminated entry name padded to a multiple of four bytes.
    const Bytes data[] = {{'A', 'E', 'P', 'S'},
                          {2, 0, 0, 0},
                          {'P', 'l', 'u', 'g', 'i', 'n', 'M', 'a', 'i', 'n', 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.properties[i].vendor, fourCharCode("ADBE"));
        EXPECT_EQ(list.properties[i].key, keys[i]);
        EXPECT_EQ(list.properties[i].id, 0u);
        EXPECT_EQ(list.properties[i].data, data[i]);
    }
    // describePlugin turns the raw properties into kind, interface version and entry name, the
    // values the loader checks before it accepts a library.
    const PluginInfo info = describePlugin(list, d.name);
    EXPECT_EQ(info.kind, fourCharCode("SPEA"));
    EXPECT_EQ(info.interfaceVersion, 2);
    EXPECT_EQ(info.entryName, "PluginMain");
}

TEST_P(DeliverableResources, FilterMenuStringsAndErrorTable) {
    const Deliverable& d = GetParam();
    // Entry 0 is a placeholder, so category and menu title sit at entries 1 and 2.
    EXPECT_EQ(res_.listEntry(16000, 0), "<First Mac index is 1>");
    EXPECT_EQ(res_.listEntry(16000, 1), "KMT <Paths>");
    EXPECT_EQ(res_.listEntry(16000, 2), d.menuTitle);
    EXPECT_EQ(res_.listEntry(16000, 3), std::nullopt);  // one pair only

    if (!d.errorTable) {
        // Without an error table, no entry of list 16050 exists. The 14 indices cover the
        // placeholder, the twelve pair entries and the one after them.
        for (int n = 0; n < 14; ++n) EXPECT_EQ(res_.listEntry(16050, n), std::nullopt) << n;
        return;
    }
    EXPECT_EQ(res_.listEntry(16050, 0), "<Mac strings begin at index 1>");
    for (std::size_t i = 0; i < kErrorTable.size(); ++i) {
        // For pair i=2 this gives entry 5 for the code and entry 6 for the message.
        const int entry = 1 + 2 * static_cast<int>(i);
        EXPECT_EQ(res_.listEntry(16050, entry), kErrorTable[i].first) << entry;
        EXPECT_EQ(res_.listEntry(16050, entry + 1), kErrorTable[i].second) << entry + 1;
    }
    EXPECT_EQ(res_.listEntry(16050, 13), std::nullopt);  // the empty entry ends the table
}

TEST_P(DeliverableResources, FilterDialogFrame) {
    const Deliverable& d = GetParam();
    ASSERT_TRUE(res_.dialogs.contains(16100));
    const DialogTemplate& frame = res_.dialogs.at(16100);
    EXPECT_EQ(frame.title, d.frameTitle);
    EXPECT_EQ(frame.width, d.frameWidth);
    EXPECT_EQ(frame.height, d.frameHeight);
    EXPECT_EQ(frame.fontSize, 8);
    EXPECT_EQ(frame.fontName, "MS Sans Serif");
    // The frame dialog only sets title, size and font; it has no controls of its own.
    EXPECT_TRUE(frame.items.empty());
}

TEST_P(DeliverableResources, ErrorDialog) {
    const Deliverable& d = GetParam();
    // The error table and the error dialog come together, so a deliverable without the table must
    // lack the dialog too.
    if (!d.errorTable) {
        EXPECT_FALSE(res_.dialogs.contains(16051));
        return;
    }
    ASSERT_TRUE(res_.dialogs.contains(16051));
    const DialogTemplate& dlg = res_.dialogs.at(16051);
    EXPECT_EQ(dlg.title, "Plug-in Error");
    EXPECT_EQ(dlg.width, 185);
    EXPECT_EQ(dlg.height, 92);
    EXPECT_EQ(dlg.fontSize, 8);
    EXPECT_EQ(dlg.fontName, "MS Sans Serif");
    ASSERT_EQ(dlg.items.size(), 4u);

    // Items are found by id, so these checks do not depend on the items' order in the template.
    const TemplateItem& ok = itemById(dlg, 1);
    EXPECT_EQ(ok.windowClass, "BUTTON");
    EXPECT_TRUE(ok.defaultButton);
    EXPECT_EQ(ok.text, "OK");
    expectRect(ok, {127, 65, 50, 14});

    const TemplateItem& message = itemById(dlg, 2);
    EXPECT_EQ(message.windowClass, "STATIC");
    EXPECT_EQ(message.text, "Message");
    expectRect(message, {43, 12, 126, 28});

    const TemplateItem& code = itemById(dlg, 3);
    EXPECT_EQ(code.windowClass, "STATIC");
    EXPECT_EQ(code.text, "Code");
    expectRect(code, {13, 66, 30, 8});

    const TemplateItem& frame = itemById(dlg, 4);
    EXPECT_EQ(frame.windowClass, "STATIC");
    EXPECT_TRUE(frame.frame);
    EXPECT_EQ(frame.text, "");
    expectRect(frame, {10, 10, 18, 20});
}

TEST_P(DeliverableResources, AboutBox) {
    const Deliverable& d = GetParam();
    ASSERT_TRUE(res_.dialogs.contains(16050));
    const DialogTemplate& dlg = res_.dialogs.at(16050);
    EXPECT_EQ(dlg.title, d.aboutTitle);
    EXPECT_EQ(dlg.width, d.aboutWidth);
    EXPECT_EQ(dlg.height, d.aboutHeight);
    EXPECT_EQ(dlg.fontSize, 8);
    EXPECT_EQ(dlg.fontName, "MS Sans Serif");
    // One OK button plus eight text lines.
    ASSERT_EQ(dlg.items.size(), 9u);

    const TemplateItem& ok = itemById(dlg, 1);
    EXPECT_TRUE(ok.defaultButton);
    EXPECT_EQ(ok.text, d.okText);
    expectRect(ok, d.ok);

    // Eight static lines in one column, top to bottom, inside the box and above the button;
    // the third names the plug-in.
    std::vector<const TemplateItem*> lines;
    // Items keep their template order, so the ordering checks below also require the template to
    // list the lines from top to bottom.
    for (const auto& item : dlg.items) {
        if (item.id != 1) lines.push_back(&item);
    }
    ASSERT_EQ(lines.size(), 8u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TemplateItem& line = *lines[i];
        EXPECT_EQ(line.windowClass, "STATIC");
        EXPECT_FALSE(line.text.empty());
        EXPECT_EQ(line.x, 15);
        // Each line must end inside the dialog width and above the OK button's top edge.
        EXPECT_LE(line.x + line.width, dlg.width);
        EXPECT_LE(line.y + line.height, d.ok.y) << "line " << i << " overlaps the button";
        if (i > 0) {
            // Each line starts at or below the previous line's bottom, so no two lines overlap.
            EXPECT_GE(line.y, lines[i - 1]->y + lines[i - 1]->height) << "line " << i;
        }
    }
    EXPECT_EQ(lines[2]->text, d.nameLine);
    EXPECT_THAT(lines[0]->text, HasSubstr("KMT Path Tools"));
    EXPECT_THAT(lines[6]->text, HasSubstr("example.org"));
    EXPECT_THAT(lines[7]->text, HasSubstr("example.org"));
}

TEST_P(DeliverableResources, VersionBlockNamesTheDeliverable) {
    const Deliverable& d = GetParam();
    // operator[] inserts an empty string for a missing key, so a missing field fails as a mismatch
    // rather than throwing.
    EXPECT_EQ(res_.version["InternalName"], d.name);
    EXPECT_EQ(res_.version["ProductName"], "KMT Path Tools");
    EXPECT_EQ(res_.version["FileVersion"], "1.0.0");
    EXPECT_EQ(res_.version["CompanyName"], "KMT Path Tools team");
}

// The lambda names each instance after its deliverable.
INSTANTIATE_TEST_SUITE_P(Scripts, DeliverableResources, ::testing::ValuesIn(kDeliverableTable),
                         [](const auto& info) { return info.param.name; });

TEST(AboutBoxLayout, AngulonLinesSitWhereTheAnchorPointFilterPutsThem) {
    const PluginResources res = readResourceFile(compiledScript("QV27_Angulon"));
    const DialogTemplate& dlg = res.dialogs.at(16050);
    const Rect lines[] = {{15, 10, 254, 27}, {15, 39, 278, 8}, {15, 52, 271, 8},
                          {15, 66, 271, 8},  {15, 81, 271, 8}, {15, 95, 271, 8},
                          {15, 108, 271, 8}, {15, 122, 271, 8}};
    // Ids 2 to 9 are the eight lines, in order.
    for (int i = 0; i < 8; ++i) expectRect(itemById(dlg, 2 + i), lines[i]);
}

TEST(PropertyListRead, TheCountKeepsTheReaderOffFissurasFragment) {
    // With the stored count of three, the fragment after the third property is never read.
    const Bytes raw = readResourceFile(compiledScript("QV27_Fissura")).pipl.at(16000);
    EXPECT_EQ(parsePropertyList(raw, "QV27_Fissura").properties.size(), 3u);

    // Counting the fragment in would read a property that declares more bytes than exist.
    Bytes four = raw;
    // Byte 6 is the low byte of the little-endian 32-bit count, which list() below also writes at
    // offset 6. Raising the count from 3 to 4 makes the reader parse the fragment as a property.
    four[6] = 4;
    try {
        parsePropertyList(four, "QV27_Fissura");
        FAIL() << "a fourth property was read";
    } catch (const PluginError& e) {
        // The sizes are the ones the fragment itself declares and holds.
        EXPECT_THAT(e.what(), HasSubstr("declares 20 data bytes, only 18 present"));
    }
}

// ---------------------------------------------------------------------------------------
// Property list checks on crafted lists.

struct PiplCase {
    const char* label;
    Bytes bytes;
    const char* message;  // expected in the error; null when the list is accepted
};

// Builds one property: the vendor bytes, the key bytes in reverse order, a zero id, the data
// length in its low byte, then the data, zero-padded to a multiple of four. Four data bytes give
// 16+4=20 bytes, and two would also give (16+2+3)/4*4=20. The length field holds the unpadded
// size.
Bytes property(const char* key, const Bytes& data) {
    const std::uint8_t header[] = {'E',
                                   'B',
                                   'D',
                                   'A',
                                   static_cast<std::uint8_t>(key[3]),
                                   static_cast<std::uint8_t>(key[2]),
                                   static_cast<std::uint8_t>(key[1]),
                                   static_cast<std::uint8_t>(key[0]),
                                   0,
                                   0,
                                   0,
                                   0,
                                   static_cast<std::uint8_t>(data.size()),
                                   0,
                                   0,
                                   0};
    // Sized once and filled: GCC 12 at -O3 misreads an insert after a 16-byte initializer
    // list as a copy out of bounds.
    Bytes out((sizeof header + data.size() + 3) / 4 * 4, 0);
    std::copy(std::begin(header), std::end(header), out.begin());
    // The padding bytes after the data stay zero from the constructor.
    std::copy(data.begin(), data.end(), out.begin() + sizeof header);
    return out;
}

// A ten-byte list header with the count as a little-endian 32-bit value at offset 6, followed by
// the given properties. The count is set apart from how many properties follow, which lets cases
// claim more or fewer than are present.
Bytes list(std::uint8_t count, std::initializer_list<Bytes> properties) {
    Bytes out = {1, 0, 0, 0, 0, 0, count, 0, 0, 0};
    for (const Bytes& p : properties) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PropertyListRead, RefusesWhatIsNotAFilterPlugin) {
    const Bytes kind = property("kind", {'A', 'E', 'P', 'S'});
    const Bytes ivrs = property("ivrs", {2, 0, 0, 0});
    // A two-letter entry name, null-terminated and padded to four bytes; accepted cases expect
    // exactly "Go".
    const Bytes entry = property("wx86", {'G', 'o', 0, 0});
    // In "other kind" the message shows the data bytes reversed. In "negative count" the four 0xFF
    // count bytes read as a signed -1. In "entry beyond count" the third property exists but lies
    // past the count, so it is not seen.
    const std::vector<PiplCase> cases = {
        {"valid", list(3, {kind, ivrs, entry}), nullptr},
        {"order free", list(3, {entry, kind, ivrs}), nullptr},
        {"other kind", list(3, {property("kind", {'X', 'I', 'F', '8'}), ivrs, entry}),
         "not a plug-in: kind '8FIX', expected 'SPEA'"},
        {"version 3", list(3, {kind, property("ivrs", {3, 0, 0, 0}), entry}),
         "not a plug-in: interface version 3, expected 2"},
        {"no entry", list(2, {kind, ivrs}), "not a plug-in: property list has no 'wx86'"},
        {"entry beyond count", list(2, {kind, ivrs, entry}), "no 'wx86'"},
        {"no kind", list(2, {ivrs, entry}), "no 'kind' property"},
        {"unterminated name", list(3, {kind, ivrs, property("wx86", {'G', 'o', 'G', 'o'})}),
         "entry point name is not terminated"},
        {"empty name", list(3, {kind, ivrs, property("wx86", {0, 0, 0, 0})}),
         "entry point name is empty"},
        {"count past end", list(4, {kind, ivrs, entry}), "truncated"},
        {"negative count", {1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "negative property count"},
        {"short header", {1, 0, 0}, "truncated"},
    };
    for (const PiplCase& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Parsing and description both run here, so errors from either step land in the same
            // catch.
            const PluginInfo info = describePlugin(parsePropertyList(c.bytes, "lib.so"), "lib.so");
            // Reached only when nothing was thrown, which only a case with a null message may do.
            EXPECT_EQ(c.message, nullptr) << "accepted";
            EXPECT_EQ(info.entryName, "Go");
        } catch (const PluginError& e) {
            // ASSERT ends the test before HasSubstr could be built from a null message.
            ASSERT_NE(c.message, nullptr) << e.what();
            // Every refusal starts with the source name passed in.
            EXPECT_THAT(e.what(), StartsWith("lib.so"));
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Damaged resource data never crashes the reader: every truncation either still parses
// (a prefix that ends between resources) or throws an error naming the source.

TEST(ResourceRead, EveryTruncationIsParsedOrRefusedCleanly) {
    const Bytes all = readBytes(compiledScript("QV27_Angulon"));
    // The file must be large enough for the cuts to cover many positions.
    ASSERT_GT(all.size(), 1000u);
    int refused = 0;
    // n runs from 0, an empty input, to one byte short of the whole file.
    for (std::size_t n = 0; n < all.size(); ++n) {
        try {
            parseResources(std::span(all.data(), n), "cut.res");
        } catch (const PluginError& e) {
            ++refused;
            // ASSERT stops at the first wrong message, and n names the cut length that produced
            // it.
            ASSERT_THAT(e.what(), StartsWith("cut.res: damaged resource")) << n;
        }
    }
    // At least one cut must actually be refused, so the loop cannot pass by accepting every
    // prefix.
    EXPECT_GT(refused, 0);
    EXPECT_NO_THROW(parseResources(all, "whole.res"));
}

TEST(ResourceRead, ExtendedDialogsWideTextAndOtherTypes) {
    // QV_FORMATS_RES is a resource file supplied by the build, holding formats the deliverables do
    // not use.
    const PluginResources res = readResourceFile(QV_FORMATS_RES);
    // UTF-16 text is read back as UTF-8. Entry 101 holds a character outside the basic plane,
    // stored as a surrogate pair.
    EXPECT_EQ(res.strings.at(100), "Gr\u00f6\u00dfe \u20ac");
    EXPECT_EQ(res.strings.at(101), "\U0001F600");

    const DialogTemplate& dlg = res.dialogs.at(200);
    EXPECT_EQ(dlg.title, "Extended");
    EXPECT_EQ(dlg.x, 5);
    EXPECT_EQ(dlg.y, 6);
    EXPECT_EQ(dlg.width, 120);
    EXPECT_EQ(dlg.height, 60);
    EXPECT_EQ(dlg.fontSize, 9);
    EXPECT_EQ(dlg.fontName, "Tahoma");
    ASSERT_EQ(dlg.items.size(), 3u);
    // 70000 exceeds 16 bits, so it can only come through a 32-bit item id field.
    EXPECT_EQ(dlg.items[0].id, 70000);
    EXPECT_TRUE(dlg.items[0].defaultButton);
    EXPECT_EQ(dlg.items[0].text, "OK");
    expectRect(dlg.items[0], {10, 40, 50, 14});
    EXPECT_TRUE(dlg.items[1].frame);
    EXPECT_EQ(dlg.items[2].windowClass, "MYCLASS");
    EXPECT_EQ(dlg.items[2].text, "Custom");
    EXPECT_FALSE(dlg.items[2].frame);

    // Resources of types the reader does not decode are kept as raw bytes under the string key
    // shown.
    EXPECT_EQ(res.other.at("10/300"), (Bytes{'a', 'b', 'c'}));
    // An unpaired surrogate becomes the replacement character.
    const char16_t lone[] = {0xD800, u'a'};
    EXPECT_EQ(utf16ToUtf8(lone), "\uFFFDa");
}

TEST(ResourceRead, OverwrittenBytesAreParsedOrRefusedCleanly) {
    const Bytes all = readBytes(compiledScript("QV27_Angulon"));
    // Each byte position is tried in turn on a fresh copy, so only one byte differs from the file.
    for (std::size_t i = 0; i < all.size(); ++i) {
        // 0xFF makes the largest lengths and counts, and the name-or-number marker.
        Bytes bad = all;
        bad[i] = 0xFF;
        try {
            // No refused count is kept here, because a byte that was already 0xFF is unchanged.
            // Only the kind of failure is checked; any other exception type escapes and fails the
            // test.
            parseResources(bad, "bad.res");
        } catch (const PluginError& e) {
            ASSERT_THAT(e.what(), StartsWith("bad.res: damaged resource")) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The resources embedded in the built libraries are those of their scripts.

void expectSameResources(const PluginResources& built, const PluginResources& script) {
    EXPECT_EQ(built.pipl, script.pipl);
    EXPECT_EQ(built.strings, script.strings);
    EXPECT_EQ(built.version, script.version);
    ASSERT_EQ(built.dialogs.size(), script.dialogs.size());
    for (const auto& [id, dlg] : script.dialogs) {
        // at() throws if the library lacks a dialog the script has. The size check above makes the
        // two id sets equal in count.
        const DialogTemplate& b = built.dialogs.at(id);
        EXPECT_EQ(b.title, dlg.title) << id;
        EXPECT_EQ(b.width, dlg.width) << id;
        EXPECT_EQ(b.height, dlg.height) << id;
        ASSERT_EQ(b.items.size(), dlg.items.size()) << id;
        for (std::size_t i = 0; i < b.items.size(); ++i) {
            EXPECT_EQ(b.items[i].id, dlg.items[i].id);
            EXPECT_EQ(b.items[i].text, dlg.items[i].text);
        }
    }
}

// Uses the same deliverable table as the script tests, with no fixture state.
class BuiltDeliverable : public ::testing::TestWithParam<Deliverable> {};

// The deliverables the build makes, as the build lists them.
bool builtDeliverable(const std::string& name) {
    // QV_BUILT_DELIVERABLES is a comma-separated list from the build. Wrapping both it and the
    // name in commas makes only whole entries match: ",QV27_Angulon,QV27_Wedgery," contains
    // ",QV27_Wedgery," but no shorter or partial name.
    const std::string list = std::string(",") + QV_BUILT_DELIVERABLES + ",";
    return list.find("," + name + ",") != std::string::npos;
}

TEST_P(BuiltDeliverable, CarriesItsScriptsResourcesAndLoads) {
    // Deliverables the build does not list are skipped, not failed; listed ones must exist.
    if (!builtDeliverable(GetParam().name)) {
        GTEST_SKIP() << GetParam().name << " is not built yet: it has no filter folder";
    }
    const fs::path file = fs::path(QV_PLUGIN_DIR) / (GetParam().name + ".so");
    ASSERT_TRUE(fs::exists(file)) << file << " is missing, though the build makes it";
    expectSameResources(readPluginResources(file),
                        readResourceFile(compiledScript(GetParam().name)));
    // open also checks the property list and resolves the entry point, so this step covers the
    // loader's whole path for the deliverable.
    const PluginLibrary lib = PluginLibrary::open(file);
    EXPECT_EQ(lib.name(), GetParam().name);
    EXPECT_EQ(lib.info().entryName, "PluginMain");
    EXPECT_NE(lib.entry(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Libraries, BuiltDeliverable, ::testing::ValuesIn(kDeliverableTable),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// The test plug-in, loaded and driven by a minimal host.

struct MiniHost {
    // All state is static so that the plain function pointers in the suites can reach it. It lasts
    // for the whole process and is never reset between tests.
    static inline int acquired = 0, released = 0;
    static inline std::string name;
    static inline Bytes category, title;
    // std::list keeps each element at a fixed address, so a handle pointing at an element's first
    // member stays valid as more blocks are added. The unique_ptr owns the bytes.
    static inline std::list<std::pair<void*, std::unique_ptr<std::uint8_t[]>>> blocks;
    static inline std::vector<std::int32_t> sizes;

    // Hands out only the filter and memory suites, and only at their exact versions. Any other
    // name or version gets kQvSuiteNotFoundErr and is not counted, so acquired counts only
    // successful acquisitions for the balance check.
    static QvErr acquire(const char* suiteName, std::int32_t version, const void** suite) {
        if (std::strcmp(suiteName, kQvFilterSuite) == 0 && version == kQvFilterSuiteVersion) {
            *suite = &filterSuite();
        } else if (std::strcmp(suiteName, kQvMdMemorySuite) == 0 &&
                   version == kQvMdMemorySuiteVersion) {
            *suite = &memorySuite();
        } else {
            return kQvSuiteNotFoundErr;
        }
        ++acquired;
        return kQvNoErr;
    }
    // Counts every release, whatever the name.
    static QvErr release(const char*, std::int32_t) {
        ++released;
        return kQvNoErr;
    }
    static QvBool8 isEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

    // The menu strings are length-prefixed: the first byte is the length, so 1+length bytes are
    // copied. The returned handle points at the stored name and only needs to be a non-null value.
    static QvErr addFilter(QvPluginRef, const char* filterName, const QvFilterMenuData* data,
                           std::int32_t, QvFilterHandle* filter) {
        name = filterName;
        category.assign(data->category, data->category + 1 + data->category[0]);
        title.assign(data->title, data->title + 1 + data->title[0]);
        *filter = reinterpret_cast<QvFilterHandle>(&name);
        return kQvNoErr;
    }
    // Records each requested size so tests can count allocations. The block is zero-filled by
    // make_unique, and the handle is the address of the pointer to it.
    static QvErr newHandle(std::int32_t size, QvMemHandle* handle) {
        sizes.push_back(size);
        auto& [ptr, block] = blocks.emplace_back();
        block = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
        ptr = block.get();
        *handle = &blocks.back().first;
        return kQvNoErr;
    }
    // Blocks are kept until the process ends, so disposal has nothing to free.
    static QvErr disposeHandle(QvMemHandle) { return kQvNoErr; }

    // Function-local statics give the plug-in suite addresses that stay valid after the call
    // returns.
    static const QvBasicSuite& basic() {
        static const QvBasicSuite suite = {&acquire, &release, &isEqual};
        return suite;
    }
    static const QvFilterSuite& filterSuite() {
        static const QvFilterSuite suite = [] {
            // Value-initialised, so every member except AddFilter is null.
            QvFilterSuite s{};
            s.AddFilter = &addFilter;
            return s;
        }();
        return suite;
    }
    static const QvMdMemorySuite& memorySuite() {
        static const QvMdMemorySuite suite = {&newHandle, &disposeHandle};
        return suite;
    }
};

// Builds the same length-prefixed form that addFilter stores; for example, "abc" gives
// {3,'a','b','c'}.
Bytes counted(const std::string& s) {
    Bytes out(s.size() + 1);
    out[0] = static_cast<std::uint8_t>(s.size());
    std::copy(s.begin(), s.end(), out.begin() + 1);
    return out;
}

TEST(TestPlugin, LoadsAndAnswersTheHostsMessages) {
    const fs::path file = fs::path(QV_TEST_PLUGIN_DIR) / "QV27_TestPlugin.so";
    const PluginLibrary lib = PluginLibrary::open(file);
    EXPECT_EQ(lib.name(), "QV27_TestPlugin");
    // The resources are read from the library file and match the category and menu title the
    // plug-in registers below.
    EXPECT_EQ(lib.resources().listEntry(16000, 1), "KMT <Paths>");
    EXPECT_EQ(lib.resources().listEntry(16000, 2), "Pass through...");
    for (int id : {16050, 16051, 16100}) EXPECT_TRUE(lib.resources().dialogs.contains(id)) << id;
    ASSERT_NE(lib.entry(), nullptr);

    QvFilterMessage msg{};
    // The message carries only the basic suite; the plug-in acquires the other suites through it.
    msg.d.basic = &MiniHost::basic();
    // Startup makes the plug-in acquire the filter suite and register itself through addFilter.
    EXPECT_EQ(lib.entry()(kQvSPInterfaceCaller, kQvSPStartupSelector, &msg), kQvNoErr);
    EXPECT_EQ(MiniHost::name, "QV27_TestPlugin");
    EXPECT_EQ(MiniHost::category, counted("KMT <Paths>"));
    EXPECT_EQ(MiniHost::title, counted("Pass through..."));

    // The first parameter request allocates a 16-byte block through the memory suite and stores
    // its handle in the message.
    EXPECT_EQ(lib.entry()(kQvFilterCaller, kQvGetParametersSelector, &msg), kQvNoErr);
    ASSERT_NE(msg.parameters, nullptr);
    EXPECT_EQ(MiniHost::sizes, std::vector<std::int32_t>{16});
    // A block handed back is kept, not replaced.
    QvMemHandle kept = msg.parameters;
    EXPECT_EQ(lib.entry()(kQvFilterCaller, kQvGetParametersSelector, &msg), kQvNoErr);
    EXPECT_EQ(msg.parameters, kept);
    EXPECT_EQ(MiniHost::sizes.size(), 1u);

    EXPECT_EQ(lib.entry()(kQvFilterCaller, kQvGoSelector, &msg), kQvNoErr);
    EXPECT_EQ(lib.entry()(kQvSPInterfaceCaller, kQvSPShutdownSelector, &msg), kQvNoErr);
    // After shutdown, every successful acquisition has been matched by a release.
    EXPECT_EQ(MiniHost::acquired, MiniHost::released);
}

TEST(TestPlugin, UnloadKeepsTheResourcesAndReloadFindsTheEntryAgain) {
    PluginLibrary lib = PluginLibrary::open(fs::path(QV_TEST_PLUGIN_DIR) / "QV27_TestPlugin.so");
    // Unloading drops the code but keeps the resources read at open.
    lib.unload();
    EXPECT_FALSE(lib.loaded());
    EXPECT_EQ(lib.entry(), nullptr);
    EXPECT_EQ(lib.resources().listEntry(16000, 2), "Pass through...");
    lib.reload();
    EXPECT_TRUE(lib.loaded());
    QvFilterMessage msg{};
    msg.d.basic = &MiniHost::basic();
    // This message has no parameter block, since no parameter request was sent, and Go still
    // succeeds.
    EXPECT_EQ(lib.entry()(kQvFilterCaller, kQvGoSelector, &msg), kQvNoErr);
}

// ---------------------------------------------------------------------------------------
// Files the loader refuses, each with a message that names the file.

TEST(Loader, RefusesBrokenFilesWithAMessageNamingTheFile) {
    TempDir tmp;
    const fs::path broken(QV_BROKEN_PLUGIN_DIR);
    const fs::path good = fs::path(QV_TEST_PLUGIN_DIR) / "QV27_TestPlugin.so";
    // The good plug-in's bytes are the source for the truncated copy.
    std::ifstream in(good, std::ios::binary);
    const std::string goodBytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());

    struct Case {
        fs::path file;
        std::string message;
    };
    // The cases cover plain text, a zero-length file, a truncated library, an absent file, and
    // three built libraries with a missing section, a missing property list or an entry point that
    // cannot be resolved.
    const std::vector<Case> cases = {
        {tmp.write("text.so", "this is not a library\n"), ": not a plug-in: not an ELF file"},
        {tmp.write("empty.so", ""), ": not a plug-in: not an ELF file"},
        {tmp.write("cut.so", goodBytes.substr(0, 200)), ": damaged ELF file"},
        {tmp.path() / "missing.so", ": cannot read"},
        {broken / "qv_no_resources.so", ": not a plug-in: no resources section .qv_resources"},
        {broken / "qv_no_pipl.so", ": no property list PIPL 16000"},
        {broken / "qv_broken_entry.so", ": entry point 'PluginEntry' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        try {
            PluginLibrary::open(c.file);
            ADD_FAILURE() << "opened";
        } catch (const PluginError& e) {
            // rfind at position 0 succeeds only when the message begins with the path followed by
            // the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.file.string() + c.message, 0), 0u) << e.what();
        }
    }
}

// Damaged file and section headers are refused with the file's name, never read past the
// file or allocated from a bogus size. The library is only read here, not loaded.
TEST(Loader, DamagedElfHeadersAreRefusedCleanly) {
    TempDir tmp;
    const Bytes good = readBytes(fs::path(QV_TEST_PLUGIN_DIR) / "QV27_TestPlugin.so");
    // Reads the start of the file as a 64-bit ELF header. The copy avoids reading the struct
    // straight out of the byte buffer.
    Elf64_Ehdr header;
    ASSERT_GE(good.size(), sizeof header);
    std::memcpy(&header, good.data(), sizeof header);
    // The end of the section header table, computed in size_t. The ASSERT below keeps every
    // position collected later inside the file.
    const std::size_t tableEnd = header.e_shoff + std::size_t{header.e_shnum} * header.e_shentsize;
    ASSERT_LE(tableEnd, good.size());

    // Every byte of the file header and every byte of the section header table.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < sizeof header; ++i) positions.push_back(i);
    for (std::size_t i = header.e_shoff; i < tableEnd; ++i) positions.push_back(i);
    const fs::path file = tmp.path() / "bad.so";
    // Writes a full copy once; later damage is done in place.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()),
               static_cast<std::streamsize>(good.size()));
    // Damage one byte at a time in place, and put it back after each read.
    auto poke = [&file](std::size_t at, std::uint8_t value) {
        // Opening with both in and out does not truncate the file, unlike out alone, so the rest
        // of the file stays intact.
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(at));
        out.put(static_cast<char>(value));
    };
    int refused = 0;
    for (std::size_t i : positions) {
        // XOR with 0xFF flips every bit, so the byte always differs from the original, which
        // setting a fixed value would not ensure.
        poke(i, static_cast<std::uint8_t>(good[i] ^ 0xFF));
        try {
            // Reads the file without loading it, so damaged headers never reach the dynamic
            // loader.
            readPluginResources(file);
        } catch (const PluginError& e) {
            ++refused;
            ASSERT_THAT(e.what(), StartsWith(file.string() + ": ")) << i;
        }
        // The byte is restored before the next position, so exactly one byte is damaged per read.
        poke(i, good[i]);
    }
    // At least one damaged byte must be refused.
    EXPECT_GT(refused, 0);
}

// ---------------------------------------------------------------------------------------
// Plug-in folders and the names users type.

TEST(PluginFolder, ListsLibrariesSortedAndNothingElse) {
    TempDir tmp;
    // Only names ending in .so count, so "a.so.bak", the text file and the directory "sub.so" must
    // all be left out.
    for (const char* name : {"QV27_Wedgery.so", "QV27_Angulon.so", "notes.txt", "a.so.bak"}) {
        tmp.write(name, "");
    }
    fs::create_directory(tmp.path() / "sub.so");
    // Results come back sorted by name, not in creation order.
    const auto found = findPlugins(tmp.path());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].filename(), "QV27_Angulon.so");
    EXPECT_EQ(found[1].filename(), "QV27_Wedgery.so");

    // A folder that does not exist is an error, not an empty list.
    EXPECT_THROW(findPlugins(tmp.path() / "absent"), PluginError);
    // The test plug-in folder holds exactly one library.
    EXPECT_EQ(findPlugins(QV_TEST_PLUGIN_DIR).size(), 1u);
}

TEST(PluginFolder, ResolvesShortAndFullNamesIgnoringCase) {
    TempDir tmp;
    const fs::path angulon = tmp.write("QV27_Angulon.so", "");
    tmp.write("QV27_TestPlugin.so", "");
    // Case is ignored, and both the QV27_ prefix and the .so suffix are optional.
    for (const char* name :
         {"angulon", "ANGULON", "Angulon", "qv27_angulon", "QV27_Angulon", "QV27_Angulon.so"}) {
        EXPECT_EQ(resolvePlugin(tmp.path(), name), angulon) << name;
    }
    EXPECT_EQ(resolvePlugin(tmp.path(), "testplugin").filename(), "QV27_TestPlugin.so");
    // A name that is the path of an existing file is returned as given.
    EXPECT_EQ(resolvePlugin(tmp.path(), angulon.string()), angulon);  // a path
    try {
        resolvePlugin(tmp.path(), "puffora");
        FAIL() << "resolved";
    } catch (const PluginError& e) {
        EXPECT_THAT(e.what(), HasSubstr("no plug-in 'puffora' in " + tmp.path().string()));
        // The message lists the stems found, without .so, in sorted order.
        EXPECT_THAT(e.what(), HasSubstr("found: QV27_Angulon, QV27_TestPlugin"));
    }
    // A path to a missing file is refused rather than looked up in the folder.
    EXPECT_THROW(resolvePlugin(tmp.path(), "./nowhere/QV27_Angulon.so"), PluginError);
}

TEST(PluginFolder, DeliverableNames) {
    // Only names of the four deliverables map to a deliverable name; the test plug-in, a bare
    // prefix and the empty string give none.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"angulon", "QV27_Angulon"},      {"PUFFORA", "QV27_Puffora"},
        {"qv27_wedgery", "QV27_Wedgery"}, {"QV27_Fissura", "QV27_Fissura"},
        {"fissura.so", "QV27_Fissura"},   {"testplugin", std::nullopt},
        {"qv27_", std::nullopt},          {"", std::nullopt},
    };
    // Each failure is tagged with the typed name.
    for (const auto& [name, expected] : cases) EXPECT_EQ(deliverableName(name), expected) << name;
}

}  // namespace
