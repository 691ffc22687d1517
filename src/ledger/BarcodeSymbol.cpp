/*
 * Turns text into Code 128 bars for report::Bars through the zint library.
 */
#include "ledger/BarcodeSymbol.h"

#include <zint.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace BarcodeSymbol {

report::Bars code128(const QString &text, QString *error)
{
    report::Bars out;
    // The zint symbol is freed by ZBarcode_Delete on every return.
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol) {
        if (error)
            *error = u"bar code: out of memory"_s;
        return out;
    }
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    const QByteArray data = text.toUtf8();
    const int encoded = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                        int(data.size()));
    // On an encoding or vector failure, zint's error text is passed on and the bars come back
    // empty, with no size, so drawBars draws nothing.
    if (encoded >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        if (error)
            *error = u"bar code: "_s + QString::fromLatin1(symbol->errtxt);
        return out;
    }
    // zint's rectangles form a linked list in the symbol's own units.
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        out.bars.append(QRectF(r->x, r->y, r->width, r->height));
    out.symbolSize = QSizeF(symbol->vector->width, symbol->vector->height);
    return out;
}

} // namespace BarcodeSymbol
