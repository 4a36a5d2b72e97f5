#pragma once
// The editor's window content: views in drawing order over a background
// bitmap, drawn in software into the frame's own premultiplied RGBA image,
// shown through a platform window (or none: headless).
//
// Redrawing: views ask for it (setDirty, invalid, a changed control value);
// idle() draws every requested area (background, then each view overlapping
// it, clipped to the area and to the view) and presents those areas.
// Input: mouse presses go to the topmost view under the pointer that handles
// them, which then gets the moves and the release (capture); the wheel goes
// to the view under the pointer, keys to the view under the last pointer
// position; while a modal view (an open pop-up list) is set, it gets all
// input. Tests and the offline renderer call the input operations directly.
//
// Threads: the frame belongs to the thread that created it, or to the one
// that last claimed it while holding the editor's UiLock (an X11 window's
// event thread and the host's editor calls take turns that way; without an
// editor the frame has a lock of its own). setBackground, invalid and the
// views' value and redraw requests may come from any thread (atomics only); a
// bitmap passed to setBackground from another thread must stay referenced by
// its caller while it may still be drawn. Drawing, input and window calls
// from other threads are refused (UiThread.h).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kit/CView.h"
#include "kit/PixelImage.h"
#include "kit/UiThread.h"
#include "kit/VSTGUIEditorInterface.h"
#include "kit/window/PlatformWindow.h"

class CFrame : public CView, private WindowEvents {
public:
    // systemWindow: the host's window (X11 Window id or HWND) to open a child
    // window in; null renders headless.
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    bool isTypeOf(const char* className) const override;

    // The frame takes over the caller's reference; removeView forgets it.
    bool addView(CView* view);
    bool removeView(CView* view, bool withForget = true);
    void removeAll(bool withForget = true);
    long getNbViews() const { return long(views.size()); }
    CView* getView(long index) const;
    bool isChild(const CView* view) const;

    // Any thread. Remembers the new bitmap, forgets the old one, redraws all.
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return backgroundBitmap.load(std::memory_order_acquire); }

    // Whole frame at the next idle; any thread.
    void invalid() { fullRedraw.store(true, std::memory_order_release); }
    // An area at the next idle; from other threads the whole frame.
    void invalidRect(const CRect& rect);
    void requestIdleRedraw() {}

    // User-interface thread: window events, then redraw and present what is dirty.
    void idle();
    // Draws the whole frame now (and presents it).
    void redraw();
    // The drawn image (premultiplied alpha); see redraw() / idle().
    const PixelImage& getImage() const { return image; }
    // Draws everything and writes it as a PNG (straight alpha).
    bool writePng(const std::string& path);

    // Input, in frame coordinates (from the window, or from tests).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(CKeyCode& key) override;
    long onKeyUp(CKeyCode& key) override;

    // A view above all others that takes all input (null: none). The frame
    // remembers it and forgets the previous one.
    void setModalView(CView* view);
    CView* getModalView() const { return modalView; }

    void beginEdit(long tag);
    void endEdit(long tag);
    long getKnobMode() const;
    VSTGUIEditorInterface* getEditor() const { return editor; }
    void* getSystemWindow() const { return systemWindow; }
    PlatformWindow* getPlatformWindow() const { return window.get(); }
    const UiThreadOwner& getUiThread() const { return uiThread; }
    // The lock the window's event thread takes turns under.
    UiLock& getUiLock() { return editor ? editor->getUiLock() : ownLock; }
    // Makes the calling thread the frame's user-interface thread; only while
    // holding getUiLock().
    void claimUiThread() { uiThread.claim(); }

private:
    // WindowEvents
    void windowExposed(const CRect& area) override;
    void windowMouseDown(CPoint where, long buttons) override;
    void windowMouseUp(CPoint where, long buttons) override;
    void windowMouseMoved(CPoint where, long buttons) override;
    void windowWheel(CPoint where, float distance, long buttons) override;
    void windowKeyDown(const CKeyCode& key) override;
    void windowKeyUp(const CKeyCode& key) override;
    void windowTimer() override;
    void windowVisibility(bool visible) override;
    bool windowEnter() override;
    void windowLeave() override;

    void addDirty(CRect rect);
    void collectDirty();
    // Draws the collected areas; returns their union.
    CRect drawDirty();
    void drawArea(const CRect& area);
    void present(const CRect& area);
    CView* viewAt(const CPoint& where) const;
    void releaseMouseDownView();

    static constexpr int kMaxDirtyRects = 16;
    UiThreadOwner uiThread;
    UiLock ownLock;
    VSTGUIEditorInterface* editor;
    void* systemWindow;
    std::vector<CView*> views;
    std::atomic<CBitmap*> backgroundBitmap{nullptr};
    std::atomic<bool> fullRedraw{true};
    CRect dirtyRects[kMaxDirtyRects];
    int dirtyCount = 0;
    PixelImage image;
    CView* modalView = nullptr;
    CView* mouseDownView = nullptr;
    CPoint lastMouse{-1, -1};
    bool inIdle = false;
    bool visible = true;
    std::unique_ptr<PlatformWindow> window;
};
