/*
 * Turns the composed selection and its photo rows into waiting orders with their file entries,
 * then resets the composition for the next order. queueOrder runs the order rules first and picks
 * one of four builders by the kind of group. Each builder fills a local list of Built pairs, each
 * a WaitingOrder with its FileEntry list, and these reach the wait list only after building has
 * finished. The builders share optionLinesFromRows for the option lines and fileFromRow for the
 * per-photo fields. m_matte is reset at the start of each command and carries the matte choice
 * into the option codes. finish clears the photos and the form and, for non-print groups, reopens
 * the group while keeping the volume, page and quantity choices.
 */
#include "order/OrderQueue.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "catalog/AmountCalculator.h"
#include "catalog/CatalogLookup.h"
#include "catalog/CatalogMath.h"
#include "catalog/OptionSelection.h"
#include "catalog/PhotoRows.h"
#include "catalog/SelectionState.h"
#include "db/DbGateway.h"
#include "order/NameTemplate.h"
#include "order/OrderForm.h"
#include "order/OrderRules.h"
#include "order/OrderWaitList.h"

using namespace Qt::StringLiterals;
namespace T = CatalogText;

namespace {

// Shown when any print order of the command holds more distinct sizes than MaxSizesPerOrder.
const QString kTooManySizes = u"주문 한건당 주문할 수 있는 사이즈 갯수 12개를 초과 하였습니다."_s;

QString encode(const QString &text)
{
    // Names and memos are stored through the gateway's text encoding. Per-file photo rows hold
    // them encoded and are decoded with decodeText before reuse.
    return DbGateway::encodeText(text);
}

qint32 amountOf(const std::optional<qint64> &amount)
{
    // A missing amount counts as 0, and the value is narrowed to 32 bits for the line fields.
    return qint32(amount.value_or(0));
}

bool sameDimensions(double w1, double h1, double w2, double h2)
{
    // Exact comparison, upright or turned: 4x6 matches 6x4, but 4x6.01 matches neither.
    return (w1 == w2 && h1 == h2) || (w1 == h2 && h1 == w2);
}

QString ownName(const QString &folderPath)
{
    // The last path part is the folder's own name, and an empty path gives an empty name.
    const QStringList parts = NameTemplate::pathParts(folderPath);
    return parts.isEmpty() ? QString() : parts.last();
}

QString folderOf(const QString &path)
{
    // Cuts at whichever separator comes later, so mixed separators work. A bare file name has no
    // separator and yields an empty folder.
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut >= 0 ? path.left(cut) : QString();
}

// The option code of a file, its second letter "N" when it is printed matte.
QString matteCode(QString code, bool matte)
{
    // A code shorter than three characters is replaced by "PFX" first, so index 1 always exists.
    // An empty code with matte gives "PNX", and "PFX" without matte stays "PFX".
    if (code.size() < 3)
        code = u"PFX"_s;
    if (matte)
        code[1] = u'N';
    return code;
}

// A print size of rule 23: same name and unit, same width and height upright or turned.
struct SizeKey
{
    QString name;
    // 0 for Inch and 1 for any other unit, the same mapping fileFromRow uses.
    qint16 unit;
    double width;
    double height;
    bool same(const SizeKey &o) const
    {
        return name == o.name && unit == o.unit && sameDimensions(width, height, o.width, o.height);
    }
};

} // namespace

// Holds references only, so every collaborator must outlive the queue. Until setCompanySwitches is
// called, m_switches keeps its default values, and those decide matte and outsourcing.
OrderQueue::OrderQueue(SelectionState &state, PhotoRows &photos, OrderWaitList &waitList, CatalogLookup &catalog,
                       AmountCalculator &amounts, OptionSelection &selection, OrderRules &rules, Prompter &prompter,
                       const UserContext &user)
    : m_state(state), m_photos(photos), m_waitList(waitList), m_catalog(catalog), m_amounts(amounts),
      m_selection(selection), m_rules(rules), m_prompter(prompter), m_user(user)
{
}

OrderQueue::Resolution OrderQueue::parseResolution(const QString &text)
{
    Resolution r;
    // Needs an "x" followed later by a "(". For "3000x2000(300)" the width is read from "3000",
    // the height from the four characters between them, and the DPI comes from dpiOf. Without "("
    // open is -1, which is below x, so even a text holding only a bare DPI yields all zeros.
    const qsizetype x = text.indexOf(u'x');
    const qsizetype open = text.indexOf(u'(');
    if (x < 0 || open < x)
        return r;
    r.width = qint32(CatalogMath::roundHalfEven(text.left(x).toDouble()));
    r.height = qint32(CatalogMath::roundHalfEven(text.mid(x + 1, open - x - 1).toDouble()));
    r.dpi = qint32(CatalogMath::roundHalfEven(OrderRules::dpiOf(text)));
    return r;
}

QString OrderQueue::folderPart(const QString &displayFolder, const QString &folderPath)
{
    QString display = displayFolder;
    // Trailing separators would leave an empty last part, which the check below treats as no
    // display name.
    while (display.endsWith(u'/') || display.endsWith(u'\\'))
        display.chop(1);
    const QStringList displayParts = NameTemplate::pathParts(display);
    // With no usable display name, the whole folder path is kept.
    if (displayParts.isEmpty() || displayParts.last().isEmpty())
        return folderPath;
    // a dropped collection names the whole folder: cut right after its parent
    if (displayParts.size() > 2 && folderPath.startsWith(display)) {
        // For display "D:/w/job" and path "D:/w/job/day1", the cut falls after "D:/w/" and gives
        // "job/day1". This applies when pathParts returns more than two parts.
        const qsizetype cut = qMax(display.lastIndexOf(u'/'), display.lastIndexOf(u'\\'));
        return folderPath.mid(cut + 1);
    }
    // a chosen folder is named by its own name: the first folder of that name in the path
    const QString name = displayParts.last();
    const QStringList parts = NameTemplate::pathParts(folderPath);
    // offset grows by each part plus one separator, so it marks the start of the next part as long
    // as the parts are joined by single separators.
    qsizetype offset = 0;
    for (const QString &part : parts) {
        if (part == name)
            return folderPath.mid(offset);
        offset += part.size() + 1;
    }
    // When no part carries the name, only the name itself is returned, not a path.
    return name;
}

QString OrderQueue::megabytes(qint64 bytes)
{
    // 1572864 bytes is 1.5 MB. Times 100 it is 150; rounded half-even and divided back it is 1.5,
    // which numberText formats before "MB" is appended. Half-even means 131072 bytes (0.125 MB)
    // gives 0.12.
    const double mb = double(bytes) / 1024.0 / 1024.0;
    return CatalogMath::numberText(double(CatalogMath::roundHalfEven(mb * 100.0)) / 100.0) + u"MB"_s;
}

bool OrderQueue::productionFromRows() const
{
    static const QStringList perFileLabels = {u"출력용지"_s, u"출력코팅"_s, u"출력방식"_s, u"코팅"_s, u"코팅종류"_s};
    // Starts true, so an order with no deciding row counts as partner-made. Otherwise the last
    // deciding row wins: a value containing 은염 gives true.
    bool production = true;
    for (const OptionRow &row : m_state.rows) {
        // Per-file groups decide by any of the listed labels, other groups only by the
        // print-method row.
        const bool decides = m_state.group.isPerFile() ? perFileLabels.contains(row.Label) : row.Label == T::PrintMethod;
        if (decides)
            production = row.Value.contains(u"은염"_s);
    }
    return production;
}

void OrderQueue::noteMatteFromRows()
{
    static const QStringList perFileLabels = {u"출력용지"_s, u"출력코팅"_s, u"출력방식"_s, u"코팅"_s, u"코팅종류"_s};
    // Matte is noted only when the company switch allows it, and this method never clears m_matte.
    if (!m_switches.UsedNoGrossy)
        return;
    for (const OptionRow &row : m_state.rows) {
        const bool decides = m_state.group.isPerFile() ? perFileLabels.contains(row.Label) : row.Label == T::PrintMethod;
        if (decides && row.Value.contains(u"무광"_s))
            m_matte = true;
    }
}

void OrderQueue::optionLinesFromRows(WaitingOrder &order, const QString &name, const QString &memo,
                                     const OrderForm &form) const
{
    // Rows beyond WaitingOrder::OptionSlots are not copied. Each line is reset first, so no field
    // from an earlier use survives.
    for (int i = 0; i < m_state.rows.size() && i < WaitingOrder::OptionSlots; ++i) {
        const OptionRow &row = m_state.rows[i];
        OptionLine &line = order.optionLines[i];
        line = OptionLine();
        line.customerName = encode(name);
        line.memo = encode(memo);
        // Every line carries the whole selection total at queueing time, not its own row amount.
        line.amountAtQueueing = qint32(m_state.totalAmount);
        line.dueDate = m_state.dueDate;
        line.CategoryA = m_state.group.CategoryA;
        line.previewFlag = 1;
        line.colour = row.Label == T::Colour ? row.Value : QString();
        line.CategoryB = row.Label;
        line.CategoryC = row.Value;
        // The unit price equals the row amount, and the area amount goes to UnitprB.
        line.Amount = amountOf(row.Amount);
        line.Unitpr = line.Amount;
        line.UnitprB = amountOf(row.AreaAmount);
        line.folderPath = form.folderPath;
        line.pictureFlag = row.ImageFlag;
        line.Speccode = row.SpecCode;
    }
}

FileEntry OrderQueue::fileFromRow(int rowIndex, const QString &name, const QString &memo, const OrderForm &form) const
{
    const PhotoRow &row = m_photos.rows[rowIndex];
    // A row whose fileIndex is out of range has no file. Its size then comes from row.bytes, and
    // its prices and folder part keep their defaults.
    const PhotoFile *file = row.fileIndex >= 0 && row.fileIndex < m_photos.files.size() ? &m_photos.files[row.fileIndex]
                                                                                        : nullptr;
    FileEntry f;
    // 0 for print groups and 1 for all other groups.
    f.groupKind = m_state.isPrintGroup() ? 0 : 1;
    f.memo = encode(memo);
    f.customerName = encode(name);
    f.deliveryMethod = form.deliveryMethod;
    f.localPath = row.fullPath;
    f.sizeName = row.sizeName;
    if (file) {
        // The collected folder path is preferred; without one, the folder of the full path is
        // used.
        f.folderPart = folderPart(file->displayFolder, file->folderPath.isEmpty() ? folderOf(file->fullPath)
                                                                                   : file->folderPath);
        f.sizeBytes = file->sizeBytes;
        f.printPrice = file->printPrice;
        f.printPriceB = file->printPriceB;
        f.coatingPrice = file->coatingPrice;
        f.coatingPriceB = file->coatingPriceB;
        f.editPrice = file->editPrice;
    } else {
        f.sizeBytes = qint32(row.bytes);
    }
    bool matte = m_matte;
    if (m_state.isPrintGroup()) {
        const QString code = file ? file->optionCode : QString();
        // In print groups each row decides on its own. An explicit gloss of 무광 is matte, and any
        // other gloss is not. With no gloss the file's code decides: it is matte unless its second
        // letter is F, so "PFX" stays glossy. Other groups use the command-wide m_matte.
        matte = row.gloss.isEmpty() ? (code.size() >= 2 && code[1] != u'F') : row.gloss == u"무광"_s;
    }
    f.optionCode = matteCode(file ? file->optionCode : QString(), matte);
    // Dimensions are written only when both are nonzero.
    if (row.width != 0 && row.height != 0) {
        f.nonStandardWidth = row.width;
        f.nonStandardHeight = row.height;
        f.nonStandardUnit = row.unit == u"Inch"_s ? 0 : 1;
    }
    const Resolution r = parseResolution(row.resolution);
    f.pixelWidth = r.width;
    f.pixelHeight = r.height;
    f.dpi = r.dpi;
    f.paper = row.paper;
    return f;
}

void OrderQueue::setRowTotals(Built &built) const
{
    qint64 bytes = 0;
    // Each size is read as unsigned 32-bit and summed in 64 bits. The MB text and the file count
    // come from the same list.
    for (const FileEntry &f : built.files)
        bytes += quint32(f.sizeBytes);
    built.order.bytes = bytes;
    built.order.totalSize = megabytes(bytes);
    built.order.fileCount = int(built.files.size());
}

bool OrderQueue::buildPerFile(OrderForm &form, QList<Built> &out)
{
    const QString group = m_state.group.CategoryA;
    const int sizeRow = m_state.find(T::Size);
    const int quantityRow = m_state.find(T::Quantity);
    for (int i = 0; i < m_photos.rows.size(); ++i) {
        if (!m_photos.rows[i].isPhoto() || !m_photos.rows[i].ticked)
            continue;
        // This is a copy, so the values used below are those read before onOptionChanged runs.
        const PhotoRow row = m_photos.rows[i];
        // the spec of this photo's size, as choosing it would fix it
        if (sizeRow >= 0) {
            // Puts this photo's size and quantity into the shared option rows and marks the photo
            // row being repriced. This way the option lines and totals copied below describe this
            // photo alone.
            m_state.rows[sizeRow].Value = row.sizeName;
            if (quantityRow >= 0)
                m_state.rows[quantityRow].Value = QString::number(row.quantity);
            m_state.repricingPhotoRow = i;
            // Sets repricingPhotoRow back to -1 when the block ends, also when onOptionChanged
            // throws, so later repricing is not tied to this row.
            struct Reset
            {
                int &v;
                ~Reset() { v = -1; }
            } reset{m_state.repricingPhotoRow};
            m_selection.onOptionChanged(sizeRow);
        }
        Built b;
        // Decoded here, then encoded again where the name and memo are stored.
        const QString name = DbGateway::decodeText(row.customerName);
        const QString memo = DbGateway::decodeText(row.memo);
        optionLinesFromRows(b.order, name, memo, form);
        noteMatteFromRows();
        FileEntry f = fileFromRow(i, name, memo, form);
        f.quantity = qint16(row.quantity);
        f.coating.clear();
        f.edit.clear();
        // The first spec item's group is used for the size-code lookup by frame size and, outside
        // simple prints, as the print order kind.
        const QString itemGroup = m_state.specItems.isEmpty() ? QString() : m_state.specItems.first().CategoryA;
        f.sizeCode = m_catalog.specCodeByName(itemGroup, row.frameSize);
        b.files << f;
        b.order.customerName = encode(name);
        b.order.orderKind = group;
        b.order.productText = m_state.summary;
        // The row holds thousands-separated text, which fromThousands reads back as a number.
        b.order.amount = QString::number(CatalogMath::fromThousands(row.orderAmount));
        b.order.memo = encode(memo);
        b.order.dueDate = m_state.dueDate;
        b.order.favorite = form.addToFavorites ? u"1"_s : u"0"_s;
        b.order.printOrderKind = m_state.group.OnlyPrint == CategoryProperty::SimplePrint ? group : itemGroup;
        b.order.partnerMade = productionFromRows() ? u"1"_s : u"0"_s;
        setRowTotals(b);
        out << b;
    }
    return true;
}

void OrderQueue::buildGeneral(OrderForm &form, QList<Built> &out)
{
    const QString group = m_state.group.CategoryA;
    Built b;
    optionLinesFromRows(b.order, form.customerName, form.memo, form);
    noteMatteFromRows();
    const QString itemGroup = m_state.specItems.isEmpty() ? QString() : m_state.specItems.first().CategoryA;
    if (m_state.needsFiles) {
        // Every file gets the same quantity: the volumes value if that row exists, else the
        // quantity value, else 1.
        qint64 quantity = 1;
        if (m_state.find(T::Volumes) >= 0)
            quantity = CatalogMath::numberIn(m_state.valueOf(T::Volumes));
        else if (m_state.find(T::Quantity) >= 0)
            quantity = CatalogMath::numberIn(m_state.valueOf(T::Quantity));
        // Size codes are looked up in the group itself for simple prints, in the print group when
        // there are no spec items, and otherwise in the first spec item's group.
        const QString codeGroup = m_state.group.OnlyPrint == CategoryProperty::SimplePrint
            ? group
            : (m_state.specItems.isEmpty() ? T::PrintGroup : itemGroup);
        QHash<QString, QString> codes;  // by size name, this command only
        for (int i = 0; i < m_photos.rows.size(); ++i) {
            const PhotoRow &row = m_photos.rows[i];
            if (!row.isPhoto() || !row.ticked)
                continue;
            FileEntry f = fileFromRow(i, form.customerName, form.memo, form);
            f.quantity = qint16(quantity);
            f.coating.clear();
            f.edit.clear();
            // Each size name is looked up once per command, and later files reuse the cached code,
            // even an empty one.
            if (!codes.contains(row.sizeName))
                codes.insert(row.sizeName, m_catalog.specCodeByName(codeGroup, row.sizeName));
            f.sizeCode = codes.value(row.sizeName);
            b.files << f;
        }
    }
    b.order.customerName = form.customerName;
    b.order.orderKind = group;
    b.order.productText = form.productText;
    // The amount is empty when the total is not shown.
    b.order.amount = m_state.totalShown ? CatalogMath::thousands(m_state.totalAmount) : QString();
    b.order.memo = form.memo;
    b.order.dueDate = m_state.dueDate;
    b.order.favorite = form.addToFavorites ? u"1"_s : u"0"_s;
    // Rework groups and groups that take no files leave the print order kind unset.
    if (m_state.group.OnlyPrint == CategoryProperty::SimplePrint)
        b.order.printOrderKind = group;
    else if (!CatalogGroups::isRework(group) && m_state.needsFiles)
        b.order.printOrderKind = itemGroup;
    b.order.partnerMade = productionFromRows() ? u"1"_s : u"0"_s;
    setRowTotals(b);
    out << b;
}

void OrderQueue::buildSetAlbums(OrderForm &form, QList<Built> &out)
{
    const QString group = m_state.group.CategoryA;
    // All albums queued by one command share this set number, one above the largest in the wait
    // list.
    const int setNumber = m_waitList.largestSetNumber() + 1;
    const QString itemGroup = m_state.specItems.isEmpty() ? QString() : m_state.specItems.first().CategoryA;
    QString separator;
    // A separator row names a folder, and that name applies to each following album until the next
    // separator.
    for (const AlbumRow &album : m_photos.albumRows) {
        if (album.separator) {
            separator = album.folderText;
            continue;
        }
        // Values are keyed by option label. The page count is written as "P" plus the number, so
        // 40 pages become "P40".
        const QHash<QString, QString> values = {
            {u"종류"_s, album.kind},           {u"출력방식"_s, album.printMethod}, {u"코팅"_s, album.coating},
            {u"속지"_s, album.innerPaper},     {u"시작방향"_s, album.startDirection}, {u"절단유무"_s, album.cut},
            {u"사이즈"_s, album.size},         {u"페이지"_s, u"P"_s + QString::number(album.pages)},
            {u"권수"_s, album.volumes},        {u"Paper"_s, album.paper}};
        const QHash<QString, QString> amounts = {
            {u"커버금액"_s, album.coverAmount},     {u"출력방식금액"_s, album.printMethodAmount},
            {u"코팅금액"_s, album.coatingAmount},   {u"속지금액"_s, album.innerPaperAmount},
            {u"페이지금액"_s, album.pageAmount}};
        Built b;
        optionLinesFromRows(b.order, form.customerName, form.memo, form);
        QString product;
        qint64 total = 0;
        for (int i = 0; i < m_state.rows.size() && i < WaitingOrder::OptionSlots; ++i) {
            OptionLine &line = b.order.optionLines[i];
            const QString label = m_state.rows[i].Label;
            // Cover and size rows keep the values copied from the selection. Other labels present
            // in the album take the album's value, and the rest keep the selection's value.
            if (label != T::Cover && label != T::Size && values.contains(label))
                line.CategoryC = values.value(label);
            line.colour = label == T::Colour ? line.CategoryC : QString();
            // Each amount is looked up under the label with 금액 appended. Each line's value plus
            // "/" is added to the product text, so three lines give "a/b/c/".
            const qint64 amount = CatalogMath::fromThousands(amounts.value(label + u"금액"_s));
            line.Amount = qint32(amount);
            line.Unitpr = line.Amount;
            product += line.CategoryC + u'/';
            total += amount;
        }
        if (m_switches.UsedNoGrossy && album.printMethod.contains(u"무광"_s))
            m_matte = true;
        const qint64 volumes = CatalogMath::numberIn(album.volumes);
        // Only collected files whose folder's own name equals the current separator belong to this
        // album.
        for (const PhotoFile &file : m_photos.files) {
            if (file.fullPath.isEmpty())
                continue;
            const QString folder = file.folderPath.isEmpty() ? folderOf(file.fullPath) : file.folderPath;
            if (ownName(folder) != separator)
                continue;
            FileEntry f;
            f.groupKind = 1;
            f.memo = encode(form.memo);
            f.customerName = encode(form.customerName);
            f.deliveryMethod = form.deliveryMethod;
            f.folderPart = folderPart(file.displayFolder, folder);
            f.localPath = file.fullPath;
            f.sizeBytes = file.sizeBytes;
            f.quantity = qint16(volumes);
            f.optionCode = matteCode(file.optionCode, m_matte);
            const double dpi = OrderRules::dpiOf(file.resolutionText);
            // Sizes are in inches, pixels divided by DPI: 3000 by 2400 pixels at 300 DPI give 10
            // by 8. With no DPI the dimensions stay unset.
            f.nonStandardUnit = 0;
            if (dpi > 0) {
                f.nonStandardWidth = file.pixelWidth / dpi;
                f.nonStandardHeight = file.pixelHeight / dpi;
            }
            f.pixelWidth = file.pixelWidth;
            f.pixelHeight = file.pixelHeight;
            f.dpi = qint32(CatalogMath::roundHalfEven(dpi));
            f.printPrice = file.printPrice;
            f.printPriceB = file.printPriceB;
            f.coatingPrice = file.coatingPrice;
            f.coatingPriceB = file.coatingPriceB;
            f.editPrice = file.editPrice;
            f.paper = album.paper;
            b.files << f;
        }
        // The album order is named after its folder, not after the form's customer name.
        b.order.customerName = separator;
        b.order.orderKind = group;
        b.order.productText = product;
        b.order.amount = CatalogMath::thousands(total);
        b.order.memo = form.memo;
        b.order.dueDate = m_state.dueDate;
        b.order.favorite = form.addToFavorites ? u"1"_s : u"0"_s;
        if (m_state.group.OnlyPrint == CategoryProperty::SimplePrint)
            b.order.printOrderKind = group;
        else if (m_state.needsFiles)
            b.order.printOrderKind = itemGroup;
        // Partner-made follows this album's own print method rather than the option rows.
        b.order.partnerMade = album.printMethod.contains(u"은염"_s) ? u"1"_s : u"0"_s;
        b.order.setNumber = QString::number(setNumber);
        setRowTotals(b);
        out << b;
    }
}

bool OrderQueue::buildPrints(OrderForm &form, QList<Built> &out)
{
    // the folders (or the whole order) and their ticked photo rows
    QList<QList<int>> orders;
    // Without perFolder, all ticked photos fall into one list. With it, each separator opens a new
    // list. Lists left empty, for example by two separators in a row, are removed below, so each
    // remaining list becomes one order.
    for (int i = 0; i < m_photos.rows.size(); ++i) {
        const PhotoRow &row = m_photos.rows[i];
        if (row.separator) {
            if (form.perFolder)
                orders.append(QList<int>());
            continue;
        }
        if (!row.isPhoto() || !row.ticked)
            continue;
        if (orders.isEmpty())
            orders.append(QList<int>());
        orders.last() << i;
    }
    orders.removeIf([](const QList<int> &rows) { return rows.isEmpty(); });

    // the size limit holds for every order before any is added
    for (const QList<int> &rows : orders) {
        // Distinct sizes share a name and unit and have equal dimensions upright or turned, so 4x6
        // and 6x4 rows of one name count once. More than MaxSizesPerOrder in any order refuses the
        // whole command before anything is built.
        QList<SizeKey> sizes;
        for (int i : rows) {
            const PhotoRow &row = m_photos.rows[i];
            const SizeKey key{row.sizeName, qint16(row.unit == u"Inch"_s ? 0 : 1), row.width, row.height};
            if (std::none_of(sizes.begin(), sizes.end(), [&](const SizeKey &k) { return k.same(key); }))
                sizes << key;
        }
        if (sizes.size() > MaxSizesPerOrder) {
            m_prompter.message(QString(), kTooManySizes);
            return false;
        }
    }

    // Partner-made for every print order of the command needs both the user's outsourcing flag and
    // the company switch.
    const bool production = m_user.OutsourcingPrint && m_switches.DirectOutsourcing;
    QHash<QString, QString> codes;  // by size name, this command only
    for (const QList<int> &rows : orders) {
        Built b;
        qint64 total = 0;
        QStringList sizeNames;
        QHash<QString, qint64> quantities;
        for (int i : rows) {
            const PhotoRow &row = m_photos.rows[i];
            FileEntry f = fileFromRow(i, form.customerName, form.memo, form);
            f.quantity = qint16(row.quantity);
            f.coating = row.coating;
            // The coating quantity follows the print quantity unless the coating is None.
            f.coatingQuantity = row.coating != T::None ? f.quantity : 0;
            f.edit = row.edit;
            if (!codes.contains(row.sizeName))
                codes.insert(row.sizeName, m_catalog.specCodeByName(T::PrintGroup, row.sizeName));
            f.sizeCode = codes.value(row.sizeName);
            // Per file: quantity times print price, plus coating quantity times coating price,
            // plus the edit price once. Three prints at 500 with coating at 100 give 1500 + 300 =
            // 1800.
            total += qint64(f.quantity) * f.printPrice + qint64(f.coatingQuantity) * f.coatingPrice + f.editPrice;
            if (!sizeNames.contains(row.sizeName))
                sizeNames << row.sizeName;
            quantities[row.sizeName] += f.quantity;
            b.files << f;
        }
        // one print line per size, coating and dimensions
        int slot = 0;
        // Files merge into one print line when size code, coating, unit and dimensions (upright or
        // turned) match the first file not yet merged. grouped marks the files already taken, and
        // at most OptionSlots lines are filled.
        QList<bool> grouped(b.files.size(), false);
        for (int k = 0; k < b.files.size() && slot < WaitingOrder::OptionSlots; ++k) {
            if (grouped[k])
                continue;
            const FileEntry &first = b.files[k];
            OptionLine line;
            line.kind = OptionLine::PrintKind;
            line.customerName = encode(form.customerName);
            line.memo = encode(form.memo);
            line.amountAtQueueing = qint32(m_state.totalAmount);
            line.dueDate = m_state.dueDate;
            line.CategoryA = T::PrintGroup;
            line.Speccode = first.sizeCode;
            line.nonStandardUnit = first.nonStandardUnit;
            line.nonStandardWidth = first.nonStandardWidth;
            line.nonStandardHeight = first.nonStandardHeight;
            line.Unitpr = first.printPrice;
            line.UnitprB = first.printPriceB;
            line.CotUnitpr = first.coatingPrice;
            line.CotUnitprB = first.coatingPriceB;
            line.CotKind = first.coating;
            line.EditKind = first.edit;
            line.EditUnitpr = first.editPrice;
            qint64 amount = 0;
            qint32 quantity = 0, coatingQuantity = 0;
            for (int m = k; m < b.files.size(); ++m) {
                const FileEntry &f = b.files[m];
                if (grouped[m] || f.sizeCode != first.sizeCode || f.coating != first.coating
                    || f.nonStandardUnit != first.nonStandardUnit
                    || !sameDimensions(f.nonStandardWidth, f.nonStandardHeight, first.nonStandardWidth,
                                       first.nonStandardHeight))
                    continue;
                grouped[m] = true;
                quantity += f.quantity;
                coatingQuantity += f.coatingQuantity;
                // The line amount uses the same per-file formula as the order total.
                amount += qint64(f.quantity) * f.printPrice + qint64(f.coatingQuantity) * f.coatingPrice + f.editPrice;
            }
            line.Qty = qint16(quantity);
            line.CotQty = coatingQuantity;
            line.Amount = qint32(amount);
            b.order.optionLines[slot++] = line;
        }
        QStringList product;
        // Lists sizes in first-seen order with their summed quantities, as in "4x6=12,5x7=3".
        for (const QString &name : sizeNames)
            product << name + u'=' + QString::number(quantities.value(name));
        // A per-folder order is named after its first photo's folder and priced from its own
        // total. A single order uses the form name and the selection total, gets the paper prefix
        // unless the print type is 은염, and is the only case that records the favourite flag.
        if (form.perFolder) {
            const PhotoRow &firstRow = m_photos.rows[rows.first()];
            const PhotoFile *file = firstRow.fileIndex >= 0 && firstRow.fileIndex < m_photos.files.size()
                ? &m_photos.files[firstRow.fileIndex]
                : nullptr;
            b.order.customerName = ownName(file && !file->folderPath.isEmpty() ? file->folderPath
                                                                              : folderOf(firstRow.fullPath));
            b.order.productText = product.join(u',');
            b.order.amount = CatalogMath::thousands(total);
        } else {
            b.order.customerName = form.customerName;
            b.order.productText =
                (m_state.printType != u"은염"_s ? m_state.paper + u'/' : QString()) + product.join(u',');
            b.order.amount = m_state.totalShown ? CatalogMath::thousands(m_state.totalAmount) : QString();
            b.order.favorite = form.addToFavorites ? u"1"_s : u"0"_s;
        }
        b.order.orderKind = T::PrintGroup;
        b.order.memo = form.memo;
        b.order.dueDate = m_state.dueDate;
        b.order.partnerMade = production ? u"1"_s : u"0"_s;
        setRowTotals(b);
        out << b;
    }
    return true;
}

bool OrderQueue::queueOrder(OrderForm &form)
{
    // A refusal adds nothing and skips finish.
    if (!m_rules.checkQueue(form))
        return false;
    // Matte is decided anew for each command.
    m_matte = false;
    QList<Built> built;
    const QString group = m_state.group.CategoryA;
    // Branch order matters: per-file mode wins over the set-album and print tests, and print
    // groups are tested before falling back to the single general order.
    if (!m_state.isPrintGroup() && m_state.group.isPerFile() && m_state.perFileMode) {
        if (!buildPerFile(form, built))
            return false;
    } else if (CatalogGroups::isSetAlbum(group)) {
        buildSetAlbums(form, built);
    } else if (m_state.isPrintGroup()) {
        if (!buildPrints(form, built))
            return false;
    } else {
        buildGeneral(form, built);
    }
    // Entries are appended only after the builder has finished, so a refusal in buildPrints adds
    // nothing.
    for (const Built &b : std::as_const(built))
        m_waitList.append(b.order, b.files);
    finish(form);
    return true;
}

void OrderQueue::finish(OrderForm &form)
{
    m_state.perFileMode = false;
    m_photos.clear();
    form.customerName.clear();
    form.productText.clear();
    form.memo.clear();
    form.addToFavorites = false;
    m_state.totalAmount = 0;
    m_state.totalShown = false;
    // Listeners are told right after this first clear, and again at the end.
    if (photosCleared)
        photosCleared();

    if (!m_state.isPrintGroup()) {
        // Values are remembered by label before openGroup resets the rows.
        QHash<QString, QString> remembered;
        for (const OptionRow &row : m_state.rows)
            remembered.insert(row.Label, row.Value);
        m_selection.openGroup(m_state.tabIndex, m_state.group);
        // rebuilding stays set while the choices are replayed. Volumes, pages and quantity get
        // their last values back (when the label existed before) through onOptionChanged. Every
        // other row goes back to its first choice, or to empty when it has none.
        m_state.rebuilding = true;
        for (int i = 0; i < m_state.rows.size(); ++i) {
            OptionRow &row = m_state.rows[i];
            if (row.Label == T::Volumes || row.Label == T::Pages || row.Label == T::Quantity) {
                if (!remembered.contains(row.Label))
                    continue;
                row.Value = remembered.value(row.Label);
                m_selection.onOptionChanged(i);
            } else {
                row.Value = row.Values.value(0);
            }
        }
        m_state.rebuilding = false;
        // Per-file groups reprice every file (-1), other groups reprice their options. The form's
        // product text then takes the rebuilt summary.
        if (m_state.group.isPerFile())
            m_amounts.pricePerFile(-1);
        else
            m_amounts.priceOptions();
        m_selection.rebuildSummary();
        form.productText = m_state.summary;
    }
    // Emptied again after the group was reopened and the choices replayed, so the list ends the
    // command empty and listeners are told once more.
    m_photos.clear();
    if (photosCleared)
        photosCleared();
}
