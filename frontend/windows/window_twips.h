// Layouts and drawings are given in twips; this is the one place they become pixels
// (15 twips per pixel at 96 DPI; Qt scales its logical pixels for high DPI).
#ifndef VELTRO_WINDOW_TWIPS_H
#define VELTRO_WINDOW_TWIPS_H

#include <QRect>

enum { TWIPS_PER_PIXEL = 15 };

inline int TwipsToPixels(int twips)
{
    // Nearest pixel; twips are never negative in the layouts.
    return (twips + TWIPS_PER_PIXEL / 2) / TWIPS_PER_PIXEL;
}

inline int PixelsToTwips(int pixels)
{
    return pixels * TWIPS_PER_PIXEL;
}

inline QRect TwipRect(int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

#endif
