/*
 * Builds the order detail panel and fills it for one order at a time. showOrder stores the row's
 * data, sets the favourite mark, the editable texts and the delivery button, then reloads the
 * payment, the table and the thumbnails. The radio buttons switch the table between detail lines
 * and file names; each switch lays out headers before the rows are fetched again. Database work
 * runs through guarded, so a DbError is reported and the panel keeps what it had filled.
 * ThumbnailFetch drives the progress bar and hands the folder of its first file to the strip.
 */
#include "tracking/OrderDetailWidget.h"

#include "core/Prompter.h"
#include "db/DbGateway.h"
#include "tracking/OrderThumbsWidget.h"
#include "tracking/StatusQueries.h"
#include "tracking/StatusRules.h"
#include "tracking/ThumbnailFetch.h"
#include "ui/GridStyle.h"
#include "ui/WindowHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Korean locale grouping, e.g. 1234567 becomes "1,234,567".
QString money(qint64 amount)
{
    return QLocale(QLocale::Korean, QLocale::SouthKorea).toString(amount);
}

// A right-aligned, sunken, selectable field at least 90 pixels wide for one payment value.
QLabel *valueLabel(QWidget *parent, const QString &name, const QString &accessible)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAccessibleName(accessible);
    label->setMinimumWidth(90);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

// Text is aligned left and numbers right, both vertically centred.
QTableWidgetItem *cell(const QString &text, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::Alignment(number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return item;
}

} // namespace

OrderDetailWidget::OrderDetailWidget(StatusQueries &queries, DbGateway &db, ThumbnailFetch &thumbnails,
                                     QWidget *parent)
    : QWidget(parent), m_queries(queries), m_db(db), m_thumbnails(thumbnails)
{
    setObjectName(u"detailPanel"_s);

    // the request of the customer
    auto *requestBox = new QGroupBox(u"주문 요구 사항"_s, this);
    requestBox->setObjectName(u"requestFrame"_s);
    auto *nameLabel = new QLabel(u"고객명 :"_s, requestBox);
    m_clientName = new QLineEdit(requestBox);
    m_clientName->setObjectName(u"txtUserMemo"_s);
    m_clientName->setAccessibleName(u"고객명"_s);
    // The edit accepts no more than StatusQueries::MaxTextLength characters.
    m_clientName->setMaxLength(StatusQueries::MaxTextLength);
    nameLabel->setBuddy(m_clientName);
    m_request = new QPlainTextEdit(requestBox);
    m_request->setObjectName(u"txtDoc"_s);
    m_request->setAccessibleName(u"주문 요구 사항"_s);
    // Tab moves focus on instead of typing a tab into the request.
    m_request->setTabChangesFocus(true);
    m_save = new QPushButton(u"저장"_s, requestBox);
    m_save->setObjectName(u"cmdSave"_s);
    m_save->setAccessibleName(u"저장"_s);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_clientName, 1);
    nameRow->addWidget(m_save);
    auto *requestLayout = new QVBoxLayout(requestBox);
    requestLayout->addLayout(nameRow);
    requestLayout->addWidget(m_request, 1);

    // the payment
    auto *paymentBox = new QGroupBox(u"결제내역"_s, this);
    paymentBox->setObjectName(u"paymentFrame"_s);
    auto *payment = new QFormLayout(paymentBox);
    m_amount = valueLabel(paymentBox, u"lblAmount"_s, u"주문금액"_s);
    m_dc = valueLabel(paymentBox, u"lblDC"_s, u"DC"_s);
    m_settleAmount = valueLabel(paymentBox, u"lblSettleAmount"_s, u"결제금액"_s);
    m_settleMethod = valueLabel(paymentBox, u"lblSettleMethod"_s, u"결제방법"_s);
    m_settleNo = valueLabel(paymentBox, u"lblSettleNo"_s, u"결제번호"_s);
    // Caption and value pairs in form order; each caption becomes the buddy label of its value.
    const std::pair<const char16_t *, QLabel *> paymentRows[] = {
        {u"주문금액:", m_amount}, {u"DC:", m_dc}, {u"결제금액:", m_settleAmount},
        {u"결제방법:", m_settleMethod}, {u"결제번호:", m_settleNo}};
    for (const auto &[caption, value] : paymentRows) {
        auto *label = new QLabel(QString::fromUtf16(caption), paymentBox);
        label->setBuddy(value);
        payment->addRow(label, value);
    }

    auto *left = new QVBoxLayout;
    left->addWidget(requestBox, 1);
    left->addWidget(paymentBox);

    // what was sent: detail lines or files, and the thumbnails
    auto *sentBox = new QGroupBox(u"전송내역"_s, this);
    sentBox->setObjectName(u"sentFrame"_s);
    m_lines = new QRadioButton(u"주문상세내역"_s, sentBox);
    m_lines->setObjectName(u"optDetails"_s);
    m_lines->setAccessibleName(u"주문상세내역"_s);
    // Detail lines are the starting view, and reset() returns to it.
    m_lines->setChecked(true);
    m_files = new QRadioButton(u"이미지파일 목록"_s, sentBox);
    m_files->setObjectName(u"optFiles"_s);
    m_files->setAccessibleName(u"이미지파일 목록"_s);
    auto *choice = new QButtonGroup(sentBox);
    choice->addButton(m_lines);
    choice->addButton(m_files);
    m_list = new QTableWidget(sentBox);
    m_list->setObjectName(u"detailList"_s);
    m_list->setAccessibleName(u"전송내역"_s);
    applyGridStyle(m_list);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->setVisible(false);
    m_progress = new QProgressBar(sentBox);
    m_progress->setObjectName(u"downloadProgress"_s);
    m_progress->setAccessibleName(u"썸네일 다운로드"_s);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(10);
    m_progress->hide();
    m_strip = new OrderThumbsWidget(sentBox);
    // Room for one thumbnail row plus 48 pixels, e.g. 90 + 48 = 138.
    m_strip->setMinimumHeight(OrderThumbsWidget::ThumbnailSize.height() + 48);
    auto *choiceRow = new QHBoxLayout;
    choiceRow->addWidget(m_lines);
    choiceRow->addWidget(m_files);
    choiceRow->addStretch();
    auto *sentLayout = new QVBoxLayout(sentBox);
    sentLayout->addLayout(choiceRow);
    sentLayout->addWidget(m_list, 1);
    sentLayout->addWidget(m_progress);
    sentLayout->addWidget(m_strip);

    // favourite and delivery
    m_favorite = new QCheckBox(u"즐겨찾기에 추가"_s, this);
    m_favorite->setObjectName(u"chkFavorite"_s);
    m_favorite->setAccessibleName(u"즐겨찾기에 추가"_s);
    auto *deliveryBox = new QGroupBox(u"배송내역"_s, this);
    deliveryBox->setObjectName(u"deliveryFrame"_s);
    auto *methodLabel = new QLabel(u"배송방법 :"_s, deliveryBox);
    m_deliveryMethod = new QLabel(deliveryBox);
    m_deliveryMethod->setObjectName(u"lblDeliveryMethod"_s);
    m_deliveryMethod->setAccessibleName(u"배송방법"_s);
    methodLabel->setBuddy(m_deliveryMethod);
    m_deliverySearch = new QPushButton(u"배송조회"_s, deliveryBox);
    m_deliverySearch->setObjectName(u"cmdDeliverySearch"_s);
    m_deliverySearch->setAccessibleName(u"배송조회"_s);
    // Stays disabled until showOrder finds an order in delivery that has a parcel number.
    m_deliverySearch->setEnabled(false);
    auto *deliveryLayout = new QVBoxLayout(deliveryBox);
    auto *methodRow = new QHBoxLayout;
    methodRow->addWidget(methodLabel);
    methodRow->addWidget(m_deliveryMethod, 1);
    deliveryLayout->addLayout(methodRow);
    deliveryLayout->addWidget(m_deliverySearch);
    auto *right = new QVBoxLayout;
    right->addWidget(m_favorite);
    right->addWidget(deliveryBox);
    right->addStretch();

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addWidget(sentBox, 5);
    columns->addLayout(right, 1);

    auto *infoLabel = new QLabel(u"배송정보 :"_s, this);
    m_deliveryInfo = new QLabel(this);
    m_deliveryInfo->setObjectName(u"lblDeliveryInfo"_s);
    m_deliveryInfo->setAccessibleName(u"배송정보"_s);
    m_deliveryInfo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    infoLabel->setBuddy(m_deliveryInfo);
    auto *infoRow = new QHBoxLayout;
    infoRow->addWidget(infoLabel);
    infoRow->addWidget(m_deliveryInfo, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(columns, 1);
    layout->addLayout(infoRow);

    connect(m_save, &QPushButton::clicked, this, &OrderDetailWidget::save);
    connect(m_favorite, &QCheckBox::toggled, this, &OrderDetailWidget::favoriteChanged);
    // The two buttons are exclusive, so m_lines toggles on every switch. Without an order only the
    // headers change; otherwise the payment and the rows are reloaded as well.
    connect(m_lines, &QRadioButton::toggled, this, [this](bool) {
        if (m_order.AUID == 0) {
            layOutList();
            return;
        }
        guarded([this] {
            layOutList();
            showPayment();
            showList();
        });
    });
    // Emits the number that showOrder stored on the button.
    connect(m_deliverySearch, &QPushButton::clicked, this, [this] { emit deliveryTrackingRequested(deliveryNumber()); });

    connect(&m_thumbnails, &ThumbnailFetch::downloadStarted, this, [this](qint64 total) {
        // The total is clamped to int for the range, e.g. a total above INT_MAX gives a range up
        // to INT_MAX.
        m_progress->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        m_progress->setValue(0);
        m_progress->show();
    });
    connect(&m_thumbnails, &ThumbnailFetch::downloadProgress, this, [this](qint64 received, qint64) {
        // Received is clamped to the maximum, so a count past the announced total leaves the bar
        // full.
        m_progress->setValue(int(qMin<qint64>(received, m_progress->maximum())));
    });
    connect(&m_thumbnails, &ThumbnailFetch::downloadEnded, m_progress, &QWidget::hide);
    connect(&m_thumbnails, &ThumbnailFetch::downloadFailed, this,
            [this](const QString &message) { m_db.prompter().warning(QString(), message); });
    connect(&m_thumbnails, &ThumbnailFetch::finished, this, [this](const QString &first) {
        // An empty first path clears the strip; otherwise the strip shows the folder holding that
        // file.
        m_strip->showFolder(first.isEmpty() ? QString() : QFileInfo(first).path());
    });
    // Starts locked and empty, before any order is shown.
    reset();
}

// Runs work and turns a DbError into a report through m_db. Any steps in work after the throw are
// skipped, but the caller goes on.
template<typename F>
void OrderDetailWidget::guarded(F &&work)
{
    try {
        work();
    } catch (const DbError &error) {
        m_db.reportError(error);
    }
}

void OrderDetailWidget::reset()
{
    // Checking m_lines emits toggled only when the file view was on; the layOutList call below
    // rebuilds the line headers in every case.
    for (QLabel *label : {m_amount, m_dc, m_settleAmount, m_settleMethod, m_settleNo})
        label->clear();
    setControlEnabled(m_clientName, false);
    setControlEnabled(m_request, false);
    m_save->setEnabled(false);
    m_lines->setChecked(true);
    layOutList();
}

bool OrderDetailWidget::showsFiles() const
{
    return m_files->isChecked();
}

QString OrderDetailWidget::deliveryNumber() const
{
    // The number lives in the button's dynamic property "deliveryNo", so a disabled button gives
    // an empty string.
    return m_deliverySearch->isEnabled() ? m_deliverySearch->property("deliveryNo").toString() : QString();
}

void OrderDetailWidget::layOutList()
{
    // clear() removes the items and the header labels; the row count goes to zero before the new
    // column set is made.
    m_list->clear();
    m_list->setRowCount(0);
    QStringList headers;
    // The headers depend on the view and the order type: files give 2 columns, a "출력" order 6, and
    // any other order 3.
    if (showsFiles())
        headers = {u"원본이름"_s, u"파일이름"_s};
    else if (m_order.orderType == u"출력")
        headers = {u"사이즈"_s, u"수량"_s, u"단가"_s, u"코팅수량"_s, u"코팅단가"_s, u"금액"_s};
    else
        headers = {u"작업"_s, u"선택"_s, u"금액"_s};
    m_list->setColumnCount(int(headers.size()));
    m_list->setHorizontalHeaderLabels(headers);
    QHeaderView *header = m_list->horizontalHeader();
    // File columns share the width; detail columns stay resizable, with the last one stretched.
    header->setSectionResizeMode(showsFiles() ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!showsFiles())
        header->setStretchLastSection(true);
}

void OrderDetailWidget::showOrder(const Order &order)
{
    m_order = order;
    // File headers do not depend on the order type, so the file view keeps its layout.
    if (!showsFiles())
        layOutList();
    guarded([this] {
        // m_filling keeps favoriteChanged from writing back the value just read.
        m_filling = true;
        m_favorite->setChecked(m_queries.isFavorite(m_order.AUID));
        m_filling = false;
    });
    // The texts can be edited and saved only while the list status equals
    // StatusRules::Cancellable.
    const bool editable = m_order.status == QStringView(StatusRules::Cancellable);
    setControlEnabled(m_clientName, editable);
    setControlEnabled(m_request, editable);
    m_save->setEnabled(editable);
    m_clientName->setText(m_order.clientName);
    m_request->setPlainText(m_order.request);
    m_deliveryInfo->setText(m_order.deliveryInfo);
    // The tracking button needs both the in-delivery status and a parcel number.
    const bool sending = m_order.status == QStringView(StatusRules::InDelivery) && !m_order.deliveryNo.isEmpty();
    m_deliverySearch->setEnabled(sending);
    m_deliverySearch->setProperty("deliveryNo", sending ? m_order.deliveryNo : QString());
    guarded([this] {
        showPayment();
        showList();
        // The strip is emptied before the new fetch, so the previous order's pictures do not stay
        // while it runs.
        m_strip->showFolder({});
        m_thumbnails.start(m_order.AUID, m_queries.filePaths(m_order.AUID));
    });
}

void OrderDetailWidget::showPayment()
{
    const StatusQueries::Payment p = m_queries.payment(m_order.AUID);
    m_amount->setText(money(p.amount));
    m_dc->setText(money(p.dc));
    m_settleAmount->setText(money(p.settleAmount));
    m_settleMethod->setText(p.settleMethod);
    // The settlement number is always left blank.
    m_settleNo->clear();
}

void OrderDetailWidget::showList()
{
    // Rows are removed before the query, so a DbError leaves an empty table under the current
    // headers.
    m_list->setRowCount(0);
    const bool files = showsFiles();
    // The rows follow the same view and type choice layOutList used for the headers, so each row
    // fills 2, 6 or 3 cells.
    const QList<DbRow> rows = m_queries.details(
        m_order.AUID, files ? StatusQueries::DetailKind::Files : StatusQueries::DetailKind::Lines);
    const bool prints = m_order.orderType == u"출력";
    m_list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const DbRow &row = rows[r];
        QList<QTableWidgetItem *> cells;
        // File rows show the trimmed original name and the stored name. Specname is decoded
        // through DbGateway, and null amounts show as 0.
        if (files)
            cells = {cell(row.text(u"Orgfilename"_s).trimmed()), cell(row.text(u"filename"_s))};
        else if (prints)
            cells = {cell(DbGateway::decodeText(row.value(u"Specname"_s))),
                     cell(row.text(u"Qty"_s), true),
                     cell(money(row.isNull(u"Unitpr"_s) ? 0 : row.toInt64(u"Unitpr"_s)), true),
                     cell(row.text(u"CotQty"_s), true),
                     cell(money(row.isNull(u"CotUnitpr"_s) ? 0 : row.toInt64(u"CotUnitpr"_s)), true),
                     cell(money(row.isNull(u"Amount"_s) ? 0 : row.toInt64(u"Amount"_s)), true)};
        else
            cells = {cell(row.text(u"CategoryB"_s).trimmed()), cell(row.text(u"CategoryC"_s)),
                     cell(money(row.isNull(u"Amount"_s) ? 0 : row.toInt64(u"Amount"_s)), true)};
        for (int c = 0; c < cells.size(); ++c)
            m_list->setItem(r, c, cells[c]);
    }
    // Detail columns are sized to their contents; the file view relies on stretching instead.
    if (!files)
        m_list->resizeColumnsToContents();
}

void OrderDetailWidget::save()
{
    // There is nothing to save without an order (AUID 0).
    if (m_order.AUID == 0)
        return;
    // line breaks as the lab's other programs store them (CR LF, kept encoded)
    QString request = m_request->toPlainText();
    // For example, "a\nb" is stored as "a\r\nb".
    request.replace(u'\n', u"\r\n"_s);
    const QString name = m_clientName->text();
    // m_order and textsSaved change only after saveTexts returns; a DbError skips both.
    guarded([&] {
        m_queries.saveTexts(m_order.AUID, request, name);
        m_order.request = request;
        m_order.clientName = name;
        emit textsSaved(m_order.AUID, request, name);
    });
}

void OrderDetailWidget::favoriteChanged(bool on)
{
    // Ignored while showOrder sets the box, or when no order is shown.
    if (m_filling || m_order.AUID == 0)
        return;
    guarded([&] { m_queries.setFavorite(m_order.AUID, on); });
}
