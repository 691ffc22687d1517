/*
 * Collects the user id and password and hands them to LoginService, which holds all the login
 * rules. exec() refills the form through the service's prepare() each time the dialog opens, using
 * any command-line credentials. logIn() copies the widgets into m_form, asks the service, accepts
 * on success, and otherwise moves focus to the field the outcome names while the dialog stays
 * open. reject() sets closeMe, so callers can tell a user who gave up from one who logged in.
 */
#include "account/LoginDialog.h"

#include "core/AppContext.h"
#include "ui/StarPasswordStyle.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoginDialog::LoginDialog(AppContext &context, QWidget *parent)
    : QDialog(parent),
      m_context(context),
      m_service(context.db, context.prompter, context.userSettings, context.secrets)
{
    setObjectName(u"LoginDialog"_s);
    setWindowTitle(u"System Login"_s);
    setModal(true);
    setMinimumWidth(340);

    auto *prompt = new QLabel(u"사용자 이름을 선택한 후 비밀번호를      입력하여 주세요."_s, this);
    prompt->setWordWrap(true);

    m_user = new QLineEdit(this);
    m_user->setObjectName(u"userField"_s);
    m_user->setMaxLength(100);
    m_password = new QLineEdit(this);
    m_password->setObjectName(u"passwordField"_s);
    m_password->setMaxLength(100);
    m_password->setEchoMode(QLineEdit::Password);
    // Parented to the field so the style is deleted with it, since setStyle does not take
    // ownership of the style.
    auto *stars = new StarPasswordStyle;
    stars->setParent(m_password);
    m_password->setStyle(stars);

    m_rememberId = new QCheckBox(u"사용자 ID저장"_s, this);
    m_rememberId->setObjectName(u"rememberIdBox"_s);
    m_rememberPassword = new QCheckBox(u"비밀번호 저장"_s, this);
    m_rememberPassword->setObjectName(u"rememberPasswordBox"_s);
    // Shown instead of usable password saving when there is no secret store.
    m_secretNote = new QLabel(u"비밀번호를 안전하게 보관할 곳이 없어 사용자 ID만 저장합니다."_s, this);
    m_secretNote->setObjectName(u"secretStoreNote"_s);
    m_secretNote->setWordWrap(true);
    m_secretNote->hide();

    auto *logInButton = new QPushButton(u"Log-in"_s, this);
    logInButton->setObjectName(u"logInButton"_s);
    // Default, so Enter in either field tries to log in.
    logInButton->setDefault(true);
    auto *cancelButton = new QPushButton(u"Cancel"_s, this);
    cancelButton->setObjectName(u"cancelButton"_s);
    connect(logInButton, &QPushButton::clicked, this, &LoginDialog::logIn);
    // Goes through the overridden reject() so that closeMe is set.
    connect(cancelButton, &QPushButton::clicked, this, &LoginDialog::reject);

    auto *fields = new QGridLayout;
    auto *userCaption = new QLabel(u"사용자 :"_s, this);
    userCaption->setBuddy(m_user);
    auto *passwordCaption = new QLabel(u"비밀번호:"_s, this);
    passwordCaption->setBuddy(m_password);
    fields->addWidget(userCaption, 0, 0);
    fields->addWidget(m_user, 0, 1);
    fields->addWidget(passwordCaption, 1, 0);
    fields->addWidget(m_password, 1, 1);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(m_rememberId);
    boxes->addWidget(m_rememberPassword);
    boxes->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(logInButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(fields);
    layout->addLayout(boxes);
    layout->addWidget(m_secretNote);
    layout->addLayout(buttons);
}

void LoginDialog::setFromAdmin(const QString &user, const QString &password)
{
    // Kept until the next call and passed to prepare() each time the dialog opens.
    m_uFromAdmin = user;
    m_pFromAdmin = password;
}

int LoginDialog::exec()
{
    load();
    return QDialog::exec();
}

void LoginDialog::load()
{
    // Cleared so an earlier cancel does not carry over to this opening.
    m_closeMe = false;
    // Centred over the owner's geometry; without an owner, Qt's default placement is used.
    if (QWidget *owner = parentWidget()) {
        adjustSize();
        move(owner->geometry().center() - rect().center());
    }
    // prepare() also copies the local folder, printer and FTP settings into the user context.
    m_form = m_service.prepare(m_uFromAdmin, m_pFromAdmin, m_context.user);
    m_user->setText(m_form.user);
    m_rememberId->setChecked(m_form.rememberId);
    m_password->setText(m_form.password);
    m_rememberPassword->setChecked(m_form.rememberPassword);
    // Without a secret store the password box cannot be ticked, and the note explains why.
    m_rememberPassword->setEnabled(m_form.secretStoreAvailable);
    m_secretNote->setVisible(!m_form.secretStoreAvailable);
}

void LoginDialog::logIn()
{
    m_form.user = m_user->text();
    m_form.password = m_password->text();
    m_form.rememberId = m_rememberId->isChecked();
    // Remembering the password is only asked for when a secret store exists, whatever the box
    // shows.
    m_form.rememberPassword = m_rememberPassword->isChecked() && m_form.secretStoreAvailable;
    const LoginOutcome outcome = m_service.logIn(m_form, m_context.user);
    if (outcome.loggedIn) {
        accept();
        return;
    }
    // On failure the dialog stays open; any message has already been shown by the service, and a
    // database error moves focus nowhere.
    if (outcome.focus == LoginFocus::User)
        m_user->setFocus();
    else if (outcome.focus == LoginFocus::Password)
        m_password->setFocus();
}

void LoginDialog::reject()
{
    // Set before closing so closeMe() reports the cancel after exec() returns.
    m_closeMe = true;
    QDialog::reject();
}
