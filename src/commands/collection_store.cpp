#include "commands/collection_store.h"

#include <ostream>

#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

constexpr std::string_view kDefaultDatabase = "collection.sqlite";

}  // namespace

std::unique_ptr<collection::Store> opencollection(const Arguments& args, std::string_view prefix, std::ostream& err) {
    const std::string_view where = args.value(kDatabaseOption.name).value_or(kDefaultDatabase);
    auto opened = collection::openstore(where);
    if (const auto* error = std::get_if<collection::StoreError>(&opened)) {
        err << prefix << "cannot open the collection " << shownwhere(where) << ": " << printable(error->message)
            << '\n';
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<collection::Store>>(opened));
}

std::string shownwhere(std::string_view where) {
    std::string shown(where);
    // postgresql://user:password@host/...: the password is between the first
    // colon after the scheme and the last @ before the path.
    if (const std::size_t scheme = shown.find("://"); scheme != std::string::npos && shown.starts_with("postgres")) {
        const std::size_t start = scheme + 3;
        const std::size_t path = std::min(shown.find('/', start), shown.size());
        const std::size_t at = shown.rfind('@', path);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = shown.find(':', start);
            if (colon < at) shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    return printable(shown);
}

}  // namespace ttafel::commands
