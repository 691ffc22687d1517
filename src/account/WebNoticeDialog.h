#pragma once

#include <QDialog>

class QWebEngineView;
struct AppContext;

// "공지사항": the lab's notice board in an embedded browser.
class WebNoticeDialog : public QDialog
{
    Q_OBJECT
public:
    WebNoticeDialog(AppContext &context, QWidget *parent = nullptr);

    static QUrl boardUrl(const QString &webBaseUrl);

    int exec() override;
    QWebEngineView *browser() const { return m_browser; }

private:
    AppContext &m_context;
    QWebEngineView *m_browser = nullptr;
};
