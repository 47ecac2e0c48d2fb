// A small scripted host for the shell's and the filters' unit tests: suite tables built in
// the test, with counters, recorded calls and injectable failures, and a dialog manager
// that keeps items in memory and lets a test press, type, choose and pick.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/host_api.h"

namespace fake {

struct Item;

struct Entry {
    Item* owner = nullptr;
    int32_t id = 0;
    std::string text;
};

struct Dialog;

struct Item {
    Dialog* dialog = nullptr;
    int32_t id = 0;
    std::string type;
    QvADMRect rect{};
    std::string text;
    QvReal real = 0;
    int32_t integer = 0;
    bool boolean = false;
    QvReal minReal = -1e30f, maxReal = 1e30f;
    int32_t minInt = -2147483647 - 1, maxInt = 2147483647;
    int32_t units = -1, precision = -1;
    bool visible = true, enabled = true;
    int32_t font = 0;
    QvItemNotifyProc notify = nullptr;
    QvItemTrackProc track = nullptr;
    std::deque<Entry> entries;
    int32_t active = -1;  // index of the selected popup entry
    int notifications = 0;

    QvItemRef ref() { return reinterpret_cast<QvItemRef>(this); }
    // ID of the selected entry, -1 when none.
    int32_t activeID() const;
};

struct Dialog {
    std::string name;
    int32_t templateId = 0;
    void* userData = nullptr;
    std::vector<std::unique_ptr<Item>> items;  // creation order
    QvADMRect bounds{100, 100, 500, 400};
    bool boundsSet = false;
    int32_t width = 0, height = 0;
    int32_t closedBy = 0;

    QvDialogRef ref() { return reinterpret_cast<QvDialogRef>(this); }
    Item* item(int32_t id);
    Item& at(int32_t id);  // the item, failing the test when it does not exist
    std::vector<int32_t> creationOrder() const;
};

// A recorded alert or error dialog.
struct Shown {
    std::string message;
    std::string code;
};

struct Host {
    // Basic suite.
    std::map<std::string, int> acquired, released;
    std::map<std::string, QvErr> failAcquire, failRelease;
    std::map<std::string, int> attempts;                       // acquisitions asked for
    std::map<std::string, std::pair<int, QvErr>> failAttempt;  // fail attempt n with a code
    std::vector<std::string> acquireOrder, releaseOrder;
    // Blocks.
    QvErr failAllocateBlock = 0;
    std::map<void*, std::string> blocks;
    int blocksFreed = 0;
    // Memory handles.
    QvErr failNewHandle = 0;
    bool newHandleLeavesNull = false;
    std::set<QvMemHandle> handles;
    int handlesDisposed = 0;
    // String lists: resource ID (list + index) to text.
    std::map<int32_t, std::string> strings;
    std::vector<std::string> alerts;
    // Dialogs.
    std::set<int32_t> templates{16050, 16051, 16100};
    std::vector<std::unique_ptr<Dialog>> dialogs;
    std::function<void(Dialog&)> script;       // runs while a filter dialog (16100) is open
    std::function<void(Dialog&)> otherScript;  // runs while any other dialog is open
    int32_t closeWith = 1;                     // item that closes a dialog the script left open
    std::vector<Shown> errorDialogs;
    // Filter registration.
    QvErr failAddFilter = 0;
    std::vector<std::string> filterNames, categories, titles;
    std::vector<std::vector<int32_t>> menuUpdates;
    // Selection.
    QvErr failMatching = 0;
    std::vector<QvArtHandle> matches;
    std::vector<QvMatchSpec> lastSpecs;
    std::map<QvArtHandle, int16_t> artTypes;
    std::map<QvArtHandle, std::vector<QvArtHandle>> children;
    std::set<QvArtHandle> failBounds;
    // Undo, redraw, view, random.
    QvErr failUndo = 0;
    int undos = 0, redraws = 0;
    QvRealPoint viewCenter{0, 0};
    std::vector<QvReal> zooms;
    std::deque<QvReal> draws;
    QvReal defaultDraw = 0;
    int drawsTaken = 0;
    // Tracker used by pick().
    uint32_t modifiers = 0;
    QvADMPoint pointer{0, 0};
};

Host& host();
// A fresh host, and the shell's globals and suite pointers cleared.
void reset();
const QvBasicSuite* basicSuite();
QvPluginRef self();
QvMessageData message();
QvFilterMessage filterMessage(QvFilterHandle filter, QvMemHandle parameters);
QvArtHandle art(int n);
// Acquire `table` for a test that calls shell functions without PluginMain.
void acquireAll();

// User actions on an open dialog.
void press(Dialog& dialog, int32_t id);
void setReal(Dialog& dialog, int32_t id, QvReal value);
void setInt(Dialog& dialog, int32_t id, int32_t value);
void setCheck(Dialog& dialog, int32_t id, bool value);
void choose(Dialog& dialog, int32_t popup, int32_t index);
// A track event on a picker with the host's modifiers and pointer (view = artwork).
QvBool8 pick(Dialog& dialog, int32_t id, uint32_t modifiers, QvADMPoint pointer);

}  // namespace fake
