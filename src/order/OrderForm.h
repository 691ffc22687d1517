#pragma once

#include <QString>

// The boxes of the order entry view that the order rules and queueing read and write: the
// view copies them in before a command and back afterwards.
struct OrderForm
{
    QString customerName;         // "고객명:"
    QString memo;                 // "주문요구사항"
    QString nameTemplate;         // the customer-name pattern
    QString productText;          // the summary box of the chosen values
    bool addToFavorites = false;  // "즐겨찾기에 추가"
    bool perFolder = false;       // "폴더별 주문생성"
    QString folderPath;           // the folder tree's current path
    qint16 deliveryMethod = 0;    // Deliverymethod of the view

    // Set by a rule that wants the customer-name box to take the focus.
    bool focusCustomerName = false;
};
