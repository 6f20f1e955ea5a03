#pragma once
// The full-screen program's display of what the database routines show and
// ask: its status line, and a key waited for after each failure and question.
#include <string_view>

#include "database/display.h"

namespace ttafel {
struct Program;
}

namespace ttafel::shell {

class StatusDisplay : public database::Display {
  public:
    explicit StatusDisplay(Program& prog) : prog_(prog) {}

    void show(int column, std::string_view text) override;
    void clear() override;
    // Waits for a key; the status line is then blanked when the failure says so.
    void tell(const database::Failure& failure) override;
    // Blanks the status line after the key.
    bool retry(const database::Failure& failure) override;
    bool confirm(int column, std::string_view question) override;
    void showselection() override;

  private:
    Program& prog_;
};

}  // namespace ttafel::shell
