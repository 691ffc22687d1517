#pragma once

#include "catalog/CatalogTypes.h"

// What queueing an order reads from the order entry view.
struct ProductSelection
{
    CategoryProperty group;
    QList<OptionRow> rows;
    QString summary;                      // the chosen values joined with "/"
    qint64 totalAmount = 0;
    QString dueDate;
    QString requirements;                 // "주문요구사항", at most 4000 characters
    QString customerName;                 // "고객명:"
    QString nameTemplate;
    bool addToFavorites = false;          // "즐겨찾기에 추가"
    // spec
    int categorySpecUid = -1;
    QList<SpecItem> specItems;
    QString fileHint;
    bool needsFiles = false;
    bool perFileMode = false;
    // print settings of "출력"
    QString printType;
    QString paper;
    // company switches
    bool DirectOutsourcing = false;
    bool UsedNoGrossy = false;
};
