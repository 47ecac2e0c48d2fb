// The Windows builds of the deliverables, read as files: each i686 and x86_64 DLL exports
// PluginMain alone, imports only from KERNEL32 and the C run time Windows ships, and carries
// the very resources of the Linux build (every resource's bytes, the property list as the
// host's format prescribes it, the string lists, the dialog templates, the version block).
// A copy with one resource byte changed must fail the same check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elf_section.h"
#include "pe_image.h"
#include "plugin_error.h"
#include "plugin_folder.h"
#include "resource_file.h"
#include "support/expected_pipl.h"

namespace fs = std::filesystem;
using namespace qv::host;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Build {
    std::string arch;
    fs::path folder;
    std::uint16_t machine;
};

const Build kBuilds[] = {{"i686", QV_WINDOWS_I686_DIR, kMachineI386},
                         {"x86_64", QV_WINDOWS_X86_64_DIR, kMachineX86_64}};

Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PluginError(file.string() + ": cannot open for reading");
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string describe(const RawResource& r) {
    return r.type.text() + " " + r.name.text() + " (language " + std::to_string(r.language) + ")";
}

const RawResource* find(const std::vector<RawResource>& list, const RawResource& r) {
    auto it = std::find_if(list.begin(), list.end(), [&](const RawResource& other) {
        return other.type == r.type && other.name == r.name && other.language == r.language;
    });
    return it == list.end() ? nullptr : &*it;
}

// What differs between a Windows DLL and the Linux build's library of the same deliverable:
// one line per problem, none when they agree.
std::vector<std::string> differences(const PeImage& dll, const fs::path& so,
                                     const std::string& deliverable) {
    std::vector<std::string> problems;
    if (dll.exports != std::vector<std::string>{"PluginMain"})
        problems.push_back("exports other than PluginMain alone");
    for (const std::string& lib : dll.imports) {
        std::string lower = lib;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower != "kernel32.dll" && lower != "msvcrt.dll")
            problems.push_back("imports from " + lib);
    }

    const auto embedded = readElfSection(so, ".qv_resources");
    if (!embedded) {
        problems.push_back(so.string() + " carries no resources");
        return problems;
    }
    const std::vector<RawResource> linux = readResourceEntries(*embedded, so.string());
    for (const RawResource& r : linux) {
        const RawResource* w = find(dll.resources, r);
        if (!w) {
            problems.push_back("resource " + describe(r) + " missing");
        } else if (w->data != r.data) {
            problems.push_back("resource " + describe(r) + " differs");
        }
    }
    for (const RawResource& w : dll.resources)
        if (!find(linux, w))
            problems.push_back("resource " + describe(w) + " not in the Linux build");

    // The property list, to the byte, as the host's format prescribes it.
    Bytes pipl = qv::test::kPipl;
    if (deliverable == "QV27_Fissura")
        pipl.insert(pipl.end(), qv::test::kFissuraFragment.begin(),
                    qv::test::kFissuraFragment.end());
    ResourceKey piplType{false, 0, "PIPL"}, piplName{true, 16000, ""};
    auto it = std::find_if(dll.resources.begin(), dll.resources.end(), [&](const RawResource& r) {
        return r.type == piplType && r.name == piplName;
    });
    if (it == dll.resources.end()) {
        problems.push_back("no property list PIPL 16000");
    } else if (it->data != pipl) {
        problems.push_back("property list PIPL 16000 differs from the prescribed bytes");
    }
    return problems;
}

PluginResources decoded(const std::vector<RawResource>& list, const std::string& what) {
    PluginResources res;
    for (const RawResource& r : list) addResource(res, r.type, r.name, r.data, what);
    return res;
}

struct Case {
    Build build;
    std::string deliverable;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.build.arch << " " << c.deliverable;
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Build& b : kBuilds)
        for (std::string_view d : kDeliverables) cases.push_back({b, std::string(d)});
    return cases;
}

class WindowsDll : public ::testing::TestWithParam<Case> {
  protected:
    fs::path dll() const { return GetParam().build.folder / (GetParam().deliverable + ".dll"); }
    fs::path so() const { return fs::path(QV_PLUGIN_DIR) / (GetParam().deliverable + ".so"); }
};

TEST_P(WindowsDll, ExportsImportsAndEveryResourceByteAgreeWithTheLinuxBuild) {
    const PeImage image = readPeImage(dll());
    EXPECT_EQ(image.machine, GetParam().build.machine);
    EXPECT_TRUE(image.dll);
    EXPECT_THAT(differences(image, so(), GetParam().deliverable), ::testing::IsEmpty());
    // Names printed for the report: the imports of each deliverable.
    std::string imports;
    for (const std::string& lib : image.imports) imports += " " + lib;
    RecordProperty("imports", imports);
}

TEST_P(WindowsDll, StringListsDialogsAndVersionDecodeAsOnLinux) {
    const PeImage image = readPeImage(dll());
    const PluginResources windows = decoded(image.resources, dll().string());
    const PluginResources linux =
        parseResources(*readElfSection(so(), ".qv_resources"), so().string());
    for (int list : {16000, 16050}) {
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(windows.listEntry(list, i), linux.listEntry(list, i)) << list << " + " << i;
    }
    EXPECT_TRUE(linux.listEntry(16000, 1).has_value());
    for (int id : {16050, 16051, 16100}) {
        const bool present = linux.dialogs.contains(id);
        ASSERT_EQ(windows.dialogs.contains(id), present) << "dialog " << id;
        if (!present) continue;
        const DialogTemplate& w = windows.dialogs.at(id);
        const DialogTemplate& l = linux.dialogs.at(id);
        EXPECT_EQ(w.title, l.title) << "dialog " << id;
        EXPECT_EQ(w.width, l.width) << "dialog " << id;
        EXPECT_EQ(w.height, l.height) << "dialog " << id;
        EXPECT_EQ(w.items.size(), l.items.size()) << "dialog " << id;
    }
    EXPECT_TRUE(linux.dialogs.contains(16100));
    EXPECT_EQ(windows.version, linux.version);
    EXPECT_FALSE(windows.version.empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, WindowsDll, ::testing::ValuesIn(allCases()), [](const auto& info) {
    return info.param.build.arch + "_" + info.param.deliverable;
});

// The check can fail: a copy of a DLL with one byte of a resource changed, and one with one
// byte of the property list changed, are each told apart from the Linux build.
TEST(WindowsDllBroken, OneChangedResourceByteFailsTheCheck) {
    const fs::path dll = fs::path(QV_WINDOWS_X86_64_DIR) / "QV27_Fissura.dll";
    const fs::path so = fs::path(QV_PLUGIN_DIR) / "QV27_Fissura.so";
    const Bytes original = readBytes(dll);
    const PeImage image = readPeImage(original, dll.string());
    ASSERT_THAT(differences(image, so, "QV27_Fissura"), ::testing::IsEmpty());

    const fs::path dir = fs::path(::testing::TempDir()) / "qv-broken-dll";
    fs::create_directories(dir);
    struct Target {
        std::string type;
        int name;
        std::string expected;
    };
    for (const Target& t : {Target{"PIPL", 16000, "PIPL 16000"}, Target{"6", 1001, "6 1001"},
                            Target{"5", 16100, "5 16100"}}) {
        SCOPED_TRACE(t.expected);
        auto it = std::find_if(image.resources.begin(), image.resources.end(), [&](const auto& r) {
            return r.type.text() == t.type && r.name.text() == std::to_string(t.name);
        });
        ASSERT_NE(it, image.resources.end());
        // The resource's bytes in the file: the one place they occur in the DLL.
        auto at = std::search(original.begin(), original.end(), it->data.begin(), it->data.end());
        ASSERT_NE(at, original.end());
        Bytes broken = original;
        broken[static_cast<std::size_t>(at - original.begin()) + it->data.size() / 2] ^= 0x01;
        const fs::path copy = dir / "QV27_Fissura.dll";
        std::ofstream(copy, std::ios::binary)
            .write(reinterpret_cast<const char*>(broken.data()),
                   static_cast<std::streamsize>(broken.size()));
        const std::vector<std::string> problems =
            differences(readPeImage(copy), so, "QV27_Fissura");
        EXPECT_THAT(problems, ::testing::Contains(::testing::HasSubstr(t.expected + " (language")));
    }
    fs::remove_all(dir);
}

TEST(PeImage, RefusesWhatIsNoPeImage) {
    const Bytes elf = readBytes(fs::path(QV_PLUGIN_DIR) / "QV27_Angulon.so");
    EXPECT_THROW(readPeImage(elf, "QV27_Angulon.so"), PluginError);
    const Bytes dll = readBytes(fs::path(QV_WINDOWS_X86_64_DIR) / "QV27_Angulon.dll");
    // Cut inside the headers, and inside the property list's data.
    const auto pipl =
        std::search(dll.begin(), dll.end(), qv::test::kPipl.begin(), qv::test::kPipl.end());
    ASSERT_NE(pipl, dll.end());
    for (std::size_t cut :
         {std::size_t{2}, std::size_t{70}, static_cast<std::size_t>(pipl - dll.begin()) + 4}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(readPeImage(std::span(dll.data(), cut), "cut.dll"), PluginError);
    }
}

}  // namespace
