// The fuzzer: random sequences of what hosts do, each from a printed seed in a fresh child
// process, until the time is up. A sequence that fails (a crash, a hang, GL state or errors
// left behind, GL objects left after every instance is released, NaN or Inf pixels, an
// exception) is shrunk to a shortest sequence that still fails the same way, written as a
// replay file, and reported with the command that replays it (in one process, for a debugger).
// The host profile keeps to what hosts send; the strict profile adds hostile values and the
// probes beyond hosts.
#pragma once

#include "tools/ffgl_validate/options.h"
#include "tools/ffgl_validate/test_result.h"

namespace ffgl_validate {

class EventWriter;

// --fuzz SECONDS: the run, reported as the group "fuzz" with the one test "sequences".
GroupResult Fuzz(const Options& options);

// The child side: one sequence, generated from options.seed or read from options.sequencePath.
int RunSequenceChild(const Options& options, EventWriter& events);

// --replay-file FILE: that sequence in this process, each action printed. Answers 0 when it
// found nothing, 1 when it did; a crash ends the process.
int ReplaySequenceFile(const Options& options);

}  // namespace ffgl_validate
