/*
 * Talks to a partner tracking service over HTTP: one blocking status or cancel request at a time,
 * and a batch of status requests for many orders. status and cancel each run one request through
 * waitFor, which runs a local event loop without user input until the reply finishes or the
 * deadline aborts it. statusFromReply and cancelFromReply turn the outcome into text; the batch
 * reuses statusFromReply. BriscoStatusBatch sends one request per distinct order id at once,
 * collects statuses by id, and emits finished once, when the last reply arrives or the shared
 * deadline fires.
 */
#include "tracking/BriscoService.h"

#include "core/LongWaitCursor.h"
#include "tracking/StatusRules.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Falls back to the local 8-bit codec when the Qt build cannot decode windows-949. Only non-200
// bodies pass through here.
QString fromEucKr(const QByteArray &bytes)
{
    // code page 949, the superset of EUC-KR the partner's servers write
    QStringDecoder decoder("windows-949");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLocal8Bit(bytes);
}

int httpStatusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A reply counts as failed when no HTTP answer came (connection refused, timed out, aborted).
bool failedWithoutAnswer(QNetworkReply *reply)
{
    // A reply with an HTTP error status such as 404 is not counted as failed: its body becomes the
    // shown text.
    return reply->error() != QNetworkReply::NoError && httpStatusOf(reply) == 0;
}

// Redirects are not followed, so a 3xx answer comes back as a non-200 status and its body is shown
// as text.
QNetworkRequest request(const QUrl &url, int timeoutMs)
{
    QNetworkRequest r(url);
    r.setTransferTimeout(timeoutMs);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return r;
}

// Runs one request to its end (or the time-out) with events running.
template<typename Send>
void waitFor(int timeoutMs, Send send, const std::function<void(QNetworkReply *)> &done)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = send(manager);
    QEventLoop loop;
    const LongWaitCursor waitCursor;
    QTimer deadline;
    deadline.setSingleShot(true);
    // An abort finishes the reply with no HTTP status, so failedWithoutAnswer treats a timeout as
    // no answer.
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // A reply that is already finished skips the loop, since its finished signal came before the
    // connection and would never quit the loop.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    done(reply);
    reply->deleteLater();
}

} // namespace

BriscoService::BriscoService(QString host, QString siteCode)
    : m_host(std::move(host).trimmed()), m_siteCode(std::move(siteCode))
{
}

// The site code is percent-encoded: site "A B" with AUID 42 gives the query
// "SITE=A%20B&OrderID=42".
QUrl BriscoService::statusUrl(qint32 AUID) const
{
    QUrl url(u"http://"_s + m_host + QString::fromUtf16(StatusPath));
    url.setQuery(u"SITE="_s + QString::fromLatin1(QUrl::toPercentEncoding(m_siteCode)) + u"&OrderID="_s
                 + QString::number(AUID));
    return url;
}

QUrl BriscoService::cancelUrl() const
{
    return QUrl(u"http://"_s + m_host + QString::fromUtf16(CancelPath));
}

QByteArray BriscoService::cancelBody(qint32 AUID) const
{
    return "SITE=" + QUrl::toPercentEncoding(m_siteCode) + "&OrderID=" + QByteArray::number(AUID) + "&OrderType=0";
}

// Drops "\r\n" and parses the text between <BODY> and </BODY>, or the whole text when there is no
// <BODY>; the 6 skips "<BODY>". A number member becomes text, e.g. 3 gives "3"; a missing member
// or any other type gives "". *ok is false for bad JSON or a non-object.
QString BriscoService::bodyMember(const QString &reply, const QString &member, bool *ok)
{
    QString text = reply;
    text.remove(u"\r\n"_s);
    const qsizetype open = text.indexOf(u"<BODY>"_s);
    const qsizetype start = open < 0 ? 0 : open + 6;
    const qsizetype close = text.indexOf(u"</BODY>"_s, start);
    const QString json = text.mid(start, close < 0 ? -1 : close - start);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.trimmed().toUtf8(), &error);
    if (ok)
        *ok = error.error == QJsonParseError::NoError && document.isObject();
    const QJsonValue value = document.object().value(member);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

// No answer gives "", a non-200 status gives the decoded body, and a 200 body's "status" member is
// mapped by StatusRules. A 200 body that does not parse also gives "".
QString BriscoService::statusFromReply(bool failed, int httpStatus, const QByteArray &body)
{
    if (failed)
        return {};
    if (httpStatus != 200)
        return fromEucKr(body);
    bool ok = false;
    const QString code = bodyMember(QString::fromUtf8(body), u"status"_s, &ok);
    return ok ? StatusRules::getBriscoStatusStr(code) : QString();
}

// error is set only for no answer or a non-200 status. A 200 reply without a "process" member is
// still no error, with an empty process.
BriscoService::CancelReply BriscoService::cancelFromReply(bool failed, const QString &errorText, int httpStatus,
                                                          const QByteArray &body)
{
    CancelReply reply;
    if (failed) {
        reply.error = true;
        reply.text = errorText;
        return reply;
    }
    if (httpStatus != 200) {
        reply.error = true;
        reply.text = fromEucKr(body);
        return reply;
    }
    reply.text = QString::fromUtf8(body);
    reply.process = bodyMember(reply.text, u"process"_s);
    return reply;
}

QString BriscoService::status(qint32 AUID) const
{
    // Without a configured service no request is sent and the status is "".
    if (!isConfigured())
        return {};
    QString result;
    waitFor(
        m_timeoutMs, [&](QNetworkAccessManager &manager) { return manager.get(request(statusUrl(AUID), m_timeoutMs)); },
        [&](QNetworkReply *reply) {
            result = statusFromReply(failedWithoutAnswer(reply), httpStatusOf(reply), reply->readAll());
        });
    return result;
}

BriscoService::CancelReply BriscoService::cancel(qint32 AUID) const
{
    if (!isConfigured())
        return {true, u"Brisco의 주소가 설정되지 않았습니다."_s, {}};
    CancelReply result;
    waitFor(
        m_timeoutMs,
        [&](QNetworkAccessManager &manager) {
            QNetworkRequest r = request(cancelUrl(), m_timeoutMs);
            r.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
            return manager.post(r, cancelBody(AUID));
        },
        [&](QNetworkReply *reply) {
            result = cancelFromReply(failedWithoutAnswer(reply), reply->errorString(), httpStatusOf(reply),
                                     reply->readAll());
        });
    return result;
}

// ---- the status requests of one search -----------------------------------------------------

BriscoStatusBatch::BriscoStatusBatch(const BriscoService &service, QObject *parent)
    : QObject(parent), m_service(service)
{
}

BriscoStatusBatch::~BriscoStatusBatch()
{
    abort();
}

// Runs once per batch. Duplicate ids are dropped, keeping first-seen order. With no ids or no
// configured service, finish is queued rather than called, so finished is emitted from the event
// loop after start returns. A single deadline covers the whole batch.
void BriscoStatusBatch::start(const QList<qint32> &auids)
{
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    QList<qint32> unique;
    for (qint32 auid : auids)
        if (!unique.contains(auid))
            unique.append(auid);
    if (unique.isEmpty() || !m_service.isConfigured()) {
        QMetaObject::invokeMethod(this, &BriscoStatusBatch::finish, Qt::QueuedConnection);
        return;
    }
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &BriscoStatusBatch::finish);
    m_deadline->start(m_service.timeout());
    // Each finished reply lowers this count by one, and finish runs when it reaches zero.
    m_pending = int(unique.size());
    for (qint32 auid : unique) {
        // a manager per request: one host would otherwise get at most six connections at a time
        auto *manager = new QNetworkAccessManager(this);
        QNetworkRequest r(m_service.statusUrl(auid));
        r.setTransferTimeout(m_service.timeout());
        QNetworkReply *reply = manager->get(r);
        m_replies.append(reply);
        connect(reply, &QNetworkReply::finished, this, [this, auid, reply] { replyFinished(auid, reply); });
    }
}

void BriscoStatusBatch::replyFinished(qint32 AUID, QNetworkReply *reply)
{
    // Replies arriving after finish or abort are ignored, so the emitted statuses never change.
    if (!m_running)
        return;
    m_statuses.insert(AUID, BriscoService::statusFromReply(failedWithoutAnswer(reply), httpStatusOf(reply),
                                                           reply->readAll()));
    if (--m_pending == 0)
        finish();
}

void BriscoStatusBatch::finish()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_deadline)
        m_deadline->stop();
    // Orders whose requests are still out get no entry in the emitted hash. Disconnecting before
    // abort keeps their aborted replies out of replyFinished.
    const QHash<qint32, QString> statuses = m_statuses;
    // requests still out are not answered: their orders follow the delivery rule
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies))
        if (reply && !reply->isFinished()) {
            reply->disconnect(this);
            reply->abort();
        }
    emit finished(statuses);
}

// Emits nothing, unlike finish. The destructor calls it so that no reply calls back into a
// destroyed batch.
void BriscoStatusBatch::abort()
{
    m_running = false;
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies))
        if (reply && !reply->isFinished()) {
            reply->disconnect(this);
            reply->abort();
        }
}
