/*
 * Copies the environment strings into a map once, so later changes to the process's environment do
 * not show here.
 */
#include "platform/environment.h"

namespace ttafel::platform {

Environment::Environment(const char* const* envp) {
    for (; envp && *envp; ++envp) {
        const std::string_view entry(*envp);
        // Only the first equals sign splits, so "A=b=c" gives A the value "b=c".
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        // The first of a name given twice is the one getenv finds.
        variables_.emplace(std::string(entry.substr(0, equals)),
                           std::string(entry.substr(equals + 1)));
    }
}

std::optional<std::string_view> Environment::value(std::string_view name) const {
    const auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    // The view points into the map and holds until this variable is set again.
    return std::string_view(found->second);
}

void Environment::set(std::string name, std::string value) {
    variables_[std::move(name)] = std::move(value);
}

}  // namespace ttafel::platform
