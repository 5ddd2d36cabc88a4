#pragma once
// The three looks of a tab of the main view's strip, 95 x 36 pixels: chosen,
// not chosen and disabled. Drawn here rather than loaded from files.
#include <QImage>

namespace qm::viewer {

enum class TabLook { Selected, Unselected, Disabled };

inline constexpr int kTabWidth = 95;
inline constexpr int kTabHeight = 36;

QImage MakeTabImage(TabLook look);

} // namespace qm::viewer
