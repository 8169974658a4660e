// Texts that must keep clear of their neighbours in a fixed room: the view
// rulers' labels, the bit-range selector's scale.
#pragma once

#include <QFont>
#include <functional>

// `font` itself when `fits` holds for it, else the largest smaller pixel size
// for which it holds, and 6 pixels at the least (where nothing fits).
QFont fittingFont(QFont font, const std::function<bool(const QFont&)>& fits);
