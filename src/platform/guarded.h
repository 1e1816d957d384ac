#pragma once

#include "platform/failure.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace delimora {

class Dialogs;

// Where a guarded procedure lives, as its failure report names it:
// "in Delimora2021/08/31.Form1.PushButton7_Click ".
struct ProcedureLocation {
    std::string_view prefix;
    std::string_view module;
    std::string_view procedure;

    bool operator==(const ProcedureLocation&) const = default;
};

inline constexpr std::string_view kWindowPrefix = "Delimora2021/08/31";
inline constexpr std::string_view kScanPrefix = "QuorvelTitle2021/08/31";

// A procedure of the main window; its failure reports keep the names users have always seen.
inline constexpr ProcedureLocation windowProcedure(std::string_view procedure)
{
    return {kWindowPrefix, "Form1", procedure};
}

// Receives the failures of guarded procedures. The window shows the "Application Error" box;
// the command-line converter prints a line on standard error.
class FailureReporter {
public:
    virtual ~FailureReporter() = default;
    virtual void reportFailure(const Failure& failure, const ProcedureLocation& where, int step) = 0;
};

// The text of the "Application Error" box: description (followed by ": " and the path of the
// file or folder it is about, when there is one), CR LF, location, "at line <step>", CR, CR,
// and the request to send a screenshot to the support address.
std::string applicationErrorText(const Failure& failure, const ProcedureLocation& where, int step);

// Shows every failure as the "Application Error" message box (warning icon, OK).
class MessageBoxFailureReporter final : public FailureReporter {
public:
    explicit MessageBoxFailureReporter(Dialogs& dialogs)
        : m_dialogs(dialogs)
    {
    }
    void reportFailure(const Failure& failure, const ProcedureLocation& where, int step) override;

private:
    Dialogs& m_dialogs;
};

// Runs the numbered statements of a guarded procedure. A statement that fails is reported
// under its number and has no further effect; the procedure goes on with the next statement.
//
//   GuardedProcedure guard(reporter, windowProcedure("PushButton1_Click"));
//   std::string folder;
//   guard.step(100, [&] { folder = dialogs.browseForFolder(...); });
//   if (folder.empty()) return;
class GuardedProcedure {
public:
    GuardedProcedure(FailureReporter& reporter, ProcedureLocation where)
        : m_reporter(reporter)
        , m_where(where)
    {
    }

    // Runs `statement`; true when it completed, false when it failed and was reported.
    template <typename Statement> bool step(int number, Statement&& statement)
    {
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (const Failure& failure) {
            report(failure, number);
        } catch (const std::bad_alloc&) {
            report(Failure(error::kOutOfMemory), number);
        } catch (const std::length_error&) {
            report(Failure(error::kOutOfMemory), number);
        } catch (const std::exception& other) {
            report(Failure(error::kInvalidProcedureCall, other.what(), {}), number);
        }
        return false;
    }

    // Reports a failure under `number` that was caught elsewhere.
    void report(const Failure& failure, int number) { m_reporter.reportFailure(failure, m_where, number); }

    const ProcedureLocation& where() const { return m_where; }

private:
    FailureReporter& m_reporter;
    ProcedureLocation m_where;
};

}  // namespace delimora
