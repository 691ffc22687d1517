#pragma once

#include <QList>
#include <QString>

// The photo list of the order entry view as pricing and the option rules read and write it:
// the collected photos, the rows of the print and general layouts and the album rows.
// The photo list model shows it; intake fills it.

// One collected photo. An entry with an empty full path is a free slot.
struct PhotoFile
{
    QString displayFolder;
    QString folderPath;
    QString fullPath;
    QString optionCode = QStringLiteral("PFX");  // paper-full, glossy, borderless
    qint32 sizeBytes = 0;
    QString sizeText;
    qint16 quantity = 1;
    qint16 unit = 0;                // 0 inch, 1 cm
    QString resolutionText;
    qint32 pixelWidth = 0;
    qint32 pixelHeight = 0;
    QString sizeCode;
    QString coatingName;
    QString editName;
    qint32 printPrice = 0;          // customer
    qint32 printPriceB = 0;         // area base customer
    qint32 coatingPrice = 0;
    qint32 coatingPriceB = 0;
    qint32 editPrice = 0;

    // Facts read at intake from the file's JPEG markers (order/ImageFacts.h).
    bool factsRead = false;
    float dpi = 0;                  // adjusted DPI
    QString colourKind;             // "RGB", "Gray", "CMYK"; empty when the file gave no facts
    bool progressive = false;
    // The folder the collection started from: the picked folder, or the dropped items' folder.
    QString searchRoot;
    // What the lab's size function found for the photo at the last fill: an empty code when
    // no print size fits; width and height as the lab wrote them, in the photo's unit.
    QString foundSizeCode;
    QString foundWidth;
    QString foundHeight;
};

// One row of the print or general layout; a separator row opens each folder's photos.
struct PhotoRow
{
    bool separator = false;
    QString folderText;             // separator rows only

    bool ticked = true;             // "취소"
    QString fileName;               // "파일명"
    QString sizeName;               // "사이즈"
    int quantity = 1;               // "수량"
    QString coating = QStringLiteral("<없음>");  // "코팅"
    QString unit = QStringLiteral("Inch");       // "단위"
    double width = 0;               // "가로"
    double height = 0;              // "세로"
    QString fileSize;               // "파일크기"
    qint64 bytes = 0;               // "byte"
    QString fullPath;               // "fullpath"
    QString resolution;             // "해상도"
    QString properResolution;       // "적정해상도"
    int fileIndex = -1;             // "aFileIndex": position in PhotoRows::files
    QString printUnitPrice;         // "사진단가"
    QString coatingUnitPrice;       // "코팅단가"
    QString folder;                 // "폴더"
    QString edit;                   // "수정"
    QString editPrice;              // "편집단가"
    QString border;                 // "무/유테"
    QString option;                 // "옵션"
    QString gloss;                  // "유/무광"
    QString specUid;                // "SpecUID"
    QString orderAmount;            // "OrderAmount"
    QString frameSize;              // "액자의인화사이즈"
    QString customerName;           // "고객명"
    QString memo;                   // "주문요구사항"
    QString favorite;               // "즐겨찾기"
    QString paper;                  // "페이퍼"
    QString baseName;               // file name up to ".JPG" (per-file orders)
    // "가로" and "세로" take typed numbers (a free size of "출력" the lab found no size for);
    // otherwise they are read-only text
    bool dimensionsEditable = false;

    // Text files ride along with an order but are never priced, checked or shown.
    bool isTextFile() const { return fullPath.endsWith(QStringLiteral("TXT"), Qt::CaseInsensitive); }
    bool isPhoto() const { return !separator && !isTextFile(); }
};

// One album of the set-album layout (one per photo folder, under its separator row).
struct AlbumRow
{
    bool separator = false;
    QString folderText;

    QString kind;                   // "종류": "스냅" or "원판"
    QString printMethod;            // "출력방식"
    QString coating;                // "코팅"
    QString innerPaper;             // "속지"
    QString startDirection;         // "시작방향"
    QString cut;                    // "절단유무"
    QString size;                   // "사이즈"
    int pages = 0;                  // "페이지"
    QString volumes = QStringLiteral("1권");  // "권수"
    QString amount;                 // "금액"
    QString coverAmount;            // "커버금액"
    QString printMethodAmount;      // "출력방식금액"
    QString coatingAmount;          // "코팅금액"
    QString innerPaperAmount;       // "속지금액"
    QString pageAmount;             // "페이지금액"
    QString paper;                  // "Paper"

    QString folderPath;             // the album's folder (full path)
    int singlePhotos = 0;           // photos of one page each
    QString sizeErrorText;          // one "w x h 사이즈오류" line per misfit size; "(오류)" when not empty
};

class PhotoRows
{
public:
    enum class Layout { Print = 0, Transmission = 1, General = 2, Album = 3 };

    // "Blank": the empty state with its drawing; "Exists": filled by intake (it may still have
    // no rows, e.g. while a search runs or after a cancelled one).
    enum class Tag { Blank, Exists };

    Layout layout = Layout::General;
    Tag tag = Tag::Blank;
    QList<PhotoRow> rows;           // print and general layouts
    QList<AlbumRow> albumRows;      // album layout
    QList<PhotoFile> files;         // the collected photos

    // What the last fill found: the size tolerance T (inches) it read, and its counts of CMYK
    // photos, progressive photos and photos whose print size is the free size.
    float tolerance = 0;
    int cmykCount = 0;
    int progressiveCount = 0;
    int freeSizeCount = 0;

    // The empty state: no photo is selected.
    bool isBlank() const { return rows.isEmpty() && albumRows.isEmpty(); }
    void clear()
    {
        tag = Tag::Blank;
        rows.clear();
        albumRows.clear();
        files.clear();
    }
    PhotoFile *fileOf(const PhotoRow &row)
    {
        return row.fileIndex >= 0 && row.fileIndex < files.size() ? &files[row.fileIndex] : nullptr;
    }
};
