#pragma once

#include <QImage>

// A Gaussian blur of sigma (in the image's own pixels), approximated by three box passes. Large
// sigmas blur a reduced copy, which looks the same and costs a fraction.
QImage blurImage(const QImage &source, qreal sigma);
