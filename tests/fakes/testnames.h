#pragma once

#include <gtest/gtest.h>

#include <string>

namespace delimora::test {

// Names the cases of a parameter table after their `name` field, so CTest lists sentences.
struct CaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& testCase) const
    {
        return testCase.param.name;
    }
};

}  // namespace delimora::test
