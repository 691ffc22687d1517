#pragma once

#include <QString>

class AmountCalculator;
class PhotoRows;
struct PrintSpec;
struct SelectionState;
template<typename T> class QList;

// The edits of the photo list: ticks, the header button, quantities, dimensions and the
// drop-downs, each followed by the pricing of the open group. Row numbers are those of
// PhotoRows::rows (album rows for the album layout).
class PhotoListEdits
{
public:
    PhotoListEdits(SelectionState &state, PhotoRows &photos, AmountCalculator &amounts,
                   const QList<PrintSpec> &printSpecs);

    // While a file search runs tick clicks are ignored.
    bool searching = false;
    // The header cell of "취소": "취소" or "선택".
    QString headerText() const { return m_headerText; }
    void resetHeader() { m_headerText = QStringLiteral("취소"); }

    // Tick of a photo row set to `ticked`; false when ignored.
    bool setTicked(int row, bool ticked);
    // The header button of "취소" clicked.
    void headerClicked();
    void setQuantity(int row, int quantity);
    // "가로" or "세로" typed: the size whose dimensions they are, else "비규격".
    void setDimensions(int row, double width, double height);
    // A drop-down of a photo row closed on `value`; column is its header ("사이즈", "코팅", "수정",
    // or an album column such as "출력방식").
    void dropDownClosed(int row, const QString &column, const QString &value);

    // The print size whose width and height are exactly (w, h), upright or turned; free sizes
    // excepted. Empty when none.
    QString sizeOfDimensions(double width, double height) const;

private:
    void price(int row);

    SelectionState &m_state;
    PhotoRows &m_photos;
    AmountCalculator &m_amounts;
    const QList<PrintSpec> &m_printSpecs;
    QString m_headerText = QStringLiteral("취소");
};
