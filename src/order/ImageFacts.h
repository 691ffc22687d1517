#pragma once

#include <QByteArray>
#include <QString>

// What the order needs to know about one photo, read from the JPEG markers without decoding
// the picture: a few KB per file, whatever the photo's size.
//
// Resolution: the JFIF density when the JFIF header gives one in dots per inch or per cm;
// otherwise EXIF XResolution with its ResolutionUnit. Without either the DPI is 0.
struct ImageFacts
{
    double pixelWidth = 0;
    double pixelHeight = 0;
    double dpi = 0;                 // after the 199/249/299 adjustment
    QString colourKind;             // "RGB", "Gray" or "CMYK"; empty when the file gave no facts
    int cmykCount = 0;              // 1 for "CMYK"
    int progressiveCount = 0;       // 1 for a progressive JPEG (even when the frame is unreadable)

    // Details of where the facts came from (for the command line and tests).
    enum class ResolutionSource { None, Jfif, Exif };
    ResolutionSource resolutionSource = ResolutionSource::None;
    double rawDpi = 0;              // before the adjustment
    int components = 0;             // of the frame header
    int frameMarker = 0;            // 0xC0..0xCF, 0 when none was read
    int adobeTransform = -1;        // Adobe APP14 transform, -1 without the marker

    // False for a file that is not a readable JPEG: width, height and DPI are then 0.
    bool valid() const { return !colourKind.isEmpty(); }
    // pixel width + "x" + pixel height + "(" + DPI + ")": "3000x2000(300)".
    QString resolutionText() const;
};

// The facts of the file at `path`. Opens it once and closes it before returning; reads only the
// marker segments it needs (never past the file's end, never more than a bounded number of
// segments). Anything unreadable gives zero facts; never throws.
ImageFacts inspectImage(const QString &path);

// The same from bytes already in memory (the start of a file, or all of it).
ImageFacts readImageFacts(const QByteArray &bytes);

// The DPI rule: a whole-number part of 199, 249 or 299 becomes 200, 250 or 300.
double adjustDpi(double dpi);

// The shortest decimal text that reads back as the same single-precision value, in fixed
// notation: 300 -> "300", 300.4 -> "300.4", 0.1 -> "0.1".
QString numberText(double value);

// pixel width + "x" + pixel height + "(" + DPI + ")", each by numberText.
QString resolutionText(double pixelWidth, double pixelHeight, double dpi);

// The three numbers of a resolution text. ok is false when the text is not in that form.
struct ResolutionParts
{
    double width = 0;
    double height = 0;
    double dpi = 0;
    bool ok = false;
};
ResolutionParts parseResolutionText(const QString &text);
// The DPI of a resolution text: the number between "(" and the last character; 0 when none.
double dpiOfResolutionText(const QString &text);
