/*
 * Implements browser windows driven by the program and the page that turns a page's window.open()
 * into another such window. Each window adds itself to a process-wide list when built and leaves
 * it on an accepted close or on destruction. openWindows filters that list by visibility.
 * PageScript builds script text through JSON encoding, so quotes and control characters in names
 * and text arrive escaped.
 */
#include "ui/BrowserWindow.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {
// A function-local static created on first use; it holds raw pointers, so each window removes
// itself before it is freed.
QList<BrowserWindow *> &registry()
{
    static QList<BrowserWindow *> windows;
    return windows;
}
} // namespace

BrowserWindow::BrowserWindow(QWidget *owner)
    : QWebEngineView(owner)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setPage(new BrowserPage(this, this));
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(this, &QWebEngineView::loadFinished, this, [this] { m_loading = false; });
    connect(this, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    // a pop-up's window.open() features ask for a size and place
    connect(page(), &QWebEnginePage::geometryChangeRequested, this, [this](const QRect &geometry) {
        // A request with zero width or height is ignored, keeping the current size.
        if (geometry.width() > 0 && geometry.height() > 0)
            resize(geometry.size());
    });
    registry().append(this);
}

BrowserWindow::~BrowserWindow()
{
    registry().removeAll(this);
}

QList<BrowserWindow *> BrowserWindow::openWindows()
{
    QList<BrowserWindow *> open;
    // A window that is hidden but not closed stays in the list but is not returned.
    for (BrowserWindow *window : std::as_const(registry()))
        if (window->isVisible())
            open.append(window);
    return open;
}

void BrowserWindow::setFixedWindowSize(const QSize &size)
{
    setFixedSize(size);
}

void BrowserWindow::runScript(const QString &script, std::function<void(const QVariant &)> done)
{
    // The QPointer turns null if the window is deleted before the script finishes, so done is
    // skipped instead of reaching a freed window.
    QPointer<BrowserWindow> self(this);
    page()->runJavaScript(script, [self, done = std::move(done)](const QVariant &result) {
        if (self && done)
            done(result);
    });
}

void BrowserWindow::closeEvent(QCloseEvent *event)
{
    QWebEngineView::closeEvent(event);
    // A close that was rejected keeps the window listed and emits nothing.
    if (event->isAccepted()) {
        // Deletion on close happens later, so the window leaves the list now and receivers of
        // closed() no longer find it through openWindows.
        registry().removeAll(this);
        emit closed();
    }
}

BrowserPage::BrowserPage(QWidget *popupOwner, QObject *parent)
    : QWebEnginePage(parent), m_popupOwner(popupOwner)
{
    connect(this, &QWebEnginePage::windowCloseRequested, this, [this] {
        // A page not shown by any view ignores window.close().
        if (QWebEngineView *view = QWebEngineView::forPage(this))
            view->close();
    });
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    // Pop-ups belong to the top-level window of popupOwner, or to nothing once that widget is
    // gone.
    QWidget *owner = m_popupOwner ? m_popupOwner->window() : nullptr;
    auto *popup = new BrowserWindow(owner);
    // Starts at 520 by 600; the pop-up's own size request from window.open() can resize it
    // afterwards.
    popup->resize(520, 600);
    popup->show();
    popup->raise();
    popup->activateWindow();
    // The returned page is the new window's BrowserPage, so pop-ups opened by a pop-up belong to
    // that pop-up.
    return popup->page();
}

namespace PageScript {

QString literal(const QString &text)
{
    // a JSON string is a JavaScript string literal
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The compact array is ["..."], so cutting its first and last byte leaves the quoted string;
    // for a"b the result is "a\"b".
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString readFields(const QStringList &names)
{
    QJsonArray list;
    for (const QString &name : names)
        list.append(name);
    // Names travel as a JSON array argument instead of being spliced into the code. A value comes
    // from the element's value property, or from its value attribute when the property is
    // undefined; null becomes an empty string.
    return u"(function(names){var out={_url:location.href,_title:document.title};"
           u"for(var i=0;i<names.length;i++){var e=document.getElementsByName(names[i])[0];"
           u"if(e!==undefined){var v=e.value!==undefined?e.value:e.getAttribute('value');out[names[i]]=v==null?'':String(v);}}"
           u"return out;})("_s
        + QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) + u')';
}

} // namespace PageScript
