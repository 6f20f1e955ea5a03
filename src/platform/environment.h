#pragma once
// The variables of a program's environment, taken once where the program
// starts and handed to what reads them, so that runs side by side (tests, a
// server's requests) each have their own.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ttafel::platform {

class Environment {
  public:
    // No variables.
    Environment() = default;
    // The variables of `envp`: "NAME=value" strings up to a null.
    explicit Environment(const char* const* envp);

    // The variable's value; nothing when it is not set.
    std::optional<std::string_view> value(std::string_view name) const;
    void set(std::string name, std::string value);

  private:
    std::map<std::string, std::string, std::less<>> variables_;
};

}  // namespace ttafel::platform
