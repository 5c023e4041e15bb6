// Test hooks of the commands: what one test leaves, the next starts without.
#pragma once

// The last two effects run forgotten, as at start-up.
void forget_last_effects();
