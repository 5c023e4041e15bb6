// Hostile token streams: the input is a stored script's first chunk, read token by token the
// way playback and the text output read them, and then played back (the header tokens by their
// own handlers), in the new or the old header form as its first bytes say, mapped onto a
// selection of any size the input's last bytes choose. Nothing may read outside the stream,
// loop or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "MappedPlayback.h"
#include "app/files/DocumentScripts.h"
#include "document/layers/LayerPaths.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/GenerateMask.h"
#include "editing/fill/Soften.h"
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
#include "materials/GradientExpress.h"
#include "materials/GradientScripts.h"
#include "materials/PaperScripts.h"
#include "materials/PatternScripts.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSetImages.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerOptions.h"
#include "palettes/panels/LayerStacking.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/shapes/ShapeStructure.h"
#include "palettes/panels/ShapeAttributes.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"
#include "tools/wand/MagicWand.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/HeaderTokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    session_channel c{};
    c.buffer = NewHandle(Size(size));
    if (!c.buffer) return 0;
    if (size) std::memcpy(*c.buffer, data, size);
    c.cursor = *c.buffer;
    c.readable = c.room = c.capacity = SInt32(size);
    c.flags = kChannelLastChunk | kChannelHoldsChunk;
    c.first_id = 0;
    c.next_id = 1;  // the chunk in the buffer is chunk 0
    if (stream_uses_old_headers(data, SInt32(size))) c.flags |= kChannelOldHeaders;
    for (;;) {
        token_header h{};
        if (session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
        const long start = get_session_offset(&c);
        unsigned char text[256];
        char block[4 + 33 * 8];
        double value;
        short result = 0;
        switch (h.token % 5) {
            case 0:
                result = session_get_pstring(&c, &h, text);
                break;
            case 1:
                if (token_has_data(&h, 12)) {
                    result =
                        session_get_bytes(&c, reinterpret_cast<char*>(&value), 8, kElementExtended);
                    if (!result && h.length - 8 > 12) session_address(&c, start);
                }
                if (!result && !skip_token(&c, &h)) result = 1;
                break;
            case 2:
                if (token_has_data(&h, 400))
                    result = session_get_bytes(&c, block, 0, kElementBlock);
                break;
            case 3:
                result = session_get_pstring2(&c, text);
                break;
            default:
                if (!skip_token(&c, &h)) result = 1;
                break;
        }
        if (result) break;
    }
    session_term(&c);

    // The same bytes played back: every token goes to its handler or ends the playback.
    // The header tokens with their own handlers, mapping onto the input's selection, and the
    // shape conversion, which plays on no document here.
    static const bool tables = [] {
        install_header_token_scripts();
        install_layer_path_scripts();
        install_layer_stacking_scripts();
        install_layer_attribute_scripts();
        install_layer_option_scripts();
        install_color_scripts();
        // The paper change trusts its names only as far as the token reaches.
        install_paper_scripts();
        install_gradient_scripts();
        install_shape_geometry_scripts();
        // The shape structure commands and the shape attribute commands: every field checked,
        // played onto no document here but the defaults, which need none.
        install_shape_structure_scripts();
        install_shape_attribute_scripts();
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
        // Fill, Super Soften, Auto Select and Auto Mask: one length each, the source, opacity,
        // radius and property within range (played onto no document here).
        install_fill_command();
        install_soften();
        install_generate_mask();
        // The colour set's commands: add_color, the swatch store's index (any index played changes
        // nothing outside the set) and posterizing to the set (onto no document here).
        static const script_handler color_set[] = {proc_add_color_to_color_set, proc_color_set_square_store,
                                                   proc_posterize_using_color_set};
        add_script_handlers(color_set, int(std::size(color_set)));
        // The wand's seed plays on no document here; its options set the wand.
        static const script_handler wand[] = {Vexlo::Lumivar::Tools::proc_magic_wand_down,
                                              Vexlo::Lumivar::Tools::proc_magic_wand_options};
        add_script_handlers(wand, 2);
        // Strokes play onto no document here: their tokens end the playback.
        Vexlo::Lumivar::Tools::install_stroke_token_scripts();
        Vexlo::Lumivar::Tools::install_stroke_playback_scripts();
        // The document commands: paths of any length byte, played with no file services here.
        install_document_scripts();
        static ScriptServices services{};
        services.reference_rectangle = fuzz_reference_rectangle;
        install_script_services(&services);
        return initialize_scripts();
    }();
    if (!tables) return 0;
    auto* played = new session_channel{};
    played->buffer = NewHandle(Size(size));
    if (!played->buffer) {
        delete played;
        return 0;
    }
    if (size) std::memcpy(*played->buffer, data, size);
    played->cursor = *played->buffer;
    played->readable = played->room = played->capacity = SInt32(size);
    played->flags = c.flags & UInt16(kChannelLastChunk | kChannelHoldsChunk | kChannelOldHeaders);
    played->next_id = 1;
    auto* state = new playback_state{};
    state->channel = played;
    fuzz_mapping(data, size, state);
    playback_start(state);
    for (int n = 0; n < 100000 && playback_step(global_pbs, false); ++n) {
    }
    playback_stop(true);
    return 0;
}
