/*
 * The order-entry screen. It owns one SelectionState and one PhotoRows, and the catalog lookups,
 * price and amount calculators, option selection, rules, queue and photo-list edits all share them
 * by reference. The catalog is read shortly after construction; the tab, option grid or print
 * panel then fill the state. Photos arrive from the folder tree or a drop: IntakeChecks first,
 * then a file search, then a background fill run, after which the customer name and intake rules
 * are applied. Queued orders go to the wait list, which is saved on every change and sent by a
 * transmission run after the payment step. Every database step goes through `run`.
 */
#include "order/OrderEntryView.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "catalog/AmountCalculator.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogLookup.h"
#include "catalog/CatalogMath.h"
#include "catalog/Favorites.h"
#include "catalog/OptionGridModel.h"
#include "catalog/OptionGridView.h"
#include "catalog/OptionSelection.h"
#include "catalog/PriceLookup.h"
#include "catalog/PrintPanelRules.h"
#include "catalog/ProductTabsWidget.h"
#include "db/DbGateway.h"
#include "order/OrderWaitListModel.h"
#include "order/FileSearchDialog.h"
#include "order/ImageFacts.h"
#include "order/PhotoSizing.h"
#include "order/ImageViewerDialog.h"
#include "order/NameTemplate.h"
#include "order/IntakeChecks.h"
#include "order/OrderQueue.h"
#include "order/OrderRules.h"
#include "order/OrderWaitList.h"
#include "order/PhotoIntake.h"
#include "order/PhotoListEdits.h"
#include "order/PhotoListFill.h"
#include "order/PhotoListModel.h"
#include "order/WaitListStore.h"
#include "ui/DropHintWidget.h"
#include "ui/DropTableView.h"
#include "ui/FolderTreeWidget.h"
#include "ui/ScaledImageLoader.h"
#include "catalog/ItemPickerDialog.h"
#include "payment/PaymentGrid.h"
#include "payment/PaymentRegistration.h"
#include "transmit/CompletionDialog.h"
#include "transmit/TransmissionListModel.h"
#include "transmit/TransmissionRun.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStandardPaths>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

const QString kNoGroupMessage = u"카테고리 지정이 되지않았습니다.\r\n\r\n관리자에게 문의 하세요."_s;
const QString kNoFavoritesMessage = u"이 카테고리는 즐겨찾기가 없습니다."_s;
const QString kNoQuantityMessage = u"전체 적용할 수량이 선택되지 않았습니다."_s;
const QString kTooLongMessage = u"입력할수 있는 글자수(4000자)를 초과 하였습니다."_s;
// The starting text of the customer-name template box, the same text as NameTemplate::Folder.
const QString kNameTemplate = u"{폴더명}"_s;

// A caption linked to its field (or value label), so that assistive technology names the field by it.
QLabel *caption(const QString &text, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(u"caption_"_s + text);
    if (buddy) {
        label->setBuddy(buddy);
        // A value label gets the caption as its accessible description, without the colon: "합계금액:"
        // becomes "합계금액".
        if (qobject_cast<QLabel *>(buddy))
            buddy->setAccessibleDescription(QString(text).remove(u':'));
    }
    return label;
}

QLabel *valueLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The minimum width keeps the amount columns from collapsing when the values are short or
    // empty.
    label->setMinimumWidth(90);
    return label;
}

} // namespace

OrderEntryView::OrderEntryView(DbGateway &db, AppSettings &settings, UserContext &user, Prompter &prompter,
                               QWidget *parent)
    : QWidget(parent), m_db(db), m_settings(settings), m_user(user), m_prompter(prompter)
{
    setObjectName(u"frmAcceptNew_new"_s);
    setProperty("tag", u"frmAcceptNew_new"_s);
    setWindowTitle(u"주문접수"_s);

    // Each helper takes references to the ones made before it and to m_state and m_photos, so this
    // creation order is required.
    m_catalogDb = std::make_unique<CatalogDb>(db);
    m_catalog = std::make_unique<CatalogLookup>(*m_catalogDb, user, settings.webBaseUrl());
    m_prices = std::make_unique<PriceLookup>(*m_catalog, user);
    m_amounts = std::make_unique<AmountCalculator>(*m_prices, m_state, m_photos, user);
    m_selection = std::make_unique<OptionSelection>(*m_catalog, m_state, m_photos, *m_amounts, prompter, user);
    m_favorites = std::make_unique<Favorites>(*m_catalogDb, user);

    m_orders = new OrderWaitList(this);
    m_dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // buildUi runs before connectComposition. showEmptyPhotoList, called at the end of buildUi,
    // finds m_edits still null and skips the header reset.
    buildUi();
    connectComposition();

    m_amounts->changed = [this] { showAmounts(); };
    m_amounts->failed = [this](const DbError &error) { m_db.reportError(error); };
    // The override cursor is set and restored in pairs, so every busy(true) needs a matching
    // busy(false).
    m_amounts->busy = [](bool on) {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    OptionSelectionHooks &hooks = m_selection->hooks;
    hooks.emptyPhotoList = [this] { showEmptyPhotoList(); };
    hooks.showPreview = [this](const QUrl &url) { showPreview(url); };
    // The preview page is asked for at the current size of the preview stack.
    hooks.previewSize = [this] { return m_previewStack->size(); };
    hooks.pickItem = [this](const QString &a, const QString &b, const QString &c) { return pickItem(a, b, c); };
    hooks.gridChanged = [this] {
        m_optionModel->refresh();
        m_summary->setText(m_state.summary);
    };

    // the catalog is read once the view is on screen
    QTimer::singleShot(100, this, [this] { loadCatalog(); });
}

OrderEntryView::~OrderEntryView()
{
    // a run still going stops here; its journal lets the next opening finish it
    delete m_run;
    // These three are deleted explicitly, in this order. As children of the view they would
    // otherwise be deleted by the QWidget destructor, which runs only after m_photos and m_state
    // are already destroyed.
    m_run = nullptr;
    // the runs refer to the photo list: they go first (the intake waits for its worker)
    delete m_fill;
    m_fill = nullptr;
    delete m_intake;
    m_intake = nullptr;
}

template<typename F>
bool OrderEntryView::run(F &&operation)
{
    // A session is held for the whole operation, so every query inside runs on one connection.
    CatalogDb::Session session(*m_catalogDb);
    try {
        if (session.ok()) {
            // The operation runs only when the session opened. Callers apply their local changes
            // only on a true result, as deleteFavorite and renameFavorite do.
            operation();
            return true;
        }
    } catch (const DbError &error) {
        // Only DbError is caught here; any other exception leaves this method.
        m_db.reportError(error);
    }
    // a change the lab could not follow: what the labels show is no longer its answer
    m_state.pricesUnknown = true;
    showAmounts();
    return false;
}

void OrderEntryView::buildUi()
{
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // in a main window at its minimum size the view scrolls rather than cutting off its amounts
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"orderEntryScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // not a stop of its own on the way through the fields
    root->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QHBoxLayout(content);
    // tight margins and minimums: the whole view fits a 1366 x 768 screen without scrolling
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, content);
    contentLayout->addWidget(splitter);
    scroll->setWidget(content);

    // left: product, options, summary, preview
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    leftLayout->setSpacing(3);
    m_tabs = new ProductTabsWidget(left);
    m_tabs->setObjectName(u"productTabs"_s);
    m_tabs->setAccessibleName(u"상품"_s);
    leftLayout->addWidget(m_tabs);
    // While m_loading is set, a tab change from code is not opened a second time. loadCatalog and
    // openTab set the flag around their own setCurrentIndex calls.
    connect(m_tabs, &ProductTabsWidget::currentChanged, this, [this](int index) {
        if (!m_loading)
            openTab(index);
    });

    m_optionStack = new QStackedWidget(left);
    auto *optionGrid = new OptionGridView(m_optionStack);
    optionGrid->setValueColumn(OptionGridModel::Value);
    m_optionGrid = optionGrid;
    m_optionGrid->setObjectName(u"optionGrid"_s);
    m_optionGrid->setAccessibleName(u"옵션 선택"_s);
    m_optionModel = new OptionGridModel(m_state, this);
    m_optionGrid->setModel(m_optionModel);
    m_optionGrid->setItemDelegateForColumn(OptionGridModel::Value, new OptionValueDelegate(m_optionGrid));
    m_optionGrid->verticalHeader()->hide();
    m_optionGrid->horizontalHeader()->setStretchLastSection(false);
    m_optionGrid->horizontalHeader()->setSectionResizeMode(OptionGridModel::Value, QHeaderView::Stretch);
    // Columns from VisibleColumns onward hold data for the model and are never shown.
    for (int c = OptionGridModel::VisibleColumns; c < OptionGridModel::ColumnCount; ++c)
        m_optionGrid->setColumnHidden(c, true);
    // applied once the drop-down has closed: the rules rebuild the rows under it
    connect(m_optionModel, &OptionGridModel::valueChosen, this,
            [this](int row, const QString &value) { chooseOption(row, value); }, Qt::QueuedConnection);
    // Only column 0 of an image-board group opens the item picker, for the label of the first row.
    // An empty pick changes nothing.
    connect(m_optionGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section != 0 || !m_state.group.ImageBoard || m_state.rows.isEmpty())
            return;
        const QString item = pickItem(m_state.group.CategoryA, m_state.rows[0].Label, QString());
        if (!item.isEmpty())
            chooseOption(0, item);
    });
    m_optionStack->addWidget(m_optionGrid);
    // The stack has two pages, the option grid and the print panel; showGroupUi chooses between
    // them.
    m_printPanel = buildPrintPanel();
    m_optionStack->addWidget(m_printPanel);
    leftLayout->addWidget(m_optionStack, 3);

    auto *summaryRow = new QHBoxLayout;
    m_summary = new QLineEdit(left);
    m_summary->setObjectName(u"summaryBox"_s);
    m_summary->setReadOnly(true);
    m_summary->setAccessibleName(u"선택 내역"_s);
    m_favoriteButton = new QToolButton(left);
    m_favoriteButton->setObjectName(u"favoriteButton"_s);
    m_favoriteButton->setText(u"★"_s);
    m_favoriteButton->setToolTip(u"즐겨찾기 관리"_s);
    m_favoriteButton->setAccessibleName(u"즐겨찾기 관리"_s);
    connect(m_favoriteButton, &QToolButton::clicked, this, [this] { toggleFavoritesPanel(); });
    summaryRow->addWidget(m_summary);
    summaryRow->addWidget(m_favoriteButton);
    leftLayout->addLayout(summaryRow);
    // buildFavoritesPanel always returns a QFrame, so this cast does not give null.
    m_favoritesPanel = qobject_cast<QFrame *>(buildFavoritesPanel());
    leftLayout->addWidget(m_favoritesPanel);

    auto *memoCaption = caption(u"주문요구사항:"_s, left);
    leftLayout->addWidget(memoCaption);
    m_requirements = new QPlainTextEdit(left);
    m_requirements->setObjectName(u"requirementsBox"_s);
    m_requirements->setAccessibleName(u"주문요구사항"_s);
    m_requirements->setTabChangesFocus(true);
    m_requirements->setMaximumHeight(70);
    m_requirements->setMinimumHeight(44);
    memoCaption->setBuddy(m_requirements);
    // Runs on every change to the memo. It enforces the length limit and, for per-file products,
    // copies the memo into the current photo row.
    connect(m_requirements, &QPlainTextEdit::textChanged, this, [this] { limitRequirements(); });
    leftLayout->addWidget(m_requirements);

    auto *nameRow = new QHBoxLayout;
    auto *nameCaption = caption(u"고객명:"_s, left);
    nameRow->addWidget(nameCaption);
    m_customerName = new QLineEdit(left);
    m_customerName->setObjectName(u"customerNameBox"_s);
    m_customerName->setAccessibleName(u"고객명"_s);
    nameCaption->setBuddy(m_customerName);
    // textEdited fires only on user edits and not on setText, so names filled in by code are not
    // copied back into a photo row.
    connect(m_customerName, &QLineEdit::textEdited, this, [this] { onCustomerNameEdited(); });
    nameRow->addWidget(m_customerName);
    leftLayout->addLayout(nameRow);
    auto *templateRow = new QHBoxLayout;
    auto *templateCaption = caption(u"고객명 형식:"_s, left);
    templateRow->addWidget(templateCaption);
    m_nameTemplate = new QLineEdit(kNameTemplate, left);
    m_nameTemplate->setObjectName(u"nameTemplateBox"_s);
    m_nameTemplate->setAccessibleName(u"고객명 형식"_s);
    templateCaption->setBuddy(m_nameTemplate);
    templateRow->addWidget(m_nameTemplate);
    for (const auto &[text, placeholder, name] :
         {std::tuple{u"폴더명"_s, NameTemplate::Folder, u"folderNameLink"_s},
          std::tuple{u"파일명"_s, NameTemplate::File, u"fileNameLink"_s},
          std::tuple{u"상위폴더명"_s, NameTemplate::ParentFolder, u"parentFolderLink"_s}}) {
        auto *link = new QPushButton(text, left);
        link->setObjectName(name);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(u"QPushButton { color: rgb(0,78,152); text-decoration: underline; }"_s);
        link->setAccessibleName(text + u" 넣기"_s);
        // The placeholder is copied so that the lambda owns its own string instead of referring
        // into the loop's temporary tuple.
        const QString p = placeholder;
        connect(link, &QPushButton::clicked, this, [this, p] { insertNamePlaceholder(p); });
        templateRow->addWidget(link);
    }
    leftLayout->addLayout(templateRow);
    m_addFavorite = new QCheckBox(u"즐겨찾기에 추가"_s, left);
    m_addFavorite->setObjectName(u"addFavoriteCheck"_s);
    leftLayout->addWidget(m_addFavorite);

    // the preview pane: the lab's picture page, or a photo drawn from the disk
    m_previewStack = new QStackedWidget(left);
    // tight minimums: the whole view fits a 1366 x 768 screen without scrolling
    m_previewStack->setMinimumSize(250, 80);
    m_preview = new QWebEngineView(m_previewStack);
    m_preview->setObjectName(u"previewPane"_s);
    m_preview->setAccessibleName(u"미리보기"_s);
    m_previewPicture = new QLabel(m_previewStack);
    m_previewPicture->setObjectName(u"previewPicture"_s);
    m_previewPicture->setAccessibleName(u"사진 미리보기"_s);
    m_previewPicture->setAlignment(Qt::AlignCenter);
    // An Ignored size policy keeps a large pixmap from growing the layout; the loader scales the
    // image to the stack size instead.
    m_previewPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_previewStack->addWidget(m_preview);
    m_previewStack->addWidget(m_previewPicture);
    leftLayout->addWidget(m_previewStack, 4);

    // right: photos, wait list, amounts
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    auto *photoBox = new QGroupBox(u"사진선택"_s, right);
    photoBox->setObjectName(u"photoBox"_s);
    buildPhotoArea(photoBox);
    rightLayout->addWidget(photoBox, 3);

    auto *waitBox = new QGroupBox(u"주문내역"_s, right);
    waitBox->setObjectName(u"waitBox"_s);
    buildWaitList(waitBox);
    rightLayout->addWidget(waitBox, 2);

    auto *amounts = new QGridLayout;
    m_total = valueLabel(u"totalAmountLabel"_s, right);
    m_dueDate = valueLabel(u"dueDateLabel"_s, right);
    m_unpaid = valueLabel(u"unpaidLabel"_s, right);
    m_points = valueLabel(u"pointsLabel"_s, right);
    m_orderTotal = valueLabel(u"orderTotalLabel"_s, right);
    m_orderTotal->setText(u"0"_s);
    // Three cells per grid row: row i / 3, caption column (i % 3) * 2, value column next to it.
    // Example: i = 4, "주문합계", goes to row 1, columns 2 and 3.
    const QList<QPair<QString, QLabel *>> cells = {{u"합계금액:"_s, m_total},   {u"출고예정일:"_s, m_dueDate},
                                                   {u"현미수금:"_s, m_unpaid},   {u"적립금잔액:"_s, m_points},
                                                   {u"주문합계:"_s, m_orderTotal}};
    for (int i = 0; i < cells.size(); ++i) {
        amounts->addWidget(caption(cells[i].first, right, cells[i].second), i / 3, (i % 3) * 2);
        amounts->addWidget(cells[i].second, i / 3, (i % 3) * 2 + 1);
    }
    // the queued due date follows the computed one: the date field and "고정" stay hidden
    m_dueDateField = new QLineEdit(right);
    m_dueDateField->setObjectName(u"dueDateField"_s);
    m_dueDateField->setAccessibleName(u"출고예정일"_s);
    m_dueDateField->hide();
    m_dueDateFixed = new QCheckBox(u"고정"_s, right);
    m_dueDateFixed->setObjectName(u"dueDateFixedCheck"_s);
    m_dueDateFixed->hide();
    // The hidden date field and "고정" sit in row 2, under the two rows of amounts.
    amounts->addWidget(m_dueDateField, 2, 0);
    amounts->addWidget(m_dueDateFixed, 2, 1);
    rightLayout->addLayout(amounts);
    // Every change to the wait list updates the order total and saves the list. Saving does
    // nothing until offerSavedWaitList has created the store.
    connect(m_orders, &OrderWaitList::changed, this, [this] {
        m_orderTotal->setText(CatalogMath::thousands(m_orders->totalAmount()));
        saveWaitList();
    });

    // The right side gets three parts of the width for every two on the left.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    showEmptyPhotoList();
}

QWidget *OrderEntryView::buildPrintPanel()
{
    auto *panel = new QGroupBox(u"출력"_s, this);
    panel->setObjectName(u"printPanel"_s);
    auto *form = new QFormLayout(panel);
    form->setVerticalSpacing(3);
    const auto combo = [panel](const QString &name) {
        auto *c = new QComboBox(panel);
        c->setObjectName(name);
        return c;
    };
    m_printType = combo(u"printTypeCombo"_s);
    m_paper = combo(u"paperCombo"_s);
    m_printSize = combo(u"printSizeCombo"_s);
    // Sizes are chosen per photo, but the combo's items still feed the size drop-down of the photo
    // list through refreshPhotoChoices.
    m_printSize->setEnabled(false);  // sizes are chosen per photo
    m_width = new QLineEdit(panel);
    m_width->setObjectName(u"widthBox"_s);
    m_width->setAccessibleName(u"가로"_s);
    m_height = new QLineEdit(panel);
    m_height->setObjectName(u"heightBox"_s);
    m_height->setAccessibleName(u"세로"_s);
    m_unit = combo(u"unitCombo"_s);
    m_unit->setAccessibleName(u"단위"_s);
    m_unit->addItems({u"Inch"_s, u"Cm"_s});
    m_coating = combo(u"coatingCombo"_s);
    m_border = combo(u"borderCombo"_s);
    m_border->addItems(PrintPanelRules::borders());
    m_printOption = combo(u"printOptionCombo"_s);
    m_quantity = combo(u"quantityCombo"_s);
    m_quantity->addItems(PrintPanelRules::quantities());
    m_applyAll = new QPushButton(u"전체적용"_s, panel);
    m_applyAll->setObjectName(u"applyAllButton"_s);
    m_optionCaption = new QLabel(u"출력옵션:"_s, panel);
    m_optionCaption->setBuddy(m_printOption);

    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(new QLabel(u"x"_s, panel));
    sizeRow->addWidget(m_height);
    sizeRow->addWidget(m_unit);
    form->addRow(u"출력종류:"_s, m_printType);
    form->addRow(u"출력용지:"_s, m_paper);
    form->addRow(u"주문사이즈:"_s, m_printSize);
    form->addRow(QString(), sizeRow);
    form->addRow(u"코팅:"_s, m_coating);
    form->addRow(u"무테/유테:"_s, m_border);
    form->addRow(m_optionCaption, m_printOption);
    form->addRow(u"전체적용수량:"_s, m_quantity);
    form->addRow(QString(), m_applyAll);

    // activated fires only on a user choice, so filling the combo in loadCatalog does not trigger
    // this. loadCatalog calls onPrintTypeChanged itself.
    connect(m_printType, &QComboBox::activated, this, [this] { onPrintTypeChanged(); });
    // A new paper, coating or quantity is applied to every photo at once, through applyAll.
    for (QComboBox *c : {m_paper, m_coating, m_quantity})
        connect(c, &QComboBox::activated, this, [this] { onPrintPanelApplies(); });
    connect(m_applyAll, &QPushButton::clicked, this, [this] { applyAll(); });
    return panel;
}

QWidget *OrderEntryView::buildFavoritesPanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(u"favoritesPanel"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(u"즐겨찾기 관리"_s, panel));
    panel->setAccessibleName(u"즐겨찾기 관리"_s);
    titleRow->addStretch();
    auto *close = new QToolButton(panel);
    close->setObjectName(u"favoritesCloseButton"_s);
    close->setText(u"✕"_s);
    close->setAccessibleName(u"즐겨찾기 관리 닫기"_s);
    close->setToolTip(u"닫기"_s);
    connect(close, &QToolButton::clicked, panel, &QWidget::hide);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    // Five columns: title, item, delete, and two hidden columns that keep the UID and AUID of each
    // entry.
    m_favoriteList = new QTableWidget(0, 5, panel);
    m_favoriteList->setObjectName(u"favoritesList"_s);
    m_favoriteList->setAccessibleName(u"즐겨찾기 목록"_s);
    m_favoriteList->setHorizontalHeaderLabels({u"제목"_s, u"내용"_s, u"삭제"_s, u"UID"_s, u"AUID"_s});
    m_favoriteList->setColumnHidden(3, true);
    m_favoriteList->setColumnHidden(4, true);
    m_favoriteList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_favoriteList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_favoriteList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_favoriteList, &QTableWidget::cellClicked, this,
            [this](int row, int column) { onFavoriteClicked(row, column); });
    // A double click applies the entry; a single click in column 2 deletes it (onFavoriteClicked).
    connect(m_favoriteList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { applyFavorite(row); });
    layout->addWidget(m_favoriteList);

    auto *renameRow = new QHBoxLayout;
    m_favoriteTitle = new QLineEdit(panel);
    m_favoriteTitle->setObjectName(u"favoriteTitleBox"_s);
    renameRow->addWidget(caption(u"제목변경 :"_s, panel, m_favoriteTitle));
    m_favoriteTitle->setMaxLength(100);  // the title column holds 100 characters
    renameRow->addWidget(m_favoriteTitle);
    auto *rename = new QPushButton(u"변경"_s, panel);
    rename->setObjectName(u"favoriteRenameButton"_s);
    connect(rename, &QPushButton::clicked, this,
            [this] { renameFavorite(m_favoriteList->currentRow(), m_favoriteTitle->text()); });
    renameRow->addWidget(rename);
    auto *apply = new QPushButton(u"적   용"_s, panel);
    apply->setObjectName(u"favoriteApplyButton"_s);
    connect(apply, &QPushButton::clicked, this, [this] { applyFavorite(m_favoriteList->currentRow()); });
    renameRow->addWidget(apply);
    layout->addLayout(renameRow);
    // The panel starts hidden; the star button and openTab show or hide it.
    panel->hide();
    return panel;
}

bool OrderEntryView::loadCatalog()
{
    // A call made while loading is still going returns false. A call after a successful opening
    // returns true without reading again.
    if (m_opened || m_loading)
        return m_opened;
    m_loading = true;
    // the whole opening on one connection (each step would open its own)
    CatalogDb::Session session(*m_catalogDb);
    LoadedCatalog loaded;
    // session.ok() is checked first, so a failed connection skips the load. run then opens its own
    // nested session for the load itself.
    const bool ok = session.ok() && run([&] { loaded = CatalogLoader::load(*m_catalog, m_user.BasicTab); });
    if (!ok) {
        m_loading = false;
        return false;
    }
    // Without any groups the view stays unopened and every handler guarded by m_opened does
    // nothing.
    if (loaded.groups.isEmpty()) {
        m_loading = false;
        m_prompter.information(QString(), kNoGroupMessage);
        return false;
    }
    m_groups = loaded.groups;
    m_switches = loaded.switches;
    QStringList captions;
    for (const CategoryProperty &g : m_groups)
        captions << g.CategoryA;
    m_tabs->setTabs(captions);
    m_printType->clear();
    m_printType->addItems(loaded.printTypes);
    m_coating->clear();
    m_coating->addItems(loaded.coatings);
    m_printSize->clear();
    m_printSize->addItems(loaded.sizeChoices);
    m_selection->setPrintSpecs(loaded.printSpecs);
    m_amounts->setPrintSpecs(loaded.printSpecs);
    // The first print type is selected and its papers are loaded. The combo's activated signal
    // does not fire for choices made in code.
    if (!loaded.printTypes.isEmpty()) {
        m_printType->setCurrentIndex(0);
        onPrintTypeChanged();
    }

    m_tabs->setCurrentIndex(0);
    // Tab 0 is opened while m_loading is still true. The later switch to loaded.firstTab comes
    // after the flag is cleared, so its currentChanged signal opens that tab through the usual
    // path.
    openTab(0);
    m_loading = false;
    if (loaded.firstTab != 0)
        m_tabs->setCurrentIndex(loaded.firstTab);
    refreshBalances();
    refreshPhotoChoices();
    m_folderTree->collapseAll();
    m_folderTree->setCurrentPath(QDir::homePath());
    // m_opened is set before the saved wait list and the interrupted run are offered, because both
    // may change or send orders.
    m_opened = true;
    offerSavedWaitList();
    offerInterruptedRun();
    emit opened();
    return true;
}

void OrderEntryView::openTab(int index)
{
    // An index outside the loaded groups is ignored. This covers the -1 a tab widget reports when
    // it has no tabs.
    if (index < 0 || index >= m_groups.size())
        return;
    m_favoritesPanel->hide();
    showBlankPreview();
    m_addFiles->setEnabled(true);
    m_photoList->setEnabled(true);
    m_subfolders->setEnabled(!m_perFolder->isChecked());
    resetPrintPanel();
    m_requirements->clear();
    m_summary->clear();
    m_addFavorite->setChecked(false);
    if (m_tabs->currentIndex() != index) {
        const bool loading = m_loading;
        m_loading = true;  // selecting the tab here must not open it twice
        m_tabs->setCurrentIndex(index);
        m_loading = loading;
    }

    // openGroup fills m_state for the new group. Everything after it reads that state, so the
    // order of these steps matters.
    run([&] { m_selection->openGroup(index, m_groups[index]); });
    showGroupUi();
    m_customerName->clear();
    // The "_{파일명}" part is removed when a tab opens. For example, "{폴더명}_{파일명}" goes back to
    // "{폴더명}".
    m_nameTemplate->setText(m_nameTemplate->text().remove(u"_{파일명}"_s));
    loadFavorites();
    m_optionModel->refresh();
    m_summary->setText(m_state.summary);
    showAmounts();
}

void OrderEntryView::showGroupUi()
{
    // Print groups use the print panel and may order per folder. Favorites can be added only
    // outside print groups.
    const bool print = m_state.isPrintGroup();
    m_optionStack->setCurrentWidget(print ? m_printPanel : static_cast<QWidget *>(m_optionGrid));
    m_perFolder->setEnabled(print);
    m_addFavorite->setEnabled(!print);
    m_optionModel->setBackButton(m_state.group.ImageBoard);
    PhotoRows::Layout layout = PhotoRows::Layout::General;
    if (print)
        layout = PhotoRows::Layout::Print;
    else if (CatalogGroups::isSetAlbum(m_state.group.CategoryA))
        layout = PhotoRows::Layout::Album;
    m_photoModel->setLayout(layout);
    const int columns = m_photoModel->columnCount();
    for (int c = 0; c < columns; ++c)
        m_photoList->setColumnHidden(c, !PhotoListModel::isShown(layout, c));
    // A print group's state takes its type and paper from the panel immediately, before any photo
    // is added.
    if (print) {
        m_state.printType = m_printType->currentText();
        m_state.paper = m_paper->currentText();
    }
}

void OrderEntryView::chooseOption(int row, const QString &value)
{
    run([&] { m_selection->chooseValue(row, value); });
    m_optionModel->refresh();
    m_summary->setText(m_state.summary);
}

void OrderEntryView::showAmounts()
{
    // a failed price question leaves the amounts unknown, never a zero or an empty date
    const QString unknown = u"확인 불가"_s;
    // Three cases for the total: prices unknown shows "확인 불가", totalShown false leaves the label
    // empty, and otherwise the total is shown in thousands.
    m_total->setText(m_state.pricesUnknown ? unknown
                     : m_state.totalShown ? CatalogMath::thousands(m_state.totalAmount)
                                          : QString());
    m_dueDate->setText(m_state.dueDateUnknown ? unknown : m_state.dueDate);
    // The queued due date follows the computed one while the field is hidden or "고정" is unticked.
    if (m_dueDateField->isHidden() || !m_dueDateFixed->isChecked())
        m_dueDateField->setText(m_state.dueDate);
    m_optionModel->refresh();
    emit amountsChanged();
}

void OrderEntryView::showEmptyPhotoList()
{
    m_photoModel->refresh();
    m_photoList->clearSpans();
    m_photoHint->setHint(m_state.fileHint);
    m_photoStack->setCurrentWidget(m_photoHint);
    // m_edits is null during buildUi; after that, the tick header is reset each time the list is
    // emptied.
    if (m_edits) {
        m_edits->resetHeader();
        m_photoModel->setTickHeader(m_edits->headerText());
    }
}

void OrderEntryView::photosChanged()
{
    m_photoModel->refresh();
    updatePhotoSpans();
    showPhotoArea();
}

void OrderEntryView::repricePhotos(int row)
{
    run([&] {
        // The pricing path depends on the group: print amounts for one row, a per-file price for
        // one row, or the option price of the whole product.
        if (m_state.isPrintGroup())
            m_amounts->recalcPrintAmounts(row);
        else if (m_state.group.isPerFile())
            m_amounts->pricePerFile(row);
        else
            m_amounts->priceOptions();
    });
    m_photoModel->refresh();
}

void OrderEntryView::showPreview(const QUrl &url)
{
    m_lastPreview = url;
    // Clearing the path means a photo still loading in previewPhoto is dropped when its callback
    // compares paths.
    m_previewPath.clear();
    m_previewStack->setCurrentWidget(m_preview);
    m_preview->load(url);
}

void OrderEntryView::showBlankPreview()
{
    showPreview(m_catalog->blankPreviewUrl(m_previewStack->width(), m_previewStack->height()));
}

void OrderEntryView::resetPrintPanel()
{
    m_border->setCurrentIndex(0);
    m_printOption->setCurrentIndex(0);
    m_paper->setCurrentIndex(0);
    m_coating->setCurrentIndex(0);
    m_quantity->setCurrentIndex(0);
    m_unit->setEnabled(false);
    m_width->clear();
    m_height->clear();
}

void OrderEntryView::onPrintTypeChanged()
{
    m_state.fileHint.clear();
    // Photos already listed are cleared, because their papers and prices belonged to the previous
    // print type.
    m_photos.clear();
    showEmptyPhotoList();
    const QString type = m_printType->currentText();
    QStringList papers;
    if (!run([&] { papers = m_catalog->papers(type); }))
        papers = QStringList{CatalogText::None};
    m_paper->clear();
    m_paper->addItems(papers);
    m_paper->setCurrentIndex(0);
    const PrintPanelRules::TypeChoices choices = PrintPanelRules::choicesFor(type);
    m_border->setEnabled(choices.borderEnabled);
    m_optionCaption->setText(choices.optionCaption);
    m_printOption->clear();
    m_printOption->addItems(choices.options);
    m_printOption->setCurrentIndex(0);
    m_printOption->setEnabled(choices.optionEnabled);
    m_state.printType = type;
    m_state.paper = m_paper->currentText();
    // The size, coating and quantity choices of the photo list follow the new type. For example,
    // "인디고" makes quantities read-only.
    refreshPhotoChoices();
}

void OrderEntryView::onPrintPanelApplies()
{
    m_state.paper = m_paper->currentText();
    // choices made while the view opens are not applications
    if (m_opened)
        applyAll();
}

void OrderEntryView::applyAll()
{
    PrintPanelRules::Settings s;
    s.printType = m_printType->currentText();
    s.quantityIndex = m_quantity->currentIndex();
    s.coating = m_coating->currentText();
    s.optionIndex = m_printOption->currentIndex();
    s.optionText = m_printOption->currentText();
    s.paperIndex = m_paper->currentIndex();
    s.borderIndex = m_border->currentIndex();
    m_state.printType = s.printType;
    m_state.paper = m_paper->currentText();
    const PrintPanelRules::ApplyOutcome outcome = PrintPanelRules::applyAll(s, m_photos);
    // With no quantity chosen, the user is told so and the quantity combo gets focus. Nothing is
    // applied.
    if (outcome == PrintPanelRules::ApplyOutcome::NoQuantity) {
        m_prompter.information(QString(), kNoQuantityMessage);
        m_quantity->setFocus();
        return;
    }
    if (outcome == PrintPanelRules::ApplyOutcome::NoPhotos)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // -1 is passed instead of a row index, and the wait cursor covers the whole recalculation.
    run([&] { m_amounts->recalcPrintAmounts(-1); });
    QGuiApplication::restoreOverrideCursor();
    m_photoModel->refresh();
}

void OrderEntryView::refreshBalances()
{
    // clientBalance opens and closes the main connection itself
    try {
        m_unpaid->setText(CatalogMath::thousands(m_db.clientBalance(DbGateway::BalanceKind::Amount, m_user)));
        m_points->setText(CatalogMath::thousands(m_db.clientBalance(DbGateway::BalanceKind::Points, m_user)));
    } catch (const DbError &error) {
        // This path does not go through run, so a balance failure leaves pricesUnknown unchanged.
        m_db.reportError(error);
    }
}

void OrderEntryView::loadFavorites()
{
    m_favoriteEntries.clear();
    // Print groups have no favorites, so their list stays empty and no query runs.
    if (!m_state.isPrintGroup())
        run([&] { m_favoriteEntries = m_favorites->load(m_state.group.CategoryA); });
    m_favoriteList->setRowCount(0);
    for (const FavoriteEntry &f : m_favoriteEntries) {
        const int row = m_favoriteList->rowCount();
        m_favoriteList->insertRow(row);
        m_favoriteList->setItem(row, 0, new QTableWidgetItem(f.Title));
        m_favoriteList->setItem(row, 1, new QTableWidgetItem(f.Item));
        m_favoriteList->setItem(row, 2, new QTableWidgetItem(u"🗑"_s));
        m_favoriteList->setItem(row, 3, new QTableWidgetItem(QString::number(f.UID)));
        m_favoriteList->setItem(row, 4, new QTableWidgetItem(QString::number(f.AUID)));
    }
}

void OrderEntryView::toggleFavoritesPanel()
{
    if (m_state.isPrintGroup()) {
        m_prompter.information(QString(), kNoFavoritesMessage);
        return;
    }
    m_favoritesPanel->setVisible(!m_favoritesPanel->isVisible());
}

void OrderEntryView::onFavoriteClicked(int row, int column)
{
    if (row < 0 || row >= m_favoriteEntries.size())
        return;
    // Column 2 shows the delete glyph. A click on any other column copies the title into the
    // rename box.
    if (column == 2)
        deleteFavorite(row);
    else
        m_favoriteTitle->setText(m_favoriteEntries[row].Title);
}

void OrderEntryView::deleteFavorite(int row)
{
    if (row < 0 || row >= m_favoriteEntries.size())
        return;
    const FavoriteEntry entry = m_favoriteEntries[row];
    if (!m_prompter.okCancel(QString(), Favorites::deleteQuestion(m_state.group.CategoryA, entry.Title)))
        return;
    // The entry is removed from the list and the table only after the database delete succeeds, so
    // the two stay index-aligned.
    if (run([&] { m_favorites->remove(entry.UID); })) {
        m_favoriteEntries.removeAt(row);
        m_favoriteList->removeRow(row);
    }
}

void OrderEntryView::renameFavorite(int row, const QString &title)
{
    // currentRow() is -1 when nothing is selected; this guard ignores that case.
    if (row < 0 || row >= m_favoriteEntries.size())
        return;
    if (run([&] { m_favorites->rename(m_favoriteEntries[row].UID, title); })) {
        m_favoriteEntries[row].Title = title;
        m_favoriteList->item(row, 0)->setText(title);
    }
}

void OrderEntryView::applyFavorite(int row)
{
    // Applying a favorite needs the opened catalog. An empty detail list leaves the current
    // choices as they are.
    if (!m_opened || row < 0 || row >= m_favoriteEntries.size())
        return;
    m_favoritesPanel->hide();
    const int auid = m_favoriteEntries[row].AUID;
    run([&] {
        const auto details = m_favorites->details(auid);
        if (!details.isEmpty())
            m_selection->applyDetails(details);
    });
    m_optionModel->refresh();
    m_summary->setText(m_state.summary);
    m_optionStack->setCurrentWidget(m_optionGrid);
}

void OrderEntryView::limitRequirements()
{
    const QString text = m_requirements->toPlainText();
    if (text.size() > MaxRequirementsLength) {
        m_prompter.warning(QString(), kTooLongMessage);
        // The blocker keeps setPlainText from calling this method again. Only the first
        // MaxRequirementsLength characters are kept.
        const QSignalBlocker block(m_requirements);
        m_requirements->setPlainText(text.left(MaxRequirementsLength));
        m_requirements->moveCursor(QTextCursor::End);
    }
    // per file, the memo belongs to the active photo
    if (!m_state.group.isPerFile() || m_showingRowText)
        return;
    const QModelIndex current = m_photoList->currentIndex();
    // The memo is stored only on a valid current row that is a photo, not on a separator.
    if (current.isValid() && current.row() < m_photos.rows.size() && m_photos.rows[current.row()].isPhoto())
        m_photos.rows[current.row()].memo = m_requirements->toPlainText();
}

QString OrderEntryView::pickItem(const QString &categoryA, const QString &categoryB, const QString &categoryC)
{
    // When m_itemPicker is set, it replaces the modal dialog.
    if (m_itemPicker)
        return m_itemPicker(categoryA, categoryB, categoryC);
    ItemPickerDialog picker(m_settings.webBaseUrl(), m_user.adscode, this);
    picker.showItems(categoryA, categoryB, categoryC);
    picker.exec();
    return picker.selectedItem();
}

ProductSelection OrderEntryView::productSelection() const
{
    ProductSelection s;
    s.group = m_state.group;
    s.rows = m_state.rows;
    s.summary = m_state.summary;
    s.totalAmount = m_state.totalAmount;
    // The due date is taken from the date field, which may hold a fixed date, rather than from
    // m_state.
    s.dueDate = m_dueDateField->text();
    s.requirements = m_requirements->toPlainText();
    s.customerName = m_customerName->text();
    s.nameTemplate = m_nameTemplate->text();
    s.addToFavorites = m_addFavorite->isChecked();
    s.categorySpecUid = m_state.categorySpecUid;
    s.specItems = m_state.specItems;
    s.fileHint = m_state.fileHint;
    s.needsFiles = m_state.needsFiles;
    s.perFileMode = m_state.perFileMode;
    s.printType = m_state.printType;
    s.paper = m_state.paper;
    s.DirectOutsourcing = m_switches.DirectOutsourcing;
    s.UsedNoGrossy = m_switches.UsedNoGrossy;
    return s;
}

// ---- photos in, the photo list, the wait list

void OrderEntryView::buildPhotoArea(QWidget *photoBox)
{
    auto *layout = new QVBoxLayout(photoBox);
    auto *checks = new QHBoxLayout;
    m_addFiles = new QCheckBox(u"폴더/파일추가"_s, photoBox);
    m_addFiles->setObjectName(u"addFilesCheck"_s);
    m_subfolders = new QCheckBox(u"하위폴더포함"_s, photoBox);
    m_subfolders->setObjectName(u"subfolderCheck"_s);
    m_perFolder = new QCheckBox(u"폴더별 주문생성"_s, photoBox);
    m_perFolder->setObjectName(u"perFolderCheck"_s);
    m_fillProgress = new QProgressBar(photoBox);
    m_fillProgress->setObjectName(u"fillProgress"_s);
    m_fillProgress->setAccessibleName(u"사진 읽는 중"_s);
    m_fillProgress->setMaximumWidth(200);
    m_fillProgress->hide();
    checks->addWidget(m_addFiles);
    checks->addWidget(m_subfolders);
    checks->addWidget(m_perFolder);
    checks->addStretch();
    checks->addWidget(m_fillProgress);
    // while a run sends: its progress, speed and time left
    m_transferStatus = new QLabel(photoBox);
    m_transferStatus->setObjectName(u"transferStatusLabel"_s);
    m_transferStatus->hide();
    m_transferProgress = new QProgressBar(photoBox);
    m_transferProgress->setObjectName(u"transferProgress"_s);
    m_transferProgress->setAccessibleName(u"전송 진행"_s);
    m_transferProgress->setMaximumWidth(200);
    m_transferProgress->setRange(0, 100);
    m_transferProgress->hide();
    checks->addWidget(m_transferStatus);
    checks->addWidget(m_transferProgress);
    layout->addLayout(checks);
    // Per-folder orders always include subfolders, so ticking it also ticks and locks "하위폴더포함".
    connect(m_perFolder, &QCheckBox::toggled, this, [this](bool on) {
        m_subfolders->setChecked(on);
        m_subfolders->setEnabled(!on);
    });

    auto *split = new QSplitter(Qt::Horizontal, photoBox);
    split->setObjectName(u"photoSplitter"_s);
    m_folderTree = new FolderTreeWidget(split);
    m_folderTree->setMinimumWidth(160);
    m_photoStack = new QStackedWidget(split);
    m_photoHint = new DropHintWidget(m_photoStack);
    m_photoList = new DropTableView(m_photoStack);
    m_photoList->setObjectName(u"photoList"_s);
    m_photoList->setAccessibleName(u"사진 목록"_s);
    m_photoModel = new PhotoListModel(m_photos, this);
    m_photoList->setModel(m_photoModel);
    m_photoList->setItemDelegate(new PhotoListDelegate(m_photoList));
    m_photoList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_photoList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_photoList->verticalHeader()->hide();
    m_photoList->horizontalHeader()->setSectionsClickable(true);
    m_photoStack->addWidget(m_photoHint);
    m_photoStack->addWidget(m_photoList);
    // the photo list laid out as the transmission file list while a run sends
    m_transmissionList = new QTableView(m_photoStack);
    m_transmissionList->setObjectName(u"transmissionList"_s);
    m_transmissionList->setAccessibleName(u"전송 파일 목록"_s);
    m_transmissionList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_transmissionList->setSelectionMode(QAbstractItemView::NoSelection);
    m_transmissionList->verticalHeader()->hide();
    m_transmissionList->setItemDelegate(new TransmissionStatusDelegate(m_transmissionList));
    m_photoStack->addWidget(m_transmissionList);
    split->addWidget(m_folderTree);
    split->addWidget(m_photoStack);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    layout->addWidget(split);

    connect(m_folderTree, &FolderTreeWidget::folderChosen, this, [this](const QString &path) { chooseFolder(path); });
    connect(m_photoHint, &DropHintWidget::pathsDropped, this, [this](const QStringList &paths) { dropPaths(paths); });
    connect(m_photoList, &DropTableView::pathsDropped, this, [this](const QStringList &paths) { dropPaths(paths); });
    // edits are applied once the editor has closed: the rules rebuild the rows under it
    connect(m_photoModel, &PhotoListModel::edited, this,
            [this](int row, const QString &column, const QVariant &value) { onPhotoEdited(row, column, value); },
            Qt::QueuedConnection);
    connect(m_photoList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The tick header does nothing in the album layout or while a search or fill is going on.
        if (section != PhotoListModel::Tick || m_photos.layout == PhotoRows::Layout::Album || m_searching)
            return;
        run([&] { m_edits->headerClicked(); });
        m_photoModel->setTickHeader(m_edits->headerText());
        photosChanged();
    });
    connect(m_photoList, &QTableView::clicked, this, [this](const QModelIndex &index) { onPhotoRowClicked(index); });
    // the header button "취소"/"선택" from the keyboard
    auto *toggleAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), m_photoList, nullptr, nullptr,
                                    Qt::WidgetShortcut);
    connect(toggleAll, &QShortcut::activated, m_photoList->horizontalHeader(),
            [this] { emit m_photoList->horizontalHeader()->sectionClicked(PhotoListModel::Tick); });
    connect(m_photoList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { onPhotoCurrentChanged(current); });
    connect(m_photoList, &DropTableView::enterPressed, this, [this](const QModelIndex &index) {
        if (!index.isValid() || m_photos.layout == PhotoRows::Layout::Album)
            return;
        // Enter moves down in "수량" and "세로", right in "가로"
        QModelIndex next;
        // Enter moves down one row in "수량" and "세로", and from "가로" to "세로" on the same row. Other
        // columns stay put.
        if (index.column() == PhotoListModel::Quantity || index.column() == PhotoListModel::Height)
            next = index.siblingAtRow(index.row() + 1);
        else if (index.column() == PhotoListModel::Width)
            next = index.siblingAtColumn(PhotoListModel::Height);
        if (next.isValid())
            m_photoList->setCurrentIndex(next);
    });
}

void OrderEntryView::buildWaitList(QWidget *waitBox)
{
    auto *layout = new QVBoxLayout(waitBox);
    auto *commands = new QHBoxLayout;
    commands->addStretch();
    m_queueButton = new QPushButton(u"주문대기"_s, waitBox);
    m_queueButton->setObjectName(u"cmdOrder"_s);
    m_queueButton->setAccessibleName(u"주문대기"_s);
    connect(m_queueButton, &QPushButton::clicked, this, [this] { queueOrder(); });
    commands->addWidget(m_queueButton);
    m_retryButton = new QPushButton(u"실패한 파일만 다시 전송"_s, waitBox);
    m_retryButton->setObjectName(u"retryFailedButton"_s);
    m_retryButton->hide();
    connect(m_retryButton, &QPushButton::clicked, this, [this] { retryFailed(); });
    commands->addWidget(m_retryButton);
    m_transButton = new QPushButton(u"주문/전송"_s, waitBox);
    m_transButton->setObjectName(u"cmdTrans"_s);
    m_transButton->setAccessibleName(u"주문/전송"_s);
    connect(m_transButton, &QPushButton::clicked, this, [this] { transmit(); });
    commands->addWidget(m_transButton);
    layout->addLayout(commands);

    m_waitList = new QTableView(waitBox);
    m_waitList->setObjectName(u"waitList"_s);
    m_waitList->setAccessibleName(u"주문내역"_s);
    m_waitModel = new OrderWaitListModel(*m_orders, this);
    m_waitList->setModel(m_waitModel);
    m_waitList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_waitList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_waitList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_waitList->setMouseTracking(true);
    m_waitList->verticalHeader()->hide();
    for (int c = 0; c < OrderWaitListModel::ColumnCount; ++c)
        m_waitList->setColumnHidden(c, !OrderWaitListModel::isShown(c));
    m_waitList->setColumnWidth(OrderWaitListModel::Delete, 40);
    m_waitList->horizontalHeader()->setSectionResizeMode(OrderWaitListModel::Product, QHeaderView::Stretch);
    connect(m_waitList, &QTableView::clicked, this, [this](const QModelIndex &index) { onWaitListClicked(index); });
    // a double click (or Enter) opens the order's images
    connect(m_waitList, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            showOrderImages(index.row());
    });
    // Return and Enter both open the images of the current waiting order.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *open = new QShortcut(key, m_waitList, nullptr, nullptr, Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, [this] {
            if (m_waitList->currentIndex().isValid())
                showOrderImages(m_waitList->currentIndex().row());
        });
    }
    auto *remove = new QShortcut(QKeySequence::Delete, m_waitList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        if (m_waitList->currentIndex().isValid())
            removeWaitingOrder(m_waitList->currentIndex().row());
    });
    layout->addWidget(m_waitList);
}

void OrderEntryView::connectComposition()
{
    // printSpecs is passed from m_selection, so m_edits follows the specs loadCatalog later gives
    // to the selection.
    m_edits = std::make_unique<PhotoListEdits>(m_state, m_photos, *m_amounts, m_selection->printSpecs());
    m_rules = std::make_unique<OrderRules>(m_state, m_photos, *m_catalog, *m_prices, *m_amounts, *m_selection,
                                           m_prompter, m_user);
    m_rules->inspect = [](const QString &path) {
        const ImageFacts facts = inspectImage(path);
        // Only two facts matter to the rules: whether any CMYK image or any progressive image was
        // found.
        return PhotoCheck{facts.cmykCount > 0, facts.progressiveCount > 0};
    };
    m_rules->photosChanged = [this] { photosChanged(); };
    m_queue = std::make_unique<OrderQueue>(m_state, m_photos, *m_orders, *m_catalog, *m_amounts, *m_selection, *m_rules,
                                           m_prompter, m_user);
    m_queue->photosCleared = [this] { showEmptyPhotoList(); };
    // The intake and the fill run share m_stop. Each start and end of a search resets it to false.
    m_intake = new PhotoIntake::IntakeRun(m_stop, this);

    OptionSelectionHooks &hooks = m_selection->hooks;
    // the file check after a spec is fixed: the photos already listed are checked again
    hooks.checkFiles = [this] {
        // Nothing is checked while the list is empty or still being filled; fillDone runs the
        // check itself at the end.
        if (m_photos.rows.isEmpty() || m_searching)
            return;
        OrderForm form = readForm();
        m_rules->checkIntake(form);
        writeForm(form);
    };
    // a new print method gives the photos their paper again
    hooks.reinspectPhotos = [this] {
        // The method stays empty when the product has no print-method row.
        std::optional<QString> method;
        if (const int i = m_state.find(CatalogText::PrintMethod); i >= 0)
            method = m_state.rows[i].Value;
        if (m_photos.layout == PhotoRows::Layout::Album)
            assignAlbumPaper(m_photos);
        else
            assignPaper(m_photos, m_state.specItems, method, m_photos.tolerance);
        photosChanged();
    };
}

OrderForm OrderEntryView::readForm() const
{
    OrderForm form;
    form.customerName = m_customerName->text();
    form.memo = m_requirements->toPlainText();
    form.nameTemplate = m_nameTemplate->text();
    form.productText = m_summary->text();
    form.addToFavorites = m_addFavorite->isChecked();
    form.perFolder = m_perFolder->isChecked();
    // A drop leaves the tree without a current path, so the parent folder of the dropped items is
    // used instead.
    form.folderPath = m_folderTree->currentPath().isEmpty() ? m_lastFolder : m_folderTree->currentPath();
    form.deliveryMethod = m_deliveryMethod;
    return form;
}

void OrderEntryView::writeForm(const OrderForm &form)
{
    // The blockers keep limitRequirements from copying the written memo into the current photo
    // row.
    const QSignalBlocker blockName(m_customerName);
    const QSignalBlocker blockMemo(m_requirements);
    if (m_customerName->text() != form.customerName)
        m_customerName->setText(form.customerName);
    if (m_requirements->toPlainText() != form.memo)
        m_requirements->setPlainText(form.memo);
    m_summary->setText(form.productText);
    m_addFavorite->setChecked(form.addToFavorites);
    if (form.focusCustomerName)
        m_customerName->setFocus();
}

bool OrderEntryView::isFilling() const
{
    return m_fill && m_fill->isRunning();
}

void OrderEntryView::chooseFolder(const QString &path)
{
    // Ignored before the catalog is open, while it loads, while a search is running, or while a
    // fill is running.
    if (!m_opened || m_loading || path.isEmpty() || m_searching || isFilling())
        return;
    // Checked before m_searching is set. A refusal therefore leaves nothing to reset.
    if (!IntakeChecks::allowed(m_state, IntakeChecks::Source::FolderTree, m_prompter))
        return;
    m_searching = true;
    m_edits->searching = true;
    const QString folder = PhotoIntake::withoutTrailingSeparator(path);
    const QString name = PhotoIntake::ownName(folder);
    const QString pattern = m_nameTemplate->text();
    // replaced by the expanded template once the photos are listed
    m_customerName->setText(pattern.isEmpty() ? name : pattern + u'_' + name);
    m_lastFolder = folder;

    PhotoIntake::IntakeRequest request;
    request.treeFolder = folder;
    request.displayFolder = PhotoIntake::treeDisplayFolder(folder);
    request.recursive = m_subfolders->isChecked();
    // With "폴더/파일추가" ticked, the files already listed are kept and the new ones are added to them.
    if (m_addFiles->isChecked())
        request.existing = m_photos.files;
    m_photos.rows.clear();
    m_photos.albumRows.clear();
    // The tag is set to Exists so that the empty list is shown instead of the drop hint while the
    // search runs.
    m_photos.tag = PhotoRows::Tag::Exists;
    photosChanged();
    runIntake(request, true);
}

void OrderEntryView::dropPaths(const QStringList &dropped)
{
    if (!m_opened || m_loading || m_searching || isFilling() || dropped.isEmpty())
        return;
    // Set before the check so that a second drop is ignored while the prompt is open; it is reset
    // when the intake is refused.
    m_searching = true;
    m_edits->searching = true;
    if (!IntakeChecks::allowed(m_state, IntakeChecks::Source::Drop, m_prompter)) {
        m_searching = false;
        m_edits->searching = false;
        return;
    }
    const QStringList paths = PhotoIntake::cleanDroppedPaths(dropped);
    PhotoIntake::IntakeRequest request;
    request.dropped = paths;
    request.displayFolder = PhotoIntake::dropDisplayFolder(paths);
    request.recursive = m_subfolders->isChecked();
    request.dropOptionCode = PhotoIntake::dropOptionCode(m_printOption->currentText());
    if (m_addFiles->isChecked())
        request.existing = m_photos.files;
    m_lastFolder = PhotoIntake::parentPath(paths.value(0));
    runIntake(request, false);
}

void OrderEntryView::runIntake(PhotoIntake::IntakeRequest request, bool fromTree)
{
    // Read before the request is moved into the search.
    const bool add = !request.existing.isEmpty();
    PhotoIntake::IntakeResult result;
    const int count = FileSearchDialog::search(*m_intake, std::move(request), this, result);
    // A negative count means the search was cancelled. The list is left empty and the search state
    // is cleared.
    m_stop = false;
    if (count < 0) {
        // "취소": the photo list stays empty
        m_photos.rows.clear();
        m_photos.albumRows.clear();
        photosChanged();
        m_searching = false;
        m_edits->searching = false;
        return;
    }
    m_photos.files = result.files;
    // A drop of several files on a per-file product clears the name, because each photo then
    // carries its own name.
    if (!fromTree && m_state.group.isPerFile() && m_state.perFileMode && m_photos.files.size() > 1)
        m_customerName->clear();
    // The search stops here when no files were found at all, or when a folder picked in the tree
    // found nothing new and nothing was being added.
    if (m_photos.files.isEmpty() || (fromTree && count == 0 && !add)) {
        m_searching = false;
        m_edits->searching = false;
        photosChanged();
        return;
    }
    if (fromTree) {
        m_requirements->clear();
        m_requirements->setFocus();
    }
    startFill();
}

void OrderEntryView::startFill()
{
    FillContext context;
    // The fill context needs catalog queries. If they fail, the search ends without filling.
    if (!run([&] { context = fillContextOf(m_state, m_catalog.get()); })) {
        m_searching = false;
        m_edits->searching = false;
        return;
    }
    QHash<QString, QStringList> albumChoices = context.albumLists;
    albumChoices.insert(u"종류"_s, PhotoIntake::albumKindItems());
    albumChoices.insert(u"권수"_s, PhotoIntake::albumVolumeItems());
    m_photoModel->setAlbumChoices(albumChoices);
    refreshPhotoChoices();
    m_photos.tag = PhotoRows::Tag::Exists;
    m_stop = false;
    // Any earlier fill run is deleted before the new one is created, which also drops its
    // connections.
    delete m_fill;
    m_fill = new PhotoListFillRun(m_db, m_photos, m_state.specItems, context, m_stop, this);
    connect(m_fill, &PhotoListFillRun::progress, this, [this](int done, int total) {
        m_fillProgress->setMaximum(qMax(1, total));
        // repainted only when the whole percentage changes
        if (total > 0 && done * 100 / total != m_fillProgress->value() * 100 / qMax(1, m_fillProgress->maximum()))
            m_fillProgress->setValue(done);
    });
    connect(m_fill, &PhotoListFillRun::finished, this, [this](bool ok) { fillDone(ok); });
    m_fillProgress->setValue(0);
    m_fillProgress->show();
    // The cursor is restored at the start of fillDone, which runs whether the fill succeeded or
    // not.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_fill->start();
}

void OrderEntryView::fillDone(bool ok)
{
    QGuiApplication::restoreOverrideCursor();
    m_fillProgress->hide();
    const FillTotals totals = m_fill->totals();
    m_photos.tolerance = totals.tolerance;
    m_photos.cmykCount = totals.cmykCount;
    m_photos.progressiveCount = totals.progressiveCount;
    m_photos.freeSizeCount = totals.freeSizeCount;
    m_photoModel->setLayout(m_photos.layout);
    photosChanged();
    if (ok) {
        // Set albums take the name the fill run found, or else the template expanded from the
        // first album folder.
        if (CatalogGroups::isSetAlbum(m_state.group.CategoryA)) {
            const QString first = m_photos.albumRows.isEmpty() ? QString() : m_photos.albumRows.first().folderPath;
            m_customerName->setText(totals.customerName.isEmpty() ? expandNameTemplate(first) : totals.customerName);
        } else {
            m_customerName->setText(expandNameTemplate());
        }
        run([&] {
            OrderForm form = readForm();
            m_rules->checkIntake(form);
            writeForm(form);
        });
        photosChanged();
        m_optionModel->refresh();
        m_summary->setText(m_state.summary);
    }
    // The search state is cleared even after a failed fill, so new photos can be taken in.
    m_searching = false;
    m_edits->searching = false;
    emit photosFilled(ok);
}

void OrderEntryView::refreshPhotoChoices()
{
    QStringList sizes;
    for (int i = 0; i < m_printSize->count(); ++i)
        sizes << m_printSize->itemText(i);
    m_photoModel->setSizeChoices(sizes);
    QStringList coatings;
    for (int i = 0; i < m_coating->count(); ++i)
        coatings << m_coating->itemText(i);
    m_photoModel->setCoatingChoices(coatings);
    // Quantities are read-only only for the "인디고" print type.
    m_photoModel->setQuantityReadOnly(m_state.isPrintGroup() && m_printType->currentText() == u"인디고"_s);
}

void OrderEntryView::showPhotoArea()
{
    const int columns = m_photoModel->columnCount();
    for (int c = 0; c < columns; ++c)
        m_photoList->setColumnHidden(c, !PhotoListModel::isShown(m_photos.layout, c));
    // A blank list shows the drop hint; any other tag shows the photo list, even when it is empty.
    m_photoStack->setCurrentWidget(m_photos.tag == PhotoRows::Tag::Blank ? static_cast<QWidget *>(m_photoHint)
                                                                         : m_photoList);
}

void OrderEntryView::updatePhotoSpans()
{
    m_photoList->clearSpans();
    const int columns = m_photoModel->columnCount();
    for (int r = 0; r < m_photoModel->rowCount(); ++r) {
        if (m_photoModel->isSeparator(r)) {
            // Album separators span the whole row. Other separators leave column 0 free. Text-file
            // rows leave the first and last columns free: with 10 columns, a separator spans 1–9
            // and a text row spans 1–8.
            if (m_photos.layout == PhotoRows::Layout::Album)
                m_photoList->setSpan(r, 0, 1, columns);
            else
                m_photoList->setSpan(r, 1, 1, columns - 1);
        } else if (m_photoModel->isTextFileRow(r)) {
            m_photoList->setSpan(r, 1, 1, columns - 2);
        }
    }
}

void OrderEntryView::onPhotoEdited(int row, const QString &column, const QVariant &value)
{
    // Tick changes are ignored while a search runs; the header click is blocked for the same
    // reason.
    if (m_searching && column == u"취소"_s)
        return;
    run([&] {
        if (column == u"취소"_s) {
            m_edits->setTicked(row, value.toBool());
        } else if (column == u"수량"_s) {
            m_edits->setQuantity(row, value.toInt());
        } else if (column == u"가로"_s || column == u"세로"_s) {
            if (row >= 0 && row < m_photos.rows.size()) {
                const PhotoRow &r = m_photos.rows[row];
                // Only one dimension is edited at a time, so the other one is taken from the row
                // as it is.
                const double w = column == u"가로"_s ? value.toDouble() : r.width;
                const double h = column == u"세로"_s ? value.toDouble() : r.height;
                m_edits->setDimensions(row, w, h);
            }
        } else {
            m_edits->dropDownClosed(row, column, value.toString());
        }
    });
    photosChanged();
}

void OrderEntryView::onPhotoRowClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.column() == PhotoListModel::Tick)
        return;
    // A click on a separator clears the highlight (-1) instead of highlighting it.
    m_photoModel->setHighlightedRow(m_photoModel->isSeparator(index.row()) ? -1 : index.row());
}

void OrderEntryView::onPhotoCurrentChanged(const QModelIndex &current)
{
    if (!current.isValid() || m_photos.layout == PhotoRows::Layout::Album || current.row() >= m_photos.rows.size())
        return;
    const PhotoRow &row = m_photos.rows[current.row()];
    if (m_state.group.isPerFile() && m_state.perFileMode && row.isPhoto()) {
        // the row's own name and memo, shown without writing them back
        m_showingRowText = true;
        m_customerName->setText(DbGateway::decodeText(row.customerName));
        m_requirements->setPlainText(DbGateway::decodeText(row.memo));
        m_showingRowText = false;
    }
    if (!row.separator)
        previewPhoto(row.fullPath);
}

void OrderEntryView::onCustomerNameEdited()
{
    if (!m_state.group.isPerFile() || m_showingRowText)
        return;
    const QModelIndex current = m_photoList->currentIndex();
    if (!current.isValid() || current.row() >= m_photos.rows.size() || !m_photos.rows[current.row()].isPhoto())
        return;
    m_photos.rows[current.row()].customerName = m_customerName->text();
    m_photoModel->refresh();
}

void OrderEntryView::previewPhoto(const QString &path)
{
    // Only names ending in JPG or JPEG, in any case, are drawn; any other file shows the blank
    // preview.
    if (!path.endsWith(u"JPG"_s, Qt::CaseInsensitive) && !path.endsWith(u"JPEG"_s, Qt::CaseInsensitive)) {
        showBlankPreview();
        return;
    }
    m_previewPath = path;
    const QSize box = m_previewStack->size();
    ScaledImageLoader::load(this, path, box, [this, path](const QImage &image) {
        // The loader is asynchronous. A result for a path that is no longer the latest one is
        // dropped.
        if (path != m_previewPath)
            return;
        if (image.isNull()) {
            showBlankPreview();
            return;
        }
        m_previewPicture->setPixmap(QPixmap::fromImage(image));
        m_previewStack->setCurrentWidget(m_previewPicture);
    });
}

bool OrderEntryView::queueOrder()
{
    if (!m_opened || m_searching || isFilling())
        return false;
    OrderForm form = readForm();
    bool queued = false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    run([&] { queued = m_queue->queueOrder(form); });
    QGuiApplication::restoreOverrideCursor();
    // The form is written back whether or not the order was queued, because the queue may change
    // the name, memo or focus.
    writeForm(form);
    if (queued) {
        m_waitList->scrollToBottom();
        m_stop = false;
        showEmptyPhotoList();
        m_optionModel->refresh();
        showAmounts();
    } else {
        photosChanged();
    }
    return queued;
}

void OrderEntryView::removeWaitingOrder(int row)
{
    if (row < 0 || row >= m_orders->count())
        return;
    // The confirmation names the order's customer. Cancelling keeps the order.
    const QString name = m_orders->at(row).customerName;
    if (!m_prompter.okCancel(QString(), u"고객명["_s + name + u"]의 주문대기 목록을 삭제 하시겠습니까?"_s))
        return;
    m_orders->removeWaitingOrder(row);
}

void OrderEntryView::onWaitListClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (index.column() == OrderWaitListModel::Delete) {
        removeWaitingOrder(index.row());
        return;
    }
    // The first option line with a picture flag other than empty or "0" is previewed. Later lines
    // are skipped.
    for (const OptionLine &line : m_orders->at(index.row()).optionLines) {
        if (line.pictureFlag.isEmpty() || line.pictureFlag == u"0"_s)
            continue;
        run([&] {
            showPreview(m_catalog->previewUrl(line.CategoryA, line.CategoryB, line.CategoryC, QString(),
                                              line.pictureFlag, m_previewStack->width(), m_previewStack->height()));
        });
        return;
    }
}

void OrderEntryView::showOrderImages(int row)
{
    if (row < 0 || row >= m_orders->count())
        return;
    const WaitingOrder &w = m_orders->at(row);
    const QString title = u"[주문종류: "_s + w.orderKind + u"] "_s + u"[고객명: "_s + w.customerName + u"] "_s
        + u"[상품명: "_s + w.productText + u"] "_s;
    QStringList files;
    // row + 1 is passed, so the first order in the table is asked for as 1.
    for (const FileEntry &f : m_orders->filesOf(row + 1))
        files << f.localPath;
    ImageViewerDialog viewer(title, files, this);
    viewer.exec();
}

void OrderEntryView::insertNamePlaceholder(const QString &placeholder)
{
    const NameTemplate::Insertion in =
        NameTemplate::insert(m_nameTemplate->text(), m_nameTemplate->cursorPosition(), placeholder);
    // An existing placeholder gives a message and leaves the text and the caret unchanged.
    if (!in.message.isEmpty()) {
        m_prompter.message(QString(), in.message);
        return;
    }
    m_nameTemplate->setText(in.text);
    m_nameTemplate->setCursorPosition(in.caret);
    m_nameTemplate->setFocus();
}

QString OrderEntryView::expandNameTemplate(const QString &path) const
{
    return NameTemplate::expand(m_nameTemplate->text(), m_photos, m_state, path);
}

void OrderEntryView::saveWaitList()
{
    // The store exists only after offerSavedWaitList, so changes made while the catalog opens are
    // not saved.
    if (!m_store)
        return;
    static const QString kNotSaved = u"주문대기 목록을 저장하지 못했습니다."_s;
    QString error;
    if (m_store->save(*m_orders, &error)) {
        m_saveFailed = false;
        return;
    }
    // told once until saving works again
    if (!m_saveFailed)
        m_prompter.warning(QString(), kNotSaved + u"\r\n\r\n"_s + error);
    m_saveFailed = true;
}

void OrderEntryView::offerSavedWaitList()
{
    // The store is made here, once, when the catalog has opened.
    m_store = std::make_unique<WaitListStore>(m_dataFolder, m_user.UID, m_user.adscode);
    WaitListStore::Saved saved;
    if (!m_store->load(saved))
        return;
    // the orders of a run that did not finish come back without asking: the run is offered next
    if (ensureRun().interruptedOrders(m_dataFolder) > 0) {
        m_orders->restore(saved.orders, saved.files);
        WaitListStore::checkFiles(*m_orders);
        return;
    }
    const QString question = u"저장된 주문대기 목록이 있습니다. ("_s + QString::number(saved.orders.size())
        + u"건)\r\n\r\n불러오시겠습니까?"_s;
    if (!m_prompter.yesNo(QString(), question)) {
        // A saved list that is declined is deleted, so it is not offered again at the next
        // opening.
        m_store->remove();
        return;
    }
    m_orders->restore(saved.orders, saved.files);
    // The count is of orders whose files have gone or changed. They are marked, and the user is
    // told to remove them and choose the photos again.
    const int marked = WaitListStore::checkFiles(*m_orders);
    if (marked > 0) {
        m_prompter.warning(QString(), u"없어졌거나 변경된 사진 파일이 ["_s + QString::number(marked)
                                          + u"]개 있습니다.\r\n\r\n빨간색으로 표시된 주문은 삭제한 후 사진을 다시 선택해 주세요."_s);
    }
}

// ---- sending the wait list

namespace {

const QString kSendCaption = u"주문/전송"_s;
const QString kCancelCaption = u"취 소"_s;

}  // namespace

TransmissionRun &OrderEntryView::ensureRun()
{
    // The run, its list model and its connections are made once, on first use, and kept for the
    // life of the view.
    if (m_run)
        return *m_run;
    m_run = new TransmissionRun(m_db, m_user, m_settings.site, m_prompter, *m_orders, this);
    m_transmissionModel = new TransmissionListModel(*m_run, this);
    m_transmissionList->setModel(m_transmissionModel);
    m_transmissionList->setColumnHidden(TransmissionListModel::FileIndex, true);
    m_transmissionList->horizontalHeader()->setSectionResizeMode(TransmissionListModel::FileName, QHeaderView::Stretch);
    connect(m_run, &TransmissionRun::progress, this, [this](const TransmissionProgress &p) { showTransferProgress(p); });
    connect(m_run, &TransmissionRun::rowChanged, this, [this](int row) {
        // the file being worked on stays in sight
        const auto state = TransmissionRow::State(
            m_transmissionModel->index(row, 0).data(TransmissionListModel::StateRole).toInt());
        if (state == TransmissionRow::State::Making || state == TransmissionRow::State::Sending)
            m_transmissionList->scrollTo(m_transmissionModel->index(row, 0));
    });
    // A thumbnail that could not be drawn shows the blank preview instead.
    connect(m_run, &TransmissionRun::preview, this, [this](const QString &, const QImage &thumbnail, bool drawn) {
        if (!drawn) {
            showBlankPreview();
            return;
        }
        m_previewPicture->setPixmap(QPixmap::fromImage(thumbnail));
        m_previewStack->setCurrentWidget(m_previewPicture);
    });
    // `ending` resets the controls and the photo list. `finished` then decides what the view does
    // next.
    connect(m_run, &TransmissionRun::ending, this,
            [this](const TransmissionRun::Result &r) { runEnding(int(r.end), r.unfinished); });
    connect(m_run, &TransmissionRun::finished, this, [this](const TransmissionRun::Result &r) { runFinished(int(r.end)); });
    return *m_run;
}

bool OrderEntryView::isTransmitting() const
{
    return m_run && m_run->isRunning();
}

void OrderEntryView::transmit()
{
    // While a run sends, the button cancels it after a yes/no question.
    if (isTransmitting()) {
        if (!m_prompter.yesNo(QString(), u"전송중인 주문이 취소 됩니다.\r\n\r\n취소 하시겠습니까?"_s))
            return;
        m_transButton->setText(kSendCaption);
        m_run->cancel();
        return;
    }
    if (!m_opened || m_searching || isFilling())
        return;
    if (m_orders->isEmpty()) {
        m_prompter.information(QString(), u"주문대기된 주문 내역이 없습니다. 주문내역을 확인해 주세요."_s);
        return;
    }
    // No run starts without the FTP password from the site settings.
    if (m_settings.site.ftpPassword.isEmpty()) {
        m_prompter.warning(QString(), u"quillaro-site.ini 파일에 [FTP] Password 값이 없습니다.\r\n\r\n관리자에게 문의 하세요."_s);
        return;
    }
    // an unfinished run comes first: what was paid belongs to its orders
    if (const int left = ensureRun().interruptedOrders(m_dataFolder); left > 0) {
        if (m_prompter.yesNo(QString(), u"전송이 끝나지 않은 주문이 "_s + QString::number(left)
                                            + u"건 있습니다.\r\n\r\n이어서 전송 하시겠습니까?"_s)) {
            startRun(true);
            return;
        }
        // Declining abandons the interrupted run. If that leaves the wait list empty, there is
        // nothing more to send.
        m_run->abandonInterrupted(m_dataFolder);
        updateRetryButton();
        if (m_orders->isEmpty())
            return;
    }
    if (m_orders->hasStaleFiles()) {
        m_prompter.warning(QString(), u"없어졌거나 변경된 사진 파일이 있습니다.\r\n\r\n빨간색으로 표시된 주문은 삭제한 후 사진을 다시 선택해 주세요."_s);
        return;
    }

    m_transButton->setText(kCancelCaption);
    // The hand-over is cleared before the optional payment step fills it. A cancelled payment puts
    // the button back and sends nothing.
    m_handOver.clearForRun();
    if (m_paymentStep)
        m_paymentStep(paymentOrders(), m_handOver);
    if (m_handOver.bPaymentCancel) {
        m_handOver.bPaymentCancel = false;
        m_transButton->setText(kSendCaption);
        return;
    }
    // A non-empty message means the payment needed for these orders is missing. The run does not
    // start.
    const QString refusal =
        PaymentRegistration::missingPaymentMessage(m_handOver, m_user, m_settings.site.administratorContact);
    if (!refusal.isEmpty()) {
        m_prompter.information(QString(), refusal);
        m_transButton->setText(kSendCaption);
        return;
    }
    startRun(false);
}

void OrderEntryView::retryFailed()
{
    if (isTransmitting() || !m_opened)
        return;
    // Only an interrupted run is resumed; new orders are not sent from this button.
    if (ensureRun().interruptedOrders(m_dataFolder) > 0)
        startRun(true);
    updateRetryButton();
}

void OrderEntryView::startRun(bool resume)
{
    TransmissionRun &run = ensureRun();
    TransmissionRun::Params params;
    params.connection.server = m_settings.TMPIP;
    params.connection.port = QString::number(m_settings.site.ftpPort);
    params.connection.password = m_settings.site.ftpPassword;
    for (const CategoryProperty &g : std::as_const(m_groups))
        params.onlyPrint.insert(g.CategoryA, g.OnlyPrint);
    params.currentGroup = m_state.group.CategoryA;
    params.journalFolder = m_dataFolder;
    params.resume = resume;
    params.handOver = m_handOver;
    params.thumbnailBackground = palette().color(QPalette::Window);

    // The controls are disabled and the transmission list shown before start. A failed start
    // undoes all of this.
    setRunControlsEnabled(false);
    m_transButton->setText(kCancelCaption);
    m_retryButton->hide();
    m_photoStack->setCurrentWidget(m_transmissionList);
    m_transferProgress->setValue(0);
    m_transferProgress->show();
    m_transferStatus->show();
    emit transmissionRunning(true);
    if (!run.start(params)) {
        setRunControlsEnabled(true);
        m_transButton->setText(kSendCaption);
        m_transferProgress->hide();
        m_transferStatus->hide();
        showPhotoArea();
        emit transmissionRunning(false);
    }
}

void OrderEntryView::offerInterruptedRun()
{
    const int left = ensureRun().interruptedOrders(m_dataFolder);
    if (left <= 0)
        return;
    if (m_prompter.yesNo(QString(), u"전송이 끝나지 않은 주문이 "_s + QString::number(left)
                                        + u"건 있습니다.\r\n\r\n이어서 전송 하시겠습니까?"_s)) {
        // once the view is on screen
        QTimer::singleShot(0, this, [this] { startRun(true); });
        return;
    }
    m_run->abandonInterrupted(m_dataFolder);
    updateRetryButton();
}

void OrderEntryView::runEnding(int end, int unfinished)
{
    m_handOver.clearDeliveryAddress();
    m_transferProgress->hide();
    m_transferStatus->hide();
    m_total->clear();
    m_dueDate->clear();
    m_addFavorite->setChecked(false);
    refreshBalances();
    // a run that left orders unsent keeps its list in sight, with the reasons
    m_photos.clear();
    if (unfinished == 0 && end == int(TransmissionRun::End::Completed))
        showEmptyPhotoList();
    else
        m_photoModel->refresh();
    setRunControlsEnabled(true);
    m_transButton->setText(kSendCaption);
    updateRetryButton();
    emit transmissionRunning(false);
}

void OrderEntryView::runFinished(int end)
{
    switch (TransmissionRun::End(end)) {
    case TransmissionRun::End::ConnectionLost:
        // as at a failed start: the view closes; opening it again offers to finish the run
        QTimer::singleShot(0, this, [this] {
            if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
                window->close();
            else
                close();
        });
        return;
    case TransmissionRun::End::Cancelled:
        // A cancelled run returns to the first tab.
        m_tabs->setCurrentIndex(0);
        openTab(0);
        break;
    case TransmissionRun::End::Stopped:
        break;
    case TransmissionRun::End::Completed: {
        // The current tab is reopened to clear the form. Answer 1 from the completion dialog asks
        // the main window for the status view.
        openTab(currentTab());
        CompletionDialog dialog(this);
        dialog.setSelfCloseMs(m_completionMs);
        dialog.exec();
        loadFavorites();
        if (dialog.answer() == 1)
            emit viewRequested(u"frmStatusView"_s);
        return;
    }
    }
    // Reached after Cancelled and Stopped; Completed loads the favorites itself before it returns.
    loadFavorites();
}

void OrderEntryView::setRunControlsEnabled(bool enabled)
{
    // These eleven widgets are the ones that could change the orders or photos while a run sends.
    for (QWidget *w : std::initializer_list<QWidget *>{m_tabs, m_folderTree, m_customerName, m_requirements,
                                                       m_favoriteButton, m_optionStack, m_queueButton, m_addFiles,
                                                       m_subfolders, m_photoList, m_waitList})
        w->setEnabled(enabled);
}

void OrderEntryView::showTransferProgress(const TransmissionProgress &p)
{
    // A percentage of bytes: 50 of 200 bytes shows 25. With no total known, it shows 0.
    m_transferProgress->setValue(p.bytesTotal > 0 ? int(p.bytesDone * 100 / p.bytesTotal) : 0);
    m_transferStatus->setText(u"전송속도: "_s + TransmissionProgress::speedText(p.bytesPerSecond) + u"  남은시간: "_s
                              + TransmissionProgress::timeText(p.secondsLeft));
}

void OrderEntryView::updateRetryButton()
{
    // The retry button is shown only when no run is sending and the run reports interrupted
    // orders.
    const bool left = !isTransmitting() && m_run && m_run->interruptedOrders(m_dataFolder) > 0;
    m_retryButton->setVisible(left);
}

QList<PaymentOrder> OrderEntryView::paymentOrders() const
{
    // Payment spec names are looked up in print form only while the open group is "출력".
    const bool printOpen = m_state.group.CategoryA == u"출력"_s;
    QList<PaymentOrder> orders;
    // One payment order per waiting order, with one line per option line, in the same order.
    for (const WaitingOrder &w : m_orders->orders()) {
        PaymentOrder order;
        for (const OptionLine &l : w.optionLines) {
            PaymentOrderLine line;
            line.kind = l.kind;
            line.Speccode = l.Speccode;
            line.SpecName = paymentSpecName(m_selection->printSpecs(), l.Speccode, printOpen);
            line.CategoryC = l.CategoryC;
            line.Amount = l.Amount;
            order.lines.append(line);
        }
        orders.append(order);
    }
    return orders;
}
