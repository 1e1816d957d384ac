/*
 * Saves each variable's previous value, or its absence, before changing it. The destructor
 * restores the saved values newest first, so a variable changed twice ends with the value it had
 * before the first change. Copying is deleted so the restore runs only once.
 */
#pragma once

// Sets environment variables for one test and puts the old values back at its end.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace delimora::test {

class Environment {
public:
    Environment() = default;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    void set(const char* name, const std::string& value)
    {
        save(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name)
    {
        save(name);
        ::unsetenv(name);
    }
    ~Environment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    void save(const char* name)
    {
        const char* old = std::getenv(name);
        // An unset variable is saved as nullopt, so the destructor unsets it again instead of
        // setting it to empty.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace delimora::test
