/*
 * Builds the order-complete dialog: a bold headline, a sentence pointing to the order status view
 * and two buttons, each of which stores its answer before accepting. A single-shot timer accepts
 * with answer 0 if no button was pressed first. The timer is started only when the dialog is
 * shown, so a dialog that is never shown never closes itself.
 */
#include "transmit/CompletionDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CompletionDialog::CompletionDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmDialog"_s);
    setWindowTitle(u"주문 완료"_s);
    auto *layout = new QVBoxLayout(this);
    auto *headline = new QLabel(u"<b>주문접수(전송)이 완료 되었습니다.</b>"_s, this);
    headline->setObjectName(u"completionHeadline"_s);
    auto *sentence = new QLabel(u"주문하신 내용은 <b><u>[작업및 배송] </u></b>에서 확인 하실 수 있습니다."_s, this);
    sentence->setObjectName(u"completionSentence"_s);
    layout->addWidget(headline);
    layout->addWidget(sentence);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(u"확   인"_s, this);
    ok->setObjectName(u"okButton"_s);
    auto *status = new QPushButton(u"작업및 배송 바로가기"_s, this);
    status->setObjectName(u"statusViewButton"_s);
    buttons->addWidget(ok);
    buttons->addWidget(status);
    layout->addLayout(buttons);
    // Default button, so Enter answers 0, the same as the self-close.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        m_answer = 0;
        accept();
    });
    connect(status, &QPushButton::clicked, this, [this] {
        m_answer = 1;
        accept();
    });
    m_selfClose = new QTimer(this);
    m_selfClose->setSingleShot(true);
    m_selfClose->setInterval(SelfCloseMs);
    connect(m_selfClose, &QTimer::timeout, this, [this] {
        m_answer = 0;
        accept();
    });
}

void CompletionDialog::setSelfCloseMs(int ms)
{
    m_selfClose->setInterval(ms);
}

void CompletionDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // centred over the window it belongs to
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->geometry().center() - rect().center());
    // Started here rather than in the constructor so the countdown runs from the moment the dialog
    // appears; an interval set by setSelfCloseMs before showing applies.
    m_selfClose->start();
}
