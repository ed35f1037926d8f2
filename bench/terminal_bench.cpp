// What a present costs on a real terminal backend: time, and bytes sent to the terminal
// (read back from the master side of a pseudo-terminal).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/support/pseudo_terminal.h"
#include "platform/terminal/ncurses_terminal.h"

namespace {

// Runs an ncurses terminal on a pseudo-terminal and counts what it sends, so that two screens
// shown in turn give a time and a byte count per present. A reader thread drains the master side;
// it starts before the terminal opens and is stopped only after the terminal is destroyed, because
// undrained output could fill the buffer and block the writer. Without a pseudo-terminal no thread
// starts and terminal() is null, which presentAlternating tests before use.
class PtyTerminal {
 public:
  PtyTerminal() {
    if (!pty_.ok()) return;
    reader_ = std::thread([this] { drainLoop(); });
    terminal_ = platform::NcursesTerminal::open(pty_.slave(), pty_.slave(), "xterm-256color");
  }
  ~PtyTerminal() {
    terminal_.reset();
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  platform::NcursesTerminal* terminal() const { return terminal_.get(); }
  // Bytes the terminal has received once output has stopped.
  long long settledBytes() const {
    long long last = -1;
    // Settled means no new byte for 30 ms; starting from -1 forces at least one such wait.
    while (bytes_.load() != last) {
      last = bytes_.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return last;
  }

 private:
  void drainLoop() {
    char buf[65536];
    struct pollfd p = {pty_.master(), POLLIN, 0};
    while (!stop_) {
      // The 10 ms limit lets the loop notice stop_ when no output comes.
      if (poll(&p, 1, 10) > 0) {
        const ssize_t n = read(pty_.master(), buf, sizeof buf);
        if (n > 0) bytes_ += n;
      }
    }
  }
  test_pty::PseudoTerminal pty_;  // first in, last out: the terminal and reader go before it
  std::atomic<long long> bytes_{0};
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::unique_ptr<platform::NcursesTerminal> terminal_;
};

std::vector<platform::Cell> screen(uint8_t ch, bool colourPerCell, uint8_t attr) {
  std::vector<platform::Cell> cells(std::size_t{80} * 25);
  for (size_t i = 0; i < cells.size(); ++i) {
    cells[i].ch = static_cast<uint8_t>(ch + i % 7);
    // The mask keeps the top bit clear; for i = 1 and attr 0x11 the sum 37 + 17 = 54 gives 0x36.
    cells[i].attr = colourPerCell ? static_cast<uint8_t>((i * 37 + attr) & 0x7F) : attr;
  }
  return cells;
}

void presentAlternating(benchmark::State& state, const std::vector<platform::Cell>& a,
                        const std::vector<platform::Cell>& b) {
  // The variable must be set before setlocale, which reads it from the environment.
  setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "");
  PtyTerminal pty;
  if (pty.terminal() == nullptr) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  // The first paint is sent and drained before counting, so its bytes stay out of the figure.
  pty.terminal()->present(a, 80, 25);
  const long long start = pty.settledBytes();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    // Screen a is already up, so the first timed present shows b.
    pty.terminal()->present(flip ? b : a, 80, 25);
  }
  const long long sent = pty.settledBytes() - start;
  state.counters["bytes_per_present"] =
      static_cast<double>(sent) / static_cast<double>(state.iterations());
}

void BM_FullScreenChange(benchmark::State& state) {
  presentAlternating(state, screen('A', false, 0x1E), screen('a', false, 0x70));
}
BENCHMARK(BM_FullScreenChange);

void BM_FullScreenChangeColourPerCell(benchmark::State& state) {
  presentAlternating(state, screen(0xB0, true, 0x11), screen(0xC0, true, 0x5A));
}
BENCHMARK(BM_FullScreenChangeColourPerCell);

void BM_OneCellChange(benchmark::State& state) {
  std::vector<platform::Cell> a = screen('A', false, 0x1E);
  std::vector<platform::Cell> b = a;
  // Row 12, column 40, counted from 0: cell 1000 of 2000.
  b[12 * 80 + 40] = platform::Cell{0xDB, 0x4F};
  presentAlternating(state, a, b);
}
BENCHMARK(BM_OneCellChange);

void BM_NothingChanged(benchmark::State& state) {
  const std::vector<platform::Cell> a = screen('A', false, 0x1E);
  presentAlternating(state, a, a);
}
BENCHMARK(BM_NothingChanged);

}  // namespace

BENCHMARK_MAIN();
