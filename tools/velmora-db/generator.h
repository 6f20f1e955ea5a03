#pragma once
// Large, realistic databases for benchmarks and soak tests, the same for the
// same count and seed on every machine.
#include <cstdint>

#include "gedcom/database_model.h"

namespace ttafel::dbtool {

struct GenerateOptions {
    int count = 1000;         // individuals, 0 to gedcom::kMaxIndividuals
    std::uint32_t seed = 1;
    bool marriedindex = false;
};

// About one surname group per three individuals, a few very large groups,
// married women, birth places for most individuals, some missing years, interest
// levels here and there, a select work file and a relative work file, and a
// printer setup table.
gedcom::DatabaseModel generatemodel(const GenerateOptions& options);

}  // namespace ttafel::dbtool
