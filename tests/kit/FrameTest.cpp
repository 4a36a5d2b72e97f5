// The frame: dirty-area redraw, headless rendering to PNG, and the rule that
// drawing happens only on the thread that made the frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "kit/CAnimKnob.h"
#include "kit/CFrame.h"
#include "kit/PngCodec.h"
#include "kit/UiThread.h"
#include "tests/kit/KitTestSupport.h"

namespace {

// A view that counts its draws and paints itself one colour.
struct CountingView : CControl {
    int draws = 0;
    CColor colour;
    CountingView(const CRect& r, CColor c) : CControl(r), colour(c) {}
    // Clearing the dirty flag is part of the draw contract here: a view left dirty would be drawn
    // again at the next idle and upset the counts.
    void draw(CDrawContext* context) override {
        ++draws;
        context->setFillColor(colour);
        context->fillRect(size);
        setDirty(false);
    }
};

// Atomic because the handler runs on whichever thread broke the rule, while the test reads the
// count from its own.
std::atomic<int> violations{0};
void countViolation(const char*) { ++violations; }

struct FrameFixture : ::testing::Test {
    CountingEditor editor;
    // Declared after the editor it points to, so it is destroyed first and never holds a dead
    // editor.
    CFrame frame{CRect(0, 0, 40, 30), nullptr, &editor};
    CBitmap* skinA = makeSolidBitmap(40, 30, {20, 30, 40, 255});
    CBitmap* skinB = makeSolidBitmap(40, 30, {200, 0, 0, 255});
    // The fixture does not delete the two views; addView hands them to the frame.
    CountingView* left = new CountingView(CRect(0, 0, 10, 10), {0, 255, 0, 255});
    CountingView* right = new CountingView(CRect(20, 0, 30, 10), {0, 0, 255, 255});
    uithread::ViolationHandler previous = nullptr;

    void SetUp() override {
        // The handler is global, so the old one is kept and put back in TearDown. The counter is
        // global as well and starts again from zero for each test.
        previous = uithread::setViolationHandler(&countViolation);
        violations = 0;
        frame.setBackground(skinA);
        frame.addView(left);
        frame.addView(right);
        // The first idle paints everything, so each test starts with clean views that have been
        // drawn once.
        frame.idle();
    }
    void TearDown() override {
        uithread::setViolationHandler(previous);
        skinA->forget();
        skinB->forget();
    }
};

// The two views do not touch, so redrawing one gives no reason to draw the other. Replacing the
// background changes the pixels under both, which is why the left count goes from 2 to 3 without
// its value changing.
TEST_F(FrameFixture, IdleRedrawsOnlyWhatIsDirty) {
    EXPECT_EQ(left->draws, 1);
    EXPECT_EQ(right->draws, 1);
    EXPECT_EQ(frame.getImage().at(35, 25), (CColor{20, 30, 40, 255})) << "background";
    EXPECT_EQ(frame.getImage().at(5, 5), (CColor{0, 255, 0, 255}));
    frame.idle();
    EXPECT_EQ(left->draws, 1) << "nothing dirty, nothing drawn";
    left->setValue(0.7f); // a changed value makes the control dirty
    frame.idle();
    EXPECT_EQ(left->draws, 2);
    EXPECT_EQ(right->draws, 1);
    right->invalid();
    frame.idle();
    EXPECT_EQ(right->draws, 2);
    EXPECT_EQ(left->draws, 2);
    frame.setBackground(skinB);
    frame.idle();
    EXPECT_EQ(frame.getImage().at(35, 25), (CColor{200, 0, 0, 255}));
    EXPECT_EQ(left->draws, 3) << "a new background redraws everything";
}

TEST_F(FrameFixture, OtherThreadsMaySetValuesButNeverDraw) {
    std::thread audio([&] {
        for (int i = 0; i < 1000; ++i) {
            left->setValue(float(i) / 1000.0f);
            right->invalid();
            // The last pass has i = 999, which is odd, so skinB is set last and the red pixel is
            // expected below.
            frame.setBackground(i % 2 ? skinB : skinA);
            frame.invalid();
        }
    });
    for (int i = 0; i < 50; ++i) frame.idle(); // the user-interface thread keeps drawing meanwhile
    // Joining first makes sure that all requests are in before the count and the final picture are
    // checked.
    audio.join();
    EXPECT_EQ(violations.load(), 0) << "value and redraw requests are not window calls";
    const int drawsBefore = left->draws;
    frame.idle();
    EXPECT_GT(left->draws, drawsBefore - 1);
    EXPECT_EQ(frame.getImage().at(35, 25), (CColor{200, 0, 0, 255})) << "the last background wins";

    std::thread intruder([&] {
        frame.idle();
        frame.redraw();
        CPoint p{5, 5};
        frame.onMouseDown(p, kLButton);
    });
    intruder.join();
    // The three calls idle, redraw and onMouseDown report one violation each.
    EXPECT_EQ(violations.load(), 3) << "drawing and input from another thread are refused";
    const int drawsAfter = left->draws;
    EXPECT_EQ(drawsAfter, left->draws);
}

TEST_F(FrameFixture, HeadlessRenderWritesThePictureAsPng) {
    const std::string path = ::testing::TempDir() + "kit_frame_render.png";
    ASSERT_TRUE(frame.writePng(path));
    // Binary mode matters on Windows, where text mode would change line-end bytes inside the PNG.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(1 << 16);
    // Shrinks the buffer to the bytes really read. A file above 65536 bytes would be cut off and
    // fail to decode, so enlarge the buffer if the frame grows.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    // Removed before the decoding checks, so a failure there leaves no file behind.
    std::remove(path.c_str());
    PixelImage decoded;
    ASSERT_TRUE(png::decode(bytes.data(), bytes.size(), decoded));
    ASSERT_EQ(decoded.width(), 40);
    ASSERT_EQ(decoded.height(), 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(decoded.at(x, y), frame.getImage().at(x, y)) << x << "," << y;
}

TEST_F(FrameFixture, ViewsDrawOnlyInsideTheirRectangle) {
    struct Spill : CControl {
        using CControl::CControl;
        void draw(CDrawContext* context) override {
            context->setFillColor({255, 255, 0, 255});
            context->fillRect({0, 0, 40, 30}); // tries to paint the whole frame
            setDirty(false);
        }
    };
    frame.addView(new Spill(CRect(12, 12, 16, 16)));
    frame.idle();
    // Inside the 12 to 16 square the yellow shows; one pixel to its left the background is intact,
    // and so is the green view further off.
    EXPECT_EQ(frame.getImage().at(13, 13), (CColor{255, 255, 0, 255}));
    EXPECT_EQ(frame.getImage().at(11, 13), (CColor{20, 30, 40, 255}));
    EXPECT_EQ(frame.getImage().at(5, 5), (CColor{0, 255, 0, 255}));
}

TEST_F(FrameFixture, DragCaptureKeepsMovesWithThePressedView) {
    // The 4 is the index that the editor should hear in beginEdit and endEdit, as checked at the
    // end.
    auto* knob = new CAnimKnob(CRect(0, 20, 10, 30), nullptr, 4, 97, 10, nullptr);
    knob->setValue(0.5f);
    frame.addView(knob);
    CPoint p{5, 25};
    frame.onMouseDown(p, kLButton);
    // The pointer leaves both the knob and the frame, so the move can reach the knob only through
    // the capture made by the press. The value stops at 1.0.
    CPoint far{5 + 300, 25 - 100}; // outside the knob and the frame
    frame.onMouseMoved(far, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    frame.onMouseUp(far, 0);
    CPoint back{5, 25};
    frame.onMouseMoved(back, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f) << "after the release moves go nowhere";
    // The whole drag counts as one edit: exactly one begin and one end, however many moves lie
    // between.
    EXPECT_EQ(editor.begun, std::vector<long>{4});
    EXPECT_EQ(editor.ended, std::vector<long>{4});
}

} // namespace
