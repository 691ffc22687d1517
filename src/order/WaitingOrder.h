#pragma once

#include <QList>
#include <QString>

// The records of the wait list: a queued order (its row), its option lines and its files.
// Registration sends these fields as they are; names in the lab's spelling are the names the
// registration procedures take.

// One option line of a waiting order. A slot is used when CategoryA is not empty.
struct OptionLine
{
    static constexpr qint16 OptionKind = 0;
    static constexpr qint16 PrintKind = -1;

    qint16 kind = OptionKind;
    QString customerName;          // encoded with encodeText
    QString memo;                  // encoded with encodeText
    qint32 amountAtQueueing = 0;
    QString dueDate;
    QString CategoryA;
    QString CategoryB;
    QString CategoryC;
    QString colour;                // the chosen value of the kind "색상"
    qint32 Amount = 0;
    QString folderPath;
    qint16 previewFlag = 0;
    QString pictureFlag;           // ImageFlag of the option row
    QString Speccode;
    qint16 Qty = 0;
    qint32 Unitpr = 0;
    qint32 UnitprB = 0;
    qint32 CotQty = 0;
    qint32 CotUnitpr = 0;
    qint32 CotUnitprB = 0;
    qint32 EditUnitpr = 0;
    qint32 EditUnitprB = 0;
    QString CotKind;
    QString EditKind;
    qint16 nonStandardUnit = 0;    // 0 inch, 1 cm
    double nonStandardWidth = 0;
    double nonStandardHeight = 0;

    bool isUsed() const { return !CategoryA.isEmpty(); }
    bool operator==(const OptionLine &) const = default;
};

// One file of a waiting order. All file entries of the wait list are kept in one list, in the
// order they were queued; `position` is the row number (from 1) of the order they belong to.
struct FileEntry
{
    qint16 position = 0;
    qint16 groupKind = 0;          // 0 for the group "출력", 1 otherwise
    QString memo;                  // encoded
    QString customerName;          // encoded
    qint16 deliveryMethod = 0;
    QString folderPart;
    QString localPath;
    QString serverPath;            // set by the upload
    qint32 sizeBytes = 0;
    qint16 quantity = 0;
    qint16 coatingQuantity = 0;
    QString coating;
    QString edit;
    QString sizeCode;
    QString sizeName;
    QString optionCode;            // three letters; the second is "N" for a matte print
    double nonStandardWidth = 0;
    double nonStandardHeight = 0;
    qint16 nonStandardUnit = 0;    // 0 inch, 1 cm
    qint32 pixelWidth = 0;
    qint32 pixelHeight = 0;
    qint32 dpi = 0;
    qint32 printPrice = 0;
    qint32 printPriceB = 0;
    qint32 coatingPrice = 0;
    qint32 coatingPriceB = 0;
    qint32 editPrice = 0;
    QString paper;

    // Set when a restored wait list finds the local file gone or of another length: the order
    // cannot be sent until the photos are chosen again.
    bool stale = false;

    bool operator==(const FileEntry &) const = default;
};

// One row of the wait list ("주문내역") with its option lines.
struct WaitingOrder
{
    static constexpr int OptionSlots = 101;

    QString customerName;          // "고객명"
    QString orderKind;             // "주문종류": the product group
    QString productText;           // "상품명"
    QString amount;                // "금액", whole won, thousands separators allowed
    int fileCount = 0;             // "파일갯수"
    QString totalSize;             // "전체파일크기": "12.34MB"
    qint64 bytes = 0;              // "Byte"
    QString memo;                  // "주문요구사항"
    QString dueDate;               // "출고예정"
    QString favorite;              // "즐겨찾기": "1", "0", or empty
    QString printOrderKind;        // "단순출력주문종류"
    QString partnerMade;           // "생산의뢰": "1", "0", or empty
    QString setNumber;             // "세트": set-album orders only

    // Slots 0 to 100; unused slots have an empty CategoryA.
    QList<OptionLine> optionLines = QList<OptionLine>(OptionSlots);

    bool operator==(const WaitingOrder &) const = default;
};
