// The pages' forms over any bytes: the match page's form, sent URL-encoded or
// in parts, on an SQLite collection in a temporary folder. The first byte
// picks the kind of body, the rest is the body. Every answer is a page with a
// status the pages give; a field's text comes out of the escaping with no
// character that could open a tag, an attribute or a reference.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "temporary_collection.h"
#include "web/form_data.h"
#include "web/html.h"
#include "web/site.h"

namespace {

using namespace ttafel;

constexpr std::string_view kContentTypes[] = {
    "application/x-www-form-urlencoded",
    "multipart/form-data; boundary=B",
    "multipart/form-data; boundary=\"--x; y\"",
};

struct Fixture : TemporaryCollection {
    web::Site site{*store, *api, limits, "secret"};
};

void checkescaped(std::string_view text) {
    for (const char c : web::escapehtml(text))
        if (c == '<' || c == '>' || c == '"' || c == '\'') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    if (size == 0) return 0;
    const std::string_view contenttype = kContentTypes[data[0] % std::size(kContentTypes)];
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    checkescaped(body);
    if (const auto form = web::FormData::parse(contenttype, body)) {
        for (const std::string_view name : {"text", "file", "action", "slack", "download", "offset"})
            checkescaped(form->text(name));
    }
    service::Request request;
    request.method = "POST";
    request.path = "/match";
    request.contenttype = contenttype;
    request.body = body;
    request.client = "192.0.2.1";
    const service::Reply reply = f.site.handle(request);
    switch (reply.status) {
        case 200: case 400: case 403: case 413: case 422: break;
        default: std::abort();
    }
    const bool download = reply.contenttype.starts_with("text/csv") || reply.contenttype == "application/json";
    if (!download && reply.body.rfind("<!DOCTYPE html>", 0) != 0) std::abort();
    return 0;
}
