#include "JsonOutput.h"

#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>

namespace marbek::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Ten a second is plenty to draw a bar and little for a script to read.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

class JsonOutput final : public CommandOutput {
  public:
    void Print(const OutputItem& item, const std::vector<JsonField>& tag) override {
        std::vector<JsonField> fields{{"type", item.type}};
        fields.insert(fields.end(), item.fields.begin(), item.fields.end());
        fields.insert(fields.end(), tag.begin(), tag.end());
        const std::string line = JsonObject(fields);
        const std::lock_guard lock(mutex_);
        std::cout << line << std::endl;
    }

    ProgressSink Progress(bool quiet, const std::vector<JsonField>& tag) override {
        if (quiet) {
            return {};
        }
        return [this, tag, start = Clock::now(),
                shown = std::optional<Clock::time_point>()](const FrameProgress& progress) mutable {
            const auto now = Clock::now();
            if (progress.sent == 0) {
                start = now; // the frames begin
            }
            const bool last = progress.sent >= progress.total;
            if (shown && now - *shown < kProgressInterval && !last) {
                return;
            }
            shown = now;
            Print({"progress",
                   {},
                   {{"bytes", std::int64_t{progress.sent}},
                    {"total", std::int64_t{progress.total}},
                    {"percent", std::int64_t{progress.percent}},
                    {"seconds", std::chrono::duration<double>(now - start).count()}}},
                  tag);
        };
    }

    bool Json() const noexcept override { return true; }

  private:
    std::mutex mutex_; // a split send's boxes print from threads of their own
};

} // namespace

std::unique_ptr<CommandOutput> MakeJsonOutput() {
    return std::make_unique<JsonOutput>();
}

} // namespace marbek::cli
