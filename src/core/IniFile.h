#pragma once

#include <QHash>
#include <QString>

// A read-only Windows-style initialisation file: [SECTION] lines and KEY=value lines.
// Sections and keys ignore letter case; a value is trimmed, loses one pair of enclosing quotes,
// is cut at the first NUL and kept to at most 1023 characters. A missing file, section or key
// reads as the empty string. The file is never written.
class IniFile
{
public:
    static constexpr qsizetype MaxValueLength = 1023;

    IniFile() = default;
    explicit IniFile(const QString &path);
    static IniFile fromText(const QString &text);

    QString value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;

private:
    void parse(const QString &text);
    QHash<QString, QString> m_values;  // "section\nkey" in lower case -> value
};
