#pragma once

#include <QDialog>

class QLabel;
struct AppContext;

// "MyApp 정보": the lab's bank accounts for transfers.
class BankAccountDialog : public QDialog
{
    Q_OBJECT
public:
    BankAccountDialog(AppContext &context, QWidget *parent = nullptr);

    int exec() override;

private:
    AppContext &m_context;
    QLabel *m_lines[2][3] = {};
};
