#include "platform/qt/qtsettingsstore.h"

#include "platform/constants.h"
#include "platform/failure.h"
#include "platform/nametext.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace delimora {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What tells one version of a file from the next: QSettings writes a new file and renames it
// over the old one.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileStamp{status.st_dev, status.st_ino};
}

// Why the settings file cannot be written, as a failure that names it. QSettings only says
// that writing failed; the file refusing writes, or a folder that is missing, not a folder, or
// refuses new files, is found by asking the system the same questions again.
Failure writeFailure(const std::string& file, const std::string& folder)
{
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);  // changes nothing
    if (descriptor >= 0)
        ::close(descriptor);
    else if (errno != ENOENT)
        return failureFromErrno(errno, file);
    // QSettings replaces the file by a new one made in its folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return failureFromErrno(errno, file, true);
    return Failure(error::kPathFileAccessError, file);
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
    const std::string file = QFile::encodeName(m_settings->fileName()).toStdString();
    const std::optional<FileStamp> before = stampOf(file);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return;
    // QSettings goes on reporting its first failure for good, also once writing works again (the
    // values it could not write stay with it and are written then): a file replaced by this
    // write is the sign that it got through.
    const std::optional<FileStamp> after = stampOf(file);
    if (after && after != before)
        return;
    throw writeFailure(file,
                       QFile::encodeName(QFileInfo(m_settings->fileName()).absolutePath()).toStdString());
}

QString QtSettingsStore::fileName() const
{
    return m_settings->fileName();
}

}  // namespace delimora
