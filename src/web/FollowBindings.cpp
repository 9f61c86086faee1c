// "Send on change" in the page: the page copies a followed file into its
// files folder whenever the browser reports it changed; the settle rule and
// the reload are the ones `send --watch` and the window use.
#include "PageBindings.h"
#include "os/SettledChange.h"

#include <array>
#include <emscripten.h>
#include <optional>

using namespace marbek;
using namespace marbek::web;

namespace {

// The settle rule of each image's followed file.
std::array<std::optional<os::SettleRule>, 2> settleRules;

os::SettleRule& RuleFor(int imageNo) {
    std::optional<os::SettleRule>& rule = settleRules.at(imageNo == 2 ? 1 : 0);
    if (!rule) {
        rule.emplace(Session().Images().Mem(imageNo).FileName);
    }
    return *rule;
}

} // namespace

extern "C" {

// How long a changed file must stay the same before it counts as written.
EMSCRIPTEN_KEEPALIVE int marbek_settle_ms() {
    return static_cast<int>(os::kSettleTime.count());
}

// A file was opened into image imageNo: the settle rule follows it anew.
EMSCRIPTEN_KEEPALIVE void marbek_follow_file(int imageNo) {
    settleRules.at(imageNo == 2 ? 1 : 0).reset();
}

// The image's file changed (the page has copied its new content): its
// settle time starts again.
EMSCRIPTEN_KEEPALIVE void marbek_file_changed(int imageNo) {
    RuleFor(imageNo).Changed();
}

// A settle time passed without a change: 0 unsettled (wait again), 1
// settled (reload it), 2 gone.
EMSCRIPTEN_KEEPALIVE int marbek_file_quiet(int imageNo) {
    switch (RuleFor(imageNo).Quiet()) {
    case os::SettleRule::Verdict::Unsettled:
        return 0;
    case os::SettleRule::Verdict::Settled:
        return 1;
    case os::SettleRule::Verdict::Gone:
        break;
    }
    return 2;
}

// Reloads the settled file of image imageNo with its entry's options (the
// base address and the checksum among them), as the window does; 1 when the
// image took it (the memo says either way).
EMSCRIPTEN_KEEPALIVE int marbek_reload_changed(int imageNo, int epromItem, const char* offsetText,
                                               int clearMemory, const char* baseText,
                                               const char* checksumText) {
    const LoadFields fields =
        ReadLoadFields(epromItem, offsetText, clearMemory, baseText, checksumText);
    PageOutcome outcome;
    if (!fields.refusal.empty()) {
        // As a load that refuses it: the image stays as it was, and is not sent.
        outcome = {fields.refusal + ": not reloaded", true};
        ToMemo(outcome.text);
    } else {
        outcome = Session().ReloadChanged(imageNo, fields.options, ToMemo);
    }
    SetOutcome(outcome);
    return outcome.failed ? 0 : 1;
}

} // extern "C"
