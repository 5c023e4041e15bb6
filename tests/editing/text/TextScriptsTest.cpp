#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "core/fonts/FontList.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/shapes/PackedShape.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/CText.h"
#include "editing/text/DTShape.h"
#include "editing/text/FontMenu.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/TextRecorders.h"
#include "editing/text/TextScripts.h"
#include "editing/text/TextSettings.h"
#include "editing/text/TextSnapshots.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptTextOutput.h"

namespace {

char gEditArea;  // stands for the window that shows the document

class TextScripts : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        install_collecting_script_services();
        path = tmp / "Scripts.rsrc";
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
        spec.name[0] = UInt8(std::strlen("Scripts.rsrc"));
        std::memcpy(spec.name + 1, "Scripts.rsrc", spec.name[0]);
        ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'RSRC', 0), noErr);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        library = FSOpenResFile(&ref, fsRdWrPerm);
        ASSERT_NE(library, kResFileNotOpened);
        SetSessionRsrcid(library);
        initqueue(&session_channels);
        broadcasting_suspended = false;
        clear_script_handlers();
        install_text_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        install_text_undo_services();
        DocumentServices d{};
        install_text_document_services(d);
        install_document_services(&d);
        if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
        MakeSharedDTBezierEvaluator();
        kept = the_font_list;
        fonts = std::make_unique<CFontList>(TFontList::GetFontList(), the_scan_converter);
        the_font_list = fonts.get();
    }
    void TearDown() override {
        for (canvas* d : docs) d->edit_area = nullptr;
        clear_script_handlers();
        terminate_script_tables();
        kill_all_sessions();
        CloseAllResFiles();
        SetSessionRsrcid(-1);
        install_script_services(nullptr);
        UndoTest::TearDown();
        fonts.reset();
        the_font_list = kept;
        text_settings = kept_settings;
    }
    canvas* Shown(short h, short w) {
        canvas* d = Doc(h, w, 0xFFFFFFFF);
        d->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        return d;
    }
    static session_channel* Recording() {
        session_channel* c = token_start(0, 1);
        c->flags |= kChannelReceivesBroadcast;
        return c;
    }
    static std::vector<UInt8> Stop(session_channel* c) {
        std::vector<UInt8> bytes = written_bytes(c);
        token_end(c);
        session_free(c);
        return bytes;
    }
    // Every token of a stream handed to its handler in mode; false at the first that fails.
    static bool Each(const std::vector<UInt8>& bytes, short mode) {
        session_channel r;
        open_reading_channel(r, bytes);
        bool ok = true;
        for (;;) {
            token_header h{};
            if (session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
            const long start = get_session_offset(&r);
            script_handler handler = script_handler_for(&h);
            if (!handler || !handler(mode, &r, &h, nullptr, false)) {
                ok = false;
                break;
            }
            session_address(&r, start);
            if (!skip_token(&r, &h)) break;
        }
        session_term(&r);
        return ok;
    }
    static bool Play(const std::vector<UInt8>& bytes) { return Each(bytes, kScriptPlay); }
    static std::string Text(const std::vector<UInt8>& bytes) {
        static char out[8192];
        std::memset(out, 0, sizeof out);
        ochan = fmemopen(out, sizeof out, "w");
        const bool ok = Each(bytes, kScriptTokenToText);
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? std::string(out) : "(failed)";
    }
    std::vector<UInt8> Tokens(const std::string& text, bool* ok = nullptr) {
        const std::string p = tmp / "script.txt";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        session_channel* c = token_start(0, 1);
        const bool done = text_file_to_session(c, p.c_str());
        if (ok) *ok = done;
        return Stop(c);
    }
    static std::vector<UInt32> Pixels(text_cruiser* l, int w, int h) {
        std::vector<UInt32> px(size_t(w * h), 0xFF000000u);
        DTAffine2D view;
        view.InitIdent();
        l->text->Render(view, px.data(), w, h, Rect{0, 0, short(h), short(w)}, false);
        return px;
    }
    static text_cruiser* Current(canvas* d) {
        return d->floating_picture && d->floating_picture->kind == kCruiserText
                   ? static_cast<text_cruiser*>(d->floating_picture)
                   : nullptr;
    }

    TestTempFolder tmp;
    std::string path;
    ResFileRefNum library = kResFileNotOpened;
    CFontList* kept = nullptr;
    const text_settings_values kept_settings = text_settings;
    std::unique_ptr<CFontList> fonts;
};

// What is typed and edited into a new text layer is recorded; played into another document it
// makes the same layer, with the same text, settings and pixels.
TEST_F(TextScripts, ARecordedTextPlaysBackIntoTheSameLayer) {
    canvas* a = Shown(64, 160);
    session_channel* rec = Recording();
    text_cruiser* made = create_text_layer(a, Fixed(10 << 16), Fixed(40 << 16));
    ASSERT_NE(made, nullptr);
    for (UInt32 c : {UInt32('A'), UInt32(0xE9), UInt32(0x20AC)}) insert_text_character(a, c);
    text_tool_return(a);
    for (UInt32 c : {UInt32('B'), UInt32('C'), UInt32('D')}) insert_text_character(a, c);
    delete_text_character(a);
    CTextPlacement* p = made->text->placement;
    p->SetSelection(0, 1);
    p->PasteInner("Zy");
    p->SetSelection(1, 2);
    p->Clear();
    update_text_layer_name(made);
    // What the settings controls do with a change: the layer's settings recorded whole.
    made->text->SetPointSize(30);
    made->text->SetTracking(0.25f);
    rec_text_parameter_change(made);
    made->text->UpdateFloaterBounds();
    const std::vector<UInt8> script = Stop(rec);
    ASSERT_EQ(made->text->GetText(), "Z\xC3\xA9\xE2\x82\xAC\rBC");

    canvas* b = Shown(64, 160);
    ASSERT_TRUE(Play(script)) << Text(script);
    text_cruiser* played = Current(b);
    ASSERT_NE(played, nullptr);
    EXPECT_NE(played, made);
    EXPECT_EQ(played->text->GetText(), made->text->GetText());
    EXPECT_EQ(std::string(played->name), std::string(made->name));
    EXPECT_FLOAT_EQ(played->text->GetPointSize(), 30);
    EXPECT_FLOAT_EQ(played->text->GetTracking(), 0.25f);
    EXPECT_EQ(played->text->GetFontName(), made->text->GetFontName());
    const std::vector<UInt32> want = Pixels(made, 160, 64), got = Pixels(played, 160, 64);
    EXPECT_NE(std::count(want.begin(), want.end(), 0xFF000000u), long(want.size()));
    EXPECT_EQ(got, want);
    // Each played edit is its own undo step, as typing is; a settings change played is none.
    undo(false);
    EXPECT_EQ(played->text->GetText(), "Zy\xC3\xA9\xE2\x82\xAC\rBC");
    EXPECT_FLOAT_EQ(played->text->GetPointSize(), 30);
}

// Each token's text form reads back into the same token; lengths follow the text and the path.
TEST_F(TextScripts, TheTextFormReadsBackIntoTheSameTokens) {
    const std::string text =
        "text_create x 10.5 y 20\n"
        "text_char start 2 end 5 ch 8364\n"
        "text_delete start 1 end 1\n"
        "text_cut start 0 end 3\n"
        "text_clear start 0 end 2\n"
        "text_paste start 0 end 0 text \"abc\"\n"
        "text_paste start 1 end 1 text \"abcd\"\n"
        "text_to_layers\n"
        "text_to_shapes\n"
        "delete_text_character n_shapes 1\n"
        "text_curve_change origin x 10 y 20 n_beziers 2 angle 0.5 centering 3\n"
        " control_point_1 x 1 y 2 control_point_2 x 3 y 4 end_point x 5 y 6 bezier_type 1\n"
        " control_point_1 x 7 y 8 control_point_2 x 9 y 10 end_point x 11 y 12 bezier_type 2\n"
        "text_parameter_change origin x 12 y 40 font \"Sans\" justification 1 point_size 24\n"
        "  ratio 0.5 angle 0.25 slant 0 tracking 0.06 leading 1 shadow_method 1\n"
        "  curve_mode 0 centering 0 color red 255 green 0 blue 17 opacity 0.5 composite_method 3\n"
        "  blur 0 blur_method 0 motion_dir 0 shadow_color red 0 green 0 blue 0 shadow_opacity 1\n"
        "  shadow_composite_method 0 shadow_blur 2 shadow_blur_method 1 shadow_motion_dir 0\n"
        "  shadow_offset x 4 y 4\n"
        "end_text_parameter_change\n"
        "type_text_character size 4\n"
        "  hex_data  0001ABCD\n";
    bool ok = false;
    const std::vector<UInt8> tokens = Tokens(text, &ok);
    ASSERT_TRUE(ok) << gScriptErrors.size();
    EXPECT_EQ(Text(tokens), text);
    EXPECT_EQ(Tokens(Text(tokens)), tokens);
    // The lengths, token by token: padding of the pasted texts, and the path's 28 bytes a
    // segment.
    std::vector<SInt32> lengths;
    for (size_t at = 0; at + 8 <= tokens.size();) {
        const SInt32 n = SInt32(tokens[at + 4]) << 24 | SInt32(tokens[at + 5]) << 16 |
                         SInt32(tokens[at + 6]) << 8 | SInt32(tokens[at + 7]);
        lengths.push_back(n);
        if (n < 8) break;
        at += size_t(n);
    }
    EXPECT_EQ(lengths, (std::vector<SInt32>{16, 16, 12, 12, 12, 18, 20, 8, 8, 10, 88, 172, 16}));

    // Values between the steps of a short decimal form keep every bit through their text: a
    // position of 10.03 pixels, not 10.0, and floats that need all their digits.
    const std::vector<UInt8> fine = Tokens(
        "text_create x 10.03 y 7.77777\n"
        "text_curve_change origin x 10.3333333 y -0.1 n_beziers 1 angle 0.123456789 centering 3.1\n"
        " control_point_1 x 1.7 y 2.01 control_point_2 x 3.3 y 4 end_point x 5 y 6e-07 bezier_type 1\n"
        "text_parameter_change origin x 12.345678 y 40.1 font \"Sans\" justification 1 point_size 24.3\n"
        "  ratio 0.333333333 angle 1.2345678 slant 0.1 tracking 0.0625 leading 1.05 shadow_method 1\n"
        "  curve_mode 0 centering 0.7 color red 255 green 0 blue 17 opacity 0.3 composite_method 3\n"
        "  blur 0.01 blur_method 0 motion_dir 2.2 shadow_color red 0 green 0 blue 0 shadow_opacity 0.9\n"
        "  shadow_composite_method 0 shadow_blur 2.5 shadow_blur_method 1 shadow_motion_dir 0.3\n"
        "  shadow_offset x 4.1 y -4.9\n"
        "end_text_parameter_change\n",
        &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Tokens(Text(fine)), fine) << Text(fine);

    // Bounded values are held to their bounds.
    const std::vector<UInt8> held = Tokens(
        "text_create x 20000 y -3\n"
        "text_parameter_change origin x 0 y 0 font \"\" justification 0 point_size 12\n"
        "  ratio 0.5 angle 0 slant 0 tracking 0 leading 1 shadow_method 0\n"
        "  curve_mode 0 centering 0 color red 300 green 0 blue 0 opacity 1.5 composite_method 0\n"
        "  blur 0 blur_method 0 motion_dir 0 shadow_color red 0 green 0 blue 0 shadow_opacity 1\n"
        "  shadow_composite_method 0 shadow_blur 0 shadow_blur_method 0 shadow_motion_dir 0\n"
        "  shadow_offset x 4 y 4\n"
        "end_text_parameter_change\n");
    const std::string shown = Text(held);
    EXPECT_NE(shown.find("text_create x 16382 y 0\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("color red 255 green 0 blue 0 opacity 1 "), std::string::npos) << shown;
}

// A font name is written escaped, so that one holding a quote, a backslash or a control
// character reads back into the same name; an older text's lone backslash stays itself.
TEST_F(TextScripts, FontNamesReadBackWhateverTheyHold) {
    const std::string rest =
        " justification 0 point_size 12\n"
        "  ratio 0.5 angle 0 slant 0 tracking 0 leading 1 shadow_method 0\n"
        "  curve_mode 0 centering 0 color red 0 green 0 blue 0 opacity 1 composite_method 0\n"
        "  blur 0 blur_method 0 motion_dir 0 shadow_color red 0 green 0 blue 0 shadow_opacity 1\n"
        "  shadow_composite_method 0 shadow_blur 0 shadow_blur_method 0 shadow_motion_dir 0\n"
        "  shadow_offset x 0 y 0\n"
        "end_text_parameter_change\n";
    const struct {
        const char* written;  // as the text holds it
        const char* name;
        bool canonical;  // written back the same
    } cases[] = {
        {"\"Sans\"", "Sans", true},
        {"\"My \\\"Quoted\\\" Font\"", "My \"Quoted\" Font", true},
        {"\"Back\\\\slash\\\\\"", "Back\\slash\\", true},
        {"\"Tab\\x09Font\"", "Tab\tFont", true},
        {"\"Old\\Name\"", "Old\\Name", false},  // as older texts wrote it
    };
    for (const auto& c : cases) {
        const std::string text =
            std::string("text_parameter_change origin x 0 y 0 font ") + c.written + rest;
        bool ok = false;
        const std::vector<UInt8> tokens = Tokens(text, &ok);
        ASSERT_TRUE(ok) << c.written;
        ASSERT_GE(tokens.size(), 16u + 64u);
        EXPECT_STREQ(reinterpret_cast<const char*>(tokens.data() + 16), c.name) << c.written;
        if (c.canonical) {
            EXPECT_EQ(Text(tokens), text);
        }
        EXPECT_EQ(Tokens(Text(tokens)), tokens) << Text(tokens);
    }
    bool ok = true;
    Tokens(std::string("text_parameter_change origin x 0 y 0 font \"A\\x00B\"") + rest, &ok);
    EXPECT_FALSE(ok) << "a name cut short by a zero byte";
}

// Lines that no token can hold are refused with their error.
TEST_F(TextScripts, LinesOutsideWhatATokenHoldsAreRefused) {
    for (const char* line :
         {"text_char start 0 end 0 ch 55296\n",  // a surrogate half is no character
          "text_paste start 0 end 0 text \"\"\n",
          "text_curve_change origin x 0 y 0 n_beziers 1 angle 0 centering 0\n"
          " control_point_1 x 0 y 0 control_point_2 x 0 y 0 end_point x 1 y 0 bezier_type 7\n",
          "type_text_character size 4\n  hex_data  00zz\n"}) {
        bool ok = true;
        Tokens(line, &ok);
        EXPECT_FALSE(ok) << line;
    }
}

std::vector<UInt8> Token(short number, std::vector<UInt8> data, SInt32 length = -1) {
    const SInt32 n = length >= 0 ? length : SInt32(8 + data.size());
    std::vector<UInt8> t{UInt8(number >> 8), UInt8(number), 0, 0, UInt8(n >> 24), UInt8(n >> 16),
                         UInt8(n >> 8), UInt8(n)};
    t.insert(t.end(), data.begin(), data.end());
    return t;
}

std::vector<UInt8> Be16(int v) { return {UInt8(v >> 8), UInt8(v)}; }
std::vector<UInt8> Be32(SInt32 v) { return {UInt8(v >> 24), UInt8(v >> 16), UInt8(v >> 8), UInt8(v)}; }
std::vector<UInt8> BeFloat(float f) {
    SInt32 bits;
    std::memcpy(&bits, &f, 4);
    return Be32(bits);
}

// A pasted text with quotes and line breaks, or longer than a quoted string holds, is written
// escaped and reads back byte for byte, up to the token's limit.
TEST_F(TextScripts, PastedTextOfAnyFormReadsBackWhole) {
    const std::string quoted = "say \"hi\"\rnext line\nand a tab\t";
    std::string longest(1023, 'x');
    for (size_t i = 0; i < longest.size(); i += 97) longest[i] = '"';
    for (const std::string& pasted : {quoted, std::string(256, 'a'), longest, std::string("\xC3\xA9")}) {
        const std::vector<UInt8> token = Token(317, [&] {
            // Sized first and copied into: g++ takes an insertion after the six header bytes
            // for a write past them.
            std::vector<UInt8> d(6 + pasted.size() + 1 + (pasted.size() % 2 == 0), 0);
            const UInt8 head[6] = {0, 1, 0, 2, UInt8(pasted.size() >> 8), UInt8(pasted.size())};
            std::copy(head, head + 6, d.begin());
            std::copy(pasted.begin(), pasted.end(), d.begin() + 6);
            return d;
        }());
        const std::string shown = Text(token);
        bool ok = false;
        EXPECT_EQ(Tokens(shown, &ok), token) << shown;
        EXPECT_TRUE(ok) << shown;
    }
    // A quoted text the old form wrote still reads; a size past the limit or a short block fails.
    bool ok = false;
    Tokens("text_paste start 0 end 0 text \"abc\"\n", &ok);
    EXPECT_TRUE(ok);
    for (const char* line : {"text_paste start 0 end 0 size 1024\n  hex_data  41\n",
                             "text_paste start 0 end 0 size 3\n  hex_data  4142\n",
                             "text_paste start 0 end 0 size 2\n  hex_data  4100\n",
                             "text_paste start 0 end 0 size 2\n  hex_data  41zz\n"}) {
        Tokens(line, &ok);
        EXPECT_FALSE(ok) << line;
    }
}

template <typename... V>
std::vector<UInt8> Join(V... parts) {
    std::vector<UInt8> out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
}

// A played token is checked field by field before anything changes: its length, its ranges
// (also against the text's characters) and its numbers; a refused token leaves the text as it
// was. Playing text_char replaces the selection it names and records itself again.
TEST_F(TextScripts, PlayedTokensAreCheckedBeforeTheyChangeAnything) {
    canvas* d = Shown(64, 160);
    text_cruiser* l = create_text_layer(d, Fixed(10 << 16), Fixed(40 << 16));
    ASSERT_NE(l, nullptr);
    for (char c : std::string("abcdefg")) insert_text_character(d, UInt32(c));
    const std::vector<UInt8> parameters = [&] {
        session_channel* rec = Recording();
        rec_text_parameter_change(l);
        return Stop(rec);
    }();
    ASSERT_EQ(parameters.size(), 172u);
    auto with = [&](size_t at, std::vector<UInt8> bytes) {
        std::vector<UInt8> t = parameters;
        std::copy(bytes.begin(), bytes.end(), t.begin() + long(at));
        return t;
    };
    const float nan = std::nanf("");
    const std::vector<std::vector<UInt8>> refused = {
        Token(kTextCharToken, Join(Be16(0), Be16(1), Be32(65)), 18),  // longer than it is
        Token(kTextCharToken, Join(Be16(0), Be16(1))),                // shorter
        Token(kTextCharToken, Join(Be16(2), Be16(9), Be32(65))),      // past the 7 characters
        Token(kTextCharToken, Join(Be16(-1), Be16(1), Be32(65))),
        Token(kTextCharToken, Join(Be16(0), Be16(1), Be32(0xDC00))),
        Token(kTextCharToken, Join(Be16(0), Be16(1), Be32(0x110000))),
        Token(kTextDeleteToken, Join(Be16(0), Be16(2000))),
        Token(kTextPasteToken, Join(Be16(0), Be16(1), Be16(3), std::vector<UInt8>{'x', 0, 'y', 0})),
        Token(kTextPasteToken, Join(Be16(0), Be16(1), Be16(3), std::vector<UInt8>{'x', 'y', 'z', 'w'})),
        Token(kTextPasteToken, Join(Be16(0), Be16(1), Be16(2000), std::vector<UInt8>(2002, 'x'))),
        with(84, BeFloat(nan)),                  // point size
        with(84, BeFloat(-4)),
        with(124, BeFloat(1.5f)),                // opacity
        with(80, Be32(9)),                       // justification
        with(16, std::vector<UInt8>(64, 'a')),   // a font name without its end
        Token(kTextCurveChangeToken, Join(BeFloat(0), BeFloat(0), Be32(44), Be32(1), BeFloat(0),
                                          BeFloat(0), std::vector<UInt8>(32, 0))),  // size not 12 + 28n
        Token(kTextCurveChangeToken, Join(BeFloat(0), BeFloat(0), Be32(12 + 28 * 100000),
                                          Be32(100000), BeFloat(0), BeFloat(0))),
        Token(kTextCurveChangeToken, Join(BeFloat(0), BeFloat(0), Be32(40), Be32(1), BeFloat(0),
                                          BeFloat(0), BeFloat(nan), std::vector<UInt8>(24, 0))),
        Token(kTypeCharacterToken, Join(Be32(1000), std::vector<UInt8>(4, 0))),
    };
    const std::string before = l->text->GetText();
    const float size = l->text->GetPointSize();
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_FALSE(Play(refused[i])) << i;
        EXPECT_EQ(l->text->GetText(), before) << i;
        EXPECT_FLOAT_EQ(l->text->GetPointSize(), size) << i;
    }

    session_channel* rec = Recording();
    EXPECT_TRUE(Play(Token(kTextCharToken, Join(Be16(2), Be16(5), Be32(65)))));
    const std::vector<UInt8> again = Stop(rec);
    EXPECT_EQ(l->text->GetText(), "abAfg");
    EXPECT_EQ(Text(again), "text_char start 2 end 5 ch 65\n");
    // Without a text layer a text token is taken and does nothing.
    d->floating_picture = nullptr;
    EXPECT_TRUE(Play(Token(kTextCharToken, Join(Be16(0), Be16(0), Be32(65)))));
    EXPECT_EQ(l->text->GetText(), "abAfg");
}

// A settings snapshot in an undo record: Undo puts the settings back, Redo the changed ones,
// from the one record. A path snapshot does the same for the path and its place; a path change
// played from a script opens no undo record.
TEST_F(TextScripts, SettingsAndPathChangesAreUndoneAndRedone) {
    canvas* d = Shown(64, 160);
    text_cruiser* l = create_text_layer(d, Fixed(10 << 16), Fixed(40 << 16));
    ASSERT_NE(l, nullptr);
    for (char c : std::string("Hi")) insert_text_character(d, UInt32(c));
    CText* t = l->text;
    ASSERT_TRUE(init_operations_undo(kTextParameterChangeToken, d));
    ASSERT_TRUE(add_undo_text_parameters(l));
    done_with_undo();
    t->SetPointSize(48);
    t->SetOpacity(0.25f);
    CPixel red{0};
    red.Put(0x00FF0000u);
    t->ColorChange(red);
    const std::vector<UInt32> changed = Pixels(l, 160, 64);
    undo(false);
    EXPECT_FLOAT_EQ(t->GetPointSize(), 24);
    EXPECT_FLOAT_EQ(t->GetOpacity(), 1);
    EXPECT_EQ(t->GetFill()->Get() & 0xFFFFFF, 0u);
    redo();
    EXPECT_FLOAT_EQ(t->GetPointSize(), 48);
    EXPECT_FLOAT_EQ(t->GetOpacity(), 0.25f);
    EXPECT_EQ(t->GetFill()->Get() & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixels(l, 160, 64), changed);

    // The path: a turned, moved path comes back unturned at its place.
    Vector2D centre;
    t->GetCenter(centre);
    const float angle = t->curve.CurveAngle();
    ASSERT_TRUE(init_operations_undo(kTextCurveChangeToken, d));
    ASSERT_TRUE(add_undo_text_curve_parameters(l));
    done_with_undo();
    t->curve.RotateCurve(0.5);
    t->SetCenter(Vector2D(centre.x + 7, centre.y));
    session_channel* rec = Recording();
    rec_text_curve_change(l);
    const std::vector<UInt8> path = Stop(rec);
    undo(false);
    Vector2D now;
    t->GetCenter(now);
    EXPECT_FLOAT_EQ(now.x, centre.x);
    EXPECT_FLOAT_EQ(t->curve.CurveAngle(), angle);
    const long records = countqueue(&d->undo_queue);
    ASSERT_TRUE(Play(path)) << Text(path);
    t->GetCenter(now);
    EXPECT_FLOAT_EQ(now.x, centre.x + 7);
    EXPECT_FLOAT_EQ(t->curve.CurveAngle(), angle + 0.5f);
    EXPECT_EQ(countqueue(&d->undo_queue), records);
}

// The older text typed as shape layers: its packed shapes play in as the top layer and record
// themselves again, clearing the rectangle and unlisted-path marks of the selection; its deletion
// takes the top layer out, undoably.
TEST_F(TextScripts, TheOlderShapeTextPlaysAndDeletes) {
    canvas* d = Shown(64, 64);
    d->selection_state = 1;
    d->path_flag = 1;
    shape* glyph = shape_maker::Polygon({{2, 2}, {12, 2}, {12, 12}});
    Handle packed = pack_shapes(glyph, 1);
    ASSERT_NE(packed, nullptr);
    const long n = long(GetHandleSize(packed));
    std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*packed), reinterpret_cast<UInt8*>(*packed) + n);
    DisposeHandle(packed);
    glyph->Dispose();
    if (bytes.size() & 1) bytes.push_back(0);
    session_channel* rec = Recording();
    ASSERT_TRUE(Play(Token(kTypeCharacterToken, Join(Be32(SInt32(bytes.size())), bytes))));
    const std::vector<UInt8> again = Stop(rec);
    EXPECT_EQ(again.size(), 12 + bytes.size());
    ASSERT_EQ(countqueue(&d->children), 1);
    cruiser* top = cruiser::FromLink(d->children.previous);
    EXPECT_EQ(top->kind, kCruiserShape);
    EXPECT_EQ(d->floating_picture, top);
    EXPECT_EQ(d->selection_state, 0);
    EXPECT_EQ(d->path_flag, 0);

    EXPECT_TRUE(Play(Token(kTextBackspaceToken, Be16(1))));
    EXPECT_EQ(countqueue(&d->children), 0);
    EXPECT_EQ(d->floating_picture, nullptr);
    undo(false);
    EXPECT_EQ(countqueue(&d->children), 1);
    EXPECT_FALSE(Play(Token(kTextBackspaceToken, Be16(2))));
}

}  // namespace

// The settings controls: a whole slider drag is one undo record and one recorded change, at
// release; with the controls on the shadow only the shadow's blur moves; turning the shadow on
// points the controls at it; a new text takes the settings and plays back the same.
TEST_F(TextScripts, SettingsControlsChangeTheCurrentLayerInOneStep) {
    static std::vector<std::pair<short, long>> shown;
    shown.clear();
    TextControls c;
    c.show_fixed = [](short cat, long v, bool) { shown.push_back({cat, v}); };
    c.show_short = [](short cat, short v, bool) { shown.push_back({cat, v}); };
    c.main_colour = [] { return UInt32(0x00CC2211); };
    install_text_controls(&c);
    canvas* d = Shown(64, 160);
    text_slider_set(kTextPointSize, 30 << 16);
    session_channel* rec = Recording();
    text_cruiser* l = create_text_layer(d, Fixed(10 << 16), Fixed(40 << 16));
    ASSERT_NE(l, nullptr);
    CText* t = l->text;
    EXPECT_FLOAT_EQ(t->GetPointSize(), 30);
    EXPECT_EQ(t->GetFill()->Get() & 0xFFFFFF, 0xCC2211u);
    for (char ch : std::string("Hi")) insert_text_character(d, UInt32(ch));

    const long records = countqueue(&d->undo_queue);
    text_slider_set(kTextPointSize, 40 << 16);
    text_slider_drag(kTextPointSize);
    text_slider_set(kTextPointSize, 48 << 16);
    text_slider_drag(kTextPointSize);
    text_slider_release(kTextPointSize);
    EXPECT_FLOAT_EQ(t->GetPointSize(), 48);
    EXPECT_EQ(countqueue(&d->undo_queue), records + 1);
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(short(kTextPointSizeCategory), long(48 << 16))),
              shown.end());

    set_text_shadow_state(1);
    EXPECT_EQ(GetTextSettingsFor(), 1);
    EXPECT_EQ(t->GetShadowMethod(), 1);
    text_slider_set(kTextBlur, 3 << 16);
    text_slider_release(kTextBlur);
    EXPECT_FLOAT_EQ(t->GetShadowBlurAmplitude(), 3);
    EXPECT_FLOAT_EQ(t->GetBlurAmplitude(), 0);
    set_text_shadow_state(0);
    EXPECT_EQ(GetTextSettingsFor(), 0);
    const std::vector<UInt8> script = Stop(rec);
    const std::string text = Text(script);
    size_t changes = 0;
    for (size_t at = text.find("end_text_parameter_change"); at != std::string::npos;
         at = text.find("end_text_parameter_change", at + 1))
        ++changes;
    // The new text's settings, the drag, the shadow on, the blur, the shadow off.
    EXPECT_EQ(changes, 5u) << text;

    undo(false);  // the shadow off
    undo(false);  // the blur
    undo(false);  // the shadow on
    undo(false);  // the whole drag
    EXPECT_FLOAT_EQ(t->GetPointSize(), 30);
    EXPECT_EQ(t->GetShadowMethod(), 0);

    // Played elsewhere with other settings, the script gives the same text.
    text_slider_set(kTextPointSize, 12 << 16);
    install_text_controls(nullptr);
    canvas* b = Shown(64, 160);
    ASSERT_TRUE(Play(script)) << text;
    text_cruiser* played = Current(b);
    ASSERT_NE(played, nullptr);
    EXPECT_FLOAT_EQ(played->text->GetPointSize(), 48);
    EXPECT_EQ(played->text->GetFill()->Get() & 0xFFFFFF, 0xCC2211u);
}

// The choices shown grey the sliders their switches leave without effect: the blur's direction
// while the blur is not directional, the place along the curve while the text runs straight.
TEST_F(TextScripts, TheChoicesShownGreyWhatTheirSwitchesLeaveWithoutEffect) {
    static std::map<short, bool> enabled;
    enabled.clear();
    TextControls c;
    c.enable = [](short category, bool on) { enabled[category] = on; };
    install_text_controls(&c);
    const text_settings_values kept = text_settings;
    const struct {
        bool directional;
        short curve;
    } cases[] = {{false, 0}, {true, 2}, {false, 1}};
    for (const auto& k : cases) {
        text_settings.directional_blur = k.directional;
        text_settings.curve_style = k.curve;
        enabled.clear();
        show_text_choices();
        ASSERT_EQ(enabled.count(kTextBlurDirectionCategory), 1u);
        EXPECT_EQ(enabled[kTextBlurDirectionCategory], k.directional);
        ASSERT_EQ(enabled.count(kTextCurveCenteringCategory), 1u);
        EXPECT_EQ(enabled[kTextCurveCenteringCategory], k.curve != 0);
    }
    text_settings = kept;
    install_text_controls(nullptr);
}

// Shown before any text is loaded, every slider's field holds its setting (an empty field once
// showed where the opacity was never told).
TEST_F(TextScripts, TheChoicesShownFillEverySlidersField) {
    static std::map<short, long> shown;
    shown.clear();
    TextControls c;
    c.show_fixed = [](short category, long v, bool) { shown[category] = v; };
    install_text_controls(&c);
    const text_settings_values kept = text_settings;
    text_settings.opacity = 0xC000;
    text_settings.blur = 3 << 16;
    show_text_choices();
    EXPECT_EQ(shown[kTextOpacityCategory], 0xC000);
    EXPECT_EQ(shown[kTextBlurCategory], 3 << 16);
    EXPECT_EQ(shown[kTextPointSizeCategory], text_settings.point_size);
    text_settings = kept;
    install_text_controls(nullptr);
}

// Before any text is current the angle beside its label reads a new text's, upright: the label
// never stands bare.
TEST_F(TextScripts, TheAngleLabelShowsANewTextsAngleBeforeAnyText) {
    static std::string angle;
    angle = "unset";
    TextControls c;
    c.show_text = [](short category, const unsigned char* text, bool) {
        if (category == kTextAngleCategory) angle.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    };
    install_text_controls(&c);
    show_text_choices();
    EXPECT_EQ(angle, "0\xC2\xB0");
    // The program's strings give the format: item 106 of list 400, its "%d" the whole degrees
    // (a text's angle of 2π − 0.001 shows 359, one of −0.1 shows 0).
    std::vector<UInt8> list = {0, 106};
    for (int i = 1; i <= 106; ++i) {
        const std::string item = i == 106 ? "angle %d deg" : "";
        list.push_back(UInt8(item.size()));
        list.insert(list.end(), item.begin(), item.end());
    }
    Handle h = NewHandle(Size(list.size()));
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, list.data(), list.size());
    UseResFile(library);
    AddResource(h, FOUR_CHAR_CODE("STR#"), 400, reinterpret_cast<ConstStr255Param>("\x07" "strings"));
    show_text_choices();
    EXPECT_EQ(angle, "angle 0 deg");
    canvas* d = Shown(64, 160);
    text_cruiser* l = create_text_layer(d, Fixed(10 << 16), Fixed(40 << 16));
    ASSERT_NE(l, nullptr);
    const struct {
        float radians;
        const char* shown;
    } angles[] = {{float(2 * M_PI - 0.001), "angle 359 deg"}, {-0.1f, "angle 0 deg"}, {0.5f, "angle 29 deg"}};
    for (const auto& a : angles) {
        l->text->SetAngle(a.radians);
        text_angle_update_proc(false);
        EXPECT_EQ(angle, a.shown) << a.radians;
    }
    install_text_controls(nullptr);
}

// The shadow's offset and colour are settings a new text takes; with a text current each is one
// undo step whose undo leaves the stored place where the shadow shows; while the controls edit
// the shadow the main colour is the shadow's, and the text keeps its own.
TEST_F(TextScripts, TheShadowsOffsetAndColourAreSettingsOfTheirOwn) {
    const text_settings_values kept_settings = text_settings;
    static UInt32 main = 0x00102030;
    TextControls c;
    c.main_colour = [] { return main; };
    install_text_controls(&c);
    canvas* d = Shown(64, 160);
    set_text_shadow_state(1);
    text_slider_set(kTextShadowX, 9 << 16);
    text_slider_set(kTextShadowY, -3 << 16);
    text_shadow_color_change(0xE01010);
    text_cruiser* l = create_text_layer(d, Fixed(10 << 16), Fixed(40 << 16));
    ASSERT_NE(l, nullptr);
    CText* t = l->text;
    Vector2D o;
    t->GetShadowOffset(o);
    EXPECT_EQ(o.x, 9);
    EXPECT_EQ(o.y, -3);
    EXPECT_EQ(t->GetShadowFill()->Get() & 0xFFFFFF, 0xE01010u);
    EXPECT_EQ(t->GetFill()->Get() & 0xFFFFFF, 0x102030u);

    const long records = countqueue(&d->undo_queue);
    text_slider_set(kTextShadowX, 14 << 16);
    text_slider_release(kTextShadowX);
    EXPECT_EQ(countqueue(&d->undo_queue), records + 1);
    EXPECT_EQ(t->GetShadowPosition().h, 14);
    undo(false);
    t->GetShadowOffset(o);
    EXPECT_EQ(o.x, 9);
    EXPECT_EQ(t->GetShadowPosition().h, 9);  // what a saved file keeps

    set_text_settings_for(1);
    main = 0x0020C040;
    text_color_change(false);
    EXPECT_EQ(t->GetShadowFill()->Get() & 0xFFFFFF, 0x20C040u);
    EXPECT_EQ(t->GetFill()->Get() & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(text_shadow_colour(), 0x20C040u);
    set_text_settings_for(0);
    install_text_controls(nullptr);
    text_settings = kept_settings;
}

// A slider let go, or a colour chosen, leaves the layer's old and new area to the window's
// next redraw, three screen pixels round in whole document pixels (six when the window shows
// the document at half size); a drag step draws at once and leaves nothing waiting.
TEST_F(TextScripts, ChangesLetGoLeaveTheirAreaToTheNextRedraw) {
    static std::vector<Rect> waiting;
    waiting.clear();
    struct Kept {
        DocumentServices services = document_services();
        ~Kept() { install_document_services(&services); }
    } kept_services;
    DocumentServices services = document_services();
    services.inval_back = [](canvas*, cruiser*, Rect* area, bool, bool) { waiting.push_back(*area); };
    install_document_services(&services);
    static UInt32 main = 0x00102030;
    TextControls c;
    c.main_colour = [] { return main; };
    install_text_controls(&c);
    canvas* d = Shown(300, 400);
    const CFixedPoint2 anchor{0, 0};
    const Fixed identity[4] = {65536, 0, 0, 65536};
    d->transforms.Init(&anchor, &anchor, 65536 / 2, identity);
    text_cruiser* l = create_text_layer(d, Fixed(120 << 16), Fixed(150 << 16));
    ASSERT_NE(l, nullptr);
    for (char ch : std::string("Hi")) insert_text_character(d, UInt32(ch));
    struct Case {
        const char* what;
        void (*change)();
        bool waits;
    } cases[] = {
        {"a drag step", [] { text_slider_set(kTextPointSize, 40 << 16); text_slider_drag(kTextPointSize); }, false},
        {"the release", [] { text_slider_set(kTextPointSize, 44 << 16); text_slider_release(kTextPointSize); }, true},
        {"a colour dragged", [] { main = 0x00C02030; text_color_change(true); }, false},
        {"the colour let go", [] { main = 0x0020C030; text_color_change(false); }, true},
    };
    for (const Case& k : cases) {
        DTBounds before, after;
        l->text->GetDisplayBounds(before);
        waiting.clear();
        k.change();
        l->text->GetDisplayBounds(after);
        if (!k.waits) {
            EXPECT_TRUE(waiting.empty()) << k.what;
            continue;
        }
        ASSERT_EQ(waiting.size(), 1u) << k.what;
        const Rect& r = waiting[0];
        before.Add(after);
        EXPECT_EQ(r.left, short(std::floor(before.left)) - 6) << k.what;
        EXPECT_EQ(r.top, short(std::floor(before.top)) - 6) << k.what;
        EXPECT_EQ(r.right, short(std::ceil(before.right)) + 6) << k.what;
        EXPECT_EQ(r.bottom, short(std::ceil(before.bottom)) + 6) << k.what;
    }
    install_text_controls(nullptr);
}

// The font menu lists the outline fonts, checks the chosen one, follows a layer's font (one
// not listed goes to the top, the list's names following, so an index gives the font shown),
// and gives a chosen font to the current layer; a font is found by name, else the default.
TEST_F(TextScripts, TheFontMenuListsChoosesAndFollowsFonts) {
    fonts->AddAllOutlineFonts();
    if (fonts->Count() < 2) SKIP_OR_FAIL_UNDER_CI("fewer than two outline fonts installed");
    reset_font_menu();
    stuff_font_menu();
    MenuRef m = font_menu();
    ASSERT_NE(m, nullptr);
    FontList& list = font_list();
    ASSERT_EQ(CountMenuItems(m), list.getCFontCount());
    ASSERT_EQ(list.getMenuList().getValue().size(), list.getCFontCount());
    for (UInt32 i = 0; i < list.getCFontCount(); ++i) {
        Str255 item;
        GetMenuItemText(m, MenuItemIndex(i + 1), item);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(item + 1), item[0]), list.getCFont(i)->Name());
        EXPECT_EQ(list.getMenuList().getValue()[i], list.getCFont(i)->Name());
    }
    const short chosen = text_settings.font_index;
    CharParameter mark = 0;
    GetItemMark(m, MenuItemIndex(chosen), &mark);
    EXPECT_NE(mark, 0);
    EXPECT_EQ(get_current_text_font(), list.getCFont(UInt32(chosen - 1)));

    canvas* d = Shown(64, 160);
    text_cruiser* l = create_text_layer(d, Fixed(10 << 16), Fixed(40 << 16));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text->GetFont(), get_current_text_font());
    insert_text_character(d, UInt32('W'));
    const short other = chosen == 1 ? 2 : 1;
    const long records = countqueue(&d->undo_queue);
    set_font_index(UInt32(other));
    font_respond_proc();
    EXPECT_EQ(l->text->GetFont(), list.getCFont(UInt32(other - 1)));
    EXPECT_EQ(countqueue(&d->undo_queue), records + 1);
    font_respond_proc();  // the checked item again: nothing
    EXPECT_EQ(countqueue(&d->undo_queue), records + 1);
    undo(false);
    EXPECT_EQ(l->text->GetFont(), list.getCFont(UInt32(chosen - 1)));

    // A font the list does not hold goes to the top; the last one drops out.
    CFont* last = list.getCFont(list.getCFontCount() - 1);
    list.setCFont(list.getCFontCount() - 1, list.getCFont(0));
    change_font(last);
    EXPECT_EQ(text_settings.font_index, 1);
    EXPECT_EQ(list.getCFont(0), last);
    EXPECT_EQ(list.getMenuList().getValue()[0], last->Name());
    Str255 top;
    GetMenuItemText(m, 1, top);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(top + 1), top[0]), last->Name());

    EXPECT_EQ(translate_font_name(last->Name().c_str()), last);
    EXPECT_EQ(translate_font_name("No Such Font Anywhere"), fonts->LoadFont(""));
    reset_font_menu();
}
