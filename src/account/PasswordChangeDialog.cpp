/*
 * Modal dialog with three masked fields that hands their texts to PasswordChange::change() on OK.
 * On a refusal it puts the focus back on the field the outcome names. Every check, message and
 * database step lives in PasswordChange. The dialog accepts only when the change went through, so
 * after a refusal it stays open with the typed texts kept.
 */
#include "account/PasswordChangeDialog.h"

#include "core/AppContext.h"
#include "ui/StarPasswordStyle.h"
#include "ui/ViewProperties.h"
#include "ui/WindowHelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PasswordChangeDialog::PasswordChangeDialog(AppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context), m_change(context.db, context.prompter)
{
    setObjectName(u"PasswordChangeDialog"_s);
    setWindowTitle(u"비밀번호 변경"_s);
    setModal(true);

    // One style object serves all three fields; QWidget::setStyle does not take ownership, so the
    // dialog is made its parent and deletes it together with the fields.
    auto *stars = new StarPasswordStyle;
    stars->setParent(this);
    const auto passwordField = [this, stars](const QString &name) {
        auto *field = new QLineEdit(this);
        field->setObjectName(name);
        field->setEchoMode(QLineEdit::Password);
        field->setStyle(stars);
        return field;
    };
    m_current = passwordField(u"currentPasswordField"_s);
    m_new = passwordField(u"newPasswordField"_s);
    m_confirmation = passwordField(u"confirmPasswordField"_s);

    auto *form = new QFormLayout;
    form->addRow(u"현재 비밀번호:"_s, m_current);
    form->addRow(u"새 비밀번호:"_s, m_new);
    form->addRow(u"새 비밀번호 확인:"_s, m_confirmation);

    auto *ok = new QPushButton(u"확 인"_s, this);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"취 소"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    // Only OK answers Enter; the cancel button does not become the default when it takes the
    // focus.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &PasswordChangeDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

int PasswordChangeDialog::exec()
{
    ViewProperties::apply(this);
    // The dialog is sized after ViewProperties::apply and before centring, so the centring uses
    // the size the applied properties give.
    adjustSize();
    centreWindow(this, 1);
    return QDialog::exec();
}

void PasswordChangeDialog::confirm()
{
    const PasswordChange::Outcome outcome =
        m_change.change(m_context.user, m_current->text(), m_new->text(), m_confirmation->text());
    if (outcome.changed) {
        accept();
        return;
    }
    // Without a change the dialog stays open; a refusal that names no field, such as a missing
    // user or a failed connection, leaves the focus where it is.
    switch (outcome.focus) {
    case PasswordChange::Field::Current:
        m_current->setFocus();
        break;
    case PasswordChange::Field::New:
        m_new->setFocus();
        break;
    case PasswordChange::Field::Confirmation:
        m_confirmation->setFocus();
        break;
    case PasswordChange::Field::None:
        break;
    }
}
