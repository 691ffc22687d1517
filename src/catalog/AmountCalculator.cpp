/*
 * Computes the product's amount and due date into the shared SelectionState and PhotoRows, asking
 * PriceSource inside a PriceSource::Run. priceSelection picks one of four rules. Print groups
 * price each ticked photo row by paper and size, and per-file groups price option rows per photo
 * or once. Set albums price each album row, and every other group prices its option rows together.
 * Each rule ends in setTotal, which records any price-source failure and fires changed. The other
 * rules then take the due date from the option rows' lead times, while the print rule sets it
 * first from the paper's lead times.
 */
#include "catalog/AmountCalculator.h"

#include "core/UserContext.h"
#include "catalog/CatalogMath.h"
#include "catalog/PhotoRows.h"
#include "catalog/PriceLookup.h"
#include "catalog/PriceSource.h"
#include "catalog/SelectionState.h"
#include "db/DbError.h"

#include <array>

using namespace Qt::StringLiterals;
using CatalogMath::numberIn;

namespace {

// Tells busy true when built and false when destroyed, so the wait cursor ends on every way out of
// a rule, early returns and exceptions included. It keeps a reference to the std::function, which
// must outlive the scope.
class BusyScope
{
public:
    explicit BusyScope(const std::function<void(bool)> &busy) : m_busy(busy)
    {
        if (m_busy)
            m_busy(true);
    }
    ~BusyScope()
    {
        if (m_busy)
            m_busy(false);
    }

private:
    const std::function<void(bool)> &m_busy;
};

// The value an option row is priced with: "없음" counts as empty.
QString pricedValue(const OptionRow &row)
{
    return row.Value == CatalogText::NoneShort ? QString() : row.Value;
}

// Reads up to three numbers separated by '_'; missing or unreadable parts stay 0. For example
// "1200_300_" gives 1200, 300, 0, and "500" gives 500, 0, 0.
std::array<double, 3> splitParts(const QString &text)
{
    std::array<double, 3> parts{0, 0, 0};
    const QStringList pieces = text.split(u'_');
    for (int i = 0; i < 3 && i < pieces.size(); ++i)
        parts[size_t(i)] = pieces[i].trimmed().toDouble();
    return parts;
}

} // namespace

AmountCalculator::AmountCalculator(PriceSource &prices, SelectionState &state, PhotoRows &photos,
                                   const UserContext &user)
    : m_prices(prices), m_state(state), m_photos(photos), m_user(user)
{
}

QString AmountCalculator::chosenValue(const QString &label) const
{
    return m_state.valueOf(label);
}

void AmountCalculator::setTotal(qint64 total)
{
    m_state.totalAmount = total;
    m_state.totalShown = true;
    // pricesUnknown reflects only the run just finished, so a later run without failure clears it.
    m_state.pricesUnknown = settleFailure();
    if (changed)
        changed();
}

bool AmountCalculator::settleFailure()
{
    // takeFailure hands over and clears the source's failure, so each failure is settled once.
    const std::optional<DbError> failure = m_prices.takeFailure();
    if (!failure) {
        // The report flag resets only after a run with no failure and no unknown amounts; until
        // then, a series of failing runs reports only the first failure.
        if (!m_state.amountsUnknown())
            m_failureReported = false;
        return false;
    }
    if (!m_failureReported && failed) {
        m_failureReported = true;
        failed(*failure);
    }
    return true;
}

void AmountCalculator::priceSelection()
{
    // The print group test comes first, so a print group is never priced per file even if its
    // group is marked that way.
    if (m_state.isPrintGroup())
        recalcPrintAmounts(-1);
    else if (m_state.group.isPerFile())
        pricePerFile(-1);
    else
        priceOptions();
}

void AmountCalculator::priceOptions()
{
    // Set albums are priced from their album rows instead of the option rows.
    if (CatalogGroups::isSetAlbum(m_state.group.CategoryA)) {
        priceAlbumRows();
        return;
    }
    auto &rows = m_state.rows;
    // If any option has no value yet, the rule stops and the previous amounts, total and due date
    // stay as they were.
    for (const OptionRow &row : rows) {
        if (row.Value.isEmpty())
            return;
    }
    // A size row that exists but is empty stops the rule too; a group without a size row goes on.
    if (m_state.find(CatalogText::Size) >= 0 && m_state.valueOf(CatalogText::Size).isEmpty())
        return;

    PriceSource::Run run(m_prices);
    const QString group = m_state.group.CategoryA;
    // Pages count only when the group has a pages row; otherwise 0 goes to priceFactor.
    const qint64 pages = m_state.find(CatalogText::Pages) >= 0 ? numberIn(m_state.valueOf(CatalogText::Pages)) : 0;
    // The multiplier is the volumes value, else the quantity, else 1. For example, with no volumes
    // and a quantity of 3, it is 3.
    qint64 volumes = numberIn(m_state.valueOf(CatalogText::Volumes));
    if (volumes == 0)
        volumes = numberIn(m_state.valueOf(CatalogText::Quantity));
    if (volumes == 0)
        volumes = 1;
    const int specUid = m_prices.pricingSpecUid(group, m_state.valueOf(CatalogText::Size),
                                                [this](const QString &label) { return chosenValue(label); });

    // Amount is customer price × volumes × factor, so a price of 500 with 2 volumes and factor 10
    // gives 10000; the area amount is worked out the same way from the area price.
    const auto write = [&](OptionRow &row, const OptionPrice &p, qint64 factor) {
        row.Amount = p.CustomerPrice * volumes * factor;
        row.AreaAmount = p.AreaPrice * volumes * factor;
        row.LeadTime = p.LeadTime;
        row.EditLeadTime = p.EditLeadTime;
    };

    for (OptionRow &row : rows) {
        // Volumes and size rows are not priced here, since they act as the multiplier and as part
        // of specUid. Their Amount keeps whatever it held and still enters the total below.
        if (row.Label == CatalogText::Volumes || row.Label == CatalogText::Size)
            continue;
        const qint64 factor = CatalogMath::priceFactor(row.PriceFactorType, pages);
        const QString value = pricedValue(row);
        // When printing is chosen, the print method row is priced along with this row, using its
        // own factor.
        if (row.Label == CatalogText::PrintOrNot) {
            const int method = m_state.find(CatalogText::PrintMethod);
            if (CatalogGroups::isNoPrintValue(row.Value)) {
                row.Amount = 0;
                row.AreaAmount = 0;
                if (method >= 0) {
                    // nothing is printed: the print method costs nothing and takes no time
                    rows[method].Amount = 0;
                    rows[method].AreaAmount = 0;
                    rows[method].LeadTime = 0;
                    rows[method].EditLeadTime = 0;
                }
                continue;
            }
            write(row, m_prices.lookupOptionPrice(group, CatalogText::PrintOrNot, value, specUid, QString()), factor);
            if (method >= 0) {
                OptionRow &m = rows[method];
                const qint64 methodFactor = CatalogMath::priceFactor(m.PriceFactorType, pages);
                write(m, m_prices.lookupOptionPrice(group, CatalogText::PrintMethod, pricedValue(m), specUid, QString()),
                      methodFactor);
            }
            continue;
        }
        write(row, m_prices.lookupOptionPrice(group, row.Label, value, specUid, QString()), factor);
    }

    // Every row's Amount is summed, and a row that was never priced counts as 0.
    qint64 total = 0;
    for (const OptionRow &row : rows)
        total += row.Amount.value_or(0);
    setTotal(total);
    refreshDueDate();
}

void AmountCalculator::pricePerFile(int photoRow)
{
    BusyScope busyScope(busy);
    PriceSource::Run run(m_prices);
    const QString group = m_state.group.CategoryA;
    auto &rows = m_state.rows;
    // Prices every option row for one spec and quantity and returns their sum; through perUnit it
    // also gives the sum of unit prices. For example, unit prices 300 and 200 with a quantity of 4
    // give 2000 and 500.
    const auto priceRows = [&](int specUid, qint64 quantity, qint64 *perUnit) {
        qint64 sum = 0;
        qint64 unit = 0;
        for (OptionRow &row : rows) {
            // the size row asks for the group's own price (empty kind and value)
            const bool size = row.Label == CatalogText::Size;
            const OptionPrice p = m_prices.lookupOptionPrice(group, size ? QString() : row.Label,
                                                             size ? QString() : pricedValue(row), specUid, QString());
            row.Amount = p.CustomerPrice * quantity;
            row.AreaAmount = p.AreaPrice * quantity;
            row.LeadTime = p.LeadTime;
            row.EditLeadTime = p.EditLeadTime;
            sum += *row.Amount;
            unit += p.CustomerPrice;
        }
        if (perUnit)
            *perUnit = unit;
        return sum;
    };

    if (m_state.perFileMode) {
        QHash<int, qint64> perUnitBySpec;  // this run only
        for (int i = 0; i < m_photos.rows.size(); ++i) {
            PhotoRow &photo = m_photos.rows[i];
            // Only ticked photo rows are priced; when photoRow is 0 or more, only that row is.
            if (!photo.ticked || !photo.isPhoto() || (photoRow >= 0 && i != photoRow))
                continue;
            const qint64 quantity = photo.quantity;
            const int specUid = m_prices.pricingSpecUid(group, photo.sizeName,
                                                        [this](const QString &label) { return chosenValue(label); });
            photo.specUid = QString::number(specUid);
            // The base name drops the first ".JPG", in any case, and everything after it. Other
            // names drop everything from the last dot, and a name whose only dot comes first stays
            // whole: "a.JPG.txt" gives "a", "b.png" gives "b", ".cfg" stays ".cfg".
            const qsizetype jpg = photo.fileName.indexOf(u".JPG"_s, 0, Qt::CaseInsensitive);
            if (jpg >= 0) {
                photo.baseName = photo.fileName.left(jpg);
            } else {
                const qsizetype dot = photo.fileName.lastIndexOf(u'.');
                photo.baseName = dot > 0 ? photo.fileName.left(dot) : photo.fileName;
            }
            // In a full run, a later photo with an already priced spec reuses that unit sum times
            // its own quantity instead of asking again. For example, a unit sum of 500 and a
            // quantity of 3 give 1500.
            if (photoRow < 0 && perUnitBySpec.contains(specUid)) {
                photo.orderAmount = QString::number(perUnitBySpec.value(specUid) * quantity);
                continue;
            }
            qint64 perUnit = 0;
            photo.orderAmount = QString::number(priceRows(specUid, quantity, &perUnit));
            perUnitBySpec.insert(specUid, perUnit);
        }
        qint64 total = 0;
        // The total covers every ticked photo, including rows a single-row run left alone, read
        // back from their amount text by fromThousands.
        for (const PhotoRow &photo : m_photos.rows) {
            if (photo.ticked && photo.isPhoto())
                total += CatalogMath::fromThousands(photo.orderAmount);
        }
        setTotal(total);
    } else {
        // Outside per-file mode, the group is priced once and, as in the option rule, nothing
        // changes while any option is empty.
        for (const OptionRow &row : rows) {
            if (row.Value.isEmpty())
                return;
        }
        const int specUid = m_prices.pricingSpecUid(group, m_state.valueOf(CatalogText::Size),
                                                    [this](const QString &label) { return chosenValue(label); });
        setTotal(priceRows(specUid, numberIn(m_state.valueOf(CatalogText::Quantity)), nullptr));
    }
    refreshDueDate();
}

void AmountCalculator::priceAlbumRows()
{
    PriceSource::Run run(m_prices);
    const QString group = m_state.group.CategoryA;
    const QString cover = m_state.valueOf(CatalogText::Cover);
    qint64 total = 0;
    for (AlbumRow &album : m_photos.albumRows) {
        // Separator rows are skipped and keep their amounts.
        if (album.separator)
            continue;
        const qint64 pages = album.pages;
        const qint64 volumes = numberIn(album.volumes);
        // The album's spec comes from the group's cover choice and the album's own size.
        const int specUid = m_prices.productSpecUid(group, CatalogText::Cover, cover, album.size);
        const qint64 coverAmount =
            m_prices.lookupOptionPrice(group, CatalogText::Cover, cover, specUid, album.kind).CustomerPrice * volumes;
        const qint64 extraPage =
            m_prices.lookupOptionPrice(group, u"1p추가단가"_s, album.kind, specUid, QString()).CustomerPrice;
        const qint64 methodAmount =
            m_prices.lookupOptionPrice(group, CatalogText::PrintMethod, album.printMethod, specUid, QString()).CustomerPrice
            * pages * volumes;
        const qint64 coatingAmount =
            m_prices.lookupOptionPrice(group, u"코팅"_s, album.coating, specUid, QString()).CustomerPrice * pages * volumes;
        // The inner paper counts for half the pages; for example, a price of 150 with 15 pages and
        // 2 volumes gives 150 × 7.5 × 2 = 2250 before roundHalfEven.
        const qint64 innerAmount = CatalogMath::roundHalfEven(
            double(m_prices.lookupOptionPrice(group, u"속지"_s, album.innerPaper, specUid, QString()).CustomerPrice)
            * (double(pages) / 2.0) * double(volumes));
        const qint64 pageAmount = CatalogMath::albumPageAmount(album.kind, m_user.adscode, pages, volumes, extraPage);
        const qint64 amount = pageAmount + coverAmount + methodAmount + coatingAmount + innerAmount;
        // The album fields get thousands text for display, while the total adds the plain
        // integers.
        album.coverAmount = CatalogMath::thousands(coverAmount);
        album.printMethodAmount = CatalogMath::thousands(methodAmount);
        album.coatingAmount = CatalogMath::thousands(coatingAmount);
        album.innerPaperAmount = CatalogMath::thousands(innerAmount);
        album.pageAmount = CatalogMath::thousands(pageAmount);
        album.amount = CatalogMath::thousands(amount);
        total += amount;
    }
    setTotal(total);
    refreshDueDate();
}

void AmountCalculator::recalcPrintAmounts(int photoRow)
{
    if (!m_state.isPrintGroup())
        return;
    BusyScope busyScope(busy);
    PriceSource::Run run(m_prices);
    // Discount and lead times are asked once per run by print type and paper, not once per photo.
    const float discount = m_prices.lookupPrintDiscount(m_state.printType, m_state.paper);
    const LeadTimes lead = m_prices.lookupPrintLeadTimes(m_state.printType, m_state.paper);
    m_state.dueDateUnknown = false;
    m_state.dueDate = estimateDueDate(lead.LeadTime, lead.EditLeadTime);
    const QString areaCode = PriceLookup::areaBaseCode(m_user.adscode);

    for (int i = 0; i < m_photos.rows.size(); ++i) {
        PhotoRow &photo = m_photos.rows[i];
        if (!photo.ticked || !photo.isPhoto() || (photoRow >= 0 && i != photoRow))
            continue;
        QString sizeCode;
        // The size code is found by matching the photo's size name in m_printSpecs; with no match,
        // an empty code is sent.
        for (const PrintSpec &spec : m_printSpecs) {
            if (spec.SpecName == photo.sizeName) {
                sizeCode = spec.SpecCode;
                break;
            }
        }
        PrintPriceQuestion question;
        question.Adscode = m_user.adscode;
        question.Speccode = sizeCode;
        question.PaperType = m_state.printType;
        question.PaperCode = m_state.paper;
        question.Cotting = photo.coating;
        question.Edit = photo.edit;
        question.NoneH = photo.width;
        question.NoneV = photo.height;
        question.NoneInchCm = photo.unit == u"Inch"_s ? 0 : 1;
        std::array<double, 3> customer = splitParts(m_prices.getPrintUnitprice(question));
        // The same question with the area base code in place of the customer's code gives the area
        // prices.
        PrintPriceQuestion areaQuestion = question;
        areaQuestion.Adscode = areaCode;
        const std::array<double, 3> area = splitParts(m_prices.getPrintUnitprice(areaQuestion));
        // an empty coating or editing name is "<없음>" from here on
        photo.coating = question.Cotting.isEmpty() ? CatalogText::None : question.Cotting;
        photo.edit = question.Edit.isEmpty() ? CatalogText::None : question.Edit;

        // A photo row may have no file; the row's own fields are still updated.
        PhotoFile *file = m_photos.fileOf(photo);
        if (file) {
            file->sizeCode = sizeCode;
            file->quantity = qint16(photo.quantity);
        }
        // A zero discount leaves prices as they are. Any other discount scales all three customer
        // parts by printDiscountFactor, while the area parts are left unscaled.
        if (discount != 0.0f) {
            const double factor = double(CatalogMath::printDiscountFactor(discount));
            for (double &part : customer)
                part *= factor;
        }
        // The row shows the unrounded unit price as text, while the file keeps the price rounded
        // to an integer.
        photo.printUnitPrice = CatalogMath::numberText(customer[0]);
        if (file) {
            file->printPrice = qint32(CatalogMath::roundHalfEven(customer[0]));
            file->printPriceB = qint32(CatalogMath::roundHalfEven(area[0]));
            file->coatingName = photo.coating;
            file->editName = photo.edit;
        }
        // Coating and editing prices count only when a name was chosen; otherwise the row text is
        // cleared and the file prices are zeroed.
        if (photo.coating != CatalogText::None) {
            photo.coatingUnitPrice = CatalogMath::numberText(customer[1]);
            if (file) {
                file->coatingPrice = qint32(CatalogMath::roundHalfEven(customer[1]));
                file->coatingPriceB = qint32(CatalogMath::roundHalfEven(area[1]));
            }
        } else {
            photo.coatingUnitPrice.clear();
            if (file) {
                file->coatingPrice = 0;
                file->coatingPriceB = 0;
            }
        }
        if (photo.edit != CatalogText::None) {
            photo.editPrice = CatalogMath::numberText(customer[2]);
            if (file)
                file->editPrice = qint32(CatalogMath::roundHalfEven(customer[2]));
        } else {
            photo.editPrice.clear();
            if (file)
                file->editPrice = 0;
        }
    }

    qint64 total = 0;
    for (const PhotoRow &photo : m_photos.rows) {
        if (!photo.ticked || !photo.isPhoto())
            continue;
        const auto rounded = [](const QString &text) {
            return text.isEmpty() ? 0 : CatalogMath::roundHalfEven(text.toDouble());
        };
        // Print and coating prices count per copy and editing once per photo. For example, a
        // quantity of 3 at 120.4, 40 and 500 gives 360 + 120 + 500 = 980.
        total += photo.quantity * rounded(photo.printUnitPrice) + photo.quantity * rounded(photo.coatingUnitPrice)
            + rounded(photo.editPrice);
    }
    setTotal(total);
}

void AmountCalculator::setDueDate(int leadTime, int editLeadTime)
{
    // Unknown is cleared first, so a successful estimate clears an earlier unknown, and
    // settleFailure sets it again if the run left a failure.
    m_state.dueDateUnknown = false;
    m_state.dueDate = estimateDueDate(leadTime, editLeadTime);
    if (settleFailure())
        m_state.dueDateUnknown = true;
}

QString AmountCalculator::estimateDueDate(int leadTime, int editLeadTime)
{
    try {
        return m_prices.estimateDueDate(m_state.group.CategoryA, leadTime, editLeadTime);
    } catch (const DbError &) {
        // no due date rather than a broken view; the next recomputation asks again
        m_state.dueDateUnknown = true;
        return QString();
    }
}

void AmountCalculator::refreshDueDate()
{
    int lead = 0;
    int editLead = 0;
    // Lead times add up over all option rows; for example, rows with 2 and 1 plus 3 and 0 give 5
    // and 1.
    for (const OptionRow &row : m_state.rows) {
        lead += row.LeadTime;
        editLead += row.EditLeadTime;
    }
    setDueDate(lead, editLead);
    // changed fires again here, after the one from setTotal, so listeners also see the new due
    // date.
    if (changed)
        changed();
}
