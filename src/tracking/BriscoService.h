#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QTimer;

// The print partner Brisco's web services: the order status service and the cancel request.
// Replies are pages whose BODY holds one JSON object; errors come as EUC-KR text.
class BriscoService
{
public:
    static constexpr auto StatusPath = u"/order_result/order_result_w2b_check.php";
    static constexpr auto CancelPath = u"/order_request/order_request_w2c.php";
    static constexpr int DefaultTimeoutMs = 15000;

    // `host`: the partner's host (and ":port"); `siteCode`: the code Brisco gave the lab.
    BriscoService(QString host, QString siteCode);

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }
    bool isConfigured() const { return !m_host.isEmpty(); }

    QUrl statusUrl(qint32 AUID) const;
    QUrl cancelUrl() const;
    QByteArray cancelBody(qint32 AUID) const;

    // A finished status request as the status list reads it: 200 gives getBriscoStatusStr of the
    // JSON member "status" ("N/A" when it is null or missing); any other status code gives the
    // body read as EUC-KR; a request that failed, or a 200 reply without a readable JSON object,
    // gives an empty status (the order then shows by its delivery).
    static QString statusFromReply(bool failed, int httpStatus, const QByteArray &body);

    // The text after the first "<BODY>" up to the next "</BODY>", with every CR LF removed,
    // read as a JSON object; the member's text, empty when it is null or missing. *ok is false
    // when there is no JSON object to read.
    static QString bodyMember(const QString &reply, const QString &member, bool *ok = nullptr);

    struct CancelReply
    {
        bool error = false;  // the request failed or was answered with an error status
        QString text;        // the reply text (or the failure's description)
        QString process;     // the member "process" of a 200 reply
    };
    static CancelReply cancelFromReply(bool failed, const QString &errorText, int httpStatus, const QByteArray &body);

    // Synchronous requests for the cancellation: they wait, letting events run, at most
    // timeout() milliseconds.
    QString status(qint32 AUID) const;
    CancelReply cancel(qint32 AUID) const;

private:
    QString m_host;
    QString m_siteCode;
    int m_timeoutMs = DefaultTimeoutMs;
};

// The status requests of one search, all in flight at once (each on a connection of its own)
// and bounded in time as a whole: what has not come back when the time is up counts as not
// answered. The answers are those of asking one by one.
class BriscoStatusBatch : public QObject
{
    Q_OBJECT
public:
    BriscoStatusBatch(const BriscoService &service, QObject *parent = nullptr);
    ~BriscoStatusBatch() override;

    // Asks for every order once; finished() follows, also for an empty list (at once, queued).
    // A batch runs once.
    void start(const QList<qint32> &auids);
    // Drops the requests still out; finished() is not emitted.
    void abort();
    bool isRunning() const { return m_running; }

signals:
    void finished(const QHash<qint32, QString> &statuses);

private:
    void replyFinished(qint32 AUID, QNetworkReply *reply);
    void finish();

    const BriscoService &m_service;
    QHash<qint32, QString> m_statuses;
    QList<QPointer<QNetworkReply>> m_replies;
    QTimer *m_deadline = nullptr;
    int m_pending = 0;
    bool m_running = false;
    bool m_started = false;
};
