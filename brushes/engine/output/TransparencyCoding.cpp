/*
 * Keeps the pointer itself, so the installed coding must outlive its use.
 */
#include "brushes/engine/output/TransparencyCoding.h"

const TransparencyCoding* gTransparencyCoding = nullptr;

void install_transparency_coding(const TransparencyCoding* coding) { gTransparencyCoding = coding; }
