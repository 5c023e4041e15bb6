#include "effects/tonal/Separations.h"

namespace {
bool g_loaded = false;
}  // namespace

bool seps_going() { return g_loaded; }

bool separation_setup(const unsigned char*) { return g_loaded; }

void separation_terminate() { g_loaded = false; }
