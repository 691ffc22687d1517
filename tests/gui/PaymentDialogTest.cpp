// The payment dialogs offscreen against the lab stand-in and its real payment pages: the order
// payment's frames and choices, paying online on the gateway page by card and bank transfer,
// refused and abandoned, a record that fails and is made at the next opening, the free payment
// and the point charge, and the delivery address with the post code search.
#include "../support/RecordingPrompter.h"
#include "../integration/LabFixture.h"

#include "account/LoginService.h"
#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"
#include "payment/DeliveryAddrDialog.h"
#include "payment/OnlinePaymentWindow.h"
#include "payment/PaymentDialog.h"
#include "payment/PendingPayments.h"
#include "payment/PointChargeDialog.h"
#include "payment/UserPaymentDialog.h"
#include "ui/BrowserWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <functional>
#include <iostream>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// gtest uses this overload when printing a QString in a failed assertion, so the message shows the
// text instead of raw bytes.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Timeout, in milliseconds, for page loads and for each JavaScript answer.
constexpr int kPageTimeout = 30000;

QVariant runJs(QWebEnginePage *page, const QString &script)
{
    // runJavaScript answers asynchronously. The shared state keeps the flag and value alive if the
    // callback arrives after this function has returned.
    auto state = std::make_shared<std::pair<bool, QVariant>>();
    page->runJavaScript(script, [state](const QVariant &v) {
        state->first = true;
        state->second = v;
    });
    if (!QTest::qWaitFor([&] { return state->first; }, kPageTimeout))
        ADD_FAILURE() << "no answer from the page to " << script.toStdString();
    // On a timeout the failure is recorded and an empty QVariant is returned.
    return state->second;
}

// Waits until the window shows the page at `path`, completely loaded.
bool waitForPage(const QPointer<BrowserWindow> &window, const QString &path)
{
    return QTest::qWaitFor(
        [&] {
            // The QPointer turns null when the window is destroyed, which makes the check false.
            // The path compare ignores case. Each poll also asks the page for its readyState.
            return window && window->url().path().compare(path, Qt::CaseInsensitive) == 0 && !window->isLoading()
                && runJs(window->page(), u"document.readyState"_s).toString() == u"complete";
        },
        kPageTimeout);
}

// Names of the controls a keyboard or screen reader user could not find: no accessible name, no
// caption of their own and no label naming them, or out of the Tab order.
QStringList unreachableControls(QWidget *root)
{
    // Controls are buttons, line edits, combo boxes and item views. Hidden ones and the pieces
    // inside a combo or view are skipped. The rest count as named through an accessible name, a
    // button caption, or a label whose buddy they are.
    QStringList missing;
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w);
        if (!control || !w->isVisibleTo(root))
            continue;
        bool part = false;  // a piece of a grid or drop-down, named with it
        // Walks ancestors up to, but not including, root.
        for (QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
            part = part || qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractItemView *>(p);
        if (part)
            continue;
        bool named = !w->accessibleName().isEmpty();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            named = named || !b->text().isEmpty();
        for (QLabel *l : labels)
            named = named || l->buddy() == w;
        // Click-only focus lacks the TabFocus bit, so such a control is reported as out of the Tab
        // order.
        if (!named || !(w->focusPolicy() & Qt::TabFocus))
            missing << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    }
    return missing;
}

void saveShot(QWidget *w, const QString &name)
{
    // Pending layout and paint events are run first, so the grab shows the current state.
    QApplication::processEvents();
    // The image is written next to the test executable, and its path is printed to the log.
    const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
    w->grab().save(path);
    std::cout << "[ INFO     ] " << name.toStdString() << " rendered to " << path.toStdString() << std::endl;
}

// The first order has a priced print line and a zero-priced option line; the second has one priced
// option line. The defaults give 6000 + 4000 = 10000 of goods.
QList<PaymentOrder> twoOrders(qint64 first = 6000, qint64 second = 4000)
{
    using L = PaymentOrderLine;
    return {{{{L::PrintKind, u"P46"_s, u"4x6"_s, QString(), first}, {L::OptionKind, QString(), QString(), u"유광"_s, 0}}},
            {{{L::OptionKind, QString(), QString(), u"앨범A"_s, second}}}};
}

// Removes itself when the test ends, however it ends.
struct Cleanup {
    std::function<void()> run;
    // Runs in the destructor, so the cleanup also happens when a fatal assertion leaves the test
    // early.
    ~Cleanup() { run(); }
};

class PaymentGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // kept payments go to this process's own data folder (see the GUI test environment)
        ASSERT_TRUE(PendingPayments::defaultPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        // A free port is picked first and passed to the lab, so the settings can point at its web
        // pages.
        s_webPort = labtest::unusedPort(u"127.0.0.1"_s);
        labtest::startSuiteLab(s_lab, u"2018-09-03 10:15:30"_s, {"--web-port", std::to_string(s_webPort)});
        if (!s_lab)
            return;
        // The web server is probed up to 100 times, each try waiting up to 100 ms plus a 50 ms
        // pause, about 15 s at most. The suite goes on even if no connection was made.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(s_lab->host, quint16(s_webPort));
            if (probe.waitForConnected(100))
                break;
            QTest::qWait(50);
        }
    }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }

    void SetUp() override
    {
        ASSERT_NE(s_lab, nullptr);
        m_settings.mainConnectionString = s_lab->connectionString();
        m_settings.SMSIP = s_lab->host;
        m_settings.site.webPort = s_webPort;
        // Payments kept by an earlier test would otherwise be recorded when this test's first
        // dialog opens.
        QFile::remove(PendingPayments::defaultPath());
    }
    void TearDown() override
    {
        // Browser windows left open by a failed test are closed, so they cannot be found by the
        // next test.
        for (BrowserWindow *w : BrowserWindow::openWindows())
            w->close();
        QFile::remove(PendingPayments::defaultPath());
    }

    void logIn(const QString &user, const QString &password)
    {
        LoginService login(m_db, m_prompter, m_userSettings, nullptr);
        ASSERT_TRUE(login.logIn({user, password, false, false, false}, m_user).loggedIn)
            << m_prompter.texts().join(u" | "_s).toStdString();
        // The login's own messages are cleared, so each test sees only messages raised after it.
        m_prompter.clear();
    }

    QStringList column(const QString &sql)
    {
        QStringList values;
        EXPECT_TRUE(m_db.openMainConnection());
        {
            // The recordset is scoped so it is destroyed before the connection closes.
            DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
            for (; !rs.eof(); rs.moveNext()) {
                QStringList row;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    row << rs.text(i);
                // The fields of a row are joined with '|', so a three-column row compares as
                // "14000|CARD|<uid>".
                values << row.join(u'|');
            }
        }
        m_db.closeConnection();
        return values;
    }
    // Returns the first row, or an empty string when the query returns none.
    QString scalar(const QString &sql) { return column(sql).value(0); }

    // Writes straight to the lab's SQLite file, bypassing the gateway. The 10 s busy timeout waits
    // out locks held by the running lab.
    void labSql(const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(s_lab->rootPath() + u"/lab.db"_s).constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    template<typename T>
    T *find(QWidget *w, const QString &name)
    {
        T *child = w->findChild<T *>(name);
        // A missing child is recorded with its name, but the test goes on with the null pointer.
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    QString text(QWidget *w, const QString &name) { return find<QLabel>(w, name)->text(); }

    // Starts the online payment of the dialog and waits until the form on the start page is filled.
    QPointer<BrowserWindow> startOnline(QWidget *dialog, OnlinePaymentWindow *online, const QString &button)
    {
        find<QPushButton>(dialog, button)->click();
        QPointer<BrowserWindow> window = online->window();
        EXPECT_NE(window, nullptr);
        // The window is returned only after the start page has filled its form.
        EXPECT_TRUE(QTest::qWaitFor([&] { return online->formFilled(); }, kPageTimeout));
        return window;
    }

    // On the start page "결제하기", then the gateway's choices and its button.
    void payOnGateway(const QPointer<BrowserWindow> &window, const QString &gatewayPath, const QString &method,
                      const QString &outcome, const QString &shot = {})
    {
        ASSERT_TRUE(window);
        // The start page's pay button leads to the gateway page, whose radio inputs pick the
        // method and outcome before its approve button is clicked.
        runJs(window->page(), u"document.getElementById('paybutton').click()"_s);
        ASSERT_TRUE(waitForPage(window, gatewayPath)) << window->url().toString().toStdString();
        if (!shot.isEmpty())
            saveShot(window, shot);
        runJs(window->page(), u"document.querySelector('input[name=paymethod][value=%1]').checked=true;"
                              u"document.querySelector('input[name=outcome][value=%2]').checked=true;"
                              u"document.getElementById('approve').click();"_s.arg(method, outcome));
    }

    // Counts approved gateway rows, so a test can compare the count before and after a payment.
    qint64 approvedCharges() { return scalar(u"select count(*) from PgTransaction where ResultCode='00'"_s).toLongLong(); }

    static labtest::LabProcess *s_lab;
    static int s_webPort;
    QTemporaryDir m_dir;
    AppSettings m_settings;
    RecordingPrompter m_prompter;
    DbGateway m_db{m_settings, m_prompter};
    UserSettings m_userSettings{m_dir.filePath(u"user.ini"_s)};
    UserContext m_user;
    // Declared last, since it is built from all the members above it.
    AppContext m_context{m_settings, m_userSettings, m_user, m_db, m_prompter, nullptr};
};

labtest::LabProcess *PaymentGui::s_lab = nullptr;
int PaymentGui::s_webPort = 0;

TEST_F(PaymentGui, OrderPaymentShowsTheOrdersAndFramesAndPaysFromThePrepaidBalance)
{
    logIn(u"studio1"_s, u"studio1"_s);  // 2 % prepayment discount, prepaid credit, points
    PaymentHandOver handOver;
    PaymentDialog dialog(m_context, twoOrders(), handOver);
    dialog.prepare();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.windowTitle(), u"퀼라로 현상소 - 선결제"_s);
    auto *grid = find<QTableWidget>(&dialog, u"orderGrid"_s);
    // The discount column header shows the user's 2 % rate.
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), u"DC(2%)"_s);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), u"4x6/유광"_s);
    EXPECT_EQ(grid->item(0, 1)->text(), u"6,000"_s);
    // 2 % of 6,000 is 120, leaving 5,880.
    EXPECT_EQ(grid->item(0, 2)->text(), u"120"_s);
    EXPECT_EQ(grid->item(0, 3)->text(), u"5,880"_s);
    EXPECT_EQ(text(&dialog, u"freeDeliveryNote"_s), u"[택배]배송은 주문금액 50000원 이상 무료입니다."_s);
    EXPECT_EQ(text(&dialog, u"deliveryAddress"_s), u"06035,서울특별시 강남구 가로수길 45 2층 햇살사진관,햇살사진관,02-3445-1018"_s);
    auto *method = find<QComboBox>(&dialog, u"deliveryMethod"_s);
    EXPECT_EQ(method->currentText(), u"택배선불"_s);
    // The item data is the method name, padded with 100 spaces, followed by its fee "0".
    EXPECT_EQ(method->currentData().toString(), u"택배선불"_s + QString(100, u' ') + u"0"_s);

    // The credit function's value is negated, and the remaining balance below is worked from that.
    const qint64 credit = -scalar(u"select dbo.FNCurAmountForClient('3010018','2018-09-03')"_s).toLongLong();
    const qint64 points = scalar(u"select dbo.fncurPointForClient('7')"_s).toLongLong();
    // goods 10,000 below the free amount: the lab's fee of 4,000
    EXPECT_EQ(text(&dialog, u"deliveryFee"_s), u"4,000"_s);
    // 10,000 of goods plus the 4,000 fee gives 14,000.
    EXPECT_EQ(text(&dialog, u"amount"_s), u"14,000"_s);
    // The discount is taken on the goods only: 2 % of 10,000 is 200.
    EXPECT_EQ(text(&dialog, u"discount"_s), u"200"_s);
    // 14,000 − 200 = 13,800.
    EXPECT_EQ(find<QLineEdit>(&dialog, u"payAmount"_s)->text(), u"13,800"_s);
    EXPECT_EQ(text(&dialog, u"prepaidCurrent"_s), PaymentRules::amountText(credit));
    EXPECT_EQ(text(&dialog, u"prepaidToPay"_s), u"13,800"_s);
    EXPECT_EQ(text(&dialog, u"prepaidAfter"_s), PaymentRules::amountText(credit - 14000));
    EXPECT_TRUE(find<QPushButton>(&dialog, u"prepaidButton"_s)->isEnabled());
    // Points pay the full 14,000, with no discount.
    EXPECT_EQ(text(&dialog, u"pointToPay"_s), u"14,000"_s);
    EXPECT_EQ(text(&dialog, u"pointAfter"_s), PaymentRules::amountText(points - 14000));
    EXPECT_TRUE(find<QPushButton>(&dialog, u"pointButton"_s)->isEnabled());
    EXPECT_EQ(find<QPushButton>(&dialog, u"closeButton"_s)->text(), u"나중에 결제하기"_s);
    EXPECT_EQ(find<QPushButton>(&dialog, u"onlineButton"_s)->text(), u"결제계좌보기"_s);
    EXPECT_FALSE(find<QWidget>(&dialog, u"busyPanel"_s)->isVisible());
    // An empty list means every visible control is named and reachable with Tab.
    EXPECT_EQ(unreachableControls(&dialog), QStringList{});
    saveShot(&dialog, u"payment-dialog.png"_s);

    // collect on delivery: no fee; choosing the prepaid courier again brings it back
    method->setCurrentIndex(1);
    EXPECT_EQ(text(&dialog, u"deliveryFee"_s), u"0"_s);
    EXPECT_EQ(text(&dialog, u"amount"_s), u"10,000"_s);
    method->setCurrentIndex(0);
    // Going back to index 0 restores the fee, and index 2 is then the method handed over below.
    method->setCurrentIndex(2);

    // The queued answer accepts the confirmation that follows the click.
    m_prompter.answers.enqueue(true);
    find<QPushButton>(&dialog, u"prepaidButton"_s)->click();
    // With method 2 the fee is 0, so 10,000 − 200 = 9,800.
    EXPECT_EQ(m_prompter.texts(), QStringList{u"9,800원이 [선입금]으로 결제 처리 됩니다.\r\n\r\n결제 하시겠습니까?"_s});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(handOver.bPrePayment);
    EXPECT_EQ(handOver.OrderDC, 200);
    EXPECT_EQ(handOver.Deliverymethod, 2);
    EXPECT_EQ(handOver.DeliveryAmount, 0);
    EXPECT_FALSE(handOver.bPaymentCancel);
}

TEST_F(PaymentGui, PointPaymentRecordsOneUsePerOrderAndTheCloseBoxAbandons)
{
    logIn(u"studio1"_s, u"studio1"_s);
    const qint64 before = scalar(u"select dbo.fncurPointForClient('7')"_s).toLongLong();
    PaymentHandOver handOver;
    {
        PaymentDialog dialog(m_context, twoOrders(), handOver);
        dialog.prepare();
        dialog.show();
        // No answer is queued here, yet the point payment still goes through, as the recorded uses
        // show.
        find<QPushButton>(&dialog, u"pointButton"_s)->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(m_prompter.texts(), QStringList{u"14,000원이 [적립금]으로 결제 처리 됩니다.\r\n\r\n결제 하시겠습니까?"_s});
    // One point use is recorded per order, comma-separated.
    const QStringList uses = handOver.PointUID.split(u',');
    ASSERT_EQ(uses.size(), 2);
    // The two uses together make 14,000, which is the drop in the balance checked next.
    EXPECT_EQ(column(u"select RemovePoint from CustomerPointTBL where uid in ("_s + handOver.PointUID + u") order by uid"_s),
              (QStringList{u"10000"_s, u"4000"_s}));
    EXPECT_EQ(scalar(u"select dbo.fncurPointForClient('7')"_s).toLongLong(), before - 14000);

    PaymentHandOver cancelled;
    PaymentDialog dialog(m_context, twoOrders(), cancelled);
    dialog.prepare();
    dialog.show();
    // Closing the dialog without paying sets the cancel flag.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(cancelled.bPaymentCancel);
}

TEST_F(PaymentGui, OnlineOrderPaymentOnTheGatewayPages)
{
    logIn(u"studio2"_s, u"Studio2"_s);  // must pay first, no discount
    struct Case {
        QString method, outcome;  // outcome "close": the window is closed before paying
    };
    // each approved payment leaves studio2 more prepaid credit; after the second it covers these orders
    const Case cases[] = {{u"VCARD"_s, u"decline"_s}, {QString(), u"close"_s}, {u"CARD"_s, u"approve"_s},
                          {u"DIRECTBANK"_s, u"approve"_s}};
    for (const Case &c : cases) {
        // Each case's failures are tagged with its method and outcome.
        SCOPED_TRACE((c.method + u' ' + c.outcome).toStdString());
        m_prompter.clear();
        const qint64 chargedBefore = approvedCharges();
        const QString settlementsBefore = scalar(u"select count(*) from acptSettleINFO"_s);
        PaymentHandOver handOver;
        PaymentDialog dialog(m_context, twoOrders(), handOver);
        dialog.prepare();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // For this user both buttons read differently than for studio1.
        EXPECT_EQ(find<QPushButton>(&dialog, u"onlineButton"_s)->text(), u"결제하기"_s);
        EXPECT_EQ(find<QPushButton>(&dialog, u"closeButton"_s)->text(), u"취 소"_s);

        const QPointer<BrowserWindow> window = startOnline(&dialog, dialog.onlinePayment(), u"onlineButton"_s);
        ASSERT_TRUE(window);
        EXPECT_EQ(m_prompter.texts(), QStringList{u"14,000원이 결제 처리 됩니다.\r\n\r\n결제 하시겠습니까?"_s});
        // The payment window has a fixed size and no maximize button.
        EXPECT_EQ(window->size(), QSize(660, 690));
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_TRUE(window->isWindow());
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(runJs(window->page(), PageScript::readFields({u"buyername"_s, u"customeruid"_s, u"oid"_s, u"price"_s}))
                      .toMap()
                      .value(u"buyername"_s)
                      .toString(),
                  u"꽃담스튜디오"_s);
        // The start page's form carries the logged-in client's uid.
        EXPECT_EQ(runJs(window->page(), u"document.getElementsByName('customeruid')[0].value"_s).toString(), u"8"_s);
        EXPECT_TRUE(find<QWidget>(&dialog, u"busyPanel"_s)->isVisible());
        EXPECT_FALSE(find<QPushButton>(&dialog, u"onlineButton"_s)->isEnabled());
        if (c.method == u"CARD")
            saveShot(&dialog, u"payment-dialog-paying.png"_s);

        // the start page takes the payment: the dialog stays
        m_prompter.clear();
        // While the start page holds the payment, reject keeps the dialog open and tells the user.
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m_prompter.texts(), QStringList{u"결제가 진행 중 입니다."_s});
        EXPECT_FALSE(handOver.bPaymentCancel);
        m_prompter.clear();

        if (c.outcome == u"close") {
            window->close();
            // Closing the window re-enables the button and hides the busy panel, and nothing is
            // charged or recorded.
            EXPECT_TRUE(QTest::qWaitFor([&] { return find<QPushButton>(&dialog, u"onlineButton"_s)->isEnabled(); }, 5000));
            EXPECT_FALSE(find<QWidget>(&dialog, u"busyPanel"_s)->isVisible());
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(m_prompter.texts(), QStringList{});
            EXPECT_EQ(approvedCharges(), chargedBefore);
            EXPECT_EQ(scalar(u"select count(*) from acptSettleINFO"_s), settlementsBefore);
            continue;
        }
        payOnGateway(window, u"/cart/kivo_gateway.asp"_s, c.method, c.outcome,
                     c.method == u"CARD" ? u"payment-gateway-page.png"_s : QString());
        if (c.outcome == u"decline") {
            // A declined payment is reported once, and the dialog stays ready for another try.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !m_prompter.messages.isEmpty(); }, kPageTimeout));
            EXPECT_EQ(m_prompter.texts(), QStringList{u"결제 실패"_s});
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(find<QPushButton>(&dialog, u"onlineButton"_s)->isEnabled());
            EXPECT_FALSE(find<QWidget>(&dialog, u"busyPanel"_s)->isVisible());
            EXPECT_EQ(approvedCharges(), chargedBefore);
            EXPECT_EQ(scalar(u"select count(*) from acptSettleINFO"_s), settlementsBefore);
            dialog.reject();  // the result page takes nothing: the dialog may close
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_TRUE(handOver.bPaymentCancel);
            continue;
        }
        // An approved payment closes the dialog by itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kPageTimeout));
        EXPECT_EQ(m_prompter.texts(), QStringList{u"결제 성공"_s});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }, 5000));  // closed with the dialog
        const QStringList uids = handOver.SettlementUID.split(u',');
        // Three settlements are made, one per order plus one for the delivery fee: 6,000, 4,000
        // and 4,000.
        ASSERT_EQ(uids.size(), 3);
        EXPECT_FALSE(handOver.chkPaymentErrorUID.isEmpty());
        EXPECT_EQ(handOver.Deliverymethod, 0);
        EXPECT_EQ(handOver.DeliveryAmount, 4000);
        // what the gateway charged is what the lab recorded, once
        EXPECT_EQ(approvedCharges(), chargedBefore + 1);
        const QString tid = scalar(u"select ReturnID from acptSettleINFO where uid="_s + uids[0]);
        // The gateway row and all three settlements carry the same error-check uid.
        EXPECT_EQ(scalar(u"select Amount, PayMethod, ChkPaymentErrorUID from PgTransaction where Tid='"_s + tid + u"'"_s),
                  u"14000|"_s + c.method + u'|' + handOver.chkPaymentErrorUID);
        EXPECT_EQ(column(u"select uid, SettleAmount, PaymentErrorUID from acptSettleINFO where ReturnID='"_s + tid
                         + u"' order by uid"_s),
                  (QStringList{uids[0] + u"|6000|"_s + handOver.chkPaymentErrorUID,
                               uids[1] + u"|4000|"_s + handOver.chkPaymentErrorUID,
                               uids[2] + u"|4000|"_s + handOver.chkPaymentErrorUID}));
        // The income rows add up to the 14,000 charged.
        EXPECT_EQ(scalar(u"select sum(Income) from Income where SettlementUID in ("_s + handOver.SettlementUID + u")"_s),
                  u"14000"_s);
        // The first four characters of Doc depend on the method, card or bank transfer.
        EXPECT_EQ(scalar(u"select Doc from Income where SettlementUID="_s + uids[0]).left(4),
                  c.method == u"CARD" ? u"카드결제"_s : u"실시간계"_s);
    }
}

TEST_F(PaymentGui, PaymentTakenWhileItsRecordFailsIsToldPlainlyAndRecordedOnceAtTheNextOpening)
{
    logIn(u"studio2"_s, u"Studio2"_s);
    // The trigger aborts every Income insert with this text, so recording fails after the gateway
    // has approved.
    labSql("CREATE TRIGGER refuse_income BEFORE INSERT ON Income BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    // IF EXISTS lets the cleanup run after the test has already dropped the trigger itself.
    Cleanup dropTrigger{[this] { labSql("DROP TRIGGER IF EXISTS refuse_income"); }};
    const qint64 chargedBefore = approvedCharges();
    PaymentHandOver handOver;
    {
        // more than the prepaid credit earlier payments may have left: the online payment is offered
        PaymentDialog dialog(m_context, twoOrders(26000, 14000), handOver);
        // 26,000 + 14,000 + 4,000 fee = 44,000, the amount the message reports.
        dialog.prepare();
        dialog.show();
        const QPointer<BrowserWindow> window = startOnline(&dialog, dialog.onlinePayment(), u"onlineButton"_s);
        m_prompter.clear();
        payOnGateway(window, u"/cart/kivo_gateway.asp"_s, u"CARD"_s, u"approve"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kPageTimeout));
    }
    labSql("DROP TRIGGER refuse_income");
    EXPECT_EQ(approvedCharges(), chargedBefore + 1);
    // The newest approved row is the payment just made.
    const QString tid = scalar(u"select Tid from PgTransaction where ResultCode='00' order by UID desc"_s);
    // Exactly two messages: the database error, then the plain account of what was taken.
    ASSERT_EQ(m_prompter.messages.size(), 2);
    EXPECT_EQ(m_prompter.messages[0].title, u"Error 확인"_s);
    EXPECT_TRUE(m_prompter.messages[0].text.contains(u"disk I/O error"_s));
    EXPECT_EQ(m_prompter.messages[1].text,
              u"결제는 승인되었으나 결제내역을 저장하지 못했습니다.\r\n\r\n거래번호: "_s + tid
                  + u"\r\n결제금액: 44,000원\r\n결제수단: CARD\r\n\r\n"
                    u"결제내역은 이 컴퓨터에 보관되어 다음 결제 또는 로그인 때 한 번만 저장됩니다.\r\n같은 금액을 다시 결제하지 마세요."_s);
    EXPECT_FALSE(m_prompter.texts().contains(u"결제 성공"_s));
    EXPECT_TRUE(handOver.SettlementUID.isEmpty());  // the run does not send unpaid orders as paid
    EXPECT_EQ(scalar(u"select count(*) from acptSettleINFO where ReturnID='"_s + tid + u"'"_s), u"0"_s);
    // The approved result is kept on disk, with its transaction id, for later recording.
    ASSERT_EQ(PendingPayments().all().size(), 1);
    EXPECT_EQ(PendingPayments().all()[0].result.tid, tid);

    // the next opening records it, and the money shows as prepaid credit
    const qint64 balanceBefore = scalar(u"select dbo.FNCurAmountForClient('3010020','2018-09-03')"_s).toLongLong();
    // The first opening records the kept payment and tells the user once. The second finds nothing
    // to record and says nothing.
    for (int opening = 0; opening < 2; ++opening) {
        m_prompter.clear();
        PaymentHandOver next;
        PaymentDialog dialog(m_context, twoOrders(26000, 14000), next);
        dialog.prepare();
        EXPECT_EQ(m_prompter.texts().size(), opening == 0 ? 1 : 0);
        dialog.reject();
    }
    EXPECT_TRUE(PendingPayments().all().isEmpty());
    // The late recording makes the same three settlements a live payment would.
    EXPECT_EQ(column(u"select SettleAmount from acptSettleINFO where ReturnID='"_s + tid + u"' order by uid"_s),
              (QStringList{u"26000"_s, u"14000"_s, u"4000"_s}));
    // The balance value falls by the full 44,000 once the payment is recorded.
    EXPECT_EQ(scalar(u"select dbo.FNCurAmountForClient('3010020','2018-09-03')"_s).toLongLong(), balanceBefore - 44000);
}

TEST_F(PaymentGui, UserPaymentAndPointChargeGoThroughTheirPagesAndClose)
{
    logIn(u"studio2"_s, u"Studio2"_s);
    {
        UserPaymentDialog dialog(m_context);
        dialog.prepare();
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), u"퀼라로 현상소 - 사용자결제"_s);
        EXPECT_EQ(find<QLineEdit>(&dialog, u"balanceBox"_s)->text(),
                  PaymentRules::amountText(scalar(u"select dbo.FNcurAmountForClient('3010020','2018-09-03')"_s).toLongLong()));
        EXPECT_EQ(unreachableControls(&dialog), QStringList{});
        // Amounts of 1000 or less are refused before any page opens.
        dialog.amountBox()->setText(u"999"_s);
        find<QPushButton>(&dialog, u"payButton"_s)->click();
        EXPECT_EQ(m_prompter.texts(), QStringList{u"결제금액이 1000이하 입니다.\r\n\r\n1000원 이하는 결제하실 수 없습니다."_s});
        m_prompter.clear();
        // Text with a thousands separator is accepted as the amount.
        dialog.amountBox()->setText(u"5,000"_s);
        const QPointer<BrowserWindow> window = startOnline(&dialog, dialog.onlinePayment(), u"payButton"_s);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->page()->title(), u"퀼라로 현상소(사용자결제)"_s);
        EXPECT_EQ(runJs(window->page(), u"document.getElementById('cname').textContent"_s).toString(),
                  u"퀼라로 현상소  사용자결제"_s);
        EXPECT_EQ(runJs(window->page(), u"document.getElementsByName('mid')[0].value"_s).toString(), u"QLR301PAY"_s);
        // The amount box is locked while the payment runs.
        EXPECT_FALSE(dialog.amountBox()->isEnabled());
        saveShot(&dialog, u"user-payment-dialog.png"_s);
        // the user closes the window as soon as the result shows, before a poll has read it
        QObject::connect(window.data(), &QWebEngineView::loadFinished, window.data(), [window] {
            if (window->url().path() == u"/cart/kivo_Secureresult.asp")
                window->close();
        });
        payOnGateway(window, u"/cart/kivo_gateway.asp"_s, u"DIRECTBANK"_s, u"approve"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kPageTimeout));
        EXPECT_EQ(m_prompter.texts(), QStringList{u"결제 성공"_s});
    }
    const QString tid = scalar(u"select Tid from PgTransaction where ResultCode='00' order by UID desc"_s);
    const QString settlement = scalar(u"select uid from acptSettleINFO where ReturnID='"_s + tid + u"'"_s);
    EXPECT_EQ(scalar(u"select Amount, Oid, PaymentFlag from PgTransaction where Tid='"_s + tid + u"'"_s), u"5000|-20180903|1"_s);
    // The error-check row points back to the settlement made for this payment.
    EXPECT_EQ(scalar(u"select ReturnUID from chkpaymenterror where UID=(select ChkPaymentErrorUID from PgTransaction"
                     u" where Tid='"_s + tid + u"')"_s),
              settlement);

    logIn(u"studio1"_s, u"studio1"_s);  // uses points, 5 % bonus on charges
    m_prompter.clear();
    const qint64 before = scalar(u"select dbo.fncurPointForClient('7')"_s).toLongLong();
    PointChargeDialog dialog(m_context);
    dialog.prepare();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"퀼라로 현상소-포인트충전"_s);
    EXPECT_EQ(dialog.currentPoints(), before);
    EXPECT_EQ(unreachableControls(&dialog), QStringList{});
    // 15000 is not a multiple of 10000, so it is refused.
    dialog.amountBox()->setText(u"15000"_s);
    find<QPushButton>(&dialog, u"payButton"_s)->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{u"충전금액은 만원 단위로만 입력 하실수 있습니다."_s});
    m_prompter.clear();
    dialog.amountBox()->setText(u"50000"_s);
    // A 5 % bonus on 50,000 gives 50,000 × 1.05 = 52,500 points.
    EXPECT_EQ(find<QLineEdit>(&dialog, u"pointsAfterBox"_s)->text(), PaymentRules::amountText(before + 52500));
    saveShot(&dialog, u"point-charge-dialog.png"_s);
    const QPointer<BrowserWindow> window = startOnline(&dialog, dialog.onlinePayment(), u"payButton"_s);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->url().path(), u"/cart/pelm_user_payment.html"_s);
    EXPECT_EQ(runJs(window->page(), u"document.getElementsByName('price')[0].value"_s).toString(), u"50000"_s);
    // the form page of the point charge carries its title: the dialog stays
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_prompter.texts(), QStringList{u"결제가 진행 중 입니다."_s});
    m_prompter.clear();
    payOnGateway(window, u"/cart/pelm_gateway.asp"_s, u"CARD"_s, u"approve"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kPageTimeout));
    EXPECT_EQ(m_prompter.texts(), QStringList{u"결제 성공"_s});
    // Flow 'pelm' selects the point charge among the approved rows.
    const QString charge = scalar(u"select Tid from PgTransaction where Flow='pelm' and ResultCode='00' order by UID desc"_s);
    EXPECT_EQ(scalar(u"select Amount from PgTransaction where Tid='"_s + charge + u"'"_s), u"50000"_s);
    EXPECT_EQ(scalar(u"select Amount, AddPoint from PrePayment where ReturnID='"_s + charge + u"'"_s), u"50000|52500"_s);
    EXPECT_EQ(scalar(u"select dbo.fncurPointForClient('7')"_s).toLongLong(), before + 52500);
}

TEST_F(PaymentGui, DeliveryAddressTakesThePostcodeSearchAndChecksTheFields)
{
    logIn(u"studio1"_s, u"studio1"_s);
    PaymentHandOver handOver;
    DeliveryAddrDialog dialog(m_context, handOver);
    dialog.prepare();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), u"배송지 정보 입력"_s);
    EXPECT_EQ(find<QLineEdit>(&dialog, u"recipient"_s)->text(), u"햇살사진관"_s);
    EXPECT_EQ(find<QLineEdit>(&dialog, u"address1"_s)->text(), u"서울특별시 강남구 가로수길 45"_s);
    // The search browser is expected at a size of 17 x 5.
    EXPECT_EQ(dialog.searchBrowser()->size(), QSize(17, 5));
    EXPECT_EQ(unreachableControls(&dialog), QStringList{});

    // The search opens in its own window, found among the open windows by its path.
    find<QToolButton>(&dialog, u"postcodeSearch"_s)->click();
    QPointer<BrowserWindow> search;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (BrowserWindow *w : BrowserWindow::openWindows())
                if (w->url().path() == u"/postcode_search.asp")
                    search = w;
            return search != nullptr;
        },
        kPageTimeout));
    ASSERT_TRUE(waitForPage(search, u"/postcode_search.asp"_s));
    runJs(search->page(), u"document.getElementById('q').value='제주시 중앙로';document.getElementById('search').click();"_s);
    // The search is done once exactly one pick link shows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return search && runJs(search->page(), u"document.querySelectorAll('a.pick').length"_s).toInt() == 1; },
        kPageTimeout));
    saveShot(search, u"postcode-search.png"_s);
    runJs(search->page(), u"document.querySelector('a.pick').click()"_s);
    // Picking a result fills the postcode and first address line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<QLineEdit>(&dialog, u"postcode"_s)->text() == u"63122"; }, kPageTimeout));
    EXPECT_EQ(find<QLineEdit>(&dialog, u"address1"_s)->text(), u"제주특별자치도 제주시 중앙로 101"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !search; }, 5000));  // the pick closes the search
    EXPECT_FALSE(dialog.searching());

    auto *ok = find<QPushButton>(&dialog, u"okButton"_s);
    // A recipient of only spaces counts as empty. The hand-over stays untouched while a field is
    // refused.
    find<QLineEdit>(&dialog, u"recipient"_s)->setText(u"  "_s);
    ok->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{u"받는사람이 입력되지 않았습니다."_s});
    EXPECT_TRUE(handOver.d_Name.isEmpty());
    m_prompter.clear();
    find<QLineEdit>(&dialog, u"recipient"_s)->setText(u"한라 신부님"_s);
    find<QLineEdit>(&dialog, u"telephone"_s)->clear();
    ok->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{u"전화번호가 입력되지 않았습니다."_s});
    m_prompter.clear();
    find<QLineEdit>(&dialog, u"telephone"_s)->setText(u"010-9999-0000"_s);
    find<QLineEdit>(&dialog, u"address2"_s)->setText(u"예식장 2층"_s);
    saveShot(&dialog, u"delivery-address-dialog.png"_s);
    // With every field valid, OK copies the fields into the hand-over and closes the dialog.
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(handOver.d_Name, u"한라 신부님"_s);
    EXPECT_EQ(handOver.d_Tel, u"010-9999-0000"_s);
    EXPECT_EQ(handOver.d_Zip, u"63122"_s);
    EXPECT_EQ(handOver.d_Addr1, u"제주특별자치도 제주시 중앙로 101"_s);
    EXPECT_EQ(handOver.d_Addr2, u"예식장 2층"_s);

    // opened again it shows what was entered; the payment dialog shows the address and its fee label
    DeliveryAddrDialog again(m_context, handOver);
    again.prepare();
    EXPECT_EQ(find<QLineEdit>(&again, u"recipient"_s)->text(), u"한라 신부님"_s);
    PaymentDialog payment(m_context, twoOrders(), handOver);
    payment.prepare();
    // The payment dialog shows the address as postcode, both address lines joined by a space,
    // recipient and telephone, separated by commas.
    EXPECT_EQ(text(&payment, u"deliveryAddress"_s), u"63122,제주특별자치도 제주시 중앙로 101 예식장 2층,한라 신부님,010-9999-0000"_s);
}

} // namespace
