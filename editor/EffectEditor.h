#pragma once
// EffectEditor: the plug-in's editor object. It is created by the effect's
// constructor and lives until the effect is destroyed, whether or not a window
// is open. It creates, owns and destroys the AudioEngine (the effect receives
// a second, non-owning pointer to the same engine), holds the panel's skins
// and the bitmaps its controls read, builds the 656 x 392 panel in open() and
// is the listener and EditorContext of every control on it.
//
// Threads: construction, destruction, open, close, idle, valueChanged and
// every drawing on the host's user-interface thread. setParameter may arrive
// on any thread at any moment, also while the window opens, closes or draws:
// it only posts the value into a lock-free mailbox, which idle() drains on the
// user-interface thread into the controls, the skin and the keyboard. So no
// control, view or bitmap is touched off the user-interface thread, and a
// parameter change never waits for it.
//
// Artwork: every bitmap comes from the process-wide cache (BitmapCache.h):
// instances share one decoded copy of each resource.

#include <cstdint>
#include <vector>

#include "controls/EditorContext.h"
#include "editor/ParameterMailbox.h"
#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"
#include "kit/AEffGUIEditor.h"
#include "kit/BitmapCache.h"
#include "kit/CControlListener.h"
#include "kit/PixelImage.h"

class AudioEffectX;
class CControl;

constexpr int kPanelWidth = 656;
constexpr int kPanelHeight = 392;
constexpr int32_t kLampPeriodMilliseconds = 40;
constexpr float kLampDecayPerPeriod = 0.2f;
constexpr int32_t kCaptionFadeAtOpen = 200;
constexpr long kCopyButtonTag = 22; // no parameter: the host never hears of it

// What snapshot() draws besides the current state.
struct PanelSnapshotOptions {
    int idlePeriods = 0;          // idles 40 ms apart after the first one
    bool setWheelPositions = false;
    float pitchPosition = 0.5f;   // with setWheelPositions
    float formantPosition = 0.5f;
};

class EffectEditor : public AEffGUIEditor, public CControlListener, public EditorContext {
public:
    // Allocates and constructs the engine (which may throw std::bad_alloc),
    // stores it in `engine` and in effectEngine, the effect's engine pointer,
    // and takes the ten bitmaps the editor itself holds.
    EffectEditor(AudioEffectX* effect, AudioEngine*& effectEngine);
    ~EffectEditor() override; // closes the window, releases the bitmaps, destroys the engine

    // Builds the frame (a child of the host's window `parent`, headless for
    // null) with the panel's twenty controls; answers true.
    bool open(void* parent) override;
    // Destroys the frame and its views; nothing when no window is open.
    void close() override;
    // Host idle: idleAt with the system's millisecond tick count.
    void idle() override;
    // Idle at the given tick: posted parameters into the controls, redraws
    // of the moving wheels, the keyboard and the lamp, the frame's redraw.
    void idleAt(uint32_t nowMilliseconds);
    // Any thread, never blocks: shown at the next idle.
    void setParameter(int32_t index, float value) override;

    // CControlListener (user-interface thread).
    void valueChanged(CControl* control) override;

    // EditorContext (user-interface thread).
    AudioEngine* contextEngine() const override { return engine; }
    CBitmap* contextDigitStrip() const override { return digitStrip; }
    CBitmap* contextGlowDot() const override { return glowDot; }
    int32_t contextCaptionFade() const override { return captionFade; }
    float contextParameter(long index) const override;

    // Draws the panel as a window shows it after open and its first idle, then
    // options.idlePeriods idles 40 ms apart, into `picture` (straight RGBA),
    // on a headless frame that is closed again. Refused (false) while a
    // window is open. User-interface thread.
    bool snapshot(const PanelSnapshotOptions& options, PixelImage& picture);

    // True between the end of open() and close().
    bool isWindowOpen() const { return windowOpen; }
    // The skin the frame shows (Range entry 0..6).
    int shownSkin() const { return skinShown; }

    AudioEngine* engine = nullptr; // owned
    CBitmap* skins[kRangeEntryCount] = {};
    CBitmap* wheelStrip = nullptr; // lent to both wheels, which do not remember it
    CBitmap* digitStrip = nullptr;
    CBitmap* glowDot = nullptr;

    // The views of the open window (the frame owns them); null while closed.
    CControl* wheelPitch = nullptr;
    CControl* mixKnob = nullptr;
    CControl* smoothKnob = nullptr;
    CControl* inertiaKnob = nullptr;
    CControl* gravityKnob = nullptr;
    CControl* rangeMenu = nullptr;
    CControl* snapButton = nullptr;
    CControl* preserveFormantsButton = nullptr;
    CControl* constantOnButton = nullptr;
    CControl* midiWheelButton = nullptr;
    CControl* lockButton = nullptr;
    CControl* keyOriginMenu = nullptr;
    CControl* smoothTimbreKnob = nullptr;
    CControl* inertiaTimbreKnob = nullptr;
    CControl* gravityTimbreKnob = nullptr;
    CControl* snapTimbreButton = nullptr;
    CControl* wheelFormant = nullptr;
    CControl* copyButton = nullptr;
    CControl* inputLamp = nullptr;
    CControl* keyboard = nullptr;

    // Opacity of the pitch wheel's caption: 255 until the first open, 200 at
    // each open, one less per lamp period down to 0.
    int32_t captionFade = 255;
    // controls[k] shows parameter k while the window is open; 9 and 19 have none.
    CControl* controls[kParameterCount] = {};
    uint32_t lastLampTick = 0;

private:
    void releaseArtwork();
    void clearViewMembers();
    // Adds a view to the frame under construction and enters it by tag.
    void place(CFrame* target, CControl*& member, CControl* control, bool showsParameter = true);
    void applyPosted(int32_t index, float value);
    void showSkin(int entry);
    void stepLamp();
    float parameter(int32_t index) const;
    void setFollower(int32_t index, float value);

    ParameterMailbox mailbox;
    bool windowOpen = false;
    int skinShown = 0;
    // The editor's own ten bitmaps, and the open window's controls' bitmaps
    // (held from open() to close()).
    std::vector<SharedBitmap> ownArtwork;
    std::vector<SharedBitmap> windowArtwork;
};
