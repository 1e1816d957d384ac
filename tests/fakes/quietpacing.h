#pragma once

#include "convert/transform.h"

namespace delimora::test {

// Pacing for a transformation that nobody watches: no events, row tags throughout.
class QuietPacing final : public TransformPacing {
public:
    void pause(std::uint64_t, std::uint64_t) override {}
    bool rowTags() override { return true; }
    void finished(std::uint64_t) override {}
};

}  // namespace delimora::test
