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
#include "catalog/OptionSelection.h"
#include "catalog/PriceLookup.h"
#include "catalog/PrintPanelRules.h"
#include "catalog/ProductTabsWidget.h"
#include "db/DbGateway.h"
#include "order/OrderWaitListModel.h"
#include "order/PhotoListModel.h"
#include "catalog/ItemPickerDialog.h"

#include <QCheckBox>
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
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
const QString kNameTemplate = u"{폴더명}"_s;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(u"caption_"_s + text);
    return label;
}

QLabel *valueLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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

    m_catalogDb = std::make_unique<CatalogDb>(db);
    m_catalog = std::make_unique<CatalogLookup>(*m_catalogDb, user, settings.webBaseUrl());
    m_prices = std::make_unique<PriceLookup>(*m_catalog, user);
    m_amounts = std::make_unique<AmountCalculator>(*m_prices, m_state, m_photos, user);
    m_selection = std::make_unique<OptionSelection>(*m_catalog, m_state, m_photos, *m_amounts, prompter, user);
    m_favorites = std::make_unique<Favorites>(*m_catalogDb, user);

    buildUi();

    m_amounts->changed = [this] { showAmounts(); };
    m_amounts->failed = [this](const DbError &error) { m_db.reportError(error); };
    m_amounts->busy = [](bool on) {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    OptionSelectionHooks &hooks = m_selection->hooks;
    hooks.emptyPhotoList = [this] { showEmptyPhotoList(); };
    hooks.showPreview = [this](const QUrl &url) { showPreview(url); };
    hooks.previewSize = [this] { return m_preview->size(); };
    hooks.pickItem = [this](const QString &a, const QString &b, const QString &c) { return pickItem(a, b, c); };
    hooks.gridChanged = [this] {
        m_optionModel->refresh();
        m_summary->setText(m_state.summary);
    };

    // the catalog is read once the view is on screen
    QTimer::singleShot(100, this, [this] { loadCatalog(); });
}

OrderEntryView::~OrderEntryView() = default;

template<typename F>
bool OrderEntryView::run(F &&operation)
{
    CatalogDb::Session session(*m_catalogDb);
    try {
        if (session.ok()) {
            operation();
            return true;
        }
    } catch (const DbError &error) {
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
    root->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QHBoxLayout(content);
    auto *splitter = new QSplitter(Qt::Horizontal, content);
    contentLayout->addWidget(splitter);
    scroll->setWidget(content);

    // left: product, options, summary, preview
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    m_tabs = new ProductTabsWidget(left);
    m_tabs->setObjectName(u"productTabs"_s);
    leftLayout->addWidget(m_tabs);
    connect(m_tabs, &ProductTabsWidget::currentChanged, this, [this](int index) {
        if (!m_loading)
            openTab(index);
    });

    m_optionStack = new QStackedWidget(left);
    m_optionGrid = new QTableView(m_optionStack);
    m_optionGrid->setObjectName(u"optionGrid"_s);
    m_optionModel = new OptionGridModel(m_state, this);
    m_optionGrid->setModel(m_optionModel);
    m_optionGrid->setItemDelegateForColumn(OptionGridModel::Value, new OptionValueDelegate(m_optionGrid));
    m_optionGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_optionGrid->verticalHeader()->hide();
    m_optionGrid->horizontalHeader()->setStretchLastSection(false);
    m_optionGrid->horizontalHeader()->setSectionResizeMode(OptionGridModel::Value, QHeaderView::Stretch);
    for (int c = OptionGridModel::VisibleColumns; c < OptionGridModel::ColumnCount; ++c)
        m_optionGrid->setColumnHidden(c, true);
    // applied once the drop-down has closed: the rules rebuild the rows under it
    connect(m_optionModel, &OptionGridModel::valueChosen, this,
            [this](int row, const QString &value) { chooseOption(row, value); }, Qt::QueuedConnection);
    connect(m_optionGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section != 0 || !m_state.group.ImageBoard || m_state.rows.isEmpty())
            return;
        const QString item = pickItem(m_state.group.CategoryA, m_state.rows[0].Label, QString());
        if (!item.isEmpty())
            chooseOption(0, item);
    });
    m_optionStack->addWidget(m_optionGrid);
    m_printPanel = buildPrintPanel();
    m_optionStack->addWidget(m_printPanel);
    leftLayout->addWidget(m_optionStack, 3);

    auto *summaryRow = new QHBoxLayout;
    m_summary = new QLineEdit(left);
    m_summary->setObjectName(u"summaryBox"_s);
    m_summary->setReadOnly(true);
    m_favoriteButton = new QToolButton(left);
    m_favoriteButton->setObjectName(u"favoriteButton"_s);
    m_favoriteButton->setText(u"★"_s);
    m_favoriteButton->setToolTip(u"즐겨찾기 관리"_s);
    connect(m_favoriteButton, &QToolButton::clicked, this, [this] { toggleFavoritesPanel(); });
    summaryRow->addWidget(m_summary);
    summaryRow->addWidget(m_favoriteButton);
    leftLayout->addLayout(summaryRow);
    m_favoritesPanel = qobject_cast<QFrame *>(buildFavoritesPanel());
    leftLayout->addWidget(m_favoritesPanel);

    leftLayout->addWidget(caption(u"주문요구사항"_s, left));
    m_requirements = new QPlainTextEdit(left);
    m_requirements->setObjectName(u"requirementsBox"_s);
    m_requirements->setMaximumHeight(70);
    connect(m_requirements, &QPlainTextEdit::textChanged, this, [this] { limitRequirements(); });
    leftLayout->addWidget(m_requirements);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(caption(u"고객명:"_s, left));
    m_customerName = new QLineEdit(left);
    m_customerName->setObjectName(u"customerNameBox"_s);
    nameRow->addWidget(m_customerName);
    m_nameTemplate = new QLineEdit(kNameTemplate, left);
    m_nameTemplate->setObjectName(u"nameTemplateBox"_s);
    nameRow->addWidget(m_nameTemplate);
    leftLayout->addLayout(nameRow);
    m_addFavorite = new QCheckBox(u"즐겨찾기에 추가"_s, left);
    m_addFavorite->setObjectName(u"addFavoriteCheck"_s);
    leftLayout->addWidget(m_addFavorite);

    m_preview = new QWebEngineView(left);
    m_preview->setObjectName(u"previewPane"_s);
    m_preview->setMinimumSize(250, 160);
    leftLayout->addWidget(m_preview, 4);

    // right: photos, wait list, amounts
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    auto *photoBox = new QGroupBox(u"사진선택"_s, right);
    auto *photoLayout = new QVBoxLayout(photoBox);
    auto *folderRow = new QHBoxLayout;
    m_perFolder = new QCheckBox(u"폴더별 주문생성"_s, photoBox);
    m_perFolder->setObjectName(u"perFolderCheck"_s);
    m_subfolders = new QCheckBox(u"하위폴더포함"_s, photoBox);
    m_subfolders->setObjectName(u"subfolderCheck"_s);
    m_addFiles = new QPushButton(u"폴더/파일추가"_s, photoBox);
    m_addFiles->setObjectName(u"addFilesButton"_s);
    folderRow->addWidget(m_perFolder);
    folderRow->addWidget(m_subfolders);
    folderRow->addStretch();
    folderRow->addWidget(m_addFiles);
    photoLayout->addLayout(folderRow);
    m_photoStack = new QStackedWidget(photoBox);
    m_photoHint = new QLabel(m_photoStack);
    m_photoHint->setObjectName(u"photoListHint"_s);
    m_photoHint->setAlignment(Qt::AlignCenter);
    m_photoHint->setWordWrap(true);
    m_photoHint->setTextFormat(Qt::RichText);
    m_photoList = new QTableView(m_photoStack);
    m_photoList->setObjectName(u"photoList"_s);
    m_photoModel = new PhotoListModel(m_photos, this);
    m_photoList->setModel(m_photoModel);
    m_photoStack->addWidget(m_photoHint);
    m_photoStack->addWidget(m_photoList);
    photoLayout->addWidget(m_photoStack);
    rightLayout->addWidget(photoBox, 3);

    auto *waitBox = new QGroupBox(u"주문내역"_s, right);
    auto *waitLayout = new QVBoxLayout(waitBox);
    m_waitList = new QTableView(waitBox);
    m_waitList->setObjectName(u"waitList"_s);
    m_waitModel = new OrderWaitListModel(this);
    m_waitList->setModel(m_waitModel);
    m_waitList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_waitList->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int c = 0; c < OrderWaitListModel::ColumnCount; ++c)
        m_waitList->setColumnHidden(c, !OrderWaitListModel::isShown(c));
    waitLayout->addWidget(m_waitList);
    rightLayout->addWidget(waitBox, 2);

    auto *amounts = new QGridLayout;
    m_total = valueLabel(u"totalAmountLabel"_s, right);
    m_dueDate = valueLabel(u"dueDateLabel"_s, right);
    m_unpaid = valueLabel(u"unpaidLabel"_s, right);
    m_points = valueLabel(u"pointsLabel"_s, right);
    m_orderTotal = valueLabel(u"orderTotalLabel"_s, right);
    m_orderTotal->setText(u"0"_s);
    const QList<QPair<QString, QLabel *>> cells = {{u"합계금액:"_s, m_total},   {u"출고예정일:"_s, m_dueDate},
                                                   {u"현미수금:"_s, m_unpaid},   {u"적립금잔액:"_s, m_points},
                                                   {u"주문합계:"_s, m_orderTotal}};
    for (int i = 0; i < cells.size(); ++i) {
        amounts->addWidget(caption(cells[i].first, right), i / 3, (i % 3) * 2);
        amounts->addWidget(cells[i].second, i / 3, (i % 3) * 2 + 1);
    }
    // the queued due date follows the computed one: the date field and "고정" stay hidden
    m_dueDateField = new QLineEdit(right);
    m_dueDateField->setObjectName(u"dueDateField"_s);
    m_dueDateField->hide();
    m_dueDateFixed = new QCheckBox(u"고정"_s, right);
    m_dueDateFixed->setObjectName(u"dueDateFixedCheck"_s);
    m_dueDateFixed->hide();
    amounts->addWidget(m_dueDateField, 2, 0);
    amounts->addWidget(m_dueDateFixed, 2, 1);
    rightLayout->addLayout(amounts);
    connect(m_waitModel, &OrderWaitListModel::totalChanged, this,
            [this](qint64 total) { m_orderTotal->setText(CatalogMath::thousands(total)); });

    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    showEmptyPhotoList();
}

QWidget *OrderEntryView::buildPrintPanel()
{
    auto *panel = new QGroupBox(u"출력"_s, this);
    panel->setObjectName(u"printPanel"_s);
    auto *form = new QFormLayout(panel);
    const auto combo = [panel](const QString &name) {
        auto *c = new QComboBox(panel);
        c->setObjectName(name);
        return c;
    };
    m_printType = combo(u"printTypeCombo"_s);
    m_paper = combo(u"paperCombo"_s);
    m_printSize = combo(u"printSizeCombo"_s);
    m_printSize->setEnabled(false);  // sizes are chosen per photo
    m_width = new QLineEdit(panel);
    m_width->setObjectName(u"widthBox"_s);
    m_height = new QLineEdit(panel);
    m_height->setObjectName(u"heightBox"_s);
    m_unit = combo(u"unitCombo"_s);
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

    connect(m_printType, &QComboBox::activated, this, [this] { onPrintTypeChanged(); });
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
    titleRow->addStretch();
    auto *close = new QToolButton(panel);
    close->setObjectName(u"favoritesCloseButton"_s);
    close->setText(u"✕"_s);
    connect(close, &QToolButton::clicked, panel, &QWidget::hide);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    m_favoriteList = new QTableWidget(0, 5, panel);
    m_favoriteList->setObjectName(u"favoritesList"_s);
    m_favoriteList->setHorizontalHeaderLabels({u"제목"_s, u"내용"_s, u"삭제"_s, u"UID"_s, u"AUID"_s});
    m_favoriteList->setColumnHidden(3, true);
    m_favoriteList->setColumnHidden(4, true);
    m_favoriteList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_favoriteList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_favoriteList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_favoriteList, &QTableWidget::cellClicked, this,
            [this](int row, int column) { onFavoriteClicked(row, column); });
    connect(m_favoriteList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { applyFavorite(row); });
    layout->addWidget(m_favoriteList);

    auto *renameRow = new QHBoxLayout;
    renameRow->addWidget(new QLabel(u"제목변경 :"_s, panel));
    m_favoriteTitle = new QLineEdit(panel);
    m_favoriteTitle->setObjectName(u"favoriteTitleBox"_s);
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
    panel->hide();
    return panel;
}

bool OrderEntryView::loadCatalog()
{
    if (m_opened || m_loading)
        return m_opened;
    m_loading = true;
    LoadedCatalog loaded;
    const bool ok = run([&] { loaded = CatalogLoader::load(*m_catalog, m_user.BasicTab); });
    if (!ok) {
        m_loading = false;
        return false;
    }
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
    if (!loaded.printTypes.isEmpty()) {
        m_printType->setCurrentIndex(0);
        onPrintTypeChanged();
    }

    m_tabs->setCurrentIndex(0);
    openTab(0);
    m_loading = false;
    if (loaded.firstTab != 0)
        m_tabs->setCurrentIndex(loaded.firstTab);
    refreshBalances();
    m_opened = true;
    emit opened();
    return true;
}

void OrderEntryView::openTab(int index)
{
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

    run([&] { m_selection->openGroup(index, m_groups[index]); });
    showGroupUi();
    m_customerName->clear();
    m_nameTemplate->setText(m_nameTemplate->text().remove(u"_{파일명}"_s));
    loadFavorites();
    m_optionModel->refresh();
    m_summary->setText(m_state.summary);
    showAmounts();
}

void OrderEntryView::showGroupUi()
{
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
    m_total->setText(m_state.pricesUnknown ? unknown
                     : m_state.totalShown ? CatalogMath::thousands(m_state.totalAmount)
                                          : QString());
    m_dueDate->setText(m_state.dueDateUnknown ? unknown : m_state.dueDate);
    if (m_dueDateField->isHidden() || !m_dueDateFixed->isChecked())
        m_dueDateField->setText(m_state.dueDate);
    m_optionModel->refresh();
    emit amountsChanged();
}

void OrderEntryView::showEmptyPhotoList()
{
    m_photoModel->refresh();
    const QString hint = m_state.fileHint;
    QString html;
    if (hint.isEmpty()) {
        html = u"<p style='color:rgb(140,140,140)'>여기에 파일 또는 폴더를 끌어다 놓으세요.</p>"_s;
    } else if (hint == CatalogText::PerFileOrder) {
        html = u"<p style='color:rgb(100,100,100)'>파일별 주문생성은 개별파일이름이 [고객명]으로 설정 됩니다.</p>"_s;
    } else {
        html = u"<p style='color:rgb(100,100,100)'>주문에 필요한 파일 사이즈와 수량입니다.</p>"_s
            + u"<p style='color:rgb(0,78,152)'>"_s + hint.toHtmlEscaped().replace(u"\r\n"_s, u"<br>"_s) + u"</p>"_s
            + u"<p style='color:red'>파일명에 숫자는 반드시 자릿수를 통일해 주세요.<br>"_s
              u"자릿수가 다르면 출력이 섞여서 나오게 됩니다.<br>"_s
              u"(파일명에 코멘트가 필요한 경우는 반드시 숫자뒤에 써주세요.)</p>"_s
            + u"<p>ex) 001.JPG 002.JPG 003.JPG ... 010.JPG (<span style='color:blue'>Ο</span>)<br>"_s
              u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;1.JPG 2.JPG 3.JPG ... 10.JPG (<span style='color:red'>Χ</span>)</p>"_s;
    }
    m_photoHint->setText(html);
    m_photoStack->setCurrentWidget(m_photoHint);
}

void OrderEntryView::photosChanged()
{
    m_photoModel->refresh();
    m_photoStack->setCurrentWidget(m_photos.isBlank() ? static_cast<QWidget *>(m_photoHint) : m_photoList);
}

void OrderEntryView::repricePhotos(int row)
{
    run([&] {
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
    m_preview->load(url);
}

void OrderEntryView::showBlankPreview()
{
    showPreview(m_catalog->blankPreviewUrl(m_preview->width(), m_preview->height()));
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
    if (outcome == PrintPanelRules::ApplyOutcome::NoQuantity) {
        m_prompter.information(QString(), kNoQuantityMessage);
        m_quantity->setFocus();
        return;
    }
    if (outcome == PrintPanelRules::ApplyOutcome::NoPhotos)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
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
        m_db.reportError(error);
    }
}

void OrderEntryView::loadFavorites()
{
    m_favoriteEntries.clear();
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
    if (run([&] { m_favorites->remove(entry.UID); })) {
        m_favoriteEntries.removeAt(row);
        m_favoriteList->removeRow(row);
    }
}

void OrderEntryView::renameFavorite(int row, const QString &title)
{
    if (row < 0 || row >= m_favoriteEntries.size())
        return;
    if (run([&] { m_favorites->rename(m_favoriteEntries[row].UID, title); })) {
        m_favoriteEntries[row].Title = title;
        m_favoriteList->item(row, 0)->setText(title);
    }
}

void OrderEntryView::applyFavorite(int row)
{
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
    if (text.size() <= MaxRequirementsLength)
        return;
    m_prompter.warning(QString(), kTooLongMessage);
    const QSignalBlocker block(m_requirements);
    m_requirements->setPlainText(text.left(MaxRequirementsLength));
    m_requirements->moveCursor(QTextCursor::End);
}

QString OrderEntryView::pickItem(const QString &categoryA, const QString &categoryB, const QString &categoryC)
{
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
