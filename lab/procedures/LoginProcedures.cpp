// Login, the customer's own data and the lab company row.
#include "procedures/ProcSupport.h"
#include "procedures/ProcedureSets.h"

#include <algorithm>
#include <cctype>

namespace lab::procs {

namespace {

// Numeric codes sent out unchanged as output 3; loginCheck tests them in this order and keeps the
// first that applies.
enum LoginVerdict { LoginOk = 0, UnknownId = 1, WrongPassword = 2, AccountStopped = 3 };

// Passes each byte through unsigned char, so bytes above 127 never reach toupper as a negative
// value.
std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

void loginCheck(ProcedureContext &ctx)
{
    const std::string userId = ctx.arg(0).toText();
    const std::string pass = ctx.arg(1).toText();
    // Several rows with the same userid resolve to the one with the lowest UID; column 4 joins
    // area and customer code into one text.
    const ResultSet rs = ctx.query(
        "SELECT userid, passwd, customername, Used, areacode || customercode FROM customer WHERE userid = ?"
        " ORDER BY UID LIMIT 1",
        {text(userId)});

    int verdict = LoginOk;
    if (rs.rows.empty())
        verdict = UnknownId;
    else if (upper(rs.rows[0][1].toText()) != upper(pass))  // the lab's collation ignores case
        verdict = WrongPassword;
    else if (rs.rows[0][3].toInt() != 0)
        verdict = AccountStopped;

    // Output 2 carries 1 on success and 0 otherwise, output 3 the full verdict, so a caller can
    // tell an unknown id from a wrong password.
    ctx.setOutput(2, integer(verdict == LoginOk ? 1 : 0));
    ctx.setOutput(3, integer(verdict));
    if (verdict == LoginOk) {
        ctx.setOutput(4, rs.rows[0][2]);
        ctx.setOutput(5, rs.rows[0][4]);
        ctx.setOutput(6, rs.rows[0][0]);
    } else {
        // A failed login still sets every output, to empty texts, so no caller reads a stale name
        // or code.
        ctx.setOutput(4, text(""));
        ctx.setOutput(5, text(""));
        ctx.setOutput(6, text(""));
    }
    ctx.setOutput(7, text(ctx.today()));
}

void customerSelectOneFromUid(ProcedureContext &ctx)
{
    const std::string search = ctx.arg(0).toText();
    // Not a number: an empty customer row set, as a failed convert would give no row.
    const int64_t uid = isInteger(search) ? ctx.arg(0).toInt() : -1;
    ctx.addResultSet(ctx.query("SELECT * FROM customer WHERE UID = ?", {integer(uid)}));
}

void selectCompanyInfo(ProcedureContext &ctx)
{
    // One lab company serves every area.
    ctx.addResultSet(ctx.query("SELECT * FROM Companyinfo ORDER BY rowid LIMIT 1"));
}

}  // namespace

void addLoginProcedures(std::vector<ProcedureDef> &defs)
{
    // The order of this list fixes the indexes: the two inputs are ctx.arg(0) and ctx.arg(1), and
    // the outputs take positions 2 to 7 for setOutput.
    defs.push_back({"LoginCheck_1",
                   {inParam("@UserID", varcharType(50)), inParam("@Pass", varcharType(50)), outParam("@ReturnUserType", intType()),
                    outParam("@ReturnLoginOK", intType()), outParam("@ReturnUserName", varcharType(50)),
                    outParam("@ReturnAdsCode", varcharType(20)), outParam("@ReturnUserID", varcharType(50)),
                    outParam("@ReturnDate", varcharType(10))},
                   loginCheck});
    defs.push_back({"CustomerSelectOneFromUID", {inParam("@SearchText", varcharType(30))}, customerSelectOneFromUid});
    defs.push_back({"selectCompanyInfo_new", {inParam("@areacode", varcharType(3))}, selectCompanyInfo});
}

}  // namespace lab::procs
