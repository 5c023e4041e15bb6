// Drags between framework controls: a source's data carried by `DragDrop::execute` to a drop
// area's target, which sees it enter, move and drop in its owner's coordinates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/mac/DragDrop.h"
#include "framework/objects/Object.h"
#include "platform/events/EventTestSupport.h"
#include "platform/ui/Controls.h"

using namespace Vexlo::Lumivar::Framework;
using FPoint = Vexlo::Lumivar::Framework::Point;

namespace {

constexpr UInt32 kKind = FOUR_CHAR_CODE("test");

// Sixteen bytes of one value.
struct Data : DragDrop::IData {
    explicit Data(UInt32 bytes = 16, UInt8 fill = 0) : size(bytes), bytes(bytes, fill) {}
    UInt32 getSize() override { return size; }
    void copyTo(void* buffer) override { std::memcpy(buffer, bytes.data(), size); }
    void copyFrom(void* buffer) override {
        bytes.assign(static_cast<UInt8*>(buffer), static_cast<UInt8*>(buffer) + size);
    }
    UInt32 getIdentifier() override { return kKind; }
    void setDragComplete() override { complete = true; }
    bool isDragComplete() override { return complete; }
    UInt32 size;
    std::vector<UInt8> bytes;
    bool complete = false;
};

struct Source : DragDrop::ISource {
    bool onDrag(DragDrop::IData*, const NativePicture*) override { return true; }
    void onDragCancel(DragDrop::IData* data) override { cancelled.push_back(data); }
    std::vector<DragDrop::IData*> cancelled;
};

// Takes 16-byte data of its kind; notes what it was told.
struct Target : DragDrop::ITarget {
    bool isValid(const DragDrop::IData* data) override {
        log += data ? "valid;" : "nothing;";
        return data != nullptr;
    }
    void onDragOver(const FPoint& p) override { over.push_back(p); }
    void onDrop(const FPoint& p, DragDrop::IData* data) override {
        dropped = p;
        if (auto* d = dynamic_cast<Data*>(data)) {
            received = d->bytes;
            d->setDragComplete();
        }
        log += "drop;";
    }
    DragDrop::IData* getDesiredDataType() override { return new Data; }
    std::string log;
    std::vector<FPoint> over;
    FPoint dropped{0, 0};
    std::vector<UInt8> received;
};

// A framework object with a pane in a floating window, its area handing drags to the target.
struct Area : Object, DragDrop::Mac::DragArea {
    explicit Area(WindowRef w) : Object(nullptr), DragArea(this), window(w) {
        const ::Rect r{20, 20, 120, 120};
        CreateUserPaneControl(w, &r, 0, &pane);
    }
    WindowRef getWindowRef() override { return window; }
    ControlRef getControlRef() override { return pane; }
    bool requiresEmbedding() override { return false; }
    WindowRef window;
    ControlRef pane = nullptr;
};

class DragAreas : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        source_ = Window(kDocumentWindowClass, ::Rect{100, 100, 300, 300},
                         kWindowStandardHandlerAttribute);
        palette_ = Window(kFloatingWindowClass, ::Rect{100, 400, 300, 600},
                          kWindowStandardHandlerAttribute);
    }
    // Presses in the source window, then the moves, released at the last one, while `execute`
    // tracks the drag.
    bool DragTo(DragDrop::ISource* source, DragDrop::IData* data, std::initializer_list<::Point> moves) {
        Mouse(kEventMouseDown, 150, 150);
        script_.clear();
        for (::Point p : moves) script_.push_back({kEventMouseDragged, p});
        script_.push_back({kEventMouseUp, *(moves.end() - 1)});
        EventLoopTimerRef timer = nullptr;
        InstallEventLoopTimer(
            GetMainEventLoop(), 0.02, 0.02,
            [](EventLoopTimerRef, void* s) {
                auto* steps = static_cast<std::vector<std::pair<UInt32, ::Point>>*>(s);
                if (steps->empty()) return;
                Mouse(steps->front().first, steps->front().second.h, steps->front().second.v);
                steps->erase(steps->begin());
            },
            &script_, &timer);
        const bool result = DragDrop::execute(source, data, nullptr);
        RemoveEventLoopTimer(timer);
        return result;
    }
    WindowRef source_ = nullptr, palette_ = nullptr;
    std::vector<std::pair<UInt32, ::Point>> script_;
};

}  // namespace

// The drop reaches the target with the data in the area owner's coordinates; the target marks
// its own copy complete, so the source's data is not, and the source is told the drag ended
// without it.
TEST_F(DragAreas, ADropReachesTheTargetAndTheSourceHearsItsCancel) {
    Area area(palette_);
    Target target;
    area.setTarget(&target);
    Source source;
    Data data(16, 0x5A);
    // Out of the source window, over the pane, released on it.
    EXPECT_FALSE(DragTo(&source, &data, {::Point{160, 160}, ::Point{150, 450}, ::Point{160, 460}}));
    EXPECT_EQ(target.log, "valid;drop;");
    EXPECT_EQ(target.received, std::vector<UInt8>(16, 0x5A));
    ASSERT_FALSE(target.over.empty());
    const ::Rect content = ContentOf(palette_);
    EXPECT_EQ(target.dropped.x, 460 - content.left);
    EXPECT_EQ(target.dropped.y, 160 - content.top);
    EXPECT_FALSE(data.isDragComplete());
    EXPECT_EQ(source.cancelled, std::vector<DragDrop::IData*>{&data});
}

// Data of the right kind but another size is no data: the target refuses it, is told the drag
// left with a point of no place, and takes nothing; with the area switched off it hears nothing.
TEST_F(DragAreas, DataOfAnotherSizeIsRefusedAndLeavingSaysNoPlace) {
    Area area(palette_);
    Target target;
    area.setTarget(&target);
    Source source;
    Data small(15, 1);
    EXPECT_FALSE(DragTo(&source, &small, {::Point{150, 450}, ::Point{150, 250}, ::Point{160, 160}}));
    EXPECT_EQ(target.log, "nothing;");
    ASSERT_FALSE(target.over.empty());
    EXPECT_EQ(target.over.back().x, kNotSet);
    EXPECT_EQ(target.over.back().y, kNotSet);
    EXPECT_TRUE(target.received.empty());
    area.enableDragArea(false);
    target = Target{};
    Data data(16, 2);
    EXPECT_FALSE(DragTo(&source, &data, {::Point{150, 450}, ::Point{160, 460}}));
    EXPECT_EQ(target.log, "");
}
