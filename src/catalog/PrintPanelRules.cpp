/*
 * Turns the print panel's choices into the texts and codes a photo carries. choicesFor decides
 * which controls a print type enables, and photoSettings maps the chosen indexes to row texts and
 * a three-letter option code. applyAll writes that result into every photo row and its file, and
 * because it goes through photoSettings, rows and files always agree.
 */
#include "catalog/PrintPanelRules.h"

#include "catalog/PhotoRows.h"

using namespace Qt::StringLiterals;

namespace PrintPanelRules {

TypeChoices choicesFor(const QString &printType)
{
    TypeChoices c;
    if (printType == u"은염"_s) {
        c.borderEnabled = true;
        c.optionEnabled = true;
        c.optionCaption = u"출력옵션"_s;
        c.options = {u"페이퍼풀"_s, u"이미지풀"_s};
    } else if (printType == u"인디고"_s) {
        c.borderEnabled = false;
        c.optionEnabled = true;
        c.optionCaption = u"시작페이지"_s;
        c.options = {u"좌시작"_s, u"우시작"_s};
    } else {
        c.optionCaption = u"출력옵션"_s;
        c.options = {u"페이퍼풀"_s, u"이미지풀"_s};
    }
    return c;
}

QStringList borders()
{
    return {u"무테"_s, u"유테"_s};
}

QStringList quantities()
{
    QStringList out;
    for (int n = 1; n <= 100; ++n)
        out << u"각"_s + QString::number(n) + u"매"_s;
    return out;
}

PhotoSettings photoSettings(const Settings &s)
{
    PhotoSettings p;
    // Index 0 is the first entry of quantities(), so it means one print.
    p.quantity = s.quantityIndex + 1;
    QString optionLetter;
    if (s.printType == u"인디고"_s) {
        // Any text other than the left start counts as the right start.
        const bool left = s.optionText == u"좌시작"_s;
        p.optionText = left ? u"좌시작"_s : u"우시작"_s;
        optionLetter = left ? u"L"_s : u"R"_s;
    } else {
        p.optionText = s.optionIndex == 0 ? u"페이퍼풀"_s : u"이미지풀"_s;
        optionLetter = s.optionIndex == 0 ? u"P"_s : u"I"_s;
    }
    p.paperText = s.paperIndex == 0 ? u"유광"_s : u"무광"_s;
    p.borderText = s.borderIndex == 0 ? u"무테"_s : u"유테"_s;
    // The letters follow the texts above: an indigo print starting left, on the second paper and
    // without a border, gives "LNX".
    p.optionCode = optionLetter + (s.paperIndex == 0 ? u"F"_s : u"N"_s) + (s.borderIndex == 0 ? u"X"_s : u"B"_s);
    return p;
}

ApplyOutcome applyAll(const Settings &settings, PhotoRows &photos)
{
    if (settings.quantityIndex < 0)
        return ApplyOutcome::NoQuantity;
    if (photos.files.isEmpty() || photos.files.first().fullPath.isEmpty())
        return ApplyOutcome::NoPhotos;
    const PhotoSettings p = photoSettings(settings);
    for (PhotoRow &row : photos.rows) {
        if (!row.isPhoto())
            continue;
        row.quantity = p.quantity;
        row.coating = settings.coating;
        row.option = p.optionText;
        row.gloss = p.paperText;
        row.border = p.borderText;
        if (PhotoFile *file = photos.fileOf(row)) {
            file->quantity = qint16(p.quantity);
            file->optionCode = p.optionCode;
            file->coatingName = settings.coating;
        }
    }
    return ApplyOutcome::Applied;
}

} // namespace PrintPanelRules
