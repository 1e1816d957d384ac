/*
 * Gives each numbered error its description and builds Failure exceptions from a number or from an
 * errno value. errorDescription supplies the text when a Failure is made from a number alone.
 * failureFromErrno sorts system errors into those numbers and keeps the path the error concerns.
 */
#include "platform/failure.h"

#include <cerrno>
#include <utility>

namespace delimora {

// Any number without a case here gets the generic application-defined description.
std::string_view errorDescription(int number)
{
    switch (number) {
    case error::kInvalidProcedureCall:
        return "Invalid procedure call or argument";
    case error::kOverflow:
        return "Overflow";
    case error::kOutOfMemory:
        return "Out of memory";
    case error::kSubscriptOutOfRange:
        return "Subscript out of range";
    case error::kTypeMismatch:
        return "Type mismatch";
    case error::kBadFileName:
        return "Bad file name or number";
    case error::kFileNotFound:
        return "File not found";
    case error::kDeviceIoError:
        return "Device I/O error";
    case error::kDiskFull:
        return "Disk full";
    case error::kTooManyFiles:
        return "Too many files";
    case error::kPermissionDenied:
        return "Permission denied";
    case error::kPathFileAccessError:
        return "Path/File access error";
    case error::kPathNotFound:
        return "Path not found";
    case error::kInvalidPicture:
        return "Invalid picture";
    case error::kDialogBufferTooSmall:
        return "The file name buffer is too small";
    default:
        return "Application-defined or object-defined error";
    }
}

// Delegates to the full constructor with the description looked up from the number.
Failure::Failure(int number, std::string path)
    : Failure(number, std::string(errorDescription(number)), std::move(path))
{
}

// The description becomes the exception's what() text and is also kept on its own beside the
// number and the path.
Failure::Failure(int number, std::string description, std::string path)
    : std::runtime_error(description)
    , m_number(number)
    , m_description(std::move(description))
    , m_path(std::move(path))
{
}

Failure failureFromErrno(int errnoValue, std::string path, bool missingFolder)
{
    // Any errno value without a case below, EISDIR for one, keeps this path/file access number.
    int number = error::kPathFileAccessError;
    switch (errnoValue) {
    case ENOENT:
        // ENOENT has two readings: with missingFolder set, the folder is absent and the result is
        // path not found; otherwise the file is absent and the result is file not found.
        number = missingFolder ? error::kPathNotFound : error::kFileNotFound;
        break;
    case ENOTDIR:
        number = error::kPathNotFound;
        break;
    // Refused access, a read-only file system and a file or device in use all count as permission
    // denied.
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
        number = error::kPermissionDenied;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        number = error::kDiskFull;
        break;
    case EIO:
        number = error::kDeviceIoError;
        break;
    case ENOMEM:
        number = error::kOutOfMemory;
        break;
    case EMFILE:
    case ENFILE:
        number = error::kTooManyFiles;
        break;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        number = error::kBadFileName;
        break;
    default:
        break;  // EISDIR, ELOOP and the rest: a path that cannot be used this way
    }
    return Failure(number, std::move(path));
}

}  // namespace delimora
