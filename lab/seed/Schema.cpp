// The lab database's tables.
//
// Declared types are spelled as SQL Server spells them so that result columns
// report SQL Server-like types; identity keys are SQLite rowid aliases. Every
// text column compares with the lab's collation (TSQL: case-insensitive,
// trailing blanks ignored), which the connection registers before this runs.
//
// Columns marked "stand-in" are not read by the client; the lab's procedures
// keep their own state in them:
//   Acpt.DC                 discount booked on the order (prepayment discount)
//   Acpt.sflg               ledger row kind: 0 normal, 1 service, 2 redo, 3 return
//   Acpt.WorksheetPrinted / WorksheetPrintDate / CancelDate
//   TmpSales                manual sales lines ("임시매출") of the ledgers
//   AcptSub, AcptProcess, AcptPayment, Income, PrePayment, ClientUpload(Sub)
#include "procedures/LabCatalog.h"
#include "seed/SeedSql.h"

#include <sqlite3.h>

namespace lab {

namespace {

// Holds one DDL statement per entry: all tables first, then their indexes. Each uses IF NOT
// EXISTS, so rerunning leaves existing tables as they are and does not add columns declared here
// later. Keys declared INTEGER PRIMARY KEY AUTOINCREMENT are rowid aliases whose values SQLite
// never reuses after deletes. "int ... PRIMARY KEY" keys, as in area's code, Process,
// DeliverySearchURL and BriscoOrder, are plain unique keys whose values the inserter supplies.
// Companyinfo and the per-customer detail lists have no key, so duplicate rows are possible. Most
// columns carry defaults so inserts can name only the columns they need.
const char *const kTables[] = {
    // Login and customer.
    R"(CREATE TABLE IF NOT EXISTS customer (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        areacode char(3) COLLATE TSQL NOT NULL DEFAULT '',
        customercode char(4) COLLATE TSQL NOT NULL DEFAULT '',
        userid varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        passwd varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        customername varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        Used int NOT NULL DEFAULT 0,
        selfCompany int NOT NULL DEFAULT 0,
        zip varchar(7) COLLATE TSQL NULL,
        Addr1 varchar(150) COLLATE TSQL NULL,
        Addr2 varchar(150) COLLATE TSQL NULL,
        Tel varchar(20) COLLATE TSQL NULL,
        Htel varchar(20) COLLATE TSQL NULL,
        Email varchar(100) COLLATE TSQL NULL,
        noviewUnitprice int NOT NULL DEFAULT 0,
        MustPayment int NOT NULL DEFAULT 0,
        UsedPoint int NOT NULL DEFAULT 0,
        RestraintOrder int NOT NULL DEFAULT 0,
        RestraintAdd int NOT NULL DEFAULT 0,
        disableOrder int NOT NULL DEFAULT 0,
        disableOrderAlert int NOT NULL DEFAULT 0,
        noprintview int NOT NULL DEFAULT 0,
        Bank int NOT NULL DEFAULT 0,
        PaymentAddPointPercent int NOT NULL DEFAULT 0,
        EnableWorksheetPrint int NOT NULL DEFAULT 0,
        OnlyNoCutSize int NOT NULL DEFAULT 0,
        noPrintProduct int NOT NULL DEFAULT 0,
        OrderStop int NOT NULL DEFAULT 0,
        PrePaymentDCRate float NOT NULL DEFAULT 0,
        PrePaymentAddPercent float NOT NULL DEFAULT 0,
        Deliverycourse varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        BasicTab varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        OrderStopMsg varchar(500) COLLATE TSQL NOT NULL DEFAULT '',
        StartPage varchar(50) COLLATE TSQL NOT NULL DEFAULT '<기본>',
        VatCustomerName varchar(50) COLLATE TSQL NULL,
        RegID varchar(12) COLLATE TSQL NULL,
        Fax varchar(20) COLLATE TSQL NULL,
        BStatus varchar(50) COLLATE TSQL NULL,
        BItems varchar(50) COLLATE TSQL NULL,
        Owner varchar(30) COLLATE TSQL NULL))",
    R"(CREATE TABLE IF NOT EXISTS area (
        areacode char(3) COLLATE TSQL NOT NULL PRIMARY KEY,
        areaname varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        areatypecode char(2) COLLATE TSQL NOT NULL DEFAULT '',
        paymentcode varchar(50) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS Companyinfo (
        LabCompany varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        RegNO varchar(20) COLLATE TSQL NULL,
        Owner varchar(30) COLLATE TSQL NULL,
        Tel varchar(20) COLLATE TSQL NULL,
        Addr1 varchar(150) COLLATE TSQL NULL,
        Addr2 varchar(150) COLLATE TSQL NULL,
        DeliveryURL varchar(255) COLLATE TSQL NOT NULL DEFAULT '',
        FreeDeliveryAmount int NOT NULL DEFAULT 0,
        DeliveryAmount int NOT NULL DEFAULT 0,
        BankName1 varchar(50) COLLATE TSQL NULL,
        BankAccount1 varchar(50) COLLATE TSQL NULL,
        BankDepositor1 varchar(50) COLLATE TSQL NULL,
        BankName2 varchar(50) COLLATE TSQL NULL,
        BankAccount2 varchar(50) COLLATE TSQL NULL,
        BankDepositor2 varchar(50) COLLATE TSQL NULL,
        OutsourcingPrint int NOT NULL DEFAULT 0,
        Ordercanceltime int NOT NULL DEFAULT 0,
        DirectOutsourcing int NOT NULL DEFAULT 0,
        UsedNoGrossy int NOT NULL DEFAULT 0,
        Tolerance real NOT NULL DEFAULT 0.1))",

    // Catalog.
    R"(CREATE TABLE IF NOT EXISTS Category (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        CategoryA varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryB varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryC varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryD varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        seqa int NOT NULL DEFAULT 0,
        seqb int NOT NULL DEFAULT 0,
        seqc int NOT NULL DEFAULT 0,
        seqd int NOT NULL DEFAULT 0,
        noVisibleA int NOT NULL DEFAULT 0,
        noVisibleB int NOT NULL DEFAULT 0,
        novisibleC int NOT NULL DEFAULT 0,
        SelectColor int NOT NULL DEFAULT 0,
        SelectSize int NOT NULL DEFAULT 0,
        UnitprCalType int NOT NULL DEFAULT 0,
        ProductImage varchar(2) COLLATE TSQL NOT NULL DEFAULT '',
        filter1 varchar(500) COLLATE TSQL NOT NULL DEFAULT '',
        filter2 varchar(500) COLLATE TSQL NOT NULL DEFAULT '',
        LocalImagePath varchar(255) COLLATE TSQL NOT NULL DEFAULT '',
        NeedTime int NOT NULL DEFAULT 0,
        EditNeedTime int NOT NULL DEFAULT 0,
        ImageTrans int NOT NULL DEFAULT 0,
        OnlyPrint int NOT NULL DEFAULT 0,
        NoneAmountOrder int NOT NULL DEFAULT 0,
        ImageBoard int NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS CategorySpec (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        newUID int NOT NULL DEFAULT 0,
        CategoryA varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryB varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryC varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        SpecCode varchar(20) COLLATE TSQL NOT NULL DEFAULT '',
        SpecName varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        Cotting int NOT NULL DEFAULT 0,
        NonespecSize int NOT NULL DEFAULT 0,
        Wsize float NOT NULL DEFAULT 0,
        HSize float NOT NULL DEFAULT 0,
        SizeUnit int NOT NULL DEFAULT 0,
        used int NOT NULL DEFAULT 1,
        tmpused int NOT NULL DEFAULT 1,
        seq int NOT NULL DEFAULT 0,
        filter1 varchar(500) COLLATE TSQL NOT NULL DEFAULT '',
        Filter2 varchar(500) COLLATE TSQL NOT NULL DEFAULT '',
        ProductImage int NOT NULL DEFAULT 0,
        LocalImagePath varchar(255) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS CategorySpecItem (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        CategorySpecUID int NOT NULL DEFAULT 0,
        PrintspecUID int NOT NULL DEFAULT 0,
        PrintQty int NOT NULL DEFAULT 0,
        Paper varchar(50) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS CustomerViewCategoryDetail (
        CustomerUID int NOT NULL DEFAULT 0,
        CategoryA varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryB varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryC varchar(50) COLLATE TSQL NOT NULL DEFAULT ''))",

    // Prices, discounts, lead times (the CategoryUnitprice_<T> tables follow the catalog).
    R"(CREATE TABLE IF NOT EXISTS customerdcratedetail (
        CustomerUID int NOT NULL DEFAULT 0,
        categoryA varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        categoryB varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        categoryC varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        dcrate float NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS CustomerCategoryDeliveryDetail (
        CustomerUID int NOT NULL DEFAULT 0,
        categoryA varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        categoryB varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        categoryC varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        Needtime int NOT NULL DEFAULT 0,
        EditNeedtime int NOT NULL DEFAULT 0))",

    // Favourites.
    R"(CREATE TABLE IF NOT EXISTS FavoriteTBL (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        CustomerUID int NOT NULL DEFAULT 0,
        Title varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        AUID int NOT NULL DEFAULT 0))",

    // Orders.
    R"(CREATE TABLE IF NOT EXISTS Acpt (
        AUID INTEGER PRIMARY KEY AUTOINCREMENT,
        CustomerUID int NOT NULL DEFAULT 0,
        AcptID char(7) COLLATE TSQL NOT NULL DEFAULT '',
        Aserial char(4) COLLATE TSQL NOT NULL DEFAULT '',
        Old_UID int NOT NULL DEFAULT 0,
        Doc varchar(4000) COLLATE TSQL NOT NULL DEFAULT '',
        SendDate varchar(19) COLLATE TSQL NOT NULL DEFAULT '',
        EndDate varchar(19) COLLATE TSQL NOT NULL DEFAULT '',
        FileCount int NOT NULL DEFAULT 0,
        PkgCount int NOT NULL DEFAULT 0,
        TotalByte bigint NOT NULL DEFAULT 0,
        AcptType int NOT NULL DEFAULT 0,
        OrderType varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        curStatus int NOT NULL DEFAULT 0,
        AcptDate char(10) COLLATE TSQL NOT NULL DEFAULT '',
        DeliveryMethod int NOT NULL DEFAULT 0,
        OrderName varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        OrderZip char(7) COLLATE TSQL NOT NULL DEFAULT '',
        OrderAddr1 varchar(150) COLLATE TSQL NOT NULL DEFAULT '',
        OrderAddr2 varchar(150) COLLATE TSQL NOT NULL DEFAULT '',
        OrderTel varchar(20) COLLATE TSQL NOT NULL DEFAULT '',
        UserMemo varchar(4000) COLLATE TSQL NOT NULL DEFAULT '',
        NeedTime varchar(10) COLLATE TSQL NOT NULL DEFAULT '',
        CFolder varchar(1000) COLLATE TSQL NOT NULL DEFAULT '',
        OrderDC int NOT NULL DEFAULT 0,
        SetAlbumUID int NOT NULL DEFAULT -1,
        Delivery int NOT NULL DEFAULT 0,
        EstimateDate char(10) COLLATE TSQL NULL,
        OutDate char(10) COLLATE TSQL NULL,
        bPrint int NOT NULL DEFAULT 0,
        bPrint1 int NOT NULL DEFAULT 0,
        CancelData int NOT NULL DEFAULT 0,
        ManualCancel int NOT NULL DEFAULT 0,
        DeliveryCompany int NOT NULL DEFAULT 0,
        DeliveryNO varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        workmemo varchar(4000) COLLATE TSQL NOT NULL DEFAULT '',
        DC int NOT NULL DEFAULT 0,
        sflg int NOT NULL DEFAULT 0,
        WorksheetPrinted int NOT NULL DEFAULT 0,
        WorksheetPrintDate varchar(19) COLLATE TSQL NULL,
        CancelDate varchar(19) COLLATE TSQL NULL))",
    R"(CREATE TABLE IF NOT EXISTS AcptSub (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        AUID int NOT NULL DEFAULT 0,
        OrderType varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        Item varchar(250) COLLATE TSQL NOT NULL DEFAULT '',
        Amount int NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS AcptFile (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        AUID int NOT NULL DEFAULT 0,
        OrgfileName varchar(150) COLLATE TSQL NOT NULL DEFAULT '',
        FileName varchar(150) COLLATE TSQL NOT NULL DEFAULT '',
        FileByte int NOT NULL DEFAULT 0,
        SpecCode varchar(20) COLLATE TSQL NOT NULL DEFAULT '',
        Qty int NOT NULL DEFAULT 0,
        ImageFull int NOT NULL DEFAULT 0,
        Grossy int NOT NULL DEFAULT 0,
        Border int NOT NULL DEFAULT 0,
        Cotting varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        Edit varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        Reprint int NOT NULL DEFAULT 0,
        ReprintCode varchar(20) COLLATE TSQL NOT NULL DEFAULT '',
        Doc varchar(255) COLLATE TSQL NOT NULL DEFAULT '',
        noneSpecSizeH float NOT NULL DEFAULT 0,
        noneSpecSizeV float NOT NULL DEFAULT 0,
        noneSpecSizeInchCm int NOT NULL DEFAULT 0,
        FullPath varchar(1000) COLLATE TSQL NOT NULL DEFAULT '',
        DPI int NOT NULL DEFAULT 0,
        Paper varchar(50) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS AcptDetail (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        AUID int NOT NULL DEFAULT 0,
        CategoryA varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryB varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryC varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        Speccode varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        SpecUID int NULL,
        noneSpecSizeInchCm int NOT NULL DEFAULT 0,
        noneSpecSizeH float NOT NULL DEFAULT 0,
        noneSpecSizeV float NOT NULL DEFAULT 0,
        Amount int NOT NULL DEFAULT 0,
        Qty int NOT NULL DEFAULT 0,
        Unitpr int NOT NULL DEFAULT 0,
        UnitprB int NOT NULL DEFAULT 0,
        CotKind varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        CotQty int NOT NULL DEFAULT 0,
        CotUnitpr int NOT NULL DEFAULT 0,
        CotUnitprB int NOT NULL DEFAULT 0,
        EditKind varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        EditUnitpr int NOT NULL DEFAULT 0,
        EditUnitprB int NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS AcptProcess (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        AUID int NOT NULL DEFAULT 0,
        ProcessUID int NOT NULL DEFAULT 0,
        seq int NOT NULL DEFAULT 0,
        ProcessDate char(10) COLLATE TSQL NULL,
        ProcessTime char(8) COLLATE TSQL NULL))",
    R"(CREATE TABLE IF NOT EXISTS AcptPayment (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        AUID int NOT NULL DEFAULT 0,
        Amount int NOT NULL DEFAULT 0,
        Flag int NOT NULL DEFAULT 0,
        PayDate varchar(19) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS TmpSales (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        CustomerUID int NOT NULL DEFAULT 0,
        AUID int NULL,
        SDate char(10) COLLATE TSQL NOT NULL DEFAULT '',
        Item varchar(250) COLLATE TSQL NOT NULL DEFAULT '',
        TmpAmount int NOT NULL DEFAULT 0,
        DC int NOT NULL DEFAULT 0,
        Doc varchar(255) COLLATE TSQL NOT NULL DEFAULT ''))",

    // Set albums.
    R"(CREATE TABLE IF NOT EXISTS SetAlbum (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        AUID varchar(1000) COLLATE TSQL NOT NULL DEFAULT ''))",

    // Payments, settlements, income.
    R"(CREATE TABLE IF NOT EXISTS acptSettleINFO (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        auid int NOT NULL DEFAULT -1,
        Amount int NOT NULL DEFAULT 0,
        DC int NOT NULL DEFAULT 0,
        SettleAmount int NOT NULL DEFAULT 0,
        PayMethod varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnID varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo1 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo2 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo3 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo4 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo5 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        PaymentErrorUID int NOT NULL DEFAULT 0,
        InputDate varchar(19) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS chkpaymenterror (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        ReturnUID varchar(1000) COLLATE TSQL NOT NULL DEFAULT '',
        CustomerUID int NULL,
        Amount int NULL,
        InputDate varchar(19) COLLATE TSQL NULL))",
    R"(CREATE TABLE IF NOT EXISTS Income (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        IDate varchar(10) COLLATE TSQL NOT NULL DEFAULT '',
        areacode varchar(3) COLLATE TSQL NOT NULL DEFAULT '',
        CustomerCode varchar(4) COLLATE TSQL NOT NULL DEFAULT '',
        Income int NOT NULL DEFAULT 0,
        DC int NOT NULL DEFAULT 0,
        IncomeType int NOT NULL DEFAULT 0,
        DataFlag int NOT NULL DEFAULT 0,
        SettlementUID int NOT NULL DEFAULT 0,
        Doc varchar(4000) COLLATE TSQL NOT NULL DEFAULT '',
        PaymentErrorUID int NOT NULL DEFAULT 0,
        UserID varchar(250) COLLATE TSQL NOT NULL DEFAULT '',
        curStatus int NOT NULL DEFAULT 0,
        InputDate varchar(19) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS PrePayment (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        CustomerUID int NOT NULL DEFAULT 0,
        Amount int NOT NULL DEFAULT 0,
        AddPoint int NOT NULL DEFAULT 0,
        ReturnID varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo1 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo2 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo3 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo4 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        ReturnInfo5 varchar(100) COLLATE TSQL NOT NULL DEFAULT '',
        PointFlag int NOT NULL DEFAULT 0,
        cDate varchar(10) COLLATE TSQL NOT NULL DEFAULT '',
        Flag int NOT NULL DEFAULT 0,
        InputDate varchar(19) COLLATE TSQL NOT NULL DEFAULT ''))",

    // Points.
    R"(CREATE TABLE IF NOT EXISTS CustomerPointTBL (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        CustomerUID int NOT NULL DEFAULT 0,
        cDate char(10) COLLATE TSQL NOT NULL DEFAULT '',
        cTime char(8) COLLATE TSQL NOT NULL DEFAULT '',
        AddPoint int NOT NULL DEFAULT 0,
        RemovePoint int NOT NULL DEFAULT 0,
        AUID int NULL,
        Doc varchar(255) COLLATE TSQL NOT NULL DEFAULT ''))",

    // Partner queue.
    R"(CREATE TABLE IF NOT EXISTS WebPostData (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        AUID int NOT NULL DEFAULT 0,
        URL varchar(255) COLLATE TSQL NOT NULL DEFAULT '',
        Postdata varchar(8000) COLLATE TSQL NOT NULL DEFAULT '',
        ProductCompanyUID int NOT NULL DEFAULT 0,
        InputDate varchar(19) COLLATE TSQL NOT NULL DEFAULT '',
        Status int NULL,
        RetMsg varchar(1000) COLLATE TSQL NULL,
        ProductAUID int NULL))",

    // The print partner Brisco's side of the orders the lab sent it (its status service and
    // cancel requests read and write it): status code by the lab's order number.
    R"(CREATE TABLE IF NOT EXISTS BriscoOrder (
        OrderID int NOT NULL PRIMARY KEY,
        SiteCode varchar(20) COLLATE TSQL NOT NULL DEFAULT '',
        Status varchar(4) COLLATE TSQL NOT NULL DEFAULT 'A0',
        CancelDate varchar(19) COLLATE TSQL NULL))",

    // Status, processes, delivery.
    R"(CREATE TABLE IF NOT EXISTS Process (
        UID int NOT NULL PRIMARY KEY,
        Process varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        seq int NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS DeliverySearchURL (
        UID int NOT NULL PRIMARY KEY,
        DeliveryCompanyName varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
        searchurl varchar(500) COLLATE TSQL NOT NULL DEFAULT ''))",

    // Downloads and format files.
    R"(CREATE TABLE IF NOT EXISTS uploadTBL (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        UDate varchar(10) COLLATE TSQL NOT NULL DEFAULT '',
        Doc varchar(4000) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS uploadTBLSub (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        PUID int NOT NULL DEFAULT 0,
        fname varchar(255) COLLATE TSQL NOT NULL DEFAULT '',
        fsize int NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS ClientUpload (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        CustomerUID int NOT NULL DEFAULT 0,
        ASerial varchar(20) COLLATE TSQL NOT NULL DEFAULT '',
        Sequenceno varchar(10) COLLATE TSQL NOT NULL DEFAULT '',
        Sendmemo varchar(4000) COLLATE TSQL NOT NULL DEFAULT '',
        Uploaddate varchar(19) COLLATE TSQL NOT NULL DEFAULT '',
        DownComplit int NOT NULL DEFAULT 0,
        DownDate varchar(19) COLLATE TSQL NULL))",
    R"(CREATE TABLE IF NOT EXISTS ClientUploadSub (
        UID INTEGER PRIMARY KEY AUTOINCREMENT,
        PUID int NOT NULL DEFAULT 0,
        Upfilename varchar(255) COLLATE TSQL NOT NULL DEFAULT '',
        Upfilesize bigint NOT NULL DEFAULT 0,
        UpFolder varchar(500) COLLATE TSQL NOT NULL DEFAULT '',
        Fetched int NOT NULL DEFAULT 0,
        FetchDate varchar(19) COLLATE TSQL NULL))",

    // Pop-ups and employee lists.
    R"(CREATE TABLE IF NOT EXISTS popuptbl (
        uid INTEGER PRIMARY KEY AUTOINCREMENT,
        expiredate char(10) COLLATE TSQL NOT NULL DEFAULT '',
        width int NOT NULL DEFAULT 0,
        height int NOT NULL DEFAULT 0,
        url varchar(255) COLLATE TSQL NOT NULL DEFAULT ''))",
    R"(CREATE TABLE IF NOT EXISTS EmployeeCategorylist (
        EmployeeCode varchar(10) COLLATE TSQL NOT NULL DEFAULT '',
        CategoryUID int NOT NULL DEFAULT 0))",

    // Look-ups the procedures make per order and per customer. Rows of a select without
    // ORDER BY come in key order, which an index on more than the group would break
    // (a picture look-up by group and kind would come sorted by value).
    "CREATE INDEX IF NOT EXISTS ix_customer_userid ON customer(userid)",
    "CREATE INDEX IF NOT EXISTS ix_customer_code ON customer(areacode, customercode)",
    "CREATE INDEX IF NOT EXISTS ix_category_a ON Category(CategoryA)",
    "CREATE INDEX IF NOT EXISTS ix_categoryspec_a ON CategorySpec(CategoryA)",
    "CREATE INDEX IF NOT EXISTS ix_specitem_spec ON CategorySpecItem(CategorySpecUID)",
    "CREATE INDEX IF NOT EXISTS ix_view_customer ON CustomerViewCategoryDetail(CustomerUID, CategoryA)",
    "CREATE INDEX IF NOT EXISTS ix_acpt_customer ON Acpt(CustomerUID, AcptDate)",
    "CREATE INDEX IF NOT EXISTS ix_acptsub_auid ON AcptSub(AUID)",
    "CREATE INDEX IF NOT EXISTS ix_acptfile_auid ON AcptFile(AUID)",
    "CREATE INDEX IF NOT EXISTS ix_acptdetail_auid ON AcptDetail(AUID)",
    "CREATE INDEX IF NOT EXISTS ix_acptprocess_auid ON AcptProcess(AUID)",
    "CREATE INDEX IF NOT EXISTS ix_acptpayment_auid ON AcptPayment(AUID)",
    "CREATE INDEX IF NOT EXISTS ix_point_customer ON CustomerPointTBL(CustomerUID, cDate)",
    "CREATE INDEX IF NOT EXISTS ix_income_customer ON Income(areacode, CustomerCode, IDate)",
    "CREATE INDEX IF NOT EXISTS ix_webpost_auid ON WebPostData(AUID)",
    "CREATE INDEX IF NOT EXISTS ix_favorite_customer ON FavoriteTBL(CustomerUID)",
};

}  // namespace

// Builds or completes the lab schema on an open connection. The download tables link
// ClientUploadSub.PUID to ClientUpload.UID and ClientUpload.CustomerUID to customer.UID, the joins
// writeDemoFiles reads through.
void createSchema(sqlite3 *db)
{
    // Statements run one at a time in array order. The order matters: each index is created after
    // its table, since an index on a table that does not exist yet cannot be created.
    for (const char *ddl : kTables)
        seed::execSql(db, ddl);
}

}  // namespace lab
