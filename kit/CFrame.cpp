/*
 * Keeps a stack of views, collects the areas that need drawing and routes input to the views.
 * Redraw requests end up in a short list of rectangles or in one atomic flag; idle() handles
 * window events, gathers the requests, draws them into the image and presents the result. A press
 * that a view handles makes it the capture view, which receives moves and the release until the
 * frame lets go of it. A modal view comes before both the capture view and the stack. Views are
 * reference counted, and the frame holds a reference to each one it points to.
 */
#include "kit/CFrame.h"

#include <algorithm>
#include <cstring>

#include "kit/Compositing.h"
#include "kit/PngCodec.h"

namespace {
// Keeps a view alive while one of its handlers runs (it may close itself).
struct Hold {
    // Handlers below run under a Hold, so a view that is removed during its own handler stays
    // valid until the call returns.
    explicit Hold(CView* v) : view(v) { if (view) view->remember(); }
    ~Hold() { if (view) view->forget(); }
    CView* view;
};
} // namespace

CFrame::CFrame(const CRect& rect, void* parent, VSTGUIEditorInterface* owner)
    : CView(rect), editor(owner), systemWindow(parent), image(rect.width(), rect.height()) {
    frame = this;
    // The window receives this frame as its event sink, so it is created last, when the other
    // members are ready for callbacks.
    window = createPlatformWindow(parent, rect.width(), rect.height(), *this);
}

// The window goes first so that no event reaches a half-dismantled frame. releaseMouseDownView
// then finds no window and only drops its reference.
CFrame::~CFrame() {
    window.reset(); // no more events
    setModalView(nullptr);
    releaseMouseDownView();
    removeAll(true);
    if (CBitmap* b = backgroundBitmap.exchange(nullptr)) b->forget();
    frame = nullptr;
}

bool CFrame::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CFrame") == 0) || CView::isTypeOf(className);
}

// Takes over the caller's reference without adding one. When false is returned, for null or a view
// already present, the reference is still the caller's.
bool CFrame::addView(CView* view) {
    if (!view || isChild(view)) return false;
    views.push_back(view);
    view->attached(this);
    view->invalid();
    return true;
}

bool CFrame::removeView(CView* view, bool withForget) {
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    views.erase(it);
    // The capture holds a reference of its own, which must be dropped too, or a removed view would
    // go on receiving moves and the release.
    if (mouseDownView == view) releaseMouseDownView();
    invalidRect(view->getViewSize());
    view->attached(nullptr);
    if (withForget) view->forget();
    return true;
}

void CFrame::removeAll(bool withForget) {
    releaseMouseDownView();
    // The list is emptied before any view is detached, so code run by attached or forget sees a
    // frame without children and cannot disturb this loop.
    std::vector<CView*> old;
    old.swap(views);
    for (CView* v : old) {
        v->attached(nullptr);
        if (withForget) v->forget();
    }
    invalid();
}

CView* CFrame::getView(long index) const {
    if (index < 0 || index >= long(views.size())) return nullptr;
    return views[size_t(index)];
}

bool CFrame::isChild(const CView* view) const { return std::find(views.begin(), views.end(), view) != views.end(); }

void CFrame::setBackground(CBitmap* bitmap) {
    // Remembering comes before forgetting, so setting the bitmap that is already in place cannot
    // drop its last reference.
    if (bitmap) bitmap->remember();
    if (CBitmap* old = backgroundBitmap.exchange(bitmap, std::memory_order_acq_rel)) old->forget();
    invalid();
}

void CFrame::invalidRect(const CRect& rect) {
    // The rectangle list has no lock and belongs to the user-interface thread. Other threads can
    // only raise the atomic full-redraw flag.
    if (!uiThread.isCurrent()) {
        invalid();
        return;
    }
    addDirty(rect);
}

void CFrame::addDirty(CRect rect) {
    rect.bound(size);
    if (rect.isEmpty()) return;
    // Merge with any overlapping area, repeatedly, so the list stays disjoint-ish.
    for (bool merged = true; merged;) {
        // Each merge enlarges rect, so the scan starts again. With 0 to 10 and 20 to 30 listed,
        // adding 5 to 25 first grows to 0 to 25, then to 0 to 30, and one entry remains.
        merged = false;
        for (int i = 0; i < dirtyCount; ++i)
            if (dirtyRects[i].rectOverlap(rect)) {
                rect.unite(dirtyRects[i]);
                dirtyRects[i] = dirtyRects[--dirtyCount];
                merged = true;
                break;
            }
    }
    // A full list collapses into one bounding rectangle: more pixels are redrawn, but no request
    // is lost.
    if (dirtyCount == kMaxDirtyRects) {
        for (int i = 1; i < dirtyCount; ++i) dirtyRects[0].unite(dirtyRects[i]);
        dirtyCount = 1;
        dirtyRects[0].unite(rect);
        return;
    }
    dirtyRects[dirtyCount++] = rect;
}

void CFrame::collectDirty() {
    // The flag is cleared before drawing starts, so a request that arrives from another thread
    // during drawing is kept for the next pass.
    if (fullRedraw.exchange(false, std::memory_order_acq_rel)) addDirty(size);
    for (CView* v : views)
        if (v->takeRedrawRequest() | v->isDirty()) addDirty(v->getViewSize());
    if (modalView && (modalView->takeRedrawRequest() | modalView->isDirty())) addDirty(modalView->getViewSize());
}

void CFrame::drawArea(const CRect& area) {
    CDrawContext context(image);
    context.setClipRect(area);
    context.setFillColor(kBlackCColor);
    context.fillRect(area);
    if (CBitmap* b = backgroundBitmap.load(std::memory_order_acquire)) b->draw(&context, size);
    // Every view that overlaps the area is drawn again, dirty or not, because the fill and the
    // background have just painted over it. List order puts later views on top.
    for (CView* v : views) {
        CRect clip = area;
        clip.bound(v->getViewSize());
        if (clip.isEmpty()) continue;
        context.setClipRect(clip);
        v->draw(&context);
    }
    if (modalView) {
        context.setClipRect(area);
        modalView->draw(&context);
    }
}

CRect CFrame::drawDirty() {
    CRect drawn;
    for (int i = 0; i < dirtyCount; ++i) {
        drawArea(dirtyRects[i]);
        drawn.unite(dirtyRects[i]);
    }
    dirtyCount = 0;
    return drawn;
}

void CFrame::present(const CRect& area) {
    if (window && visible && !area.isEmpty()) window->present(image, area);
}

void CFrame::idle() {
    // An event handler or the editor may call idle() again from inside processEvents; the inner
    // call returns at once.
    if (!uithread::check(uiThread, "CFrame::idle") || inIdle) return;
    inIdle = true;
    // The editor's flag is put back to its earlier value, not simply cleared, since idle() may
    // itself run within the editor's idle work.
    const bool editorWasInIdle = editor && editor->isInIdleStuff();
    if (editor) editor->setInIdleStuff(true);
    // Events come before collecting, so changes made by input are drawn in this same pass.
    if (window) window->processEvents();
    collectDirty();
    present(drawDirty());
    if (editor) editor->setInIdleStuff(editorWasInIdle);
    inIdle = false;
}

void CFrame::redraw() {
    if (!uithread::check(uiThread, "CFrame::redraw")) return;
    // Pending requests are dropped before drawing, as the whole frame is about to be drawn anyway.
    fullRedraw.store(false);
    dirtyCount = 0;
    for (CView* v : views) v->takeRedrawRequest();
    drawArea(size);
    present(size);
}

bool CFrame::writePng(const std::string& path) {
    if (!uithread::check(uiThread, "CFrame::writePng")) return false;
    redraw();
    return png::writeFile(compositing::toStraightAlpha(image), path);
}

CView* CFrame::viewAt(const CPoint& where) const {
    // Searches from the back of the list, because the view added last is drawn on top.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->getMouseEnabled() && (*it)->getViewSize().pointInside(where)) return *it;
    return nullptr;
}

void CFrame::releaseMouseDownView() {
    if (!mouseDownView) return;
    CView* v = mouseDownView;
    // The pointer is cleared before the calls below, so a nested call finds nothing left to
    // release.
    mouseDownView = nullptr;
    if (window) window->setMouseCapture(false);
    v->forget();
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons) {
    if (!uithread::check(uiThread, "CFrame::onMouseDown")) return kMouseEventNotHandled;
    lastMouse = where;
    if (modalView) {
        Hold hold(modalView);
        return modalView->onMouseDown(where, buttons);
    }
    // A capture left from a press whose release never came is ended before the new press is
    // offered.
    releaseMouseDownView();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        if (!v->getMouseEnabled() || !v->getViewSize().pointInside(where)) continue;
        Hold hold(v);
        const CMouseEventResult result = v->onMouseDown(where, buttons);
        if (result == kMouseEventNotHandled) continue;
        // The handler may have removed its own view, hence the isChild test. A result other than
        // kMouseEventHandled ends the search without capture, so no moves or release follow.
        if (result == kMouseEventHandled && isChild(v)) {
            v->remember();
            mouseDownView = v;
            if (window) window->setMouseCapture(true);
        }
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons) {
    if (!uithread::check(uiThread, "CFrame::onMouseUp")) return kMouseEventNotHandled;
    lastMouse = where;
    if (modalView) {
        Hold hold(modalView);
        return modalView->onMouseUp(where, buttons);
    }
    if (!mouseDownView) return kMouseEventNotHandled;
    // The Hold must come before releaseMouseDownView, which gives up the frame's own reference.
    // Capture has ended by the time the handler runs.
    Hold hold(mouseDownView);
    CView* v = mouseDownView;
    releaseMouseDownView();
    return v->onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons) {
    if (!uithread::check(uiThread, "CFrame::onMouseMoved")) return kMouseEventNotHandled;
    lastMouse = where;
    CView* target = modalView ? modalView : mouseDownView;
    if (!target) return kMouseEventNotHandled;
    Hold hold(target);
    return target->onMouseMoved(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!uithread::check(uiThread, "CFrame::onWheel")) return false;
    lastMouse = where;
    if (modalView) {
        Hold hold(modalView);
        return modalView->onWheel(where, distance, buttons);
    }
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        if (!v->getMouseEnabled() || !v->getViewSize().pointInside(where)) continue;
        Hold hold(v);
        // A view that declines the wheel lets it pass to the next view beneath.
        if (v->onWheel(where, distance, buttons)) return true;
    }
    return false;
}

long CFrame::onKeyDown(CKeyCode& key) {
    if (!uithread::check(uiThread, "CFrame::onKeyDown")) return kKeyNotHandled;
    // Keys go to a single view and do not pass to those beneath. lastMouse is updated by mouse and
    // wheel events.
    CView* target = modalView ? modalView : viewAt(lastMouse);
    if (!target) return kKeyNotHandled;
    Hold hold(target);
    return target->onKeyDown(key);
}

long CFrame::onKeyUp(CKeyCode& key) {
    if (!uithread::check(uiThread, "CFrame::onKeyUp")) return kKeyNotHandled;
    CView* target = modalView ? modalView : viewAt(lastMouse);
    if (!target) return kKeyNotHandled;
    Hold hold(target);
    return target->onKeyUp(key);
}

void CFrame::setModalView(CView* view) {
    if (view == modalView) return;
    if (view) {
        view->remember();
        view->attached(this);
        view->invalid();
        releaseMouseDownView();
    }
    if (CView* old = modalView) {
        // Cleared before the old view is detached, so code run by attached or forget does not find
        // it still installed as modal.
        modalView = nullptr;
        invalidRect(old->getViewSize());
        old->attached(nullptr);
        old->forget();
    }
    modalView = view;
}

void CFrame::beginEdit(long tag) {
    if (editor) editor->beginEdit(tag);
}

void CFrame::endEdit(long tag) {
    if (editor) editor->endEdit(tag);
}

long CFrame::getKnobMode() const { return editor ? editor->getKnobMode() : long(VSTGUIEditorInterface::kCircularMode); }

void CFrame::windowExposed(const CRect& area) {
    collectDirty();
    drawDirty();
    present(area);
}

void CFrame::windowMouseDown(CPoint where, long buttons) { onMouseDown(where, buttons); }
void CFrame::windowMouseUp(CPoint where, long buttons) { onMouseUp(where, buttons); }
void CFrame::windowMouseMoved(CPoint where, long buttons) { onMouseMoved(where, buttons); }
void CFrame::windowWheel(CPoint where, float distance, long buttons) { onWheel(where, distance, buttons); }
void CFrame::windowKeyDown(const CKeyCode& key) {
    CKeyCode k = key;
    onKeyDown(k);
}
void CFrame::windowKeyUp(const CKeyCode& key) {
    CKeyCode k = key;
    onKeyUp(k);
}

void CFrame::windowTimer() {
    if (editor) editor->onWindowTimer();
    else idle();
}

void CFrame::windowVisibility(bool shown) {
    const bool wasVisible = visible;
    visible = shown;
    // present() shows nothing while hidden, yet drawing still empties the dirty list, so the whole
    // frame is requested again when it reappears.
    if (shown && !wasVisible) invalid();
}

bool CFrame::windowEnter() {
    // Does not wait: if the lock is held elsewhere, nothing is claimed and false is returned.
    // After true, windowLeave must follow to unlock, and claiming is allowed only because the lock
    // is now held.
    if (!getUiLock().tryLock()) return false;
    uiThread.claim();
    return true;
}

void CFrame::windowLeave() { getUiLock().unlock(); }
