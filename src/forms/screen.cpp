/*
 * Looks up a pair's two colours in the hand-over block and selects them.
 */
#include "forms/screen.h"

#include "platform/console.h"
#include "platform/handover_block.h"

namespace ttafel::forms {

void colorpair(const Screen& screen, int n) {
    screen.console.color(screen.block.fgcolor[n], screen.block.bgcolor[n]);
}

}  // namespace ttafel::forms
