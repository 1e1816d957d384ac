#include "platform/qt/qtsettingsstore.h"

#include "platform/constants.h"
#include "platform/failure.h"

#include <QSettings>
#include <QStringConverter>
#include <QStringList>

namespace delimora {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isValidUtf8(const std::string& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             fromView(kSettingsApplication), fromView(kSettingsApplication)))
{
    m_settings->beginGroup(fromView(kSettingsSection));
}

QtSettingsStore::QtSettingsStore(const QString& fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
    m_settings->beginGroup(fromView(kSettingsSection));
}

QtSettingsStore::~QtSettingsStore() = default;

std::optional<std::string> QtSettingsStore::value(const std::string& key) const
{
    const QVariant stored = m_settings->value(QString::fromStdString(key));
    if (!stored.isValid())
        return std::nullopt;
    // Paths that are not valid UTF-8 are kept as bytes; everything else is text.
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray().toStdString();
    // An INI line edited by hand to "a,b" reads back as a list.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QLatin1Char(',')).toStdString();
    return stored.toString().toStdString();
}

void QtSettingsStore::setValue(const std::string& key, const std::string& value)
{
    if (isValidUtf8(value))
        m_settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
    else
        m_settings->setValue(QString::fromStdString(key), QByteArray::fromStdString(value));
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw Failure(error::kPathFileAccessError, m_settings->fileName().toStdString());
}

QString QtSettingsStore::fileName() const
{
    return m_settings->fileName();
}

}  // namespace delimora
