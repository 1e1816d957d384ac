/*
 * Scripted dialog answers are queues taken from the front. When a queue runs dry, takeFront
 * returns a default-constructed answer: an empty string or list. Each call records its arguments
 * before answering.
 */
#include "fakes/fakeplatform.h"

namespace delimora::fake {

namespace {
template <typename Answer> Answer takeFront(std::deque<Answer>& answers)
{
    if (answers.empty())
        return {};
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}
}  // namespace

MessageAnswer FakeDialogs::message(const std::string& text, MessageButtons buttons, MessageIcon icon,
                                   const std::string& caption)
{
    messages.push_back({text, buttons, icon, caption.empty() ? m_title : caption});
    // Runs after the message is recorded, so the callback can also inspect messages.back().
    if (onMessage)
        onMessage(messages.back());
    // Messages with only an Ok button never consume a scripted question answer.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (questionAnswers.empty())
        return MessageAnswer::Yes;
    const MessageAnswer answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

std::vector<std::string> FakeDialogs::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& shown : messages)
        texts.push_back(shown.text);
    return texts;
}

std::string FakeDialogs::inputBox(const std::string& prompt, const std::string& offeredText)
{
    inputPrompts.emplace_back(prompt, offeredText);
    return takeFront(inputAnswers);
}

std::vector<std::string> FakeDialogs::openFiles(const std::string& title, const std::string& filter)
{
    openFilesRequests.emplace_back(title, filter);
    return takeFront(openFilesAnswers);
}

std::string FakeDialogs::browseForFolder(const std::string& title, const std::string& startFolder)
{
    folderRequests.emplace_back(title, startFolder);
    return takeFront(folderAnswers);
}

void FakeFileList::removeItem(int index)
{
    // Indices are 1-based, so index 1 erases items[0].
    items.erase(items.begin() + (index - 1));
    // Keeps the selection in range: with three items and item 3 selected, removing item 1 leaves
    // two items and selects 2.
    if (selected > count())
        selected = count();
}

}  // namespace delimora::fake
