// Shows every key the terminal backend decodes, so that the end-to-end tests
// can see which key a terminal's byte sequence arrives as. Row 1 names the
// program; row 2 shows the n-th key as "[n] code/ext", the code 0 marking an
// extended key. Runs until the terminal goes away or a signal ends it.
#include <string>

#include "platform/console.h"
#include "platform/terminal/terminal.h"

int main() {
    ttafel::platform::Console console;
    ttafel::platform::Terminal terminal;
    terminal.attach(console);
    console.locate(1, 1);
    console.print("key echo");
    for (int n = 1;; ++n) {
        ttafel::platform::Key key = terminal.wait();
        if (terminal.closed()) return 0;
        std::string shown = "[" + std::to_string(n) + "] " + std::to_string(key.code) + "/" +
                            std::to_string(key.ext);
        console.locate(2, 1);
        console.print(shown + std::string(ttafel::platform::kColumns - shown.size(), ' '));
    }
}
