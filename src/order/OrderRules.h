#pragma once

#include <QString>

#include <functional>

class AmountCalculator;
class CatalogLookup;
class OptionSelection;
class PhotoRows;
class PriceSource;
class Prompter;
struct OrderForm;
struct SelectionState;
struct UserContext;

// What a rule learns from reading a photo file again.
struct PhotoCheck
{
    bool cmyk = false;
    bool progressive = false;
};

// The rules a selection of photos and options must pass: once after the photo list is
// filled (intake) and again before it is queued. Every refusal is shown through the
// Prompter with the lab's fixed text; nothing is changed by a refusal except where a rule
// itself lays out the photo list (per-file sizes, ink-jet sizes, album pages, print types).
// Database failures throw DbError to the view operation, which reports them; the operation
// then stops.
class OrderRules
{
public:
    enum class Mode { Intake, Queue };

    OrderRules(SelectionState &state, PhotoRows &photos, CatalogLookup &catalog, PriceSource &prices,
               AmountCalculator &amounts, OptionSelection &selection, Prompter &prompter, const UserContext &user);

    // Reads a file's colour kind and progressive flag again.
    std::function<PhotoCheck(const QString &path)> inspect;
    // The rules changed the photo rows (sizes, ticks, quantities, names).
    std::function<void()> photosChanged;

    // Queue rules 1 to 22, in order; false at the first stop.
    bool checkQueue(OrderForm &form);
    // The rules after a fill, then the pricing of the group; false when a rule refused.
    bool checkIntake(OrderForm &form);

    // The rule procedures.
    struct Resolution
    {
        int bad = 0;
        bool mixed = false;
    };
    Resolution resolutionRule() const;
    bool minimumSizeRule();
    bool sizeMatchRule();
    bool perFileSizeRule(OrderForm &form);
    bool perFileAutoSizes(OrderForm &form);
    bool inkjetPrintRule(Mode mode);
    bool albumRule(Mode mode);
    // chkDuplUsername: the date the name was last ordered under, empty when never.
    QString duplicateNameRule(const QString &name);

    // The DPI in a resolution text "WxH(DPI)" (or a bare number); 0 when there is none.
    static double dpiOf(const QString &resolutionText);

private:
    bool resolutionMessages();
    void fixAlbumSpec();

    SelectionState &m_state;
    PhotoRows &m_photos;
    CatalogLookup &m_catalog;
    PriceSource &m_prices;
    AmountCalculator &m_amounts;
    OptionSelection &m_selection;
    Prompter &m_prompter;
    const UserContext &m_user;
};
