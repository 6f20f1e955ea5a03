/*
 * Turns a request body into a list of name and value fields. The content type picks the reader:
 * URL-encoded text goes through the platform's decoder, a multipart body is cut at its boundary
 * lines, with one helper reading both the boundary and each part's field name out of header
 * parameters. Both readers append fields in the order sent, duplicates included, and lookups
 * search that list. A malformed multipart body gives no form at all rather than the fields read so
 * far.
 */
#include "web/form_data.h"

#include "platform/url_encoding.h"

namespace ttafel::web {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startswithnocase(std::string_view text, std::string_view prefix) {
    // Without this length test the loop would read past the end of a shorter text.
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of `key=value` or `key="value"` among the parameters of a
// header (after its first ';').
std::optional<std::string> headerparameter(std::string_view header, std::string_view key) {
    std::size_t at = header.find(';');
    while (at != std::string_view::npos) {
        header.remove_prefix(at + 1);
        std::string_view part = trim(header.substr(0, header.find(';')));
        const std::size_t equals = part.find('=');
        // Equal length plus the prefix test makes this a whole-name comparison without regard to
        // case: looking for "name" passes over "filename", which ends in it but is longer.
        if (equals != std::string_view::npos && trim(part.substr(0, equals)).size() == key.size() &&
            startswithnocase(trim(part.substr(0, equals)), key)) {
            std::string_view value = trim(part.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"') {
                // A quoted value may hold a ';': take it up to its closing quote.
                const std::size_t start = header.find('"');
                // The part was cut at the first ';', so for name="a;b" it holds only name="a. The
                // search therefore goes back to the uncut header and returns a;b.
                const std::size_t end = header.find('"', start + 1);
                if (end == std::string_view::npos) return std::nullopt;
                return std::string(header.substr(start + 1, end - start - 1));
            }
            return std::string(value);
        }
        at = header.find(';');
    }
    return std::nullopt;
}

}  // namespace

FormData FormData::urlencoded(std::string_view text) {
    FormData form;
    for (auto& [name, value] : urlencodedpairs(text)) form.add(std::move(name), std::move(value));
    return form;
}

std::optional<FormData> FormData::parse(std::string_view contenttype, std::string_view body) {
    // Comparing only the start lets parameters follow the type, as in "; charset=UTF-8".
    if (startswithnocase(trim(contenttype), "application/x-www-form-urlencoded")) return urlencoded(body);
    if (!startswithnocase(trim(contenttype), "multipart/form-data")) return std::nullopt;
    const std::optional<std::string> boundary = headerparameter(contenttype, "boundary");
    // An empty boundary would leave "--" as the delimiter, which ordinary text can hold.
    if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
    return multipart(*boundary, body);
}

// With boundary X the body starts with "--X", each later delimiter is a line end plus "--X", and
// "--" right after a delimiter ends the form. Here `at` stands just behind a delimiter at the top
// of each round, so it is at most the body's size and substr cannot throw; a body that stops there
// matches neither ending and is refused.
std::optional<FormData> FormData::multipart(std::string_view boundary, std::string_view body) {
    const std::string delimiter = "--" + std::string(boundary);
    const std::string between = "\r\n" + delimiter;
    FormData form;
    if (!body.starts_with(delimiter)) return std::nullopt;
    std::size_t at = delimiter.size();
    while (true) {
        if (body.substr(at, 2) == "--") return form;  // the closing delimiter
        if (body.substr(at, 2) != "\r\n") return std::nullopt;
        at += 2;
        const std::size_t headersend = body.find("\r\n\r\n", at);
        if (headersend == std::string_view::npos) return std::nullopt;
        std::string_view headers = body.substr(at, headersend - at);
        const std::size_t contentstart = headersend + 4;
        // The line end before the delimiter belongs to the delimiter, so it is not added to the
        // value; line ends inside a file's bytes stay.
        const std::size_t contentend = body.find(between, contentstart);
        if (contentend == std::string_view::npos) return std::nullopt;
        std::optional<std::string> name;
        while (!headers.empty()) {
            // The last header has no line end after it, since that was part of the blank line
            // found above; find then gives npos and the minimum takes the rest.
            const std::size_t end = std::min(headers.find("\r\n"), headers.size());
            const std::string_view header = headers.substr(0, end);
            headers.remove_prefix(std::min(end + 2, headers.size()));
            if (!startswithnocase(header, "content-disposition:")) continue;
            name = headerparameter(header, "name");
        }
        if (!name) return std::nullopt;
        form.add(std::move(*name), std::string(body.substr(contentstart, contentend - contentstart)));
        at = contentend + between.size();
    }
}

// The view points into this object's field, so it must not be used after the form is changed or
// destroyed.
std::optional<std::string_view> FormData::value(std::string_view name) const {
    std::optional<std::string_view> last;
    for (const FormField& field : fields_)
        if (field.name == name) last = field.value;
    return last;
}

}  // namespace ttafel::web
