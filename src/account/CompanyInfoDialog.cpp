/*
 * Shows the customer's company data in read-only line edits laid out in a two-column grid, with
 * the lab's telephone number below for asking for changes. The constructor builds every edit
 * through field(), so none of them can be edited. exec() applies the view properties, reloads the
 * data each time the dialog opens, then sizes and centres it. load() leaves all fields as they are
 * when the query failed. The user id field is enabled only as CompanyInfo::userIdEnabled decides.
 */
#include "account/CompanyInfoDialog.h"

#include "core/AppContext.h"
#include "account/CompanyInfo.h"
#include "core/Prompter.h"
#include "ui/StarPasswordStyle.h"
#include "core/UserContext.h"
#include "ui/ViewProperties.h"
#include "ui/WindowHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CompanyInfoDialog::CompanyInfoDialog(AppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(u"CompanyInfoDialog"_s);
    setWindowTitle(u"업체정보"_s);
    setModal(true);

    m_userId = field(u"userIdField"_s);
    m_password = field(u"passwordField"_s);
    m_password->setEchoMode(QLineEdit::Password);
    // Parented to the field so the style is deleted with it, since setStyle does not take
    // ownership of the style.
    auto *stars = new StarPasswordStyle;
    stars->setParent(m_password);
    m_password->setStyle(stars);
    m_customerName = field(u"customerNameField"_s);
    m_vatName = field(u"vatCustomerNameField"_s);
    m_regId = field(u"regIdField"_s);
    // The mask shows the registration number as three, two and five digits joined by dashes.
    m_regId->setInputMask(u"###-##-#####"_s);
    m_tel = field(u"telField"_s);
    m_fax = field(u"faxField"_s);
    m_htel = field(u"htelField"_s);
    m_email = field(u"emailField"_s);
    m_zip = field(u"zipField"_s);
    m_addr1 = field(u"addr1Field"_s);
    m_addr2 = field(u"addr2Field"_s);
    m_bStatus = field(u"bStatusField"_s);
    m_bItems = field(u"bItemsField"_s);
    m_owner = field(u"ownerField"_s);

    auto *zipSearch = new QPushButton(u"우편번호 검색"_s, this);
    zipSearch->setObjectName(u"zipSearchButton"_s);
    // Disabled because nothing in this dialog can be changed. It is not auto-default, so Enter
    // goes to the accept button.
    zipSearch->setEnabled(false);
    zipSearch->setAutoDefault(false);
    zipSearch->setAccessibleName(u"우편번호 검색"_s);

    auto *grid = new QGridLayout;
    int row = 0;
    // Each call puts a caption, buddied to its widget, in column 0 and the widget in column 1. An
    // extra widget shares the cell with the field, which takes the stretch. Rows added without
    // addRow must advance row themselves, as the two direct additions below do.
    const auto addRow = [&](const QString &label, QWidget *widget, QWidget *extra = nullptr) {
        auto *caption = new QLabel(label, this);
        caption->setBuddy(widget);
        grid->addWidget(caption, row, 0);
        if (extra) {
            auto *line = new QHBoxLayout;
            line->addWidget(widget, 1);
            line->addWidget(extra);
            grid->addLayout(line, row, 1);
        } else {
            grid->addWidget(widget, row, 1);
        }
        ++row;
    };
    addRow(u"사용자ID(일반):"_s, m_userId);
    addRow(u"비밀번호:"_s, m_password, new QLabel(u"※ 비밀번호 변경에서 바꾸세요."_s, this));
    addRow(u"업체명(이름):"_s, m_customerName);
    addRow(u"계산서상호:"_s, m_vatName);
    addRow(u"등록번호:"_s, m_regId);
    addRow(u"전화:"_s, m_tel);
    addRow(u"팩스:"_s, m_fax);
    addRow(u"휴대전화:"_s, m_htel);
    addRow(u"E-mail:"_s, m_email);
    auto *mark = new QLabel(u"<span style=\"color:red\">※</span> 휴대전화와 이메일 주소는 온라인 선결제를 위해 필요합니다."_s,
                            this);
    // The note has no caption and sits under the e-mail field; row++ keeps the following rows
    // below it.
    grid->addWidget(mark, row++, 1);
    addRow(u"우편번호:"_s, m_zip, zipSearch);
    addRow(u"사업장주소:"_s, m_addr1);
    // The second address line has no caption of its own, so it gets an accessible name instead.
    m_addr2->setAccessibleName(u"사업장주소 2"_s);
    grid->addWidget(m_addr2, row++, 1);
    addRow(u"업태:"_s, m_bStatus);
    addRow(u"종목:"_s, m_bItems);
    addRow(u"대표:"_s, m_owner);

    m_labTel = new QLabel(this);
    m_labTel->setObjectName(u"labTelLabel"_s);
    m_labTel->setAccessibleName(u"업체정보변경 문의 전화"_s);
    auto *foot = new QHBoxLayout;
    foot->addWidget(new QLabel(u"업체정보변경은"_s, this));
    foot->addWidget(m_labTel);
    foot->addWidget(new QLabel(u"로 문의 바랍니다."_s, this));
    foot->addStretch();

    QHBoxLayout *buttons = acceptButtonRow(this, u"확 인"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(foot);
    layout->addLayout(buttons);
    setMinimumWidth(520);
}

QLineEdit *CompanyInfoDialog::field(const QString &name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

int CompanyInfoDialog::exec()
{
    ViewProperties::apply(this);
    load();
    adjustSize();
    centreWindow(this, 1);
    return QDialog::exec();
}

void CompanyInfoDialog::load()
{
    // When the customer has no row, found is false and the fields are set to empty strings; the
    // "no data" message has already been shown.
    const std::optional<CompanyInfo> info = CompanyInfo::loadForDialog(m_context.db, m_context.user.UID,
                                                                      m_context.prompter);
    if (!info)
        return;
    m_labTel->setText(info->labTel);
    // Greyed out unless a customer row was found whose area passes
    // CompanyInfo::userIdFieldEnabled.
    setControlEnabled(m_userId, info->userIdEnabled());
    m_userId->setText(info->userId);
    m_password->setText(info->password);
    m_customerName->setText(info->customerName);
    m_vatName->setText(info->vatCustomerName);
    m_regId->setText(info->regId);
    m_tel->setText(info->tel);
    m_fax->setText(info->fax);
    m_htel->setText(info->htel);
    m_email->setText(info->email);
    m_zip->setText(info->zip);
    m_addr1->setText(info->addr1);
    m_addr2->setText(info->addr2);
    m_bStatus->setText(info->bStatus);
    m_bItems->setText(info->bItems);
    m_owner->setText(info->owner);
}
