// The window-less implementation: the frame's image is the only output, and
// events arrive through the frame's own input calls.
#include "kit/window/PlatformWindow.h"

namespace {

class HeadlessWindow final : public PlatformWindow {
public:
    void present(const PixelImage&, const CRect&) override {}
    void processEvents() override {}
    void setMouseCapture(bool) override {}
    bool isVisible() const override { return false; }
    void* nativeHandle() const override { return nullptr; }
};

} // namespace

std::unique_ptr<PlatformWindow> createHeadlessWindow() { return std::make_unique<HeadlessWindow>(); }
