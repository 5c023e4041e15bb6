// The document window: a tree of views on a toolbox window whose root is the window itself,
// holding the edit area and its scroll bars. It lays the edit area out inside its bounds, keeps
// the scroll bars in step with the view, answers the window's events (activation, resizing,
// closing, cursor, keys, size limits) and, when it goes, takes its document with it.
#pragma once

#include <string>

#include "core/KVStringUTF8.h"
#include "document/view/View.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/MacWindows.h"

class canvas;
class DocEvent;
class LmvrEditArea;
class LmvrDocScrollBar;
class LmvrDocScaleSlider;
class LmvrColorManagementButton;
class LmvrImpastoButton;
class LmvrFrisketSelectButton;

class LmvrWindow : public LmvrView {
public:
    // The view's bounds are the window's port bounds.
    explicit LmvrWindow(WindowRef window);
    WindowRef GetWindowRef() const { return window_; }
    void GlobalToLocal(Point& p) const;
    void LocalToGlobal(Point& p) const;
    virtual void Enable(bool enable) = 0;
    LmvrWindow* AsWindow() override { return this; }

protected:
    WindowRef window_;
};

class LmvrDocWindow : public LmvrWindow {
public:
    explicit LmvrDocWindow(WindowRef window) : LmvrWindow(window) {}

    void BoundsChanged() override;
    // Fits the edit rectangle into the window less the pads and the scroll-bar bands and
    // centres the view's window anchor in it.
    void resize_window();
    void UpdateScrollBarPositions();
    virtual void BringWindowToFront();
    virtual double ToolTipDelay() const { return 1.0 / 6.0; }
    // Disposes of the toolbox window, the window object and the document, then of this object.
    virtual void Dispose();

    LmvrEditArea* GetEditArea() const { return area_; }
    LmvrDocScrollBar* GetVerticalScrollBar() const { return vertical_; }
    LmvrDocScrollBar* GetHorizontalScrollBar() const { return horizontal_; }
    LmvrDocScaleSlider* GetDocScaleSlider() const { return scale_slider_; }
    bool IsDisposing() const { return disposing_; }
    bool IsFullScreen() const { return full_screen_; }

    // The edit area with its scroll bars and the grow-box corner, laid out in the bounds.
    void CreateControls(canvas& doc, bool brushCreator);
    // Shows or hides every control but the edit area, which takes the room they leave.
    void ShowControls(bool show);
    void ShowScrollBars(bool show);
    // The window fills the screen it is most on, below the menu bar, without its frame; and
    // back to where it was.
    void window_into_full_screen();
    void window_out_of_full_screen();
    LmvrColorManagementButton* GetColorManagementButton() const { return color_button_; }
    LmvrImpastoButton* GetImpastoButton() const { return impasto_button_; }
    LmvrFrisketSelectButton* GetFrisketButton() const { return frisket_button_; }
    // Closes the window, asking to save the document's changes when ask is set; true when it
    // closed.
    bool CloseFile(bool ask);
    void OnActivate(bool active);
    // The tool-tip text of the control under a window point (empty over none).
    std::wstring ToolTipTextAt(Point local) const;
    // The content size that shows the whole picture at the current zoom (h width, v height).
    Point GetIdealSize() const;
    static LmvrDocWindow* GetCurrent();

protected:
    bool disposing_ = false;
    bool full_screen_ = false;
    LmvrEditArea* area_ = nullptr;
    LmvrDocScrollBar* vertical_ = nullptr;
    LmvrDocScrollBar* horizontal_ = nullptr;
    LmvrDocScaleSlider* scale_slider_ = nullptr;
    LmvrColorManagementButton* color_button_ = nullptr;
    LmvrImpastoButton* impasto_button_ = nullptr;
    LmvrFrisketSelectButton* frisket_button_ = nullptr;
    Rect saved_window_rect_{0, 0, 0, 0};
};

class LmvrMacDocWindow : public LmvrDocWindow {
public:
    LmvrMacDocWindow(WindowRef window, canvas& doc, bool brushCreator);
    ~LmvrMacDocWindow() override;

    void Enable(bool enable) override { enabled_ = enable; }
    bool IsEnabled() const { return enabled_; }
    void BringWindowToFront() override;
    void Dispose() override;

    static OSStatus WindowEventHandler(EventHandlerCallRef call, EventRef event, void* window);
    static void ToolTipTimer(EventLoopTimerRef timer, void* window);
    void SetTrackingArea();
    void InstallDragHandlers();
    void RemoveDragHandlers();
    OSStatus onBoundsChanged(EventRef event);
    UInt32 SavedModifiers() const { return saved_modifiers_; }

private:
    OSStatus handle(EventRef event);
    OSStatus modifiers_changed(EventRef event);
    OSStatus click_activation(EventRef event);
    OSStatus cursor_change(EventRef event);

    EventHandlerRef handler_ = nullptr;
    MouseTrackingRef tracking_ = nullptr;
    EventLoopTimerRef tooltip_timer_ = nullptr;
    bool enabled_ = true;
    UInt32 saved_modifiers_ = 0;
    Point last_mouse_{-32768, -32768};
};

// What the window asks of the tools, the menus, the shell and the files above it, installed at
// start-up; unset entries do nothing (or answer "go on").
struct DocWindowServices {
    // The current tool.
    void (*reset_action)() = nullptr;
    void (*key)(const DocEvent& event, bool down) = nullptr;
    void (*erase_ghost)(LmvrEditArea* area, bool alsoInvalidate) = nullptr;
    void (*draw_overlay)(LmvrEditArea* area) = nullptr;
    void (*remove_overlay)(LmvrEditArea* area) = nullptr;
    void (*set_arrow_cursor)() = nullptr;
    // A state change is held open from begin to end; accept asks the current tool once.
    void* (*state_change_begin)() = nullptr;
    bool (*state_change_accept)(void* change) = nullptr;
    void (*state_change_end)(void* change) = nullptr;
    // A modal dialog is up.
    bool (*in_modal_menu_state)() = nullptr;
    void (*remove_global_tooltip)() = nullptr;
    void (*show_tooltip)(LmvrDocWindow* window, Point local) = nullptr;
    void (*context_click)(const DocEvent& event) = nullptr;
    // The edit area's press that only activates its window (true), or picks a colour (false).
    bool (*click_activate)(const DocEvent& event) = nullptr;
    // The Window menu's list of documents.
    void (*add_to_window_menu)(LmvrEditArea* area) = nullptr;
    void (*remove_from_window_menu)(LmvrEditArea* area) = nullptr;
    void (*rebuild_window_menu)() = nullptr;
    void (*menu_update)() = nullptr;
    // An underpainting previewed on a document is applied (a closing keeps it).
    void (*apply_underpainting)() = nullptr;
    // The save caution: true when closing may go on (saved, or the changes let go).
    bool (*test_changes)(canvas* doc) = nullptr;
    // A document showing a frame of a frame stack puts that frame back into the stack's file;
    // false for any other document.
    bool (*store_frame_stack_frame)(canvas* doc) = nullptr;
    // Closing as the recent-documents list and the scripts see it: taken before the document
    // is gone.
    void (*document_closing)(const TKVStringUTF8& fullPath, const TKVStringUTF8& frame) = nullptr;
    void (*record_close)(bool notCurrent, const TKVStringUTF8& name) = nullptr;
    // The closed document was the clone source (given only by identity: it is gone).
    void (*clone_source_closed)() = nullptr;
    bool (*is_clone_source)(const canvas* doc) = nullptr;
    void (*clear_drawing_buffer)() = nullptr;
    // The background window's state as the preferences keep it.
    short (*background_window_state)() = nullptr;
    // Pictures dropped on the window became layers of doc: the layer adjuster and the layer
    // lists follow.
    void (*layer_dropped)(canvas* doc) = nullptr;
    // A Brush Creator window closing, while its document and window are still there.
    void (*brush_creator_closing)(canvas* doc) = nullptr;
};
void install_doc_window_services(const DocWindowServices* services);
const DocWindowServices& doc_window_services();

// The tracking region's identity over the edit area.
constexpr OSType kLumivarTrackingSignature = FOUR_CHAR_CODE("LMVR");
constexpr SInt32 kEditAreaTrackingId = 4;
// Document flags bit of documents that are not listed (owned by another document).
constexpr UInt32 kHiddenDocumentFlag = 0x4000;
