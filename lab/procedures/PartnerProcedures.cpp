// The partner production services' procedures the lab's client calls in their databases.
#include "procedures/PartnerCatalog.h"
#include "procedures/ProcSupport.h"
#include "seed/DemoPartners.h"

namespace lab {

namespace {

using namespace procs;

// AUID is the partner's own order number. An order the lab's server has not forwarded yet has
// none (0): there is nothing to cancel at the partner.
void partnerCancelOrder(ProcedureContext &ctx)
{
    const int64_t orderNo = ctx.arg(0).toInt();
    ctx.setOutput(2, integer(0));
    if (orderNo <= 0)
        return;
    const ResultSet rs = ctx.query("SELECT Status FROM PartnerOrder WHERE OrderNo = ?", {integer(orderNo)});
    if (rs.rows.empty())
        ctx.raise("주문번호 " + std::to_string(orderNo) + " 의 주문이 없습니다.");
    switch (rs.rows[0][0].toInt()) {
    case seed::Cancelled:
        ctx.raise("이미 취소된 주문입니다.");
    case seed::InProduction:
        ctx.raise("생산작업 중인 주문은 취소할 수 없습니다.");
    case seed::Shipped:
        ctx.raise("출고된 주문은 취소할 수 없습니다.");
    default:
        break;
    }
    ctx.exec("UPDATE PartnerOrder SET Status = ?, CancelDate = ? WHERE OrderNo = ?",
             {integer(seed::Cancelled), text(ctx.now()), integer(orderNo)});
}

}  // namespace

std::vector<ProcedureDef> partnerProcedures()
{
    return {{"CancelOrder",
             {inParam("@AUID", intType()), inParam("@UserType", tinyintType()), outParam("@RetPoint", intType())},
             partnerCancelOrder}};
}

}  // namespace lab
