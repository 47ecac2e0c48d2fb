// The filter linked into this test (kQvFilter) against the generic check of its tables,
// and the check itself against deliberately broken copies of those tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dialog.h"
#include "filter.h"
#include "support/filter_tables.h"
#include "support/run_program.h"

namespace {

std::string joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems) text += "\n  " + p;
    return text;
}

TEST(FilterTables, TheFiltersTablesAgreeWithItsBlock) {
    const std::vector<std::string> problems = qv::test::checkFilterTables(kQvFilter);
    EXPECT_TRUE(problems.empty()) << kQvFilter.pluginName << ":" << joined(problems);
}

// The host cannot see the tables: it finds the read-back order by watching which items the
// plug-in reads after a change. What `qvhost describe --json` finds is the table's order.
TEST(FilterTables, QvhostDescribeFindsTheReadBackOrderOfTheTables) {
    namespace fs = std::filesystem;
    const fs::path logs =
        fs::temp_directory_path() / (std::string("qv-filter-tables-") + kQvFilter.pluginName);
    fs::create_directories(logs);
    const auto run =
        qv::testsupport::runProgram({QV_QVHOST, "describe", kQvFilter.pluginName, "--json"}, logs);
    fs::remove_all(logs);
    ASSERT_EQ(run.status, 0) << qv::testsupport::describe(run);
    const auto json = nlohmann::json::parse(run.out);
    const QvDialogSpec& dialog = *kQvFilter.dialog;
    const std::vector<int> table(dialog.readBack.begin(), dialog.readBack.end());
    EXPECT_EQ(json.at("readBack").get<std::vector<int>>(), table);
}

// A copy of the filter's record and dialog tables that a case may break.
struct Copy {
    Copy() : filter(kQvFilter), dialog(*kQvFilter.dialog) {
        items.assign(dialog.items.begin(), dialog.items.end());
        readBack.assign(dialog.readBack.begin(), dialog.readBack.end());
        pages.assign(dialog.pages.begin(), dialog.pages.end());
    }
    // The record after the case's changes.
    const QvFilterDefinition& bound() {
        dialog.items = {items.data(), static_cast<int32_t>(items.size())};
        dialog.readBack = {readBack.data(), static_cast<int32_t>(readBack.size())};
        dialog.pages = {pages.data(), static_cast<int32_t>(pages.size())};
        filter.dialog = &dialog;
        return filter;
    }
    QvItemSpec& first(const std::function<bool(const QvItemSpec&)>& which) {
        for (QvItemSpec& item : items)
            if (which(item)) return item;
        ADD_FAILURE() << "the filter's dialog has no such item";
        return items.front();
    }
    QvFilterDefinition filter;
    QvDialogSpec dialog;
    std::vector<QvItemSpec> items;
    std::vector<int32_t> readBack;
    std::vector<QvPageSpec> pages;
};

bool isRealField(const QvItemSpec& item) {
    return item.kind == kQvItemFloat && item.proc == kQvProcCommon;
}
bool isPicker(const QvItemSpec& item) {
    return item.proc == kQvProcPicker;
}

// Writes far outside every limit into the first real field of the read-back order.
void presetOutOfLimits(void* block, int32_t) {
    const QvDialogSpec& d = *kQvFilter.dialog;
    for (int32_t i = 0; i < d.readBack.count; ++i)
        if (const QvItemSpec* item = dialogFindItem(d.readBack[i]); item && isRealField(*item)) {
            blockSetReal(block, item->field, 1e9f);
            return;
        }
}

TEST(FilterTables, TheCheckFindsEachBrokenTable) {
    struct Case {
        const char* fault;
        std::function<void(Copy&)> breakIt;
        const char* reported;  // a piece of the problem the check must report
    };
    const std::vector<Case> cases = {
        {"a field outside the block",
         [](Copy& c) { c.first(isRealField).field = c.filter.blockSize / 4 + 3; },
         "outside the block"},
        {"a real item on an integer field",
         [](Copy& c) { c.first(isRealField).field = c.filter.fields.page; },
         "is an integer, not a real"},
        {"an item read back twice", [](Copy& c) { c.readBack.push_back(c.readBack.front()); },
         "twice"},
        {"an item left out of the read-back", [](Copy& c) { c.readBack.pop_back(); }, "leaves out"},
        {"a settings entry outside its item's limits",
         [](Copy& c) { c.dialog.applyPreset = presetOutOfLimits; }, "outside"},
        {"a picker that sets the OK button", [](Copy& c) { c.first(isPicker).target = 1; },
         "no number field"},
        {"a picker without a formula", [](Copy& c) { c.first(isPicker).pick = QvPickFormula{}; },
         "names no formula"},
        {"a page without its button", [](Copy& c) { c.pages.front().button = 9999; },
         "page 1 has no page button"},
        {"a block member left out of the layout", [](Copy& c) { c.filter.blockFields.count -= 1; },
         "cover"},
        {"the zoom field on another field",
         [](Copy& c) {
             c.first([](const QvItemSpec& i) { return i.proc == kQvProcZoom; }).field =
                 c.filter.fields.preview;
         },
         "zoom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Copy copy;
        c.breakIt(copy);
        const std::vector<std::string> problems = qv::test::checkFilterTables(copy.bound());
        bool found = false;
        for (const std::string& p : problems) found = found || p.find(c.reported) != p.npos;
        EXPECT_TRUE(found) << "expected a problem with \"" << c.reported
                           << "\"; found:" << joined(problems);
    }
}

}  // namespace
