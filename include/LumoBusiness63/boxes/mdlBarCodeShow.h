#pragma once

#include <string>

namespace LumoBusiness63::mdlBarCodeShow {

//! The process-wide barcode section positions (characters, counted from 1); both 0 until the
//! loose-code window reads them from the business options.
struct BarcodeSection {
    long start = 0;
    long end = 0;
};
BarcodeSection GetBarcodeSectionPositions();
void SetBarcodeSectionPositions(long start, long end);

//! The part of a scanned barcode to look up: the barcode with its single quotes doubled and its
//! blanks trimmed, cut to the characters start..end when the positions are set. A count of 0
//! gives "", an impossible cut (start not above 0, a negative count) the whole text. Never fails.
std::string GetBarcodeSection(const std::string& barcode);

}  // namespace LumoBusiness63::mdlBarCodeShow
