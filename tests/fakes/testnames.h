#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace delimora {

// How a row of a parameter table prints in test names and failure messages: a case by its
// `name` field, an enumerator by its number (instead of the bytes of the value). A test file
// whose cases live in an unnamed namespace brings it in there:
//   using delimora::PrintTo;
template <typename Case>
requires std::is_enum_v<Case> || requires(const Case& c)
{
    {
        c.name
        } -> std::convertible_to<std::string_view>;
}
void PrintTo(const Case& value, std::ostream* out)
{
    if constexpr (std::is_enum_v<Case>)
        *out << static_cast<long long>(value);
    else
        *out << std::string_view(value.name);
}

namespace test {

// Names the cases of a parameter table after their `name` field, so CTest lists sentences.
struct CaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& testCase) const
    {
        return testCase.param.name;
    }
};

}  // namespace test
}  // namespace delimora
