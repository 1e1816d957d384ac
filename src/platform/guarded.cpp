/*
 * Builds the text of the "Application Error" box for a failure caught in a guarded procedure, and
 * shows it through the dialogs, so that every reported failure reads the same way.
 */
#include "platform/guarded.h"

#include "platform/constants.h"
#include "platform/dialogs.h"

namespace delimora {

std::string applicationErrorText(const Failure& failure, const ProcedureLocation& where, int step)
{
    std::string text = failure.description();
    // "Permission denied" alone leaves the user guessing which of a hundred files it was about.
    if (!failure.path().empty()) {
        text += ": ";
        text += failure.path();
    }
    text += "\r\nin ";
    text += where.prefix;
    text += '.';
    text += where.module;
    text += '.';
    text += where.procedure;
    text += " at line ";
    text += std::to_string(step);
    text += "\r\rPlease email screenshot of this message to ";
    text += kSupportAddress;
    return text;
}

void MessageBoxFailureReporter::reportFailure(const Failure& failure, const ProcedureLocation& where,
                                              int step)
{
    // The box has a warning icon and only an OK button, under the kApplicationErrorCaption
    // caption.
    m_dialogs.message(applicationErrorText(failure, where, step), MessageButtons::Ok, MessageIcon::Warning,
                      std::string(kApplicationErrorCaption));
}

}  // namespace delimora
