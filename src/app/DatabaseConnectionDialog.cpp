/*
 * Asks for a database server, with the field prefilled by Startup::serverFieldText from the
 * application and user settings. OK passes the typed text to Startup::useTypedDatabaseServer, and
 * only when that succeeds does the dialog emit connected() and close. Because it deletes itself on
 * close, a listener must connect before showing it and must not keep the pointer afterwards.
 * Cancel closes it without the signal.
 */
#include "app/DatabaseConnectionDialog.h"

#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "app/Startup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DatabaseConnectionDialog::DatabaseConnectionDialog(AppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(u"DatabaseConnectionDialog"_s);
    setWindowTitle(u"데이터베이스 연결 정보"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    m_server = new QLineEdit(this);
    m_server->setObjectName(u"serverField"_s);
    m_server->setText(Startup::serverFieldText(context.settings, context.userSettings));

    auto *ok = new QPushButton(u"확인"_s, this);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"취소"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    connect(ok, &QPushButton::clicked, this, &DatabaseConnectionDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &DatabaseConnectionDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(QString::fromUtf16(Startup::ServerPrompt), this);
    prompt->setBuddy(m_server);
    layout->addWidget(prompt);
    layout->addWidget(m_server);
    layout->addLayout(buttons);
}

void DatabaseConnectionDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus is set after the base class has shown the dialog, so the server field, not the OK
    // button, holds it when the window appears.
    m_server->setFocus();
}

void DatabaseConnectionDialog::confirm()
{
    if (!Startup::useTypedDatabaseServer(m_server->text(), m_context.settings, m_context.userSettings, m_context.db,
                                         m_context.prompter)) {
        // A refused server keeps the dialog open with the typed text, ready to be corrected.
        m_server->setFocus();
        return;
    }
    // Emitted before close(), which, with WA_DeleteOnClose set, schedules the dialog's deletion.
    emit connected();
    close();
}
