/*
 * Gives tests two ways to reach the server: an ODBC connection through the driver registered as
 * "SQL Server", and a TCP client that writes and reads TDS packets by hand. Odbc owns an
 * environment, a connection and, once connect succeeds, one statement handle, so connect must come
 * before exec, rows, text or wtext. Its readers return cells as plain strings, with null as
 * "<null>", so tests compare text. RawClient frames payloads behind an 8-byte header, reassembles
 * replies until the end-of-message bit, and can run a minimal pre-login and LOGIN7 exchange.
 * diagnostics and describe turn ODBC error records into values and readable text, while rpcCall
 * and contains build request payloads and search replies.
 */
#pragma once
// Clients of the stand-in's database server for tests: the real ODBC driver (unixODBC +
// FreeTDS) with the client's connection string, and a raw socket for what a driver never sends.

#include "WideText.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace labtest {

// The loopback address the server tests listen on.
inline constexpr const char *kHost = "127.0.0.23";

// Passes a UTF-16 string where the ODBC wide functions want SQLWCHAR*. The pointer lives only as
// long as s, so callers pass temporaries that are used within the same full expression.
inline SQLWCHAR *w(const std::u16string &s)
{
    return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(s.c_str()));
}

struct Diag {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

// Collects the handle's diagnostic records, counting from 1 until SQLGetDiagRecA stops succeeding;
// an empty vector means there were none. A message longer than 1023 bytes is cut at the buffer.
inline std::vector<Diag> diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::vector<Diag> out;
    for (SQLSMALLINT i = 1;; ++i) {
        // Five characters of SQLSTATE plus the terminator.
        SQLCHAR state[6] = {};
        SQLCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecA(type, handle, i, state, &native, text, sizeof text, &length)))
            break;
        out.push_back({reinterpret_cast<char *>(state), native, reinterpret_cast<char *>(text)});
    }
    return out;
}

// Writes one line per record, for attaching to failed assertions.
inline std::string describe(const std::vector<Diag> &diags)
{
    std::string s;
    for (const Diag &d : diags)
        s += "[" + d.state + "] " + std::to_string(d.native) + " " + d.message + "\n";
    return s;
}

// One ODBC connection through the driver registered as "SQL Server".
class Odbc {
public:
    // The ODBC version must be set before a connection handle is allocated. No statement handle
    // exists until connect succeeds.
    Odbc()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    // Frees in reverse order: the statement, then the disconnect, then the connection and
    // environment handles, since a connection must be disconnected before its handle is freed.
    ~Odbc()
    {
        if (m_stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        if (m_connected)
            SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    SQLRETURN connect(uint16_t port, const std::string &user, const std::string &password)
    {
        // The server is named as host,port, which is how an explicit port is given.
        const std::string cs = "Driver={SQL Server};Server=" + std::string(kHost) + "," + std::to_string(port)
                               + ";Database=quillaro;UID=" + user + ";PWD=" + password + ";";
        const std::u16string wide = toUtf16(cs.c_str());
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        // NOPROMPT makes a missing or wrong value fail instead of asking for it; the completed
        // connection string written to out is not used.
        const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, w(wide), SQL_NTS, out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
        // A failed connect leaves m_stmt null, so later statement calls get an invalid-handle
        // return.
        m_connected = SQL_SUCCEEDED(rc);
        if (m_connected)
            SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
        return rc;
    }

    SQLHDBC dbc() const { return m_dbc; }
    SQLHSTMT stmt() const { return m_stmt; }
    std::string stmtDiag() const { return describe(diagnostics(SQL_HANDLE_STMT, m_stmt)); }

    SQLRETURN exec(const char *sql) { return SQLExecDirectW(m_stmt, w(toUtf16(sql)), SQL_NTS); }

    // Reads the column in one call. The indicator is in bytes, so halving it gives the number of
    // char16_t. A null comes back as an empty string, told apart from a real empty string only
    // through isNull.
    std::u16string wtext(SQLUSMALLINT column, bool *isNull = nullptr)
    {
        char16_t buffer[4096];
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << stmtDiag();
        if (isNull)
            *isNull = indicator == SQL_NULL_DATA;
        return indicator == SQL_NULL_DATA ? std::u16string() : std::u16string(buffer, size_t(indicator) / 2);
    }

    // The whole value, in as many pieces as it takes.
    std::string text(SQLUSMALLINT column)
    {
        std::string out;
        char buffer[4096];
        // SQLGetData returns SQL_SUCCESS_WITH_INFO while more data remains. Each partial piece
        // fills the buffer except its terminator, so 4095 bytes are kept. A 9000-character value
        // arrives as 4095, 4095 and then 810 bytes with SQL_SUCCESS.
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            EXPECT_TRUE(SQL_SUCCEEDED(rc)) << stmtDiag();
            if (!SQL_SUCCEEDED(rc))
                break;
            if (indicator == SQL_NULL_DATA)
                return "<null>";
            // SQL_NO_TOTAL means the driver does not know the remaining length, so it is also
            // treated as a full buffer.
            const bool partial = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer);
            out.append(buffer, partial ? sizeof buffer - 1 : size_t(indicator));
            if (rc == SQL_SUCCESS)
                break;
        }
        return out;
    }

    // Reads every row of the current result set as text.
    std::vector<std::vector<std::string>> rows()
    {
        // The column count is read once. The fetch loop stops on anything other than SQL_SUCCESS,
        // so no data, an error or a success with info all end it.
        SQLSMALLINT columns = 0;
        SQLNumResultCols(m_stmt, &columns);
        std::vector<std::vector<std::string>> out;
        while (SQLFetch(m_stmt) == SQL_SUCCESS) {
            out.emplace_back();
            for (SQLUSMALLINT c = 1; c <= columns; ++c)
                out.back().push_back(text(c));
        }
        return out;
    }

    // SQL_CLOSE discards pending results but keeps bound parameters and the prepared statement,
    // which the Korean text test relies on.
    void closeCursor() { SQLFreeStmt(m_stmt, SQL_CLOSE); }

private:
    SQLHENV m_env = SQL_NULL_HANDLE;
    SQLHDBC m_dbc = SQL_NULL_HANDLE;
    SQLHSTMT m_stmt = SQL_NULL_HANDLE;
    bool m_connected = false;
};

class RawClient {
public:
    explicit RawClient(uint16_t port)
    {
        // A failed socket or connect shows only as the EXPECT failure below; later sends and reads
        // on the bad descriptor then fail.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, kHost, &a.sin_addr);
        timeval tv{30, 0};   // a safety net against a hang, not a timing check
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    }
    ~RawClient() { disconnect(); }

    // false once the server no longer takes the bytes (it closed the connection)
    bool sendRaw(const std::vector<uint8_t> &bytes)
    {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE
        // and ending the test process.
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // The client goes away as a killed process does: the socket just closes.
    void disconnect()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool sendPacket(uint8_t type, const std::vector<uint8_t> &payload, bool last = true)
    {
        // The length field counts the 8 header bytes as well as the payload; it is written
        // big-endian, and status bit 1 marks the last packet.
        const size_t length = payload.size() + 8;
        std::vector<uint8_t> p = {type, uint8_t(last ? 1 : 0), uint8_t(length >> 8), uint8_t(length), 0, 0, 1, 0};
        p.insert(p.end(), payload.begin(), payload.end());
        return sendRaw(p);
    }

    // One reply message; `packets` gets each packet's length. Empty on end of stream.
    std::vector<uint8_t> readMessage(std::vector<size_t> *packets = nullptr)
    {
        std::vector<uint8_t> message;
        for (;;) {
            uint8_t h[8];
            if (!readFully(h, 8))
                return {};
            // The body is the big-endian length minus the 8 header bytes. Status bit 1 of h[1]
            // marks the final packet of the message.
            const size_t length = (size_t(h[2]) << 8) | h[3];
            if (packets)
                packets->push_back(length);
            std::vector<uint8_t> body(length - 8);
            if (!readFully(body.data(), body.size()))
                return {};
            message.insert(message.end(), body.begin(), body.end());
            if (h[1] & 1)
                return message;
        }
    }

    // The server closed the connection (a reset counts: it closes with unread bytes pending).
    bool closedByServer()
    {
        uint8_t b;
        // Reading one byte returns 0 on an orderly close and fails with ECONNRESET on a reset. A
        // 30-second receive timeout fails with another errno and counts as still open.
        const ssize_t n = ::recv(m_fd, &b, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    void login(const std::string &password)
    {
        // Sends a packet of type 0x12 and requires some reply before LOGIN7 is sent.
        sendPacket(0x12, {0x00, 0x00, 0x06, 0x00, 0x06, 0xFF, 9, 0, 0, 0, 0, 0});
        ASSERT_FALSE(readMessage().empty());
        // Widens each byte to UTF-16LE by appending a zero byte, which is correct only for ASCII
        // input.
        auto utf16 = [](const std::string &s) {
            std::vector<uint8_t> out;
            for (char c : s) {
                out.push_back(uint8_t(c));
                out.push_back(0);
            }
            return out;
        };
        std::vector<std::vector<uint8_t>> fields = {utf16("host"), utf16("quillaro"), utf16(password), {}, {}, {},
                                                    {}, utf16("us_english"), utf16("quillaro")};
        // The password is encoded by swapping the two nibbles of each byte and then XORing with
        // 0xA5.
        for (uint8_t &b : fields[2])
            b = uint8_t(((b << 4) | (b >> 4)) ^ 0xA5);
        // The fixed part is 94 bytes. Field offsets count from its start, so the first variable
        // field begins at 94.
        std::vector<uint8_t> m(94, 0);
        const uint8_t fixed[] = {0x04, 0x00, 0x00, 0x74, 0x00, 0x10, 0x00, 0x00};
        std::memcpy(&m[4], fixed, sizeof fixed);
        size_t offset = 94;
        // Each field gets a 4-byte slot starting at byte 36, holding a two-byte offset and then a
        // character count (bytes / 2), with only the low byte written. "host" gets offset 94 and
        // count 4, and the next field starts at 102.
        for (size_t i = 0; i < fields.size(); ++i) {
            m[36 + 4 * i] = uint8_t(offset);
            m[37 + 4 * i] = uint8_t(offset >> 8);
            m[38 + 4 * i] = uint8_t(fields[i].size() / 2);
            offset += fields[i].size();
        }
        for (const auto &f : fields)
            m.insert(m.end(), f.begin(), f.end());
        // The total length goes little-endian into the first two bytes, unlike the big-endian
        // packet header.
        m[0] = uint8_t(m.size());
        m[1] = uint8_t(m.size() >> 8);
        sendPacket(0x10, m);
        const auto reply = readMessage();
        ASSERT_FALSE(reply.empty());
        ASSERT_NE(std::find(reply.begin(), reply.end(), 0xAD), reply.end()) << "no LOGINACK";
    }

private:
    // Loops until n bytes have arrived. It returns false on close, error or receive timeout,
    // leaving any bytes already read in p.
    bool readFully(uint8_t *p, size_t n)
    {
        while (n > 0) {
            const ssize_t got = ::recv(m_fd, p, n, 0);
            if (got <= 0)
                return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }
    int m_fd = -1;
};

// Prefixed to every payload that rpcCall builds.
inline const std::vector<uint8_t> kAllHeaders = {0x16, 0, 0, 0, 0x12, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0};

// Builds a procedure-call payload: the fixed headers, the name length as a 16-bit little-endian
// count, the name widened to UTF-16 (correct for ASCII), two zero bytes, and then the caller's
// parameter bytes unchanged.
inline std::vector<uint8_t> rpcCall(const std::string &name, const std::vector<uint8_t> &params)
{
    std::vector<uint8_t> m = kAllHeaders;
    m.push_back(uint8_t(name.size()));
    m.push_back(0);
    for (char c : name) {
        m.push_back(uint8_t(c));
        m.push_back(0);
    }
    m.push_back(0);
    m.push_back(0);
    m.insert(m.end(), params.begin(), params.end());
    return m;
}

// True when needle appears as one contiguous run in hay. An empty needle matches any non-empty
// hay.
inline bool contains(const std::vector<uint8_t> &hay, const std::vector<uint8_t> &needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}


}  // namespace labtest
