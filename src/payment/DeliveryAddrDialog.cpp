/*
 * A modal dialog for the delivery address of a payment. It fills its fields from the
 * PaymentHandOver form's d_ fields through DeliveryAddress::opening. It lets the user search for a
 * postcode in an embedded web page, and writes the fields back to the form only when
 * DeliveryAddress::check finds nothing to refuse. The postcode and first address line are
 * read-only; a timer fills them by polling the search page until both values appear. The starting
 * values are loaded only by prepare, which exec runs.
 */
#include "payment/DeliveryAddrDialog.h"

#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "payment/DeliveryAddress.h"
#include "payment/PaymentHandOver.h"
#include "ui/BrowserWindow.h"
#include "ui/FocusColours.h"
#include "ui/WindowHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// Each field is capped at its DeliveryAddress limit. A non-editable field stays read-only, so the
// postcode and first address line can only come from the search.
QLineEdit *field(QWidget *parent, const QString &name, int limit, bool editable)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(limit);
    edit->setReadOnly(!editable);
    return edit;
}

} // namespace

DeliveryAddrDialog::DeliveryAddrDialog(AppContext &context, PaymentHandOver &parentForm, QWidget *parent)
    : QDialog(parent), m_context(context), m_parentForm(parentForm)
{
    setObjectName(u"frmDeliveryAddr"_s);
    setWindowTitle(u"배송지 정보 입력"_s);
    setModal(true);

    // The search page only lives here; the user works in the window it opens.
    m_browser = new QWebEngineView(this);
    m_browser->setObjectName(u"postcodeBrowser"_s);
    m_browser->setPage(new BrowserPage(this, m_browser));
    m_browser->setFocusPolicy(Qt::NoFocus);
    m_browser->setAccessibleName(u"우편번호 검색 페이지"_s);
    // The view belongs to no layout, so it keeps this fixed 17 by 5 box at the dialog's top-left
    // corner.
    m_browser->setGeometry(0, 0, 17, 5);

    m_name = field(this, u"recipient"_s, DeliveryAddress::NameLimit, true);
    m_tel = field(this, u"telephone"_s, DeliveryAddress::TelLimit, true);
    m_zip = field(this, u"postcode"_s, DeliveryAddress::ZipLimit, false);
    m_addr1 = field(this, u"address1"_s, DeliveryAddress::AddressLimit, false);
    m_addr2 = field(this, u"address2"_s, DeliveryAddress::AddressLimit, true);
    m_addr2->setAccessibleName(u"상세주소"_s);

    m_search = new QToolButton(this);
    m_search->setObjectName(u"postcodeSearch"_s);
    m_search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_search->setText(u"우편번호 검색"_s);
    m_search->setToolTip(u"우편번호 검색"_s);
    m_search->setAccessibleName(u"우편번호 검색"_s);
    m_search->setFocusPolicy(Qt::StrongFocus);

    // The caption text also becomes its field's accessible name; m_addr2 has no caption and is
    // given its name separately.
    const auto caption = [this](const QString &text, QLineEdit *buddy, bool marked) {
        auto *label = new QLabel((marked ? u"※"_s : QString()) + text, this);
        label->setBuddy(buddy);
        buddy->setAccessibleName(text);
        return label;
    };
    auto *grid = new QGridLayout;
    grid->addWidget(caption(u"받는사람:"_s, m_name, true), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(caption(u"전화:"_s, m_tel, true), 1, 0);
    grid->addWidget(m_tel, 1, 1, 1, 2);
    grid->addWidget(caption(u"우편번호:"_s, m_zip, false), 2, 0);
    grid->addWidget(m_zip, 2, 1);
    grid->addWidget(m_search, 2, 2, Qt::AlignLeft);
    grid->addWidget(caption(u"주소:"_s, m_addr1, true), 3, 0);
    grid->addWidget(m_addr1, 3, 1, 1, 2);
    grid->addWidget(m_addr2, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *ok = new QPushButton(u"확 인"_s, this);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    // The hidden browser has NoFocus, so tabbing runs only through the fields, the search button
    // and OK.
    setTabOrder(m_name, m_tel);
    setTabOrder(m_tel, m_zip);
    setTabOrder(m_zip, m_search);
    setTabOrder(m_search, m_addr1);
    setTabOrder(m_addr1, m_addr2);
    setTabOrder(m_addr2, ok);

    m_poll.setInterval(PollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &DeliveryAddrDialog::pollSearch);
    connect(m_search, &QToolButton::clicked, this, &DeliveryAddrDialog::searchPostcode);
    connect(ok, &QPushButton::clicked, this, &DeliveryAddrDialog::confirm);
    // Stopping the poll on every way of closing keeps the timer quiet while the dialog is hidden,
    // and a late answer then finds the timer inactive and is ignored.
    connect(this, &QDialog::finished, this, [this] { m_poll.stop(); });
    FocusColours::install(this);
}

DeliveryAddrDialog::~DeliveryAddrDialog() = default;

int DeliveryAddrDialog::exec()
{
    // prepare runs at every exec, so each opening reloads the fields from the parent form and
    // drops edits left over from a cancelled earlier session.
    prepare();
    return QDialog::exec();
}

void DeliveryAddrDialog::prepare()
{
    const DeliveryAddress entered{m_parentForm.d_Name, m_parentForm.d_Tel, m_parentForm.d_Zip, m_parentForm.d_Addr1,
                                  m_parentForm.d_Addr2};
    const DeliveryAddress start = DeliveryAddress::opening(entered, m_context.user);
    m_name->setText(start.name);
    m_tel->setText(start.tel);
    m_zip->setText(start.zip);
    m_addr1->setText(start.addr1);
    m_addr2->setText(start.addr2);
    adjustSize();
    centreWindow(this, 1);
    m_browser->raise();
    // The view is raised after the layout is sized, then focus goes to the recipient name as the
    // first field in the tab order.
    m_name->setFocus();
}

void DeliveryAddrDialog::searchPostcode()
{
    // Each click reloads the search page and restarts the poll, so an earlier search that is still
    // open is replaced.
    m_browser->load(QUrl(m_context.settings.webBaseUrl() + u"/postcode.asp"_s));
    m_poll.start();
}

void DeliveryAddrDialog::pollSearch()
{
    // The script answers later. The QPointer becomes null if the dialog is destroyed first, and an
    // inactive timer means the dialog finished or the result was already taken.
    QPointer<DeliveryAddrDialog> self(this);
    m_browser->page()->runJavaScript(PageScript::readFields({u"zipcode"_s, u"addr1"_s}), [self](const QVariant &answer) {
        if (!self || !self->m_poll.isActive())
            return;
        const QVariantMap read = answer.toMap();
        const QString zip = read.value(u"zipcode"_s).toString();
        const QString addr1 = read.value(u"addr1"_s).toString();
        // Until both values are present the timer keeps firing, and each tick asks the page again.
        if (zip.isEmpty() || addr1.isEmpty())
            return;
        self->m_zip->setText(zip);
        self->m_addr1->setText(addr1);
        self->m_poll.stop();
        self->m_addr2->setFocus();
    });
}

void DeliveryAddrDialog::confirm()
{
    const DeliveryAddress typed{m_name->text(), m_tel->text(), m_zip->text(), m_addr1->text(), m_addr2->text()};
    const DeliveryAddress::Refusal refusal = typed.check();
    // An empty message means the address passed. Otherwise focus moves to the field the refusal
    // names, and Field::None leaves focus where it was.
    if (!refusal.message.isEmpty()) {
        m_context.prompter.information(QString(), refusal.message);
        switch (refusal.focus) {
        case DeliveryAddress::Field::Name: m_name->setFocus(); break;
        case DeliveryAddress::Field::Addr1: m_addr1->setFocus(); break;
        case DeliveryAddress::Field::Tel: m_tel->setFocus(); break;
        case DeliveryAddress::Field::None: break;
        }
        return;
    }
    // The form is written only after the check passes, so a dialog closed without confirming
    // leaves the form's address unchanged.
    m_parentForm.d_Name = typed.name;
    m_parentForm.d_Tel = typed.tel;
    m_parentForm.d_Zip = typed.zip;
    m_parentForm.d_Addr1 = typed.addr1;
    m_parentForm.d_Addr2 = typed.addr2;
    accept();
}
