#pragma once
// Pure rules, no X: the two stacking layers. A group may be kept above every
// other frame or below them; the flags live on the group and every restack
// brings the X stacking order in line with them, moving only what is out of
// its place.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/rect.h"

namespace halvane::wm {

enum class Layer : uint8_t { Above, Below };

struct LayerFlags {
    bool above = false;
    bool below = false;
    friend bool operator==(const LayerFlags&, const LayerFlags&) = default;
};

// Sets one layer flag; turning one on clears the other, so a group is never
// in both. False, and nothing changed, when the flag already had that value.
bool set_layer(LayerFlags& flags, Layer layer, bool on);

// ConfigureWindow stack modes a restack sends.
enum class StackMode : uint8_t { Above = 0, Below = 1 };

struct LayeredFrame {
    uint32_t frame = 0;
    LayerFlags flags;
    // A desktop window's frame: below every other frame, keep-below ones too.
    bool desktop = false;
};
struct Restack {
    uint32_t frame = 0;
    StackMode mode = StackMode::Above;
    friend bool operator==(const Restack&, const Restack&) = default;
};

// The frames of the groups whose windows are transient for a window of the
// group in this frame (WM_TRANSIENT_FOR), in any order.
using TransientFrames = std::function<std::vector<uint32_t>(uint32_t frame)>;

// A frame, then the frames of its transients, each followed by those of its
// own transients, each frame once: raised in this order, every dialog ends
// directly above the window it belongs to.
std::vector<uint32_t> with_transients(uint32_t frame, const TransientFrames& transients);

// Every keep-below frame pushed to the bottom and every desktop frame under
// them, then every keep-above frame lifted to the top with its transients
// above it, each in the order given; then the `strips` (the manager's pager
// strips, which stand over the panels), then the frames of the fullscreen
// layer (`over`, bottom to top) over those, each with its transients. Other
// frames are not touched.
std::vector<Restack> restack_plan(std::span<const LayeredFrame> frames, const TransientFrames& transients = {},
                                  std::span<const uint32_t> strips = {}, std::span<const uint32_t> over = {});

// One restack to send. Without a sibling: to the top or the bottom of the
// manager's frames; with one: directly above or below that frame.
struct Move {
    uint32_t frame = 0;
    StackMode mode = StackMode::Above;
    std::optional<uint32_t> sibling;
    friend bool operator==(const Move&, const Move&) = default;
};

// The moves that bring `order` (bottom to top) to the order `plan` would
// leave, leaving out every frame already in its place: what a plan lifts
// keeps its order without passing over one another, so a frame whose place
// does not change is neither sent nor exposed. Steps for frames `order` does
// not hold are dropped. What a plan lowers is always sent, bottom up, each
// over the one below it, where it mostly stands already: another client's
// window may have lowered itself under those frames since.
std::vector<Move> settle_moves(std::span<const uint32_t> order, std::span<const Restack> plan);

// Whether a fullscreen (cover) window belongs over the panels and the windows
// kept above: while it or one of its dialogs has the focus, while the focus
// is on another monitor, and while nothing has it. The focus on another
// window of its monitor puts it back among the ordinary windows.
bool in_fullscreen_layer(bool holds_focus, const Rect& monitor, const std::optional<Rect>& focus_monitor);

// The frames of the fullscreen windows over the panels, bottom to top, and
// which of them are there only because the focus is on another monitor.
struct FullscreenLayer {
    std::vector<uint32_t> frames;
    std::vector<uint32_t> elsewhere;
    friend bool operator==(const FullscreenLayer&, const FullscreenLayer&) = default;
};

// The frames bottom to top as the manager stacked them (with the slits and
// pager strips it puts among them): a new one opens on top, and every restack
// the manager sends moves one. Restacks trust it: another client's request
// for a frame is the manager's to answer.
class StackingOrder {
public:
    StackingOrder() = default;
    explicit StackingOrder(std::vector<uint32_t> bottom_to_top) : frames_(std::move(bottom_to_top)) {}
    void add(uint32_t frame);
    void remove(uint32_t frame);
    void apply(uint32_t frame, StackMode mode);
    // Directly under another frame (on top when that one is not listed).
    void put_below(uint32_t frame, uint32_t sibling);
    void apply(const Move& move);
    // These frames as they are stacked, bottom to top; those not listed keep
    // their order after the others.
    std::vector<uint32_t> in_stacking_order(std::vector<uint32_t> frames) const;
    const std::vector<uint32_t>& bottom_to_top() const { return frames_; }

private:
    std::vector<uint32_t> frames_;
};

struct FrameShown {
    uint32_t frame = 0;
    bool shown = false;
    friend bool operator==(const FrameShown&, const FrameShown&) = default;
};

// The order to hide and show many frames in at once that costs the X server
// least: every frame to hide from the bottom of the stack up, each uncovering
// only frames already hidden, then every frame to show from the top down,
// each clipped once by those above it and painted only where it shows.
// `bottom_to_top` is the root's children as the server lists them; frames it
// does not name keep their given order after those it does.
std::vector<FrameShown> visibility_order(std::span<const FrameShown> frames, std::span<const uint32_t> bottom_to_top);

}  // namespace halvane::wm
