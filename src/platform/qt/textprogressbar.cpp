#include "platform/qt/textprogressbar.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace delimora {

TextProgressBar::TextProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void TextProgressBar::setBarText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
    emit barTextChanged(text);
}

void QtProgressControl::setValue(double percent)
{
    const int value =
        std::isfinite(percent) ? static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0))) : 0;
    if (value == m_bar.value())
        return;
    // QProgressBar repaints synchronously on large steps; let the event loop paint instead.
    const bool updates = m_bar.updatesEnabled();
    m_bar.setUpdatesEnabled(false);
    m_bar.setValue(value);
    m_bar.setUpdatesEnabled(updates);
    m_bar.update();
}

void QtProgressControl::setText(const std::string& text)
{
    // The text names a file: decode it as a file name.
    m_bar.setBarText(QFile::decodeName(QByteArray::fromStdString(text)));
}

}  // namespace delimora
