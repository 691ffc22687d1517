#pragma once
// The orders the demo lab has forwarded to its partner production services. The lab's
// WebPostData rows carry these numbers as ProductAUID; each partner's own database holds the
// same orders under them, in the partner's state.

namespace lab::seed {

// A partner order's state in the partner's own database.
enum PartnerOrderState { Received = 0, InProduction = 1, Shipped = 2, Cancelled = 9 };

struct DemoPartnerOrder {
    const char *partner;     // "Zentra" or "Corvel"
    int orderNo;             // the partner's order number (the lab's ProductAUID)
    PartnerOrderState state;
    const char *orderName;   // the client name the lab sent along
};

inline constexpr DemoPartnerOrder kDemoPartnerOrders[] = {
    {"Zentra", 88123, InProduction, "정우성 프로필"},
    {"Zentra", 88150, Received, "서윤 백일 인화"},
    {"Zentra", 88170, Shipped, "민호네 가족 인화"},
    {"Corvel", 7001234, InProduction, "한가람 성장앨범"},
    {"Corvel", 7001260, Received, "하린 돌앨범"},
};

// The print partner Brisco's order states (its status codes), by the lab's order number.
inline constexpr const char *kBriscoSiteCode = "QLR01";

}  // namespace lab::seed
