#pragma once

#include <QDialog>
#include <QUrl>

class QWebEngineView;

// frmWebItemlist: the lab's page of item pictures for one option kind; a click on one of
// the pictures image1 … image6 returns that item (the picture's title) and closes.
class ItemPickerDialog : public QDialog
{
    Q_OBJECT
public:
    // webBaseUrl: "http://" + SMSIP (+ ":" + port); adscode: the customer's code.
    ItemPickerDialog(const QString &webBaseUrl, const QString &adscode, QWidget *parent = nullptr);

    // Sets the group, the option kind and an optional parent value, and loads the page.
    void showItems(const QString &categoryA, const QString &categoryB, const QString &categoryC);
    // Empty until a picture was clicked.
    QString selectedItem() const { return m_selected; }
    bool isPageLoaded() const { return m_loaded; }

    static QString caption(const QString &categoryA, const QString &categoryB, const QString &categoryC);
    static QUrl pageUrl(const QString &webBaseUrl, const QString &categoryA, const QString &categoryB,
                        const QString &categoryC, const QString &adscode);

signals:
    void pageLoaded();

private:
    void attachClickHandlers();
    void pick(const QString &item);

    QString m_webBaseUrl;
    QString m_adscode;
    QWebEngineView *m_view;
    QString m_selected;
    bool m_loaded = false;
};
