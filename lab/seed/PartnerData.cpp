// The partner production services' own databases: their orders as the lab forwarded them.
#include "procedures/PartnerCatalog.h"
#include "procedures/ProcSupport.h"
#include "seed/DemoPartners.h"
#include "seed/SeedSql.h"

namespace lab {

// Matches the name case-insensitively against the two partners listed here and returns it in the
// listed spelling; any other name gives "".
std::string partnerDatabaseName(const std::string &database)
{
    for (const char *name : {"Zentra", "Corvel"}) {
        const std::string n = name;
        if (n.size() == database.size()
            && std::equal(n.begin(), n.end(), database.begin(),
                          [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); }))
            return n;
    }
    return {};
}

// IF NOT EXISTS leaves an existing PartnerOrder table and its rows untouched.
void createPartnerSchema(sqlite3 *db)
{
    // Status: 0 received, 1 in production, 2 shipped, 9 cancelled.
    seed::execSql(db, R"(CREATE TABLE IF NOT EXISTS PartnerOrder (
        OrderNo int NOT NULL PRIMARY KEY,
        SiteCode varchar(20) COLLATE TSQL NOT NULL DEFAULT '',
        OrderName varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReceiveDate varchar(19) COLLATE TSQL NOT NULL DEFAULT '',
        Status int NOT NULL DEFAULT 0,
        CancelDate varchar(19) COLLATE TSQL NULL))");
}

void seedPartnerDatabase(sqlite3 *db, const std::string &partner, const std::string &today)
{
    // Requires createPartnerSchema to have run on db, and fills the columns it declares except
    // CancelDate.
    seed::Statement order(db, "INSERT INTO PartnerOrder (OrderNo, SiteCode, OrderName, ReceiveDate, Status)"
                              " VALUES (?,?,?,?,?)");
    // the site code each partner gave the lab
    const std::string site = partner == "Zentra" ? "1000001" : "quillaro";
    // n counts only this partner's orders, so receive dates step back one day per order: the first
    // is today minus 1, the next today minus 2, and so on, all at 11:00:00.
    int n = 0;
    for (const seed::DemoPartnerOrder &o : seed::kDemoPartnerOrders) {
        // The comparison is exact, so `partner` must be spelled as in kDemoPartnerOrders, as
        // partnerDatabaseName returns it.
        if (partner != o.partner)
            continue;
        order.run({Value::integer(o.orderNo), Value::text(site), Value::text(o.orderName),
                   Value::text(procs::addDays(today, -(++n)) + " 11:00:00"), Value::integer(o.state)});
    }
}

}  // namespace lab
