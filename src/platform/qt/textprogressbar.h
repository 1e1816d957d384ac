#pragma once

#include "platform/controls.h"

#include <QProgressBar>

namespace delimora {

// A progress bar that shows any text on the bar, taken literally ("100%" stays "100%").
class TextProgressBar final : public QProgressBar {
    Q_OBJECT
public:
    explicit TextProgressBar(QWidget* parent = nullptr);
    QString text() const override { return m_text; }
    void setBarText(const QString& text);

signals:
    void barTextChanged(const QString& text);

private:
    QString m_text;
};

// The progress bar as the conversion drives it: a percentage and a text. Changes are painted with
// the next repaint instead of at once, so a run that moves the bar for every line stays fast.
class QtProgressControl final : public ProgressControl {
public:
    explicit QtProgressControl(TextProgressBar& bar)
        : m_bar(bar)
    {
    }
    void setValue(double percent) override;
    void setText(const std::string& text) override;

private:
    TextProgressBar& m_bar;
};

}  // namespace delimora
