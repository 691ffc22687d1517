#pragma once

#include "catalog/CatalogDb.h"
#include "catalog/CatalogTypes.h"
#include "catalog/PhotoRows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class DbGateway;

// Print sizes of photos: the lab's size function, the size tolerance, size matching against the
// spec items, paper kinds, and the set-album survey and page count.

// What FNFindSize_Category_new answers: "code|width|height". An empty code: no print size fits.
struct SizeCodeResult
{
    QString code;
    QString width;                  // in the unit asked for, as the lab wrote it
    QString height;

    bool fits() const { return !code.isEmpty(); }
    double widthValue() const { return width.toDouble(); }
    double heightValue() const { return height.toDouble(); }
    static SizeCodeResult parse(const QString &text);
};

// The size questions of one photo list fill, on the main connection of the gateway (opened for a
// question when no one holds it open). Within one object each distinct question (group, unit,
// width, height, DPI) and each spec code's name is asked once; make a new object for each fill.
// Database failures throw DbError (the caller reports them).
class SizeQuestions
{
public:
    explicit SizeQuestions(DbGateway &db);

    // "Select dbo.FNFindSize_Category_new('" + group + "'," + unit + "," + width + "," + height
    // + "," + DPI + ")", the numbers as decimal text (numberText); the group as a text literal.
    static QString autoSizeCodeSql(const QString &group, int unit, double pixelWidth, double pixelHeight,
                                   double dpi);
    SizeCodeResult autoSizeCode(const QString &group, int unit, double pixelWidth, double pixelHeight, double dpi);

    // "Select top 1 Tolerance from Companyinfo", asked at every call (once per fill); 0 without a row.
    float sizeTolerance();

    // The spec name of a size code (cached).
    QString specName(const QString &code);

    // Round trips made by this object; distinct questions asked.
    quint64 roundTrips() const { return m_db.roundTrips(); }
    int sizeQuestionsAsked() const { return int(m_sizes.size()); }
    CatalogDb &db() { return m_db; }

private:
    CatalogDb m_db;
    QHash<QString, SizeCodeResult> m_sizes;   // by SQL text
    QHash<QString, QString> m_names;
};

// Size matching within tolerance T (inches); each bound inclusive.
namespace SizeMatch {
bool upright(double w, double h, double W, double H, double T);
bool turned(double w, double h, double W, double H, double T);
inline bool either(double w, double h, double W, double H, double T)
{
    return upright(w, h, W, H, T) || turned(w, h, W, H, T);
}
// Spread forms: the photo is two pages high or two pages wide, upright or turned.
bool doubleHeight(double w, double h, double W, double H, double T);
bool doubleWidth(double w, double h, double W, double H, double T);
bool spread(double w, double h, double W, double H, double T);
} // namespace SizeMatch

// Paper kind of a print method value: "은염", "잉크젯", "인디고" ("단면"/"양면"), default "은염".
QString paperKind(const QString &printMethod);

// "페이퍼" of every photo row that is neither a separator nor a text file. `printMethod` is the
// value of the option row "출력방식", nothing without that row (the paper is then empty where the
// print method would decide).
void assignPaper(PhotoRows &photos, const QList<SpecItem> &specItems, const std::optional<QString> &printMethod,
                 double tolerance);
// "Paper" of every album row from its own "출력방식".
void assignAlbumPaper(PhotoRows &photos);

// Set albums: the distinct print sizes of a folder's photos with their counts.
struct SurveyedSize
{
    double width = 0;
    double height = 0;
    int count = 0;
};
// For every collected photo whose folder path equals `folder`: uses its facts (read when not yet
// read), writes its DPI as text into its resolution text and its pixel size, asks the size with
// the first spec item's group and the photo's unit, and counts the fitting ones by (width,
// height), exact equality, in order of first appearance.
QList<SurveyedSize> surveyFolderSizes(QList<PhotoFile> &files, const QString &folder, const QString &group,
                                      SizeQuestions &sizes);

// Pages of a set-album folder against the first spec item's page size (W, H).
struct AlbumPages
{
    int pages = 0;
    int singlePhotos = 0;           // photos of one page each
    QString errorText;              // w + "x" + h + " 사이즈오류" + line break, per misfit size
};
AlbumPages countAlbumPages(const QList<SurveyedSize> &survey, double pageWidth, double pageHeight, double tolerance);
