#pragma once
// The demo lab's product catalog, as data: groups, option kinds and values, sizes and
// the prints each size consists of. DemoData.cpp writes it into Category, CategorySpec,
// CategorySpecItem and the price tables.

#include <string>
#include <vector>

namespace lab::seed {

struct ValueDef {
    std::string name;
    int price = 0;                        // area price at size factor 100; 0 = no price rows
    std::string filter1;                  // kinds that depend on this value ("|" list)
    std::string filter2;                  // parent values under which it is offered
    std::vector<std::string> colours;     // CategoryD rows
    std::string image;                    // LocalImagePath
    int hidden = 0;                       // novisibleC
};

struct KindDef {
    std::string name;
    std::vector<ValueDef> values;
    int selectSize = 0;
    int selectColor = 0;
    int calcType = 0;                     // UnitprCalType
    std::string productImage;
    int hidden = 0;                       // noVisibleB
    bool flatPrice = false;               // same price for every size
    bool albumKindPrices = false;         // priced per album kind ("스냅"/"원판") instead of Kind ''
};

struct ItemDef {
    std::string group;                    // group of the print size; empty = the spec itself
    std::string printName;                // SpecName of the print size
    int qty = 1;                          // -1 = one print per page
    std::string paper;
};

struct SpecDef {
    std::string kind;                     // CategoryB ('' = any)
    std::string value;                    // CategoryC
    std::string code;
    std::string name;
    double w = 0;
    double h = 0;
    int unit = 0;                         // 0 inch, 1 cm
    int factor = 100;                     // price factor in percent
    int cotting = 1;
    int noneSpec = 0;
    int used = 1;
    int tmpused = 1;
    std::string filter1;
    std::string filter2;
    std::string image;                    // own preview picture (ProductImage 1)
    std::vector<ItemDef> items;
};

struct GroupDef {
    std::string name;
    int seqa = 0;
    int onlyPrint = 0;
    int needTime = 0;
    int editNeedTime = 0;
    int imageTrans = 1;
    int noneAmountOrder = 0;
    int imageBoard = 0;
    int hiddenGroup = 0;                  // noVisibleA
    int hiddenGroupKind = 0;              // noVisibleB on the group row
    std::vector<KindDef> kinds;
    std::vector<SpecDef> specs;
};

// Groups in Category UID order: the group rows are written first, so each group row
// holds the smallest UID of its group and "출력" is 1, "코팅" 2, "앨범" 3.
const std::vector<GroupDef> &demoCatalog();

}  // namespace lab::seed
