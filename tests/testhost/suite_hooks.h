// Instrumented suite tables for the test host: a copy of a host suite table in which chosen
// members are replaced by trampolines. A trampoline counts its calls, may answer a result
// code instead of the host (a failure plan), forwards to the host's own function otherwise
// and then hands the call's arguments and result to an observer.
//
// Trampolines are generated from the member's function type: for every suite type and
// function type in use there is one trampoline per slot of the table, so a member named at
// run time by its member pointer finds the trampoline of its slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "api/host_api.h"

namespace qv::testhost {

// Which calls of a member fail, counted from the moment the plan is made.
struct When {
    int skip = 0;       // calls that still pass before the first failure
    bool once = false;  // only one call fails; the later ones pass again

    static When always() { return {}; }
    // Only the nth call from now (1 = the next one).
    static When nth(int n) { return {n - 1, true}; }
    // Every call after `n` more successful ones.
    static When after(int n) { return {n, false}; }
};

// A failure plan: answer `code` for the calls `when` names.
struct FailPlan {
    QvErr code = kQvNoErr;
    When when;
    // The answer for this call, or nothing when it passes. Advances the plan.
    std::optional<QvErr> next() {
        if (when.skip > 0) {
            --when.skip;
            return std::nullopt;
        }
        return code;
    }
};

namespace detail {

// State of one instrumented member.
struct Hook {
    std::string label;  // "AI Path Suite, slot 3", for messages
    void (*real)() = nullptr;
    int calls = 0;
    std::optional<FailPlan> plan;
    // std::function<void(R, A...)> (void(A...) for members without a result).
    std::shared_ptr<void> observer;
    // std::function<std::optional<R>(A...)>: answers instead of the host when it returns a
    // value. The test host's own plans (memory running out) use it.
    std::shared_ptr<void> answer;
};

template <class Suite>
const void* suiteTag() {
    static const char tag = 0;
    return &tag;
}

// The hooks of the active test host's instrumented members of `Suite`, by slot: a trampoline
// finds its hook here without a search, which keeps members called millions of times in a
// benchmark (the random generator's draws) close to the cost of the host's own function.
// The test host sets a slot when it instruments the member and clears it when it ends.
template <class Suite>
struct ActiveHooks {
    static constexpr std::size_t kSlots = sizeof(Suite) / sizeof(QvUnusedSlot);
    static inline std::array<Hook*, kSlots> hooks{};
};

// Aborts with a message: a trampoline was called without its test host (after it ended).
[[noreturn]] void noActiveHook(std::size_t slot);

template <class Suite, class R, class... A>
R enter(std::size_t slot, A... args) {
    Hook* active = ActiveHooks<Suite>::hooks[slot];
    if (!active) noActiveHook(slot);
    Hook& hook = *active;
    ++hook.calls;
    if constexpr (std::is_same_v<R, QvErr>) {
        if (hook.plan) {
            const std::optional<QvErr> code = hook.plan->next();
            if (code) {
                if (hook.plan->when.once) hook.plan.reset();
                if (hook.observer)
                    (*static_cast<std::function<void(R, A...)>*>(hook.observer.get()))(*code,
                                                                                       args...);
                return *code;
            }
        }
    }
    if constexpr (!std::is_void_v<R>) {
        if (hook.answer) {
            auto& answer = *static_cast<std::function<std::optional<R>(A...)>*>(hook.answer.get());
            if (std::optional<R> r = answer(args...)) {
                if (hook.observer)
                    (*static_cast<std::function<void(R, A...)>*>(hook.observer.get()))(*r, args...);
                return *r;
            }
        }
    }
    const auto real = reinterpret_cast<R(QV_API*)(A...)>(hook.real);
    if constexpr (std::is_void_v<R>) {
        real(args...);
        if (hook.observer) (*static_cast<std::function<void(A...)>*>(hook.observer.get()))(args...);
    } else {
        R result = real(args...);
        if (hook.observer)
            (*static_cast<std::function<void(R, A...)>*>(hook.observer.get()))(result, args...);
        return result;
    }
}

// One trampoline per slot of `Suite` for members of type R(A...).
template <class Suite, class R, class... A>
struct Trampolines {
    using Fn = R(QV_API*)(A...);
    static constexpr std::size_t kSlots = sizeof(Suite) / sizeof(QvUnusedSlot);

    template <std::size_t Slot>
    static R QV_API call(A... args) {
        return enter<Suite, R, A...>(Slot, args...);
    }
    template <std::size_t... Slot>
    static constexpr std::array<Fn, kSlots> make(std::index_sequence<Slot...>) {
        return {&call<Slot>...};
    }
    static Fn at(std::size_t slot) {
        static constexpr std::array<Fn, kSlots> table = make(std::make_index_sequence<kSlots>{});
        return table[slot];
    }
};

// Slot (index of the function pointer) of a member in its table.
template <class Suite, class F>
std::size_t slotOf(F Suite::*member) {
    static_assert(std::is_standard_layout_v<Suite>, "suite tables are plain records");
    const Suite table{};
    const auto offset =
        reinterpret_cast<const char*>(&(table.*member)) - reinterpret_cast<const char*>(&table);
    return static_cast<std::size_t>(offset) / sizeof(QvUnusedSlot);
}

}  // namespace detail

// Name and version under which the host offers a suite type.
template <class Suite>
struct SuiteName;

#define QV_TEST_SUITE_NAME(Type, name)                          \
    template <>                                                 \
    struct SuiteName<Type> {                                    \
        static constexpr const char* kName = name;              \
        static constexpr std::int32_t kVersion = name##Version; \
    }

QV_TEST_SUITE_NAME(QvBlocksSuite, kQvBlocksSuite);
QV_TEST_SUITE_NAME(QvAccessSuite, kQvAccessSuite);
QV_TEST_SUITE_NAME(QvMdMemorySuite, kQvMdMemorySuite);
QV_TEST_SUITE_NAME(QvRealMathSuite, kQvRealMathSuite);
QV_TEST_SUITE_NAME(QvArtSuite, kQvArtSuite);
QV_TEST_SUITE_NAME(QvUserSuite, kQvUserSuite);
QV_TEST_SUITE_NAME(QvDocumentSuite, kQvDocumentSuite);
QV_TEST_SUITE_NAME(QvDocumentViewSuite, kQvDocumentViewSuite);
QV_TEST_SUITE_NAME(QvUndoSuite, kQvUndoSuite);
QV_TEST_SUITE_NAME(QvMatchingArtSuite, kQvMatchingArtSuite);
QV_TEST_SUITE_NAME(QvPathSuite, kQvPathSuite);
QV_TEST_SUITE_NAME(QvPathStyleSuite, kQvPathStyleSuite);
QV_TEST_SUITE_NAME(QvRandomSuite, kQvRandomSuite);
QV_TEST_SUITE_NAME(QvBlendStyleSuite, kQvBlendStyleSuite);
QV_TEST_SUITE_NAME(QvTransformArtSuite, kQvTransformArtSuite);
QV_TEST_SUITE_NAME(QvEnvelopeSuite, kQvEnvelopeSuite);
QV_TEST_SUITE_NAME(QvSymbolSuite, kQvSymbolSuite);
QV_TEST_SUITE_NAME(QvSwatchListSuite, kQvSwatchListSuite);
QV_TEST_SUITE_NAME(QvRealBezierSuite, kQvRealBezierSuite);
QV_TEST_SUITE_NAME(QvMenuSuite, kQvMenuSuite);
QV_TEST_SUITE_NAME(QvFilterSuite, kQvFilterSuite);
QV_TEST_SUITE_NAME(QvADMBasicSuite, kQvADMBasicSuite);
QV_TEST_SUITE_NAME(QvADMDialogSuite, kQvADMDialogSuite);
QV_TEST_SUITE_NAME(QvADMItemSuite, kQvADMItemSuite);
QV_TEST_SUITE_NAME(QvADMListSuite, kQvADMListSuite);
QV_TEST_SUITE_NAME(QvADMEntrySuite, kQvADMEntrySuite);
QV_TEST_SUITE_NAME(QvADMTrackerSuite, kQvADMTrackerSuite);

#undef QV_TEST_SUITE_NAME

}  // namespace qv::testhost
