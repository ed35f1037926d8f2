// CPU used while the desktop waits in getKey for ten seconds: the wait must block in the
// backend, not poll. The backend here blocks in poll() on a pipe, as a terminal backend
// blocks on its tty; a key is written into the pipe after ten seconds.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "window/desktop.h"

namespace {

constexpr int kWaitSeconds = 10;

class PipeTerminal : public platform::Terminal {
 public:
  PipeTerminal() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeTerminal() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int columns() const override { return 80; }
  int rows() const override { return 25; }
  void present(const std::vector<platform::Cell>&, int, int) override { ++presents; }
  void setCursor(int, int, platform::CursorShape) override {}
  bool waitInput(int timeoutMs) override {
    ++waits;
    pollfd p{fds_[0], POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
  }
  platform::InputEvent readInput() override {
    platform::InputEvent e;
    char c = 0;
    if (read(fds_[0], &c, 1) == 1) {
      e.kind = platform::InputEvent::Kind::kKey;
      e.key = 0x1C0D;
    }
    return e;
  }
  void setMouseReporting(bool) override {}
  bool hasMouse() const override { return false; }
  void restore() override {}
  void press() {
    const char c = '\r';
    if (write(fds_[1], &c, 1) != 1) return;
  }
  long waits = 0;
  long presents = 0;

 private:
  int fds_[2] = {-1, -1};
};

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// withHook: the idle hook runs once a second and presses the key after ten seconds;
// without it, another thread presses the key.
void idleWait(benchmark::State& state, bool withHook) {
  for (auto _ : state) {
    auto backend = std::make_unique<PipeTerminal>();
    PipeTerminal* term = backend.get();
    g_desktop desk(1, 0, ' ', std::move(backend));
    const auto start = std::chrono::steady_clock::now();
    std::thread presser;
    int hookCalls = 0;
    if (withHook) {
      desk.setIdleInterval(0);
      desk.setIdleHandler([&](g_desktop&) {
        ++hookCalls;
        if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(kWaitSeconds)) {
          term->press();
        }
      });
    } else {
      presser = std::thread([term] {
        std::this_thread::sleep_for(std::chrono::seconds(kWaitSeconds));
        term->press();
      });
    }
    const double cpuBefore = cpuSeconds();
    benchmark::DoNotOptimize(desk.getKey(0));
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (presser.joinable()) presser.join();
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["cpu_ms"] = cpu * 1000.0;
    state.counters["backend_waits"] = static_cast<double>(term->waits);
    state.counters["idle_hook_calls"] = hookCalls;
  }
}

void BM_IdleWaitNoHook(benchmark::State& state) { idleWait(state, false); }
void BM_IdleWaitHookEverySecond(benchmark::State& state) { idleWait(state, true); }

BENCHMARK(BM_IdleWaitNoHook)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWaitHookEverySecond)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
