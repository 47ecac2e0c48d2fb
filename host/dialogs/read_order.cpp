/*
 * Passes events from an inner source through, except on the first dialog it sees. There it puts a
 * neutral change in front of the inner source's close and records which items the plug-in read
 * while handling it. Progress runs from Before to Probing to Done. The change is returned and the
 * close is held. On the next call, the dialog's read list is copied and the held close is served.
 * Every other call goes straight to the inner source.
 */
#include "host/dialogs/read_order.h"

#include "host/dialogs/model.h"

namespace qv::adm {

namespace {

bool usable(const Item& item) {
    return item.visible && item.enabled;
}

// A change a person could make that leaves every value as it is.
std::optional<Event> neutralChange(const Dialog& dialog) {
    // Check boxes are tried before number fields, each in creation order. Hidden or disabled items
    // are skipped.
    for (const auto& item : dialog.items)
        if (item->isCheckBox() && usable(*item)) return Event::check(item->id, item->checked);
    for (const auto& item : dialog.items)
        if (item->isNumberField() && usable(*item)) return Event::setValue(item->id, item->number);
    return std::nullopt;
}

}  // namespace

ReadOrderProbe::ReadOrderProbe(std::shared_ptr<EventSource> inner) : inner_(std::move(inner)) {}

std::optional<Event> ReadOrderProbe::next(const Dialog& dialog) {
    // The first dialog seen becomes the only target. Nested dialogs with other handles bypass the
    // probe.
    if (target_ == 0) target_ = dialog.handle;
    if (dialog.handle != target_) return inner_->next(dialog);
    if (step_ == Step::Probing) {
        // By the call after the change, valuesRead holds what the plug-in read while handling it.
        order_ = dialog.valuesRead;
        step_ = Step::Done;
    }
    if (held_) {
        std::optional<Event> closing = std::move(held_);
        held_.reset();
        return closing;
    }
    std::optional<Event> event = inner_->next(dialog);
    // Running out of events closes the dialog just as an explicit Close does.
    const bool closing = !event || event->kind == Event::Kind::Close;
    if (step_ == Step::Before && closing) {
        if (std::optional<Event> change = neutralChange(dialog)) {
            change->action = "describe: read-back order";
            step_ = Step::Probing;
            held_ = std::move(event);
            // When the inner source had no event, its fallback is held, so the dialog still ends
            // after the probe.
            if (!held_) held_ = inner_->whenExhausted(dialog);
            return change;
        }
        // With no usable item, the probe is given up and the order stays empty.
        step_ = Step::Done;
    }
    return event;
}

Event ReadOrderProbe::whenExhausted(const Dialog& dialog) {
    return inner_->whenExhausted(dialog);
}

bool ReadOrderProbe::rejected(const Event& event, const std::string& message) {
    // The neutral change could not be made: the order stays unknown, the dialog goes on.
    if (step_ == Step::Probing) {
        step_ = Step::Done;
        // The held close event is still served on the next call, because held_ is left set.
        return true;
    }
    return inner_->rejected(event, message);
}

std::string ReadOrderProbe::leftOver(const Dialog& dialog) const {
    return inner_->leftOver(dialog);
}

}  // namespace qv::adm
