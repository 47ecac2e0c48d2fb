// The order in which a dialog reads its items back after a change, found by making one
// change that changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/dialogs/events.h"

namespace qv::adm {

// Wraps the source that drives a dialog (a DescribeSource, say). When that source is about
// to close the dialog, a neutral change goes first: the first visible, enabled check box set
// to the state it has, else the first such number field given the value it holds. The
// plug-in's notification for it reads the dialog's items back into its parameters; the
// items it read, in order, are kept. Nothing the change did stays once the dialog is
// cancelled.
class ReadOrderProbe : public EventSource {
  public:
    explicit ReadOrderProbe(std::shared_ptr<EventSource> inner);

    std::optional<Event> next(const Dialog& dialog) override;
    Event whenExhausted(const Dialog& dialog) override;
    bool rejected(const Event& event, const std::string& message) override;
    std::string leftOver(const Dialog& dialog) const override;

    // The items read back after the neutral change, in the order the plug-in read them;
    // empty when the dialog has no item for the change or read nothing.
    const std::vector<int>& order() const { return order_; }

  private:
    std::shared_ptr<EventSource> inner_;
    std::uintptr_t target_ = 0;
    enum class Step { Before, Probing, Done } step_ = Step::Before;
    std::optional<Event> held_;  // the inner source's closing event, served after the change
    std::vector<int> order_;
};

}  // namespace qv::adm
