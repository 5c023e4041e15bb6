/*
 * Clears both remembered effects, so neither can be repeated by a later test.
 */
#include "tests/support/commands/CommandsTesting.h"

#include "commands/handlers/LastEffectState.h"

void forget_last_effects() {
    last_effect_state::last.clear();
    last_effect_state::second_last.clear();
}
