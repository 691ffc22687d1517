/*
 * Reads an INI text once into a lookup table and answers queries from it. Either constructor path
 * ends in parse(), which walks the text line by line and tracks the current section. Each kept
 * entry is stored under a key built by slot(). value() and contains() build the same key, so
 * letter case and surrounding blanks in the query never matter.
 */
#include "core/IniFile.h"

#include <QFile>

using namespace Qt::StringLiterals;

static QString slot(const QString &section, const QString &key)
{
    // The newline between the parts cannot occur inside a section or key, because parse() splits
    // the text at newlines first.
    return section.trimmed().toLower() + u'\n' + key.trimmed().toLower();
}

IniFile::IniFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file leaves the table empty, so every lookup reads as "".
    if (file.open(QIODevice::ReadOnly))
        parse(QString::fromUtf8(file.readAll()));
}

IniFile IniFile::fromText(const QString &text)
{
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString &text)
{
    QString section;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        // Everything from a NUL onwards is dropped before trimming, so "a=b\0junk" keeps "b".
        const qsizetype nul = line.indexOf(QChar(u'\0'));
        if (nul >= 0)
            line.truncate(nul);
        line = line.trimmed();
        // A byte order mark at the start of the file would otherwise become part of the first
        // section or key name.
        if (line.startsWith(u'\uFEFF'))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // Without a closing "]", the rest of the line names the section.
            section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // This skips lines without "=" and lines that start with "=", which have no key.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Only a matching pair is removed: "\"ab\"" gives ab, while "\"ab'" and a lone "\"" stay
        // as they are.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        value.truncate(MaxValueLength);
        const QString k = slot(section, key);
        if (!m_values.contains(k))  // the first entry of a key counts
            m_values.insert(k, value);
    }
}

QString IniFile::value(const QString &section, const QString &key) const
{
    return m_values.value(slot(section, key));
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return m_values.contains(slot(section, key));
}
