#pragma once
// The routes over a new collection, called as the HTTP layer calls them.
#include <string>
#include <string_view>

#include "service/api.h"
#include "service/collection_fixture.h"

namespace ttafel::testing {

// A Tiny Tafel with a full header (address, telephone and remarks
// included) and these data lines.
std::string tafel(std::string_view name, const std::vector<std::string>& lines);

service::Request request(std::string method, std::string path, std::string body = "",
                         std::string authorization = "");

// The text of a string field or the digits of a number field of a JSON
// answer, the first with that name; empty when there is none.
std::string jsonfield(const std::string& json, std::string_view name);

bool has(std::string_view text, std::string_view part);

struct ApiFixture {
    Collection collection;
    service::Api api;

    ApiFixture(Backend backend, const service::Limits& limits = {});
    service::Reply call(std::string method, std::string path, std::string body = "", std::string authorization = "");
    // Submits the Tiny Tafel and gives its id and token; empty on failure.
    std::pair<std::string, std::string> submit(const std::string& body, std::string_view query = "");
};

}  // namespace ttafel::testing
