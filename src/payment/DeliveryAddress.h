#pragma once

#include <QString>

struct UserContext;

// The delivery address of the orders when it is not the customer's own (frmDeliveryAddr).
struct DeliveryAddress
{
    static constexpr int NameLimit = 20;
    static constexpr int TelLimit = 20;
    static constexpr int ZipLimit = 10;
    static constexpr int AddressLimit = 100;

    QString name;
    QString tel;
    QString zip;
    QString addr1;
    QString addr2;

    // The values the dialog opens with: the address entered before when there is one (its first
    // line is not empty), otherwise the customer's own.
    static DeliveryAddress opening(const DeliveryAddress &entered, const UserContext &user);

    enum class Field { None, Name, Addr1, Tel };
    struct Refusal
    {
        QString message;            // empty: the address may be taken
        Field focus = Field::None;
    };
    // The checks of "확 인", on trimmed values, in order: recipient, address, telephone.
    Refusal check() const;
};
