#pragma once

#include "platform/filesystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace delimora {

// An input read from text held in memory; the text must outlive it.
class MemoryInput final : public InputFile {
public:
    explicit MemoryInput(std::string_view text)
        : m_whole(text)
        , m_left(text)
    {
    }
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t count = std::min(capacity, m_left.size());
        std::memcpy(buffer, m_left.data(), count);
        m_left.remove_prefix(count);
        return count;
    }
    std::uint64_t size() const override { return m_whole.size(); }
    void rewind() override { m_left = m_whole; }

private:
    std::string_view m_whole;
    std::string_view m_left;
};

// An output whose bytes go to a string, emptied when the output is created.
class StringOutput final : public OutputFile {
public:
    explicit StringOutput(std::string& target)
        : m_target(target)
    {
        m_target.clear();
    }
    void write(std::string_view bytes) override { m_target.append(bytes); }
    void commit() override {}

private:
    std::string& m_target;
};

}  // namespace delimora
