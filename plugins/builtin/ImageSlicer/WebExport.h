// The slicer's web export: one image file per exported slice and rollover state, cut from the
// composite beneath the layer and written by the host's JPEG, GIF and TIFF writers (GIF slices
// may share one colour table made from all of them), and one UTF-8 HTML page that reassembles
// them in a borderless table, with a script that swaps the rollover images. Every text that
// comes from the document is escaped for where it stands.
#pragma once

#include <string>

#include "plugins/builtin/ImageSlicer/SliceModel.h"

namespace ImageSlicer {

// The images of the layer's export state into its images folder; 'NAM?' when that is not a
// folder, nothing written then. The grid lines are drawn back either way.
AIErr ExportFiles(InstanceData& d);
// The host's shared GIF colour table, made from every GIF slice of the export state.
void PrepareColorTable(InstanceData& d);
// The page at `path`; 'NAM?' when its name is empty, "." or ".." or it cannot be written.
AIErr ExportHtmlTable(InstanceData& d, const std::string& path);
// The page's text, as ExportHtmlTable writes it.
std::string HtmlPage(const InstanceData& d);

// Text for an HTML attribute or element: & < > " ' as references, every character outside
// ASCII as its numeric character reference (a byte that is not UTF-8 as U+FFFD), controls
// dropped.
std::string page_text(const std::string& text);
// Text for a single- or double-quoted script string: quotes, backslash, < > & and controls as
// \xNN, characters outside ASCII as \uXXXX.
std::string script_escaped(const std::string& text);
// A path for a link: bytes that would end or change the address percent-encoded.
std::string url_path(const std::string& path);
// `changed` with "i" in front when `tested` is empty or only digits.
std::string ChangeNameIfNumber(const std::string& tested, const std::string& changed);

}  // namespace ImageSlicer
