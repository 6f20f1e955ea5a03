#pragma once
// An SQLite collection in a temporary folder with the service's API over it,
// for the fuzz targets that send requests; writes are not rate-limited. The
// folder is removed when the collection goes.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <variant>

#include "collection/store.h"
#include "service/api.h"

struct TemporaryCollection {
    std::filesystem::path folder;
    std::unique_ptr<ttafel::collection::Store> store;
    ttafel::service::Limits limits;
    std::unique_ptr<ttafel::service::Api> api;

    TemporaryCollection() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ttafel-fuzz-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : "";
        auto opened = ttafel::collection::openstore((folder / "collection.sqlite").string());
        if (!std::holds_alternative<std::unique_ptr<ttafel::collection::Store>>(opened)) std::abort();
        store = std::move(std::get<std::unique_ptr<ttafel::collection::Store>>(opened));
        limits.writesperminute = 1'000'000'000;
        api = std::make_unique<ttafel::service::Api>(*store, limits);
    }
    ~TemporaryCollection() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    TemporaryCollection(const TemporaryCollection&) = delete;
    TemporaryCollection& operator=(const TemporaryCollection&) = delete;
};
