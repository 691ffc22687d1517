#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Records of the lab's product catalog as the order entry view holds them.

// One product group the customer may order, in tab order.
struct CategoryProperty
{
    // Kind codes of OnlyPrint.
    static constexpr int SimplePrint = 1;
    static constexpr int Album = 2;       // spec items are covers and pages
    static constexpr int PerFile = 3;     // sizes picked per file

    QString CategoryA;
    int OnlyPrint = 0;
    int EditNeedtime = 0;
    bool NoneAmountOrder = false;
    bool noVisibleA = false;
    bool ImageBoard = false;              // options are picked from pictures
    bool ImageTrans = false;              // orders carry photo files
    int NeedTime = 0;

    bool isAlbum() const { return OnlyPrint == Album; }
    bool isPerFile() const { return OnlyPrint == PerFile; }
};

// One print size of the group "출력", in query order.
struct PrintSpec
{
    QString SpecCode;
    QString SpecName;
    int Cotting = 0;
    bool NonespecSize = false;
    float Wsize = 0;
    float HSize = 0;
    bool tmpused = false;
};

// One print a chosen spec consists of. Sizes are in inch (the database converts cm).
struct SpecItem
{
    QString SpecCode;
    int PrintspecUID = 0;
    QString Spec;
    double Wsize = 0;
    double HSize = 0;
    int SizeUnit = 0;                     // unit of the print size as stored: 0 inch
    int PrintQty = 0;                     // -1: one print per page
    bool IsCover = false;
    QString CategoryA;
    QString Paper;
    // counters of the file checks
    int fileCount = 0;
    int checkedCount = 0;
};

// One size a per-file group may match a photo to (inches).
struct PerFileSize
{
    QString name;
    double Wsize = 0;
    double HSize = 0;
};

// One option kind of a group as the catalog lists it.
struct OptionKind
{
    QString name;
    int SelectColor = 0;
    QString ProductImage;
    int SelectSize = 0;
    int UnitprCalType = 0;
    int seqb = 0;
};

// One row of the option grid. Amounts are whole won; an empty optional shows an empty cell.
struct OptionRow
{
    QString Label;                        // "작업"
    QString Value;                        // "선택"; empty when nothing is chosen
    QStringList Values;                   // the drop-down list
    std::optional<qint64> Amount;         // "금액"
    QString ImageFlag;                    // "PI"
    QString SpecCode;                     // "Speccode"
    int SelectColor = 0;                  // "SelectColor"
    int SelectSize = 0;                   // "Selectsize"
    std::optional<qint64> AreaAmount;     // "구역단가"
    int PriceFactorType = 0;              // "단가계산방법"
    int LeadTime = 0;                     // "소요일"
    int EditLeadTime = 0;                 // "편집소요일"
};

// Result of the option price look-up.
struct OptionPrice
{
    qint64 CustomerPrice = 0;
    qint64 AreaPrice = 0;
    int LeadTime = 0;
    int EditLeadTime = 0;
};

struct LeadTimes
{
    int LeadTime = 0;
    int EditLeadTime = 0;
};

// The inputs of one print unit price question (Sub_Unitprice_Split).
struct PrintPriceQuestion
{
    QString Adscode;
    QString Speccode;
    QString PaperType;
    QString PaperCode;
    QString Cotting;
    QString Edit;
    double NoneH = 0;
    double NoneV = 0;
    int NoneInchCm = 0;
    QString CategoryB;
    QString CategoryC;

    bool operator==(const PrintPriceQuestion &) const = default;
};

struct CompanySwitches
{
    bool DirectOutsourcing = false;
    bool UsedNoGrossy = false;
};

struct FavoriteEntry
{
    QString Title;
    QString Item;
    int UID = 0;
    int AUID = 0;
};

// Texts the catalog rules name.
namespace CatalogText {
inline const QString PrintGroup = QStringLiteral("출력");
inline const QString None = QStringLiteral("<없음>");
inline const QString NoneShort = QStringLiteral("없음");
inline const QString Size = QStringLiteral("사이즈");
inline const QString Colour = QStringLiteral("색상");
inline const QString Quantity = QStringLiteral("수량");
inline const QString Volumes = QStringLiteral("권수");
inline const QString Pages = QStringLiteral("페이지");
inline const QString PrintOrNot = QStringLiteral("출력유무");
inline const QString PrintMethod = QStringLiteral("출력방식");
inline const QString Moulding = QStringLiteral("몰딩종류");
inline const QString FrameKind = QStringLiteral("액자종류");
inline const QString CoverKind = QStringLiteral("커버종류");
inline const QString Cover = QStringLiteral("커버");
inline const QString StartDirection = QStringLiteral("시작방향");
inline const QString PerFileOrder = QStringLiteral("<파일별 주문생성>");
inline const QString FolderPages = QStringLiteral("<폴더별페이지>");
inline const QString NoFilesNeeded = QStringLiteral("파일이 필요하지 않습니다.");
inline const QString DefaultStartPage = QStringLiteral("<기본>");
}

// Groups the catalog rules name.
namespace CatalogGroups {
bool isSetAlbum(const QString &group);     // "세트앨범", "레드 세트앨범", "잉크젯4도-세트앨범"
bool isRework(const QString &group);       // "재작업", "재작업(일본)"
bool isNoPrintValue(const QString &value); // "<없음>", "출력 없음", "출력없음", "없음"
}
