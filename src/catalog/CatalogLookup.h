#pragma once

#include "catalog/CatalogTypes.h"
#include "db/DbRow.h"

#include <QUrl>

#include <functional>
#include <optional>

class CatalogDb;
struct UserContext;

// The catalog look-ups of the order entry view: product groups, option kinds and values,
// sizes, spec items and preview pictures, for the logged-in customer. Every value goes into
// the SQL text as a literal. Each is a catalog question, answered once per visit (CatalogDb).
// Database failures throw DbError; the view operation reports them.
class CatalogLookup
{
public:
    CatalogLookup(CatalogDb &db, const UserContext &user, QString webBaseUrl);

    CatalogDb &db() { return m_db; }
    const UserContext &user() const { return m_user; }

    // Runs `lookups` (look-ups of this class and of the prices) without asking anything: the
    // questions they ask are sent together first (CatalogDb::askTogether).
    template<typename Lookups>
    void askTogether(Lookups &&lookups)
    {
        planTogether(std::function<void()>(std::forward<Lookups>(lookups)));
    }

    CompanySwitches companySwitches();
    QList<CategoryProperty> categoryProperties();
    QStringList printTypes();
    // The papers of a print type; "<없음>" alone when there are none.
    QStringList papers(const QString &printType);
    QStringList coatings();
    QList<PrintSpec> printSpecs();

    struct OptionKinds
    {
        QList<OptionKind> kinds;
        qint64 sumSelectSize = 0;
    };
    OptionKinds optionKinds(const QString &group);
    QStringList optionValues(const QString &group, const QString &kind);
    QStringList optionValuesUnder(const QString &group, const QString &kind, const QString &parentValue);
    // filter1 of a value: the option kinds whose lists depend on it (empty: none).
    QString dependentKinds(const QString &group, const QString &kind, const QString &value);
    QStringList colours(const QString &group, const QString &kind, const QString &value);

    QStringList groupSizes(const QString &group);
    QStringList sizesUnderFirstValue(const QString &group, const QString &parentValue, bool albumGroup);
    QStringList sizesOfSelectingValue(const QString &group, const QString &kind, const QString &value,
                                      bool albumGroup);
    QString specNameOfCode(const QString &code);
    // The SpecCode of a size of a group by its name (empty when none).
    QString specCodeByName(const QString &group, const QString &sizeName);
    QString specCodeOfUid(int uid);
    // The spec of a chosen product (only specs with spec items); -1 when none.
    int productSpecUid(const QString &group, const QString &kind, const QString &value, const QString &size);
    // The spec that selects the price column of a size; chosenValue gives the value chosen in an
    // option row by its label. -1 when none.
    int pricingSpecUid(const QString &group, const QString &size,
                       const std::function<QString(const QString &)> &chosenValue);
    int specUidByParts(const QString &group, const QString &kind, const QString &value, const QString &size);
    QList<SpecItem> specItems(int specUid, bool albumGroup);

    struct FixedItem
    {
        int PrintQty = 0;
        int SizeUnit = 0;
        double wsize = 0;
        double hsize = 0;
        int PrintSpecUID = 0;
    };
    QList<FixedItem> fixedQuantityItems(int specUid);
    // The option kind that selects the sizes of a per-file group, after the value just chosen;
    // `sizes` gets the sizes the group matches photos to.
    QString perFileSizeSelectingKind(const QString &group, const QString &value,
                                     QList<PerFileSize> *sizes = nullptr);

    // The "사이즈" row's own picture: true when the size has one.
    bool sizeHasPicture(const QString &group, const QString &selectingKind, const QString &selectingValue,
                        const QString &size);

    // The lab's picture page for an option (flag "B" to "E"), or the blank page.
    QUrl previewUrl(const QString &group, const QString &kind, const QString &value, const QString &colour,
                    const QString &flag, int paneWidth, int paneHeight);
    QUrl blankPreviewUrl(int paneWidth, int paneHeight) const;
    // "A_B_C_D.T" with the characters unfit for file names replaced.
    static QString pictureName(const QString &group, const QString &kind, const QString &value,
                               const QString &colour, const QString &storedPath);

private:
    QList<DbRow> rows(const QString &sql);
    std::optional<DbRow> firstRow(const QString &sql);
    QString firstText(const QString &sql, const QString &fallback = {});
    qint32 firstInt(const QString &sql, qint32 fallback);
    QStringList column(const QString &sql);
    QUrl imageViewUrl(const QString &name, int paneWidth, int paneHeight) const;

    void planTogether(const std::function<void()> &lookups);

    CatalogDb &m_db;
    const UserContext &m_user;
    QString m_webBaseUrl;
};
