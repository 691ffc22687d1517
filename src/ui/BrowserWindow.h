#pragma once

#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

// A browser window the program drives: a top-level page view without address, menu, status
// and tool bars. Every open one is listed by openWindows(), so that a dialog can see which
// pages are showing anywhere in the program. Pop-up windows a page opens (window.open) are
// browser windows too, and a page's window.close() closes its window. Deleted when closed.
class BrowserWindow : public QWebEngineView
{
    Q_OBJECT
public:
    // `owner` keeps the window usable while `owner` is modal and deletes it with itself; the
    // window is top-level all the same.
    explicit BrowserWindow(QWidget *owner = nullptr);
    ~BrowserWindow() override;

    static QList<BrowserWindow *> openWindows();

    // Fixed outer size, not resizable.
    void setFixedWindowSize(const QSize &size);
    // True between a navigation's start and its end.
    bool isLoading() const { return m_loading; }
    // Runs the script in the page; `done` gets its result unless the window is gone by then.
    void runScript(const QString &script, std::function<void(const QVariant &)> done);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_loading = false;
};

// A page whose window.open() opens a BrowserWindow owned by `popupOwner`'s window and whose
// window.close() closes the view showing it. Any QWebEngineView can use it.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit BrowserPage(QWidget *popupOwner, QObject *parent = nullptr);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    QPointer<QWidget> m_popupOwner;
};

// Script helpers for named page elements.
namespace PageScript {
// A JavaScript string literal of `text`.
QString literal(const QString &text);
// An expression giving an object {name: value} for each named element that exists (the first
// element of each name), and "_url" and "_title" of the page.
QString readFields(const QStringList &names);
}
