// Filling a scroll menu with as many lines as the largest listing gives, and one pass of its
// loop (a key read, the page and thumb redrawn, the screen flushed) wherever the bar stands.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "menus/scroll_menu.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/key_codes.h"
#include "window/desktop.h"

namespace {

constexpr int kLines = 35000;

struct Screen {
  Screen() {
    auto backend = std::make_unique<platform::HeadlessTerminal>(80, 25);
    terminal = backend.get();
    desktop = std::make_unique<g_desktop>(1, 0, 32, std::move(backend));
    window = desktop->openFixedTitledWindow(1, 2, 80, 24, " Nodes ", window::Align::kCentre, "",
                                            window::Align::kLeft);
    desktop->showWindow(window);
  }
  std::unique_ptr<g_scrollmenu> menu() {
    auto m = std::make_unique<g_scrollmenu>(desktop.get(), window, 1, 18, 0, 0x07, 0x70, 0x03, 0x0B,
                                            0x1E);
    m->addColumn("", 2, 16, window::Align::kLeft);
    m->addColumn("", 18, 45, window::Align::kLeft);
    m->addColumn("", 47, 76, window::Align::kLeft);
    return m;
  }
  platform::HeadlessTerminal* terminal = nullptr;
  std::unique_ptr<g_desktop> desktop;
  int window = 0;
};

// Texts shaped like a node listing.
struct Texts {
  Texts() {
    for (int i = 0; i < kLines; ++i) {
      address.push_back("2:" + std::to_string(200 + i / 300) + "/" + std::to_string(i % 300 + 1));
      name.push_back("System number " + std::to_string(i) + " of a long listing");
      place.push_back("Some Town, Some Region " + std::to_string(i % 97));
    }
  }
  std::vector<std::string> address, name, place;
};

const Texts& texts() {
  static const Texts t;
  return t;
}

void fill(g_scrollmenu& m) {
  const Texts& t = texts();
  for (int i = 0; i < kLines; ++i) m.addLine(t.address[i], t.name[i], t.place[i]);
}

void BM_AddLine(benchmark::State& state) {
  Screen screen;
  texts();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = screen.menu();
    state.ResumeTiming();
    fill(*m);
    benchmark::DoNotOptimize(m->lineCount);
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.counters["per_line"] = benchmark::Counter(
      kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddLine)->Unit(benchmark::kMillisecond);

// range(0): where the bar stands, in thousandths of the list.
void BM_RunPass(benchmark::State& state) {
  Screen screen;
  auto m = screen.menu();
  fill(*m);
  const int32_t line =
      std::max<int32_t>(1, static_cast<int32_t>(int64_t{kLines} * state.range(0) / 1000));
  m->run(line);  // draws the scroll bar once, as a browser's first run does
  constexpr int kPasses = 200;
  for (auto _ : state) {
    state.PauseTiming();
    m->currentLine = line;
    m->topLine = std::max<int32_t>(1, std::min<int32_t>(line, kLines - m->visibleRows + 1));
    for (int i = 0; i < kPasses - 1; ++i) {
      screen.terminal->pushKey(i % 2 == 0 ? platform::keys::kDown : platform::keys::kUp);
    }
    screen.terminal->pushKey(platform::keys::kEnter);
    state.ResumeTiming();
    benchmark::DoNotOptimize(m->run(g_scrollmenu::kKeepPosition));
  }
  state.counters["per_pass"] = benchmark::Counter(
      kPasses, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunPass)->Arg(0)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
