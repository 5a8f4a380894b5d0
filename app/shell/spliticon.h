// An icon kept in two sets of pictures, so that the large pictures few requests need are not
// made or read for the small ones most requests want.
#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <functional>

// Requests up to small pixels on either side are answered by the icon smallSet makes, which
// must pick there what the whole set picks (an icon picks the smallest picture that covers
// a request); larger ones by the icon whole makes. Each set is made on its first request.
// The icon lists sizes for its normal and disabled forms.
QIcon SplitIcon(std::function<QIcon()> smallSet, int small, QList<QSize> sizes,
                std::function<QIcon()> whole);
