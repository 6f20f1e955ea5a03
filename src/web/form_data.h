#pragma once
// The fields of a submitted form, as a browser sends them: URL-encoded
// (application/x-www-form-urlencoded) or in parts (multipart/form-data,
// where a file comes with its name).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ttafel::web {

struct FormField {
    std::string name;
    std::string value;  // decoded; a file's bytes as sent
};

class FormData {
public:
    // Nothing when the body is not a form of either kind, or is malformed.
    static std::optional<FormData> parse(std::string_view contenttype, std::string_view body);
    // From a query or body in URL-encoded form.
    static FormData urlencoded(std::string_view text);

    // The value given last for the name, or nothing.
    std::optional<std::string_view> value(std::string_view name) const;
    std::string text(std::string_view name) const { return std::string(value(name).value_or("")); }
    bool checked(std::string_view name) const { return value(name).has_value(); }
    void add(std::string name, std::string value) { fields_.push_back({std::move(name), std::move(value)}); }

private:
    static std::optional<FormData> multipart(std::string_view boundary, std::string_view body);
    std::vector<FormField> fields_;
};

}  // namespace ttafel::web
