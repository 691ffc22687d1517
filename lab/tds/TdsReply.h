#pragma once
// Builds one reply message token by token. DONE-type tokens are held back until the
// next token shows whether more follows, so the "more" bit is always right.

#include "engine/Value.h"
#include "tds/TdsStream.h"
#include "tds/TdsValues.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lab::tds {

namespace token {
inline constexpr uint8_t ReturnStatus = 0x79, ColMetadata = 0x81, Error = 0xAA, Info = 0xAB,
    ReturnValue = 0xAC, LoginAck = 0xAD, Row = 0xD1, NbcRow = 0xD2, EnvChange = 0xE3, Done = 0xFD,
    DoneProc = 0xFE, DoneInProc = 0xFF;
}

namespace done {
inline constexpr uint16_t More = 0x0001, Error = 0x0002, Count = 0x0010, Attention = 0x0020;
inline constexpr uint16_t Select = 0xC1;
}

class TdsReply {
public:
    static constexpr const char *kServerName = "QUILLARO-LAB";

    // Takes `size` bytes of the message as one packet; false when no more may go now (the
    // reply then keeps the rest until finish()).
    using Output = std::function<bool(const uint8_t *data, size_t size)>;
    // From now on complete packets of `packetPayload` bytes leave as soon as the reply
    // outgrows one, so a long result is never held whole. Tokens stay whole in the bytes
    // kept back, so the message can always be ended cleanly.
    void streamTo(Output output, size_t packetPayload);
    bool anySent() const { return m_sent; }

    void info(int number, const std::string &message, int state = 1);
    void error(const SqlError &e);
    void envChange(uint8_t type, const std::string &newValue, const std::string &oldValue);      // B_VARCHAR forms
    void envChangeBytes(uint8_t type, const std::vector<uint8_t> &newValue, const std::vector<uint8_t> &oldValue);
    void loginAck();
    // COLMETADATA, rows and a DONE (of `doneToken`) with the row count. Throws SqlError,
    // writing nothing, when a value does not convert to its column's type.
    void resultSet(const ResultSet &rs, uint8_t doneToken);
    // A result set written row by row: the column metadata with fixed wire types, then rows
    // (a row that does not convert throws SqlError and is not written), then endRows.
    void beginRows(const std::vector<Column> &columns, const std::vector<WireType> &types);
    void row(const std::vector<WireType> &types, const std::vector<Value> &values);
    void endRows(uint8_t doneToken, uint64_t count);
    void returnStatus(int status);
    void returnValue(uint16_t ordinal, const std::string &name, const ColumnType &type, const Value &value);
    void done(uint8_t doneToken, uint16_t status, uint16_t curcmd = 0, uint64_t count = 0);

    // The message; ends with a final DONE (a bare one when nothing closed it).
    std::vector<uint8_t> finish();

private:
    void flushPending();   // writes a held DONE with the "more" bit
    void writeDone(uint8_t tok, uint16_t status, uint16_t curcmd, uint64_t count);
    void pump();           // sends the complete packets the buffer holds

    struct Pending {
        uint8_t token;
        uint16_t status;
        uint16_t curcmd;
        uint64_t count;
    };
    TdsWriter m_w;
    std::optional<Pending> m_pending;
    Output m_output;
    size_t m_packetPayload = 0;
    bool m_sent = false;
};

}  // namespace lab::tds
