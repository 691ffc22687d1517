#pragma once

#include "catalog/CatalogTypes.h"
#include "catalog/PhotoRows.h"
#include "catalog/ProductSelection.h"
#include "catalog/SelectionState.h"
#include "order/OrderForm.h"
#include "payment/PaymentHandOver.h"

#include <atomic>

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class AmountCalculator;
class AppSettings;
class CatalogDb;
class CatalogLookup;
class DbGateway;
class Favorites;
class OptionGridModel;
class OptionSelection;
class DropHintWidget;
class DropTableView;
class FolderTreeWidget;
class OrderQueue;
class OrderRules;
class OrderWaitList;
class OrderWaitListModel;
class PhotoListEdits;
class PhotoListFillRun;
class PhotoListModel;
class WaitListStore;
class TransmissionListModel;
class TransmissionRun;
struct PaymentOrder;
struct TransmissionProgress;
namespace PhotoIntake {
class IntakeRun;
struct IntakeRequest;
}
class PriceLookup;
class ProductTabsWidget;
class Prompter;
struct UserContext;

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QToolButton;
class QWebEngineView;

// frmAcceptNew_new: the order entry view. Product tabs, the option grid or the print panel,
// the preview pane, the photo list and the wait list, the amounts and the due date. The
// catalog is loaded 100 ms after the view is created; opened() follows.
class OrderEntryView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxRequirementsLength = 4000;

    OrderEntryView(DbGateway &db, AppSettings &settings, UserContext &user, Prompter &prompter,
                   QWidget *parent = nullptr);
    ~OrderEntryView() override;

    // Loads the catalog and opens the first tabs; false when the view stays empty.
    bool loadCatalog();
    bool isOpened() const { return m_opened; }

    // Opens product group `index` (the tab change).
    void openTab(int index);
    int currentTab() const { return m_state.tabIndex; }
    const QList<CategoryProperty> &groups() const { return m_groups; }
    const SelectionState &selectionState() const { return m_state; }
    // The user chose `value` in option row `row` (0 = the grid's first row).
    void chooseOption(int row, const QString &value);
    ProductSelection productSelection() const;

    // The photo list as intake fills it; after changing it call photosChanged().
    PhotoRows &photoRows() { return m_photos; }
    PhotoListModel *photoListModel() const { return m_photoModel; }
    OrderWaitListModel *waitListModel() const { return m_waitModel; }
    void photosChanged();
    // Re-prices after a photo row edit: row -1 for all rows.
    void repricePhotos(int row);

    // Photos in: a folder chosen in the folder tree, or files and folders dropped on the photo
    // list. Both search off the user-interface thread behind the modal search window.
    void chooseFolder(const QString &path);
    void dropPaths(const QStringList &paths);
    // The photo list fill after a search runs on the event loop; true while it goes.
    bool isFilling() const;
    // "주문대기".
    bool queueOrder();
    // A click on "삭제" of wait-list row `row` (asks first).
    void removeWaitingOrder(int row);
    // The image viewer of wait-list row `row`, modal.
    void showOrderImages(int row);
    // Shows a photo in the preview pane (the blank page for anything but a JPEG).
    void previewPhoto(const QString &path);
    OrderWaitList &waitList() { return *m_orders; }
    // One of the three links of the name template.
    void insertNamePlaceholder(const QString &placeholder);
    QString expandNameTemplate(const QString &path = {}) const;

    // Where the wait list is kept between runs (default: the per-user data folder). Set before
    // the view has opened.
    void setDataFolder(const QString &folder) { m_dataFolder = folder; }
    QString dataFolder() const { return m_dataFolder; }

    // "전체적용" of the print panel.
    void applyAll();
    // "현미수금:" and "적립금잔액:" from the database.
    void refreshBalances();
    void loadFavorites();
    void applyFavorite(int row);
    void renameFavorite(int row, const QString &title);
    void deleteFavorite(int row);

    // "주문/전송": pays and sends the wait list, or, while a run goes on, asks to cancel it.
    void transmit();
    // "실패한 파일만 다시 전송": the last run's orders not sent yet, without what reached the server.
    void retryFailed();
    bool isTransmitting() const;
    TransmissionRun *transmissionRun() const { return m_run; }
    // The payment dialog of a run (frmPayment); without one the orders go as a payment made later.
    using PaymentStep = std::function<void(const QList<PaymentOrder> &orders, PaymentHandOver &handOver)>;
    void setPaymentStep(PaymentStep step) { m_paymentStep = std::move(step); }
    // How long the completion dialog waits before it closes itself (tests wait less).
    void setCompletionDialogMs(int ms) { m_completionMs = ms; }

    // The item picker; the program's own opens frmWebItemlist modally. Tests replace it.
    using ItemPicker = std::function<QString(const QString &, const QString &, const QString &)>;
    void setItemPicker(ItemPicker picker) { m_itemPicker = std::move(picker); }
    QUrl lastPreviewUrl() const { return m_lastPreview; }

signals:
    void opened();
    void amountsChanged();
    // A photo list fill ended (ok false: a database failure ended it).
    void photosFilled(bool ok);
    // A run started (the main window's toolbar is disabled) or ended.
    void transmissionRunning(bool running);
    // A view of the main window to open ("frmStatusView" from the completion dialog).
    void viewRequested(const QString &name);

private:
    void buildUi();
    QWidget *buildPrintPanel();
    QWidget *buildFavoritesPanel();
    void showAmounts();
    void showEmptyPhotoList();
    void showPreview(const QUrl &url);
    void showBlankPreview();
    void resetPrintPanel();
    void showGroupUi();
    void onPrintTypeChanged();
    void onPrintPanelApplies();
    void toggleFavoritesPanel();
    void onFavoriteClicked(int row, int column);
    void limitRequirements();
    void buildPhotoArea(QWidget *photoBox);
    void buildWaitList(QWidget *waitBox);
    void connectComposition();
    OrderForm readForm() const;
    void writeForm(const OrderForm &form);
    void runIntake(PhotoIntake::IntakeRequest request, bool fromTree);
    void startFill();
    void fillDone(bool ok);
    void onPhotoEdited(int row, const QString &column, const QVariant &value);
    void onPhotoRowClicked(const QModelIndex &index);
    void onPhotoCurrentChanged(const QModelIndex &current);
    void onCustomerNameEdited();
    void updatePhotoSpans();
    void refreshPhotoChoices();
    void onWaitListClicked(const QModelIndex &index);
    void saveWaitList();
    void offerSavedWaitList();
    void showPhotoArea();
    QString pickItem(const QString &categoryA, const QString &categoryB, const QString &categoryC);
    TransmissionRun &ensureRun();
    void startRun(bool resume);
    void offerInterruptedRun();
    void runEnding(int end, int unfinished);
    void runFinished(int end);
    void setRunControlsEnabled(bool enabled);
    void showTransferProgress(const TransmissionProgress &progress);
    void updateRetryButton();
    QList<PaymentOrder> paymentOrders() const;
    // Runs a view operation on one database session; failures are reported, never thrown.
    template<typename F>
    bool run(F &&operation);

    DbGateway &m_db;
    AppSettings &m_settings;
    UserContext &m_user;
    Prompter &m_prompter;

    SelectionState m_state;
    PhotoRows m_photos;
    std::unique_ptr<CatalogDb> m_catalogDb;
    std::unique_ptr<CatalogLookup> m_catalog;
    std::unique_ptr<PriceLookup> m_prices;
    std::unique_ptr<AmountCalculator> m_amounts;
    std::unique_ptr<OptionSelection> m_selection;
    std::unique_ptr<Favorites> m_favorites;
    QList<CategoryProperty> m_groups;
    CompanySwitches m_switches;
    QList<FavoriteEntry> m_favoriteEntries;
    ItemPicker m_itemPicker;
    QUrl m_lastPreview;
    bool m_opened = false;
    bool m_loading = false;
    bool m_searching = false;        // files are being collected
    bool m_showingRowText = false;   // the name and memo boxes show a photo row's own
    qint16 m_deliveryMethod = 0;     // Deliverymethod
    std::atomic<bool> m_stop{false}; // bStop
    QString m_dataFolder;
    QString m_lastFolder;            // the folder the last search started from
    bool m_saveFailed = false;       // the last write of the wait list failed

    OrderWaitList *m_orders = nullptr;
    std::unique_ptr<PhotoListEdits> m_edits;
    std::unique_ptr<OrderRules> m_rules;
    std::unique_ptr<OrderQueue> m_queue;
    std::unique_ptr<WaitListStore> m_store;
    PhotoIntake::IntakeRun *m_intake = nullptr;
    PhotoListFillRun *m_fill = nullptr;

    ProductTabsWidget *m_tabs = nullptr;
    QStackedWidget *m_optionStack = nullptr;
    QTableView *m_optionGrid = nullptr;
    OptionGridModel *m_optionModel = nullptr;
    QWidget *m_printPanel = nullptr;
    QComboBox *m_printType = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_printSize = nullptr;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    QComboBox *m_unit = nullptr;
    QComboBox *m_coating = nullptr;
    QComboBox *m_border = nullptr;
    QLabel *m_optionCaption = nullptr;
    QComboBox *m_printOption = nullptr;
    QComboBox *m_quantity = nullptr;
    QPushButton *m_applyAll = nullptr;
    QLineEdit *m_summary = nullptr;
    QToolButton *m_favoriteButton = nullptr;
    QFrame *m_favoritesPanel = nullptr;
    QTableWidget *m_favoriteList = nullptr;
    QLineEdit *m_favoriteTitle = nullptr;
    QPlainTextEdit *m_requirements = nullptr;
    QLineEdit *m_customerName = nullptr;
    QLineEdit *m_nameTemplate = nullptr;
    QCheckBox *m_addFavorite = nullptr;
    QCheckBox *m_perFolder = nullptr;
    QCheckBox *m_subfolders = nullptr;
    QCheckBox *m_addFiles = nullptr;
    QPushButton *m_queueButton = nullptr;
    QWebEngineView *m_preview = nullptr;
    QStackedWidget *m_previewStack = nullptr;
    QLabel *m_previewPicture = nullptr;
    QString m_previewPath;
    FolderTreeWidget *m_folderTree = nullptr;
    QStackedWidget *m_photoStack = nullptr;
    DropHintWidget *m_photoHint = nullptr;
    DropTableView *m_photoList = nullptr;
    QProgressBar *m_fillProgress = nullptr;
    PhotoListModel *m_photoModel = nullptr;
    QTableView *m_waitList = nullptr;
    OrderWaitListModel *m_waitModel = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_dueDate = nullptr;
    QLineEdit *m_dueDateField = nullptr;
    QCheckBox *m_dueDateFixed = nullptr;
    QLabel *m_unpaid = nullptr;
    QLabel *m_points = nullptr;
    QLabel *m_orderTotal = nullptr;

    // the transmission run and its list
    TransmissionRun *m_run = nullptr;
    PaymentHandOver m_handOver;
    PaymentStep m_paymentStep;
    int m_completionMs = 10000;
    QPushButton *m_transButton = nullptr;
    QPushButton *m_retryButton = nullptr;
    QTableView *m_transmissionList = nullptr;
    TransmissionListModel *m_transmissionModel = nullptr;
    QLabel *m_transferStatus = nullptr;
    QProgressBar *m_transferProgress = nullptr;
};
