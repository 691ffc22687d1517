#pragma once

#include <QRectF>
#include <QString>

// Small local helpers several views share: folders and files, size texts, file-name cleaning,
// natural ordering, picture fitting and byte lengths in the Korean code page. None of them throws
// or touches the database. Local paths may use "/" or "\" as separators.
namespace Utilities {

// Creates every missing folder along the path. Folders that cannot be created are skipped; the
// caller learns about them when it uses the folder, so this always reports success.
bool makeFolderPath(const QString &path);

// True when the folder exists afterwards. With `recreate` an existing folder is first deleted
// with everything in it. Missing parents are created. Every failure gives false.
bool ensureFolder(const QString &path, bool recreate);

// Deletes every file in the folder and in all folders below it; the folders stay. Files that
// cannot be deleted are skipped.
void clearFolderFiles(const QString &path);

// Size in bytes, 0 when the path is not a file that can be reached.
qint64 fileSizeOf(const QString &filePath);

// bytes / 1024 rounded to one decimal (halves to even) followed by "KB": 1536 -> "1.5KB".
QString sizeText(qint64 bytes);

// Each of \ / : * ? " < > | replaced by "_".
QString safeFileName(const QString &text);

// Natural order as the file browser shows names: runs of digits compare by numeric value,
// letters without regard to case. Negative, zero or positive.
int compareLogical(const QString &a, const QString &b);

// Where a picture of pictureWidth x pictureHeight goes inside a box of boxWidth x boxHeight:
// scaled down to fit (or always scaled with `force`), keeping its proportions, and centred.
// The size is whole and at least 1; the offsets are half the (whole) remaining space.
QRectF fitImageRect(double pictureWidth, double pictureHeight, double boxWidth, double boxHeight,
                    bool force);

// The user's desktop folder, empty when it cannot be determined.
QString desktopFolderPath();

// Number of bytes of the text in code page 949: 2 for each Hangul syllable (and every other
// double-byte character), 1 for ASCII. A character the code page lacks counts 1, as it is sent
// as "?".
int ansiByteLength(const QString &text);

} // namespace Utilities
