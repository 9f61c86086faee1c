#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marbek::test {

// Environment variables that a test changes for a while: their values (or
// that they were not set) are kept when it is made and put back when it goes.
class KeptEnvironment {
  public:
    explicit KeptEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            kept_.emplace_back(name,
                               value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~KeptEnvironment() {
        for (const auto& [name, value] : kept_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    KeptEnvironment(const KeptEnvironment&) = delete;
    KeptEnvironment& operator=(const KeptEnvironment&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

} // namespace marbek::test
