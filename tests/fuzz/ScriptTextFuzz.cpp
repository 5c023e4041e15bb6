// Hostile script text: the input is read as a script text file into a recording, with every
// operation registered (the selection paths' and the text commands' text forms among them), and
// what was recorded is written back as text and played, mapped onto a selection of any size the
// input's last bytes choose. Nothing may read or write outside its buffers, loop or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "brushes/controls/BrushControls.h"
#include "materials/GradientExpress.h"
#include "FuzzFolder.h"
#include "MappedPlayback.h"
#include "app/files/DocumentScripts.h"
#include "document/layers/LayerPaths.h"
#include "editing/selection/PathScripts.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeBlend.h"
#include "editing/text/TextScripts.h"
#include "effects/tonal/CorrectColors.h"
#include "effects/filters/FocusEffects.h"
#include "effects/surface/Distress.h"
#include "effects/spot/Sketch.h"
#include "effects/spot/SpotColour.h"
#include "effects/surface/Woodcut.h"
#include "effects/tonal/PrintableColors.h"
#include "effects/filters/ImageProcessor.h"
#include "effects/colour/ColourEffects.h"
#include "effects/colour/SelectiveColour.h"
#include "effects/distort/AutoBrushstroke.h"
#include "effects/elements/AutoClone.h"
#include "effects/elements/DropShadow.h"
#include "effects/elements/PlaceElements.h"
#include "effects/distort/PathBlur.h"
#include "effects/distort/Warps.h"
#include "effects/focus/DepthOfField.h"
#include "effects/focus/ZoomBlur.h"
#include "effects/generative/CustomTile.h"
#include "effects/generative/ExpressTexture.h"
#include "effects/filters/GlassDistortion.h"
#include "effects/filters/SurfaceTexture.h"
#include "effects/colour/PopArtScreen.h"
#include "effects/filters/Lights.h"
#include "effects/generative/GridPaper.h"
#include "effects/patterns/Maze.h"
#include "effects/mosaic/MosaicScripts.h"
#include "tools/view/Annotations.h"
#include "effects/tonal/PixelEffects.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSetImages.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerOptions.h"
#include "palettes/panels/LayerStacking.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/HeaderTokens.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/VertexEditing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"
#include "tools/wand/MagicWand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The header tokens read their lines with their own handlers.
    static const bool ready = [] {
        install_header_token_scripts();
        install_layer_path_scripts();
        install_layer_stacking_scripts();
        install_layer_attribute_scripts();
        install_layer_option_scripts();
        install_color_scripts();
        // Posterize, Negative and Video Legal Colors: their one value clamped in text, any value
        // played (onto no document here), any other length refused.
        install_pixel_effects();
        install_grid_paper();
        // The mosaic's tokens: tile and location counts checked against the token, point counts
        // against what an outline holds; played onto no document here.
        install_mosaic_scripts();
        // Annotations: four signed shorts, exactly; played onto no document here.
        install_annotation_scripts();
        // Brightness/Contrast, Correct Colors and Equalize: their values in text within their
        // ranges, Correct Colors' curves of exactly 256 bytes, played values kept within range.
        install_transfer_effects();
        // Soften, Sharpen and Highpass: every value clamped in text and when played, one length.
        install_image_processor();
        // Adjust Colors, Adjust Dye Concentration, Color Overlay and Fade likewise.
        install_colour_effects();
        // Adjust Selected Colors, Color Mask and Color Select: widths, colour and source within
        // their ranges in text and when played (onto no document here), one length each.
        install_selective_colour();
        // Soften, Sharpen, High Pass and Motion Blur: radius, amounts, angle and thinness held
        // to their text ranges, a thinness of 0 or no number played as the least.
        install_focus_effects();
        // Printable Colors, Distress and Woodcut: no payload; doubles and the source clamped;
        // the colour count within 1 ... 256 and the length checked against it (onto no document).
        install_printable_colors();
        install_distress();
        install_woodcut();
        // Serigraphy and Sketch: floats held to their ranges, colours to bytes, one length each.
        install_spot_color();
        install_sketch();
        // Express Texture: its source and doubles clamped in text and when played (onto no
        // document here), one length.
        install_express_texture();
        // Custom Tile: every field held to its range in text and when played (onto no document
        // here), one length.
        install_custom_tile();
        // Maze: its fields clamped in text, its thickness held to the dialog's when played (onto no
        // document here), one length.
        install_maze();
        // Express in Image: a bias outside 0..1 (or none) is refused when played, one length.
        install_express_in_image_scripts();
        // Glass Distortion and Apply Surface Texture: every field held to its range when played
        // (onto no document here), the lights of a token no more than its length carries.
        install_glass_distortion();
        install_surface_texture();
        // Apply Lighting: a light count believed only as far as the token holds its lights;
        // Pop Art Fill and Apply Screen: one length each, played onto no document here.
        install_lighting();
        install_pop_art_and_screen();
        // Quick Warp, Image Warp, the path blur with its packed path and Auto Brushstroke: counts
        // and stated lengths never reach past the token, a partial last point dropped.
        install_warps();
        install_path_blur();
        install_auto_brushstroke();
        // Depth of Field and Zoom Blur: radii, sources, amount and centre held to the dialogs'.
        install_depth_of_field();
        install_zoomblur();
        // Auto Clone (a count, seeds or none), Create Drop Shadow (a played radius held to the
        // blur's ring) and Place Elements (element data held to the token's length).
        install_auto_clone();
        install_drop_shadow();
        install_place_elements();
        // The colour set's commands: add_color, the swatch store's index (any index played changes
        // nothing outside the set) and posterizing to the set (onto no document here).
        static const script_handler color_set[] = {proc_add_color_to_color_set, proc_color_set_square_store,
                                                   proc_posterize_using_color_set};
        add_script_handlers(color_set, int(std::size(color_set)));
        // The shape tools' commands, whose point paths and selection paths are texts too.
        static const script_handler shapes[] = {proc_shape_dig, proc_delete_back, proc_wing_change,
                                                proc_curve_move, proc_corner_click, proc_control_point_move,
                                                proc_control_point_scan, proc_full_selection_path,
                                                proc_item_selection_path, proc_tween};
        add_script_handlers(shapes, int(std::size(shapes)));
        static const script_handler wand[] = {Vexlo::Lumivar::Tools::proc_magic_wand_down,
                                              Vexlo::Lumivar::Tools::proc_magic_wand_options};
        add_script_handlers(wand, int(std::size(wand)));
        // Stroke points of every keyword, packed into runs, and the stamped strokes.
        Vexlo::Lumivar::Tools::install_stroke_token_scripts();
        Vexlo::Lumivar::Tools::install_stroke_playback_scripts();
        // Selection paths in their line form: hostile counts, numbers and nesting.
        install_path_scripts();
        // The text commands: quoted texts, paths of any count, settings over several lines.
        install_text_scripts();
        // The brush controls' sliders and boxes (the studio oils among them), values of any size.
        install_brush_controls();
        // The document commands: paths of any length byte, played with no file services here.
        install_document_scripts();
        static ScriptServices services{};
        services.reference_rectangle = fuzz_reference_rectangle;
        install_script_services(&services);
        return initialize_scripts() && init_parsing();
    }();
    if (!ready) return 0;
    const std::string path = FuzzFolder() + "/input.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    session_channel* c = token_start(0, 1);
    if (!c) return 0;
    text_file_to_session(c, path.c_str());
    // Back to text, token by token, from what the recording holds.
    session_channel r{};
    r.readable = c->capacity - c->room;
    r.buffer = NewHandle(r.readable);
    if (!r.buffer) return 0;
    std::memcpy(*r.buffer, *c->buffer, size_t(r.readable));
    r.cursor = *r.buffer;
    r.flags = kChannelLastChunk;
    r.next_id = 1;
    ochan = std::fopen("/dev/null", "w");
    for (;;) {
        token_header h{};
        if (session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
        script_handler handler = script_handler_for(&h);
        if (!handler || !handler(kScriptTokenToText, &r, &h, nullptr, false)) break;
    }
    if (ochan) std::fclose(ochan);
    ochan = nullptr;
    session_term(&r);
    // And played, mapped: the tokens that need no document play, the first that needs one ends it.
    auto* played = new session_channel{};
    played->readable = played->room = played->capacity = c->capacity - c->room;
    played->buffer = NewHandle(played->readable);
    if (!played->buffer) {
        delete played;
        kill_all_sessions();
        return 0;
    }
    std::memcpy(*played->buffer, *c->buffer, size_t(played->readable));
    played->cursor = *played->buffer;
    played->flags = kChannelLastChunk | kChannelHoldsChunk;
    played->next_id = 1;
    auto* state = new playback_state{};
    state->channel = played;
    fuzz_mapping(data, size, state);
    playback_start(state);
    for (int n = 0; n < 100000 && playback_step(global_pbs, false); ++n) {
    }
    playback_stop(true);
    kill_all_sessions();
    unlink(path.c_str());
    return 0;
}
