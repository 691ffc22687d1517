/*
 * Builds a hidden web view whose page may open windows from script. Each window the page asks for
 * becomes its own top-level view with the owner widget as parent. It is shown at once and deleted
 * when closed. The page holds the owner in a QPointer, so once the owner is destroyed any request
 * for a new window is refused.
 */
#include "app/PopupNoticesWidget.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

using namespace Qt::StringLiterals;

namespace {

// A notice window the pop-up page asked for; it goes away when closed.
class NoticeWindow : public QWebEngineView
{
public:
    explicit NoticeWindow(QWidget *owner)
        : QWebEngineView(owner)
    {
        setObjectName(u"popupNoticeWindow"_s);
        setWindowFlag(Qt::Window);
        // Closing deletes the window and its page with it, so a notice window lives only while it
        // is shown.
        setAttribute(Qt::WA_DeleteOnClose);
        resize(400, 400);
        // Script that moves or resizes its window moves this widget, and script that closes its
        // window closes and deletes it.
        connect(page(), &QWebEnginePage::geometryChangeRequested, this,
                [this](const QRect &geometry) { setGeometry(geometry); });
        connect(page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
        connect(this, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    }
};

class PopupPage : public QWebEnginePage
{
public:
    PopupPage(QWidget *owner, QObject *parent)
        : QWebEnginePage(parent), m_owner(owner)
    {
        // the lab's pop-up page opens its notice from script, without a click
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    }

protected:
    QWebEnginePage *createWindow(WebWindowType) override
    {
        // The owner can be destroyed before this page; returning null tells the engine that no
        // window was opened.
        if (!m_owner)
            return nullptr;
        auto *window = new NoticeWindow(m_owner);
        window->show();
        return window->page();
    }

private:
    QPointer<QWidget> m_owner;
};

} // namespace

PopupNoticesWidget::PopupNoticesWidget(QWidget *owner)
    : QWebEngineView(owner)
{
    setObjectName(u"popupBrowser"_s);
    setAccessibleName(u"팝업 공지"_s);
    setPage(new PopupPage(owner, this));
    // At OffScreen and 40 by 40, the view and its page stay alive and loaded but out of sight.
    setGeometry(QRect(OffScreen, QSize(40, 40)));
}
