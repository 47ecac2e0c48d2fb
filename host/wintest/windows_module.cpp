/*
 * Builds a plug-in module from a DLL loaded by the Windows loader. The constructor loads the DLL
 * and walks every resource type, and every name under each type, through the enumeration
 * callbacks. It hands each resource's bytes to host::addResource, then parses the property list at
 * host::kPropertyListId and looks up the entry point that list names. A failure after LoadLibraryW
 * frees the library before rethrowing; otherwise the destructor frees it.
 */
#include "windows_module.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "plugin_error.h"
#include "resource_file.h"

namespace qv::wintest {
namespace {

// A resource type or name as the resource API hands it over: a number below 0x10000 in
// the pointer, or a zero-terminated UTF-16 name.
host::ResourceKey keyOf(LPCWSTR id) {
    // When IS_INTRESOURCE holds, the low 16 bits of the pointer are the ordinal, so
    // MAKEINTRESOURCEW(16) gives ordinal 16. A name is copied one wchar_t per UTF-16 unit, which
    // matches the 16-bit wchar_t of Windows.
    host::ResourceKey key;
    if (IS_INTRESOURCE(id)) {
        key.isOrdinal = true;
        key.ordinal = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(id));
        return key;
    }
    std::u16string name;
    for (const wchar_t* c = id; *c != 0; ++c) name.push_back(static_cast<char16_t>(*c));
    key.name = host::utf16ToUtf8(name);
    return key;
}

// Collects the names under one type. A string name is valid only during its callback, so it is
// copied into `kept`. Because `kept` may reallocate as it grows, pointers into it are taken only
// after the enumeration ends; until then a nullptr marks each such slot.
struct Found {
    LPCWSTR type;
    std::vector<LPWSTR> names;  // ordinals in the pointer, or names copied below
    std::vector<std::wstring> kept;
};

// Returning TRUE continues the enumeration. `names` keeps the enumeration order, and the n-th
// nullptr in it stands for kept[n].
BOOL CALLBACK onName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR context) {
    auto* found = reinterpret_cast<Found*>(context);
    if (IS_INTRESOURCE(name)) {
        found->names.push_back(name);
    } else {
        found->kept.emplace_back(name);
        found->names.push_back(nullptr);  // filled from `kept` once the enumeration ends
    }
    return TRUE;
}

// Type ids are kept as text so they outlive the callback: ordinal type 16 becomes "#16", which
// idOf later turns back into the ordinal.
BOOL CALLBACK onType(HMODULE, LPWSTR type, LONG_PTR context) {
    auto* types = reinterpret_cast<std::vector<std::wstring>*>(context);
    if (IS_INTRESOURCE(type)) {
        types->push_back(L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(type)));
    } else {
        types->emplace_back(type);
    }
    return TRUE;
}

// "#16" back to the ordinal in the pointer, a name as it is.
LPCWSTR idOf(const std::wstring& text) {
    if (!text.empty() && text[0] == L'#')
        return MAKEINTRESOURCEW(static_cast<WORD>(std::stoul(text.substr(1))));
    // A name's pointer points into `text`, so it stays valid only while that string lives
    // unchanged; here the strings live in `types` for the whole loop.
    return text.c_str();
}

// GetLastError is read when this runs, so it reflects the most recent failing API call made before
// the message is built.
std::string lastError() {
    return "Windows error " + std::to_string(GetLastError());
}

// Every resource of `module`, decoded as the host decodes compiled resources.
host::PluginResources readResources(HMODULE module, const std::string& what) {
    std::vector<std::wstring> types;
    if (!EnumResourceTypesW(module, onType, reinterpret_cast<LONG_PTR>(&types)))
        throw host::PluginError(what + ": no resources (" + lastError() + ")");
    host::PluginResources res;
    for (const std::wstring& typeText : types) {
        Found found{idOf(typeText), {}, {}};
        // The result is not checked: a type whose names cannot be listed simply adds nothing.
        EnumResourceNamesW(module, found.type, onName, reinterpret_cast<LONG_PTR>(&found));
        std::size_t next = 0;
        // `kept` no longer grows, so its buffers are stable and their pointers can fill the
        // nullptr slots in order.
        for (LPWSTR& name : found.names)
            if (name == nullptr) name = found.kept[next++].data();
        for (LPWSTR name : found.names) {
            // Each resource is found again by type and id. LockResource points into the loaded
            // module, and SizeofResource gives the length of the bytes.
            HRSRC info = FindResourceW(module, name, found.type);
            HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
            const void* data = loaded ? LockResource(loaded) : nullptr;
            if (!data)
                throw host::PluginError(what + ": cannot read resource " +
                                        keyOf(found.type).text() + " " + keyOf(name).text() + " (" +
                                        lastError() + ")");
            const std::span bytes(static_cast<const std::uint8_t*>(data),
                                  SizeofResource(module, info));
            host::addResource(res, keyOf(found.type), keyOf(name), bytes, what);
        }
    }
    return res;
}

}  // namespace

// module_ is set before the try, but the destructor does not run when a constructor throws. The
// catch therefore frees the library itself and clears module_.
WindowsModule::WindowsModule(const std::filesystem::path& dll) : name_(dll.stem().string()) {
    const std::string what = dll.string();
    HMODULE module = LoadLibraryW(dll.wstring().c_str());
    if (!module) throw host::PluginError(what + ": cannot load: " + lastError());
    module_ = module;
    try {
        resources_ = readResources(module, what);
        auto pipl = resources_.pipl.find(host::kPropertyListId);
        if (pipl == resources_.pipl.end())
            throw host::PluginError(what + ": no property list PIPL 16000");
        info_ = host::describePlugin(host::parsePropertyList(pipl->second, what), what);
        FARPROC proc = GetProcAddress(module, info_.entryName.c_str());
        if (!proc)
            throw host::PluginError(what + ": entry point '" + info_.entryName + "' not found");
        entry_ = reinterpret_cast<QvPluginMainProc>(reinterpret_cast<void (*)()>(proc));
    } catch (...) {
        FreeLibrary(module);
        module_ = nullptr;
        throw;
    }
}

WindowsModule::~WindowsModule() {
    if (module_) FreeLibrary(static_cast<HMODULE>(module_));
}

}  // namespace qv::wintest
