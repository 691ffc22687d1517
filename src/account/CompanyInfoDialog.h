#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
struct AppContext;

// "업체정보": the customer's company data, read-only; changes are asked for at the lab.
class CompanyInfoDialog : public QDialog
{
    Q_OBJECT
public:
    CompanyInfoDialog(AppContext &context, QWidget *parent = nullptr);

    int exec() override;

private:
    void load();
    QLineEdit *field(const QString &name);

    AppContext &m_context;
    QLineEdit *m_userId, *m_password, *m_customerName, *m_vatName, *m_regId, *m_tel, *m_fax, *m_htel,
        *m_email, *m_zip, *m_addr1, *m_addr2, *m_bStatus, *m_bItems, *m_owner;
    QLabel *m_labTel = nullptr;
};
