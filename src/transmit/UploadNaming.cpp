/*
 * Builds the folder names, file names and paths of the upload tree from order data. Each name a
 * function returns goes through pathComponent as its last step, so it stays one path level. The
 * double overload of sizeFolderName turns its numbers into text with numberText and then shares
 * the text overload. The anonymous helpers parse numbers, round them for display and pick path
 * levels. serverPath and thumbnailPath then join the finished names.
 */
#include "transmit/UploadNaming.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace UploadNaming {

namespace {

// The number a text starts with ("10", " 15.5cm"); 0 when there is none.
double leadingNumber(const QString &text)
{
    // Anchored at the start after blanks, with an optional sign: " 15.5cm" gives 15.5, ".5" gives
    // 0.5, and "cm15" or "" gives 0.
    static const QRegularExpression number(uR"re(^\s*([+-]?(\d+(\.\d*)?|\.\d+)))re"_s);
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// To `decimals` places with halves to the even digit, written without trailing zeros.
QString roundedText(double value, int decimals)
{
    // decimals 2 gives scale 100, so 10/2.54 = 3.937… becomes 393.70.
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // the product carries binary noise: a half is a half when it is within a hair of one
    double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // Only a fraction within 1e-9 of .5 counts as a tie. An even whole stays and an odd one steps
    // up: 1.5 with 0 decimals gives floor 1, which is odd, so 2, while 2.5 stays 2. Any other
    // fraction rounds normally, as 393.70 becomes 394 and then "3.94".
    if (std::abs(fraction - 0.5) < 1e-9)
        whole += std::fmod(whole, 2.0) == 0.0 ? 0.0 : 1.0;
    else
        whole = std::round(scaled);
    QString text = QString::number(whole / scale, 'f', decimals);
    // Zeros are only stripped after a decimal point, so "100" keeps its zeros while "3.50" becomes
    // "3.5" and "10.000000" becomes "10".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A small negative value rounds to "-0", and that is written as "0".
    return text == u"-0"_s ? u"0"_s : text;
}

// Six places are enough to show a stored size exactly: 15.5 becomes "15.5", not "15.500000".
QString numberText(double value)
{
    return roundedText(value, 6);
}

bool endsWithTxt(const QString &path)
{
    return path.endsWith(u"TXT"_s, Qt::CaseInsensitive);
}

// What follows the last separator; local paths may carry either.
QString lastLevel(const QString &path)
{
    // lastIndexOf gives -1 when neither separator is present, so cut + 1 is 0 and the whole text
    // is returned.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1);
}

// Dots are kept for file names (the extension) and turned into "_" for sub-folder names.
QString withTransferCharactersReplaced(QString text, bool keepDots)
{
    for (QChar &c : text) {
        if (c == u'%' || c == u'+' || c == u'\'' || c == u'&' || (!keepDots && c == u'.'))
            c = u'_';
    }
    return text;
}

}  // namespace

QString pathComponent(const QString &text)
{
    static const QString refused = u"/\\<>:\"|?*"_s;
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c))
            c = u'_';
    }
    // Trimming comes after replacement, and trailing dots go after trimming: "a. " becomes "a."
    // and then "a". ".." loses every dot, ends up empty and gives "_".
    out = out.trimmed();
    while (out.endsWith(u'.'))
        out.chop(1);
    if (out.isEmpty() || out == u"."_s || out == u".."_s)
        return u"_"_s;
    return out;
}

QString sizeFolderName(const QString &sizeName, const QString &widthText, const QString &heightText,
                       const QString &unitText)
{
    const double width = leadingNumber(widthText);
    const double height = leadingNumber(heightText);
    // Either side missing or 0 selects the named-size form: "4*6" gives "4x6".
    if (width == 0 || height == 0) {
        QString name = sizeName;
        name.replace(u'*', u'x').replace(u'/', u'_');
        static const QRegularExpression dropped(uR"([><?\\":|])"_s);
        name.remove(dropped);
        return name;
    }
    // Any unit text except "0" is treated as centimetres. 10 and 15 give 393.70→"3.94" and
    // 590.55→"5.91", then "(10x15)" with the given texts.
    if (unitText.trimmed() != u"0"_s) {
        return roundedText(width / 2.54, 2) + u'x' + roundedText(height / 2.54, 2) + u'(' + widthText.trimmed()
            + u'x' + heightText.trimmed() + u')';
    }
    return widthText.trimmed() + u'x' + heightText.trimmed();
}

QString sizeFolderName(const QString &sizeName, double width, double height, int unit)
{
    // The unit becomes "0" or "1" and the sizes go through numberText, so 10.0 is written "10".
    return sizeFolderName(sizeName, numberText(width), numberText(height), QString::number(unit));
}

QString tempFolderName(const QString &customerName, const QString &adscode, int n)
{
    return pathComponent(customerName + u'(' + adscode + u"_tmp"_s + QString::number(n) + u')');
}

QString kindFolderName(const QString &orderKind)
{
    return pathComponent(orderKind);
}

QString subFolderName(const QString &orderKind, const QString &localPath, const QString &folderPart,
                      const QString &sizeFolder)
{
    // Only an exact match with PrintKind selects the size folder.
    if (orderKind == PrintKind)
        return endsWithTxt(localPath) || sizeFolder.isEmpty() ? QString() : pathComponent(sizeFolder);
    // A folder part with no separator is a single level and gets no sub-folder.
    if (!folderPart.contains(u'\\') && !folderPart.contains(u'/'))
        return {};
    const QString level = lastLevel(folderPart);
    // "C:" or a part ending in a separator yields nothing rather than a drive or empty folder.
    if (level.isEmpty() || level.endsWith(u':'))
        return {};
    // Unlike file names, dots become "_" here as well.
    return pathComponent(withTransferCharactersReplaced(level, false));
}

QString serverFileName(const QString &orderKind, const QString &localPath, const QString &orderSerial,
                       const QString &sizeName, const QString &optionCode, int quantity, const QString &coating,
                       int sequence)
{
    if (orderKind == PrintKind && !endsWithTxt(localPath)) {
        const QString coatingPart = coating == NoCoating ? u"없음"_s : coating;
        // Passing "0" sizes forces the size-name form of sizeFolderName, so "4*6" appears as
        // "4x6". The sequence is padded to at least four digits: 3 gives "0003" and 12345 stays
        // "12345".
        return pathComponent(orderSerial + u'_' + sizeFolderName(sizeName, u"0"_s, u"0"_s, u"0"_s) + u'_' + optionCode
                             + u'_' + QString::number(quantity) + u'_' + coatingPart + u'-'
                             + u"%1"_s.arg(sequence, 4, 10, QLatin1Char('0')) + u".JPG"_s);
    }
    // Any other file keeps the last level of its local path.
    return pathComponent(withTransferCharactersReplaced(lastLevel(localPath), true));
}

QString serverPath(const QString &day, const QString &kindFolder, const QString &orderFolder,
                   const QString &subFolder, const QString &fileName)
{
    QStringList levels;
    // Empty levels are skipped: with no sub-folder the path is "/day/kind/order/file" with no
    // doubled slash.
    for (const QString &level : {day, kindFolder, orderFolder, subFolder, fileName}) {
        if (!level.isEmpty())
            levels << level;
    }
    return u"/"_s + levels.join(u'/');
}

QString thumbnailPath(const QString &serverPath)
{
    // A path without a leading "/" gets one, so "a/b" and "/a/b" give the same thumbnail path.
    return QString::fromUtf16(ThumbnailRoot) + (serverPath.startsWith(u'/') ? serverPath : u'/' + serverPath);
}

QString transmissionOrderLabel(int orderNumberInRun)
{
    // Adding 1000 and keeping the last three digits pads the number: 3 gives "1003" and then
    // "tmp_003". 1000 gives "2000" and then "tmp_000".
    return u"tmp_"_s + QString::number(orderNumberInRun + 1000).right(3);
}

QString fileSizeText(qint64 bytes)
{
    // 1536 bytes give 1.5, written "1.5KB". 1024 bytes give "1KB".
    return roundedText(double(bytes) / 1024.0, 1) + u"KB"_s;
}

}  // namespace UploadNaming
