/*
 * Serialises one reply as a stream of tokens into the buffer m_w, and can drain it in whole
 * packets through an output callback as it grows. Every token writer first calls flushPending, so
 * a DONE recorded by done() gets its more bit only once something follows it. finish() writes the
 * last DONE without that bit, or a bare DONE when none was recorded. Result sets and return values
 * are encoded into a scratch writer, and rows are rolled back on failure, so a conversion error
 * never leaves half a token in the buffer.
 */
#include "tds/TdsReply.h"

#include "tds/TdsValues.h"

namespace lab::tds {

void TdsReply::streamTo(Output output, size_t packetPayload)
{
    // The reply may already hold bytes, so pumping at once sends the full packets written before
    // streaming began.
    m_output = std::move(output);
    m_packetPayload = packetPayload;
    pump();
}

void TdsReply::pump()
{
    // Nothing leaves without an output or before a whole packet is buffered; a partial packet
    // waits for more tokens, or for finish() to hand it back.
    if (!m_output || m_w.size() < m_packetPayload)
        return;
    std::vector<uint8_t> &data = m_w.data();
    size_t sent = 0;
    // Sends packets of exactly packetPayload bytes: with a payload of 4096 and 10000 bytes
    // buffered, two packets go and 1808 bytes stay. A refused packet drops the output, so nothing
    // more is streamed; the bytes sent are erased once, after the loop.
    while (data.size() - sent >= m_packetPayload) {
        if (!m_output(data.data() + sent, m_packetPayload)) {
            m_output = nullptr;
            break;
        }
        sent += m_packetPayload;
        m_sent = true;
    }
    data.erase(data.begin(), data.begin() + ptrdiff_t(sent));
}

void TdsReply::flushPending()
{
    if (!m_pending)
        return;
    writeDone(m_pending->token, m_pending->status | done::More, m_pending->curcmd, m_pending->count);
    m_pending.reset();
}

void TdsReply::writeDone(uint8_t tok, uint16_t status, uint16_t curcmd, uint64_t count)
{
    m_w.u8(tok);
    m_w.u16(status);
    m_w.u16(curcmd);
    m_w.u64(count);
}

void TdsReply::done(uint8_t doneToken, uint16_t status, uint16_t curcmd, uint64_t count)
{
    flushPending();
    // Only recorded here: whether it gets the more bit depends on whether another token or
    // finish() comes next.
    m_pending = Pending{doneToken, status, curcmd, count};
}

std::vector<uint8_t> TdsReply::finish()
{
    // The last DONE keeps its status as given, without the more bit; an empty reply still ends
    // with an all-zero DONE.
    if (m_pending)
        writeDone(m_pending->token, m_pending->status, m_pending->curcmd, m_pending->count);
    else
        writeDone(token::Done, 0, 0, 0);
    m_pending.reset();
    return std::move(m_w.data());
}

namespace {

void message(TdsWriter &w, uint8_t tok, int number, int state, int cls, const std::string &text,
             const std::string &procedure, int line)
{
    w.u8(tok);
    // Remembers where the u16 length goes; after the body, size - lengthAt - 2 is the count of
    // bytes that follow the length field.
    const size_t lengthAt = w.size();
    w.u16(0);
    w.i32(number);
    w.u8(uint8_t(state));
    w.u8(uint8_t(cls));
    w.usVarchar(text);
    w.bVarchar(TdsReply::kServerName);
    w.bVarchar(procedure);
    w.i32(line);
    w.patchU16(lengthAt, uint16_t(w.size() - lengthAt - 2));
}

}  // namespace

void TdsReply::info(int number, const std::string &text, int state)
{
    flushPending();
    message(m_w, token::Info, number, state, 0, text, {}, 1);
    pump();
}

void TdsReply::error(const SqlError &e)
{
    flushPending();
    std::string text = e.message;
    // Keeps the first 4000 bytes of the UTF-8 text before it is encoded.
    if (text.size() > 4000)
        text.resize(4000);
    message(m_w, token::Error, e.number, e.state, e.severity, text, e.procedure, e.line);
    pump();
}

void TdsReply::envChange(uint8_t type, const std::string &newValue, const std::string &oldValue)
{
    flushPending();
    m_w.u8(token::EnvChange);
    const size_t lengthAt = m_w.size();
    m_w.u16(0);
    m_w.u8(type);
    m_w.bVarchar(newValue);
    m_w.bVarchar(oldValue);
    m_w.patchU16(lengthAt, uint16_t(m_w.size() - lengthAt - 2));
}

void TdsReply::envChangeBytes(uint8_t type, const std::vector<uint8_t> &newValue, const std::vector<uint8_t> &oldValue)
{
    flushPending();
    m_w.u8(token::EnvChange);
    m_w.u16(uint16_t(3 + newValue.size() + oldValue.size()));
    m_w.u8(type);
    m_w.u8(uint8_t(newValue.size()));
    m_w.bytes(newValue.data(), newValue.size());
    m_w.u8(uint8_t(oldValue.size()));
    m_w.bytes(oldValue.data(), oldValue.size());
}

void TdsReply::loginAck()
{
    flushPending();
    static const std::string program = "Microsoft SQL Server";
    m_w.u8(token::LoginAck);
    const size_t lengthAt = m_w.size();
    m_w.u16(0);
    m_w.u8(1);                                   // SQL interface
    m_w.bytes("\x74\x00\x00\x04", 4);            // TDS 7.4, big-endian
    m_w.bVarchar(program);
    m_w.bytes("\x10\x00\x10\x00", 4);            // 16.0.4096
    m_w.patchU16(lengthAt, uint16_t(m_w.size() - lengthAt - 2));
}

namespace {

void writeColumns(TdsWriter &w, const std::vector<Column> &columns, const std::vector<WireType> &types)
{
    w.u8(token::ColMetadata);
    w.u16(uint16_t(columns.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
        w.u32(0);                                // user type
        w.u16(0x0001);                           // nullable
        writeTypeInfo(w, types[c]);
        w.bVarchar(columns[c].name);
    }
}

void writeRow(TdsWriter &w, const std::vector<WireType> &types, const std::vector<Value> &row)
{
    const size_t columnCount = types.size();
    bool anyNull = false;
    for (size_t c = 0; c < columnCount; ++c)
        anyNull |= c >= row.size() || row[c].isNull();
    if (anyNull) {
        w.u8(token::NbcRow);
        std::vector<uint8_t> bitmap((columnCount + 7) / 8, 0);
        for (size_t c = 0; c < columnCount; ++c)
            if (c >= row.size() || row[c].isNull())
                bitmap[c / 8] |= uint8_t(1u << (c % 8));
        w.bytes(bitmap.data(), bitmap.size());
        for (size_t c = 0; c < columnCount; ++c)
            if (c < row.size() && !row[c].isNull())
                writeValue(w, types[c], row[c]);
    } else {
        w.u8(token::Row);
        for (size_t c = 0; c < columnCount; ++c)
            writeValue(w, types[c], row[c]);
    }
}

}  // namespace

void TdsReply::resultSet(const ResultSet &rs, uint8_t doneToken)
{
    const size_t columnCount = rs.columns.size();
    // Each column's wire type is chosen from every value in that column, so the widest text
    // decides a string column's size.
    std::vector<WireType> types;
    types.reserve(columnCount);
    for (size_t c = 0; c < columnCount; ++c) {
        std::vector<const Value *> values;
        values.reserve(rs.rows.size());
        for (const auto &row : rs.rows)
            values.push_back(c < row.size() ? &row[c] : nullptr);
        types.push_back(wireTypeFor(rs.columns[c].type, values));
    }

    // Encodes into a scratch writer first: if a value fails to convert, writeValue throws before
    // m_w is touched.
    TdsWriter w;
    writeColumns(w, rs.columns, types);
    for (const auto &row : rs.rows)
        writeRow(w, types, row);
    flushPending();
    m_w.bytes(w.data().data(), w.size());
    done(doneToken, done::Count, done::Select, rs.rows.size());
    pump();
}

void TdsReply::beginRows(const std::vector<Column> &columns, const std::vector<WireType> &types)
{
    flushPending();
    writeColumns(m_w, columns, types);
    pump();
}

void TdsReply::row(const std::vector<WireType> &types, const std::vector<Value> &values)
{
    // On a failed conversion the buffer is cut back to where this row began, so no partial row is
    // sent; pump runs only after a whole row is written.
    const size_t mark = m_w.size();
    try {
        writeRow(m_w, types, values);
    } catch (...) {
        m_w.data().resize(mark);
        throw;
    }
    pump();
}

void TdsReply::endRows(uint8_t doneToken, uint64_t count)
{
    done(doneToken, done::Count, done::Select, count);
}

void TdsReply::returnStatus(int status)
{
    flushPending();
    m_w.u8(token::ReturnStatus);
    m_w.i32(status);
}

void TdsReply::returnValue(uint16_t ordinal, const std::string &name, const ColumnType &type, const Value &value)
{
    // The wire type comes from this one value, so a text output is sized to its own length.
    const WireType t = wireTypeFor(type, {&value});
    TdsWriter w;
    w.u8(token::ReturnValue);
    w.u16(ordinal);
    w.bVarchar(name);
    w.u8(0x01);                                  // output parameter
    w.u32(0);
    w.u16(0x0001);
    writeTypeInfo(w, t);
    writeValue(w, t, value);
    flushPending();
    m_w.bytes(w.data().data(), w.size());
    pump();
}

}  // namespace lab::tds
