#pragma once

#include <QString>
#include <QStringList>

class PhotoRows;

// The print panel of the group "출력": what a print type offers and what "전체적용" writes
// into every photo.
namespace PrintPanelRules {

struct TypeChoices
{
    bool borderEnabled = false;
    bool optionEnabled = false;
    QString optionCaption;                // "출력옵션" or "시작페이지"
    QStringList options;
};
TypeChoices choicesFor(const QString &printType);

QStringList borders();                    // "무테", "유테"
QStringList quantities();                 // "각1매" … "각100매"

struct Settings
{
    QString printType;
    int quantityIndex = -1;               // -1: no quantity chosen
    QString coating;
    int optionIndex = 0;
    QString optionText;
    int paperIndex = 0;
    int borderIndex = 0;
};

struct PhotoSettings
{
    int quantity = 0;
    QString optionText;                   // "페이퍼풀", "이미지풀", "좌시작", "우시작"
    QString paperText;                    // "유광", "무광"
    QString borderText;                   // "무테", "유테"
    QString optionCode;                   // e.g. "PFX"
};
PhotoSettings photoSettings(const Settings &settings);

enum class ApplyOutcome { NoQuantity, NoPhotos, Applied };
// Writes the settings into every photo row (separators and text files excepted) and its
// collected photo. Sizes and dimensions stay as they are.
ApplyOutcome applyAll(const Settings &settings, PhotoRows &photos);

} // namespace PrintPanelRules
