#pragma once

#include <QString>
#include <memory>

class QSettings;

// The per-user settings store of the program (application "Quillaro_Client"): text values
// by section and key; a missing key reads as the empty string. Knows every key and its default.
class UserSettings
{
public:
    static constexpr auto ApplicationName = u"Quillaro_Client";

    // The user's own store (~/.config/Quillaro_Client/Quillaro_Client.ini on Linux).
    UserSettings();
    // A store in the given file; tests use a temporary folder.
    explicit UserSettings(const QString &filePath);
    ~UserSettings();

    QString value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    // The value, after storing the key's default when the stored value is empty.
    QString valueOrStoreDefault(const QString &section, const QString &key);
    // The default a key gets when read empty; empty for keys without one.
    static QString defaultValue(const QString &section, const QString &key);
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};

// Sections and keys of the store.
namespace UserSettingKey {
inline constexpr auto Display = u"Display";
inline constexpr auto Width = u"Width";              // main window width, 1/1440 inch
inline constexpr auto Height = u"Height";
inline constexpr auto Folder = u"Folder";
inline constexpr auto DownFolder = u"DownFolder";
inline constexpr auto Printer = u"Printer";
inline constexpr auto RptPrinter = u"RptPrinter";
inline constexpr auto Ftp = u"FTP";
inline constexpr auto Passive = u"Passive";
inline constexpr auto Id = u"ID";                    // section and key of the remembered user id
inline constexpr auto Pw = u"PW";                    // kept empty: the password lives in the secret store
inline constexpr auto Server = u"SERVER";
inline constexpr auto Ip = u"IP";
inline constexpr auto StatusView = u"StatusView";
inline constexpr auto ColWidth = u"ColWidth";
}
