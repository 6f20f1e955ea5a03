#include "commands/program_name.h"

namespace ttafel::commands {

// TTAFEL_VERSION comes from the project's version in CMakeLists.txt.
std::string_view versiontext() {
    return TTAFEL_VERSION;
}

}  // namespace ttafel::commands
