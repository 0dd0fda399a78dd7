// Cost of the paints that run on every focus change and title change: a full
// screen-wide title bar with 1, 4 and 16 tabs with icons, and the cut of a long
// title (shaping plus the ellipsis search).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "render/renderer.h"

using namespace halvane;
using namespace halvane::render;

namespace {

Renderer& renderer() {
    static Renderer r = Renderer::create();
    return r;
}

std::vector<uint32_t> test_icon(uint32_t size) {
    std::vector<uint32_t> v{size, size};
    for (uint32_t i = 0; i < size * size; ++i) v.push_back(0xFF000000u | (i * 2654435761u >> 8));
    return v;
}

const std::string kLongTitle =
    "Re: [halvane] Quarterly planning notes — draft 7 (please review the section on title bars, tab groups, "
    "the pager and the banner before Thursday's meeting) - Mail";

void BM_PaintTitlebar(benchmark::State& state) {
    const size_t tabs = size_t(state.range(0));
    Renderer& r = renderer();
    Titlebar style;
    style.bg_focused_to = 0x2a5f94;
    std::vector<std::string> titles;
    std::vector<Icon> icons;
    for (size_t i = 0; i < tabs; ++i) {
        titles.push_back("Window " + std::to_string(i + 1) + " — ~/src/halvane: make -j4 && ctest");
        icons.push_back(*icon_from_net_wm_icon(14, test_icon(i % 2 ? 32 : 16)));
    }
    std::vector<const Icon*> icon_refs;
    for (const auto& i : icons) icon_refs.push_back(&i);
    size_t active = 0;
    for (auto _ : state) {
        // A focus change moves the active tab, as it does in use.
        auto img = r.paint_titlebar(1920, 20, titles, icon_refs, active, true, false, std::nullopt, style);
        benchmark::DoNotOptimize(img.pixels.data());
        active = (active + 1) % tabs;
    }
}
BENCHMARK(BM_PaintTitlebar)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// A title change: one tab's title is new on every paint, so it is shaped and
// cut afresh while the other tabs come from the line cache.
void BM_PaintTitlebarTitleChange(benchmark::State& state) {
    const size_t tabs = size_t(state.range(0));
    Renderer& r = renderer();
    Titlebar style;
    std::vector<std::string> titles;
    std::vector<Icon> icons;
    for (size_t i = 0; i < tabs; ++i) {
        titles.push_back("Window " + std::to_string(i + 1) + " — ~/src/halvane: make -j4 && ctest");
        icons.push_back(*icon_from_net_wm_icon(14, test_icon(16)));
    }
    std::vector<const Icon*> icon_refs;
    for (const auto& i : icons) icon_refs.push_back(&i);
    uint64_t n = 0;
    for (auto _ : state) {
        titles[0] = "Downloading " + std::to_string(++n) + " of 9000 files — 42% — halvane-bench";
        auto img = r.paint_titlebar(1920, 20, titles, icon_refs, 0, true, false, std::nullopt, style);
        benchmark::DoNotOptimize(img.pixels.data());
    }
}
BENCHMARK(BM_PaintTitlebarTitleChange)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

// A resize drag: the bar painted a pixel wider (then narrower) at every
// step, compared with the last one for the columns to send.
void BM_PaintTitlebarResize(benchmark::State& state) {
    Renderer& r = renderer();
    Titlebar style;
    const std::vector<std::string> titles{"xterm — ~/src/halvane"};
    const std::vector<const Icon*> icons{nullptr};
    std::vector<uint8_t> last;
    uint16_t last_width = 0;
    uint32_t step = 0;
    for (auto _ : state) {
        const uint32_t k = step++ % 600;
        const uint16_t w = uint16_t(1400 + (k < 300 ? k : 600 - k));
        auto img = r.paint_titlebar_rgba(w, 20, titles, icons, 0, true, false, std::nullopt, style);
        benchmark::DoNotOptimize(first_changed_column(last, last_width, img.pixels, w, 20));
        r.recycle(std::move(last));
        last = std::move(img.pixels);
        last_width = w;
    }
}
BENCHMARK(BM_PaintTitlebarResize)->Unit(benchmark::kMicrosecond);

// The size readout at every step of that drag: a new label each time.
void BM_PaintResizeReadout(benchmark::State& state) {
    Renderer& r = renderer();
    Titlebar style;
    uint32_t step = 0;
    for (auto _ : state) {
        const uint32_t k = step++ % 600, d = k < 300 ? k : 600 - k;
        auto img = r.paint_banner(std::to_string(1398 + d) + " x " + std::to_string(778 + d), 81, 20, style.bg, style);
        benchmark::DoNotOptimize(img.data());
    }
}
BENCHMARK(BM_PaintResizeReadout)->Unit(benchmark::kMicrosecond);

void BM_DrawTextLongTitle(benchmark::State& state) {
    Renderer& r = renderer();
    Titlebar style;
    auto canvas = Canvas::create(400, 20);
    for (auto _ : state) {
        r.draw_text(*canvas, {0, 0, 400, 20}, kLongTitle, style, 0);
        benchmark::DoNotOptimize(canvas->rgba.data());
    }
}
BENCHMARK(BM_DrawTextLongTitle)->Unit(benchmark::kMicrosecond);

// The same title, new each time: full shaping and the ellipsis search.
void BM_DrawTextLongTitleNew(benchmark::State& state) {
    Renderer& r = renderer();
    Titlebar style;
    auto canvas = Canvas::create(400, 20);
    uint64_t n = 0;
    for (auto _ : state) {
        r.draw_text(*canvas, {0, 0, 400, 20}, std::to_string(++n) + kLongTitle, style, 0);
        benchmark::DoNotOptimize(canvas->rgba.data());
    }
}
BENCHMARK(BM_DrawTextLongTitleNew)->Unit(benchmark::kMicrosecond);

void BM_DrawTextFits(benchmark::State& state) {
    Renderer& r = renderer();
    Titlebar style;
    auto canvas = Canvas::create(1200, 20);
    for (auto _ : state) {
        r.draw_text(*canvas, {0, 0, 1200, 20}, kLongTitle, style, 0);
        benchmark::DoNotOptimize(canvas->rgba.data());
    }
}
BENCHMARK(BM_DrawTextFits)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
