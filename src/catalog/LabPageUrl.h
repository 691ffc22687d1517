#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// An address of the lab's web pages. Every value is percent-encoded (UTF-8), so a value can
// never add or change query keys; the keys are fixed texts of the caller.
inline QUrl labPageUrl(const QString &baseUrl, const QString &path, const QList<QPair<QString, QString>> &items)
{
    QString query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += u'&';
        query += key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    QUrl url(baseUrl + path);
    url.setQuery(query, QUrl::StrictMode);
    return url;
}
