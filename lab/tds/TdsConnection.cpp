/*
 * Serves one client socket as a TDS endpoint: it reads packets, joins them into messages, handles
 * prelogin and LOGIN7, then passes SQL batches, RPC calls and transaction manager requests to a
 * session from the configured engine. Replies are built in a TdsReply. While a request runs, full
 * packets stream out through sendPackets, and finishReply sends the rest as the closing packet.
 * ReplySink turns the session's result events into rows and DONE tokens. A running request checks
 * the socket through attentionArrived, which is also the session's interrupt check, so an
 * attention can cancel it. run drives the message loop and rolls back any open transaction once
 * the connection ends.
 */
#include "tds/TdsConnection.h"

#include "tds/TdsReply.h"
#include "tds/TdsStream.h"
#include "tds/TdsValues.h"
#include "tds/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>

namespace lab::tds {

namespace {

namespace packet {
// Packet type values, carried in byte 0 of every TDS packet header.
inline constexpr uint8_t SqlBatch = 0x01, Rpc = 0x03, Reply = 0x04, Attention = 0x06,
    Login7 = 0x10, TransactionManager = 0x0E, PreLogin = 0x12;
}

// Every TDS packet starts with an 8-byte header: type, status, big-endian total length including
// the header, spid, packet id and window.
constexpr size_t kHeader = 8;
// Outgoing packets are cut at this size, so each carries at most 4088 payload bytes.
constexpr size_t kPacketSize = 4096;          // negotiated at login; replies never exceed it
// Before login, incoming packets are held to kPacketSize instead; see readMessage.
constexpr size_t kMaxIncomingPacket = 32768;  // the largest packet size TDS allows
// How often a running request looks at the socket for an attention.
constexpr std::chrono::milliseconds kAttentionLook{5};

// A cheap clock for the frequent "is it time to look" question.
std::chrono::steady_clock::time_point coarseNow()
{
    // CLOCK_MONOTONIC_COARSE is cheaper to read but less precise. The value is only compared with
    // other coarseNow results, through m_nextAttentionLook.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

// Engine::newSession opens a database connection; keep that step serialised.
std::mutex g_sessionMutex;

std::string lower(std::string s)
{
    // Passing each byte through unsigned char keeps bytes above 127 from reaching tolower as
    // negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool equalsIgnoreCase(const std::string &a, const std::string &b)
{
    // Both strings are copied and lowered before comparing.
    return lower(a) == lower(b);
}

std::string trimmed(const std::string &s)
{
    // Strips spaces, tabs, CR and LF from both ends, e.g. "  ab \n": b = 2, last = 3, substr(2, 2)
    // = "ab". A blank or empty string gives "".
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// "dbo.Proc", "[dbo].[Proc]", "quillaro.dbo.Proc" → "Proc"
std::string bareName(const std::string &name)
{
    std::string n = trimmed(name);
    size_t start = 0;
    bool inBracket = false;
    // Dots inside brackets do not split. For "[my.db].[Proc]", the last unbracketed dot is at
    // index 7, so start = 8 and the part is "[Proc]".
    for (size_t i = 0; i < n.size(); ++i) {
        if (n[i] == '[')
            inBracket = true;
        else if (n[i] == ']')
            inBracket = false;
        else if (n[i] == '.' && !inBracket)
            start = i + 1;
    }
    std::string part = n.substr(start);
    // One enclosing pair of brackets or double quotes is removed from the final part only.
    if (part.size() >= 2 && ((part.front() == '[' && part.back() == ']') || (part.front() == '"' && part.back() == '"')))
        part = part.substr(1, part.size() - 2);
    return part;
}

std::string withoutAt(const std::string &name)
{
    // Drops one leading '@' so "@x" and "x" compare equal when matching names.
    return !name.empty() && name[0] == '@' ? name.substr(1) : name;
}

std::string atName(const std::string &name)
{
    // the driver drops return values whose name does not start with '@'
    return name.empty() || name[0] == '@' ? name : "@" + name;
}

// The procedure a batch text starts with ("sp_x 1,2", "exec [dbo].sp_x"), or "".
std::string leadingProcedure(const std::string &text)
{
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    // A word may hold letters, digits, '_', '.', brackets, '@' and '#', so "[dbo].[sp_x]" is read
    // as one word.
    auto word = [&] {
        const size_t start = i;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '.'
                                   || text[i] == '[' || text[i] == ']' || text[i] == '@' || text[i] == '#'))
            ++i;
        return text.substr(start, i - start);
    };
    skipBlanks();
    std::string w = word();
    // An optional EXEC or EXECUTE keyword is skipped, with any case.
    if (equalsIgnoreCase(w, "exec") || equalsIgnoreCase(w, "execute")) {
        skipBlanks();
        w = word();
    }
    // The word must be followed by whitespace, ';' or the end of the text. "sp_who;" gives
    // "sp_who", but "sp_x(1)" gives "". Ordinary first words such as "select" also come back, and
    // callers filter by prefix.
    if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ';')
        return {};
    return bareName(w);
}

void skipAllHeaders(TdsReader &r)
{
    // The ALL_HEADERS total length includes its own four bytes. Checking total < 4 first keeps
    // total - 4 from wrapping.
    const uint32_t total = r.u32();
    if (total < 4 || total - 4 > r.remaining())
        throw ProtocolError("bad ALL_HEADERS length");
    r.skip(total - 4);
}

SqlError makeError(int number, std::string message, int severity = 16, int state = 1)
{
    // Severity defaults to 16 and state to 1 unless the caller gives others.
    SqlError e;
    e.number = number;
    e.severity = severity;
    e.state = state;
    e.message = std::move(message);
    return e;
}

const char *systemProcedure(uint16_t id)
{
    // Maps the id that an RPC sends in place of a name (name length 0xFFFF) to the procedure's
    // name. Id 0 and ids from 16 up give nullptr, and rpc then calls the procedure "#<id>".
    static const char *names[] = {nullptr, "sp_cursor", "sp_cursoropen", "sp_cursorprepare", "sp_cursorexecute",
                                  "sp_cursorprepexec", "sp_cursorunprepare", "sp_cursorfetch", "sp_cursoroption",
                                  "sp_cursorclose", "sp_executesql", "sp_prepare", "sp_execute", "sp_prepexec",
                                  "sp_prepexecrpc", "sp_unprepare"};
    return id < std::size(names) ? names[id] : nullptr;
}

// "@P1 int, @P2 varchar(10) output" → declared variables
std::vector<Param> parseDeclarations(const std::string &text)
{
    std::vector<Param> vars;
    std::vector<std::string> pieces;
    int depth = 0;
    std::string current;
    // Commas split only at parenthesis depth 0, so "decimal(10,2)" stays in one piece.
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Example: "@P1 int, @P2 varchar(10) output" gives two pieces. The second gets output = true
    // and the type "varchar(10)".
    pieces.push_back(current);
    for (const std::string &raw : pieces) {
        const std::string piece = trimmed(raw);
        // An empty declaration string gives no variables. An empty piece among several, as in "@a
        // int,", reaches the check below and raises error 102.
        if (piece.empty() && pieces.size() == 1)
            break;
        size_t nameEnd = 0;
        while (nameEnd < piece.size() && !std::isspace(static_cast<unsigned char>(piece[nameEnd])))
            ++nameEnd;
        Param p;
        p.name = piece.substr(0, nameEnd);
        std::string decl = trimmed(piece.substr(nameEnd));
        // A name must be '@' plus at least one character and must be followed by a type.
        if (p.name.size() < 2 || p.name[0] != '@' || decl.empty())
            throw makeError(102, "Incorrect syntax near '" + piece + "'.", 15);
        // "output" is tried before "out", and the suffix must follow whitespace, so "int output"
        // loses the whole word, not only "out".
        for (const char *suffix : {"output", "out"}) {
            const std::string low = lower(decl);
            const size_t n = std::strlen(suffix);
            if (low.size() > n && low.compare(low.size() - n, n, suffix) == 0
                && std::isspace(static_cast<unsigned char>(low[low.size() - n - 1]))) {
                p.output = true;
                decl = trimmed(decl.substr(0, decl.size() - n));
                break;
            }
        }
        // An optional AS between name and type is dropped, as in "@x AS int".
        if (lower(decl).rfind("as ", 0) == 0)
            decl = trimmed(decl.substr(3));
        p.type = ColumnType::fromDeclaration(lower(decl));
        vars.push_back(std::move(p));
    }
    return vars;
}

std::vector<uint8_t> descriptorBytes(uint64_t id)
{
    // Little-endian, e.g. 0x0000003500000001 gives 01 00 00 00 35 00 00 00. transactionRequest
    // uses it as the ENVCHANGE transaction descriptor.
    std::vector<uint8_t> b(8);
    for (int i = 0; i < 8; ++i)
        b[size_t(i)] = uint8_t(id >> (8 * i));
    return b;
}

// Writes what a batch or call produces as it comes. Results close with DONE, or DONEINPROC
// inside an RPC (`inProc`) or a procedure. Short results are written whole, with column
// widths from their values; long ones row by row.
class ReplySink : public OutcomeSink {
public:
    // The reply is held by reference, so the sink must not outlive the TdsReply it writes to.
    ReplySink(TdsReply &reply, bool inProc) : m_reply(reply), m_inProc(inProc) {}

    void info(const std::string &text) override { m_reply.info(0, text); }

    void beginResult(const std::vector<Column> &columns, bool streamed, bool fromProcedure) override
    {
        // The closing token is chosen per result: DONEINPROC inside an RPC or for a result from a
        // procedure, DONE otherwise. Streamed results fix their wire types up front, and buffered
        // ones collect rows until endResult.
        m_resultDone = m_inProc || fromProcedure ? token::DoneInProc : token::Done;
        m_open = true;
        m_streamed = streamed;
        m_rows = 0;
        if (streamed) {
            m_types.clear();
            for (const Column &c : columns)
                m_types.push_back(streamedWireType(c.type));
            m_reply.beginRows(columns, m_types);
        } else {
            m_buffer = ResultSet();
            m_buffer.columns = columns;
        }
    }

    void row(const std::vector<Value> &values) override
    {
        if (m_streamed)
            m_reply.row(m_types, values);
        else
            m_buffer.rows.push_back(values);
        // m_rows lets closeCutResult report how many rows actually went out.
        ++m_rows;
    }

    void endResult(int64_t count) override
    {
        m_open = false;
        if (m_streamed) {
            // A streamed result closes with the count the engine reports. A buffered one is
            // written whole by resultSet.
            m_reply.endRows(m_resultDone, uint64_t(count));
        } else {
            ResultSet rs = std::move(m_buffer);
            m_buffer = ResultSet();
            m_reply.resultSet(rs, m_resultDone);
        }
        // statementDone reads this count to decide whether a statement with no result set still
        // owes a count DONE.
        ++m_resultsOfStatement;
    }

    void statementDone(const StatementOutcome &st) override
    {
        // At batch level a procedure statement ends with RETURNSTATUS and DONEPROC here. Inside an
        // RPC, callUserProcedure or executeParameterised write those after the call.
        if (st.isProcedure) {
            m_lastProcedure = st;
            if (!m_inProc) {
                m_reply.returnStatus(st.returnStatus);
                m_reply.done(token::DoneProc, 0);
            }
        } else if (m_resultsOfStatement == 0 && st.rowCount >= 0) {
            // Only a statement with no result set and a non-negative count gets its own DONE. An
            // UPDATE of 3 rows, for example, sends the count flag with 3, and a negative rowCount
            // sends nothing.
            m_reply.done(m_inProc ? token::DoneInProc : token::Done, done::Count, 0xC3, uint64_t(st.rowCount));
        }
        m_resultsOfStatement = 0;
    }

    // After an error or a cancel: rows that already went out end their result set.
    void closeCutResult()
    {
        // Buffered rows are dropped without being sent, since none of them went out.
        if (m_open && m_streamed)
            m_reply.endRows(m_resultDone, m_rows);
        m_open = false;
        m_buffer = ResultSet();
    }

    // Holds the most recent procedure outcome. callUserProcedure reads its return status and
    // outputs from it.
    const std::optional<StatementOutcome> &lastProcedure() const { return m_lastProcedure; }

private:
    TdsReply &m_reply;
    bool m_inProc;
    uint8_t m_resultDone = token::Done;
    bool m_open = false;
    bool m_streamed = false;
    uint64_t m_rows = 0;
    std::vector<WireType> m_types;
    ResultSet m_buffer;
    int m_resultsOfStatement = 0;
    std::optional<StatementOutcome> m_lastProcedure;
};

}  // namespace

TdsConnection::TdsConnection(int fd, Config config) : m_fd(fd), m_config(std::move(config))
{
}

TdsConnection::~TdsConnection() = default;

bool TdsConnection::readFully(void *buffer, size_t size)
{
    // Reads exactly size bytes. It returns false on EOF, on a socket error, or before login once
    // the login deadline passes. After login, recv blocks with no time limit.
    auto *p = static_cast<uint8_t *>(buffer);
    while (size > 0) {
        if (!m_loggedIn) {
            // a client that has not logged in gets no more time than the login takes
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_loginDeadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd pfd{m_fd, POLLIN, 0};
            // The timeout is the time left plus 1 ms, so poll does not wake just before the
            // deadline, with a cap of 60 s. The loop then checks the deadline again.
            const int ready = ::poll(&pfd, 1, int(std::min<int64_t>(left.count() + 1, 60000)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
        }
        const ssize_t n = ::recv(m_fd, p, size, 0);
        if (n > 0) {
            p += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool TdsConnection::readMessage(uint8_t *type, std::vector<uint8_t> *message)
{
    // Joins packets until one has the end-of-message bit (bit 0 of status byte 1). It returns
    // false when the peer closes or times out, and throws ProtocolError on bad framing.
    message->clear();
    bool started = false;
    for (;;) {
        uint8_t header[kHeader];
        if (!readFully(header, kHeader))
            return false;
        // The length counts the header: bytes 00 20 mean 32 bytes in all and 24 of payload.
        const size_t length = (size_t(header[2]) << 8) | header[3];
        if (length < kHeader || length > (m_loggedIn ? kMaxIncomingPacket : kPacketSize))
            throw ProtocolError("bad packet length");
        const size_t payload = length - kHeader;
        // The running total is checked against the cap before the buffer grows.
        if (message->size() + payload > (m_loggedIn ? kMaxMessage : kMaxLoginMessage))
            throw ProtocolError("message too large");
        const size_t at = message->size();
        message->resize(at + payload);
        if (!readFully(message->data() + at, payload))
            return false;
        // An attention packet is returned on its own, whatever came before it. Its payload was
        // read and is dropped.
        if (header[0] == packet::Attention) {
            // cancels whatever part of a request came before it
            message->clear();
            *type = packet::Attention;
            return true;
        }
        // *type keeps the first packet's type across the loop.
        if (started && header[0] != *type)
            throw ProtocolError("packet type changed inside a message");
        *type = header[0];
        started = true;
        if (header[1] & 0x01)
            return true;
    }
}

void TdsConnection::replyStarts()
{
    // Runs once per reply message, when its first packet goes out. The counter is optional, and a
    // positive replyDelay adds a sleep.
    if (m_config.replyCounter)
        ++*m_config.replyCounter;
    const bool first = !m_anyReply;
    m_anyReply = true;
    if (m_config.replyDelay.count() <= 0)
        return;
    // the connection's first reply also carries the TCP handshake a distant client waits for
    std::this_thread::sleep_for(first ? 2 * m_config.replyDelay : m_config.replyDelay);
}

bool TdsConnection::sendPackets(const uint8_t *data, size_t size, bool endOfMessage)
{
    // m_packetId restarts at 1 at the end of every message, so a value of 1 marks the first packet
    // of a new reply.
    if (m_packetId == 1)
        replyStarts();
    // Example: 5000 bytes with endOfMessage set become two packets, 4088 and 912 bytes of payload
    // with lengths 4096 and 920. Only the second has status 1.
    constexpr size_t chunk = kPacketSize - kHeader;
    std::vector<uint8_t> out;
    out.reserve(size + (size / chunk + 1) * kHeader);
    size_t offset = 0;
    // The do-while sends one header-only packet even for an empty call, so a streamed reply can
    // still be closed by an empty final packet.
    do {
        const size_t n = std::min(chunk, size - offset);
        const bool last = endOfMessage && offset + n == size;
        const size_t length = n + kHeader;
        const uint8_t header[kHeader] = {packet::Reply, uint8_t(last ? 1 : 0), uint8_t(length >> 8), uint8_t(length),
                                         uint8_t(m_config.spid >> 8), uint8_t(m_config.spid), m_packetId++, 0};
        out.insert(out.end(), header, header + kHeader);
        out.insert(out.end(), data + offset, data + offset + n);
        offset += n;
    } while (offset < size);
    // Packet ids keep running across streamed calls and restart only when a message ends.
    if (endOfMessage)
        m_packetId = 1;

    const uint8_t *p = out.data();
    size_t left = out.size();
    while (left > 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. Any failed send marks the client
        // as gone.
        const ssize_t n = ::send(m_fd, p, left, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            m_clientGone = true;
            return false;
        }
    }
    return true;
}

void TdsConnection::sendMessage(const std::vector<uint8_t> &payload)
{
    // The ProtocolError reaches run's catch and ends the connection.
    if (!sendPackets(payload.data(), payload.size(), true))
        throw ProtocolError("client gone");
}

void TdsConnection::streamReply(TdsReply &reply)
{
    // The reply is given the packet payload size as its piece size. The callback returns false
    // once the client is gone or an attention was taken, so nothing more streams out.
    reply.streamTo(
        [this](const uint8_t *data, size_t size) {
            // after an attention nothing more goes out but the acknowledgement
            if (m_clientGone || attentionArrived())
                return false;
            return sendPackets(data, size, false);
        },
        kPacketSize - kHeader);
}

void TdsConnection::finishReply(TdsReply &reply)
{
    // A lost client ends the connection here, before the closing packet is built.
    if (m_clientGone)
        throw ProtocolError("client gone");
    if (m_attention) {
        // An attention taken during the request is acknowledged in this reply. The flag is then
        // cleared, so the next request starts fresh.
        reply.done(token::Done, done::Attention);
        m_attention = false;
    }
    sendMessage(reply.finish());
}

bool TdsConnection::attentionArrived()
{
    // Once set, m_attention stays true until finishReply clears it, and m_clientGone is never
    // cleared.
    if (m_attention || m_clientGone)
        return true;
    // The socket is checked at most once every kAttentionLook. Calls in between return false at
    // once.
    const auto now = coarseNow();
    if (now < m_nextAttentionLook)
        return false;
    m_nextAttentionLook = now + kAttentionLook;
    pollfd pfd{m_fd, POLLIN, 0};
    // A zero timeout keeps the running request from blocking here.
    if (::poll(&pfd, 1, 0) <= 0)
        return false;
    uint8_t header[kHeader];
    // MSG_PEEK leaves the bytes in the socket, so anything other than an attention stays there for
    // readMessage.
    const ssize_t n = ::recv(m_fd, header, kHeader, MSG_PEEK | MSG_DONTWAIT);
    // recv returning 0 means the peer closed. EAGAIN, EWOULDBLOCK or EINTR only mean nothing is
    // ready yet.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        m_clientGone = true;   // nobody waits for the result any more
        return true;
    }
    if (n < ssize_t(kHeader) || header[0] != packet::Attention)
        return false;   // anything else is read as the next request
    const size_t length = (size_t(header[2]) << 8) | header[3];
    // The header length includes the header itself, with a floor of 8 bytes. The whole attention
    // packet is consumed, so it is not read again as a request.
    std::vector<uint8_t> packet(std::max(length, kHeader));
    if (!readFully(packet.data(), packet.size()))
        m_clientGone = true;
    m_attention = true;
    return true;
}

void TdsConnection::run()
{
    // The login deadline runs from the start of run, covering prelogin and login together.
    m_loginDeadline = std::chrono::steady_clock::now() + m_config.loginTimeout;
    try {
        uint8_t type = 0;
        std::vector<uint8_t> message;
        while (readMessage(&type, &message)) {
            // An attention between requests is acknowledged at once with a DONE that carries the
            // attention flag.
            if (type == packet::Attention) {
                TdsReply reply;
                reply.done(token::Done, done::Attention);
                sendMessage(reply.finish());
                continue;
            }
            if (!m_loggedIn) {
                // Before login only PRELOGIN and LOGIN7 are accepted. A failed login or any other
                // type ends the loop and the connection.
                if (type == packet::PreLogin)
                    prelogin();
                else if (type == packet::Login7 && login(message))
                    continue;
                else
                    break;
                continue;
            }
            switch (type) {
            case packet::SqlBatch: sqlBatch(message); break;
            case packet::Rpc: rpc(message); break;
            case packet::TransactionManager: transactionRequest(message); break;
            default: throw ProtocolError("unexpected message type");
            }
        }
    } catch (...) {
        // a broken or vanished client ends only its own connection
    }
    // A transaction the client left open is rolled back so the session does not keep it, and any
    // failure in that rollback is ignored.
    if (m_session && m_session->inTransaction()) {
        try {
            m_session->rollback();
        } catch (...) {
        }
    }
}

void TdsConnection::prelogin()
{
    static const uint8_t reply[] = {
        0x00, 0x00, 0x1A, 0x00, 0x06,   // VERSION
        0x01, 0x00, 0x20, 0x00, 0x01,   // ENCRYPTION
        0x02, 0x00, 0x21, 0x00, 0x01,   // INSTOPT
        0x03, 0x00, 0x22, 0x00, 0x00,   // THREADID
        0x04, 0x00, 0x22, 0x00, 0x01,   // MARS
        0xFF,
        0x10, 0x00, 0x10, 0x00, 0x00, 0x00,
        0x02,                           // encryption not supported: TLS is never started
        0x00,
        0x00,
    };
    // The client's prelogin payload is not read, so every client gets the same fixed answer.
    sendMessage(std::vector<uint8_t>(reply, reply + sizeof reply));
}

bool TdsConnection::login(const std::vector<uint8_t> &message)
{
    // LOGIN7 starts with its total length. At offset 36 come nine offset/length pairs in the order
    // of the enum below, and each length counts UTF-16 code units.
    TdsReader r(message);
    const uint32_t length = r.u32();
    // Every field read later must lie within this declared length, which must not pass the bytes
    // received.
    if (length < 94 || length > message.size())
        throw ProtocolError("bad LOGIN7 length");
    r.seek(36);
    struct Field { uint16_t offset, length; };
    Field fields[9];
    for (Field &f : fields) {
        f.offset = r.u16();
        f.length = r.u16();
    }
    enum { HostName, UserName, Password, AppName, ServerName, Extension, CltIntName, Language, Database };
    auto text = [&](int index) {
        const Field f = fields[index];
        // Each unit is two bytes. A field at offset 94 with length 5 needs bytes 94 to 103 inside
        // the declared length.
        if (size_t(f.offset) + size_t(f.length) * 2 > length)
            throw ProtocolError("LOGIN7 field out of bounds");
        std::vector<uint8_t> bytes(message.begin() + f.offset, message.begin() + f.offset + f.length * 2);
        // Undoes the LOGIN7 password scrambling: each byte is XORed with 0xA5, then its nibbles
        // are swapped.
        if (index == Password)
            for (uint8_t &b : bytes) {
                b ^= 0xA5;
                b = uint8_t((b << 4) | (b >> 4));
            }
        return utf16leToUtf8(bytes.data(), bytes.size());
    };
    const std::string user = text(UserName);
    const std::string password = text(Password);
    std::string database = text(Database);
    std::string language = text(Language);
    // An empty database falls back to the configured one, and an empty language to us_english.
    if (database.empty())
        database = m_config.database;
    if (language.empty())
        language = "us_english";
    // a login naming a partner's database is checked against that database's own account
    for (const auto &other : m_config.others) {
        if (equalsIgnoreCase(database, other.name)) {
            // m_config changes for the rest of the connection, so the checks below and the new
            // session use the partner's engine and account.
            m_config.engine = other.engine;
            m_config.user = other.user;
            m_config.password = other.password;
            m_config.database = other.name;
            break;
        }
    }

    // constant-time comparison of the secret
    bool passwordOk = password.size() == m_config.password.size();
    unsigned char diff = 0;
    for (size_t i = 0; i < password.size(); ++i)
        diff |= uint8_t(password[i] ^ m_config.password[i % std::max<size_t>(1, m_config.password.size())]);
    passwordOk = passwordOk && diff == 0;

    TdsReply reply;
    // login names compare ignoring case, as the lab server's collation does
    if (!equalsIgnoreCase(user, m_config.user) || !passwordOk) {
        // The same error 18456 goes out whether the user name or the password was wrong.
        reply.error(makeError(18456, "Login failed for user '" + user + "'.", 14));
        reply.done(token::Done, done::Error);
        sendMessage(reply.finish());
        return false;
    }
    // The refusal is only sent after the credentials have passed.
    if (m_config.refuse) {
        reply.error(makeError(17809, "Could not connect because the maximum number of '"
                                         + std::to_string(m_config.connectionLimit)
                                         + "' user connections has already been reached. The system administrator "
                                           "can use sp_configure to increase the maximum value. The connection has "
                                           "been closed.",
                              20));
        reply.done(token::Done, done::Error);
        sendMessage(reply.finish());
        return false;
    }
    // If a partner matched above, m_config.database now holds that partner's name.
    if (!equalsIgnoreCase(database, m_config.database)) {
        reply.error(makeError(4060, "Cannot open database \"" + database + "\" requested by the login. The login failed.", 11));
        reply.error(makeError(18456, "Login failed for user '" + user + "'.", 14));
        reply.done(token::Done, done::Error);
        sendMessage(reply.finish());
        return false;
    }
    {
        std::lock_guard lock(g_sessionMutex);
        m_session = m_config.engine->newSession();
    }
    // A null session is reported as error 4060, the same as an unknown database.
    if (!m_session) {
        reply.error(makeError(4060, "Cannot open database \"" + database + "\" requested by the login. The login failed.", 11));
        reply.done(token::Done, done::Error);
        sendMessage(reply.finish());
        return false;
    }
    m_session->setSpid(m_config.spid);
    // Lets the engine poll attentionArrived while it runs, which may set m_attention or
    // m_clientGone.
    m_session->setInterruptCheck([this] { return attentionArrived(); });
    // ENVCHANGE types from TDS: 1 database (new, old), 7 collation, 2 language, 4 packet size,
    // followed by LOGINACK and a final DONE.
    reply.envChange(1, m_config.database, "master");
    reply.info(5701, "Changed database context to '" + m_config.database + "'.", 2);
    reply.envChangeBytes(7, std::vector<uint8_t>(std::begin(kKoreanCollation), std::end(kKoreanCollation)), {});
    reply.envChange(2, language, "");
    reply.info(5703, "Changed language setting to " + language + ".");
    reply.loginAck();
    reply.envChange(4, std::to_string(kPacketSize), std::to_string(kPacketSize));
    reply.done(token::Done, 0);
    sendMessage(reply.finish());
    // m_loggedIn is set only after the reply is sent, so the login limits on reads apply until
    // then.
    m_loggedIn = true;
    return true;
}

void TdsConnection::sqlBatch(const std::vector<uint8_t> &message)
{
    TdsReader r(message);
    skipAllHeaders(r);
    // The batch text is UTF-16LE, so an odd byte count cannot be valid.
    if (r.remaining() % 2)
        throw ProtocolError("odd batch text length");
    const std::string text = r.utf16(r.remaining() / 2);

    TdsReply reply;
    streamReply(reply);
    ReplySink sink(reply, false);
    // If nothing has gone out yet, the partial reply is thrown away so the client sees only the
    // error. Otherwise the rows already sent are closed first.
    auto fail = [&](const SqlError &e) {
        if (!reply.anySent())
            reply = TdsReply();
        else
            sink.closeCutResult();
        reply.error(e);
        reply.done(token::Done, done::Error);
    };
    try {
        const std::string leading = leadingProcedure(text);
        // A batch that starts with an sp_ or xp_ procedure the engine lacks is not run at all, so
        // it gets an empty successful answer.
        if (leading.empty() || !isUnknownSystemProcedure(leading)) {
            const BatchOutcome outcome = m_session->executeBatch(text, {}, &sink);
            // After a cancel, finishReply adds the attention acknowledgement if an attention was
            // taken.
            if (outcome.cancelled) {
                sink.closeCutResult();
            } else if (outcome.error) {
                sink.closeCutResult();
                reply.error(*outcome.error);
                reply.done(token::Done, done::Error);
            }
        }
    } catch (const SqlError &e) {
        fail(e);
    } catch (const ProtocolError &) {
        // ProtocolError goes up to run and ends the connection. Any other std::exception becomes
        // error 50000.
        throw;
    } catch (const std::exception &e) {
        fail(makeError(50000, e.what()));
    }
    finishReply(reply);
}

void TdsConnection::rpc(const std::vector<uint8_t> &message)
{
    TdsReader r(message);
    skipAllHeaders(r);
    TdsReply reply;
    streamReply(reply);
    // One message may hold several calls. Each call is a name, or 0xFFFF and an id, then option
    // flags, then parameters. Each call's error ends with its own DONEPROC and the next call still
    // runs. Once an attention is taken, no further calls start.
    while (!r.atEnd() && !m_attention) {
        const uint16_t nameLength = r.u16();
        std::string name;
        if (nameLength == 0xFFFF) {
            const uint16_t id = r.u16();
            const char *known = systemProcedure(id);
            name = known ? known : "#" + std::to_string(id);
        } else {
            name = r.utf16(nameLength);
        }
        r.u16();   // option flags
        std::vector<Param> params;
        try {
            // Parameter reading stops at a byte 0x80, 0xFF or 0xFE, or at the end. Parameter
            // ordinals start at 1 for error text.
            while (!r.atEnd() && r.peek() != 0x80 && r.peek() != 0xFF && r.peek() != 0xFE)
                params.push_back(readParam(r, int(params.size()) + 1));
        } catch (const UnsupportedType &u) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", u.typeByte);
            reply.error(makeError(8009, "The incoming tabular data stream (TDS) remote procedure call (RPC) protocol stream is incorrect. Parameter "
                                            + std::to_string(u.ordinal) + ": Data type " + hex + " is unknown."));
            reply.done(token::DoneProc, done::Error);
            break;   // the rest of the request cannot be parsed
        }
        try {
            callRpc(name, params, reply);
        } catch (const SqlError &e) {
            reply.error(e);
            reply.done(token::DoneProc, done::Error);
        } catch (const ProtocolError &) {
            throw;
        } catch (const std::exception &e) {
            reply.error(makeError(50000, e.what()));
            reply.done(token::DoneProc, done::Error);
        }
        // Consumes the one separator byte between calls.
        if (!r.atEnd())
            r.u8();   // batch separator
    }
    finishReply(reply);
}

bool TdsConnection::isUnknownSystemProcedure(const std::string &name) const
{
    // Catalogue and settings procedures the driver stack calls on its own; an empty
    // answer satisfies it. The ones this server implements as RPCs are not among them.
    const std::string low = lower(name);
    // Returns true only for an sp_ or xp_ name that is not a cursor procedure, not one of the five
    // handled here, and not defined in the engine. "sp_help" with no engine procedure gives true;
    // "sp_execute" and "GetOrders" give false.
    if (low.rfind("sp_", 0) != 0 && low.rfind("xp_", 0) != 0)
        return false;
    if (low.rfind("sp_cursor", 0) == 0)
        return false;
    for (const char *handled : {"sp_executesql", "sp_prepare", "sp_prepexec", "sp_execute", "sp_unprepare"})
        if (low == handled)
            return false;
    return !m_config.engine->findProcedure(name);
}

void TdsConnection::callRpc(const std::string &rawName, std::vector<Param> &params, TdsReply &reply)
{
    // The dispatch works on the lower-cased bare name, so "[sys].[SP_EXECUTESQL]" reaches the
    // first branch.
    const std::string name = bareName(rawName);
    const std::string low = lower(name);
    // A missing parameter reads as "".
    auto text = [&params](size_t i) { return i < params.size() ? params[i].value.toText() : std::string(); };
    // A missing or null handle gives error 8179 with handle 0.
    auto handleArg = [&params](size_t i) {
        if (i >= params.size() || params[i].value.isNull())
            throw makeError(8179, "Could not find prepared statement with handle 0.");
        return int32_t(params[i].value.toInt());
    };

    if (low == "sp_executesql") {
        if (params.empty())
            throw makeError(201, "Procedure or function 'sp_executesql' expects parameter '@statement', which was not supplied.");
        // sp_executesql arguments are statement, declarations, then values starting at index 2.
        const std::string statement = text(0), declarations = text(1);
        executeParameterised(statement, declarations, std::move(params), 2, reply);
    } else if (low == "sp_prepexec") {
        if (params.size() < 3)
            throw makeError(201, "Procedure or function 'sp_prepexec' expects parameter '@stmt', which was not supplied.");
        // Handles come from a per-connection counter. sp_prepexec arguments are handle slot,
        // declarations, statement, then values starting at index 3.
        const int32_t handle = m_nextHandle++;
        const Prepared prepared{text(2), text(1)};
        // The statement is stored before it runs. executeParameterised erases it again if the run
        // fails.
        m_prepared[handle] = prepared;
        executeParameterised(prepared.statement, prepared.declarations, std::move(params), 3, reply, handle);
    } else if (low == "sp_prepare") {
        if (params.size() < 3)
            throw makeError(201, "Procedure or function 'sp_prepare' expects parameter '@stmt', which was not supplied.");
        // The declarations are parsed here only so that bad syntax is rejected before a handle is
        // issued.
        parseDeclarations(text(1));
        const int32_t handle = m_nextHandle++;
        m_prepared[handle] = Prepared{text(2), text(1)};
        reply.returnStatus(0);
        // The new handle goes back as a return value with ordinal 0, the handle's parameter slot.
        reply.returnValue(0, "@handle", ColumnType{SqlType::Int}, Value::integer(handle));
        reply.done(token::DoneProc, 0);
    } else if (low == "sp_execute") {
        const int32_t handle = handleArg(0);
        const auto it = m_prepared.find(handle);
        if (it == m_prepared.end())
            throw makeError(8179, "Could not find prepared statement with handle " + std::to_string(handle) + ".");
        const Prepared prepared = it->second;
        // sp_execute values start at index 1, after the handle.
        executeParameterised(prepared.statement, prepared.declarations, std::move(params), 1, reply);
    } else if (low == "sp_unprepare") {
        // Erasing a handle that is not known still answers success.
        m_prepared.erase(handleArg(0));
        reply.returnStatus(0);
        reply.done(token::DoneProc, 0);
    } else if (low.rfind("sp_cursor", 0) == 0) {
        // server cursors are not offered; clients must read forward-only
        reply.error(makeError(16937, "A server cursor is not allowed on a remote stored procedure or stored procedure "
                                     "with more than one SELECT statement. Use a default result set or client cursor."));
        reply.done(token::DoneProc, done::Error);
    } else if (isUnknownSystemProcedure(name)) {
        // Unknown system procedures get an empty successful DONEPROC.
        reply.done(token::DoneProc, 0);
    } else {
        callUserProcedure(name, params, reply);
    }
}

void TdsConnection::callUserProcedure(const std::string &name, std::vector<Param> &params, TdsReply &reply)
{
    const ProcedureDef *def = m_config.engine->findProcedure(name);
    // A copy is kept because params is moved into the session, and the output flags and names are
    // still needed afterwards.
    const std::vector<Param> request = params;
    ReplySink sink(reply, true);
    const BatchOutcome outcome = m_session->callProcedure(name, std::move(params), &sink);
    if (outcome.cancelled) {
        sink.closeCutResult();
        return;
    }
    const StatementOutcome *call = sink.lastProcedure() ? &*sink.lastProcedure() : nullptr;
    if (outcome.error) {
        sink.closeCutResult();
        reply.error(*outcome.error);
        // When the error names a procedure, a DONEINPROC and return status -6 come before the
        // final DONEPROC.
        if (!outcome.error->procedure.empty()) {
            reply.done(token::DoneInProc, done::Error);
            reply.returnStatus(-6);
        }
        reply.done(token::DoneProc, done::Error);
        return;
    }
    reply.returnStatus(call ? call->returnStatus : 0);

    // One RETURNVALUE per parameter the client marked as output, in its order: the
    // driver assigns them to its bound output parameters by position.
    const std::vector<Param> noOutputs;
    const std::vector<Param> &outputs = call ? call->outputs : noOutputs;
    std::vector<bool> used(outputs.size(), false);
    for (size_t i = 0; i < request.size(); ++i) {
        const Param &rp = request[i];
        if (!rp.output)
            continue;
        std::string declared = rp.name;
        // An unnamed output argument takes the name of the procedure parameter at the same
        // position.
        if (declared.empty() && def && i < def->params.size())
            declared = def->params[i].name;
        size_t found = outputs.size();
        // Name matching ignores case and '@'. The loop does not break, so among several unused
        // matches the last one wins.
        for (size_t k = 0; k < outputs.size() && !declared.empty(); ++k)
            if (!used[k] && equalsIgnoreCase(withoutAt(outputs[k].name), withoutAt(declared)))
                found = k;
        // With no match by name, the first unused output is taken. With none left, the client's
        // own value is echoed back.
        if (found == outputs.size())
            for (size_t k = 0; k < outputs.size(); ++k)
                if (!used[k]) {
                    found = k;
                    break;
                }
        if (found < outputs.size()) {
            used[found] = true;
            const Param &out = outputs[found];
            // Example: request (@a, @b output) with engine outputs [@b]. At i = 1, "@b" matches k
            // = 0, giving RETURNVALUE ordinal 1 named "@b".
            reply.returnValue(uint16_t(i), atName(out.name.empty() ? declared : out.name), out.type, out.value);
        } else {
            reply.returnValue(uint16_t(i), atName(declared), rp.type, rp.value);
        }
    }
    reply.done(token::DoneProc, 0);
}

void TdsConnection::executeParameterised(const std::string &statement, const std::string &declarations,
                                         std::vector<Param> values, size_t firstValue, TdsReply &reply,
                                         int32_t handle)
{
    std::vector<Param> vars = parseDeclarations(declarations);
    std::vector<bool> assigned(vars.size(), false);
    std::vector<size_t> outputOrder;   // variables the client wants back, in its order
    // Values from firstValue on are bound to declared variables: named ones by name, ignoring case
    // and '@', and unnamed ones by position.
    for (size_t k = firstValue; k < values.size(); ++k) {
        const Param &v = values[k];
        size_t index = k - firstValue;
        if (!v.name.empty()) {
            index = vars.size();
            for (size_t j = 0; j < vars.size(); ++j)
                if (equalsIgnoreCase(withoutAt(vars[j].name), withoutAt(v.name)))
                    index = j;
            if (index == vars.size())
                throw makeError(8145, v.name + " is not a parameter for procedure sp_executesql.");
        } else if (index >= vars.size()) {
            throw makeError(8144, "Procedure or function sp_executesql has too many arguments specified.");
        }
        vars[index].value = v.value;
        assigned[index] = true;
        if (v.output)
            outputOrder.push_back(index);
    }
    // Every declared variable must receive a value, or error 8178 is raised. The message quotes at
    // most the first 100 characters of the statement.
    for (size_t j = 0; j < vars.size(); ++j)
        if (!assigned[j])
            throw makeError(8178, "The parameterized query '(" + declarations + ")" + statement.substr(0, 100)
                                      + "' expects the parameter '" + vars[j].name + "', which was not supplied.");

    ReplySink sink(reply, true);
    // Example: declarations "@P1 int, @P2 int output" with values [stmt, decl, 5, @P2 output] and
    // firstValue 2 give P1 = 5, P2 bound, and outputOrder [1].
    const BatchOutcome outcome = m_session->executeBatch(statement, vars, &sink);
    if (outcome.cancelled) {
        sink.closeCutResult();
        return;
    }
    if (outcome.error) {
        sink.closeCutResult();
        reply.error(*outcome.error);
        // A failed sp_prepexec forgets its handle, so the client cannot execute it later.
        if (handle >= 0)
            m_prepared.erase(handle);
        reply.done(token::DoneProc, done::Error);
        return;
    }
    reply.returnStatus(0);
    if (handle >= 0)
        reply.returnValue(0, "@handle", ColumnType{SqlType::Int}, Value::integer(handle));
    for (size_t index : outputOrder)
        reply.returnValue(uint16_t(firstValue + index), atName(vars[index].name), vars[index].type, vars[index].value);
    reply.done(token::DoneProc, 0);
}

void TdsConnection::transactionRequest(const std::vector<uint8_t> &message)
{
    TdsReader r(message);
    skipAllHeaders(r);
    // Only request types 5 (begin), 7 (commit) and 8 (rollback) are handled; any other gets error
    // 50000.
    const uint16_t request = r.u16();
    TdsReply reply;
    auto beginNew = [this, &reply] {
        // A begin inside an open transaction keeps the session's transaction and only issues a new
        // descriptor.
        if (!m_session->inTransaction())
            m_session->beginTransaction();
        // The spid fills the high 32 bits and a per-connection counter the low bits. Spid 53 with
        // counter 1 gives 0x0000003500000001, sent in ENVCHANGE type 8.
        m_transactionId = (uint64_t(m_config.spid) << 32) | ++m_transactionCounter;
        reply.envChangeBytes(8, descriptorBytes(m_transactionId), {});
    };
    try {
        switch (request) {
        case 5: {   // begin: isolation level, name
            // The isolation level and transaction name are read and ignored.
            r.u8();
            r.bVarchar();
            beginNew();
            reply.done(token::Done, 0);
            break;
        }
        case 7:     // commit: name, flags (1 = begin a new one), [isolation, name]
        case 8: {   // rollback: same layout
            r.bVarchar();
            // The flags byte is optional, and a missing one counts as 0.
            const uint8_t flags = r.atEnd() ? 0 : r.u8();
            const bool beginAfter = (flags & 0x01) != 0;
            if (beginAfter && !r.atEnd()) {
                r.u8();
                r.bVarchar();
            }
            if (request == 7) {
                SqlError error;
                // A failed commit sends the error without an ENVCHANGE and keeps m_transactionId.
                if (m_session->inTransaction() && !m_session->commit(&error)) {
                    reply.error(error);
                    reply.done(token::Done, done::Error);
                    break;
                }
            } else if (m_session->inTransaction()) {
                m_session->rollback();
            }
            if (m_transactionId)
                reply.envChangeBytes(request == 7 ? 9 : 10, {}, descriptorBytes(m_transactionId));
            m_transactionId = 0;
            if (beginAfter)
                beginNew();
            reply.done(token::Done, 0);
            break;
        }
        default:
            reply.error(makeError(50000, "Transaction manager request " + std::to_string(request) + " is not supported."));
            reply.done(token::Done, done::Error);
            break;
        }
    } catch (const SqlError &e) {
        // A SqlError discards whatever the reply held before, so only the error is sent.
        reply = TdsReply();
        reply.error(e);
        reply.done(token::Done, done::Error);
    }
    // This reply is not streamed; the whole message goes out at once.
    sendMessage(reply.finish());
}

}  // namespace lab::tds
