#pragma once

#include <QDialog>
#include <QTimer>

class QLineEdit;
class QToolButton;
class QWebEngineView;
struct AppContext;
struct PaymentHandOver;

// frmDeliveryAddr ("배송지 정보 입력"): a recipient, telephone and address other than the
// customer's own. The post code and first address line come from the lab's post code search,
// loaded into a tiny browser that opens the search as its own window. "확 인" writes the
// address into the hand-over's d_ fields; the close box writes nothing.
class DeliveryAddrDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PollMilliseconds = 500;

    DeliveryAddrDialog(AppContext &context, PaymentHandOver &parentForm, QWidget *parent = nullptr);
    ~DeliveryAddrDialog() override;

    // Fills the fields from the hand-over or the customer's own address; exec() does it first.
    void prepare();
    int exec() override;
    // Opens the post code search and waits for its two fields.
    void searchPostcode();
    bool searching() const { return m_poll.isActive(); }
    QWebEngineView *searchBrowser() const { return m_browser; }

private:
    void confirm();
    void pollSearch();

    AppContext &m_context;
    PaymentHandOver &m_parentForm;
    QWebEngineView *m_browser = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_tel = nullptr;
    QLineEdit *m_zip = nullptr;
    QLineEdit *m_addr1 = nullptr;
    QLineEdit *m_addr2 = nullptr;
    QToolButton *m_search = nullptr;
    QTimer m_poll;
};
