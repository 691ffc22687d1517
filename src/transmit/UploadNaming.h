#pragma once

#include <QString>

// Names of the lab's upload tree: day / order kind / order / sub-folder / file, thumbnails under
// "/tmp_thumb" with the same path. Every folder and file name made here is one path component:
// characters a server cannot hold in a name are replaced, so a customer or folder name never
// adds a level or leaves the order's folder.
namespace UploadNaming {

inline constexpr auto PrintKind = u"출력";
inline constexpr auto ThumbnailRoot = u"/tmp_thumb";
inline constexpr auto NoCoating = u"<없음>";

// `text` as one file or folder name: "/", "\", control characters and the characters Windows
// servers refuse (< > : " | ? *) become "_", surrounding blanks and trailing dots go, and an
// empty result, "." or ".." becomes "_".
QString pathComponent(const QString &text);

// Folder and file name part of a print size. With a width or height of 0 (a standard size):
// the size name with "*" as "x", "/" as "_" and > < ? \ " : | dropped. Otherwise in centimetres
// (unit text not "0"): inches to two decimals, halves to even, no trailing zeros, then the given
// centimetres, "3.94x5.91(10x15)"; in inches: "8x10".
QString sizeFolderName(const QString &sizeName, const QString &widthText, const QString &heightText,
                       const QString &unitText);
// The same for stored numbers (unit 0 inch, 1 cm).
QString sizeFolderName(const QString &sizeName, double width, double height, int unit);

// "홍길동(3010001_tmp2)": the order's folder while its files are uploaded (n from 1 to 100).
QString tempFolderName(const QString &customerName, const QString &adscode, int n);

// The order kind's folder ("출력", "앨범", …).
QString kindFolderName(const QString &orderKind);

// The sub-folder of a file, empty for none. Print orders: the size folder (none for files
// ending in "TXT"); other kinds: the last level of the folder part when it has more than one
// level ("wedding\day1" gives "day1"), unless that level is empty or ends in ":".
QString subFolderName(const QString &orderKind, const QString &localPath, const QString &folderPart,
                      const QString &sizeFolder);

// The file's name on the server. Print orders (except "TXT" files):
// serial_size_option_quantity_coating-NNNN.JPG, e.g. 0012_4x6_PNX_2_없음-0003.JPG, with
// `sequence` the file's position in the order from 1; other files keep their local name with
// %, +, ' and & as "_".
QString serverFileName(const QString &orderKind, const QString &localPath, const QString &orderSerial,
                       const QString &sizeName, const QString &optionCode, int quantity, const QString &coating,
                       int sequence);

// "/" + the levels joined with "/", empty levels left out.
QString serverPath(const QString &day, const QString &kindFolder, const QString &orderFolder,
                   const QString &subFolder, const QString &fileName);
// "/tmp_thumb" + the file's server path.
QString thumbnailPath(const QString &serverPath);

// "tmp_003" for the third order of a run: what the transmission list shows before the order
// has its number.
QString transmissionOrderLabel(int orderNumberInRun);
// Kilobytes to one decimal without trailing zeros, "1.5KB".
QString fileSizeText(qint64 bytes);

}  // namespace UploadNaming
