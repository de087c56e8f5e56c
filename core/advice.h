// The advice paragraph of each analysis item, ending the chart window's written assessment.
#ifndef VELTRO_ADVICE_H
#define VELTRO_ADVICE_H

#include <QString>

inline constexpr int kAdviceTextCount = 201;  // numbers 0..200

// Fills the advice table once at start-up; calling it again changes nothing.
void InitAdviceTexts();

// The paragraph for an item number, or the empty text for 0, non-items and numbers outside 0..200.
QString AdviceText(int number);

#endif
