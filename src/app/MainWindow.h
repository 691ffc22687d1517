#pragma once

#include "ledger/RptDayListDialog.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class PopupNoticesWidget;
struct AppContext;

// The program's frame: a multi-document window with the menus, the toolbar with the customer's
// code and name at its right end, and the status bar. Every view is opened by LoadForm_Select.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(AppContext &context, const QString &commandLine, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The load sequence: command line, size, database test, login, then the customer's start
    // (notice board, order entry, pop-up notices). False when the program is to end.
    bool load();
    bool closeMe() const { return m_closeMe; }

    // Opens the view of `key`: a child window (one per key, brought forward when open) or a
    // modal dialog that has closed when the call returns. Unknown keys do nothing.
    void LoadForm_Select(const QString &key);
    // Closes every open window except the main window.
    void UnloadChilds();
    // Prints the work order sheet of one order without a preview. False when nothing was printed.
    bool PrintarWorksheetA4(qint64 AUID, const QString &curFolder);

    // "로그아웃": after a confirmation the child windows close and the login runs again.
    void logout();

    QMdiArea *mdiArea() const { return m_mdi; }
    // "adscode(customerName)"; "()" before the first login.
    QString customerLabelText() const;
    const QList<PopupNoticesWidget *> &popupBrowsers() const { return m_popupBrowsers; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void SetTBMenu();
    void buildStatusBar();
    void restoreSize();
    void storeSize();
    bool logIn();
    void showCustomer();
    void updateCaption();
    void updateClock();
    void updateLockPanels();
    void showPopupNotices();
    void chargePoints();
    void showPaymentEntries();
    void closeActiveChild();

    QMdiSubWindow *findChildWindow(const QString &name) const;
    void openChildWindow(const QString &key, const QString &caption, int icon);
    QWidget *createChildView(const QString &key, const QString &caption, int icon);
    void runModalView(const QString &key);
    // A report handed over by the report dialog, in a maximized child window of its own.
    void openReportPreview(RptDayListDialog::Preview preview, const QIcon &icon);

    AppContext &m_context;
    QString m_commandLine;
    bool m_closeMe = false;

    QMdiArea *m_mdi = nullptr;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_customerStrip = nullptr;
    QList<QMenu *> m_customerMenus;  // shown once a customer has logged in
    QAction *m_chargePointsAction = nullptr;
    QAction *m_toolbarChargePoints = nullptr;
    QList<QLabel *> m_panels;        // the status bar's twelve panels, left to right
    bool m_insertMode = true;
    bool m_numLock = true;
    bool m_capsLock = false;
    bool m_scrollLock = false;
    QList<PopupNoticesWidget *> m_popupBrowsers;
    QPointer<QMdiSubWindow> m_orderEntry;
};
