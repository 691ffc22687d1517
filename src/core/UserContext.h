#pragma once

#include <QString>

// The logged-in customer: identity, contact data, ordering and payment rules, the lab
// company's settings for the customer's area, the server's date and three local settings.
// Filled as a whole by a successful login; empty before the first one.
struct UserContext
{
    // identity
    qint32 UID = 0;
    QString selfCompanyCode;  // the lab's own customer account; empty when there is none
    QString selfCompanyName;
    QString adscode;          // area code (3) + customer code (4)
    QString customerName;
    QString userId;

    // contact data of the customer
    QString zip;
    QString Addr1;
    QString Addr2;
    QString Tel;
    QString Htel;
    QString Email;

    // local settings
    QString rptPrinter;
    QString downFolder;
    qint16 ftpPassive = 1;

    // ordering and payment rules of the customer
    qint16 noviewUnitprice = 0;
    QString AreaTypeCode;
    QString PaymentCode;      // empty for area type "01"
    qint16 MustPayment = 0;
    double PrePaymentDCRate = 0;
    qint16 UsedPoint = 0;
    double PrePaymentAddPercent = 0;
    qint16 RestraintOrder = 0;  // credit period in days after the month's end; 0 = none
    qint16 RestraintAdd = 0;
    qint16 disableOrder = 0;
    qint16 disableOrderAlert = 0;
    bool noprintview = false;
    qint16 PaymentAddPointPercent = 0;
    bool EnableWorksheetPrint = false;
    bool OnlyNoCutSize = false;
    bool noPrintProduct = false;
    QString Deliverycourse;
    QString BasicTab;
    bool OrderStop = false;
    QString OrderStopMsg;
    QString StartPage;        // "<기본>" = no preset

    // the lab company serving the customer's area
    QString LabCompany;
    QString RegNO;
    QString companyTel;
    QString Owner;
    QString companyAddress;
    QString DeliveryURL;
    qint32 FreeDeliveryAmount = 0;
    qint32 DeliveryAmount = 0;
    QString bankName;
    QString bankDepositor;
    QString bankAccount;
    bool OutsourcingPrint = false;
    qint16 Ordercanceltime = 0;

    // the server's date (yyyy-mm-dd), "today" for every business rule
    QString serverDate;
    QString ftpUploadRoot;
    QString ftpDownloadRoot;
};
