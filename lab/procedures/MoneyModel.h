#pragma once
// The lab's money and point model: what a customer owes at a date, and the movements the
// ledgers list. Every balance function, ledger and report reads it from here so that they
// agree with each other.
//
// An order moves money on D = isnull(OutDate, AcptDate) by its line sum (delivery line
// included) less the discount booked on it, times the factor of its row kind (normal 1,
// service and redo 0, return -1). Cancelled orders and orders paid by points (a point-use
// row linked to the order) move nothing. Manual sales lines move their amount less their
// discount on their date. Income lowers the balance by Income + DC on IDate.

#include "procedures/ProcSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace lab::procs {

// Inclusive date range of "yyyy-mm-dd" texts; an empty bound is open.
struct Period {
    std::string from;
    std::string to;
};

enum RowKind { Normal = 0, Service = 1, Redo = 2, Return = 3, PointPaid = 4 };

int ledgerFactor(int rowKind);

struct OrderMoney {
    int64_t auid = 0;
    std::string date;        // D
    int64_t lineSum = 0;     // lines without the delivery line
    int64_t fee = 0;         // the delivery line
    int64_t discount = 0;    // booked on the order
    int rowKind = Normal;    // PointPaid when points paid it
    int64_t net() const { return ledgerFactor(rowKind) * (lineSum + fee - discount); }
};

struct IncomeMoney {
    int64_t uid = 0;
    std::string date;
    int64_t income = 0;
    int64_t dc = 0;
    std::string doc;
};

struct ManualSale {
    int64_t uid = 0;
    std::optional<int64_t> auid;
    std::string date;
    std::string item;
    int64_t amount = 0;
    int64_t dc = 0;
    std::string doc;
};

// Orders are the customer's orders not cancelled, in (D, AUID) order.
std::vector<OrderMoney> ordersInPeriod(const Db &db, const CustomerRef &customer, const Period &period);
std::vector<IncomeMoney> incomeInPeriod(const Db &db, const CustomerRef &customer, const Period &period);
std::vector<ManualSale> manualSalesInPeriod(const Db &db, const CustomerRef &customer, const Period &period);

// Net money the period adds to what the customer owes.
int64_t movement(const Db &db, const CustomerRef &customer, const Period &period);

// Unpaid amount at the end of `date` (negative = prepaid credit); 0 for an unknown code.
int64_t balanceThrough(const Db &db, const std::string &adscode, const std::string &date);
// Carried forward: everything dated before `date`.
int64_t balanceBefore(const Db &db, const std::string &adscode, const std::string &date);
// What was owed at `lastDayPrevMonth` and is still not covered by income up to `today`.
int64_t unpaidOlderThan(const Db &db, const std::string &adscode, const std::string &lastDayPrevMonth,
                        const std::string &today);

// Σ AddPoint − Σ RemovePoint; only rows with cDate before `beforeDate` when it is given.
int64_t pointBalance(const Db &db, int64_t customerUid, const std::string &beforeDate = {});

// What an order's payment records say about it.
struct OrderPayment {
    int64_t lineSum = 0;          // all lines, delivery included
    int64_t bookedDiscount = 0;
    int64_t settlementDc = 0;
    int64_t settled = 0;          // online settlements
    int64_t prepaid = 0;          // paid from the prepaid balance
    int64_t points = 0;           // points spent on it
    std::string settleMethod;     // the first online method, "" when none
};
OrderPayment orderPayment(const Db &db, int64_t auid);

}  // namespace lab::procs
