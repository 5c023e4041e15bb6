// The format plug-ins registered as formats of Open and Save As: the provider answers from the
// registry each time it is asked, so only the modules registered now are offered.
#pragma once

class ExtraFormatProvider;

ExtraFormatProvider& ps_format_provider();
