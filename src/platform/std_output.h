#pragma once
// Standard output of the batch runs (--json, --test): writes that heed a quit signal, and a
// reader that went away answered with EPIPE instead of ending the run then and there.
#include <functional>
#include <memory>
#include <string_view>

struct sigaction;

namespace platform {

// Writes piece to standard output, looking for a quit signal between the writes: a reader
// that stops reading must not hold a run that was told to end. false, with the error (0 for
// a signal), when not all of it went out.
bool writeStandardOutput(std::string_view piece, const std::function<bool()>& quit, int& error);

// While it lives, a write to a reader that went away fails with EPIPE instead of ending the
// run there and then, with the busy file left behind for the compiler to wait on.
class BrokenPipeAnswered {
 public:
  BrokenPipeAnswered();
  ~BrokenPipeAnswered();
  BrokenPipeAnswered(const BrokenPipeAnswered&) = delete;
  BrokenPipeAnswered& operator=(const BrokenPipeAnswered&) = delete;

 private:
  std::unique_ptr<struct ::sigaction> old_;
};

// Ends the process as SIGPIPE ends a filter whose reader has what it wanted (| head);
// returns only when that does not end it, as endBySignal.
void endByBrokenPipe();

}  // namespace platform
