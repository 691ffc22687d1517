/*
 * Fakes the partner's HTTP service on a localhost port. Each accepted socket buffers its bytes
 * until a whole request, head plus Content-Length body, has arrived. answer() then builds the
 * reply from statuses, or from cancelReply and cancelError for a POST. The reply joins a waiting
 * list, and release() sends the whole list when holdUntil allows. Tests set the public fields
 * before making requests, point the client at host(), and read requests and mostWaiting
 * afterwards.
 */
#pragma once
// A stand-in of the print partner's web services inside the test: answers status requests from
// a table, holds its replies back until a number of requests are waiting (or for ever), and
// counts how many requests waited at once.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

class FakePartner : public QObject
{
public:
    // Replies wait until this many requests have arrived; 0 answers each at once, -1 never.
    int holdUntil = 0;
    QHash<QString, QString> statuses;        // OrderID -> status code
    QByteArray cancelReply;                  // the cancel service's reply page; empty: an error
    QString cancelError = QStringLiteral("시스템 점검중입니다.");

    int requests = 0;
    int mostWaiting = 0;                     // requests that waited for their reply at one time

    FakePartner()
    {
        // No port is given, so the system picks a free one, and host() reads it back from
        // serverPort().
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_buffers.insert(socket, {});
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                // A socket deletes itself once the client disconnects, which is why Waiting holds
                // a QPointer and release() skips sockets already gone.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    struct Waiting
    {
        QPointer<QTcpSocket> socket;
        QByteArray reply;
    };

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // The head ends at the first blank line. Content-Length gives the body size and stays 0
        // when the header is absent; the header name is matched case-insensitively.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // Waits for more data until the whole body is in. For example, a head ending at offset 120
        // with a length of 30 needs 120 + 4 + 30 = 154 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        const QByteArray body = buffer.mid(end + 4, length);
        buffer.clear();
        // The request line is split on spaces: item 0 is the method and item 1 the path with its
        // query, read as a relative URL.
        const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
        const QUrl target(QString::fromLatin1(requestLine.value(1)));
        ++requests;
        m_waiting.append({socket, answer(requestLine.value(0), target, body)});
        mostWaiting = qMax(mostWaiting, int(m_waiting.size()));
        release();
    }

    QByteArray answer(const QByteArray &method, const QUrl &target, const QByteArray &body) const
    {
        if (method == "POST") {
            if (cancelReply.isEmpty()) {
                QStringEncoder cp949("windows-949");
                return response(500, "text/plain; charset=euc-kr", cp949(cancelError));
            }
            return response(200, "text/html", cancelReply);
        }
        Q_UNUSED(body);
        // Status requests are matched on the OrderID query item. An unknown order or an empty code
        // gives JSON null, which the client turns into N/A.
        const QString order = QUrlQuery(target).queryItemValue(QStringLiteral("OrderID"));
        const QString code = statuses.value(order);
        const QByteArray json = code.isEmpty() ? QByteArray("null") : "\"" + code.toLatin1() + "\"";
        return response(200, "text/html", "<HTML>\r\n<BODY>\r\n{\"status\":" + json + "}\r\n</BODY>\r\n</HTML>");
    }

    static QByteArray response(int status, const QByteArray &type, const QByteArray &body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\nContent-Type: " + type
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    void release()
    {
        // With holdUntil 10 the first nine requests only queue, and the tenth sends all ten
        // replies together. Any later request is answered at once, since requests stays at or
        // above 10.
        if (holdUntil < 0 || (holdUntil > 0 && requests < holdUntil))
            return;
        for (const Waiting &w : std::as_const(m_waiting)) {
            if (!w.socket)
                continue;
            w.socket->write(w.reply);
            // Each reply carries Connection: close and the socket is disconnected, so every status
            // request needs a connection of its own.
            w.socket->disconnectFromHost();
        }
        m_waiting.clear();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Waiting> m_waiting;
};
