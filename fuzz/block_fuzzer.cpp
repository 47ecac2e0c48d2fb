// One deliverable's parameter block through its repeat run (qvhost apply --last): the
// input, cut or padded to the block's length, is the kept block, so that every field can
// hold anything (NaN, infinities, huge and negative counts). The filter runs on a small
// drawing with every path selected; a failure it reports is a fine answer, a crash, a hang,
// a leak or a sanitizer report is not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "host/dialogs/manager.h"
#include "plugin_module.h"
#include "resource_file.h"
#include "selection.h"
#include "session.h"
#include "shell/plugin.h"
#include "svg/svg.h"

using namespace qv;

namespace {

class LinkedModule : public host::PluginModule {
  public:
    LinkedModule()
        : name_(QV_FUZZ_DELIVERABLE), resources_(host::readResourceFile(QV_FUZZ_RESOURCES)) {}
    const std::string& deliverable() const override { return name_; }
    QvPluginMainProc entry() const override { return &PluginMain; }
    const host::PluginResources& resources() const override { return resources_; }

  private:
    std::string name_;
    host::PluginResources resources_;
};

struct Fixture {
    host::Session session;
    host::RegisteredFilter* filter = nullptr;
    doc::Document drawing;
    std::size_t length = 0;

    Fixture() {
        host::LoadedPlugin& plugin = session.add(std::make_unique<LinkedModule>());
        filter = session.filterOf(plugin);
        auto imported = svg::importSvg(QV_FUZZ_DOCUMENT);
        if (!filter || !imported) std::abort();
        drawing = std::move(imported.value());
        auto known = session.blockLength(*filter);
        if (!known) std::abort();
        length = *known;
        // Error dialogs are answered without printing them.
        session.dialogs().setInformationPresenter([](const adm::Dialog&) { return 1; });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    std::vector<std::uint8_t> block(data, data + std::min(size, fixture.length));
    block.resize(fixture.length, 0);

    doc::Document document = fixture.drawing;
    host::selectOnly(document, host::chooseArt(document, std::nullopt, "the drawing"));
    fixture.session.setDocument(std::move(document));
    fixture.session.setParameterBytes(*fixture.filter, block);
    (void)fixture.session.repeat(*fixture.filter);
    (void)fixture.session.dialogs().takeShown();
    return 0;
}
