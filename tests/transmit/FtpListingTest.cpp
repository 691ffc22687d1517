// Listing lines of servers other than the stand-in's (which sends machine listings), and filters.
#include "transmit/FtpListing.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Decodes raw listing bytes with the windows-949 codec. It is handed to parseList and parseMlsd as
// their name decoder, which is why the test data carries names as code page 949 bytes rather than
// UTF-8.
QString cp949(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-949");
    return decoder.decode(bytes);
}

}  // namespace

TEST(FtpListing, UnixAndWindowsListLinesGiveNameSizeKindAndTime)
{
    // A fixed "today" keeps year-less Unix dates deterministic. Dec 24 falls after Sep 3, 2018, so
    // it must resolve to 2017, while Sep 1 stays in 2018.
    const QDate today(2018, 9, 3);
    // "출력" and "사진 1.jpg" in code page 949
    const QByteArray data =
        "total 3\r\n"
        "drwxr-xr-x   2 lab  lab      4096 Sep  3 10:15 \xC3\xE2\xB7\xC2\r\n"
        "-rw-r--r--   1 lab  lab     12345 Dec 24 23:59 \xBB\xE7\xC1\xF8 1.jpg\r\n"
        "-r--r--r--   1 lab  lab         7 Jan  5  2017 old.txt\r\n"
        "lrwxrwxrwx   1 lab  lab         4 Sep  1 08:00 link -> old.txt\r\n"
        "drwxr-xr-x   2 lab  lab      4096 Sep  3 10:15 ..\r\n"
        "09-03-18  10:15AM       <DIR>          2018-09-03\r\n"
        "09-03-18  01:05PM                 5000 a b.JPG\r\n";
    // Eight input lines give six items. The "total 3" line and the ".." entry yield nothing, the
    // symlink keeps only the part before "->", and a Windows "<DIR>" line gets size 0. Windows
    // times convert from 12-hour form, so 01:05PM gives 13:05.
    const QList<cDirItem> items = FtpListing::parseList(data, cp949, today);
    struct Expected
    {
        QString name;
        quint32 size;
        bool directory;
        bool readOnly;
        QDateTime written;
    };
    // Of these entries, only the r--r--r-- one is read-only. Normal is checked below as "neither a
    // directory nor read-only".
    const Expected expected[] = {
        {u"출력"_s, 4096, true, false, QDateTime(QDate(2018, 9, 3), QTime(10, 15))},
        // no year and later than today: last year's
        {u"사진 1.jpg"_s, 12345, false, false, QDateTime(QDate(2017, 12, 24), QTime(23, 59))},
        {u"old.txt"_s, 7, false, true, QDateTime(QDate(2017, 1, 5), QTime(0, 0))},
        {u"link"_s, 4, false, false, QDateTime(QDate(2018, 9, 1), QTime(8, 0))},
        {u"2018-09-03"_s, 0, true, false, QDateTime(QDate(2018, 9, 3), QTime(10, 15))},
        {u"a b.JPG"_s, 5000, false, false, QDateTime(QDate(2018, 9, 3), QTime(13, 5))},
    };
    ASSERT_EQ(items.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(items[i].FileName, expected[i].name);
        EXPECT_EQ(items[i].FileSize, expected[i].size);
        EXPECT_EQ(items[i].Directory, expected[i].directory);
        EXPECT_EQ(items[i].ReadOnly, expected[i].readOnly);
        EXPECT_EQ(items[i].Normal, !expected[i].directory && !expected[i].readOnly);
        // Times from Unix and Windows lines are compared as plain local date-times. This differs
        // from machine listings, whose modify value is UTC.
        EXPECT_EQ(items[i].LastWriteTime, expected[i].written);
    }
}

TEST(FtpListing, MachineListingsSkipTheFolderAndItsParentAndClampSizes)
{
    // The cdir and pdir entries are dropped. A size of 5,000,000,000 does not fit a quint32, so it
    // is expected to clamp to 0xFFFFFFFF. The file's perm of just "r" is expected read-only, the
    // directory's "elcdfm" not.
    const QByteArray data = "type=cdir;perm=el; /x\r\n"
                            "type=pdir;perm=el; /\r\n"
                            "type=file;size=5000000000;modify=20180903011500;perm=r; big.bin\r\n"
                            "type=dir;modify=20180903011500;perm=elcdfm; sub dir\r\n";
    const QList<cDirItem> items = FtpListing::parseMlsd(data, cp949);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].FileName, u"big.bin"_s);
    EXPECT_EQ(items[0].FileSize, 0xFFFFFFFFu);
    EXPECT_TRUE(items[0].ReadOnly);
    // The modify stamp 20180903011500 is read as UTC and expected back converted to local time.
    EXPECT_EQ(items[0].LastWriteTime, QDateTime(QDate(2018, 9, 3), QTime(1, 15), Qt::UTC).toLocalTime());
    EXPECT_EQ(items[1].FileName, u"sub dir"_s);
    EXPECT_TRUE(items[1].Directory);
    EXPECT_FALSE(items[1].ReadOnly);
}

TEST(FtpListing, FiltersAreWildcardsInAnyLetterCase)
{
    struct Case
    {
        const char16_t *name;
        const char16_t *filter;
        bool matches;
    };
    // Both "*.*" and an empty filter match a name with no dot. "?" stands for exactly one
    // character, and letter case is ignored, so "A.JPG" matches "*.jpg".
    const Case cases[] = {
        {u"a.jpg", u"*.*", true},   {u"noext", u"*.*", true},     {u"noext", u"", true},
        {u"A.JPG", u"*.jpg", true}, {u"a.jpeg", u"*.jpg", false}, {u"0012_4x6.JPG", u"0012_*", true},
        {u"ab.txt", u"a?.txt", true}, {u"abc.txt", u"a?.txt", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FtpListing::matchesFilter(QString::fromUtf16(c.name), QString::fromUtf16(c.filter)), c.matches)
            << QString::fromUtf16(c.name).toStdString() << " / " << QString::fromUtf16(c.filter).toStdString();
}
