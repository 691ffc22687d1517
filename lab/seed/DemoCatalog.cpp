/*
 * Builds the demo lab's product catalog as a list of groups, each holding option kinds with priced
 * values and specs giving a size's code, dimensions, factor and the items it is made of. Three
 * helpers fill a SpecDef in fixed ways: tied to one kind value, open to every value, or a helper
 * size offered nowhere. build assembles the groups in a set order, and demoCatalog runs it once
 * into a function-local static, so every caller shares one read-only vector. Items refer to other
 * specs by group and size name as text, for example the album's '8x8 표지' item and the AC08 helper
 * spec.
 */
#include "seed/DemoCatalog.h"

// Designated initializers leave the remaining fields at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lab::seed {

namespace {

// Album print sizes are kept in the album's own group, offered nowhere (tmpused 0)
// but found by the size look-ups of that group.
SpecDef printHelper(const std::string &code, const std::string &name, double w, double h, int unit = 0)
{
    // Kind and value stay at their defaults, so the size belongs to no option value, while cotting
    // and factor are zeroed explicitly. unit defaults to 0 and is passed as 1 only for AP20 and
    // AC20.
    SpecDef s;
    s.code = code;
    s.name = name;
    s.w = w;
    s.h = h;
    s.unit = unit;
    s.tmpused = 0;
    s.cotting = 0;
    s.factor = 0;
    return s;
}

// Ties a size to one value of one kind. kind names the option (a cover, a frame kind or a
// material), and both value and filter1 carry the chosen value, so AH08 belongs to the 하드커버 value
// of 커버. Fields not set here keep SpecDef's defaults.
SpecDef albumSpec(const std::string &kind, const std::string &cover, const std::string &code, const std::string &name,
                  double w, double h, int factor, std::vector<ItemDef> items)
{
    SpecDef s;
    s.kind = kind;
    s.value = cover;
    s.code = code;
    s.name = name;
    s.w = w;
    s.h = h;
    s.factor = factor;
    s.filter1 = cover;
    s.items = std::move(items);
    return s;
}

// Leaves kind and value at their defaults, so the size is listed under no particular option value.
// Only the code, name, dimensions, factor and items are filled.
SpecDef plainSpec(const std::string &code, const std::string &name, double w, double h, int factor,
                  std::vector<ItemDef> items)
{
    SpecDef s;
    s.code = code;
    s.name = name;
    s.w = w;
    s.h = h;
    s.factor = factor;
    s.items = std::move(items);
    return s;
}

std::vector<GroupDef> build()
{
    // Groups are pushed in the order below, but seqa holds each group's own order number, which
    // does not follow push order: the set album, seqa 2, is pushed after the album, seqa 3.
    std::vector<GroupDef> groups;

    // Prints: the print types are the kinds, the papers their values.
    {
        GroupDef g;
        g.name = "출력";
        g.seqa = 1;
        g.onlyPrint = 1;
        g.needTime = 2;
        g.editNeedTime = 1;
        g.kinds = {
            {.name = "은염", .values = {{.name = "유광", .price = 300}, {.name = "무광", .price = 300},
                                       {.name = "러스터", .price = 350}}},
            {.name = "인디고", .values = {{.name = "랑데뷰 210g", .price = 400}, {.name = "르네상스 190g", .price = 380},
                                         {.name = "랑데뷰 240g 미색", .price = 450}}},
            {.name = "잉크젯", .values = {{.name = "잉크젯 매트", .price = 500}, {.name = "잉크젯 캔버스", .price = 900}}},
        };
        // Only these two print sizes set unit 1, the named centimetre size and A4 at 21.0 x 29.7;
        // the other print sizes keep the default.
        SpecDef cm1015 = plainSpec("C1015", "10x15cm", 10.2, 15.2, 100, {});
        cm1015.unit = 1;
        cm1015.cotting = 0;
        SpecDef a4 = plainSpec("CA4", "A4", 21.0, 29.7, 1300, {});
        a4.unit = 1;
        a4.cotting = 0;
        // 9x12 stays in the list with tmpused 0, the setting the printHelper note gives for sizes
        // offered nowhere. 2.5x3.5 also clears used.
        SpecDef s0912 = plainSpec("0912", "9x12", 9, 12, 1200, {});
        s0912.tmpused = 0;
        SpecDef s0203 = plainSpec("0203", "2.5x3.5", 2.5, 3.5, 80, {});
        s0203.used = 0;
        s0203.tmpused = 0;
        // The free size has no dimensions and no factor and is flagged noneSpec instead.
        SpecDef free = plainSpec("9999", "비규격", 0, 0, 0, {});
        free.noneSpec = 1;
        free.cotting = 0;
        g.specs = {
            plainSpec("0305", "3x5", 3.5, 5, 85, {}),
            plainSpec("0406", "4x6", 4, 6, 100, {}),
            plainSpec("0507", "5x7", 5, 7, 200, {}),
            plainSpec("0608", "6x8", 6, 8, 300, {}),
            plainSpec("0810", "8x10", 8, 10, 600, {}),
            plainSpec("1114", "11x14", 11, 14, 1500, {}),
            plainSpec("1216", "12x16", 12, 16, 2000, {}),
            cm1015,
            a4,
            s0912,
            s0203,
            free,
        };
        groups.push_back(std::move(g));
    }

    // Coatings: one kind per coating, priced per print size. The group row hides its
    // empty kind so that the coating list holds real names only.
    {
        GroupDef g;
        g.name = "코팅";
        // seqa 90 sorts this group after every other group in this file; the next highest is 21.
        g.seqa = 90;
        g.imageTrans = 0;
        g.hiddenGroup = 1;
        g.hiddenGroupKind = 1;
        // Each coating has one value with an empty name that carries its price, 100 for 유광코팅. UV코팅
        // is also hidden at kind level.
        g.kinds = {
            {.name = "유광코팅", .values = {{.name = "", .price = 100}}},
            {.name = "무광코팅", .values = {{.name = "", .price = 120}}},
            {.name = "UV코팅", .values = {{.name = "", .price = 150}}, .hidden = 1},
        };
        groups.push_back(std::move(g));
    }

    // Photo album: cover decides the sizes; pages priced per page, print method per spread.
    {
        GroupDef g;
        g.name = "앨범";
        g.seqa = 3;
        g.onlyPrint = 2;
        g.needTime = 5;
        g.editNeedTime = 2;
        // calcType 1 on the page and coating kinds and 2 on the print method split per-page from
        // per-spread pricing, as the note above says. Only the cover kind turns on size and colour
        // choice, and its leather and linen values list their colours.
        g.kinds = {
            {.name = "커버",
             .values = {{.name = "하드커버", .price = 15000, .image = "album_cover_hard.jpg"},
                        {.name = "레더커버", .price = 25000, .colours = {"블랙", "브라운", "화이트"},
                         .image = "album_cover_leather.jpg"},
                        {.name = "린넨커버", .price = 20000, .colours = {"베이지", "네이비"},
                         .image = "album_cover_linen.png"}},
             .selectSize = 1,
             .selectColor = 1,
             .productImage = "C"},
            {.name = "페이지",
             .values = {{.name = "20페이지", .price = 1000}, {.name = "30페이지", .price = 1000},
                        {.name = "40페이지", .price = 900}, {.name = "50페이지", .price = 900}},
             .calcType = 1},
            {.name = "출력방식",
             .values = {{.name = "은염 러스터", .price = 1200}, {.name = "인디고 양면 랑데뷰 210g", .price = 900},
                        {.name = "잉크젯 매트", .price = 1500}},
             .calcType = 2},
            {.name = "코팅",
             .values = {{.name = "코팅없음"}, {.name = "유광코팅", .price = 300}, {.name = "무광코팅", .price = 350}},
             .calcType = 1},
            {.name = "시작방향", .values = {{.name = "좌시작"}, {.name = "우시작"}}},
            {.name = "권수", .values = {{.name = ""}}},
        };
        // Every item name here matches a helper spec below in this group ('8x8 표지' is AC08). Each
        // list pairs a cover item of count 1 with a page item of count -1. AN08 takes itemsCm, so
        // its items are the 20x20 pair AP20 and AC20.
        const std::vector<ItemDef> items8 = {{"앨범", "8x8 표지", 1, "은염"}, {"앨범", "8x8 내지", -1, "은염"}};
        const std::vector<ItemDef> items10 = {{"앨범", "10x10 표지", 1, "은염"}, {"앨범", "10x10 내지", -1, "은염"}};
        const std::vector<ItemDef> items1114 = {{"앨범", "11x14 표지", 1, "은염"}, {"앨범", "11x14 내지", -1, "은염"}};
        const std::vector<ItemDef> itemsCm = {{"앨범", "20x20 표지", 1, "은염"}, {"앨범", "20x20 내지", -1, "은염"}};
        g.specs = {
            albumSpec("커버", "하드커버", "AH08", "8x8", 8, 8, 100, items8),
            albumSpec("커버", "하드커버", "AH10", "10x10", 10, 10, 130, items10),
            albumSpec("커버", "하드커버", "AH11", "11x14", 11, 14, 170, items1114),
            albumSpec("커버", "레더커버", "AL10", "10x10", 10, 10, 130, items10),
            albumSpec("커버", "레더커버", "AL11", "11x14", 11, 14, 170, items1114),
            albumSpec("커버", "린넨커버", "AN08", "8x8", 8, 8, 100, itemsCm),
            printHelper("AP08", "8x8 내지", 8, 8),
            printHelper("AC08", "8x8 표지", 18.5, 9.5),
            printHelper("AP10", "10x10 내지", 10, 10),
            printHelper("AC10", "10x10 표지", 22.5, 11.5),
            printHelper("AP11", "11x14 내지", 14, 11),
            printHelper("AC11", "11x14 표지", 30, 15),
            printHelper("AP20", "20x20 내지", 20.32, 20.32, 1),
            printHelper("AC20", "20x20 표지", 46.99, 24.13, 1),
        };
        // Index 0 is AH08, so reordering the list above moves this image to another spec.
        g.specs[0].image = "album_8x8.jpg";
        groups.push_back(std::move(g));
    }

    // Set album: pages come from the folders, prices per album kind.
    {
        GroupDef g;
        g.name = "세트앨범";
        g.seqa = 2;
        g.onlyPrint = 2;
        g.needTime = 7;
        g.editNeedTime = 3;
        // The cover kind sets albumKindPrices, and the hidden 1p추가단가 kind is flatPrice. Its two
        // values, 스냅 and 원판, repeat the values of the 종류 kind.
        g.kinds = {
            {.name = "커버",
             .values = {{.name = "크리스탈커버", .price = 30000, .image = "set_crystal.jpg"},
                        {.name = "가죽커버", .price = 45000, .image = "set_leather.jpg"}},
             .selectSize = 1,
             .productImage = "C",
             .albumKindPrices = true},
            {.name = "종류", .values = {{.name = "스냅"}, {.name = "원판"}}},
            {.name = "페이지", .values = {{.name = "20페이지"}, {.name = "30페이지"}, {.name = "40페이지"}}},
            {.name = "출력방식",
             .values = {{.name = "은염 유광", .price = 800}, {.name = "은염 무광", .price = 800},
                        {.name = "인디고 양면", .price = 600}}},
            {.name = "코팅",
             .values = {{.name = "코팅없음"}, {.name = "유광코팅", .price = 200}, {.name = "무광코팅", .price = 250}}},
            {.name = "속지", .values = {{.name = "속지없음"}, {.name = "0.6mm", .price = 400}, {.name = "1.0mm", .price = 600}}},
            {.name = "시작방향", .values = {{.name = "좌시작"}, {.name = "우시작"}}},
            {.name = "절단유무", .values = {{.name = "절단있음"}, {.name = "절단없음"}}},
            {.name = "권수", .values = {{.name = ""}}},
            {.name = "1p추가단가", .values = {{.name = "스냅", .price = 500}, {.name = "원판", .price = 700}},
             .hidden = 1, .flatPrice = true},
            {.name = "출력유무", .values = {{.name = "출력있음"}, {.name = "출력없음"}}},
        };
        // A set album's pages are measured against its first item, and the album row prices the
        // product by that item's name: the page comes first and carries the product's size name.
        const std::vector<ItemDef> items10 = {{"세트앨범", "10x10", -1, "은염"}, {"세트앨범", "10x10 표지", 1, "은염"}};
        const std::vector<ItemDef> items11 = {{"세트앨범", "11x14", -1, "은염"}, {"세트앨범", "11x14 표지", 1, "은염"}};
        // The two cover values share the two item lists. The page items are named by the bare size
        // ('10x10'), which is also the cover specs' name, as the note above needs, while the
        // helper sizes are named '10x10 내지' and '10x10 표지'.
        g.specs = {
            albumSpec("커버", "크리스탈커버", "SC10", "10x10", 10, 10, 100, items10),
            albumSpec("커버", "크리스탈커버", "SC11", "11x14", 11, 14, 125, items11),
            albumSpec("커버", "가죽커버", "SL10", "10x10", 10, 10, 100, items10),
            albumSpec("커버", "가죽커버", "SL11", "11x14", 11, 14, 125, items11),
            printHelper("SP10", "10x10 내지", 10, 10),
            printHelper("SS10", "10x10 표지", 22.5, 11.5),
            printHelper("SP11", "11x14 내지", 14, 11),
            printHelper("SS11", "11x14 표지", 30, 15),
        };
        groups.push_back(std::move(g));
    }

    // Frames: the frame kind decides the sizes and the mouldings that fit it.
    {
        GroupDef g;
        g.name = "일반액자";
        g.seqa = 4;
        g.needTime = 4;
        // Each frame kind value sets filter1 to the moulding kind's name. Each moulding lists in
        // filter2 the frame kinds it fits, joined by '|': 모던 몰딩 fits 원목액자 and 알루미늄액자 but not
        // 캔버스액자.
        g.kinds = {
            {.name = "액자종류",
             .values = {{.name = "원목액자", .price = 12000, .filter1 = "몰딩종류", .image = "frame_wood.jpg"},
                        {.name = "알루미늄액자", .price = 15000, .filter1 = "몰딩종류", .image = "frame_alu.jpg"},
                        {.name = "캔버스액자", .price = 25000, .filter1 = "몰딩종류", .image = "frame_canvas.jpg"}},
             .selectSize = 1,
             .productImage = "C"},
            {.name = "몰딩종류",
             .values = {{.name = "클래식 몰딩", .price = 3000, .filter2 = "원목액자", .colours = {"월넛", "오크"},
                         .image = "molding_classic.jpg"},
                        {.name = "모던 몰딩", .price = 2500, .filter2 = "원목액자|알루미늄액자",
                         .colours = {"블랙", "화이트", "실버"}, .image = "molding_modern.jpg"},
                        {.name = "슬림 몰딩", .price = 2000, .filter2 = "알루미늄액자", .colours = {"실버", "골드"},
                         .image = "molding_slim.jpg"}},
             .selectColor = 1,
             .productImage = "D"},
        };
        // Builds a spec tied to one frame kind value whose single item is one print of the same
        // size name from the 출력 group. For example, FW80 points at that group's 8x10 spec.
        auto frame = [](const std::string &kindValue, const std::string &code, const std::string &name, double w,
                        double h, int factor) {
            SpecDef s = albumSpec("액자종류", kindValue, code, name, w, h, factor, {{"출력", name, 1, "은염"}});
            return s;
        };
        g.specs = {
            frame("원목액자", "FW57", "5x7", 5, 7, 70),
            frame("원목액자", "FW80", "8x10", 8, 10, 100),
            frame("원목액자", "FW11", "11x14", 11, 14, 160),
            frame("알루미늄액자", "FA80", "8x10", 8, 10, 100),
            frame("알루미늄액자", "FA11", "11x14", 11, 14, 160),
            frame("캔버스액자", "FC11", "11x14", 11, 14, 160),
        };
        // Index 1 is FW80, so the image follows the list position.
        g.specs[1].image = "frame_wood_8x10.jpg";
        groups.push_back(std::move(g));
    }

    // Per-file frames: every photo becomes its own order, its size picked per file.
    {
        GroupDef g;
        g.name = "액자";
        g.seqa = 5;
        // onlyPrint is 3 only here, against 1 for the print groups and 2 for the album-like
        // groups.
        g.onlyPrint = 3;
        g.needTime = 4;
        g.kinds = {
            {.name = "액자재질",
             .values = {{.name = "원목", .price = 9000, .image = "pf_wood.jpg"},
                        {.name = "알루미늄", .price = 11000, .image = "pf_alu.jpg"}},
             .selectSize = 1,
             .productImage = "C"},
            {.name = "출력용지", .values = {{.name = "은염 유광", .price = 500}, {.name = "은염 무광", .price = 500}}},
        };
        // Has the same shape as the frame helper above but is keyed by material: PW57 is the 원목
        // 5x7 with one 5x7 print item.
        auto frame = [](const std::string &material, const std::string &code, const std::string &name, double w,
                        double h, int factor) {
            return albumSpec("액자재질", material, code, name, w, h, factor, {{"출력", name, 1, "은염"}});
        };
        g.specs = {
            frame("원목", "PW57", "5x7", 5, 7, 70),
            frame("원목", "PW80", "8x10", 8, 10, 100),
            frame("원목", "PW11", "11x14", 11, 14, 160),
            frame("알루미늄", "PA80", "8x10", 8, 10, 100),
            frame("알루미늄", "PA11", "11x14", 11, 14, 160),
        };
        groups.push_back(std::move(g));
    }

    // Picture board: the cover is picked from pictures (item picker).
    {
        GroupDef g;
        g.name = "우드보드";
        g.seqa = 6;
        // The cover kind has no selectSize, and both specs are plain, so each size is open to
        // every cover value.
        g.imageBoard = 1;
        g.needTime = 5;
        g.kinds = {
            {.name = "커버종류",
             .values = {{.name = "우드보드 A형", .price = 18000, .image = "woodboard_a.jpg"},
                        {.name = "우드보드 B형", .price = 21000, .image = "woodboard_b.jpg"},
                        {.name = "우드보드 C형", .price = 24000, .image = "woodboard_c.jpg"}},
             .productImage = "C"},
        };
        g.specs = {
            plainSpec("WB80", "8x10", 8, 10, 100, {{"출력", "8x10", 1, "은염"}}),
            plainSpec("WB11", "11x14", 11, 14, 150, {{"출력", "11x14", 1, "은염"}}),
        };
        // Index 0 is WB80.
        g.specs[0].image = "woodboard_8x10.jpg";
        groups.push_back(std::move(g));
    }

    // Ink-jet album: refused without a print-method price.
    {
        GroupDef g;
        g.name = "잉크젯출력앨범";
        g.seqa = 7;
        g.onlyPrint = 2;
        g.needTime = 5;
        g.editNeedTime = 1;
        // 잉크젯 캔버스 is the one print-method value left without a price, which is the case the note
        // above describes.
        g.kinds = {
            {.name = "커버", .values = {{.name = "소프트커버", .price = 8000}, {.name = "하드커버", .price = 12000}},
             .selectSize = 1},
            {.name = "페이지",
             .values = {{.name = "20페이지", .price = 700}, {.name = "30페이지", .price = 700}, {.name = "40페이지", .price = 650}},
             .calcType = 1},
            {.name = "출력방식",
             .values = {{.name = "잉크젯 매트", .price = 1000}, {.name = "잉크젯 아이보리", .price = 1100},
                        {.name = "잉크젯 캔버스"}},
             .calcType = 2},
            {.name = "시작방향", .values = {{.name = "좌시작"}, {.name = "우시작"}}},
            {.name = "권수", .values = {{.name = ""}}},
        };
        // The items name this group itself rather than the print group, and each matches a helper
        // spec below ('8x10 잉크젯표지' is IC80).
        const std::vector<ItemDef> items80 = {{"잉크젯출력앨범", "8x10 잉크젯표지", 1, "잉크젯"},
                                              {"잉크젯출력앨범", "8x10 잉크젯내지", -1, "잉크젯"}};
        const std::vector<ItemDef> items10 = {{"잉크젯출력앨범", "10x10 잉크젯표지", 1, "잉크젯"},
                                              {"잉크젯출력앨범", "10x10 잉크젯내지", -1, "잉크젯"}};
        g.specs = {
            albumSpec("커버", "소프트커버", "IS80", "8x10", 8, 10, 100, items80),
            albumSpec("커버", "소프트커버", "IS10", "10x10", 10, 10, 120, items10),
            albumSpec("커버", "하드커버", "IH80", "8x10", 8, 10, 100, items80),
            albumSpec("커버", "하드커버", "IH10", "10x10", 10, 10, 120, items10),
            printHelper("IP80", "8x10 잉크젯내지", 8, 10),
            printHelper("IC80", "8x10 잉크젯표지", 17.5, 11),
            printHelper("IP10", "10x10 잉크젯내지", 10, 10),
            printHelper("IC10", "10x10 잉크젯표지", 21.5, 11.5),
        };
        groups.push_back(std::move(g));
    }

    // Ink-jet prints in fixed sets (10 of 4X6, 12 of 3.9X5.85).
    {
        GroupDef g;
        g.name = "잉크젯(출력)";
        g.seqa = 8;
        g.needTime = 3;
        g.kinds = {
            {.name = "용지", .values = {{.name = "잉크젯 매트", .price = 5000}, {.name = "잉크젯 아이보리", .price = 5500}}},
        };
        // Items carry an empty group and size name, and the set count is 10 for J046 and 12 for
        // J395, as in the note above.
        g.specs = {
            plainSpec("J046", "4X6", 4, 6, 100, {{"", "", 10, "잉크젯"}}),
            plainSpec("J395", "3.9X5.85", 3.9, 5.85, 120, {{"", "", 12, "잉크젯"}}),
        };
        groups.push_back(std::move(g));
    }

    // Rework: free of charge, photos optional.
    {
        GroupDef g;
        g.name = "재작업";
        g.seqa = 9;
        g.needTime = 1;
        g.imageTrans = 0;
        // noneAmountOrder and imageTrans 0 carry the note's free, photo-optional rework. Each item
        // is one print of a size that exists in the 출력 group.
        g.noneAmountOrder = 1;
        g.kinds = {
            {.name = "재작업사유", .values = {{.name = "색상불량"}, {.name = "파손"}, {.name = "사이즈오류"}}},
        };
        g.specs = {
            plainSpec("R046", "4x6", 4, 6, 100, {{"출력", "4x6", 1, "은염"}}),
            plainSpec("R057", "5x7", 5, 7, 100, {{"출력", "5x7", 1, "은염"}}),
            plainSpec("R810", "8x10", 8, 10, 100, {{"출력", "8x10", 1, "은염"}}),
        };
        groups.push_back(std::move(g));
    }

    // Goods without photos.
    {
        GroupDef g;
        g.name = "기타상품";
        g.seqa = 10;
        g.needTime = 2;
        g.imageTrans = 0;
        g.kinds = {
            {.name = "상품",
             .values = {{.name = "USB 메모리 16GB", .price = 12000}, {.name = "앨범 케이스", .price = 1400},
                        {.name = "쇼핑백", .price = 1400}}},
        };
        // A single zero-size spec serves every value of the 상품 kind.
        g.specs = {plainSpec("G000", "기본", 0, 0, 100, {})};
        groups.push_back(std::move(g));
    }

    // Prints ordered through the partner directly: no partner record from the client.
    {
        GroupDef g;
        g.name = "E-출력";
        g.seqa = 11;
        g.onlyPrint = 1;
        g.needTime = 3;
        g.kinds = {
            {.name = "출력방식",
             .values = {{.name = "은염 유광", .price = 320}, {.name = "인디고 단면 랑데뷰 210g", .price = 420}}},
        };
        // As with the ink-jet sets, the items carry no group or size name, only a count of 1 and
        // the print type.
        g.specs = {
            plainSpec("E046", "4x6", 4, 6, 100, {{"", "", 1, "은염"}}),
            plainSpec("E057", "5x7", 5, 7, 200, {{"", "", 1, "은염"}}),
        };
        groups.push_back(std::move(g));
    }

    // Print requests of two partner studios; no prices (the studios order at 0).
    struct PartnerStudio {
        const char *name;
        int seqa;
        const char *code;
        const char *size;
        double inch;
    };
    // The two studios share one group shape and differ only in name, seqa, code, size and square
    // page size. None of their kind values has a price.
    for (const PartnerStudio &p : {PartnerStudio{"rode 출력의뢰", 20, "RD10", "10x10", 10},
                                   PartnerStudio{"zavi 출력의뢰", 21, "ZV12", "12x12", 12}}) {
        // The char pointers are copied into std::string first, so that code + "P" and size + "
        // 의뢰내지" below build strings rather than do pointer arithmetic.
        const std::string name = p.name, code = p.code, size = p.size;
        const int seqa = p.seqa;
        const double inch = p.inch;
        GroupDef g;
        g.name = name;
        g.seqa = seqa;
        g.onlyPrint = 2;
        g.needTime = 3;
        g.kinds = {
            {.name = "페이지", .values = {{.name = "10페이지"}, {.name = "20페이지"}, {.name = "30페이지"}}},
            {.name = "출력방식", .values = {{.name = "은염 러스터"}, {.name = "인디고 양면 르네상스 190g"}}},
            {.name = "권수", .values = {{.name = ""}}},
        };
        const std::string page = size + " 의뢰내지";
        // The main spec's single page item, count -1, names this group and the page helper added
        // second. For rode that helper is RD10P, named '10x10 의뢰내지', at 10 x 10.
        g.specs = {
            plainSpec(code, size, inch, inch, 100, {{name, page, -1, "은염"}}),
            printHelper(code + "P", page, inch, inch),
        };
        groups.push_back(std::move(g));
    }

    return groups;
}

}  // namespace

const std::vector<GroupDef> &demoCatalog()
{
    // The catalog is built on the first call. C++ runs a local static's initialisation once even
    // when first calls race, and the returned reference stays valid for the rest of the program.
    static const std::vector<GroupDef> catalog = build();
    return catalog;
}

}  // namespace lab::seed
