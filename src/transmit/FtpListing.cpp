/*
 * Turns raw FTP directory listings into cDirItem entries. Both parsers split the bytes into
 * non-empty lines without CR and hand only the name bytes to the caller's decoder. They copy one
 * timestamp into all three time fields. parseMlsd reads key=value facts, while parseList tries a
 * Unix LIST pattern, then a Windows one, and drops lines that match neither. matchesFilter is
 * separate and checks a decoded name against a wildcard.
 */
#include "transmit/FtpListing.h"

#include <QRegularExpression>

#include <limits>

using namespace Qt::StringLiterals;

namespace FtpListing {

namespace {

// Clamps to the 32-bit size field: a negative size gives 0, and anything above 4294967295 gives
// 4294967295.
quint32 size32(qint64 size)
{
    if (size < 0)
        return 0;
    return size > qint64(std::numeric_limits<quint32>::max()) ? std::numeric_limits<quint32>::max() : quint32(size);
}

// Accepts LF or CRLF endings; blank lines, including the empty piece after a final newline, are
// dropped.
QList<QByteArray> lines(const QByteArray &data)
{
    QList<QByteArray> out;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            out.append(line);
    }
    return out;
}

void setTimes(cDirItem &item, const QDateTime &local)
{
    item.CreationTime = local;
    item.LastAccessTime = local;
    item.LastWriteTime = local;
}

// "YYYYMMDDHHMMSS[.sss]" in UTC, as local time.
QDateTime mlsdTime(const QByteArray &value)
{
    // Only the first 14 characters are read, so fractional seconds are ignored; an unreadable
    // value gives an invalid time.
    QDateTime t = QDateTime::fromString(QString::fromLatin1(value.left(14)), u"yyyyMMddHHmmss"_s);
    if (!t.isValid())
        return {};
    t.setTimeSpec(Qt::UTC);
    return t.toLocalTime();
}

const QHash<QString, int> &monthNumbers()
{
    static const QHash<QString, int> months = {
        {u"jan"_s, 1}, {u"feb"_s, 2}, {u"mar"_s, 3}, {u"apr"_s, 4},  {u"may"_s, 5},  {u"jun"_s, 6},
        {u"jul"_s, 7}, {u"aug"_s, 8}, {u"sep"_s, 9}, {u"oct"_s, 10}, {u"nov"_s, 11}, {u"dec"_s, 12}};
    return months;
}

}  // namespace

QList<cDirItem> parseMlsd(const QByteArray &data, const NameDecoder &decode)
{
    QList<cDirItem> items;
    for (const QByteArray &line : lines(data)) {
        const qsizetype gap = line.indexOf(' ');
        if (gap < 0)
            continue;
        cDirItem item;
        // The name is everything after the first space, so spaces inside names survive.
        item.FileName = decode(line.mid(gap + 1));
        QByteArray type;
        QByteArray perm;
        bool hasPerm = false;
        for (const QByteArray &fact : line.left(gap).split(';')) {
            const qsizetype eq = fact.indexOf('=');
            if (eq < 0)
                continue;
            // Fact names compare in any letter case; facts other than type, size, modify and perm
            // are ignored.
            const QByteArray key = fact.left(eq).toLower();
            const QByteArray value = fact.mid(eq + 1);
            if (key == "type")
                type = value.toLower();
            else if (key == "size")
                item.FileSize = size32(value.toLongLong());
            else if (key == "modify")
                setTimes(item, mlsdTime(value));
            else if (key == "perm") {
                perm = value.toLower();
                hasPerm = true;
            }
        }
        if (type == "cdir" || type == "pdir" || item.FileName.isEmpty())
            continue;
        // Only type "dir" counts as a directory; every other type is listed as a file.
        item.Directory = type == "dir";
        // a file the account may not write to; directories say so with "c" (create in)
        item.ReadOnly = hasPerm && !perm.contains(item.Directory ? 'c' : 'w');
        // Normal marks a writable file; a listing without a perm fact leaves every file writable.
        item.Normal = !item.Directory && !item.ReadOnly;
        items.append(item);
    }
    return items;
}

QList<cDirItem> parseList(const QByteArray &data, const NameDecoder &decode, const QDate &today)
{
    // perms links owner group size month day year-or-time name
    static const QRegularExpression unixLine(
        uR"(^([\-dlbcps])([rwxsStT\-]{9})\S*\s+\d+\s+\S+\s+\S+\s+(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{4}|\d{1,2}:\d{2})\s(.+)$)"_s);
    // 09-03-18  10:15AM  <DIR>  name  |  09-03-18  10:15AM  1234  name
    static const QRegularExpression windowsLine(
        uR"(^(\d{2})-(\d{2})-(\d{2,4})\s+(\d{1,2}):(\d{2})([AaPp][Mm])\s+(<DIR>|\d+)\s+(.+)$)"_s);
    QList<cDirItem> items;
    for (const QByteArray &raw : lines(data)) {
        // only the name may be in another encoding; the rest is ASCII
        const QString text = QString::fromLatin1(raw);
        cDirItem item;
        if (const auto m = unixLine.match(text); m.hasMatch()) {
            const QString name = m.captured(7);
            // Latin-1 maps each byte to one character, so the name's character offset is also its
            // byte offset in raw, letting the original bytes go to the decoder.
            const qsizetype nameAt = m.capturedStart(7);
            QByteArray nameBytes = raw.mid(nameAt);
            if (m.captured(1) == u"l"_s) {
                // Link lines carry "name -> target"; only the part before the arrow is kept.
                const qsizetype arrow = nameBytes.indexOf(" -> ");
                if (arrow >= 0)
                    nameBytes.truncate(arrow);
            }
            if (name == u"."_s || name == u".."_s)
                continue;
            item.FileName = decode(nameBytes);
            item.Directory = m.captured(1) == u"d"_s;
            item.FileSize = size32(m.captured(3).toLongLong());
            const int month = monthNumbers().value(m.captured(4).toLower(), 0);
            const int day = m.captured(5).toInt();
            const QString yearOrTime = m.captured(6);
            QDateTime when;
            if (yearOrTime.contains(u':')) {
                // no year: the last twelve months
                int year = today.year();
                // Unix lists recent entries with a time and no year. A month and day that lands
                // more than a day after today in this year must be from last year, as with a
                // December entry seen in January.
                if (QDate(year, month, day) > today.addDays(1))
                    --year;
                when = QDateTime(QDate(year, month, day), QTime::fromString(yearOrTime, u"H:mm"_s));
            } else {
                when = QDateTime(QDate(yearOrTime.toInt(), month, day), QTime(0, 0));
            }
            setTimes(item, when);
            // Read-only when none of the owner, group or other permission triplets has w.
            item.ReadOnly = !m.captured(2).contains(u'w');
        } else if (const auto w = windowsLine.match(text); w.hasMatch()) {
            int year = w.captured(3).toInt();
            // Two-digit years below 70 go to the 2000s, so 18 gives 2018 and 75 gives 1975.
            if (w.captured(3).size() == 2)
                year += year < 70 ? 2000 : 1900;
            // 12-hour clock: 12AM gives 0, 10AM gives 10, 12PM gives 12 and 3PM gives 15.
            int hour = w.captured(4).toInt() % 12;
            if (w.captured(6).toUpper() == u"PM"_s)
                hour += 12;
            setTimes(item, QDateTime(QDate(year, w.captured(1).toInt(), w.captured(2).toInt()),
                                     QTime(hour, w.captured(5).toInt())));
            item.Directory = w.captured(7) == u"<DIR>"_s;
            if (!item.Directory)
                item.FileSize = size32(w.captured(7).toLongLong());
            item.FileName = decode(raw.mid(w.capturedStart(8)));
            // Checked after decoding here, unlike the Unix branch, which checks the Latin-1 text.
            if (item.FileName == u"."_s || item.FileName == u".."_s)
                continue;
        } else {
            continue;
        }
        item.Normal = !item.Directory && !item.ReadOnly;
        items.append(item);
    }
    return items;
}

bool matchesFilter(const QString &name, const QString &filter)
{
    const QString f = filter.trimmed();
    if (f.isEmpty() || f == u"*"_s || f == u"*.*"_s)
        return true;
    // The converted wildcard is anchored, so the whole name must match: "*.jpg" matches "A.JPG"
    // but not "a.jpg.bak".
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(f),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

}  // namespace FtpListing
