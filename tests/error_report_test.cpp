// The shell's error report on the test host: QV27_Angulon's own resources (its error table
// and error dialog), the host's basic suite, the user suite's number conversions and the
// dialog manager's error dialog, whose record and headless line are checked.
//
// A test-only message runs the shell's failure path around a handler that answers the code
// under test; every other message goes to PluginMain, so that start-up registers the filter
// and shut-down frees the globals as in the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "api/host_api.h"
#include "error_report.h"
#include "host/dialogs/shown.h"
#include "plugin.h"
#include "suites.h"
#include "test_host.h"

using namespace qv;

namespace {

constexpr const char* kTestCaller = "QV Test";
constexpr const char* kFailSelector = "Fail";

// What the test handler answers to kFailSelector.
QvErr gHandlerResult = kQvNoErr;

// PluginMain's frame around a handler: the suite table held through the message's basic
// suite, a failure reported, the table released.
extern "C" QvErr QV_API errorsMain(const char* caller, const char* selector, void* message) {
    auto* data = static_cast<QvMessageData*>(message);
    if (data && data->basic && caller && selector && data->basic->IsEqual(caller, kTestCaller) &&
        data->basic->IsEqual(selector, kFailSelector)) {
        const QvBasicSuite* basic = data->basic;
        QvErr result = suitesAcquire(basic);
        if (result == kQvNoErr) result = gHandlerResult;
        if (result != kQvNoErr && result != kQvSuiteNotFoundErr) errorReport(data, result);
        suitesRelease(basic);
        return result;
    }
    return PluginMain(caller, selector, message);
}

// The text as the headless dialog prints it: bytes outside printable ASCII as \xNN (the
// texts here are ASCII but for the bytes of a four-character code, which are never UTF-8).
std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The error dialog's line for a message and a code text.
std::string errorLine(const std::string& message, const std::string& code) {
    return "Plug-in Error: " + message + " (code " + code + ")\n";
}

constexpr const char* kMemory =
    "The filter cannot complete because there isn't enough memory (RAM) available.";
constexpr const char* kLocked =
    "The filter cannot complete because a layer is locked or invisible.";
constexpr const char* kBadSelection = "The selection is not valid for this filter.";
constexpr const char* kUnknown = "The filter cannot complete because of an unknown error.";

// The code's four characters, the most significant byte first.
std::string fourCharacters(QvErr code) {
    const auto bits = static_cast<std::uint32_t>(code);
    return {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
            static_cast<char>(bits >> 8), static_cast<char>(bits)};
}

struct ReportCase {
    const char* name;
    QvErr code;
    const char* message;   // null: nothing is shown
    std::string codeText;  // the shell's code text
};

class ErrorReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReport, ShowsTheTablesMessageAndTheCodeText) {
    const ReportCase& c = GetParam();
    testhost::TestHost host({.entry = &errorsMain});
    ASSERT_TRUE(host.started());
    ASSERT_EQ(host.plugin().outstandingAcquisitions(), 0);
    const std::size_t shownBefore = host.shown().size();
    gHandlerResult = c.code;
    const int before = host.plugin().totalAcquisitions();

    EXPECT_EQ(host.send(kTestCaller, kFailSelector), c.code);

    // The shell's code text keeps the code's own bytes; the dialog prints them readably.
    const std::vector<adm::Shown> shown(host.shown().begin() + static_cast<long>(shownBefore),
                                        host.shown().end());
    std::ostringstream output, errors;
    for (const adm::Shown& s : shown) adm::printShown(s, output, errors);
    const std::string expected =
        c.message ? errorLine(c.message, escaped(c.codeText)) : std::string();
    EXPECT_EQ(errors.str(), expected);
    const std::vector<adm::ErrorDialog> dialogs = adm::errorDialogsOf(shown);
    if (c.message) {
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].message, c.message);
        EXPECT_EQ(escaped(dialogs[0].code), escaped(c.codeText));
        char text[16];
        errorCodeText(c.code, text);
        EXPECT_EQ(escaped(text), escaped(c.codeText));
    } else {
        EXPECT_TRUE(dialogs.empty());
    }
    EXPECT_EQ(output.str(), "");
    EXPECT_GT(host.plugin().totalAcquisitions(), before) << "the message held the suite table";
    EXPECT_EQ(host.plugin().outstandingAcquisitions(), 0) << "every acquisition was released";
    EXPECT_EQ(suitesNesting(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorReport,
    ::testing::Values(
        ReportCase{"OutOfMemory", kQvOutOfMemoryErr, kMemory, "-108"},
        ReportCase{"Memory271", 271, kMemory, "271"},
        ReportCase{"LockedLayer", kQvLockedErr, kLocked, "SEGM"},
        ReportCase{"BadSelection", kQvBadSelectionErr, kBadSelection, "!sel"},
        ReportCase{"NoBlockFallsBack", kQvNoMemoryBlockErr, kUnknown, "!MEM"},
        ReportCase{"MinusOne", -1, kUnknown, "-1"},
        ReportCase{"LargestDecimal", 65535, kUnknown, "65535"},
        // Outside -65536..65535: four characters, bytes FF FE FF FF, printed as
        // "\xFF\xFE\xFF\xFF".
        ReportCase{"FourCharactersBelowDecimals", -65537, kUnknown, fourCharacters(-65537)},
        // A code whose characters would be a terminal command (ESC [ 2 J).
        ReportCase{"ControlCharacters", QV_FOURCC('\x1B', '[', '2', 'J'), kUnknown, "\x1B[2J"},
        ReportCase{"Cancelled", kQvStopErr, nullptr, ""},
        ReportCase{"Success", kQvNoErr, nullptr, ""}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

}  // namespace
