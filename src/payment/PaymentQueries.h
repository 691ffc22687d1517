#pragma once

#include <QString>

class DbGateway;
struct UserContext;

// The look-ups of the payment dialogs, each on the main connection opened and closed around it.
// Throw DbError; the dialog reports it.
namespace PaymentQueries {

// The customer's rule fields as the lab has them now (the order payment dialog reads them
// afresh): UID, address, telephones, e-mail, payment and ordering rules, area type and payment code.
void refreshCustomer(DbGateway &db, UserContext &user);

// The customer's open amount at the server date; negative is prepaid credit. `functionName`
// is the spelling the calling dialog sends ("FNCurAmountForClient", "FNcurAmountForClient").
qint64 openAmount(DbGateway &db, const UserContext &user, const QString &functionName);

// The customer's point balance ("FNCurPointForClient").
qint64 pointBalance(DbGateway &db, const UserContext &user);

} // namespace PaymentQueries
