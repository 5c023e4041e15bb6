// Collapsible sections of the palettes built at run time: a header strip with a disclosure
// triangle, a title, an optional menu triangle and a close box, over the section's own objects.
// A section is open or closed (only its header shows) and shown or hidden (nothing shows).
// While closed, its objects' vertical coordinates are relative to the header's bottom. The
// browser object shows a page inside a section; no web engine is installed, so its view is a
// plain panel kept over the palette that loads nothing.
#pragma once

#include "palettes/classic/Buttons.h"
#include "platform/ui/Menus.h"

enum : short { kTypeBrowser = 31 };
enum : UInt32 { kObjGridSection = 0x2000 };

// What a section asks of the palette that holds its sections, installed with the section
// palettes (unset entries do nothing).
struct ScoreCardPaletteHooks {
    // The palette's sections laid out again after one opened, closed, showed or hid.
    void (*synch)(palette* p, bool redraw, bool flag) = nullptr;
    void (*auto_resize)(palette* p, score_card_object* opened, bool flag) = nullptr;
    void (*redo_scroll_bar)(palette* p, bool redraw) = nullptr;
    // A drag of the section's header to another place.
    void (*reorder)(score_card_object* section, EventRecord* event) = nullptr;
    // The section's item in the menu of sections.
    void (*update_menu)(short index) = nullptr;
    // A menu picked from the section's header (menu id high, item low); unset: the menu picks.
    long (*do_menu)(long pick, short modifiers, palette_obj* object) = nullptr;
};
void install_score_card_hooks(const ScoreCardPaletteHooks* hooks);

// The layers section's header shows the caution icon: the brush's method does not suit the
// current layer's compositing. A click on the icon runs the operation "brush_caution_alert".
extern bool show_brush_caution_icon;
constexpr short kCautionSection = 30;

struct score_card_object : palette_obj {
    score_card_object(short id, short type, UInt32 flags, palette* p, const Rect* header,
                      const unsigned char* title, short spare, const unsigned char* updateName);
    ~score_card_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    long packsizedeep() override { return 0; }
    void translatedeep(short dh, short dv) override;
    bool HasRORect() const override { return true; }
    palette_obj* FindObject(const Point& p) override;
    void OnParentResize(short dh, short dv) override;
    bool HasFixed() const override { return true; }
    bool HasShort() const override { return true; }
    long GetFixed() const override { return value; }
    short GetShort() const override { return short((value + 0x8000) >> 16); }
    void Update(bool redraw) override;
    using palette_obj::Update;
    void Enable(bool enable, bool redraw) override;
    void SetShort(short, bool redraw) override { Update(redraw); }
    void SetFixed(long, bool redraw) override { Update(redraw); }
    short GetCursor(EventRecord* event) override;
    bool HandlesOptionKey(EventRecord* event) const override;
    void OnPaletteVisibilityChange(bool visible) override;
    void GetLimits(short& a, short& b, short& c, short& d) override;
    void Constrain(short& a, short& b) override;

    void open(bool redraw);
    void close(bool redraw);
    void Show(bool redraw);
    void Hide(bool redraw);
    bool Visible() const { return state_number == 0; }
    void LayoutCustomControls();
    // Moves an object into the section: its vertical coordinates become relative while the
    // section is closed, and its page mark follows the section's.
    void adopt(palette_obj* object);

    // The header's parts, window coordinates.
    Rect triangle_rect() const;
    Rect title_rect() const;
    Rect menu_triangle_rect() const;
    Rect close_box_rect() const;
    // The caution icon of the layers section (30), left of the close box.
    Rect caution_rect() const;
    bool caution_shown() const;

    // Its own objects and radio groups, which it owns.
    TQueue objects;
    queue radio_groups{nullptr, nullptr};
    short content_height = 16;
    bool closed = true;
    bool triangle_pressed = false;
    bool disabled = false;
    short palette_number = 0;
    short section_index = 0;
    short spare = -1;
    short menu_id = -1;
    short min_content_height = 16;
    MenuRef menu = nullptr;
    name_field update_name{};
    long value = 0;
    short title_end = 0;

private:
    void set_marks(short mark);
    void move_following(short dv);
    void after_change(score_card_object* opened, bool wholeWindow);
};

// Every section of the palette opened or closed; the one opened alone.
void score_card_open_all(palette* p);
void score_card_close_all(palette* p);
void score_card_focus(score_card_object* section);

// The web view a browser object hosts, made by the program above (the web control); unset: a
// plain panel stands in its place. Rectangles are in the host window's coordinates.
struct BrowserViewServices {
    void* (*create)(WindowRef host, const Rect& frame) = nullptr;
    // The borderless window that carries the view.
    WindowRef (*container)(void* view) = nullptr;
    void (*navigate)(void* view, const char* path) = nullptr;
    void (*move)(void* view, const Rect& frame, const Rect& clip) = nullptr;
    void (*show)(void* view, bool show) = nullptr;
    void (*destroy)(void* view) = nullptr;
};
void install_browser_view_services(const BrowserViewServices* services);  // null clears

struct browser_object : palette_obj {
    browser_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                   const unsigned char* name);
    explicit browser_object(const char*& cursor);
    ~browser_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    void translatedeep(short dh, short dv) override;
    void ShowHide(bool show) override;
    void Enable(bool enable, bool redraw) override;
    void MoveToPalette(palette* p) override;
    void OnPaletteVisibilityChange(bool visible) override { ShowHide(visible); }

    void Navigate(const char* path);
    // The palette window of the section that holds the object; null without one.
    WindowRef GetWindowHandle() const;
    WindowRef GetWebControl() const { return view; }
    void ShowWebControl();
    void HideWebControl();
    void CreateWebControl();

    // The view's container: a borderless window kept over the object's place.
    WindowRef view = nullptr;
    // The web view in it, when the program made one.
    void* web = nullptr;
    char page[1024] = {0};
    bool disabled = false;
    bool show_pending = false;
    // Binds the view's window to the palette's while the view is there: they move and come
    // forward together.
    WindowGroupRef group = nullptr;

private:
    void place();
    void bind_to(WindowRef palette);
    void unbind();
};
