#include "pause.h"

#include <algorithm>

namespace {

const double kLongestGap = 1.0;     // a longer gap ends a burst of typing and says nothing of its pace
const double kGapMargin = 1.25;     // over the usual gap before the user counts as stopped
const double kAnalysisShare = 0.5;  // of an analysis, the most worth waiting
const double kUnknown = 0.1;        // before the document was ever analysed
const double kLongest = 0.3;
const double kWeight = 0.3;  // of the newest gap or analysis in the running figure

double Blend(double figure, double seen)
{
    return figure < 0 ? seen : figure + kWeight * (seen - figure);
}

}  // namespace

void TypingPause::Edited(double now)
{
    if (lastEdit_ >= 0 && now - lastEdit_ < kLongestGap)
        gap_ = Blend(gap_, now - lastEdit_);
    lastEdit_ = now;
}

void TypingPause::Analysed(double seconds)
{
    analysis_ = Blend(analysis_, seconds);
}

double TypingPause::Seconds(int fixedMs) const
{
    if (fixedMs >= 0)
        return fixedMs / 1000.0;
    double pause = analysis_ < 0 ? kUnknown : kAnalysisShare * analysis_;
    if (gap_ >= 0)
        pause = std::min(pause, kGapMargin * gap_);
    return std::min(pause, kLongest);
}
