// The upload tree's names, as tables of the lab's cases.
#include "transmit/UploadNaming.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace UploadNaming;

TEST(UploadNaming, SizeFolderNames)
{
    struct Case
    {
        QString name, width, height, unit, expected;
    };
    const Case cases[] = {
        {u"4*6"_s, u"0"_s, u"0"_s, u"0"_s, u"4x6"_s},                            // a standard size: its name
        {u"A4/B<5>?\\\":|"_s, u"0"_s, u"0"_s, u"1"_s, u"A4_B5"_s},
        {u"5x7"_s, u""_s, u"12"_s, u"1"_s, u"5x7"_s},                            // one side 0 is enough
        {u"free"_s, u"10"_s, u"15"_s, u"1"_s, u"3.94x5.91(10x15)"_s},            // centimetres
        {u"free"_s, u" 12.7 "_s, u"25.4"_s, u"1"_s, u"5x10(12.7x25.4)"_s},       // no trailing zeros
        {u"free"_s, u"0.9525"_s, u"0.3175"_s, u"1"_s, u"0.38x0.12(0.9525x0.3175)"_s},   // halves to even
        {u"free"_s, u"8"_s, u"10"_s, u"0"_s, u"8x10"_s},                         // inches
    };
    for (const Case &c : cases)
        EXPECT_EQ(sizeFolderName(c.name, c.width, c.height, c.unit), c.expected) << c.name.toStdString();

    // from the stored numbers of a file entry
    EXPECT_EQ(sizeFolderName(u"free"_s, 10.0, 15.0, 1), u"3.94x5.91(10x15)"_s);
    EXPECT_EQ(sizeFolderName(u"free"_s, 10.5, 15.0, 0), u"10.5x15"_s);
    EXPECT_EQ(sizeFolderName(u"4*6"_s, 0.0, 0.0, 0), u"4x6"_s);
}

TEST(UploadNaming, PrintFilesAreNamedBySerialSizeOptionQuantityCoatingAndPosition)
{
    struct Case
    {
        QString local, sizeName, option, coating;
        int quantity, sequence;
        QString expected;
    };
    // The name joins serial, size folder name, option, quantity and coating with underscores, then
    // adds a dash and the sequence padded to four digits. The coating loses its angle brackets,
    // and the extension becomes .JPG, even when the local file ends in .jpeg.
    const Case cases[] = {
        {u"C:\\photos\\IMG_1.jpg"_s, u"4*6"_s, u"PNX"_s, u"<없음>"_s, 2, 3, u"0012_4x6_PNX_2_없음-0003.JPG"_s},
        {u"/home/k/사진/a.jpeg"_s, u"5*7"_s, u"IFB"_s, u"유광코팅"_s, 10, 12, u"0012_5x7_IFB_10_유광코팅-0012.JPG"_s},
        // a text file of a print order keeps its own name
        {u"/home/k/order notes.TXT"_s, u"4*6"_s, u"PNX"_s, u"<없음>"_s, 1, 4, u"order notes.TXT"_s},
    };
    // Every case uses the 출력 kind and serial 0012, so only the local path and order values vary.
    for (const Case &c : cases)
        EXPECT_EQ(serverFileName(u"출력"_s, c.local, u"0012"_s, c.sizeName, c.option, c.quantity, c.coating, c.sequence),
                  c.expected);
}

TEST(UploadNaming, OtherFilesKeepTheirNameCleaned)
{
    struct Case
    {
        QString local, expected;
    };
    // Each of % + ' & : and ? becomes one underscore. Only the last part of either a Windows or a
    // POSIX path is kept.
    const Case cases[] = {
        {u"/home/k/wedding/50%+'&.jpg"_s, u"50____.jpg"_s},   // dots stay
        {u"C:\\wedding\\day1\\a.b.JPG"_s, u"a.b.JPG"_s},
        {u"/home/k/wedding/bad:name?.jpg"_s, u"bad_name_.jpg"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(serverFileName(u"앨범"_s, c.local, u"0012"_s, {}, {}, 1, {}, 1), c.expected) << c.local.toStdString();
}

TEST(UploadNaming, SubFolders)
{
    struct Case
    {
        QString kind, local, folderPart, sizeFolder, expected;
    };
    // For 출력 the sub-folder is the size folder. For 앨범 it is the last level of folderPart, split
    // at either separator.
    const Case cases[] = {
        {u"출력"_s, u"/p/a.jpg"_s, u"wedding"_s, u"4x6"_s, u"4x6"_s},
        {u"출력"_s, u"/p/a.jpg"_s, u"wedding"_s, u"3.94x5.91(10x15)"_s, u"3.94x5.91(10x15)"_s},
        {u"출력"_s, u"/p/list.txt"_s, u"wedding"_s, u"4x6"_s, u""_s},                 // text files: none
        {u"앨범"_s, u"/p/wedding/day1/a.jpg"_s, u"wedding/day1"_s, u""_s, u"day1"_s},
        {u"앨범"_s, u"C:\\p\\wedding\\day1\\a.jpg"_s, u"wedding\\day1"_s, u""_s, u"day1"_s},
        {u"앨범"_s, u"/p/wedding/a.jpg"_s, u"wedding"_s, u""_s, u""_s},               // directly in the folder
        {u"앨범"_s, u"/p/wedding/day.1/a.jpg"_s, u"wedding/day.1 & 2"_s, u""_s, u"day_1 _ 2"_s},
        {u"앨범"_s, u"D:\\a.jpg"_s, u"x\\D:"_s, u""_s, u""_s},                        // a drive, not a folder
        {u"앨범"_s, u"/p/wedding/a.jpg"_s, u"wedding/"_s, u""_s, u""_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(subFolderName(c.kind, c.local, c.folderPart, c.sizeFolder), c.expected) << c.folderPart.toStdString();
}

TEST(UploadNaming, TheTreeAndItsThumbnailMirror)
{
    // serverPath joins date, kind, temporary order folder, sub-folder and file name under a
    // leading slash. The temporary folder reads name(code_tmpN).
    const QString path = serverPath(u"2018-09-03"_s, kindFolderName(u"출력"_s), tempFolderName(u"홍길동"_s, u"3010001"_s, 3),
                                    u"4x6"_s, u"0012_4x6_PNX_2_없음-0003.JPG"_s);
    EXPECT_EQ(path, u"/2018-09-03/출력/홍길동(3010001_tmp3)/4x6/0012_4x6_PNX_2_없음-0003.JPG"_s);
    // The thumbnail copy is the same path placed under /tmp_thumb.
    EXPECT_EQ(thumbnailPath(path), u"/tmp_thumb/2018-09-03/출력/홍길동(3010001_tmp3)/4x6/0012_4x6_PNX_2_없음-0003.JPG"_s);
    // no sub-folder: the file lies in the order's folder
    EXPECT_EQ(serverPath(u"2018-09-03"_s, u"앨범"_s, u"12345"_s, {}, u"a.jpg"_s), u"/2018-09-03/앨범/12345/a.jpg"_s);
}

// Names from customers and folders become exactly one level of the tree.
TEST(UploadNaming, CustomerAndFolderNamesCannotAddOrLeaveLevels)
{
    struct Case
    {
        QString text, expected;
    };
    // Separators, reserved characters and control characters become underscores one for one, so
    // \r\n gives two. A name made only of dots or blanks becomes a single underscore. Trailing
    // dots and spaces are cut, but inner dots such as .. stay.
    const Case cases[] = {
        {u"A/B 사진관"_s, u"A_B 사진관"_s}, {u"..\\..\\etc"_s, u".._.._etc"_s}, {u".."_s, u"_"_s},
        {u"  "_s, u"_"_s},                 {u"name. "_s, u"name"_s},          {u"a\tb\r\nc"_s, u"a_b__c"_s},
        {u"x<y>:\"|?*"_s, u"x_y______"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pathComponent(c.text), c.expected) << c.text.toStdString();
    // Both folder helpers clean their text the same way pathComponent does.
    EXPECT_EQ(tempFolderName(u"A/B"_s, u"3010001"_s, 1), u"A_B(3010001_tmp1)"_s);
    EXPECT_EQ(kindFolderName(u"포토북/앨범"_s), u"포토북_앨범"_s);
}

TEST(UploadNaming, TransmissionListTexts)
{
    // The label pads the order number to three digits.
    EXPECT_EQ(transmissionOrderLabel(1), u"tmp_001"_s);
    EXPECT_EQ(transmissionOrderLabel(3), u"tmp_003"_s);
    EXPECT_EQ(transmissionOrderLabel(125), u"tmp_125"_s);
    // Sizes are bytes divided by 1024, shown with at most one decimal and no trailing zero.
    // 2150/1024 = 2.0996 gives 2.1, and 4194355/1024 = 4096.05 gives 4096.
    EXPECT_EQ(fileSizeText(0), u"0KB"_s);
    EXPECT_EQ(fileSizeText(1024), u"1KB"_s);
    EXPECT_EQ(fileSizeText(1536), u"1.5KB"_s);
    EXPECT_EQ(fileSizeText(2150), u"2.1KB"_s);
    EXPECT_EQ(fileSizeText(4 * 1024 * 1024 + 51), u"4096KB"_s);
}
