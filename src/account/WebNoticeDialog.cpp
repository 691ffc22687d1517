/*
 * Modal dialog that shows the lab's web notice board in a QWebEngineView filling the dialog, with
 * a close button below it. The page is requested on each exec() from the configured web base
 * address, so a reused dialog loads it again. Esc closes the dialog through a window-wide
 * shortcut, because the page receives key presses itself.
 */
#include "account/WebNoticeDialog.h"

#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "ui/ViewProperties.h"
#include "ui/WindowHelpers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

WebNoticeDialog::WebNoticeDialog(AppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(u"WebNoticeDialog"_s);
    setWindowTitle(u"공지사항"_s);
    setModal(true);
    m_browser = new QWebEngineView(this);
    m_browser->setObjectName(u"noticeBrowser"_s);
    m_browser->setAccessibleName(u"공지사항"_s);
    auto *close = new QPushButton(u"닫 기"_s, this);
    close->setObjectName(u"closeButton"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 0, 6, 6);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    layout->addLayout(buttons);
    // the page keeps Esc to itself; the dialog still closes on it like every other dialog
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    resize(760, 560);
}

QUrl WebNoticeDialog::boardUrl(const QString &webBaseUrl)
{
    // The base is used exactly as given and the board path is appended to it unchanged, so a
    // trailing slash on the base stays in the address.
    return QUrl(webBaseUrl + u"/board/list.asp?t_name=inotice&program="_s);
}

int WebNoticeDialog::exec()
{
    ViewProperties::apply(this);
    centreWindow(this, 1);
    // Loading starts before the modal loop, so the page fills in while the dialog is already
    // shown.
    m_browser->load(boardUrl(m_context.settings.webBaseUrl()));
    return QDialog::exec();
}
