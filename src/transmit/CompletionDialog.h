#pragma once

#include <QDialog>

class QTimer;

// frmDialog: "주문 완료" after a run sent every order. Its answer is 1 when the customer goes on
// to the order status view, otherwise 0; without an answer it closes itself after 10 seconds.
class CompletionDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int SelfCloseMs = 10000;

    explicit CompletionDialog(QWidget *parent = nullptr);

    // 0 "확   인" or the self-close, 1 "작업및 배송 바로가기"
    int answer() const { return m_answer; }
    // Tests wait less.
    void setSelfCloseMs(int ms);

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_answer = 0;
    QTimer *m_selfClose = nullptr;
};
