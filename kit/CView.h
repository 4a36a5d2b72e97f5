#pragma once
// The base of everything the frame shows: a rectangle in frame coordinates,
// an optional background bitmap, and redraw requests.
//
// Threads: setDirty, isDirty and invalid may be called from any thread (they
// only set atomic flags that the frame's idle reads on the user-interface
// thread); everything else runs on the user-interface thread.
#include <atomic>

#include "kit/CBitmap.h"
#include "kit/CButtonState.h"
#include "kit/CDrawContext.h"
#include "kit/CRect.h"
#include "kit/CReferenceCounter.h"

class CFrame;

class CView : public CReferenceCounter {
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Draws the background bitmap (if any) at the view's rectangle.
    virtual void draw(CDrawContext* context);

    // Points are in frame coordinates. The defaults ignore the mouse.
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    // distance: wheel notches, positive away from the user.
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    virtual long onKeyDown(CKeyCode& key);
    virtual long onKeyUp(CKeyCode& key);

    // Type query by class name; each class answers for itself and its bases.
    virtual bool isTypeOf(const char* className) const;

    virtual void setDirty(bool dirty = true);
    virtual bool isDirty() const;
    // Asks the frame to redraw this view at its next idle (any thread).
    void invalid();
    // Consumed by the frame: true once after each invalid().
    bool takeRedrawRequest() { return redrawRequested.exchange(false, std::memory_order_acq_rel); }

    void setBackground(CBitmap* bitmap); // remembers the new one, forgets the old
    CBitmap* getBackground() const { return background; }
    void setTransparency(bool transparent) { transparency = transparent; }
    bool getTransparency() const { return transparency; }
    void setMouseEnabled(bool enabled) { mouseEnabled = enabled; }
    bool getMouseEnabled() const { return mouseEnabled; }

    const CRect& getViewSize() const { return size; }
    CRect& getViewSize(CRect& out) const { return out = size; }
    void setViewSize(const CRect& rect);
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }

    CFrame* getFrame() const { return frame; }
    void attached(CFrame* owner) { frame = owner; } // by CFrame

protected:
    CRect size;
    CBitmap* background = nullptr;
    bool transparency = false;
    bool mouseEnabled = true;
    CFrame* frame = nullptr;

private:
    std::atomic<bool> dirty{false};
    std::atomic<bool> redrawRequested{false};
};
