#include "pass_core/late_program.h"

namespace zelto {

LateProgram::State LateProgram::Poll() { return Settle(/*wait=*/false); }

LateProgram::State LateProgram::Wait() { return Settle(/*wait=*/true); }

LateProgram::State LateProgram::Settle(bool wait) {
    if (failed_) return State::kFailed;
    if (!shader_.Holds()) return State::kNotStarted;
    // Settled even when linked: a program another holder saw linked first still has its
    // uniforms resolved here.
    switch (wait ? shader_.Wait() : shader_.Poll()) {
        case ffglex::ProgramStatus::kLinked:
            return State::kReady;
        case ffglex::ProgramStatus::kLinking:
            return State::kLinking;
        case ffglex::ProgramStatus::kFailed:
            break;
    }
    failed_ = true;  // the shader object logged it and holds nothing now
    return State::kFailed;
}

void LateProgram::Release() {
    shader_.Release();
    failed_ = false;
}

void LateProgram::Fail() {
    shader_.Release();
    failed_ = true;
}

}  // namespace zelto
