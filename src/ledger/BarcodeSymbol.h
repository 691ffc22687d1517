#pragma once

#include "ledger/BandedReport.h"

#include <QString>

// Code 128 bar codes from libzint, as bars a report draws at any size.
namespace BarcodeSymbol {

// The bars of `text` in Code 128 without the human-readable line; an empty symbol
// (symbolSize empty) when the text cannot be encoded. The caller sets Bars::rect.
report::Bars code128(const QString &text, QString *error = nullptr);

} // namespace BarcodeSymbol
