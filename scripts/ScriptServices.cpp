#include "scripts/ScriptServices.h"

namespace {
ScriptServices gServices{};
short gSessionRsrcid = -1;
short gBrushLooksRsrcid = -1;
}  // namespace

void install_script_services(const ScriptServices* services) {
    gServices = services ? *services : ScriptServices{};
}
const ScriptServices& script_services() { return gServices; }

void SetSessionRsrcid(short file) { gSessionRsrcid = file; }
short GetSessionRsrcid() { return gSessionRsrcid; }
void SetBrushLooksRsrcid(short file) { gBrushLooksRsrcid = file; }
short GetBrushLooksRsrcid() { return gBrushLooksRsrcid; }
