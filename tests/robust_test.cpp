// qvhost on hostile and careless input: each case answers with one line naming the
// problem, a non-zero exit, no output file, and every file it was given as it was.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/svg/svg.h"
#include "plugin_folder.h"
#include "state_file.h"
#include "support/run_program.h"
#include "svg/geometry.h"
#include "system/interrupt_cleanup.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace qv;

namespace {

const fs::path kData = fs::path(QV_TEST_DATA_DIR) / "robust";
const fs::path kTwoPaths = fs::path(QV_TEST_DATA_DIR) / "cli" / "two-paths.svg";

using testsupport::describe;
using testsupport::Outcome;
using testsupport::slurp;

void spit(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

class Scratch {
  public:
    Scratch() {
        static int counter = 0;
        dir_ = fs::path(::testing::TempDir()) /
               ("qvhost_robust_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    const fs::path& path() const { return dir_; }
    // Every entry of the folder, hidden ones included.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path dir_;
};

// Runs qvhost with `args`; a run that takes longer than `seconds` is killed (status -1).
Outcome qvhost(const std::vector<std::string>& args, int seconds = 60) {
    static const Scratch logs;
    std::vector<std::string> all = {QV_QVHOST};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::runProgram(all, logs.path(), std::chrono::seconds(seconds));
}

// A failed run: a non-zero exit and one line on standard error holding each of `words`.
::testing::AssertionResult refusedWith(const Outcome& run, const std::vector<std::string>& words) {
    if (run.status <= 0) return ::testing::AssertionFailure() << describe(run);
    const auto lines = run.errLines();
    if (lines.size() != 1)
        return ::testing::AssertionFailure() << "not one line of error\n" << describe(run);
    for (const std::string& w : words)
        if (lines[0].find(w) == std::string::npos)
            return ::testing::AssertionFailure() << "'" << w << "' missing\n" << describe(run);
    return ::testing::AssertionSuccess();
}

// --- Entities ------------------------------------------------------------------------------

// Entities that would expand without bound are refused at once, naming the file and the
// entity; nothing is written.
TEST(HostileInput, EntityExpansionIsBounded) {
    struct Case {
        const char* file;
        const char* entity;
        const char* why;
    };
    const Case cases[] = {
        {"laughs-deep.svg", "'lol9'", "expands to more than"},    // ten levels of ten
        {"laughs-wide.svg", "'w3'", "expands to more than"},      // four levels of a hundred
        {"laughs-empty.svg", "'e9'", "past 1000000 references"},  // ten billion empty ones
        {"entity-loop.svg", "'a'", "refers to itself"},           // a refers to b refers to a
    };
    for (const Case& c : cases) {
        Scratch tmp;
        const auto started = std::chrono::steady_clock::now();
        const Outcome run = qvhost(
            {"apply", "angulon", (kData / c.file).string(), "-o", (tmp / "o.svg").string()}, 30);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(refusedWith(run, {c.file, "entity", c.entity, c.why})) << c.file;
        EXPECT_LT(took, std::chrono::seconds(10)) << c.file;
        EXPECT_TRUE(tmp.entries().empty()) << c.file;
    }
}

// Expansion within the limits: the output holds the text as plain, escaped text, and a
// run on that output reads it back as the same text (no second expansion, no hang).
TEST(HostileInput, ExpandedTextIsWrittenAsText) {
    Scratch tmp;
    const Outcome first = qvhost({"apply", "angulon", (kData / "laughs-moderate.svg").string(),
                                  "-o", (tmp / "once.svg").string()});
    ASSERT_EQ(first.status, 0) << describe(first);
    const Outcome second = qvhost(
        {"apply", "angulon", (tmp / "once.svg").string(), "-o", (tmp / "twice.svg").string()});
    ASSERT_EQ(second.status, 0) << describe(second);
    auto a = svg::importSvg(tmp / "once.svg");
    auto b = svg::importSvg(tmp / "twice.svg");
    ASSERT_TRUE(a && b);
    std::string expected;
    for (int i = 0; i < 50 * 50 * 50; ++i) expected += "ha";
    auto text = [](const doc::Document& d) {
        for (doc::ArtId id : d.walk(d.root()))
            if (d.find(id)->svgId == "t") return d.find(id)->opaqueXml;
        return std::string();
    };
    EXPECT_NE(text(*a).find(expected), std::string::npos);
    EXPECT_EQ(text(*a), text(*b));
}

// A reference is one in the source: escaped text stays text, undeclared references stay
// as written, character references inside an entity's value are replaced.
TEST(HostileInput, OnlyReferencesInTheSourceAreExpanded) {
    auto d = svg::importSvg(kData / "escaped-entity.svg");
    ASSERT_TRUE(d) << d.error().message;
    auto out = svg::exportSvgText(*d);
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << *out;
    EXPECT_NE(out->find("data-note=\"&amp;ns; wide &amp; AB\""), std::string::npos) << *out;
    EXPECT_NE(out->find(">&amp;ns; http://www.w3.org/2000/svg &amp;undeclared; wide &amp; AB<"),
              std::string::npos)
        << *out;
}

// An external entity is never fetched: its reference stays as written.
TEST(HostileInput, ExternalEntitiesAreNotFetched) {
    Scratch tmp;
    const Outcome run = qvhost({"apply", "angulon", (kData / "external-entity.svg").string(), "-o",
                                (tmp / "o.svg").string()});
    ASSERT_EQ(run.status, 0) << describe(run);
    const std::string out = slurp(tmp / "o.svg");
    EXPECT_EQ(out.find("THE-SECRET-TEXT"), std::string::npos);
    EXPECT_NE(out.find("before &amp;secret; after"), std::string::npos) << out;
}

// An arc whose radii or points overflow in its arithmetic (found by the path-data fuzzer):
// drawn as its chord, with no NaN in the path. A small arc of radii far beyond the chord is
// the chord, as viewers draw it, and stays within what the filters can hold.
TEST(HostileInput, ArcsBeyondDoubleArithmeticAreChords) {
    {
        std::vector<svg::Subpath> chord;
        std::string error;
        ASSERT_TRUE(svg::parsePathData("M 0,0 A 1e300,1e300 0 0 1 10,0", chord, &error)) << error;
        ASSERT_EQ(chord.size(), 1u);
        ASSERT_EQ(chord[0].segments.size(), 2u);
        EXPECT_EQ(chord[0].segments[1].p.h, 10);
        EXPECT_EQ(chord[0].segments[1].p.v, 0);
    }
    for (const char* d : {"M 2e220,9.375 A 30.75,9.375 0 1 0 9.375,36.75",
                          "M 0,0 A 1e300,1e300 0 0 1 10,0", "M 0,0 A 5,5 1e308 0 1 1e308,-1e308"}) {
        std::vector<svg::Subpath> subpaths;
        std::string error;
        ASSERT_TRUE(svg::parsePathData(d, subpaths, &error)) << d << ": " << error;
        ASSERT_EQ(subpaths.size(), 1u) << d;
        for (const auto& s : subpaths[0].segments)
            for (double x : {s.p.h, s.p.v, s.in.h, s.in.v, s.out.h, s.out.v})
                EXPECT_TRUE(std::isfinite(x)) << d;
    }
}

// --- Malformed XML -------------------------------------------------------------------------

// What a conforming XML parser must refuse is refused with one line naming the file and the
// line, and nothing is written: a file saved from it would be refused by the next program
// to read it.
TEST(HostileInput, MalformedXmlIsRefusedWithItsLine) {
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">\n";
    const std::string path = "<path id=\"p\" d=\"M 1,1 L 9,9\"/>\n";
    const struct {
        const char* name;
        std::string text;
        const char* why;  // after "NAME:3: "
    } cases[] = {
        {"latin1-bytes.svg", head + path + "<text>caf\xe9</text>\n</svg>\n", "not UTF-8"},
        {"cut-sequence.svg", head + path + "<text>\xe2\x82</text>\n</svg>\n", "not UTF-8"},
        {"overlong.svg", head + path + "<text>\xc0\xaf</text>\n</svg>\n", "not UTF-8"},
        {"surrogate-bytes.svg", head + path + "<text>\xed\xa0\x80</text>\n</svg>\n", "not UTF-8"},
        {"bad-attribute.svg", head + path + "<g data-x=\"\xff\"/>\n</svg>\n", "not UTF-8"},
        {"control.svg", head + path + "<text>a\x01z</text>\n</svg>\n", "U+0001"},
        {"nul.svg", head + path + "<text>a" + std::string(1, '\0') + "z</text>\n</svg>\n",
         "U+0000"},
        {"nonchar.svg", head + path + "<text>\xef\xbf\xbf</text>\n</svg>\n", "U+FFFF"},
        {"ref-zero.svg", head + path + "<text>a&#0;z</text>\n</svg>\n", "&#0;"},
        {"ref-ffff.svg", head + path + "<text id=\"t\">&#xFFFF;</text>\n</svg>\n", "&#xFFFF;"},
        {"ref-surrogate.svg", head + path + "<g data-x=\"&#xD800;\"/>\n</svg>\n", "&#xD800;"},
        {"ref-beyond.svg", head + path + "<text>&#x110000;</text>\n</svg>\n", "&#x110000;"},
        {"ref-control.svg", head + path + "<text>&#27;</text>\n</svg>\n", "&#27;"},
        {"second-root.svg", head + path + "</svg><svg xmlns=\"http://www.w3.org/2000/svg\"/>\n",
         "a second root element"},
        {"text-after-root.svg", head + path + "</svg> trailing words\n",
         "text outside the root element"},
        {"text-before-root.svg", "\n\nwords " + head + path + "</svg>\n",
         "text outside the root element"},
    };
    for (const auto& c : cases) {
        Scratch tmp;
        const fs::path in = tmp / c.name;
        spit(in, c.text);
        const Outcome run =
            qvhost({"apply", "angulon", in.string(), "-o", (tmp / "o.svg").string()});
        EXPECT_TRUE(refusedWith(run, {in.string() + ":3: ", c.why})) << c.name;
        EXPECT_EQ(tmp.entries(), std::vector<std::string>{c.name}) << c.name;
        EXPECT_EQ(slurp(in), c.text) << c.name;
    }
}

// What XML allows stays allowed: characters of every plane, as bytes or as references. A
// reference to an entity that is not declared (it may be one of an external subset, which
// is never read) stays as written, and is written as text.
TEST(HostileInput, WellFormedCharactersStayAllowed) {
    Scratch tmp;
    const std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">\n"
        "<path id=\"p\" d=\"M 1,1 L 9,9\" data-note=\"&#x1F600;&#9;&#xFFFD;&undefined;\"/>\n"
        "<text>\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 "
        "\xef\xbf\xbd\t&#x10FFFF;&#xE000;&undefined;</text>\n"
        "</svg>\n";
    spit(tmp / "fine.svg", text);
    const Outcome run =
        qvhost({"apply", "angulon", (tmp / "fine.svg").string(), "-o", (tmp / "o.svg").string()});
    ASSERT_EQ(run.status, 0) << describe(run);
    const std::string out = slurp(tmp / "o.svg");
    EXPECT_NE(out.find("\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\xf4\x8f\xbf\xbf\xee\x80\x80&amp;undefined;<"), std::string::npos) << out;
    EXPECT_NE(out.find("\xef\xbf\xbd&amp;undefined;\""), std::string::npos) << out;
}

// A gzip-compressed drawing (.svgz) is read as the drawing it holds.
TEST(HostileInput, CompressedDrawingsAreRead) {
    Scratch tmp;
    const Outcome plain =
        qvhost({"apply", "angulon", kTwoPaths.string(), "-o", (tmp / "plain.svg").string()});
    ASSERT_EQ(plain.status, 0) << describe(plain);
    const Outcome packed = qvhost({"apply", "angulon", (kData / "two-paths.svgz").string(), "-o",
                                   (tmp / "packed.svg").string()});
    ASSERT_EQ(packed.status, 0) << describe(packed);
    EXPECT_EQ(slurp(tmp / "packed.svg"), slurp(tmp / "plain.svg"));
    // A damaged one is refused as such.
    std::string cut = slurp(kData / "two-paths.svgz");
    cut.resize(cut.size() / 2);
    spit(tmp / "cut.svgz", cut);
    const Outcome damaged =
        qvhost({"apply", "angulon", (tmp / "cut.svgz").string(), "-o", (tmp / "o.svg").string()});
    EXPECT_TRUE(refusedWith(damaged, {"cut.svgz", "gzip"}));
    EXPECT_FALSE(fs::exists(tmp / "o.svg"));
}

// --- Previews ------------------------------------------------------------------------------

// The preview draws what the input refers to (images, other drawings, style sheets) from the
// input's folder, never from the folder the output goes to: the same PNG wherever it goes,
// though the output's folder holds other files of the same names.
TEST(HostileInput, PreviewReadsNothingBesideTheOutput) {
    const auto square = [](const char* colour) {
        return std::string(
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                   "<rect id=\"part\" width=\"10\" height=\"10\" fill=\"") +
               colour + "\"/></svg>";
    };
    const struct {
        const char* what;
        std::string element;
        const char* file;
        std::string inputs, decoy;
    } cases[] = {
        {"an image", "<image x=\"0\" y=\"0\" width=\"10\" height=\"10\" href=\"pic.svg\"/>",
         "pic.svg", square("#00ff00"), square("#ff0000")},
        {"a use of another drawing", "<use href=\"parts.svg#part\"/>", "parts.svg",
         square("#00ff00"), square("#ff0000")},
        {"a style sheet",
         "<style>@import url(\"sheet.css\");</style><rect id=\"r\" width=\"10\" "
         "height=\"10\"/>",
         "sheet.css", "#r { fill: #00ff00 }", "#r { fill: #ff0000 }"},
    };
    for (const auto& c : cases) {
        Scratch in, out;
        spit(in / "d.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">" +
                               c.element + "<path d=\"M 15,15 L 19,19\" stroke=\"#000\"/></svg>");
        spit(in / c.file, c.inputs);
        spit(out / c.file, c.decoy);
        const Outcome beside = qvhost({"apply", "angulon", (in / "d.svg").string(), "-o",
                                       (in / "o.svg").string(), "--png", (in / "o.png").string()});
        ASSERT_EQ(beside.status, 0) << describe(beside);
        const Outcome away = qvhost({"apply", "angulon", (in / "d.svg").string(), "-o",
                                     (out / "o.svg").string(), "--png", (out / "o.png").string()});
        ASSERT_EQ(away.status, 0) << describe(away);
        EXPECT_EQ(slurp(out / "o.png"), slurp(in / "o.png")) << c.what;
        EXPECT_EQ(slurp(out / c.file), c.decoy) << c.what;
    }
}

// --- State files ---------------------------------------------------------------------------

// A state file from a real run of Angulon, and its block's bytes.
struct KeptRun {
    Scratch tmp;
    fs::path state = tmp / "state.json";
    std::vector<std::uint8_t> block;
    KeptRun() {
        const Outcome run =
            qvhost({"apply", "angulon", kTwoPaths.string(), "-o", (tmp / "first.svg").string(),
                    "--state", state.string(), "--set", "7=150"});
        EXPECT_EQ(run.status, 0) << describe(run);
        fs::remove(tmp / "first.svg");
        block = host::StateFile::load(state).find("QV27_Angulon", "QV27_Angulon")->bytes;
    }
    void write(const std::vector<std::uint8_t>& bytes) const {
        host::StateFile s;
        s.put({"QV27_Angulon", "QV27_Angulon", bytes});
        s.save(state);
    }
    std::vector<std::uint8_t> with(int field, float value) const {
        auto b = block;
        std::memcpy(b.data() + field * 4, &value, 4);
        return b;
    }
    std::vector<std::uint8_t> with(int field, std::int32_t value) const {
        auto b = block;
        std::memcpy(b.data() + field * 4, &value, 4);
        return b;
    }
    Outcome last() const {
        return qvhost({"apply", "angulon", kTwoPaths.string(), "-o", (tmp / "o.svg").string(),
                       "--state", state.string(), "--last"});
    }
};

// Angulon's block: 29 fields of 32 bits.
constexpr int kPatternSkip = 3, kPatternRun = 5, kRotate = 6, kShiftH = 15, kPreviewCurrent = 23,
              kDialogBounds = 24, kDialogBoundsSaved = 28;

// State files that cannot be right are refused before the filter runs, with one line
// naming the file; the state file stays as it was and no output is written.
TEST(HostileInput, DamagedStateFilesAreRefused) {
    KeptRun kept;
    ASSERT_EQ(kept.block.size(), 116u);
    const std::string name = kept.state.string();
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> words;
    };
    std::vector<std::uint8_t> shortBlock(kept.block.begin(), kept.block.begin() + 4);
    std::vector<std::uint8_t> longBlock = kept.block;
    longBlock.resize(120);
    const std::string head = R"({"format": "qvhost-state", "version": 1, "filters": )";
    const std::string entry =
        R"([{"deliverable": "QV27_Angulon", "filter": "QV27_Angulon", "parameters": )";
    const Case cases[] = {
        {"a 4-byte block",
         head + entry + "\"" + host::StateFile::toHex(shortBlock) + "\"}]}",
         {"QV27_Angulon", "4 bytes", "116"}},
        {"a block too long",
         head + entry + "\"" + host::StateFile::toHex(longBlock) + "\"}]}",
         {"QV27_Angulon", "120 bytes", "116"}},
        {"format a number",
         R"({"format": 5, "version": 1, "filters": []})",
         {"not a qvhost state file"}},
        {"a number beyond a double", head + "[], \"x\": 1e999}", {"out of range"}},
        {"version a string",
         R"({"format": "qvhost-state", "version": "1", "filters": []})",
         {"unsupported version"}},
        {"parameters a number", head + entry + "5}]}", {"lacks"}},
        {"filters an object", head + "{}}", {"not a list"}},
    };
    for (const Case& c : cases) {
        spit(kept.state, c.text);
        const Outcome run = kept.last();
        auto words = c.words;
        words.push_back(name);
        EXPECT_TRUE(refusedWith(run, words)) << c.what;
        EXPECT_EQ(slurp(kept.state), c.text) << c.what;
        EXPECT_FALSE(fs::exists(kept.tmp / "o.svg")) << c.what;
    }
}

// A folder as state file is refused before the run, with the right reason.
TEST(HostileInput, StateFileFolderIsRefusedBeforeTheRun) {
    Scratch tmp;
    fs::create_directory(tmp / "dir");
    const Outcome run = qvhost({"apply", "angulon", kTwoPaths.string(), "-o",
                                (tmp / "o.svg").string(), "--state", (tmp / "dir").string()});
    EXPECT_TRUE(refusedWith(run, {(tmp / "dir").string(), "Is a directory"}));
    EXPECT_EQ(run.err.find("Success"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp / "o.svg"));
    EXPECT_TRUE(fs::is_empty(tmp / "dir"));
}

// A block the filter cannot run on (values its dialog never sets: NaN, infinities, counts
// far past their limits) fails the run at once: the error dialog's message and code are
// printed, then what the host sees in the block; nothing is written, the state file stays
// as it was.
TEST(HostileInput, FailedRunIsReportedAsFailed) {
    KeptRun kept;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::vector<std::uint8_t> block;
        const char* seen;
    } cases[] = {
        {"rotate NaN", kept.with(kRotate, nan),
         "field 6 (bytes 24 to 27) holds nan as a real, 2143289344 as a count"},
        {"shiftH NaN", kept.with(kShiftH, nan), "field 15 (bytes 60 to 63) holds nan"},
        {"shiftH infinite", kept.with(kShiftH, -inf), "field 15 (bytes 60 to 63) holds -inf"},
        {"patternRun huge", kept.with(kPatternRun, std::int32_t{INT32_MAX}),
         "field 5 (bytes 20 to 23) holds nan as a real, 2147483647 as a count"},
        {"patternSkip negative", kept.with(kPatternSkip, std::int32_t{-100000}),
         "field 3 (bytes 12 to 15) holds nan as a real, -100000 as a count"},
        {"patternSkip past its limit", kept.with(kPatternSkip, std::int32_t{100000}),
         "a count in them lies outside its field's limits"},
    };
    for (const auto& [what, block, seen] : cases) {
        kept.write(block);
        const std::string before = slurp(kept.state);
        const auto started = std::chrono::steady_clock::now();
        const Outcome run = kept.last();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << what;
        const auto lines = run.errLines();
        ASSERT_EQ(lines.size(), 2u) << describe(run);
        EXPECT_NE(lines[0].find("Plug-in Error"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("(code PARM)"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind("qvhost: angulon: the kept parameters cannot run: ", 0), 0u)
            << lines[1];
        EXPECT_NE(lines[1].find(seen), std::string::npos) << lines[1];
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_FALSE(fs::exists(kept.tmp / "o.svg")) << what;
        EXPECT_EQ(slurp(kept.state), before) << what;
    }
}

// previewCurrent 1 in a kept block: no preview is on the document when the filter runs
// again, so it computes afresh, as with 0.
TEST(HostileInput, KeptPreviewFlagDoesNotSkipTheRun) {
    KeptRun kept;
    kept.write(kept.with(kPreviewCurrent, std::int32_t{0}));
    const Outcome fresh = kept.last();
    ASSERT_EQ(fresh.status, 0) << describe(fresh);
    const std::string expected = slurp(kept.tmp / "o.svg");
    EXPECT_NE(expected, slurp(kTwoPaths));
    fs::remove(kept.tmp / "o.svg");
    kept.write(kept.with(kPreviewCurrent, std::int32_t{1}));
    const Outcome flagged = kept.last();
    ASSERT_EQ(flagged.status, 0) << describe(flagged);
    EXPECT_EQ(slurp(kept.tmp / "o.svg"), expected);
}

// Dialog bounds at the ends of the 32-bit range: the dialog opens and closes as usual (the
// sanitizer build reports any overflow).
TEST(HostileInput, ExtremeDialogBoundsAreHeld) {
    KeptRun kept;
    auto block = kept.block;
    const std::int32_t bounds[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    std::memcpy(block.data() + kDialogBounds * 4, bounds, sizeof bounds);
    const std::int32_t saved = 1;
    std::memcpy(block.data() + kDialogBoundsSaved * 4, &saved, 4);
    for (const std::int32_t left : {INT32_MIN, INT32_MAX - 10}) {
        std::memcpy(block.data() + kDialogBounds * 4, &left, 4);
        kept.write(block);
        const Outcome run = qvhost({"apply", "angulon", kTwoPaths.string(), "-o",
                                    (kept.tmp / "o.svg").string(), "--state", kept.state.string()});
        EXPECT_EQ(run.status, 0) << describe(run);
        EXPECT_EQ(run.err, "");
        fs::remove(kept.tmp / "o.svg");
    }
}

// The host knows each deliverable's block length: the block each one makes is as long.
TEST(HostileInput, KnownBlockLengthsAreTheDeliverablesOwn) {
    for (const host::KnownBlock& known : host::kBlockLengths) {
        Scratch tmp;
        const std::string name(known.deliverable);
        const Outcome run =
            qvhost({"apply", name, kTwoPaths.string(), "-o", (tmp / "o.svg").string(), "--state",
                    (tmp / "state.json").string()});
        ASSERT_EQ(run.status, 0) << name << "\n" << describe(run);
        const host::StateFile state = host::StateFile::load(tmp / "state.json");
        const auto* kept = state.find(name, name);
        ASSERT_TRUE(kept) << name;
        EXPECT_EQ(kept->bytes.size(), known.length) << name;
    }
}

// --- Dialog actions ------------------------------------------------------------------------

TEST(HostileInput, ActionsAfterTheDialogClosedAreAnError) {
    Scratch tmp;
    const Outcome run =
        qvhost({"apply", "angulon", kTwoPaths.string(), "-o", (tmp / "o.svg").string(), "--press",
                "OK", "--set", "999=50", "--check", "27=1"});
    EXPECT_TRUE(refusedWith(run, {"--set 999=50 --check 27=1", "left over", "OK"}));
    EXPECT_TRUE(tmp.entries().empty());
    const Outcome cancelled =
        qvhost({"apply", "angulon", kTwoPaths.string(), "-o", (tmp / "o.svg").string(), "--press",
                "Cancel", "--press", "Tumble"});
    EXPECT_TRUE(refusedWith(cancelled, {"--press Tumble", "left over", "Cancel"}));
    EXPECT_TRUE(tmp.entries().empty());
}

// --- Plug-in folder ------------------------------------------------------------------------

TEST(HostileInput, PluginFolderSkipsWhatItCannotResolve) {
    Scratch tmp;
    fs::create_symlink(fs::path(QV_PLUGIN_DIR) / "QV27_Angulon.so", tmp / "QV27_Angulon.so");
    fs::create_symlink(tmp / "QV27_Loop.so", tmp / "QV27_Loop.so");  // a link to itself
    fs::create_symlink(tmp / "absent", tmp / "QV27_Dangling.so");
    fs::create_directory(tmp / "QV27_Folder.so");
    const Outcome list = qvhost({"list", "--plugins", tmp.path().string()});
    EXPECT_EQ(list.status, 0) << describe(list);
    EXPECT_NE(list.out.find("QV27_Angulon"), std::string::npos) << describe(list);
    const auto lines = list.errLines();
    ASSERT_EQ(lines.size(), 3u) << describe(list);
    for (const char* name : {"QV27_Dangling.so", "QV27_Folder.so", "QV27_Loop.so"}) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) {
                                    return l.find(name) != std::string::npos &&
                                           l.find("warning") != std::string::npos;
                                }),
                  1)
            << name << "\n"
            << describe(list);
    }
    const Outcome apply = qvhost({"apply", "angulon", kTwoPaths.string(), "-o",
                                  (tmp / "o.svg").string(), "--plugins", tmp.path().string()});
    EXPECT_EQ(apply.status, 0) << describe(apply);
    EXPECT_TRUE(fs::is_regular_file(tmp / "o.svg"));
}

// --- Outputs -------------------------------------------------------------------------------

// Only a new name or a regular file takes an output; anything else is refused before the
// run and stays as it was.
TEST(HostileInput, OutputGoesOnlyOntoRegularFiles) {
    Scratch tmp;
    spit(tmp / "target.svg", "the file a link names");
    fs::create_symlink(tmp / "target.svg", tmp / "link.svg");
    ASSERT_EQ(mkfifo((tmp / "fifo.svg").c_str(), 0644), 0);
    fs::create_directory(tmp / "dir.svg");
    struct Case {
        fs::path target;
        std::string why;
    };
    const Case cases[] = {
        {tmp / "link.svg", "symbolic link"},
        {tmp / "fifo.svg", "not a regular file"},
        {tmp / "dir.svg", "Is a directory"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        for (const char* option : {"-o", "--png", "--state"}) {
            std::vector<std::string> args = {"apply", "angulon", kTwoPaths.string(), option,
                                             c.target.string()};
            if (std::string(option) != "-o") {
                args.push_back("-o");
                args.push_back((tmp / "new.svg").string());
            }
            const Outcome run = qvhost(args);
            EXPECT_TRUE(refusedWith(run, {c.target.string(), c.why})) << option;
        }
    }
    EXPECT_TRUE(fs::is_symlink(tmp / "link.svg"));
    EXPECT_EQ(slurp(tmp / "target.svg"), "the file a link names");
    EXPECT_TRUE(fs::is_fifo(tmp / "fifo.svg"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(tmp.entries(),
              (std::vector<std::string>{"dir.svg", "fifo.svg", "link.svg", "target.svg"}));

    if (geteuid() != 0) {  // root may write any file
        spit(tmp / "locked.svg", "read only");
        fs::permissions(tmp / "locked.svg", fs::perms::owner_read);
        const Outcome run =
            qvhost({"apply", "angulon", kTwoPaths.string(), "-o", (tmp / "locked.svg").string()});
        EXPECT_TRUE(refusedWith(run, {"locked.svg", "Permission denied"}));
        EXPECT_EQ(slurp(tmp / "locked.svg"), "read only");
    }
}

// What a killed run (SIGKILL, a power cut) left behind goes a day later, when the next run
// writes to the same folder; whatever is not ours, is new, or belongs to a running process
// stays.
TEST(HostileInput, LeftoversOfAKilledRunGoADayLater) {
    Scratch tmp;
    const fs::path out = tmp / "out", temp = tmp / "temp";
    fs::create_directories(out);
    fs::create_directories(temp);
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(25);
    const auto make = [&](const fs::path& path, bool old) {
        if (path.filename().string().rfind("qvhost-", 0) == 0) {
            fs::create_directories(path);
            std::ofstream(path / "inside.json") << "{}";
            fs::last_write_time(path / "inside.json", dayAgo);
        } else {
            std::ofstream(path) << "x";
        }
        if (old) fs::last_write_time(path, dayAgo);
    };
    const struct {
        fs::path path;
        bool old, goes;
    } cases[] = {
        {out / ".o.svg.qvtmp-Ab12Cd", true, true},
        {out / ".o.qvtmp-Xy34Zw.png", true, true},
        {out / ".o.svg.qvtmp-Ab12Ce", false, false},  // a run may be writing it now
        {out / ".o.svg.tmp-Ab12Cd", true, false},     // not a name of ours
        {out / ".o.svg.qvtmp-Ab12", true, false},     // nor this
        {out / "drawing.svg", true, false},
        {temp / "qvhost-page-999999999-Ab12Cd", true, true},  // no such process
        {temp / ("qvhost-batch-" + std::to_string(::getpid()) + "-Ab12Cd"), true, false},
        {temp / "qvhost-page-12345", true, false},
    };
    for (const auto& c : cases) make(c.path, c.old);
    std::ofstream(tmp / "in.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
        << R"(<path d="M 1,1 C 2,2 3,3 4,1"/></svg>)";

    const char* oldTemp = std::getenv("TMPDIR");
    const std::string keptTemp = oldTemp ? oldTemp : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    const Outcome run = qvhost({"apply", "angulon", (tmp / "in.svg").string(), "-o",
                                (out / "o.svg").string(), "--png", (out / "o.png").string()});
    oldTemp ? ::setenv("TMPDIR", keptTemp.c_str(), 1) : ::unsetenv("TMPDIR");
    ASSERT_EQ(run.status, 0) << describe(run);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.goes) << c.path;
}

// SIGTERM or SIGINT at any moment of a run on a large drawing: afterwards the folder holds
// either nothing or the finished output, never a temporary file.
TEST(HostileInput, InterruptedRunLeavesNoTemporaryFile) {
    Scratch tmp;
    {
        std::ofstream big(tmp / "big.svg");
        big << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000">)"
            << "\n";
        for (int i = 0; i < 20000; ++i) {
            big << "<path d=\"M " << i % 997 << ",1";
            for (int k = 1; k <= 10; ++k) big << " L " << (i * k) % 1000 << "," << (i + k) % 1000;
            big << " Z\"/>\n";
        }
        big << "</svg>\n";
    }
    const fs::path out = tmp / "out" / "o.svg";
    fs::create_directory(tmp / "out");
    int interrupted = 0;
    for (int delay = 20; delay <= 620; delay += 50) {
        std::string qv = QV_QVHOST, apply = "apply", angulon = "angulon",
                    in = (tmp / "big.svg").string(), o = "-o", target = out.string(), png = "--png",
                    preview = (tmp / "out" / "p.png").string();
        char* argv[] = {qv.data(),     apply.data(), angulon.data(), in.data(), o.data(),
                        target.data(), png.data(),   preview.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(pid, delay % 100 == 20 ? SIGTERM : SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++interrupted;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(tmp / "out"))
            left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        if (!left.empty()) {
            EXPECT_EQ(left, (std::vector<std::string>{"o.svg", "p.png"})) << delay << " ms";
            EXPECT_TRUE(svg::importSvg(out)) << delay << " ms";
        }
        fs::remove_all(tmp / "out");
        fs::create_directory(tmp / "out");
    }
    std::cout << interrupted << " of 13 runs ended by the signal\n";
}

// Runs `body` in a child process that installs the interrupt handlers first and ends with
// exit status 0 when `body` returns; gives the child's wait status (-1 if it did not start).
int statusOfInterruptibleChild(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        sys::removeTemporariesOnInterrupt();
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// An interruption removes the temporary files registered for it and ends the program as
// the signal does; files not registered stay.
TEST(HostileInput, InterruptRemovesTemporaryFiles) {
    Scratch tmp;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        const fs::path temporary = tmp / ".out-XXXXXX.svg";
        const fs::path kept = tmp / "kept.svg";
        spit(temporary, "half written");
        spit(kept, "in place");
        const int status = statusOfInterruptibleChild([&] {
            sys::TemporaryRegistration registration(temporary);
            {
                sys::TemporaryRegistration released(kept);
                released.release();
            }
            ::raise(signal);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_FALSE(fs::exists(temporary)) << signal;
        EXPECT_EQ(slurp(kept), "in place") << signal;
    }
}

// A signal that reaches another thread (a library's worker, say) is handled on the thread
// that writes the files: a section that holds interrupts there ends before the program
// does, and the registered files are removed all the same.
TEST(HostileInput, InterruptOnAnotherThreadWaitsForTheHeldSection) {
    Scratch tmp;
    const fs::path temporary = tmp / ".out-XXXXXX.svg";
    const fs::path finished = tmp / "finished";
    spit(temporary, "half written");
    const int status = statusOfInterruptibleChild([&] {
        sys::TemporaryRegistration registration(temporary);
        std::thread worker([] { ::pause(); });  // holds nothing back: the signal lands here
        {
            const sys::InterruptsHeld held;
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::ofstream(finished) << "done";
        }
        worker.detach();  // the program ends here if the signal did not end it
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(fs::exists(finished)) << "the held section was cut short";
    EXPECT_FALSE(fs::exists(temporary));
}

}  // namespace

// --- Round three: no success that is a failure, no file harmed, no stall --------------------

namespace {

const fs::path kShapes = fs::path(QV_TEST_DATA_DIR) / ".." / ".." / "examples" / "shapes.svg";

// The plug-ins of the build, copied into `folder` (a plug-in folder of the test's own).
void copyPlugins(const fs::path& folder) {
    fs::create_directories(folder);
    for (const auto& e : fs::directory_iterator(QV_PLUGIN_DIR))
        if (e.path().extension() == ".so") fs::copy_file(e.path(), folder / e.path().filename());
}

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Files of the folder whose names mark them as temporary (a leading dot, ".old", "-XXXXXX").
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename();
        if (name.front() == '.' || name.find(".tmp") != std::string::npos) names.push_back(name);
    }
    return names;
}

}  // namespace

// A preview whose engine fails part way (Puffora's radius at -671 gives NaN) is not the
// result: OK runs the filter afresh, which fails, and nothing is written.
TEST(CarelessUse, AFailedPreviewIsNotKeptAsTheResult) {
    Scratch tmp;
    const Outcome run =
        qvhost({"apply", "puffora", kShapes.string(), "-o", (tmp / "on.svg").string(), "--set",
                "5=-671", "--page", "3", "--set", "9=40"});
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_NE(run.err.find("the preview failed"), std::string::npos) << describe(run);
    EXPECT_NE(run.err.find("(code NaN!)"), std::string::npos) << describe(run);
    // The host names the art the value was for.
    EXPECT_NE(run.err.find("qvhost: puffora: <rect id=\"background\"> was given a coordinate of"),
              std::string::npos)
        << describe(run);
    EXPECT_FALSE(fs::exists(tmp / "on.svg"));
}

// A state file nested a hundred thousand levels deep is refused in one line, at once.
TEST(CarelessUse, DeeplyNestedStateFileIsRefused) {
    Scratch tmp;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& text :
         {R"({"format": "qvhost-state", "version": 1, "filters": )" + deep + "}",
          R"({"format": "qvhost-state", "version": 1, "other": )" + deep + "}", deep}) {
        spit(tmp / "state.json", text);
        const Outcome run =
            qvhost({"apply", "angulon", kTwoPaths.string(), "-o", (tmp / "o.svg").string(),
                    "--state", (tmp / "state.json").string()},
                   20);
        EXPECT_TRUE(refusedWith(run, {"state.json", "nested deeper than"}));
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(fs::exists(tmp / "o.svg"));
        EXPECT_EQ(slurp(tmp / "state.json"), text);
    }
}

// Inputs are regular files only: a device, a FIFO or a folder as the palette or the state
// file is refused at once (never read without end, never waited on).
TEST(CarelessUse, InputsAreRegularFilesOnly) {
    Scratch tmp;
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    fs::create_directory(tmp / "folder.gpl");
    struct Case {
        fs::path file;
        const char* why;
    };
    const Case cases[] = {
        {"/dev/zero", "character device"},
        {tmp / "fifo", "FIFO"},
        {tmp / "folder.gpl", "folder"},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const Outcome run = qvhost({"apply", "angulon", kTwoPaths.string(), "-o",
                                    (tmp / "o.svg").string(), "--swatches", c.file.string()},
                                   20);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_TRUE(refusedWith(run, {c.file.string(), c.why})) << c.file;
        EXPECT_EQ(run.status, 2) << c.file;
        EXPECT_FALSE(fs::exists(tmp / "o.svg"));
    }
    // A state file is read the same way (as an output it is refused before that).
    EXPECT_THROW(host::StateFile::load(tmp / "fifo"), host::StateFileError);
    EXPECT_THROW(host::StateFile::load("/dev/zero"), host::StateFileError);
}

// A replaced output keeps its permissions; a new one gets what the umask gives.
TEST(CarelessUse, OutputsKeepTheirPermissionsAndFollowTheUmask) {
    Scratch tmp;
    for (const fs::path& file : {tmp / "o.svg", tmp / "p.png", tmp / "state.json"}) {
        spit(file, "");
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
    }
    fs::remove(tmp / "state.json");  // a new state file
    const std::vector<std::string> args = {"apply",
                                           "angulon",
                                           kTwoPaths.string(),
                                           "-o",
                                           (tmp / "o.svg").string(),
                                           "--png",
                                           (tmp / "p.png").string(),
                                           "--state",
                                           (tmp / "state.json").string()};
    const mode_t mask = ::umask(027);
    const Outcome run = qvhost(args);
    ::umask(mask);
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(modeOf(tmp / "o.svg"), 0600u);
    EXPECT_EQ(modeOf(tmp / "p.png"), 0600u);
    EXPECT_EQ(modeOf(tmp / "state.json"), 0640u) << "a new file under umask 027";
}

// Runs that share a state file keep every block: each writes its entry into the file as
// it is when it writes. Members this version does not know are kept.
TEST(CarelessUse, RunsSharingAStateFileLoseNoBlock) {
    Scratch tmp;
    const fs::path state = tmp / "state.json";
    for (int attempt = 0; attempt < 5; ++attempt) {
        spit(state,
             R"({"format": "qvhost-state", "version": 1, "note": {"by": "hand"}, "filters": [)"
             R"({"deliverable": "QV27_Other", "filter": "F", "parameters": "00000000",)"
             R"( "comment": "kept"}]})");
        Outcome runs[2];
        std::thread first([&] {
            runs[0] = qvhost({"apply", "angulon", kTwoPaths.string(), "-o",
                              (tmp / "a.svg").string(), "--state", state.string()});
        });
        runs[1] = qvhost({"apply", "fissura", kTwoPaths.string(), "-o", (tmp / "f.svg").string(),
                          "--state", state.string()});
        first.join();
        ASSERT_EQ(runs[0].status, 0) << describe(runs[0]);
        ASSERT_EQ(runs[1].status, 0) << describe(runs[1]);
        const host::StateFile kept = host::StateFile::load(state);
        EXPECT_TRUE(kept.find("QV27_Angulon", "QV27_Angulon")) << "attempt " << attempt;
        EXPECT_TRUE(kept.find("QV27_Fissura", "QV27_Fissura")) << "attempt " << attempt;
        EXPECT_TRUE(kept.find("QV27_Other", "F")) << "attempt " << attempt;
        const std::string text = slurp(state);
        EXPECT_NE(text.find("\"note\""), std::string::npos);
        EXPECT_NE(text.find("\"comment\": \"kept\""), std::string::npos);
    }
}

// No output may be a file the run reads, whatever name leads to it; every file stays.
TEST(CarelessUse, NoOutputOverwritesAnInputOfTheRun) {
    Scratch tmp;
    copyPlugins(tmp / "plugins");
    spit(tmp / "colours.gpl", "GIMP Palette\nName: p\n#\n255 0 0 red\n");
    fs::create_symlink(tmp / "colours.gpl", tmp / "link.gpl");
    spit(tmp / "state.json", "");
    fs::create_symlink(tmp / "state.json", tmp / "state-link.json");
    fs::copy_file(kTwoPaths, tmp / "in.svg");
    fs::create_directory(tmp / "out");
    const std::string plugins = (tmp / "plugins").string();
    const std::string library = (tmp / "plugins" / "QV27_Angulon.so").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string named;  // a piece of the one line
    };
    const std::vector<Case> cases = {
        {"-o onto the palette", {"-o", (tmp / "colours.gpl").string()}, "colours.gpl"},
        {"--png onto the palette through a link",
         {"-o", (tmp / "o.svg").string(), "--png", (tmp / "colours.gpl").string(), "--swatches",
          (tmp / "link.gpl").string()},
         "colours.gpl"},
        {"-o onto a plug-in", {"-o", library}, "QV27_Angulon.so"},
        {"batch --state onto an output",
         {"--out-dir", (tmp / "out").string(), "--state", (tmp / "out" / "in.svg").string()},
         "--state"},
        {"batch --state onto the input",
         {"--out-dir", (tmp / "out").string(), "--state", (tmp / "in.svg").string()},
         "in.svg"},
        {"batch --state a symbolic link",
         {"--out-dir", (tmp / "out").string(), "--state", (tmp / "state-link.json").string()},
         "symbolic link"},
    };
    const std::string palette = slurp(tmp / "colours.gpl");
    const std::string pluginBytes = slurp(library);
    const std::string input = slurp(tmp / "in.svg");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"apply", "angulon", (tmp / "in.svg").string(), "--plugins",
                                         plugins};
        bool swatches = false;
        for (const std::string& a : c.args) swatches = swatches || a == "--swatches";
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (!swatches) args.insert(args.end(), {"--swatches", (tmp / "colours.gpl").string()});
        const Outcome run = qvhost(args);
        EXPECT_TRUE(refusedWith(run, {c.named})) << c.what;
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.err.find("/tmp/qvhost-"), std::string::npos) << c.what;
        EXPECT_EQ(slurp(tmp / "colours.gpl"), palette) << c.what;
        EXPECT_EQ(slurp(library), pluginBytes) << c.what;
        EXPECT_EQ(slurp(tmp / "in.svg"), input) << c.what;
        EXPECT_TRUE(fs::is_symlink(tmp / "link.gpl")) << c.what;
        EXPECT_FALSE(fs::exists(tmp / "o.svg")) << c.what;
    }
}

// A memory limit below eight times the drawing leaves the run working (the heap's room is
// only what the limit allows).
TEST(CarelessUse, AMemoryLimitDoesNotFailASmallRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer maps its own shadow memory";
#else
    Scratch tmp;
    {
        std::ofstream big(tmp / "big.svg");
        big << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000">)"
            << "\n";
        while (big.tellp() < (20 << 20)) big << "<desc>" << std::string(4000, 'x') << "</desc>\n";
        big << R"(<path d="M 0,0 L 10,10 L 20,0"/>)"
            << "\n</svg>\n";
    }
    const std::string command = "ulimit -v 150000; exec '" + std::string(QV_QVHOST) +
                                "' apply angulon '" + (tmp / "big.svg").string() + "' -o '" +
                                (tmp / "o.svg").string() + "'";
    static const Scratch logs;
    const Outcome run = testsupport::runProgram({"/bin/sh", "-c", command}, logs.path());
    EXPECT_EQ(run.status, 0) << describe(run);
    EXPECT_TRUE(fs::exists(tmp / "o.svg"));
#endif
}

// A run ended by a closed pipe or stopped by the file-size limit leaves no temporary file.
TEST(CarelessUse, NoTemporaryFileAfterAClosedPipeOrAFileSizeLimit) {
    Scratch tmp;
    static const Scratch logs;
    const std::string qv = std::string("'") + QV_QVHOST + "'";
    const std::string in = "'" + kShapes.string() + "'";
    const std::string out = "'" + (tmp / "o.svg").string() + "'";
    // The reader goes away after the first line of progress.
    const Outcome piped = testsupport::runProgram(
        {"/bin/sh", "-c",
         qv + " apply puffora " + in + " -o " + out + " --png '" + (tmp / "o.png").string() +
             "' --progress 2>&1 | head -c 1 >/dev/null; sleep 1"},
        logs.path());
    EXPECT_EQ(piped.status, 0) << describe(piped);
    EXPECT_EQ(leftovers(tmp.path()), std::vector<std::string>{}) << "after a closed pipe";
    fs::remove(tmp / "o.svg");
    fs::remove(tmp / "o.png");
    // A file-size limit of 512 bytes stops the write: a failed write, said so, nothing left.
    const Outcome limited = testsupport::runProgram(
        {"/bin/sh", "-c", "ulimit -f 1; exec " + qv + " apply angulon " + in + " -o " + out},
        logs.path());
    EXPECT_TRUE(refusedWith(limited, {"o.svg", "File too large"}));
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{});
}

// Exit statuses: 2 for a bad command line or input, 1 for a filter or file that failed;
// errors name the option and the value.
TEST(CarelessUse, ExitStatusesFollowTheTable) {
    Scratch tmp;
    spit(tmp / "bad.gpl", "not a palette\n");
    const std::string o = (tmp / "o.svg").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string named;
    };
    const std::vector<Case> cases = {
        {"an empty -o", {"apply", "angulon", kTwoPaths.string(), "-o", ""}, 2, "-o: give a file"},
        {"an empty --state",
         {"apply", "angulon", kTwoPaths.string(), "-o", o, "--state", ""},
         2,
         "--state: give a file"},
        {"a missing input",
         {"apply", "angulon", (tmp / "none.svg").string(), "-o", o},
         2,
         "none.svg"},
        {"a malformed palette",
         {"apply", "angulon", kTwoPaths.string(), "-o", o, "--swatches",
          (tmp / "bad.gpl").string()},
         2,
         "bad.gpl"},
        {"a missing palette",
         {"apply", "angulon", kTwoPaths.string(), "-o", o, "--swatches",
          (tmp / "none.gpl").string()},
         2,
         "none.gpl"},
        {"an unknown id to select",
         {"apply", "angulon", kTwoPaths.string(), "-o", o, "--select", "nosuchid"},
         2,
         "nosuchid"},
        {"a dialog action on no item",
         {"apply", "angulon", kTwoPaths.string(), "-o", o, "--set", "999=1"},
         2,
         "999"},
        {"--last without a state file",
         {"apply", "angulon", kTwoPaths.string(), "-o", o, "--last"},
         2,
         "--last"},
        {"an output folder that cannot be written",
         {"apply", "angulon", kTwoPaths.string(), "-o", (tmp / "no" / "o.svg").string()},
         1,
         "o.svg"},
    };
    for (const Case& c : cases) {
        const Outcome run = qvhost(c.args);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << describe(run);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.what << "\n" << describe(run);
        EXPECT_EQ(run.err.find("qvhost: : "), std::string::npos) << c.what;
        EXPECT_FALSE(fs::exists(o)) << c.what;
    }
}

// Saving onto a symbolic link (the page's Save after `qvhost open link.svg`) writes the file
// the link names, keeping its permissions; the link stays a link.
TEST(CarelessUse, SavingOntoALinkWritesItsFile) {
    Scratch tmp;
    spit(tmp / "real.svg", "old");
    fs::permissions(tmp / "real.svg", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    fs::create_symlink("real.svg", tmp / "link.svg");
    auto document = svg::importSvg(kTwoPaths);
    ASSERT_TRUE(document);
    ASSERT_TRUE(svg::exportSvg(*document, tmp / "link.svg"));
    EXPECT_TRUE(fs::is_symlink(tmp / "link.svg"));
    EXPECT_NE(slurp(tmp / "real.svg"), "old");
    EXPECT_TRUE(svg::importSvg(tmp / "real.svg"));
    EXPECT_EQ(modeOf(tmp / "real.svg"), 0600u);
    EXPECT_EQ(tmp.entries(), (std::vector<std::string>{"link.svg", "real.svg"}));
}

// `qvhost open` ended by any signal that ends a session (Ctrl-C, kill, a closed terminal,
// Ctrl-\) shuts the host down as asked and leaves no page folder in the temporary folder.
TEST(CarelessUse, AnEndedPageHostLeavesNoFolderBehind) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        Scratch tmp;
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        std::string qv = QV_QVHOST, open = "open", drawing = QV_EXAMPLES_DIR "/shapes.svg";
        char* argv[] = {qv.data(), open.data(), drawing.data(), nullptr};
        const std::string tmpdir = "TMPDIR=" + tmp.path().string();
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.push_back(*e);
        env.push_back(const_cast<char*>(tmpdir.c_str()));
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The address is printed once the page is served.
        char line[512];
        const ssize_t n = read(out[0], line, sizeof line);
        close(out[0]);
        EXPECT_GT(n, 0) << "the host printed no address";
        bool folder = false;
        for (const auto& e : fs::directory_iterator(tmp.path()))
            folder = folder || e.path().filename().string().rfind("qvhost-page-", 0) == 0;
        EXPECT_TRUE(folder) << "the host keeps its page folder while it runs";
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal instead of shutting down";
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(tmp.path()))
            left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}
