#pragma once

#include "platform/failure.h"

namespace delimora {

// The steps of the conversion run under which reading an input and writing an output report
// their failures. The transformation tags its failures with them; the command-line converter
// words its messages by them.
inline constexpr int kReadStep = 188;
inline constexpr int kWriteStep = 272;

// A failure of reading the input or writing the output, with the step of the conversion run
// that reports it.
//   throw StepFailure(Failure(error::kDiskFull, path), kWriteStep);
class StepFailure : public Failure {
public:
    StepFailure(const Failure& failure, int step)
        : Failure(failure)
        , m_step(step)
    {
    }
    int step() const { return m_step; }

private:
    int m_step;
};

}  // namespace delimora
