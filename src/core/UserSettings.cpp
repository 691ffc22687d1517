/*
 * Wraps a QSettings INI store addressed by section and key, and keeps the defaults of the known
 * keys. valueOrStoreDefault() reads a value through value(). When the value is empty, it writes
 * the default back with setValue(). Writes reach the file on sync() or when QSettings flushes them
 * itself.
 */
#include "core/UserSettings.h"

#include <QDir>
#include <QSettings>

using namespace Qt::StringLiterals;

static QString keyOf(const QString &section, const QString &key)
{
    // Each value is stored as "Section/Key", which QSettings writes as the key inside the
    // [Section] group of the INI file.
    return section + u'/' + key;
}

UserSettings::UserSettings()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QString::fromUtf16(ApplicationName), QString::fromUtf16(ApplicationName)))
{
}

UserSettings::UserSettings(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

UserSettings::~UserSettings() = default;

QString UserSettings::value(const QString &section, const QString &key) const
{
    return m_settings->value(keyOf(section, key)).toString();
}

void UserSettings::setValue(const QString &section, const QString &key, const QString &value)
{
    m_settings->setValue(keyOf(section, key), value);
}

QString UserSettings::defaultValue(const QString &section, const QString &key)
{
    using namespace UserSettingKey;
    // Matching is exact and case-sensitive against the UserSettingKey constants.
    const auto is = [&](auto s, auto k) { return section == QStringView(s) && key == QStringView(k); };
    // This width and the height below are in 1/1440 inch.
    if (is(Display, Width))
        return u"13170"_s;
    if (is(Display, Height))
        return u"9460"_s;
    if (is(Folder, DownFolder)) {
#ifdef Q_OS_WIN
        return u"C:"_s;
#else
        // a drive letter means nothing here: the home folder is the root folder of the user's files
        return QDir::homePath();
#endif
    }
    if (is(Ftp, Passive))
        return u"1"_s;
    return QString();
}

QString UserSettings::valueOrStoreDefault(const QString &section, const QString &key)
{
    QString v = value(section, key);
    // A key that is missing and a key stored empty are treated the same, and both get the default
    // written back.
    if (v.isEmpty()) {
        v = defaultValue(section, key);
        setValue(section, key, v);
    }
    return v;
}

void UserSettings::sync()
{
    m_settings->sync();
}
