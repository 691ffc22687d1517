#pragma once

#include <QDialog>

class QLineEdit;
struct AppContext;

// "데이터베이스 연결 정보": asks for the database server when the configured one cannot be reached.
// Emits connected() once the typed server answers, then closes.
class DatabaseConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DatabaseConnectionDialog(AppContext &context, QWidget *parent = nullptr);

signals:
    void connected();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();

    AppContext &m_context;
    QLineEdit *m_server = nullptr;
};
