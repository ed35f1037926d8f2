// Opening a pull-down of many entries: its first paint of every entry and the help line,
// then the key that ends it. Linear in the entries; a lookup by number for each entry made
// 32,000 of them take most of a second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "menus/vbar.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/key_codes.h"
#include "window/desktop.h"

namespace {

void BM_PulldownRun(benchmark::State& state) {
  auto backend = std::make_unique<platform::HeadlessTerminal>(80, 25);
  platform::HeadlessTerminal* terminal = backend.get();
  g_desktop desktop(1, 0, 32, std::move(backend));
  const int window = desktop.openWindow(10, 2, 40, 24);
  desktop.showWindow(window);
  g_vbar bar(&desktop, window, 1, 1);
  const auto entries = static_cast<int>(state.range(0));
  for (int i = 1; i <= entries; ++i)
    bar.addItem("Entry " + std::to_string(i), "Help for entry " + std::to_string(i));
  for (auto _ : state) {
    terminal->pushKey(platform::keys::kEnter);
    benchmark::DoNotOptimize(bar.run());
  }
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_PulldownRun)->Arg(1000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
