/*
 * Tests the records behind a document's masks: the channels owned by the canvas or by a layer, and
 * the list of entries that names, orders, shows and selects them. Channels are made first and
 * mask_list_reset then rebuilds the entries, so an entry pointer lasts only until the next rebuild
 * while the channel behind it stays. Reads of channel pixels, source menus and reverting are
 * covered on the same document, and two plain tests at the end check box clipping and mask
 * blending without it.
 */
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/ClipBoxes.h"
#include "editing/selection/MaskRestore.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/support/platform/MenuTesting.h"

namespace {

short g_last_note = 0;

// Answers in Pascal form, a length byte followed by the characters with no terminator. Unknown
// numbers give an empty string. The leading spaces in two of the texts let them follow a layer's
// name directly, as in "Layer 1 Mask".
void strings(unsigned char* out, short list, short item) {
    const char* text = "";
    if (list == 400 && item == 22) text = "Transparency";
    if (list == 400 && item == 14) text = "Alpha";
    if (list == 400 && item == 23) text = " Channel";
    if (list == 400 && item == 208) text = " Mask";
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

class SelectionRecords : public TileStoreTest {
protected:
    // The tile pool and the string service come before make_picture, because a new document at
    // once gets a canvas entry whose name is looked up through that service.
    void SetUp() override {
        UsePool(20);
        DocumentServices s{};
        install_selection_document_services(s);
        s.get_index_string = strings;
        s.note_alert = [](short n) { g_last_note = n; };
        install_document_services(&s);
        g_last_note = 0;
        c = make_picture(20, 30, "", 0, false);
        canvas::main_buffer = c;
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(c);
        install_document_services(nullptr);
        TileStoreTest::TearDown();
    }
    // Indexes run from 0 without gaps, so the first null ends the list. The pointers are good
    // until the list is next rebuilt.
    std::vector<mask_entry*> List() {
        std::vector<mask_entry*> out;
        for (short i = 0; mask_entry* e = get_nth_mask(c, i); ++i) out.push_back(e);
        return out;
    }
    // A layer in the document with one layer mask and two channels, made current.
    layer* LayerWithMasks() {
        // Callers run mask_list_reset afterwards, before they look up entries for these masks.
        layer* l = make_picture_scrap(20, 30, 0xFF000000);
        l->name = TKVStringUTF8("Layer 1");
        l->bounds = {0, 0, 20, 30};
        c->AppendChild(l);
        EXPECT_TRUE(initialize_layer_mask(l, l->bounds, c->bounds, 255));
        new_user_mask(c, l, nullptr);
        new_user_mask(c, l, nullptr);
        set_floating_picture(c, l);
        return l;
    }
    canvas* c = nullptr;
};

TEST_F(SelectionRecords, ChannelsAreNamedInOrderAndLimitedToThirtyTwo) {
    user_mask* first = new_user_mask(c, c, nullptr);
    user_mask* second = new_user_mask(c, c, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->name), "Alpha 1");
    EXPECT_EQ(std::string(second->name), "Alpha 2");
    EXPECT_EQ(first->color, 0xFFFF0000u);
    EXPECT_EQ(first->opacity, 0x8000);
    // Four values to a word, starting at 0.
    EXPECT_EQ(first->pixels->GetConstValue(), 0u);
    EXPECT_EQ(load_pixel_mask(c, first, 29, 19), 0);
    // Starts at 2 because two channels exist already. The one after the limit is refused with null
    // and an alert, and the count stays as it was.
    for (int i = 2; i < kMaxUserMasks; ++i) ASSERT_NE(new_user_mask(c, c, nullptr), nullptr);
    EXPECT_EQ(new_user_mask(c, c, nullptr), nullptr);
    EXPECT_EQ(g_last_note, kTooManyChannelsAlert);
    EXPECT_EQ(countqueue(&c->masks), kMaxUserMasks);
    // A layer has its own thirty-two, named after it.
    layer* l = make_picture_scrap(5, 5, 0);
    l->name = TKVStringUTF8("Sky");
    c->AppendChild(l);
    user_mask* own = new_user_mask(c, l, nullptr);
    ASSERT_NE(own, nullptr);
    // The limit is counted for each owner, but the number in the name carries on from the
    // document's thirty-two channels.
    EXPECT_EQ(std::string(own->name), "Sky Channel 33");
    // The length byte \x50 announces 80 characters, and the name kept is cut to kMaskNameLength.
    // The escape ends at the first x, since x is not a hexadecimal digit.
    const unsigned char long_name[] = "\x50xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    EXPECT_EQ(std::string(new_user_mask(c, l, long_name)->name).size(), size_t(kMaskNameLength));
}

TEST_F(SelectionRecords, ListOrderIndexingAndScriptOrdinals) {
    for (int i = 0; i < 3; ++i) new_user_mask(c, c, nullptr);
    layer* l = LayerWithMasks();
    mask_list_reset();
    const std::vector<mask_entry*> list = List();
    // One canvas entry, the layer's mask and two channels, then the three canvas channels: 1 + 1 +
    // 2 + 3 = 7.
    ASSERT_EQ(list.size(), 7u);
    const mask_type kinds[] = {kMaskCanvas,       kMaskLayerMask,     kMaskLayerChannel,
                               kMaskLayerChannel, kMaskCanvasChannel, kMaskCanvasChannel,
                               kMaskCanvasChannel};
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->kind, kinds[i]) << i;
    EXPECT_EQ(list[1]->mask, l->mask);
    EXPECT_EQ(std::string(list[1]->name), "Layer 1 Mask");
    // The index counts from 1 past the canvas entry, so 0 finds nothing. With true the layer's
    // mask is skipped as well, and 1 becomes its first channel.
    EXPECT_EQ(get_indexed_mask(1, false), list[1]);
    EXPECT_EQ(get_indexed_mask(1, true), list[2]);
    EXPECT_EQ(get_indexed_mask(0, false), nullptr);
    EXPECT_EQ(get_indexed_mask(7, false), nullptr);
    EXPECT_EQ(get_nth_mask(c, -1), nullptr);
    // Script ordinals count from 1 within one kind: the canvas channels begin at list[4], so
    // list[5] is the second. Ordinal 0 stands for the canvas entry itself.
    EXPECT_EQ(get_mask_script_index(list[5]), 2);
    EXPECT_EQ(get_scripted_mask(kMaskCanvasChannel, 2), list[5]);
    EXPECT_EQ(get_scripted_mask(kMaskCanvasChannel, 0), list[0]);
    EXPECT_EQ(find_mask_entry_from_user_mask(list[3]->mask), list[3]);
    EXPECT_EQ(new_mask(c, c, kMaskFloaterTransparency, nullptr, nullptr), nullptr);

    // The selection survives a rebuild; the deleted last entry hands it to the one before.
    select_mask(c, list[5]);
    // Remembers the channel rather than its entry, as the rebuild replaces the entries and leaves
    // the channels alone.
    user_mask* chosen = list[5]->mask;
    mask_list_reset();  // the entries are made anew
    ASSERT_NE(c->selected_mask, nullptr);
    EXPECT_EQ(c->selected_mask->mask, chosen);
    mask_entry* last = get_nth_mask(c, 6);
    select_mask(c, last);
    delete_mask(c, last);
    EXPECT_EQ(c->selected_mask, get_nth_mask(c, 5));
    EXPECT_EQ(c->selected_mask->selected, 1);

    // Channels changed behind the list's back are found out of step: the layer's deleted one
    // goes, and the canvas channel whose entry alone was deleted comes back.
    user_mask* gone = reinterpret_cast<user_mask*>(l->masks.next);
    delete_user_mask(l, gone);
    synchronize_mask_list_items();
    // Six entries were left after the deletion above. One goes with the layer's channel and one
    // returns for the canvas channel that still exists, so the count is 6 again.
    EXPECT_EQ(num_masks(c), 6);
    EXPECT_EQ(find_mask_entry_from_user_mask(gone), nullptr);
}

TEST_F(SelectionRecords, ShowingMasks) {
    user_mask* a = new_user_mask(c, c, nullptr);
    user_mask* b = new_user_mask(c, c, nullptr);
    layer* l = LayerWithMasks();
    mask_list_reset();
    mask_entry* layer_mask_entry = get_nth_mask(c, 1);
    mask_entry* layer_channel = get_nth_mask(c, 2);
    // The answer is the number of masks now shown: 1 here, and 2 once both canvas channels are on.
    EXPECT_EQ(set_mask_visibility(c, layer_mask_entry, true), 1);
    EXPECT_EQ(l->mask_shown, 1);
    // One layer entry shown at a time.
    set_mask_visibility(c, layer_channel, true);
    EXPECT_EQ(l->mask->visible, 0);
    EXPECT_TRUE(mask_is_visible(layer_channel));
    set_mask_visibility(c, layer_channel, false);
    // Canvas channels show together.
    set_mask_visibility(c, find_mask_entry_from_user_mask(a), true);
    EXPECT_EQ(set_mask_visibility(c, find_mask_entry_from_user_mask(b), true), 2);
    EXPECT_EQ(a->visible, 1);
    // Hiding the image needs exactly one mask shown.
    EXPECT_EQ(set_mask_visibility(c, get_nth_mask(c, 0), false), 2);
    EXPECT_EQ(c->mask_view, 0);
    set_mask_visibility(c, find_mask_entry_from_user_mask(b), false);
    set_mask_visibility(c, get_nth_mask(c, 0), false);
    EXPECT_EQ(c->mask_view, 1);
    EXPECT_EQ(c->mask_view_aux, 0);
    EXPECT_FALSE(mask_is_visible(get_nth_mask(c, 0)));
    EXPECT_EQ(get_visible_user_mask(c), a);
}

TEST_F(SelectionRecords, TheDropperSamplesTheMaskWhileOneShowsAloneOrALayerMaskShows) {
    user_mask* a = new_user_mask(c, c, nullptr);
    layer* l = LayerWithMasks();
    mask_list_reset();
    mask_entry* layer_mask_entry = get_nth_mask(c, 1);
    mask_entry* channel = find_mask_entry_from_user_mask(a);
    EXPECT_FALSE(view_samples_mask(c));
    // A channel shown over the image is not enough; shown alone it is.
    set_mask_visibility(c, channel, true);
    select_mask(c, channel);
    EXPECT_FALSE(view_samples_mask(c));
    set_mask_visibility(c, get_nth_mask(c, 0), false);
    EXPECT_TRUE(view_samples_mask(c));
    // Brings the image back before the channel is hidden, so that the view is not left with
    // neither of them.
    set_mask_visibility(c, get_nth_mask(c, 0), true);
    set_mask_visibility(c, channel, false);
    EXPECT_FALSE(view_samples_mask(c));
    // The layer's mask selected: sampled while it shows, not while it is hidden.
    select_mask(c, layer_mask_entry);
    EXPECT_FALSE(view_samples_mask(c));
    // A layer's mask is sampled while it shows over the image, where a channel had to be shown
    // alone.
    set_mask_visibility(c, layer_mask_entry, true);
    EXPECT_EQ(l->mask_shown, 1);
    EXPECT_TRUE(view_samples_mask(c));
    set_mask_visibility(c, layer_mask_entry, false);
    EXPECT_FALSE(view_samples_mask(c));
}

TEST_F(SelectionRecords, ChannelReadsStayInsideThePlane) {
    user_mask* m = new_user_mask(c, c, nullptr);
    std::vector<UInt8> row(30);
    // Each column holds 8 times its number, so a value read back tells which column it came from.
    // The last one, 29 * 8 = 232, still fits in a byte.
    for (int x = 0; x < 30; ++x) row[size_t(x)] = UInt8(x * 8);
    for (short y = 0; y < 20; ++y) RIP_pb_put_mask_packed(m->pixels, y, 0, 30, row.data());
    // Without a pattern the two sides differ: left of the plane reads 0, while right of it reads
    // the last column.
    EXPECT_EQ(load_pixel_mask(c, m, -1, 5), 0);
    EXPECT_EQ(load_pixel_mask(c, m, 400, 5), 29 * 8);
    c->pattern_flag = 1;
    c->pattern_type = 1;
    // A pattern wraps around, so column -1 is column 29.
    EXPECT_EQ(load_pixel_mask(c, m, -1, 5), 29 * 8);
    c->pattern_type = 2;
    c->pattern_shift = 3;
    EXPECT_EQ(load_pixel_mask(c, m, 0, 25), 3 * 8);  // one tile down is shifted by 3
    c->pattern_flag = 0;
    EXPECT_EQ(pb_get_tmap_mask(c, m, 0, 0), 0u);
    // Coordinates are 16.16 fixed point with pixel centres at the halves. At 2.5 the read falls on
    // column 2 and gives 16; at 3.0 it lies midway between columns 2 and 3, so 16 and 24 blend to
    // 20.
    EXPECT_EQ(pb_get_tmap_mask(c, m, (2 << 16) + 0x8000, 0), UInt32(16) << 24);
    EXPECT_EQ(pb_get_tmap_mask(c, m, (2 << 16) + 0x10000, 0) >> 24, 20u);
    // Clamped to just inside the last column.
    EXPECT_EQ(pb_get_tmap_mask(c, m, 40 << 16, 40 << 16) >> 24, 29u * 8 - 1);
    // Clearing raises to 255 within the plane only.
    clear_user_mask_rect(m, Rect{-10, -10, 2, 2});
    EXPECT_EQ(load_pixel_mask(c, m, 1, 1), 255);
    // Right and bottom are exclusive, so the clearing ends at column and row 1 and pixel (2, 2)
    // keeps 2 * 8.
    EXPECT_EQ(load_pixel_mask(c, m, 2, 2), 16);
    UInt32 words[4] = {0, 0, 0, 0};
    // Reads four pixels of row 5 from column 1 on, with the value in the top byte: words[1] is
    // column 2 and words[3] is column 4, which holds 32. Packing and unpacking in place has to
    // give the same words back.
    get_mask_span(m, 5, 1, 4, words, 3);
    EXPECT_EQ(words[1], UInt32(16) << 24);
    pack_mask(words, 4);
    unpack_mask(words, 4);
    EXPECT_EQ(words[3], UInt32(32) << 24);
}

TEST_F(SelectionRecords, NewDocumentGetsItsCanvasEntrySelected) {
    ASSERT_NE(c->selected_mask, nullptr);
    EXPECT_EQ(c->selected_mask->kind, kMaskCanvas);
    EXPECT_EQ(std::string(c->selected_mask->name), "Transparency");
    EXPECT_EQ(countqueue(&c->mask_list), 1);
}

// A source menu gets the channel names after the document's own entry: behind a separator only
// when the menu has items and there are names; the answer is the selected one's position.
TEST_F(SelectionRecords, SourceMenusListTheChannelsAfterTheDocument) {
    using Texts = std::vector<std::string>;
    const struct Case {
        const char* what;
        int builtin, channels, selected;  // selected: 0 the document, n the n-th channel
        Texts items;
        short answer;
    } cases[] = {
        {"no channels", 2, 0, 0, {"A", "B"}, 0},
        {"empty menu", 0, 2, 0, {"Alpha 1", "Alpha 2"}, 0},
        {"second chosen", 2, 2, 2, {"A", "B", "-", "Alpha 1", "Alpha 2"}, 2},
        {"first chosen", 1, 3, 1, {"A", "-", "Alpha 1", "Alpha 2", "Alpha 3"}, 1},
    };
    for (const Case& k : cases) {
        // A new document for each case, as channels made in the fixture's own would pile up from
        // one case to the next.
        canvas* doc = make_picture(20, 30, "", 0, false);
        ASSERT_NE(doc, nullptr);
        // stuff_mask_menu is given no document and works on the current one.
        canvas::main_buffer = doc;
        for (int i = 0; i < k.channels; ++i) new_user_mask(doc, doc, nullptr);
        mask_list_reset();
        // Without layer masks the channels follow the canvas entry directly, so the n-th channel
        // has index n and 0 is the document.
        select_mask(doc, get_nth_mask(doc, short(k.selected)));
        MenuRef menu = NewMenu(900, reinterpret_cast<const unsigned char*>("\x01M"));
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < k.builtin; ++i) {
            const unsigned char item[2] = {1, UInt8('A' + i)};
            AppendMenuItemText(menu, item);
        }
        EXPECT_EQ(stuff_mask_menu(menu), k.answer) << k.what;
        EXPECT_EQ(menu_item_texts(menu), k.items) << k.what;
        DisposeMenu(menu);
        // The fixture's document becomes current again before this one is freed, so the global
        // does not point at a disposed picture.
        canvas::main_buffer = c;
        dispose_picture(doc);
    }
    // A name is a name, never menu commands.
    const auto* odd = reinterpret_cast<const unsigned char*>("\x07(-/x;!y");
    new_user_mask(c, c, odd);
    mask_list_reset();
    MenuRef menu = NewMenu(901, reinterpret_cast<const unsigned char*>("\x01M"));
    EXPECT_EQ(stuff_mask_menu(menu), 0);
    EXPECT_EQ(menu_item_texts(menu), Texts{"(-/x;!y"});
    DisposeMenu(menu);
    EXPECT_EQ(stuff_mask_menu(nullptr), 0);
}

TEST_F(SelectionRecords, RevertLeavesOneFreshMaskAndNoSelection) {
    new_user_mask(c, c, nullptr);
    mask_list_reset();
    c->selection_flags[kSelDrawModeOn] = 1;
    c->selection_flags[kSelSelectionActive] = 1;
    c->selection_state = 1;
    // The picture is reverted in place: the same pointer comes back, so references to the document
    // stay good while its masks and selection flags are reset.
    ASSERT_EQ(revert_picture(20, 30, true), c);
    EXPECT_EQ(c->selection_flags[kSelSelectionActive], 0);
    EXPECT_EQ(countqueue(&c->mask_list), 1);
    EXPECT_EQ(c->selection_flags[kSelDrawModeOn], 0);
}

TEST(ClipBoxes, SourceAndDestinationShrinkAlike) {
    // The destination starts 5 columns left of the edge, so 5 come off the width and the source
    // moves right by the same 5. At the bottom, row 95 of 100 leaves room for 5 of the 10 rows,
    // and the source's top stays put.
    int sx = 0, sy = 0, w = 20, h = 10, dx = -5, dy = 95;
    clip_boxes(&sx, &sy, &w, &h, &dx, &dy, 100, 100, 100, 100);
    EXPECT_EQ(sx, 5);
    EXPECT_EQ(w, 15);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(h, 5);
    int a = 0, b = 0, ww = 5, hh = 5, c = 200, d = 0;
    // A destination that begins at column 200 of 100 is wholly outside, and the width comes out as
    // 0 rather than negative.
    clip_boxes(&a, &b, &ww, &hh, &c, &d, 100, 100, 100, 100);
    EXPECT_EQ(ww, 0);
}

TEST(MaskRestore, MaskByteDecidesNewOrSaved) {
    UInt32 v[3] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
    // The top byte of a saved pixel is its weight: 0 keeps the new value and 0xFF takes the saved
    // one. At 0x80, white over saved black leaves 255 * 127 / 255 = 127, which is 0x7F.
    const UInt32 saved[3] = {0x00000000, 0xFF000000, 0x80000000};
    mask_restore(v, saved, 3);
    EXPECT_EQ(v[0], 0x00FFFFFFu);
    EXPECT_EQ(v[1], 0xFF000000u);
    EXPECT_EQ(v[2] >> 24, 0x80u);
    EXPECT_EQ(v[2] & 0xFF, 0x7Fu);
}

}  // namespace
