/*
 * Supplies the default drawing, input and redraw behaviour of a view. The input handlers report
 * "not handled", so a subclass overrides just those it needs. A redraw request is a flag that the
 * frame collects later through takeRedrawRequest().
 */
#include "kit/CView.h"

#include <cstring>

#include "kit/CFrame.h"

CView::CView(const CRect& rect) : size(rect) {}

CView::~CView() {
    if (background) background->forget();
}

void CView::draw(CDrawContext* context) {
    if (background) {
        if (transparency) background->drawTransparent(context, size);
        else background->draw(context, size);
    }
    setDirty(false);
}

CMouseEventResult CView::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult CView::onMouseUp(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult CView::onMouseMoved(CPoint&, const long&) { return kMouseEventNotHandled; }
bool CView::onWheel(const CPoint&, const float&, const long&) { return false; }
long CView::onKeyDown(CKeyCode&) { return kKeyNotHandled; }
long CView::onKeyUp(CKeyCode&) { return kKeyNotHandled; }

bool CView::isTypeOf(const char* className) const { return className && std::strcmp(className, "CView") == 0; }

void CView::setDirty(bool value) { dirty.store(value, std::memory_order_relaxed); }
bool CView::isDirty() const { return dirty.load(std::memory_order_relaxed); }

void CView::invalid() {
    // The flag is set before the frame is told, so an idle that runs at once already finds it.
    redrawRequested.store(true, std::memory_order_release);
    if (frame) frame->requestIdleRedraw();
}

void CView::setBackground(CBitmap* bitmap) {
    if (bitmap == background) return;
    // The view owns one reference to its current bitmap; the destructor drops the last one.
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
    setDirty(true);
}

void CView::setViewSize(const CRect& rect) {
    // The old area is invalidated while size still holds it; the request below concerns the new
    // rectangle.
    if (frame) frame->invalidRect(size);
    size = rect;
    invalid();
}
