#pragma once
// The owner-query protocol of the virtual grid: one notification record,
// reused for every query, that the grid fills with its default answer before
// handing it to the owner. An owner that ignores a query leaves the default,
// and the default is the grid's behaviour.
#include "viewer/grid/grid_types.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>

namespace qm::viewer {

class CGridHeaderSection;

// Query codes.
inline constexpr int GVN_GETCELLDATA = -150;
inline constexpr int GVN_CANFOCUS = -160;
inline constexpr int GVN_GETINDENTS = -167;
inline constexpr int GVN_CUSTOMDRAW = -168;
inline constexpr int GVN_HEADERCLICK = -172;
inline constexpr int GVN_CELLCLICK = -178;
inline constexpr int GVN_RBUTTONDOWN = -179;
inline constexpr int GVN_GETCELLFONT = -183;

// Masks of the cell-data query.
inline constexpr std::uint32_t GVIF_TEXT = 1;
inline constexpr std::uint32_t GVIF_IMAGE = 2;
inline constexpr std::uint32_t GVIF_COLORS = 4;

// The colours a cell is painted with; the colours query hands the owner a
// pointer to them in place of a device context.
struct GridCellColors {
    QColor background;
    QColor text;
};

struct GridNotify {
    const void* window = nullptr; // the grid that asks
    std::uint32_t identifier = 0; // its control identifier
    std::int32_t code = 0;
    std::uint32_t mask = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    QString text;
    std::int32_t imageIndex = -1;
    bool mayFocus = false;
    bool defaultDraw = true;
    std::int32_t indentLeft = 0;
    std::int32_t indentTop = 0;
    GridRect rect;
    GridCellColors* colors = nullptr;
    CGridHeaderSection* section = nullptr;
    const QFont* font = nullptr;
};

// Stands for the owner's message handler: synchronous unless posted.
using GridNotifyHandler = std::function<void(std::uint32_t identifier, GridNotify* record)>;
// Receives every cell-data query in place of the message handler.
using GridCellDataCallback = std::function<void(GridNotify* record)>;

} // namespace qm::viewer
