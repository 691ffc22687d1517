/*
 * Chooses the values the delivery dialog opens with, and checks an entered address before it is
 * taken. The check returns the first empty field's message together with the field that should get
 * focus.
 */
#include "payment/DeliveryAddress.h"

#include "core/UserContext.h"

using namespace Qt::StringLiterals;

DeliveryAddress DeliveryAddress::opening(const DeliveryAddress &entered, const UserContext &user)
{
    // Only the first address line decides, so an entry with just a name or telephone is replaced
    // by the customer's own address.
    if (!entered.addr1.isEmpty())
        return entered;
    return {user.customerName, user.Tel, user.zip, user.Addr1, user.Addr2};
}

DeliveryAddress::Refusal DeliveryAddress::check() const
{
    if (name.trimmed().isEmpty())
        return {u"받는사람이 입력되지 않았습니다."_s, Field::Name};
    if (addr1.trimmed().isEmpty())
        return {u"배송지 주소가 입력되지 않았습니다."_s, Field::Addr1};
    if (tel.trimmed().isEmpty())
        return {u"전화번호가 입력되지 않았습니다."_s, Field::Tel};
    return {};
}
