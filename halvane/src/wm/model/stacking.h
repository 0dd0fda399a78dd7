#pragma once
// Pure rules, no X: the two stacking layers. A group may be kept above every
// other frame or below them; the flags live on the group and the X stacking
// order is re-derived from them by every restack.
#include <cstdint>
#include <span>
#include <vector>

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
};
struct Restack {
    uint32_t frame = 0;
    StackMode mode = StackMode::Above;
    friend bool operator==(const Restack&, const Restack&) = default;
};

// Every keep-below frame pushed to the bottom, then every keep-above frame
// lifted to the top, each in the order given; other frames are not touched.
std::vector<Restack> restack_plan(std::span<const LayeredFrame> frames);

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
