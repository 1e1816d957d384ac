#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace delimora {

// Error numbers of the failures the program knows: each one stands for its description, which
// failure reports print, and lets a caller tell one failure from another.
namespace error {
inline constexpr int kInvalidProcedureCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kInvalidPicture = 481;  // a pointer file that is no image
inline constexpr int kDialogBufferTooSmall = 20476;
}  // namespace error

// The standard description of an error number, e.g. "File not found" for 53.
std::string_view errorDescription(int number);

// A failure of one operation: its number, its description and the path it concerns (may be
// empty). Thrown by the platform layer and the core; caught by guarded procedures.
//   throw Failure(error::kFileNotFound, "/in/data.txt");
class Failure : public std::runtime_error {
public:
    explicit Failure(int number, std::string path = {});
    Failure(int number, std::string description, std::string path);

    int number() const noexcept { return m_number; }
    const std::string& description() const noexcept { return m_description; }
    const std::string& path() const noexcept { return m_path; }

private:
    int m_number;
    std::string m_description;
    std::string m_path;
};

// What the user sees for an operating-system error: ENOENT gives 53 "File not found", or
// 76 "Path not found" when `missingFolder` is true (the folder part is what is missing);
// EACCES and EPERM give 70; ENOSPC 61; and so on. The description keeps the number's standard
// text; the system's own wording is not shown.
Failure failureFromErrno(int errnoValue, std::string path, bool missingFolder = false);

}  // namespace delimora
