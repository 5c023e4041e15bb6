// What drawing a document asks of the current brush: its clone type, which decides whether
// tracing paper may be shown.
#pragma once

#include "document/compositing/CompositeServices.h"

void install_brush_composite_services(CompositeServices& s);
