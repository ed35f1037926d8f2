#include <algorithm>
#include <chrono>
#include <climits>

#include "multitask/multitasker.h"
#include "platform/clock.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEsc;

// Presses thrown away by enableMouse are looked for among this many queued events at most,
// so an input that never runs dry cannot hold the call.
constexpr int kMaxDrained = 256;

}  // namespace

void g_desktop::setIdleHandler(IdleHandler handler) { idleHandler = std::move(handler); }

void g_desktop::setIdleInterval(int seconds) { idleInterval = static_cast<int16_t>(seconds); }

void g_desktop::queueKey(uint16_t key) {
  platform::InputEvent e;
  e.kind = platform::InputEvent::Kind::kKey;
  e.key = key;
  deferred_.push_back(e);
}

void g_desktop::setQuitHandler(QuitHandler handler) { quitHandler_ = std::move(handler); }

int g_desktop::initMouse() {
  if (!terminal_->hasMouse()) {
    mousePresent = 0;
    mouseEnabled = 0;
    return 0;
  }
  terminal_->setMouseReporting(true);
  mousePresent = 1;
  mouseEnabled = 1;
  return 1;
}

void g_desktop::enableMouse() {
  if (mousePresent == 0) return;
  mouseEnabled = 1;
  // Presses made before now must not end the next wait; keys stay queued.
  for (int i = 0; i < kMaxDrained && !terminal_->unattended() && terminal_->waitInput(0); ++i) {
    platform::InputEvent e = terminal_->readInput();
    if (e.kind == platform::InputEvent::Kind::kNone) break;
    if (e.kind != platform::InputEvent::Kind::kMousePress &&
        e.kind != platform::InputEvent::Kind::kWheel) {
      deferred_.push_back(e);
    }
  }
}

void g_desktop::disableMouse() {
  if (mousePresent != 0) mouseEnabled = 0;
}

// The terminal draws its own pointer; only the state is kept.
void g_desktop::showMouseCursor() {
  if (mousePresent != 0 && mouseEnabled != 0) mouseShown_ = true;
}

void g_desktop::hideMouseCursor() {
  if (mousePresent != 0 && mouseEnabled != 0) mouseShown_ = false;
}

// A negative interval would make every pass due and the wait would spin.
int64_t g_desktop::idleSeconds() const { return std::max<int64_t>(idleInterval, 0); }

bool g_desktop::runIdleHook() {
  if (!idleHandler) return false;
  platform::Clock& clock = platform::clock();
  const int64_t now = clock.steadyMilliseconds();
  // Measured on the steady clock: a calendar step back must not stop the hook.
  // Whole seconds, as the calendar clock counts them: an interval of 0 means once a second.
  if (idleCalledOnce_ && (now - lastIdleSteadyMs_) / 1000 <= idleSeconds()) return false;
  idleCalledOnce_ = true;
  lastIdleSteadyMs_ = now;
  lastIdleTime = clock.calendarSeconds();
  IdleHandler hook = idleHandler;  // the hook may replace itself
  hook(*this);
  return true;
}

int g_desktop::idleWaitMs() const {
  if (!idleHandler) return -1;
  if (!idleCalledOnce_) return 0;
  const int64_t due = lastIdleSteadyMs_ + (idleSeconds() + 1) * 1000;
  const int64_t left = due - platform::clock().steadyMilliseconds();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
}

bool g_desktop::nextEvent(int timeoutMs, platform::InputEvent& event) {
  if (!deferred_.empty()) {
    event = deferred_.front();
    deferred_.pop_front();
    return true;
  }
  if (!terminal_->waitInput(timeoutMs)) return false;
  event = terminal_->readInput();
  return event.kind != platform::InputEvent::Kind::kNone;
}

uint16_t g_desktop::readKeyBuffer(int remove) {
  if (deferred_.empty() && !terminal_->unattended() && terminal_->waitInput(0)) {
    platform::InputEvent e = terminal_->readInput();
    if (e.kind != platform::InputEvent::Kind::kNone) deferred_.push_back(e);
  }
  if (deferred_.empty() || deferred_.front().kind != platform::InputEvent::Kind::kKey) return 0;
  const uint16_t word = deferred_.front().key;
  if (remove == 1) deferred_.pop_front();
  const uint16_t scan = word >> 8;
  const uint16_t character = word & 0xFF;
  if (scan == 0) return character;
  if (character == 0 || character == 0xE0) return static_cast<uint16_t>(scan << 8);
  return word;
}

void g_desktop::requestQuit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  if (quitHandler_) {
    QuitHandler handler = quitHandler_;
    handler();
  }
}

uint16_t g_desktop::getKeyOrWheel() {
  wheelWanted_ = true;
  const uint16_t key = getKey(0);
  wheelWanted_ = false;
  return key;
}

std::optional<uint16_t> g_desktop::getKeyWithin(int timeoutMs) {
  mouseClicked = 0;
  if (quitRequested_) return kEsc;
  // The steady clock of the system, not the injectable one: this wait is for real work.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    flush();
    releaseTimeSlice();
    platform::InputEvent e;
    bool ready = nextEvent(0, e);
    if (!ready) {
      if (runIdleHook()) flush();
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) return std::nullopt;
      const int idle = idleWaitMs();
      const int wait = static_cast<int>(idle < 0 ? left : std::min<int64_t>(idle, left));
      ready = nextEvent(wait, e);
      if (!ready) continue;
    }
    switch (e.kind) {
      case platform::InputEvent::Kind::kKey:
        if (e.key != 0) return (e.key & 0xFF) != 0 ? static_cast<uint16_t>(e.key & 0xFF) : e.key;
        break;
      case platform::InputEvent::Kind::kMousePress:
        if (mousePresent == 0 || mouseEnabled == 0) break;
        if (e.button == 0) {
          mouseClicked = 1;
          mouseCol = static_cast<int16_t>(e.col);
          mouseRow = static_cast<int16_t>(e.row);
          return 0;
        }
        if (e.button == 1) return kEsc;
        break;
      case platform::InputEvent::Kind::kResize:
        redrawAll();
        break;
      case platform::InputEvent::Kind::kQuit:
        requestQuit();
        return kEsc;
      case platform::InputEvent::Kind::kWheel:
      case platform::InputEvent::Kind::kNone:
        break;
    }
  }
}

uint16_t g_desktop::getKey(std::span<const uint16_t> keys) {
  // A click left over from an earlier wait must not be taken again.
  mouseClicked = 0;
  if (quitRequested_) return kEsc;
  const bool anyKey = keys.empty() || keys[0] == 0;
  showMouseCursor();

  for (;;) {
    uint16_t pending = 0;
    bool havePending = false;
    while (!havePending) {
      flush();
      platform::InputEvent e;
      // The multitasker gets the rest of our slice before every look for a key.
      releaseTimeSlice();
      bool ready = nextEvent(0, e);
      if (!ready) {
        if (runIdleHook()) flush();
        ready = nextEvent(idleWaitMs(), e);
        if (!ready) continue;
      }
      // Nobody can see what a key would do on the notice: only a resize or a quit counts
      // (and, with nobody there to type, the Esc that ends the wait).
      if (terminalTooSmall() && !terminal_->unattended() &&
          e.kind != platform::InputEvent::Kind::kResize &&
          e.kind != platform::InputEvent::Kind::kQuit) {
        continue;
      }
      switch (e.kind) {
        case platform::InputEvent::Kind::kKey:
          if (e.key != 0) {
            pending = e.key;
            havePending = true;
          }
          break;
        case platform::InputEvent::Kind::kMousePress:
          if (mousePresent == 0 || mouseEnabled == 0) break;
          if (e.button == 0) {
            mouseClicked = 1;
            mouseCol = static_cast<int16_t>(e.col);
            mouseRow = static_cast<int16_t>(e.row);
            hideMouseCursor();
            return 0;
          }
          if (e.button == 1) {
            pending = kEsc;
            havePending = true;
            mouseClicked = 0;
          }
          break;
        case platform::InputEvent::Kind::kWheel:
          if (!wheelWanted_ || mousePresent == 0 || mouseEnabled == 0) break;
          mouseClicked = 0;
          mouseCol = static_cast<int16_t>(e.col);
          mouseRow = static_cast<int16_t>(e.row);
          hideMouseCursor();
          return e.button == 0 ? window::keys::kWheelUp : window::keys::kWheelDown;
        case platform::InputEvent::Kind::kResize:
          followTerminalSize();
          redrawAll();
          break;
        case platform::InputEvent::Kind::kQuit:
          requestQuit();
          hideMouseCursor();
          return kEsc;
        case platform::InputEvent::Kind::kNone:
          break;
      }
    }

    if (nextKeyAction_) {
      const std::function<void()> action = std::move(nextKeyAction_);
      nextKeyAction_ = nullptr;
      action();
    }
    const uint16_t character = pending & 0xFF;
    if (anyKey) {
      hideMouseCursor();
      return character != 0 ? character : pending;
    }
    auto accepts = [&](uint16_t entry) {
      return entry < 256 ? entry == character && character != 0 : entry == pending;
    };
    uint16_t result = 0;
    if (accepts(keys[0])) {
      result = keys[0];
    } else {
      for (size_t i = 1; i < keys.size() && keys[i] != 0; ++i) {
        if (accepts(keys[i])) result = keys[i];
      }
    }
    if (result != 0) {
      hideMouseCursor();
      return result;
    }
    // Nobody can ever type an accepted key: end the run rather than wait forever.
    if (terminal_->unattended()) {
      requestQuit();
      hideMouseCursor();
      return kEsc;
    }
  }
}
